#include "fileio/LayerImageFile.h"

#include <sys/stat.h>
// The content-size query and the frame-size limit are in zstd's advanced
// section; Debian's shared library exports them.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <cstdio>
#include <memory>

#include "fileio/ConsoleLine.h"
#include "fileio/EntryName.h"
#include "fileio/ImageByteBudget.h"
#include "std_core/FileFunctions.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/NumberText.h"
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

// A context holds buffers as large as the largest window it decoded; one
// that grew past this is freed once its image is done.
constexpr size_t kMaxKeptContextSize = size_t(8) << 20;

// One decompression context per thread, kept between images: setting one up
// costs as much as a small layer's decoding.
std::unique_ptr<ZSTD_DCtx, DCtxFree>& threadContext() {
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> context;
  return context;
}

ZSTD_DCtx* takeThreadContext() {
  std::unique_ptr<ZSTD_DCtx, DCtxFree>& context = threadContext();
  if (!context) {
    context.reset(ZSTD_createDCtx());
    // The content size is bounded already; any window the writer chose fits.
    if (context) ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, ZSTD_WINDOWLOG_MAX);
  } else {
    ZSTD_DCtx_reset(context.get(), ZSTD_reset_session_only);
  }
  return context.get();
}

void trimThreadContext() {
  std::unique_ptr<ZSTD_DCtx, DCtxFree>& context = threadContext();
  if (context && ZSTD_sizeof_DCtx(context.get()) > kMaxKeptContextSize) context.reset();
}

// The decompressed content of all frames of the input, handed out in pieces
// as the raw reader asks for them, so the pixels go straight into the image.
class FrameReader {
 public:
  FrameReader(const uint8_t* bytes, size_t size)
      : context_(takeThreadContext()), input_{bytes, size, 0} {
    if (!context_) error_ = size_t(-ZSTD_error_memory_allocation);
  }
  ~FrameReader() { trimThreadContext(); }
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Up to count bytes; fewer once the content ends or decoding fails.
  size_t read(uint8_t* buffer, size_t count) {
    ZSTD_outBuffer output{buffer, count, 0};
    while (output.pos < output.size && error_ == 0 && !finished_) {
      const size_t inputBefore = input_.pos;
      const size_t outputBefore = output.pos;
      const size_t result = ZSTD_decompressStream(context_, &output, &input_);
      if (ZSTD_isError(result)) {
        error_ = result;
      } else if (input_.pos == input_.size && result == 0) {
        finished_ = true;  // every frame decoded and flushed
      } else if (input_.pos == inputBefore && output.pos == outputBefore) {
        error_ = size_t(-ZSTD_error_srcSize_wrong);  // the input ends inside a frame
      }
    }
    produced_ += output.pos;
    return output.pos;
  }

  // Decodes what the raw reader left, so that damage anywhere is noticed.
  void drain() {
    uint8_t scratch[4096];
    while (read(scratch, sizeof scratch) == sizeof scratch) {
    }
  }

  size_t error() const { return error_; }
  unsigned long long produced() const { return produced_; }

 private:
  ZSTD_DCtx* context_;
  ZSTD_inBuffer input_;
  size_t error_ = 0;
  unsigned long long produced_ = 0;
  bool finished_ = false;
};

// The whole content decompressed at once, then read as a raw layer image.
bool decodeInOnePiece(const uint8_t* bytes, size_t size, unsigned long long contentSize,
                      IntImage* image) {
  std::unique_ptr<uint8_t[]> content(new uint8_t[contentSize]);
  const size_t result = ZSTD_decompress(content.get(), contentSize, bytes, size);
  if (result != contentSize) {
    printConsoleLine("error decoding zstd: %s\n", ZSTD_getErrorName(result));
    return false;
  }
  return decodeRawImage(content.get(), contentSize, image);
}

}  // namespace

std::string makeImageFileName(const std::string& prefix, const std::string& suffix,
                              int32_t& counter) {
  std::string name = prefix + qb::formatInt(counter) + suffix;
  ++counter;
  return name;
}

bool compressLayerImage(const std::vector<uint8_t>& raw, std::vector<uint8_t>& frame,
                        size_t capacity) {
  if (capacity == 0) capacity = ZSTD_compressBound(raw.size());
  // Uninitialised room: zeroing a buffer the compressor overwrites costs time.
  std::unique_ptr<uint8_t[]> room(new uint8_t[capacity]);
  const size_t result =
      ZSTD_compress(room.get(), capacity, raw.data(), raw.size(), kCompressionLevel);
  if (ZSTD_isError(result)) {
    printConsoleLine("error compressing zstd: %s \n", ZSTD_getErrorName(result));
    return false;
  }
  frame.assign(room.get(), room.get() + result);
  return true;
}

bool decodeCompressedLayerImage(const uint8_t* bytes, size_t size, IntImage* image,
                                ImageByteBudget* budget) {
  const unsigned long long contentSize = ZSTD_findDecompressedSize(bytes, size);
  if (contentSize == 0) return false;
  if (contentSize == ZSTD_CONTENTSIZE_UNKNOWN) {
    printConsoleLine("error decoding zstd: zstd file size unknown\n");
    return false;
  }
  if (contentSize == ZSTD_CONTENTSIZE_ERROR) {
    printConsoleLine("error decoding zstd: file was not compressed by zstd\n");
    return false;
  }
  if (contentSize > kMaxContentSize) {
    printConsoleLine("error decoding zstd: content of %llu bytes exceeds the image size limit\n",
                     contentSize);
    return false;
  }

  // The size the header announces is taken from the budget before any pixel
  // is allocated: a short pixel area reads as white, so a few bytes can
  // announce the largest image allowed.
  uint64_t taken = 0;
  bool refused = false;
  const RawImageAdmit admit = [&](uint32_t width, uint32_t height) {
    if (!budget) return true;
    const uint64_t need = uint64_t(width) * height * 4;
    refused = !budget->take(need);
    if (!refused) taken = need;
    return !refused;
  };

  // The pixels are decoded straight into the image; the whole content is
  // never held apart.
  FrameReader frames(bytes, size);
  bool loaded = false;
  bool intact = false;
  {
    IntImage decoded;
    loaded = decodeRawImage(
        [&frames](uint8_t* buffer, size_t count) { return frames.read(buffer, count); }, &decoded,
        admit);
    if (refused) return false;
    frames.drain();
    intact = frames.error() == 0 && frames.produced() == contentSize;
    if (intact && loaded) *image = std::move(decoded);
  }
  // Damaged data: decoding the whole content at once says what is wrong in
  // zstd's own words, and decides the outcome.
  if (!intact) loaded = decodeInOnePiece(bytes, size, contentSize, image);
  if (!loaded && budget) budget->giveBack(taken);
  return loaded;
}

std::string writeLayerImageFile(const std::string& folder, const std::string& name,
                                const IntImage& image, bool* written) {
  const std::string fileName = name + ".kfiz";
  std::vector<uint8_t> frame;
  const bool compressed = compressLayerImage(encodeRawImage(image), frame);
  bool ok = false;
  if (UniqueFile out{std::fopen(joinFolderAndName(folder, fileName).c_str(), "wb")}) {
    ok = compressed && std::fwrite(frame.data(), 1, frame.size(), out.get()) == frame.size();
    ok = std::fclose(out.release()) == 0 && ok;
  }
  if (written) *written = ok;
  return fileName;
}

bool readLayerImageFile(const std::string& folder, const std::string& name, IntImage* image,
                        ImageByteBudget* budget) {
  const std::string path = safeEntryPath(folder, name);
  if (path.empty()) return false;
  if (toAsciiLower(getFileExtension(path)) != "kfiz") {
    // The other decoders allocate as they read the header; their one image
    // is within the size limit, and it is counted before it is kept.
    IntImage loaded;
    if (!loadImageFile(path, &loaded)) return false;
    if (budget && !budget->take(imagePixelBytes(loaded))) return false;
    *image = std::move(loaded);
    return true;
  }

  UniqueFile in(std::fopen(path.c_str(), "rb"));
  if (!in) return false;
  struct stat info;
  if (fstat(fileno(in.get()), &info) == 0 && uint64_t(info.st_size) > kMaxFrameSize) {
    printConsoleLine("error decoding zstd: file of %lld bytes exceeds the image size limit\n",
                     static_cast<long long>(info.st_size));
    return false;
  }
  size_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = readWholeFile(in.get(), size);
  // An empty file decodes nothing and says nothing.
  if (!bytes) return false;
  return decodeCompressedLayerImage(bytes.get(), size, image, budget);
}
