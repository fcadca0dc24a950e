#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageBufferPool;
class ImageByteBudget;
class IntImage;

// Layer images inside a work folder: ".kfiz" files, each exactly one zstd
// frame (one-shot compression at level 5, content size recorded, no
// checksum) whose content is a complete raw layer image (std_core/ImageFile.h).
// Nothing of our own surrounds the frame. The raw form lives only in memory.

// prefix + the counter in decimal + suffix; then adds 1 to the counter.
std::string makeImageFileName(const std::string& prefix, const std::string& suffix,
                              int32_t& counter);

// Compresses the image's raw layer image into folder/name.kfiz (the image is
// converted to 8-bit RGBA as the raw writer does) and returns "name.kfiz"
// without the folder. written, when given, tells whether the file now holds
// the frame: false when compression or any write failed.
std::string writeLayerImageFile(const std::string& folder, const std::string& name,
                                const IntImage& image, bool* written = nullptr);

// Compresses raw layer image bytes held in memory (header and pixels, as
// encodeRawImage gives them) into folder/name.kfiz: the file
// writeLayerImageFile writes for the image they encode. Returns and reports
// as writeLayerImageFile.
std::string writeRawLayerImageFile(const std::string& folder, const std::string& name,
                                   const uint8_t* raw, size_t size, bool* written = nullptr);

// A raw layer image of width x height built in place in a buffer taken from
// a pool of frame buffers: an 8-bit RGBA image one row taller than the layer
// image, whose top row ends in the raw header, so that its rows 1 .. height
// are the raw pixel rows and header and pixels lie together, as one-shot
// compression wants them. Only for widths of at least kLeastWidth (a row
// holds the header). The buffer goes back to the pool on destruction; it
// comes with the pixels it last held.
class RawLayerImageBuffer {
 public:
  static constexpr int kLeastWidth = 5;

  RawLayerImageBuffer(ImageBufferPool& pool, int width, int height);
  ~RawLayerImageBuffer();
  RawLayerImageBuffer(const RawLayerImageBuffer&) = delete;
  RawLayerImageBuffer& operator=(const RawLayerImageBuffer&) = delete;

  // The buffer, to be written: rows 1 .. height are the pixels; row 0 is
  // free to write (its end takes the header).
  IntImage& rows() { return *rows_; }
  // The raw layer image, size() bytes: the header, written now at the end of
  // row 0, then the pixel rows.
  const uint8_t* bytes();
  size_t size() const;

 private:
  ImageBufferPool& pool_;
  IntImage* rows_;
};

// Reads the image stored under name in folder. name must be a bare file name
// (names come from documents, which come from other people): anything else
// is false without touching the disk. A name whose extension is "kfiz" in
// any letter case is decompressed; any other goes to loadImageFile. False,
// with the image as it was, when the file cannot be read as an image.
//
// With a budget, what the read holds is taken from it before it is
// allocated: for ".kfiz" the file's bytes and compressedLayerImageCost, for
// other files the picture once loaded. A take that fails makes the read false
// (and the budget exceeded); a true read leaves the image's pixel bytes
// taken, which the caller gives back when it frees them, and gives back the
// rest.
bool readLayerImageFile(const std::string& folder, const std::string& name, IntImage* image,
                        ImageByteBudget* budget = nullptr);

// The two halves of the ".kfiz" road on bytes in memory.

// One zstd frame of the raw bytes at level 5 into frame. capacity is the room
// given to the compressor, 0 for zstd's bound (which always suffices). On
// failure prints "error compressing zstd: <reason> \n" and returns false.
bool compressLayerImage(const std::vector<uint8_t>& raw, std::vector<uint8_t>& frame,
                        size_t capacity = 0);

// Blank layer images (every pixel (0, 0, 0, 0)) have a ".kfiz" form that says
// so without being decoded: one zstd frame without checksum, its window the
// content rounded up to a power of two (at most 128 KiB), whose blocks are the raw header stored as it is, then runs of the
// byte 0 (zstd's RLE blocks). Any zstd decoder reads it as the transparent
// image it is; a reader that recognises it need not hold the pixels.
std::vector<uint8_t> blankLayerImageFrame(uint32_t width, uint32_t height);
// Writes blankLayerImageFrame into folder/name.kfiz; returns and reports as
// writeLayerImageFile.
std::string writeBlankLayerImageFile(const std::string& folder, const std::string& name,
                                     uint32_t width, uint32_t height, bool* written = nullptr);
// True, with the image's size, when the bytes are one frame of that form
// (raw and RLE blocks only, the header's bytes then zeros, exactly as many
// as the header announces) holding a raw layer image the raw reader would
// take. False for anything else, which is then decoded as usual.
bool blankLayerImageSize(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height);

// True when the name's extension is "kfiz" in any letter case.
bool isCompressedLayerImageName(const std::string& name);

// The whole ".kfiz" file name in folder (a bare file name, as for
// readLayerImageFile); null for a name that leaves the folder, a file that
// cannot be read, an empty one, or one larger than the largest layer image
// compresses to (with a console line).
std::unique_ptr<uint8_t[]> readCompressedLayerImageBytes(const std::string& folder,
                                                         const std::string& name, size_t& size);

// Decodes a ".kfiz" file's bytes into the image. The frames must record their
// content size, which must be exactly the raw layer image its header
// announces (more or fewer bytes are damage), at most the largest allowed
// (std_core/ImageLimits.h); a frame asking for a window larger than the
// content (rounded up to a power of two) is refused before decoding. The
// frames are decoded block by block into the image itself, so zstd holds no
// window of its own. Failures of the data print one "error decoding zstd: "
// line; a failed allocation is such a failure. False, with the image as it
// was, when no image comes out. A budget is used as readLayerImageFile says.
// With a pool, the pixels are decoded into a buffer taken from it (given
// back when no image comes out), so that decoding frame after frame reuses
// warm memory.
bool decodeCompressedLayerImage(const uint8_t* bytes, size_t size, IntImage* image,
                                ImageByteBudget* budget = nullptr,
                                ImageBufferPool* pool = nullptr);

// What decodeCompressedLayerImage holds at most at once for these bytes,
// learned from the frame headers alone: the pixels the content announces and
// the room in which the first blocks are decoded. 0 for bytes that cannot
// give an image.
uint64_t compressedLayerImageCost(const uint8_t* bytes, size_t size);
