#include "platform/GifReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "std_core/ImageByteBudget.h"
#include "std_core/ImageLimits.h"
#include "std_core/LittleEndian.h"

namespace {

constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;

int64_t readU16(const uint8_t* p) { return qb::getUint16LE(p); }

// Entries of a colour table whose size code is the low three bits of flags.
int64_t colorTableEntries(uint8_t flags) { return int64_t(1) << ((flags & 7) + 1); }

// Steps pos over a chain of data sub-blocks and its terminator. False when the
// file ends first.
bool skipSubBlocks(const uint8_t* data, int64_t size, int64_t& pos) {
  for (;;) {
    if (pos >= size) return false;
    const int64_t length = data[pos++];
    if (length == 0) return true;
    pos += length;
  }
}

// The blocks of a file: where they start and what the first pass found.
struct GifLayout {
  int64_t blocksStart = 0;
  const uint8_t* globalTable = nullptr;
  int64_t globalEntries = 0;
  int64_t frameCount = 0;
  int64_t largestWidth = 0;
  int64_t largestHeight = 0;
  bool restoresPrevious = false;  // a graphic control asks for disposal 3
};

// The values a graphic control extension hands to the next image.
struct GraphicControl {
  int64_t transparentIndex = -1;
  int64_t delay = 0;
  int64_t disposal = 0;
};

// Reads the extension whose label is at data[pos + 1]; a block shorter than
// the four bytes it needs counts as absent.
bool readGraphicControl(const uint8_t* data, int64_t size, int64_t pos, GraphicControl& control) {
  const int64_t block = pos + 2;
  if (size - block < 5 || data[block] < 4) return false;
  const uint8_t packed = data[block + 1];
  control.transparentIndex = (packed & 1) ? data[block + 4] : -1;
  // The user-input flag (bit 1) does not change the delay: the stored value
  // is the frame's display time whatever the viewer waits for.
  control.delay = readU16(data + block + 2);
  // Methods 4 to 7 are undefined and count as "no disposal".
  control.disposal = (packed & 0x10) ? 0 : (packed >> 2) & 3;
  return true;
}

// Reads the header and runs the first pass. False when the file is no GIF or
// holds no block.
bool scanLayout(const uint8_t* data, int64_t size, GifLayout& layout) {
  if (!data || size < 14) return false;
  if (std::memcmp(data, "GIF8", 4) != 0 || (data[4] != '7' && data[4] != '9') || data[5] != 'a')
    return false;
  const uint8_t screenFlags = data[10];
  int64_t pos = 13;
  if (screenFlags & 0x80) {
    layout.globalTable = data + pos;
    layout.globalEntries = colorTableEntries(screenFlags);
    pos += 3 * layout.globalEntries;
  }
  if (pos >= size) return false;
  layout.blocksStart = pos;

  int64_t frames = 0;
  bool complete = false;
  while (pos < size) {
    const uint8_t introducer = data[pos];
    if (introducer == kTrailer) {
      complete = true;
      break;
    }
    if (introducer == kImageIntroducer) {
      if (size - pos < 10) break;
      const int64_t width = readU16(data + pos + 5);
      const int64_t height = readU16(data + pos + 7);
      const uint8_t flags = data[pos + 9];
      pos += 10;
      if (flags & 0x80) {
        pos += 3 * colorTableEntries(flags);
        if (pos >= size) break;
      } else if (!layout.globalTable) {
        break;
      }
      ++frames;
      layout.largestWidth = std::max(layout.largestWidth, width);
      layout.largestHeight = std::max(layout.largestHeight, height);
      ++pos;  // LZW minimum code size
    } else {
      GraphicControl control;
      if (size - pos >= 2 && data[pos + 1] == kGraphicControlLabel &&
          readGraphicControl(data, size, pos, control) && control.disposal == 3)
        layout.restoresPrevious = true;
      pos += 2;  // extension introducer and label
    }
    if (!skipSubBlocks(data, size, pos)) break;
  }
  layout.frameCount = complete ? frames : -frames;
  return true;
}

// The most indices LZW data within a file of size bytes can expand to, so
// that a small file claiming a huge frame gets an index buffer no larger than
// its data can fill. Codes have at least 3 bits; the k-th code after a clear
// names a string of at most k bytes, and no string exceeds 4096 bytes.
int64_t lzwOutputBound(int64_t size) {
  const int64_t codes = size * 8 / 3 + 1;
  const int64_t table = kGifCodeTableEntries;
  if (codes <= table) return codes * (codes + 1) / 2;
  return table * (table + 1) / 2 + (codes - table) * table;
}

// Fills the rectangle of the canvas, clipped to it, with one pixel value.
void fillRect(GifReaderState& state, int64_t left, int64_t top, int64_t width, int64_t height,
              const uint8_t rgba[4]) {
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min(left + width, state.screenWidth);
  const int64_t y1 = std::min(top + height, state.screenHeight);
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* p = state.canvas.data() + (y * state.screenWidth + x0) * 4;
    for (int64_t x = x0; x < x1; ++x, p += 4) std::memcpy(p, rgba, 4);
  }
}

}  // namespace

void GifLzwWorkBuffer::Free::operator()(uint64_t* p) const { std::free(p); }

GifLzwWorkBuffer::GifLzwWorkBuffer(int64_t indexCount) : indexCount_(std::max<int64_t>(indexCount, 0)) {
  const size_t words = size_t(kGifCodeTableEntries + (indexCount_ + 2 + 7) / 8);
  words_.reset(static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))));
  if (!words_) throw std::bad_alloc();
}

namespace {

// A table entry: where the entry's string was written in the output (bits
// 0-47) and its length minus 1 (bits 48-59). Roots are never copied.
constexpr int kEntryLengthShift = 48;
constexpr uint64_t kEntryStartMask = (uint64_t(1) << kEntryLengthShift) - 1;

uint64_t tableEntry(int64_t start, int64_t length) {
  return uint64_t(start) | (uint64_t(length - 1) << kEntryLengthShift);
}

// Copies length bytes from an earlier part of the output to out. The bytes
// wanted end at or before out, so they are read before anything in this copy
// overwrites them; each 16-byte step also writes up to 15 bytes past the
// string, which the caller has room for and which later output overwrites.
void copyEarlierString(uint8_t* out, const uint8_t* from, int64_t length) {
  for (int64_t k = 0; k < length; k += 16) {
    uint8_t chunk[16];
    std::memcpy(chunk, from + k, 16);
    std::memcpy(out + k, chunk, 16);
  }
}

}  // namespace

int64_t gifReaderDecodeLzw(const uint8_t*& cursor, int64_t& remaining, uint8_t* out,
                           uint8_t* outEnd, int64_t* written) {
  if (written) *written = 0;
  if (remaining < 4 || cursor[1] == 0) return -4;
  const int minCodeSize = cursor[0];
  if (minCodeSize < 2 || minCodeSize > 8) return -3;

  // Every string but a root's is the string of an earlier code plus one
  // byte, and that string followed by that byte is already in the output:
  // the earlier code's string is written with the first byte of the next
  // code's string straight after it. So an entry is where that happened, and
  // expanding a code is one copy from earlier output, not a walk down a
  // chain of prefixes.
  uint64_t* table = reinterpret_cast<uint64_t*>(out) - kGifCodeTableEntries;
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  // The first byte of each entry's string: the byte a code naming the entry
  // being built adds to the previous string.
  uint8_t firstByte[kGifCodeTableEntries];
  for (int code = 0; code <= clearCode; ++code) {
    table[code] = tableEntry(0, 1);
    firstByte[code] = uint8_t(code);
  }

  const uint8_t* p = cursor + 1;
  const uint8_t* const end = cursor + remaining;
  int64_t blockLeft = 0;  // bytes left in the current sub-block
  uint32_t bits = 0;
  int bitCount = 0;

  int codeSize = minCodeSize + 1;
  int nextFree = clearCode + 1;
  int previous = clearCode;
  // Where the previous code's string was written, and its length.
  int64_t previousStart = 0;
  int64_t previousLength = 1;
  bool first = true;
  const int64_t capacity = outEnd - out;
  int64_t pos = 0;
  bool overflowed = false;

  auto finish = [&](int64_t result) {
    cursor = p;
    remaining = end - p;
    if (written) *written = pos;
    return result;
  };

  for (;;) {
    // Gather the bits of one code, stepping across sub-block boundaries.
    while (bitCount < codeSize) {
      if (blockLeft == 0) {
        if (p >= end) return finish(-4);
        blockLeft = *p++;
        if (blockLeft == 0) return finish(0);
        if (end - p < blockLeft) {
          p = end;
          return finish(-4);
        }
      }
      bits |= uint32_t(*p++) << bitCount;
      bitCount += 8;
      --blockLeft;
    }
    const int code = int(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= codeSize;

    if (first) {
      if (code != clearCode) return finish(-2);
      first = false;
    }
    if (code == clearCode) {
      codeSize = minCodeSize + 1;
      nextFree = clearCode + 1;
      previous = clearCode;
      continue;
    }
    if (code == endCode) {
      p += blockLeft;  // blockLeft bytes are known to be in the file
      if (p >= end) return finish(-4);
      const uint8_t following = *p++;
      return finish(following == 0 ? 1 : -1);
    }

    const bool tableFull = nextFree >= kGifCodeTableEntries;
    if (!tableFull) {
      if (code > nextFree) return finish(-5);
      if (nextFree == (1 << codeSize) - 1 && nextFree != kGifCodeTableEntries - 1) ++codeSize;
    }
    // The code names the entry being built when it equals nextFree: its
    // string is then the previous one plus the previous one's first byte.
    const bool known = tableFull || code < nextFree;

    if (!overflowed) {
      const int64_t length = known ? int64_t(table[code] >> kEntryLengthShift) + 1
                                   : previousLength + 1;
      if (capacity - pos < length) {
        overflowed = true;
      } else {
        if (code < clearCode) {
          out[pos] = uint8_t(code);
        } else {
          // The string copied: the code's own, or the previous one before
          // its first byte is added.
          const int64_t copied = known ? length : previousLength;
          const uint8_t* from =
              out + (known ? int64_t(table[code] & kEntryStartMask) : previousStart);
          if (capacity - pos >= ((copied + 15) & ~int64_t(15))) {
            copyEarlierString(out + pos, from, copied);
          } else {
            for (int64_t k = 0; k < copied; ++k) out[pos + k] = from[k];
          }
          if (!known) out[pos + copied] = firstByte[previous];
        }
        if (!tableFull) {
          // The previous string followed by this one's first byte, which
          // now stands right after it.
          table[nextFree] = tableEntry(previousStart, previousLength + 1);
          firstByte[nextFree] = firstByte[previous];
        }
        previousStart = pos;
        previousLength = length;
        pos += length;
      }
    }
    if (!tableFull) ++nextFree;
    previous = code;
  }
}

namespace {

// Widens the changed rectangle by the part of the given one on the screen.
void markChanged(GifReaderState& state, int64_t left, int64_t top, int64_t width, int64_t height) {
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min(left + width, state.screenWidth);
  const int64_t y1 = std::min(top + height, state.screenHeight);
  if (x0 >= x1 || y0 >= y1) return;
  if (state.changedLeft >= state.changedRight || state.changedTop >= state.changedBottom) {
    state.changedLeft = x0;
    state.changedTop = y0;
    state.changedRight = x1;
    state.changedBottom = y1;
    return;
  }
  state.changedLeft = std::min(state.changedLeft, x0);
  state.changedTop = std::min(state.changedTop, y0);
  state.changedRight = std::max(state.changedRight, x1);
  state.changedBottom = std::max(state.changedBottom, y1);
}

// Copies the changed rectangle from one canvas to the other; afterwards the
// two agree everywhere.
void copyChanged(GifReaderState& state, const std::vector<unsigned char>& from,
                 std::vector<unsigned char>& to) {
  if (state.changedLeft < state.changedRight) {
    const size_t rowBytes = size_t(state.changedRight - state.changedLeft) * 4;
    for (int64_t y = state.changedTop; y < state.changedBottom; ++y) {
      const size_t at = size_t(y * state.screenWidth + state.changedLeft) * 4;
      std::memcpy(to.data() + at, from.data() + at, rowBytes);
    }
  }
  state.changedLeft = state.changedTop = state.changedRight = state.changedBottom = 0;
}

// The canvases for a screen, cleared to transparent black: the saved one only
// when a frame will restore it. False when the budget refuses them.
bool allocateCanvases(GifReaderState& state, int64_t width, int64_t height, bool withSaved) {
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  const uint64_t need = withSaved ? 2 * bytes : bytes;
  if (state.budget && !state.budget->take(need)) return false;
  state.canvasBytesTaken = state.budget ? need : 0;
  state.screenWidth = width;
  state.screenHeight = height;
  state.canvas.assign(size_t(bytes), 0);
  if (withSaved) {
    state.savedCanvas.assign(size_t(bytes), 0);
  } else {
    std::vector<unsigned char>().swap(state.savedCanvas);
  }
  state.savedMark = 0;
  state.changedLeft = state.changedTop = state.changedRight = state.changedBottom = 0;
  return true;
}

}  // namespace

void gifReaderComposeFrame(GifReaderState& state, const GifFrameInfo& frame) {
  state.runningTime += double(frame.delay) * 0.01;
  const size_t canvasBytes = size_t(frame.screenWidth) * size_t(frame.screenHeight) * 4;
  // gifReaderLoad allocates the canvases itself; a caller composing frames
  // of its own gets both here.
  if (frame.frameIndex == 0 && (state.canvas.size() != canvasBytes ||
                                state.screenWidth != frame.screenWidth))
    allocateCanvases(state, frame.screenWidth, frame.screenHeight, true);
  const int64_t screenWidth = state.screenWidth;
  const int64_t screenHeight = state.screenHeight;
  if (state.canvas.size() != size_t(screenWidth) * size_t(screenHeight) * 4) return;

  // Indices at or beyond the table, and the transparent one, leave the canvas
  // pixel as it is.
  uint8_t palette[256][4];
  bool opaque[256];
  for (int i = 0; i < 256; ++i) {
    opaque[i] = i < frame.colorCount && i != frame.transparentIndex;
    palette[i][0] = opaque[i] ? frame.colorTable[i * 3] : 0;
    palette[i][1] = opaque[i] ? frame.colorTable[i * 3 + 1] : 0;
    palette[i][2] = opaque[i] ? frame.colorTable[i * 3 + 2] : 0;
    palette[i][3] = 255;
  }

  // Frame columns that land on the canvas.
  const int64_t column0 = std::max<int64_t>(0, -frame.left);
  const int64_t column1 = std::min(frame.width, screenWidth - frame.left);
  const int64_t available = std::min(frame.decodedCount, frame.width * frame.height);
  auto paintRow = [&](int64_t sequence, int64_t row) {
    const int64_t y = frame.top + row;
    if (y < 0 || y >= screenHeight) return;
    const int64_t rowStart = sequence * frame.width;
    const int64_t last = std::min(column1, available - rowStart);
    const uint8_t* src = frame.indices + rowStart;
    uint8_t* dstRow = state.canvas.data() + y * screenWidth * 4;
    for (int64_t x = column0; x < last; ++x) {
      const uint8_t index = src[x];
      if (opaque[index]) std::memcpy(dstRow + (frame.left + x) * 4, palette[index], 4);
    }
  };
  if (frame.interlaced) {
    // Rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...
    static const int64_t start[4] = {0, 4, 2, 1};
    static const int64_t step[4] = {8, 8, 4, 2};
    int64_t sequence = 0;
    for (int pass = 0; pass < 4; ++pass)
      for (int64_t row = start[pass]; row < frame.height; row += step[pass]) paintRow(sequence++, row);
  } else {
    for (int64_t row = 0; row < frame.height; ++row) paintRow(row, row);
  }
  markChanged(state, frame.left, frame.top, frame.width, frame.height);

  if (state.callback) state.callback(state.canvas.data(), int(screenWidth), int(screenHeight));

  // The background index names an entry of the global table; only a file
  // without one takes it from the frame's table.
  uint8_t fill[4] = {0, 0, 0, 0};
  const uint8_t* backgroundTable = frame.globalColorTable ? frame.globalColorTable : frame.colorTable;
  const int64_t backgroundEntries = frame.globalColorTable ? frame.globalColorCount : frame.colorCount;
  if (frame.transparentIndex < 0 && frame.backgroundIndex < backgroundEntries) {
    std::memcpy(fill, backgroundTable + frame.backgroundIndex * 3, 3);
    fill[3] = 255;
  }
  const bool keepsSaved = !state.savedCanvas.empty();
  if (frame.disposal == 3) {
    if (state.savedMark != 0 && keepsSaved) {
      copyChanged(state, state.savedCanvas, state.canvas);
    } else {
      fillRect(state, 0, 0, screenWidth, screenHeight, fill);
      markChanged(state, 0, 0, screenWidth, screenHeight);
    }
  } else {
    if (frame.disposal == 2) fillRect(state, frame.left, frame.top, frame.width, frame.height, fill);
    // Saved after the disposal, so that a later "restore to previous" gives
    // the canvas that frame was drawn onto. Only what changed since the two
    // last agreed is copied.
    if (keepsSaved) {
      copyChanged(state, state.canvas, state.savedCanvas);
    } else {
      state.changedLeft = state.changedTop = state.changedRight = state.changedBottom = 0;
    }
    state.savedMark = frame.frameIndex + 1;
  }
}

namespace {

void loadFrames(GifReaderState& state) {
  state.frameCount = 0;
  state.framesDelivered = 0;
  state.runningTime = 0;
  GifLayout layout;
  if (!scanLayout(state.data, state.size, layout)) return;
  state.frameCount = layout.frameCount;
  if (layout.frameCount == 0) return;

  const uint8_t* data = state.data;
  const int64_t size = state.size;
  const int64_t screenWidth = readU16(data + 6);
  const int64_t screenHeight = readU16(data + 8);
  const int64_t backgroundIndex = data[11];
  if (!imageSizeAllowed(screenWidth, screenHeight) ||
      !imageSizeAllowed(layout.largestWidth, layout.largestHeight))
    return;

  GifLzwWorkBuffer work(
      std::min(layout.largestWidth * layout.largestHeight, lzwOutputBound(size)));
  GraphicControl control;
  int64_t pos = layout.blocksStart;
  while (pos < size && !state.stopRequested) {
    const uint8_t introducer = data[pos];
    if (introducer == kTrailer) break;
    if (introducer != kImageIntroducer) {
      if (introducer == kExtensionIntroducer && size - pos >= 2 &&
          data[pos + 1] == kGraphicControlLabel) {
        control = GraphicControl();
        readGraphicControl(data, size, pos, control);
      }
      pos += 2;
      if (!skipSubBlocks(data, size, pos)) break;
      continue;
    }

    if (size - pos < 10) break;
    GifFrameInfo frame;
    frame.screenWidth = screenWidth;
    frame.screenHeight = screenHeight;
    frame.backgroundIndex = backgroundIndex;
    frame.left = readU16(data + pos + 1);
    frame.top = readU16(data + pos + 3);
    frame.width = readU16(data + pos + 5);
    frame.height = readU16(data + pos + 7);
    const uint8_t flags = data[pos + 9];
    pos += 10;
    if (flags & 0x80) {
      frame.colorCount = colorTableEntries(flags);
      frame.colorTable = data + pos;
      pos += 3 * frame.colorCount;
      if (pos >= size) break;
    } else if (layout.globalTable) {
      frame.colorCount = layout.globalEntries;
      frame.colorTable = layout.globalTable;
    } else {
      break;
    }

    const uint8_t* cursor = data + pos;
    int64_t remaining = size - pos;
    int64_t decoded = 0;
    const int64_t result =
        gifReaderDecodeLzw(cursor, remaining, work.indices(), work.indicesEnd(), &decoded);
    pos = cursor - data;
    if (result == -1) {
      // Sub-blocks after the end-of-information code: other decoders show
      // the frame and step over them to the block terminator. The decoder
      // stopped past the size byte of the first of them.
      --pos;
      if (!skipSubBlocks(data, size, pos)) pos = size;
    } else if (result == -4 && frame.width * frame.height > 0 &&
               decoded >= frame.width * frame.height) {
      // The file ends after a frame whose every pixel arrived: shown, and
      // the walk ends.
      pos = size;
    } else if (result < 0) {
      break;
    }

    frame.transparentIndex = control.transparentIndex;
    frame.delay = control.delay;
    frame.disposal = control.disposal;
    frame.interlaced = (flags & 0x40) ? 1 : 0;
    frame.frameIndex = state.framesDelivered;
    frame.frameCount = layout.frameCount;
    frame.indices = work.indices();
    frame.decodedCount = decoded;
    frame.globalColorTable = layout.globalTable;
    frame.globalColorCount = layout.globalEntries;
    // The canvases are allocated once the first frame has decoded, and a
    // frame the caller keeps is charged before it is handed out.
    if (state.framesDelivered == 0 &&
        !allocateCanvases(state, screenWidth, screenHeight, layout.restoresPrevious)) {
      state.stopRequested = true;
      break;
    }
    if (state.keepsFrames && state.budget &&
        !state.budget->take(uint64_t(screenWidth) * uint64_t(screenHeight) * 4)) {
      state.stopRequested = true;
      break;
    }
    gifReaderComposeFrame(state, frame);
    ++state.framesDelivered;
    control = GraphicControl();
  }
}

}  // namespace

void gifReaderLoad(GifReaderState& state) {
  // Running out of memory for the canvases or the work buffer, or in the
  // callback's copy, ends the decoding with the frames delivered so far.
  try {
    loadFrames(state);
  } catch (const std::bad_alloc&) {
    state.stopRequested = true;
  }
  std::vector<unsigned char>().swap(state.canvas);
  std::vector<unsigned char>().swap(state.savedCanvas);
  if (state.budget) state.budget->giveBack(state.canvasBytesTaken);
  state.canvasBytesTaken = 0;
}
