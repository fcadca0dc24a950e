#include "effects/ImageEffect9Slice.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"

namespace {

// A byte taken to 0..1 and back to the destination's scale: trunc(b x
// 0.00392156862745098 x full) in double. 0.00392156862745098 is a little below
// 1/255, so 24 byte values come back one lower (33 -> 32, 244 -> 243); the
// table is filled by the same arithmetic, so it gives the same bytes.
template <typename Sample>
std::array<Sample, 256> byteTable(double full) {
  std::array<Sample, 256> table{};
  for (int b = 0; b < 256; ++b)
    table[size_t(b)] = static_cast<Sample>(static_cast<double>(b) * 0.00392156862745098 * full);
  return table;
}

// Source index of destination index i (0 .. d - 1) of a span of d pixels
// filled from a span of s pixels starting at s0; `rowsFromEnd` aligns the
// repeat pattern to end at the last pixel (rows) instead of starting at the
// first (columns).
int64_t sourceIndex(int32_t mode, int64_t i, int64_t s0, int64_t s, int64_t d, bool rowsFromEnd) {
  switch (mode) {
    case ImageEffect9Slice::kExtend:
      return s0 + std::clamp<int64_t>(i - (d - s) / 2, 0, s - 1);
    case ImageEffect9Slice::kStretch:
      // trunc(i s / d + s0) in single precision.
      return qb::saturatingInt(static_cast<float>(i) * static_cast<float>(s) /
                                   static_cast<float>(d) +
                               static_cast<float>(s0));
    default:
      if (rowsFromEnd) return s0 + (i + s - (d - s) % s) % s;
      return s0 + i % s;
  }
}

// Fills destination rows from source rows: destination row r takes source
// row rows[r] and destination column i source column columns[i] (-1: the pixel
// is skipped). Each sample goes through `table`; with a null table the pixels
// are copied as they are (the source was converted already).
template <typename Sample>
void drawSliceRows(IntImage& dst, const IntImage& src, const std::vector<int32_t>& columns,
                   int64_t x0, const std::vector<int32_t>& rows, int64_t y0,
                   const Sample* table) {
  // Plain values captured by copy, so that the sample stores (which may alias
  // anything) do not force the loop to reload them.
  Sample* const first = reinterpret_cast<Sample*>(dst.data) +
                        dst.sampleOffset(static_cast<int>(x0), static_cast<int>(y0));
  const size_t dstStride = static_cast<size_t>(dst.width) * 4;
  const uint8_t* const srcData = src.data;
  const size_t srcStride = static_cast<size_t>(src.width) * 4;
  const int32_t* const sourceRows = rows.data();
  const int32_t* const cols = columns.data();
  const size_t n = columns.size();
  qb::parallelForRows(static_cast<int>(rows.size()), [=](int r) {
    const int32_t sy = sourceRows[r];
    if (sy < 0) return;
    const uint8_t* const srcRow = srcData + static_cast<size_t>(sy) * srcStride;
    Sample* const d = first + static_cast<size_t>(r) * dstStride;
    for (size_t i = 0; i < n; ++i) {
      const int32_t sx = cols[i];
      if (sx < 0) continue;
      const uint8_t* s = srcRow + static_cast<size_t>(sx) * 4;
      if (table) {
        const Sample p[4] = {table[s[0]], table[s[1]], table[s[2]], table[s[3]]};
        std::memcpy(d + 4 * i, p, sizeof p);
      } else {
        std::memcpy(d + 4 * i, s, 4);
      }
    }
  });
}

// The 8-bit byte table applied to two bytes at once: entry v holds each byte
// of v mapped on its own, so a 16-bit word read from memory maps to the two
// converted bytes whatever the byte order.
const std::array<uint8_t, 256>& byteTable8() {
  static const std::array<uint8_t, 256> table = byteTable<uint8_t>(255.0);
  return table;
}

const std::vector<uint16_t>& bytePairTable() {
  static const std::vector<uint16_t> pairs = [] {
    const std::array<uint8_t, 256>& table = byteTable8();
    std::vector<uint16_t> out(65536);
    for (uint32_t v = 0; v < 65536; ++v)
      out[v] = static_cast<uint16_t>(table[v & 0xFF] | (uint32_t(table[v >> 8]) << 8));
    return out;
  }();
  return pairs;
}

// Copies the rectangle of tile's size at (x, y) of an 8-bit RGBA image, which
// lies inside it, into tile with every byte taken through the 8-bit table:
// copyRegionTo and the conversion in one pass, rows in parallel.
void copyConvertedRegion(const IntImage& image, int x, int y, IntImage& tile) {
  const uint16_t* const pairs = bytePairTable().data();
  const uint8_t* const from = image.data + image.sampleOffset(x, y);
  const size_t fromStride = static_cast<size_t>(image.width) * 4;
  uint8_t* const to = tile.data;
  const size_t rowBytes = static_cast<size_t>(tile.width) * 4;
  qb::parallelForRows(tile.height, [=](int r) {
    const uint8_t* s = from + static_cast<size_t>(r) * fromStride;
    uint8_t* d = to + static_cast<size_t>(r) * rowBytes;
    for (size_t k = 0; k < rowBytes; k += 2) {
      uint16_t v;
      std::memcpy(&v, s + k, 2);
      v = pairs[v];
      std::memcpy(d + k, &v, 2);
    }
  });
}

// drawSlice; with `converted` the source bytes were taken through the byte
// table already and are copied as they are (8-bit destination).
void placeSlice(IntImage& dst, const IntImage& src, int64_t sx, int64_t sy, int64_t sw,
                int64_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int32_t mode,
                bool converted) {
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  if (mode < ImageEffect9Slice::kExtend || mode > ImageEffect9Slice::kRepeat) return;
  if (!qb::isRgba8Image(src) || !dst.data || dst.pixelFormat != IntImage::INT_IMG_RGBA) return;
  // Destination indices i, j inside dst.
  const int64_t i0 = std::max<int64_t>(0, -dx);
  const int64_t i1 = std::min<int64_t>(dw, int64_t(dst.width) - dx);
  const int64_t j0 = std::max<int64_t>(0, -dy);
  const int64_t j1 = std::min<int64_t>(dh, int64_t(dst.height) - dy);
  if (i1 <= i0 || j1 <= j0) return;
  // Source column of each destination column and source row of each
  // destination row, once; -1 where the source pixel lies outside src.
  std::vector<int32_t> columns(static_cast<size_t>(i1 - i0));
  for (int64_t i = i0; i < i1; ++i) {
    const int64_t s = sourceIndex(mode, i, sx, sw, dw, false);
    columns[size_t(i - i0)] = s >= 0 && s < src.width ? static_cast<int32_t>(s) : -1;
  }
  std::vector<int32_t> rows(static_cast<size_t>(j1 - j0));
  for (int64_t j = j0; j < j1; ++j) {
    const int64_t s = sourceIndex(mode, j, sy, sh, dh, true);
    rows[size_t(j - j0)] = s >= 0 && s < src.height ? static_cast<int32_t>(s) : -1;
  }
  if (dst.bitDepth == IntImage::INT_IMG_8) {
    drawSliceRows<uint8_t>(dst, src, columns, dx + i0, rows, dy + j0,
                           converted ? nullptr : byteTable8().data());
  } else if (!converted) {
    static const std::array<uint16_t, 256> table16 = byteTable<uint16_t>(65535.0);
    drawSliceRows<uint16_t>(dst, src, columns, dx + i0, rows, dy + j0, table16.data());
  }
}

}  // namespace

std::vector<std::string> makeExpandModeChoices() { return {"Extend", "Stretch", "Repeat"}; }

ImageEffect9Slice::ImageEffect9Slice(bool enabled) : ImageEffect(enabled) {
  const IntValData slice{1, true, false, 0, 0};
  expandModeIndex_ = addChoiceParam("expandmode", "Expand Mode", makeExpandModeChoices(), 0);
  widthIndex_ = addIntParam("width", "Width Expand", IntValData{});
  heightIndex_ = addIntParam("height", "Height Expand", IntValData{});
  leftIndex_ = addIntParam("leftslice", "Left Slice", slice);
  rightIndex_ = addIntParam("rightslice", "Right Slice", slice);
  topIndex_ = addIntParam("topslice", "Top Slice", slice);
  bottomIndex_ = addIntParam("bottomslice", "Bottom Slice", slice);
}

const char* ImageEffect9Slice::getName() const { return "9-Slice"; }

int ImageEffect9Slice::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffect9Slice::createNew() const {
  return new ImageEffect9Slice(isEnabledAtFrame(0));
}

void ImageEffect9Slice::drawSlice(IntImage& dst, const IntImage& src, int64_t sx, int64_t sy,
                                  int64_t sw, int64_t sh, int64_t dx, int64_t dy, int64_t dw,
                                  int64_t dh, int32_t mode) {
  placeSlice(dst, src, sx, sy, sw, sh, dx, dy, dw, dh, mode, false);
}

void ImageEffect9Slice::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (!image || !params) return;
  const int32_t frame = params->frame.frame;
  const int64_t wE = getParamAtFrame(widthIndex_, frame).getIntVal();
  const int64_t hE = getParamAtFrame(heightIndex_, frame).getIntVal();
  if (wE == 0 && hE == 0) return;
  if (!isEnabledAtFrame(frame)) return;
  if (!qb::isRgba8Image(*image)) return;
  int64_t left = getParamAtFrame(leftIndex_, frame).getIntVal();
  int64_t right = getParamAtFrame(rightIndex_, frame).getIntVal();
  int64_t top = getParamAtFrame(topIndex_, frame).getIntVal();
  int64_t bottom = getParamAtFrame(bottomIndex_, frame).getIntVal();
  const int32_t mode = getParamAtFrame(expandModeIndex_, frame).getChoiceValIndex();

  const IntImage::Bounds b = image->getContentBounds();
  const int64_t W = b.width;
  const int64_t H = b.height;
  if (W == 0 || H == 0) return;
  IntImage tile(b.width, b.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Every piece writes the tile's bytes through the byte table: the tile is
  // converted as it is copied, and the pieces copy pixels.
  copyConvertedRegion(*image, b.x, b.y, tile);
  image->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);

  // The centre keeps at least one row and one column.
  if (top + bottom >= H) {
    top = std::min(H - 1, top);
    bottom = std::min(H - 1 - top, bottom);
  }
  if (left + right >= W) {
    left = std::min(W - 1, left);
    right = std::min(W - 1 - left, right);
  }
  const int64_t cw = W - left - right;
  const int64_t ch = H - top - bottom;
  const int64_t bx = b.x;
  const int64_t by = b.y;
  const int64_t top0 = by - hE;                 // the grown box's top row
  const int64_t rightX = bx + W + wE - right;   // its right edge pieces
  const int64_t bottomY = by + H - bottom;      // its bottom edge pieces stay

  auto piece = [&](int64_t sx, int64_t sy, int64_t sw, int64_t sh, int64_t dx, int64_t dy,
                   int64_t dw, int64_t dh, int32_t pieceMode) {
    placeSlice(*image, tile, sx, sy, sw, sh, dx, dy, dw, dh, pieceMode, true);
  };
  // Corners are copies (stretch at equal sizes).
  piece(0, 0, left, top, bx, top0, left, top, kStretch);
  piece(W - right, 0, right, top, rightX, top0, right, top, kStretch);
  piece(0, H - bottom, left, bottom, bx, bottomY, left, bottom, kStretch);
  piece(W - right, H - bottom, right, bottom, rightX, bottomY, right, bottom, kStretch);
  // Centre, right, left, top and bottom edges in the chosen mode.
  piece(left, top, cw, ch, bx + left, top0 + top, cw + wE, ch + hE, mode);
  piece(W - right, top, right, ch, rightX, top0 + top, right, ch + hE, mode);
  piece(0, top, left, ch, bx, top0 + top, left, ch + hE, mode);
  piece(left, 0, cw, top, bx + left, top0, cw + wE, top, mode);
  piece(left, H - bottom, cw, bottom, bx + left, bottomY, cw + wE, bottom, mode);
}
