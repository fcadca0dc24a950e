#pragma once

#include <atomic>
#include <cstdint>

class IntImage;

// The bytes of decoded pixels that the reading of one file may hold at once.
// Every image a file names counts, and a file can name the same tiny
// compressed image thousands of times, each decoding to a picture of the
// largest allowed size: without a budget across the file, a project of a few
// kilobytes can ask for more memory than any machine has. Readers take an
// image's bytes before allocating it and give back what they free; once a
// take fails the budget stays exceeded and the reading is to be refused.
// Safe to use from several threads at once.
class ImageByteBudget {
 public:
  explicit ImageByteBudget(uint64_t limit) : limit_(limit) {}
  ImageByteBudget(const ImageByteBudget&) = delete;
  ImageByteBudget& operator=(const ImageByteBudget&) = delete;

  // Adds bytes to what is held; false, adding nothing and marking the budget
  // exceeded, when the total would pass the limit.
  bool take(uint64_t bytes);
  // Returns bytes taken earlier.
  void giveBack(uint64_t bytes);

  bool exceeded() const { return exceeded_.load(); }
  // For a caller that tries refused images again one at a time: a take that
  // failed while other images were being decoded may fit once they are done.
  void clearExceeded() { exceeded_.store(false); }
  uint64_t held() const { return held_.load(); }
  uint64_t limit() const { return limit_; }

 private:
  const uint64_t limit_;
  std::atomic<uint64_t> held_{0};
  std::atomic<bool> exceeded_{false};
};

// The budget of one project or preset file's images: half the machine's
// physical memory (the rest stays for rendering, undo and everything else
// running), and never less than 2 GiB, which holds the largest single image
// allowed (std_core/ImageLimits.h) twice over.
uint64_t defaultImageByteBudget();

// The bytes of the image's pixel buffer; 0 for an image without pixels.
uint64_t imagePixelBytes(const IntImage& image);
