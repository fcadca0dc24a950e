#pragma once

#include <cstddef>
#include <cstdint>

class IntImage;

// The movie writer's frame buffers, filled from an image of any format and
// depth: width x height pixels, rows from the top, the image's pixel at the
// same position; pixels the image does not cover are opaque black and image
// pixels beyond the frame are left out. The frame may be larger than the
// movie (H.264 pictures have even sizes): image pixels at or beyond
// movieWidth x movieHeight count as outside the image too, and the frame's
// pixels there repeat the movie's last column and row (so that a player
// showing the whole picture shows no black edge, and the chroma the movie's
// last column and row share with them in 4:2:0 keeps their colour). Rows in
// parallel.
namespace qb {

// Bytes B, G, R, 255 per pixel: 8-bit images give their R, G, B (grey three
// times), 16-bit images the high byte of each sample. Rows are strideBytes
// apart.
void fillMovieFrameBGRA(const IntImage& image, int movieWidth, int movieHeight, int width,
                        int height, uint8_t* pixels, ptrdiff_t strideBytes);

// Four 16-bit samples R, G, B, A per pixel in the machine's order (little-
// endian here): 16-bit images give their samples, 8-bit ones v x 257. Alpha is
// the image's alpha when keepAlpha is set and the image is RGBA, else 65535.
// Rows are strideBytes apart.
void fillMovieFrameRGBA64(const IntImage& image, int movieWidth, int movieHeight, int width,
                          int height, bool keepAlpha, uint16_t* pixels, ptrdiff_t strideBytes);

}  // namespace qb
