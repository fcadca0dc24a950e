#pragma once
// Building small GIF files byte by byte for the decoder tests, and reading GIF
// bytes back through our decoder and through Qt's reader.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/GifWriter.h"
#include "platform/GifReader.h"
#include "support/TempFolder.h"

namespace qbtest {

using Bytes = std::vector<uint8_t>;

inline int readU16At(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

inline void appendU16(Bytes& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}

// LZW data for indices without any compression: every index is sent as its own
// root code, the code size following what a decoder's table does. endCode adds
// the end-of-information code; the bytes are returned without sub-block framing.
inline Bytes literalLzwCodes(const std::vector<int>& indices, int minCodeSize, bool endCode) {
  Bytes out;
  uint64_t bits = 0;
  int count = 0;
  auto put = [&](int code, int size) {
    bits |= uint64_t(code) << count;
    count += size;
    while (count >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  const int clear = 1 << minCodeSize;
  int size = minCodeSize + 1;
  int nextFree = clear + 1;
  put(clear, size);
  for (int index : indices) {
    if (nextFree >= 4000) {
      put(clear, size);
      size = minCodeSize + 1;
      nextFree = clear + 1;
    }
    put(index, size);
    if (nextFree == (1 << size) - 1) ++size;
    ++nextFree;
  }
  if (endCode) put(clear + 1, size);
  if (count > 0) out.push_back(uint8_t(bits));
  return out;
}

// Data sub-blocks of at most `chunk` bytes, with the terminator when asked.
inline Bytes subBlocks(const Bytes& data, size_t chunk = 255, bool terminator = true) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += chunk) {
    const size_t n = std::min(chunk, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(i + n));
  }
  if (terminator) out.push_back(0);
  return out;
}

// A GIF assembled block by block.
class GifBuilder {
 public:
  // A screen with an optional global table (its size a power of two >= 2).
  GifBuilder(int width, int height, const std::vector<uint32_t>& globalTable = {},
             int background = 0, const char* version = "89a") {
    bytes.insert(bytes.end(), {'G', 'I', 'F'});
    bytes.insert(bytes.end(), version, version + 3);
    appendU16(bytes, width);
    appendU16(bytes, height);
    bytes.push_back(globalTable.empty() ? 0 : uint8_t(0x80 | sizeCode(globalTable.size())));
    bytes.push_back(uint8_t(background));
    bytes.push_back(0);
    appendTable(globalTable);
  }

  // A graphic control extension; transparent < 0 for none.
  GifBuilder& control(int disposal, int delay, int transparent = -1, int extraFlags = 0) {
    bytes.insert(bytes.end(), {0x21, 0xF9, 0x04});
    bytes.push_back(uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0) | extraFlags));
    appendU16(bytes, delay);
    bytes.push_back(uint8_t(transparent >= 0 ? transparent : 0));
    bytes.push_back(0);
    return *this;
  }

  // An image of the given indices (row by row, in file order), with a local
  // table when one is given.
  GifBuilder& image(int left, int top, int width, int height, const std::vector<int>& indices,
                    const std::vector<uint32_t>& localTable = {}, bool interlaced = false,
                    int minCodeSize = 2) {
    descriptor(left, top, width, height, localTable, interlaced);
    bytes.push_back(uint8_t(minCodeSize));
    append(subBlocks(literalLzwCodes(indices, minCodeSize, true)));
    return *this;
  }

  GifBuilder& descriptor(int left, int top, int width, int height,
                         const std::vector<uint32_t>& localTable = {}, bool interlaced = false) {
    bytes.push_back(0x2C);
    appendU16(bytes, left);
    appendU16(bytes, top);
    appendU16(bytes, width);
    appendU16(bytes, height);
    bytes.push_back(uint8_t((localTable.empty() ? 0 : 0x80 | sizeCode(localTable.size())) |
                            (interlaced ? 0x40 : 0)));
    appendTable(localTable);
    return *this;
  }

  GifBuilder& append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  GifBuilder& trailer() {
    bytes.push_back(0x3B);
    return *this;
  }

  Bytes bytes;

 private:
  static int sizeCode(size_t entries) {
    int code = 0;
    while ((size_t(2) << code) < entries) ++code;
    return code;
  }
  void appendTable(const std::vector<uint32_t>& table) {
    for (uint32_t rgb : table) {
      bytes.push_back(uint8_t(rgb >> 16));
      bytes.push_back(uint8_t(rgb >> 8));
      bytes.push_back(uint8_t(rgb));
    }
  }
};

// What our decoder delivered for a file.
struct DecodedGif {
  std::vector<std::vector<uint8_t>> canvases;
  int width = 0;
  int height = 0;
  double time = 0;
  int64_t frameCount = 0;
};

inline DecodedGif decodeGif(const Bytes& file) {
  DecodedGif result;
  GifReaderState state;
  state.data = file.data();
  state.size = int64_t(file.size());
  state.callback = [&](unsigned char* canvas, int w, int h) {
    result.canvases.emplace_back(canvas, canvas + size_t(w) * size_t(h) * 4);
    result.width = w;
    result.height = h;
  };
  gifReaderLoad(state);
  result.time = state.runningTime;
  result.frameCount = state.frameCount;
  return result;
}

// Pixel (x, y) of a delivered canvas as 0xRRGGBBAA.
inline uint32_t canvasPixel(const DecodedGif& gif, size_t frame, int x, int y) {
  const uint8_t* p = gif.canvases.at(frame).data() + (size_t(y) * size_t(gif.width) + size_t(x)) * 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Every frame through Qt's GIF reader, as 8-bit RGBA with straight alpha.
struct QtDecodedGif {
  std::vector<QImage> frames;
  std::vector<int> delays;
  int loopCount = 0;
  QSize size;
};

inline QtDecodedGif decodeWithQt(const Bytes& file) {
  QtDecodedGif result;
  QByteArray data(reinterpret_cast<const char*>(file.data()), int(file.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  result.size = reader.size();
  result.loopCount = reader.loopCount();
  for (;;) {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    result.delays.push_back(reader.nextImageDelay());
    result.frames.push_back(frame.convertToFormat(QImage::Format_RGBA8888));
  }
  return result;
}

// Writes RGBA frames (anything with width, height and an rgba byte vector)
// through the GIF writer with one delay and returns the file's bytes.
template <typename Frames>
Bytes writeGifFrames(const Frames& frames, int delay) {
  TempFolder folder;
  const std::string path = folder.path("out.gif");
  GifFileWriter writer;
  EXPECT_TRUE(gifWriterOpen(writer, path, frames.at(0).width, frames.at(0).height, delay));
  for (const auto& f : frames)
    EXPECT_TRUE(gifWriterWriteFrame(writer, f.rgba.data(), f.width, f.height, delay));
  EXPECT_TRUE(gifWriterClose(writer));
  return readFileBytes(path);
}

}  // namespace qbtest
