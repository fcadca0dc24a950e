#pragma once
// Small helpers shared by the image-file and colour tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "std_core/IntImage.h"

namespace qbtest {

// Sample values of an image in buffer order, at either depth.
inline std::vector<int> samplesOf(const IntImage& image) {
  std::vector<int> samples;
  if (!image.data) return samples;
  const size_t count = size_t(image.width) * size_t(image.height) * size_t(image.channels);
  for (size_t i = 0; i < count; ++i)
    samples.push_back(image.bitDepth == IntImage::INT_IMG_16 ? image.data16()[i] : image.data[i]);
  return samples;
}

// Shape and samples equal.
inline ::testing::AssertionResult sameImage(const IntImage& a, const IntImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixelFormat != b.pixelFormat ||
      a.bitDepth != b.bitDepth)
    return ::testing::AssertionFailure()
           << a.width << "x" << a.height << " format " << a.pixelFormat << " depth " << a.bitDepth
           << " vs " << b.width << "x" << b.height << " format " << b.pixelFormat << " depth "
           << b.bitDepth;
  if (samplesOf(a) != samplesOf(b)) return ::testing::AssertionFailure() << "samples differ";
  return ::testing::AssertionSuccess();
}

// A pattern that differs in every sample, so swapped, shifted or mirrored
// pixels show; alpha samples run over the whole range too.
inline IntImage patternImage(int width, int height, int format, int depth, int seed = 0) {
  IntImage image(width, height, format, depth);
  const size_t count = size_t(width) * size_t(height) * size_t(image.channels);
  for (size_t i = 0; i < count; ++i) {
    const unsigned v = unsigned(i * 7919 + size_t(seed) * 104729 + (i * i) % 251);
    if (depth == IntImage::INT_IMG_16)
      image.data16()[i] = uint16_t(v * 40503u);
    else
      image.data[i] = uint8_t(v);
  }
  return image;
}

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder for one test, removed with it.
class TempFolder {
 public:
  std::string path(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace qbtest
