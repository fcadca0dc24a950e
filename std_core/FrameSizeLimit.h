#pragma once
// The largest picture a frame of an opened or imported file is kept at, and
// the frame converted to what layers hold.

#include <memory>

#include "std_core/IntImage.h"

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
