#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Reads the image stored under name in folder. name must be a bare file name
// (names come from documents, which come from other people): anything else
// is false without touching the disk. A name whose extension is "kfiz" in
// any letter case is decompressed; any other goes to loadImageFile. False,
// with the image as it was, when the file cannot be read as an image.
//
// With a budget, the image's pixel bytes are taken from it: for ".kfiz" once
// the header announced the size and before the pixels are allocated, for
// other files once loaded. A take that fails makes the read false (and the
// budget exceeded); a true read leaves the image's bytes taken, which the
// caller gives back when it frees them.
bool readLayerImageFile(const std::string& folder, const std::string& name, IntImage* image,
                        ImageByteBudget* budget = nullptr);

// The two halves of the ".kfiz" road on bytes in memory.

// One zstd frame of the raw bytes at level 5 into frame. capacity is the room
// given to the compressor, 0 for zstd's bound (which always suffices). On
// failure prints "error compressing zstd: <reason> \n" and returns false.
bool compressLayerImage(const std::vector<uint8_t>& raw, std::vector<uint8_t>& frame,
                        size_t capacity = 0);

// Decodes a ".kfiz" file's bytes into the image. The frame must record its
// content size, at most that of the largest raw layer image allowed
// (std_core/ImageLimits.h); zstd failures print one "error decoding zstd: "
// line. False, with the image as it was, when no image comes out. A budget
// is used as readLayerImageFile says.
bool decodeCompressedLayerImage(const uint8_t* bytes, size_t size, IntImage* image,
                                ImageByteBudget* budget = nullptr);
