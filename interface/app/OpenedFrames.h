#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "std_core/IntImage.h"

// The pictures of an opened image or GIF file, one per animation frame, each
// 8-bit RGBA and no larger than the largest document side, with the file's
// frame rate. They become a new document or a layer of the current one.
struct OpenedFrames {
  std::vector<std::unique_ptr<IntImage>> frames;
  // Frames per second; -1 when the file gives none.
  double frameRate = -1.0;
  // The frames did not fit the memory allowed for them: nothing is to be
  // opened, and the user told so.
  bool overBudget = false;
};

// The size a frame of width x height takes when its longer side may be at
// most maxSide (ignored below 1): the longer side becomes maxSide and the
// shorter trunc(maxSide x shorter / longer), a square counting as tall:
//   width > height:  (maxSide, trunc(maxSide * height / width))
//   otherwise:       (trunc(maxSide * width / height), maxSide)
// A size within the limit is returned unchanged.
struct OpenedFrameSize {
  int width = 0;
  int height = 0;
};
OpenedFrameSize limitedFrameSize(int width, int height, int maxSide);

// The frame as a document can hold it: a frame over the limit becomes a new
// 8-bit RGBA image of limitedFrameSize filled by nearest sample, a frame in
// another format or depth an 8-bit RGBA copy of the same size; any other
// frame is handed back as it is.
std::unique_ptr<IntImage> limitOpenedFrame(std::unique_ptr<IntImage> frame, int maxSide);

// A still image file (anything loadImageFile reads) as one limited frame;
// no frame when it cannot be read or has no pixels.
OpenedFrames readImageFrames(const std::string& path, int maxSide);

// Every frame of a GIF file, each limited as it is delivered so that only
// one limited copy per frame is held. The copies' bytes (and the decoder's
// canvases) are taken from a budget of budgetBytes; when it refuses, the
// decoding stops and overBudget is set. The rate is frames delivered /
// running time when that time is above 0, else -1. A damaged file gives the
// frames before the damage; a file that is not a GIF gives none.
OpenedFrames readGifFrames(const std::string& path, int maxSide, uint64_t budgetBytes);
