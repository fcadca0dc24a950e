#include "fileio/PaletteColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The colours seen so far, as their raw samples packed into one word
// (R | G << b | B << 2b for b-bit samples): equal samples give equal floats
// and different samples different ones (v / 257 keeps 16-bit samples apart),
// so the words stand for the colours. Open addressing with linear probing, at
// most half full. A photograph has a colour for nearly every pixel, so a list
// search per pixel would be quadratic. Key is uint32_t for 8-bit samples (a
// smaller table stays in cache), uint64_t for 16-bit ones.
template <typename Key>
class ColorKeySet {
 public:
  ColorKeySet() : slots_(1024, kEmpty) {}

  // True when the key was not there yet (it is now).
  bool insert(Key key) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    if (!place(slots_, key)) return false;
    ++count_;
    return true;
  }

 private:
  static constexpr Key kEmpty = Key(~Key(0));  // no key has its top bits set

  static size_t slotOf(Key key, size_t mask) {
    return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  static bool place(std::vector<Key>& slots, Key key) {
    const size_t mask = slots.size() - 1;
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
      if (slots[i] == key) return false;
      if (slots[i] == kEmpty) {
        slots[i] = key;
        return true;
      }
    }
  }

  void grow() {
    std::vector<Key> bigger(slots_.size() * 2, kEmpty);
    for (Key key : slots_)
      if (key != kEmpty) place(bigger, key);
    slots_.swap(bigger);
  }

  std::vector<Key> slots_;
  size_t count_ = 0;
};

// The distinct colours of pixels given a run at a time, in order of first
// appearance.
template <typename Sample, typename Key>
class ColorCollector {
 public:
  ColorCollector(float scale, GrowArray<LxRGBColor>& found) : scale_(scale), found_(found) {}

  // count pixels of `channels` samples each; grey gives (g, g, g), and with
  // alpha (the fourth sample) a pixel of alpha 0 does not count.
  void add(const Sample* samples, size_t count, int channels, bool grey, bool hasAlpha) {
    constexpr int kBits = 8 * sizeof(Sample);
    for (size_t p = 0; p < count; ++p) {
      const Sample* s = samples + p * size_t(channels);
      if (hasAlpha && s[3] == 0) continue;
      const Key r = s[0];
      const Key g = grey ? r : Key(s[1]);
      const Key b = grey ? r : Key(s[2]);
      const Key key = r | g << kBits | b << (2 * kBits);
      // Neighbouring pixels often share their colour.
      if (key == previous_) continue;
      previous_ = key;
      if (!seen_.insert(key)) continue;
      found_.add(LxRGBColor(float(r) / scale_, float(g) / scale_, float(b) / scale_, 255.0f));
    }
  }

 private:
  ColorKeySet<Key> seen_;
  Key previous_ = Key(~Key(0));
  float scale_;
  GrowArray<LxRGBColor>& found_;
};

template <typename Sample, typename Key>
void collectRows(const IntImage& image, const Sample* samples, float scale,
                 GrowArray<LxRGBColor>& found) {
  ColorCollector<Sample, Key> collector(scale, found);
  collector.add(samples, size_t(image.width) * size_t(image.height), image.channels,
                image.pixelFormat == IntImage::INT_IMG_MONO,
                image.pixelFormat == IntImage::INT_IMG_RGBA);
}

}  // namespace

struct ImageRowColors::Collectors {
  explicit Collectors(GrowArray<LxRGBColor>& found) : narrow(1.0f, found), deep(257.0f, found) {}
  ColorCollector<uint8_t, uint32_t> narrow;
  ColorCollector<uint16_t, uint64_t> deep;
};

ImageRowColors::ImageRowColors() : collectors_(new Collectors(found_)) {}
ImageRowColors::~ImageRowColors() = default;

void ImageRowColors::addRow(const uint8_t* samples, int width, int channels, bool hasAlpha) {
  collectors_->narrow.add(samples, size_t(std::max(width, 0)), channels, channels == 1, hasAlpha);
}

void ImageRowColors::addRow(const uint16_t* samples, int width, int channels, bool hasAlpha) {
  collectors_->deep.add(samples, size_t(std::max(width, 0)), channels, channels == 1, hasAlpha);
}

bool ImageRowColors::result(GrowArray<LxRGBColor>& colors) const {
  if (found_.count == 0) return false;
  colors = found_;
  return true;
}

bool collectImageColors(const IntImage& image, GrowArray<LxRGBColor>& colors) {
  if (image.width < 1 || image.height < 1 || !image.data) return false;
  GrowArray<LxRGBColor> found;
  if (image.bitDepth == IntImage::INT_IMG_8) {
    collectRows<uint8_t, uint32_t>(image, image.data, 1.0f, found);
  } else if (image.bitDepth == IntImage::INT_IMG_16) {
    collectRows<uint16_t, uint64_t>(image, image.data16(), 257.0f, found);
  } else {
    return false;
  }
  if (found.count == 0) return false;
  colors = found;
  return true;
}

GrowArray<LxRGBColor> sortPaletteColors(const GrowArray<LxRGBColor>& colors) {
  GrowArray<LxRGBColor> sorted;
  if (colors.count == 0) return sorted;
  std::vector<LxRGBColor> rest(colors.data, colors.data + colors.count);

  // The darkest colour among those without a channel at full scale starts.
  size_t start = 0;
  double darkest = 1.0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const double value = double(std::max({rest[i].r, rest[i].g, rest[i].b})) / 255.0;
    if (value < darkest) {
      darkest = value;
      start = i;
    }
  }
  sorted.add(rest[start]);
  rest.erase(rest.begin() + long(start));

  while (!rest.empty()) {
    const LxRGBColor& last = sorted[sorted.count - 1];
    // 255^3: beyond any distance of colours on 0..255, so the first remaining
    // colour is taken when no distance is below it.
    double best = 16581375.0;
    size_t nearest = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
      const double dr = double(rest[i].r) - double(last.r);
      const double dg = double(rest[i].g) - double(last.g);
      const double db = double(rest[i].b) - double(last.b);
      const double distance = std::sqrt(dr * dr + dg * dg + db * db);
      if (distance < best) {
        best = distance;
        nearest = i;
      }
    }
    sorted.add(rest[nearest]);
    rest.erase(rest.begin() + long(nearest));
  }
  return sorted;
}
