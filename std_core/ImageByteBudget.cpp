/*
 * Implements the byte budget that image readers charge before allocating pixels, its default size
 * for this machine, and the byte size of an image's pixel buffer.
 */
#include "std_core/ImageByteBudget.h"

#include <algorithm>

#include "platform/SystemMemory.h"
#include "std_core/IntImage.h"

bool ImageByteBudget::take(uint64_t bytes) {
  uint64_t held = held_.load();
  do {
    // Testing bytes against the limit first keeps limit_ - bytes from wrapping. A failed
    // compare_exchange_weak reloads held, so the test runs again on the current total.
    if (bytes > limit_ || held > limit_ - bytes) {
      exceeded_.store(true);
      return false;
    }
  } while (!held_.compare_exchange_weak(held, held + bytes));
  return true;
}

void ImageByteBudget::giveBack(uint64_t bytes) { held_.fetch_sub(bytes); }

uint64_t defaultImageByteBudget() {
  constexpr uint64_t kLeast = uint64_t(2) << 30;
  return std::max(kLeast, qb::physicalMemoryBytes() / 2);
}

uint64_t imagePixelBytes(const IntImage& image) {
  if (!image.data) return 0;
  const uint64_t sampleBytes = image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
  return uint64_t(image.sampleOffset(0, image.height)) * sampleBytes;
}
