#include "fileio/LayerImageFile.h"

#include <sys/stat.h>
// The content-size query and the frame-size limit are in zstd's advanced
// section; Debian's shared library exports them.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/undo/ImageBufferPool.h"
#include "fileio/ConsoleLine.h"
#include "fileio/EntryName.h"
#include "std_core/FileFunctions.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/NumberText.h"
#include "std_core/QbAssert.h"
#include "std_core/StringFunctions.h"

namespace {

constexpr int kCompressionLevel = 5;
// The content of the largest layer image a file may hold, and the largest
// frame zstd can make of it: anything beyond is refused before allocating.
constexpr unsigned long long kMaxContentSize = kRawImageHeaderSize + 4 * kMaxImagePixels;
constexpr unsigned long long kMaxFrameSize = ZSTD_COMPRESSBOUND(kMaxContentSize);

struct DCtxFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

struct CCtxFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// One compression context per thread, kept between images: ZSTD_compress
// makes and clears one of its own for every image (megabytes of tables at
// level 5), and a reused one gives the same bytes.
ZSTD_CCtx* threadCompressionContext() {
  thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> context(ZSTD_createCCtx());
  return context.get();
}

// One decompression context per thread, kept between images: setting one up
// costs as much as a small layer's decoding. Decoding block by block, it
// holds no window, so it stays small.
ZSTD_DCtx* threadContext() {
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> context(ZSTD_createDCtx());
  return context.get();
}

// The announced content of a ".kfiz" file: the sum of its frames' content
// sizes, each frame's window within what that content needs. Zero, with a
// console line where zstd has something to say, when the bytes cannot hold
// a layer image.
unsigned long long announcedContentSize(const uint8_t* bytes, size_t size, bool report) {
  const unsigned long long contentSize = ZSTD_findDecompressedSize(bytes, size);
  if (contentSize == 0) return 0;
  if (contentSize == ZSTD_CONTENTSIZE_UNKNOWN) {
    if (report) printConsoleLine("error decoding zstd: zstd file size unknown\n");
    return 0;
  }
  if (contentSize == ZSTD_CONTENTSIZE_ERROR) {
    if (report) printConsoleLine("error decoding zstd: file was not compressed by zstd\n");
    return 0;
  }
  if (contentSize > kMaxContentSize) {
    if (report)
      printConsoleLine("error decoding zstd: content of %llu bytes exceeds the image size limit\n",
                       contentSize);
    return 0;
  }
  // Every block that gives output takes at least 4 bytes of the file (a
  // 3-byte header and one repeated byte) and gives at most 128 KiB: content
  // beyond that cannot come out of these bytes.
  if (contentSize / ZSTD_BLOCKSIZE_MAX > size / 4) {
    if (report)
      printConsoleLine("error decoding zstd: content of %llu bytes is more than %zu bytes can hold\n",
                       contentSize, size);
    return 0;
  }
  // A frame may ask for a window larger than its content; the content is
  // all a layer image needs, rounded up to a power of two (zstd's smallest
  // window at least), so a larger request is refused before anything
  // is allocated.
  unsigned long long windowCap = 1ull << ZSTD_WINDOWLOG_MIN;
  while (windowCap < contentSize) windowCap <<= 1;
  for (size_t pos = 0; pos < size;) {
    const size_t frameSize = ZSTD_findFrameCompressedSize(bytes + pos, size - pos);
    ZSTD_frameHeader header;
    if (ZSTD_isError(frameSize) || ZSTD_getFrameHeader(&header, bytes + pos, size - pos) != 0)
      return 0;  // ZSTD_findDecompressedSize has walked these frames already
    if (header.frameType == ZSTD_frame && header.windowSize > windowCap) {
      if (report)
        printConsoleLine("error decoding zstd: %s\n",
                         ZSTD_getErrorName(size_t(-ZSTD_error_frameParameter_windowTooLarge)));
      return 0;
    }
    pos += frameSize;
  }
  return contentSize;
}

// The room in which the first blocks are decoded, until the raw header is
// known: a block decodes to at most 128 KiB, so two of them always leave
// room for the next block while fewer than 20 bytes came out.
size_t headerRoomFor(unsigned long long contentSize) {
  return size_t(std::min<unsigned long long>(contentSize, 2 * ZSTD_BLOCKSIZE_MAX));
}

// The frames decoded block by block straight into the caller's memory, with
// zstd's buffer-less interface: zstd holds no window of its own, earlier
// output is the history (the first blocks in the header room, then the
// image's pixels, which zstd accepts as two segments).
class BlockDecoder {
 public:
  BlockDecoder(const uint8_t* bytes, size_t size) : context_(threadContext()), bytes_(bytes), size_(size) {
    if (!context_) error_ = size_t(-ZSTD_error_memory_allocation);
  }
  BlockDecoder(const BlockDecoder&) = delete;
  BlockDecoder& operator=(const BlockDecoder&) = delete;

  // Decodes the next block that gives output into [out, out + capacity);
  // 0 once every frame is decoded or after an error (a block that does not
  // fit is one).
  size_t next(uint8_t* out, size_t capacity) {
    while (error_ == 0) {
      if (!inFrame_) {
        if (pos_ == size_) return 0;
        ZSTD_decompressBegin(context_);
        inFrame_ = true;
      }
      const size_t need = ZSTD_nextSrcSizeToDecompress(context_);
      if (need == 0) {
        inFrame_ = false;
        continue;
      }
      if (need > size_ - pos_) {
        error_ = size_t(-ZSTD_error_srcSize_wrong);  // the input ends inside a frame
        return 0;
      }
      const size_t produced = ZSTD_decompressContinue(context_, out, capacity, bytes_ + pos_, need);
      if (ZSTD_isError(produced)) {
        error_ = produced;
        return 0;
      }
      pos_ += need;
      if (produced > 0) return produced;
    }
    return 0;
  }

  size_t error() const { return error_; }

 private:
  ZSTD_DCtx* context_;
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
  bool inFrame_ = false;
  size_t error_ = 0;
};

}  // namespace

std::string makeImageFileName(const std::string& prefix, const std::string& suffix,
                              int32_t& counter) {
  std::string name = prefix + qb::formatInt(counter) + suffix;
  ++counter;
  return name;
}

namespace {

// One zstd frame of the raw bytes at level 5 into frame; see
// compressLayerImage.
bool compressRawBytes(const uint8_t* raw, size_t size, std::vector<uint8_t>& frame,
                      size_t capacity) {
  if (capacity == 0) capacity = ZSTD_compressBound(size);
  // Uninitialised room: zeroing a buffer the compressor overwrites costs time.
  std::unique_ptr<uint8_t[]> room(new uint8_t[capacity]);
  ZSTD_CCtx* context = threadCompressionContext();
  const size_t result =
      context ? ZSTD_compressCCtx(context, room.get(), capacity, raw, size, kCompressionLevel)
              : ZSTD_compress(room.get(), capacity, raw, size, kCompressionLevel);
  if (ZSTD_isError(result)) {
    printConsoleLine("error compressing zstd: %s \n", ZSTD_getErrorName(result));
    return false;
  }
  frame.assign(room.get(), room.get() + result);
  return true;
}

}  // namespace

bool compressLayerImage(const std::vector<uint8_t>& raw, std::vector<uint8_t>& frame,
                        size_t capacity) {
  return compressRawBytes(raw.data(), raw.size(), frame, capacity);
}

uint64_t compressedLayerImageCost(const uint8_t* bytes, size_t size) {
  const unsigned long long contentSize = announcedContentSize(bytes, size, false);
  if (contentSize <= kRawImageHeaderSize) return 0;
  return uint64_t(contentSize - kRawImageHeaderSize) + headerRoomFor(contentSize);
}

bool decodeCompressedLayerImage(const uint8_t* bytes, size_t size, IntImage* image,
                                ImageByteBudget* budget, ImageBufferPool* pool) {
  const unsigned long long contentSize = announcedContentSize(bytes, size, true);
  if (contentSize == 0) return false;
  // What decoding holds, taken before any of it is allocated: the pixels the
  // content announces and the room of the first blocks.
  const uint64_t cost = contentSize > kRawImageHeaderSize
                            ? uint64_t(contentSize - kRawImageHeaderSize) + headerRoomFor(contentSize)
                            : 0;
  if (budget && !budget->take(cost)) return false;

  bool loaded = false;
  uint64_t kept = 0;
  try {
    BlockDecoder blocks(bytes, size);
    std::vector<uint8_t> room(headerRoomFor(contentSize));
    size_t roomFilled = 0;
    bool sizeMismatch = false;
    bool first = true;
    // The raw reader asks for the header, then for all pixels at once.
    const RawImageSource source = [&](uint8_t* buffer, size_t count) -> size_t {
      if (first) {
        first = false;
        while (roomFilled < count) {
          const size_t produced = blocks.next(room.data() + roomFilled, room.size() - roomFilled);
          if (produced == 0) break;
          roomFilled += produced;
        }
        const size_t given = std::min(count, roomFilled);
        std::memcpy(buffer, room.data(), given);
        return given;
      }
      // What the first blocks held past the header, then the remaining
      // blocks in place.
      const size_t early = roomFilled - std::min(roomFilled, kRawImageHeaderSize);
      if (early > count) return 0;
      std::memcpy(buffer, room.data() + kRawImageHeaderSize, early);
      size_t filled = early;
      while (filled < count) {
        const size_t produced = blocks.next(buffer + filled, count - filled);
        if (produced == 0) break;
        filled += produced;
      }
      if (filled < count) sizeMismatch = true;
      return filled;
    };
    // The content must be exactly the image its header announces: more or
    // fewer bytes are damage.
    // A pooled buffer of that shape is what the raw reader decodes into (it
    // keeps a buffer of the right shape).
    IntImage decoded;
    const RawImageAdmit admit = [&](uint32_t width, uint32_t height) {
      sizeMismatch = uint64_t(width) * height * 4 + kRawImageHeaderSize != contentSize;
      if (!sizeMismatch && pool) {
        const std::unique_ptr<IntImage> taken(
            pool->take(int(width), int(height), IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8));
        decoded = std::move(*taken);
      }
      return !sizeMismatch;
    };
    loaded = decodeRawImage(source, &decoded, admit);
    if (loaded) {
      // Every frame must end where the pixels do, checksum included.
      uint8_t spare[1];
      if (blocks.next(spare, sizeof spare) != 0) sizeMismatch = true;
    }
    if (blocks.error() != 0) {
      printConsoleLine("error decoding zstd: %s\n", ZSTD_getErrorName(blocks.error()));
      loaded = false;
    } else if (sizeMismatch) {
      printConsoleLine("error decoding zstd: content of %llu bytes is not the image it announces\n",
                       contentSize);
      loaded = false;
    }
    if (loaded) {
      kept = imagePixelBytes(decoded);
      *image = std::move(decoded);
    } else if (pool && decoded.data) {
      pool->give(new IntImage(std::move(decoded)));
    }
  } catch (const std::bad_alloc&) {
    printConsoleLine("error decoding zstd: out of memory\n");
    loaded = false;
  }
  if (budget) budget->giveBack(cost - std::min(cost, kept));
  return loaded;
}

std::string writeRawLayerImageFile(const std::string& folder, const std::string& name,
                                   const uint8_t* raw, size_t size, bool* written) {
  const std::string fileName = name + ".kfiz";
  std::vector<uint8_t> frame;
  const bool compressed = compressRawBytes(raw, size, frame, 0);
  bool ok = false;
  if (UniqueFile out{std::fopen(joinFolderAndName(folder, fileName).c_str(), "wb")}) {
    ok = compressed && std::fwrite(frame.data(), 1, frame.size(), out.get()) == frame.size();
    ok = std::fclose(out.release()) == 0 && ok;
  }
  if (written) *written = ok;
  return fileName;
}

std::string writeLayerImageFile(const std::string& folder, const std::string& name,
                                const IntImage& image, bool* written) {
  const std::vector<uint8_t> raw = encodeRawImage(image);
  return writeRawLayerImageFile(folder, name, raw.data(), raw.size(), written);
}

RawLayerImageBuffer::RawLayerImageBuffer(ImageBufferPool& pool, int width, int height)
    : pool_(pool),
      rows_(pool.take(width, height + 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8)) {
  QB_ASSERT(width >= kLeastWidth && height >= 1);
}

RawLayerImageBuffer::~RawLayerImageBuffer() { pool_.give(rows_); }

const uint8_t* RawLayerImageBuffer::bytes() {
  uint8_t* header = rows_->data + size_t(rows_->width) * 4 - kRawImageHeaderSize;
  encodeRawImageHeader(uint32_t(rows_->width), uint32_t(rows_->height - 1), header);
  return header;
}

size_t RawLayerImageBuffer::size() const {
  return kRawImageHeaderSize + size_t(rows_->width) * size_t(rows_->height - 1) * 4;
}

namespace {

// A zstd block header: 3 bytes little-endian, the last-block flag in bit 0,
// the type in bits 1 and 2 (0 raw, 1 RLE, 2 compressed), the size above.
enum BlockType : uint32_t { kRawBlock = 0, kRleBlock = 1 };

void appendBlockHeader(std::vector<uint8_t>& frame, uint32_t size, BlockType type, bool last) {
  const uint32_t header = size << 3 | uint32_t(type) << 1 | (last ? 1u : 0u);
  for (int i = 0; i < 3; ++i) frame.push_back(uint8_t(header >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> blankLayerImageFrame(uint32_t width, uint32_t height) {
  const uint64_t pixelBytes = uint64_t(width) * height * 4;
  const uint64_t content = kRawImageHeaderSize + pixelBytes;
  // The window: the content rounded up to a power of two, from zstd's
  // smallest (1 KiB) to its largest block (128 KiB). Readers refuse windows
  // larger than the content needs; blocks are at most the window.
  unsigned windowLog = ZSTD_WINDOWLOG_MIN;
  while (windowLog < ZSTD_BLOCKSIZELOG_MAX && (uint64_t(1) << windowLog) < content) ++windowLog;
  const uint64_t blockMax = uint64_t(1) << windowLog;
  // Magic number; frame header descriptor 0xC0: an 8-byte content size, a
  // window descriptor, no checksum, no dictionary; the window descriptor's
  // exponent is windowLog - 10, its mantissa 0. Neither block type refers to
  // earlier output.
  std::vector<uint8_t> frame = {0x28, 0xB5, 0x2F, 0xFD, 0xC0, uint8_t((windowLog - 10) << 3)};
  for (int i = 0; i < 8; ++i) frame.push_back(uint8_t(content >> (8 * i)));
  uint8_t header[kRawImageHeaderSize];
  encodeRawImageHeader(width, height, header);
  appendBlockHeader(frame, kRawImageHeaderSize, kRawBlock, pixelBytes == 0);
  frame.insert(frame.end(), header, header + kRawImageHeaderSize);
  for (uint64_t left = pixelBytes; left > 0;) {
    const uint64_t run = std::min(left, blockMax);
    left -= run;
    appendBlockHeader(frame, uint32_t(run), kRleBlock, left == 0);
    frame.push_back(0);
  }
  return frame;
}

std::string writeBlankLayerImageFile(const std::string& folder, const std::string& name,
                                     uint32_t width, uint32_t height, bool* written) {
  const std::string fileName = name + ".kfiz";
  const std::vector<uint8_t> frame = blankLayerImageFrame(width, height);
  bool ok = false;
  if (UniqueFile out{std::fopen(joinFolderAndName(folder, fileName).c_str(), "wb")}) {
    ok = std::fwrite(frame.data(), 1, frame.size(), out.get()) == frame.size();
    ok = std::fclose(out.release()) == 0 && ok;
  }
  if (written) *written = ok;
  return fileName;
}

bool blankLayerImageSize(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height) {
  ZSTD_frameHeader frame;
  if (ZSTD_getFrameHeader(&frame, bytes, size) != 0 || frame.frameType != ZSTD_frame ||
      frame.checksumFlag || frame.dictID != 0 ||
      frame.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
      frame.frameContentSize < kRawImageHeaderSize)
    return false;
  uint8_t header[kRawImageHeaderSize] = {};
  uint64_t produced = 0;
  size_t pos = frame.headerSize;
  for (bool last = false; !last;) {
    if (size - pos < 3) return false;
    const uint32_t block = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 |
                           uint32_t(bytes[pos + 2]) << 16;
    pos += 3;
    last = (block & 1) != 0;
    const uint32_t type = (block >> 1) & 3;
    const uint64_t length = block >> 3;
    if (length > frame.blockSizeMax || length > frame.frameContentSize - produced) return false;
    if (type == kRawBlock) {
      if (size - pos < length) return false;
      for (uint64_t i = 0; i < length; ++i, ++produced) {
        const uint8_t b = bytes[pos + i];
        if (produced < kRawImageHeaderSize)
          header[produced] = b;
        else if (b != 0)
          return false;
      }
      pos += size_t(length);
    } else if (type == kRleBlock) {
      if (pos == size) return false;
      const uint8_t b = bytes[pos++];
      const uint64_t end = produced + length;
      for (; produced < end && produced < kRawImageHeaderSize; ++produced) header[produced] = b;
      if (produced < end && b != 0) return false;
      produced = end;
    } else {
      return false;
    }
  }
  if (pos != size || produced != frame.frameContentSize) return false;
  // The header as the raw reader takes it (tag, sizes within the limit),
  // refused once read so that nothing is allocated.
  bool blank = false;
  IntImage unused;
  decodeRawImage(
      [&](uint8_t* buffer, size_t count) {
        const size_t given = std::min(count, kRawImageHeaderSize);
        std::memcpy(buffer, header, given);
        return given;
      },
      &unused,
      [&](uint32_t w, uint32_t h) {
        blank = kRawImageHeaderSize + uint64_t(w) * h * 4 == produced;
        *width = w;
        *height = h;
        return false;
      });
  return blank;
}

bool isCompressedLayerImageName(const std::string& name) {
  return toAsciiLower(getFileExtension(name)) == "kfiz";
}

std::unique_ptr<uint8_t[]> readCompressedLayerImageBytes(const std::string& folder,
                                                         const std::string& name, size_t& size) {
  size = 0;
  const std::string path = safeEntryPath(folder, name);
  if (path.empty()) return nullptr;
  UniqueFile in(std::fopen(path.c_str(), "rb"));
  if (!in) return nullptr;
  struct stat info;
  if (fstat(fileno(in.get()), &info) == 0 && uint64_t(info.st_size) > kMaxFrameSize) {
    printConsoleLine("error decoding zstd: file of %lld bytes exceeds the image size limit\n",
                     static_cast<long long>(info.st_size));
    return nullptr;
  }
  try {
    return readWholeFile(in.get(), size);
  } catch (const std::bad_alloc&) {
    printConsoleLine("error decoding zstd: out of memory\n");
    return nullptr;
  }
}

bool readLayerImageFile(const std::string& folder, const std::string& name, IntImage* image,
                        ImageByteBudget* budget) {
  const std::string path = safeEntryPath(folder, name);
  if (path.empty()) return false;
  if (!isCompressedLayerImageName(path)) {
    // The other decoders allocate as they read the header; their one image
    // is within the size limit, and it is counted before it is kept.
    IntImage loaded;
    try {
      if (!loadImageFile(path, &loaded)) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (budget && !budget->take(imagePixelBytes(loaded))) return false;
    *image = std::move(loaded);
    return true;
  }
  size_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = readCompressedLayerImageBytes(folder, name, size);
  // An empty file decodes nothing and says nothing. The bytes are held while
  // decoding: they count too.
  if (!bytes) return false;
  if (budget && !budget->take(size)) return false;
  const bool loaded = decodeCompressedLayerImage(bytes.get(), size, image, budget);
  if (budget) budget->giveBack(size);
  return loaded;
}
