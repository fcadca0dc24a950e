#include "std_core/FrameSizeLimit.h"

#include <algorithm>
#include <cstdint>

OpenedFrameSize limitedFrameSize(int width, int height, int maxSide) {
  OpenedFrameSize size{width, height};
  if (maxSide < 1 || (width <= maxSide && height <= maxSide)) return size;
  // The longer side becomes maxSide and the other keeps the proportion,
  // truncated; at least one pixel, so that a thin strip still is an image.
  if (width > height) {
    size.width = maxSide;
    size.height = static_cast<int>(int64_t(maxSide) * height / width);
  } else {
    size.width = static_cast<int>(int64_t(maxSide) * width / height);
    size.height = maxSide;
  }
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  return size;
}

std::unique_ptr<IntImage> limitOpenedFrame(std::unique_ptr<IntImage> frame, int maxSide) {
  if (!frame) return frame;
  const OpenedFrameSize size = limitedFrameSize(frame->width, frame->height, maxSide);
  const bool rgba8 = frame->getPixelFormat() == IntImage::INT_IMG_RGBA &&
                     frame->getBitDepth() == IntImage::INT_IMG_8;
  if (size.width == frame->width && size.height == frame->height && rgba8) return frame;
  auto limited = std::make_unique<IntImage>(size.width, size.height, IntImage::INT_IMG_RGBA,
                                            IntImage::INT_IMG_8);
  limited->copyScaledFrom(*frame);
  return limited;
}
