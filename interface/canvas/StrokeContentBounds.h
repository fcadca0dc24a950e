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
// a full scan without scanning the whole image: the bounds a stroke starts
// from are the exact ones every edit leaves (kept at the press, before the
// press marks them full), and each write brings them forward by what it
// reports. It scans only when a clearing write meets the bounds' edges, or
// when the frame image or the history changed since it last looked
// (another layer, frame or undo state: the bounds there are not its own),
// or after restart().
class StrokeContentBounds {
 public:
  // The next beginWrite rescans.
  void restart();
  // At the press, after the stroke's undo step opened and before the frame
  // image in force of the visible current bitmap layer has its bounds
  // marked full: keeps its bounds to give back at the first write.
  void startStroke(AppDocument* document);
  // Before writing into image (its full image held): makes its bounds exact.
  void beginWrite(FrameImageDataBitmap* image, AppDocument* document);
  // After a write into that image that reported `box` as the pixels it
  // wrote: adds the box, rescans when a clearing write meets the bounds'
  // edges, and keeps them otherwise.
  void afterWrite(FrameImageDataBitmap* image, AlphaWrite kind, const IntImage::Bounds& box);
  // At the release: the bounds of the frame image in force of the visible
  // current bitmap layer, when it holds its full image, made exact as
  // beginWrite does (so a stroke that wrote nothing gives back those of its
  // press).
  void endStroke(AppDocument* document);

 private:
  const FrameImageDataBitmap* image_ = nullptr;
  HistoryMark mark_;
  // Between startStroke and endStroke.
  bool strokeOpen_ = false;
  // Bounds kept by startStroke and not given back yet (minX, maxX, minY, maxY).
  bool startBoundsHeld_ = false;
  int32_t startBounds_[4] = {-1, -1, -1, -1};
};
