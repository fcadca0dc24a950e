/*
 * Reads a still image, or every frame of a GIF, into OpenedFrames. Each frame is shrunk by the
 * shared size limit. For a GIF the whole file is read into memory first. The decoder then calls
 * back once per composed canvas. The callback takes the limited copy's bytes from a budget it
 * shares with the decoder, scales the canvas into a new frame and asks the decoder to stop when
 * the budget refuses. An exceeded budget throws away every frame, including those already kept.
 */
#include "interface/app/OpenedFrames.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/GifReader.h"
#include "std_core/FileFunctions.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageFile.h"

namespace {

// The decoder's RGBA canvas seen as an IntImage without taking it over, so
// that a frame is limited straight from the canvas rows.
class CanvasView {
 public:
  CanvasView(unsigned char* pixels, int width, int height) {
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.colorChannels = 3;
    image.pixelFormat = IntImage::INT_IMG_RGBA;
    image.bitDepth = IntImage::INT_IMG_8;
    image.data = pixels;
  }
  // Drops the pointer before the member image is destroyed, so the canvas stays the decoder's.
  ~CanvasView() { image.data = nullptr; }
  CanvasView(const CanvasView&) = delete;
  CanvasView& operator=(const CanvasView&) = delete;

  IntImage image;
};

}  // namespace

OpenedFrames readImageFrames(const std::string& path, int maxSide) {
  OpenedFrames opened;
  auto image = std::make_unique<IntImage>(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // A failed load and an image with no pixels both return with no frame.
  if (!loadImageFile(path, image.get()) || image->width < 1 || image->height < 1 ||
      image->data == nullptr)
    return opened;
  opened.frames.push_back(limitOpenedFrame(std::move(image), maxSide));
  return opened;
}

OpenedFrames readGifFrames(const std::string& path, int maxSide, uint64_t budgetBytes) {
  OpenedFrames opened;
  size_t size = 0;
  std::unique_ptr<uint8_t[]> bytes;
  {
    UniqueFile in(std::fopen(path.c_str(), "rb"));
    if (!in) return opened;
    bytes = readWholeFile(in.get(), size);
  }
  if (!bytes) return opened;

  ImageByteBudget budget(budgetBytes);
  GifReaderState state;
  state.data = bytes.get();
  state.size = static_cast<int64_t>(size);
  state.budget = &budget;
  state.callback = [&](unsigned char* canvas, int width, int height) {
    const OpenedFrameSize limited = limitedFrameSize(width, height, maxSide);
    // Four bytes per pixel, counted in 64 bits: a 100 x 50 limited frame takes 20000.
    const uint64_t frameBytes = uint64_t(limited.width) * uint64_t(limited.height) * 4u;
    if (!budget.take(frameBytes)) {
      // Decoding ends after this call; the frames taken so far are dropped below because the
      // budget reports itself exceeded.
      state.stopRequested = true;
      return;
    }
    auto frame = std::make_unique<IntImage>(limited.width, limited.height,
                                            IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    const CanvasView view(canvas, width, height);
    frame->copyScaledFrom(view.image);
    opened.frames.push_back(std::move(frame));
  };
  gifReaderLoad(state);

  if (budget.exceeded()) {
    opened.frames.clear();
    opened.overBudget = true;
    return opened;
  }
  // Ten frames delivered over a running time of 2 give a rate of 5; a running time of 0 leaves -1.
  if (state.runningTime > 0) opened.frameRate = double(state.framesDelivered) / state.runningTime;
  return opened;
}
