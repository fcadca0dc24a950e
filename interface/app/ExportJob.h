#pragma once

#include <string>
#include <vector>

#include "document/DocumentLayer.h"
#include "interface/app/ExportFormat.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

class AppDocument;
class ProgressDisplay;

// Messages of a refused or failed export (shown with the single button "OK").
extern const char* const kExportNoPixelsMessage;
extern const char* const kExportTooLargeMessage;
extern const char* const kExportWriteFailedMessage;

// Everything the export writers take from the export flow.
struct ExportJob {
  AppDocument* document = nullptr;
  ExportFormat format;
  std::string path;
  int outputWidth = 0;
  int outputHeight = 0;
  std::vector<int> frames;
  // Renders this layer with its descendants; null renders the whole document.
  DocumentLayer* layer = nullptr;
  // A rectangle of the pixelized rendering cut out of every frame.
  bool hasCrop = false;
  IntImage::Bounds crop;
  int loopCount = 1;
  int colorScheme = 0;
  // GIF frames are brought to sRGB unless this is 0 ("ConvertGifsToSrgbOnExport").
  int convertGifsToSrgb = 1;
  // The workspace background (0..255) under rows without alpha; its alpha is
  // ignored.
  LxRGBColor background;
};

enum class ExportOutcome {
  Written,    // the file is in place
  Cancelled,  // the user stopped it: nothing written, nothing to say
  Failed,     // nothing written; kExportWriteFailedMessage tells the user
};

// The parameters of frame f: its index and its time f / frames per second,
// in single precision.
DocumentLayer::FrameParameters exportFrameParameters(const AppDocument& document, int frame);

// Renders frame f of the job's layer at the pixelized size into render
// (made RGBA 8-bit of that size when it is not), effects applied.
void renderExportFrame(const ExportJob& job, int frame, IntImage& render);

// The union of the visible pixels (alpha above 0) of every listed frame of
// the layer, rendered at the pixelized size, one progress step per frame.
// False without any such pixel; *cancelled when the user stopped it.
bool findExportCrop(const ExportJob& job, IntImage::Bounds& crop, ProgressDisplay* progress,
                    bool* cancelled);

// The output size of a crop at the export scale: trunc(scale x side) in
// single precision, each side.
void exportSizeOfCrop(const IntImage::Bounds& crop, float scale, int& width, int& height);

// Whether the row is written by the GIF writer: its extension is "gif" in
// any letter case.
bool isGifExport(const ExportFormat& format);

// Null when the job may be written, else the message that refuses it: no
// frame or an output side below 1 (no pixels), or an image past the
// program's size limit (too large): the output itself, for still rows the
// sheet of every frame side by side, for GIFs a side above 65535.
const char* exportRefusal(const ExportJob& job);

// Flattens frame over the background into flat (made of frame's size when it
// is not): a fully opaque result.
void flattenExportFrame(const IntImage& frame, const LxRGBColor& background, IntImage& flat);

// The working images of one export, reused from frame to frame.
struct ExportFrameWork {
  IntImage render;
  IntImage flat;
  IntImage cropped;
};

// Frame f as the writers take it, before scaling: rendered at the pixelized
// size, flattened over the background when asked, cut to the job's crop.
// The result is one of work's images.
IntImage& prepareExportFrame(const ExportJob& job, int frame, bool flatten, ExportFrameWork& work);
