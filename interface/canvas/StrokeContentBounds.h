#pragma once

#include <cstdint>

#include "interface/canvas/LayerImageStroke.h"
#include "std_core/IntImage.h"

class AppDocument;
class FrameImageDataBitmap;

// What a brush write can do to the alpha of the pixels it writes.
enum class AlphaWrite {
  Adds,    // every pixel written ends with alpha != 0
  Clears,  // pixels written may end with alpha 0
  Keeps,   // alpha is left as it was
};

// A flood fill writes the brush colour whatever the brush type; a segment
// writes by its type: paint the colour, masked keeps alpha, erase clears.
// The colour's alpha byte decides between adding and clearing.
AlphaWrite alphaWriteOf(bool fill, int32_t brushType, float colorAlpha);

// The smallest bounds (minX, maxX, minY, maxY inclusive, all -1 for none)
// holding `bounds` and the box (x, y, width, height; empty adds nothing).
void unitedContentBounds(int32_t bounds[4], const IntImage::Bounds& box);

// Whether a box meets an edge row or column of the bounds, where clearing
// pixels can move them; a box inside them or outside leaves them as they are.
bool boxMeetsBoundsEdge(const int32_t bounds[4], const IntImage::Bounds& box);

// Keeps the content bounds of the frame image a stroke writes into equal to
// a full scan while costing one scan per stroke: before the first write it
// scans, and then brings the bounds forward by what each write reports. It
// scans again when the frame image or the history changed since it last
// looked (another layer, frame or undo state: the bounds there are not its
// own), and after restart().
class StrokeContentBounds {
 public:
  // The next beginWrite rescans.
  void restart();
  // Before writing into image (its full image held): makes its bounds exact.
  void beginWrite(FrameImageDataBitmap* image, AppDocument* document);
  // After a write into that image that reported `box` as the pixels it
  // wrote: adds the box, rescans when a clearing write meets the bounds'
  // edges, and keeps them otherwise.
  void afterWrite(FrameImageDataBitmap* image, AlphaWrite kind, const IntImage::Bounds& box);

 private:
  const FrameImageDataBitmap* image_ = nullptr;
  HistoryMark mark_;
};
