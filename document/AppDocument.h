#pragma once

#include <cstdint>

#include "document/DocumentLayersManager.h"
#include "document/undo/FrameRecordPool.h"
#include "document/undo/ImageBufferPool.h"
#include "document/undo/UndoCommand.h"
#include "document/undo/UndoHistory.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

class RenderCache;

// One open document: the layer tree and animation state, its undo history,
// its palette and its file-level settings.
class AppDocument : public DocumentLayersManager {
 public:
  static constexpr int32_t kFormatVersion = 7;

  // Frame-record storage recycled between animation snapshots; declared
  // before the history, so that it outlives every step. (The pixel buffers
  // recycled between image undo steps and full frame images, imageBuffers,
  // belong to the base, which outlives every member here.)
  FrameRecordPool frameRecords;
  UndoHistory history;
  // The image step of a pixel edit in progress, handed to the history when
  // the edit ends. Owned.
  UndoCommand* pendingImageUndo = nullptr;
  GrowArray<LxRGBColor> palette;
  int32_t version = kFormatVersion;
  // Reference layers drawn above or below the rendering; -1: the user's
  // preference decides.
  int32_t referencePosition = -1;
  int32_t colorProfileId = -1;  // -1: none chosen

  // A new document of one frame with the master alone; no current layer.
  // The size must be one imageSizeAllowed accepts (checked).
  AppDocument(int documentWidth, int documentHeight);
  // Frees the palette and the history's steps before the tree (steps delete
  // the layers they hold outside it), then the pending step, then the rest.
  ~AppDocument();

  // Steps recorded before an edit (LayerUndoRecording.cpp).
  // A visibility step in a group of its own for a layer in the tree (the
  // master included); nothing for a layer outside it.
  void pushLayerVisibilityUndo(DocumentLayer* layer);
  // A vector step for the current layer when it is a vector layer in the
  // tree: the shape in force at its current frame, or a default shape and
  // frame -1 without one.
  void pushVectorLayerUndo();
  // One group: an animation snapshot, then a transform step for the current
  // layer. Nothing without a current layer in the tree.
  void pushLayerTransformUndo();

  // Renders the document into out (allocated by the caller, RGBA 8-bit). With
  // the pixel preview on or forcePixelized, out is first reduced to the
  // pixelized size when that is smaller in both dimensions, and effects
  // change pixels. only: see renderImage; the master means everything.
  // cache: a render cache its owner keeps for this render (see RenderCache);
  // the bytes are the same with or without it.
  void renderFrame(IntImage* out, bool forcePixelized, DocumentLayer::FrameParameters frame,
                   DocumentLayer* only, RenderCache* cache = nullptr);
  // The document's sizes and palette as renders take them.
  DocumentParameters documentParameters() const;

  // Timeline edits (DocumentFrameEdits.cpp), each recorded for undo. Every
  // layer below means the master and the whole tree; afterwards every layer
  // holds frameCount records. None moves the current frame unless frames
  // vanish under it.
  // frameCount := count (at least 1). Recorded when asked, and always while
  // the history holds steps (they may share the images a shrink drops).
  void setFrameCount(int count, bool withUndo);
  // A new record at index in every layer (-1 appends); frameCount becomes
  // max(index, frameCount) + 1.
  void insertFrame(int index);
  // Removes frame index (-1: the last) from every layer; see
  // deleteFrameInLayers.
  void deleteFrame(int index);
  // A copy of frame index (with copies of its images) goes in after it in
  // every layer; effects keyed exactly at index (every effect for frame 0)
  // get a twin keyframe at index + 1. Nothing for an index outside the frames.
  void duplicateFrame(int index);
  // Moves frame `from` to index `to` of the frames without it, in every
  // layer holding both, with the effect keyframes of effects keyed at `from`
  // (every effect when `from` is 0): the moved keyframe, values and enabled
  // flag, goes to `to`, those between move one frame toward `from`. Whatever
  // lands on frame 0 keeps what was in force where it came from. One undo
  // step; nothing for frames outside the document or from == to.
  void moveFrame(int from, int to);
  // Sets or clears a key of `kind` (DocumentLayer::KEY_...) at the layer's
  // current frame.
  void toggleLayerKeyframe(DocumentLayer* layer, int kind, bool on, bool copyExisting);

  // Layer edits (LayerEdits.cpp). "The current layer" is currentLayerInTree().
  // The transform that lays an image of the pixelized size over the whole
  // document about its centre.
  LayerTransform pixelToDocumentTransform() const;
  // Inserts the layer at path, current, recorded in one group. True.
  bool addLayerWithUndo(DocumentLayer* layer, const GrowString& path);
  // A transparent "Layer" of the pixelized or the document size directly
  // above the current layer (on top without one), made current. True.
  bool addNewBitmapLayer(bool pixelized);
  // An empty "Layer" shape of that stroke and fill colour (0..255), placed
  // like a new bitmap layer. True.
  bool addNewVectorLayer(const LxRGBColor& color);
  // A deep copy of the current layer directly below it; the current layer
  // stays current. False without a current layer or with the master current.
  bool duplicateCurrentLayer();
  // Takes the current layer (with its children) out of the tree; its parent
  // becomes current. False without one, or for the master.
  bool deleteCurrentLayer();
  // Mirrors the current layer about its pivot at the current frame.
  void flipCurrentLayer(bool horizontal, bool vertical);
  // Replaces the layer by a bitmap layer of the pixelized size showing it
  // frame by frame (with its descendants baked in when asked, else they
  // move to the new layer). Returns the new, current layer; null (and
  // nothing done) for null, the master or a layer outside the tree.
  DocumentLayer* bakeLayer(DocumentLayer* layer, bool withEffects, bool withDescendants);
  // Bakes every layer and makes the pixelized size the document size; one
  // undo entry.
  void bakeProjectResolution(bool withEffects);
  // Appends copies of from's effects to to's.
  void copyLayerEffects(DocumentLayer* to, const DocumentLayer* from);
};

// Removes frame index (-1: the last) from each layer, leaving the removed
// records' images to the caller's snapshot. counts holds frameCount and
// currentFrame and is updated: the count drops by one for an index before
// the end and stays at least 1; an index below -1 or past the end changes
// nothing. The current frame is then clamped and set on every layer.
void deleteFrameInLayers(int32_t counts[2], int index, const GrowArray<DocumentLayer*>& layers);

// The open documents shared by the main window and the canvas.
class DocumentList {
 public:
  AppDocument** data = nullptr;  // owned, as are the documents
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t currentIndex = -1;  // -1: no current document
  LxRGBColor backgroundColor;  // the workspace around the document

  DocumentList() = default;
  DocumentList(const DocumentList&) = delete;
  DocumentList& operator=(const DocumentList&) = delete;
  ~DocumentList();

  // Appends a document (the list owns it) and makes it current.
  void addDocument(AppDocument* document);
  // A new document of that size, appended and made current.
  AppDocument* addNewDocument(int width, int height);
  // Deletes every document and frees the storage; currentIndex stays.
  void deleteAll();
  // The entry at currentIndex when that index is inside the list and the
  // entry is set; null otherwise (no document, or an index left invalid).
  AppDocument* currentDocument() const;
};
