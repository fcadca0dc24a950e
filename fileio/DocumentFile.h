#pragma once

#include <cstdint>
#include <string>

#include "std_core/ImageByteBudget.h"
#include "std_core/XmlNode.h"

class AppDocument;
class DocumentLayer;
struct LayerTransform;

// Project files (".qbf", also opened as ".vqd"): a folder archive
// (fileio/FolderArchive.h) of a work folder holding "Document.xml" and one
// "image_N.kfiz" layer image (fileio/LayerImageFile.h) per stored bitmap.
//
// "Document.xml" holds one top-level "document" element (attribute "version")
// with, in order, "info", "palette", "dimensions" and one "layer" element per
// layer: every layer before its own children, children in index order, the
// master last. A layer element holds its effect elements ("effect" for an
// effect's keyframe 0, "effectkeyframe" for each later keyframe) and then
// "keyframes" with one "frame" per frame record. Bitmap frames name their
// ".kfiz" file in "imagefile"; vector frames hold "bezierimage" > "shape" >
// "curve" > "node". Integers and switches are decimal text, floats six-decimal
// fixed-point text (std_core/NumberText.h), whatever the locale.
//
// Older forms still read: the rate as "frameduration" (seconds per frame) or
// "duration" (seconds of the whole animation); a document-level "animation"
// element whose "animatestyle" says which keys the document-level "frame" >
// "layerstate" elements set; several shapes in one "bezierimage".

// Results of readDocumentFile.
enum DocumentLoadResult {
  kDocumentNotRead = 0,
  kDocumentLoaded = 1,
  kDocumentLoadedNewer = 2,  // read in full, but written by a newer format version
};

// Limits on what a project file may ask the reader to build; beyond them the
// file is refused (kDocumentNotRead). Files come from other people.
constexpr int kMaxDocumentFrames = 100000;
constexpr int kMaxDocumentLayers = 10000;
constexpr long long kMaxDocumentFrameRecords = 4000000;

// Writes the document into filePath through workFolder, an existing empty
// folder (its path may end in '/'): "Document.xml" and the layer images are
// written there, then the folder is packed into filePath, which is replaced
// only once the new file is complete. asTemplate stores every bitmap frame
// image cleared (same size, every pixel (255, 255, 255, 0)).
//
// Bitmap frames are written as they are held and stay so: a compact frame
// is never rebuilt (its raw image is built in a few buffers the writer
// reuses from frame to frame and frees), so saving does not grow the
// document. Each layer's current frame passes through 0 and back. The
// document's current frame and layer, undo history, pool and change count
// are not touched. False when "Document.xml"
// or a layer image cannot be written (then nothing is packed and filePath is
// as it was) or when the packing fails.
bool writeDocumentFile(AppDocument* document, const std::string& workFolder,
                       const std::string& filePath, bool asTemplate);

// Reads the project file at filePath into document, a document fresh from its
// constructor, unpacking it into workFolder (an existing empty folder, which
// keeps the unpacked files). Returns a DocumentLoadResult.
//
// kDocumentNotRead when there is no "document" element, its "version" is not a
// number, the sizes in "dimensions" are missing, not numbers, below 1 or too
// large (imageSizeAllowed), or the file asks for more than the limits above;
// the document may then hold part of what was read and is to be discarded.
//
// A damaged file is read as far as it goes: a bitmap layer whose image file
// cannot be loaded is dropped and ends the reading of layers (the layers
// before it stay), a later frame whose image file cannot be loaded keeps its
// keys without an image, and an archive cut short or holding bytes that are
// no record gives up what it lost. The result is still 1 or 2 then; damaged,
// when given, is set true (false otherwise) so that the caller can tell the
// user that part of the file is missing and keep the file from being saved
// over with what was read.
//
// The decoded pixels of the file's images (frames and effect pictures) may
// hold at most imageByteBudget bytes at once, counted as they are decoded
// and after each frame is compacted to its content; a file that asks for
// more is refused (kDocumentNotRead) before memory runs out. Frames are
// decoded into buffers of the document's pool, which compacting hands back:
// the pool keeps a few of them, within its bound, for later edits.
int readDocumentFile(AppDocument* document, const std::string& workFolder,
                     const std::string& filePath, bool* damaged = nullptr,
                     uint64_t imageByteBudget = defaultImageByteBudget());

// Sets "scalex", "scaley", "rotation", "offsetx", "offsety", in this order.
void writeTransformAttributes(XmlNode& element, const LayerTransform& transform);

// "rotation" replaces the rotation only when present; the offsets become
// "offsetx" and "offsety" (0 when missing), the scales "scalex" and "scaley"
// (1 when missing); offsetZ 0 and scaleZ 1.
void readTransformAttributes(const XmlNode& element, LayerTransform* transform);

// Makes the layer's current frame a transform key holding its transform in
// force there with the element's transform attributes applied; "visible"
// sets the visibility key in force at the current frame (record 0 when none
// is); "pivotx" and "pivoty" together set a custom pivot.
void readLayerTransformAttributes(const XmlNode& element, DocumentLayer* layer);
