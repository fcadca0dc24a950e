#pragma once

#include <cstddef>
#include <cstdint>

class IntImage;

// GIF files as still pictures, read by the program's own GIF decoder
// (platform/GifReader.h), the one that opens animated GIFs, so that a pasted
// or imported GIF shows exactly the first frame an opened one does.
namespace qb {

// Decodes the first frame of a whole GIF file held in memory, composed on
// the logical screen: 8-bit RGBA of the screen's size, pixels that the frame
// does not cover (or covers with its transparent index) transparent black.
// False when the decoder delivers no frame (not a GIF, no picture, a first
// picture whose data is damaged or missing) and, before anything is
// allocated, when the screen is over the project's limit or larger than the
// file's bytes could fill. On failure the image is left as it was.
bool readGif(const uint8_t* bytes, size_t size, IntImage* image);

}  // namespace qb
