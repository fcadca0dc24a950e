// The program's own GIF decoder on a whole file: every delivered canvas has
// the screen's size, the counts agree, and the pictures do not depend on what
// the heap held before (two decodes with new canvases pre-filled with two
// patterns give the same frames).
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/GifReader.h"
#include "fuzz/FuzzTarget.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageLimits.h"

namespace {

constexpr int64_t kKeptPixels = 1 << 20;

struct Decoded {
  int64_t screenWidth = 0, screenHeight = 0, frameCount = 0, delivered = 0;
  std::vector<std::vector<unsigned char>> frames;
};

// What one input may cost: the canvases are taken from it before they exist.
constexpr uint64_t kImageByteBudget = uint64_t(256) << 20;

Decoded decode(const uint8_t* data, size_t size) {
  Decoded out;
  ImageByteBudget budget(kImageByteBudget);
  GifReaderState state;
  state.data = data;
  state.size = static_cast<int64_t>(size);
  state.budget = &budget;
  state.callback = [&](unsigned char* canvas, int width, int height) {
    QB_FUZZ_CHECK(canvas != nullptr);
    QB_FUZZ_CHECK(width == state.screenWidth && height == state.screenHeight);
    QB_FUZZ_CHECK(imageSizeAllowed(width, height));
    // Only the first few frames of a modest screen are kept: enough to
    // compare, and no time lost copying the giant screens a file may claim.
    if (out.frames.size() < 4 && int64_t(width) * height <= kKeptPixels)
      out.frames.emplace_back(canvas, canvas + size_t(width) * size_t(height) * 4);
    ++out.delivered;
  };
  gifReaderLoad(state);
  QB_FUZZ_CHECK(budget.held() == 0);
  QB_FUZZ_CHECK(state.canvas.empty() && state.savedCanvas.empty());
  QB_FUZZ_CHECK(state.framesDelivered == out.delivered);
  QB_FUZZ_CHECK(state.frameCount < 0 || out.delivered <= state.frameCount);
  QB_FUZZ_CHECK(std::isfinite(state.runningTime) && state.runningTime >= 0);
  out.screenWidth = state.screenWidth;
  out.screenHeight = state.screenHeight;
  out.frameCount = state.frameCount;
  return out;
}

}  // namespace

QB_FUZZ_HARNESS(gifreader) {
  const Decoded first = decode(data, size);
  if (first.delivered == 0 || first.frames.empty()) return;
  const size_t canvasBytes = size_t(first.screenWidth) * size_t(first.screenHeight) * 4;
  if (!qbfuzz::fillNewBlocks(0x00, {canvasBytes})) return;
  const Decoded zeros = decode(data, size);
  qbfuzz::fillNewBlocks(0xA5, {canvasBytes});
  const Decoded pattern = decode(data, size);
  qbfuzz::fillNewBlocks(-1, {});
  QB_FUZZ_CHECK(zeros.frames == first.frames);
  QB_FUZZ_CHECK(pattern.frames == first.frames);
}
