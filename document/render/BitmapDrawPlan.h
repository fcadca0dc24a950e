#pragma once

#include <cstdint>
#include <vector>

#include "std_core/CompositeKernels.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

// How a bitmap frame image is drawn into a target of a given size through a
// matrix: inverse mapping, nearest pixel, no blending. The plan fixes the
// target rectangle that can be reached and, per target pixel, which source
// pixel (if any) lands there. FrameImageDataBitmap::draw writes through it and
// the renderer samples rows through it straight into its compositing, so both
// see exactly the same pixels.
//
// Per target pixel (c, r): (sx, sy) = inverse applied to the pixel centre
// (c + 0.5, r + 0.5), each coordinate summed left to right as
// m0 x + m4 y + m12 and m1 x + m5 y + m13. The pixel is sampled only when
// loX <= sx < hiX and loY <= sy < hiY, and then reads source pixel
// (trunc(sx - originX), trunc(sy - originY)).
class BitmapDrawPlan {
 public:
  // Inclusive target columns and rows to visit; empty() when nothing is drawn.
  int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;

  // source: the RGBA 8-bit pixels read; originX/Y: where its pixel (0, 0)
  // sits in frame coordinates; content: the inclusive content bounds in frame
  // coordinates. Nothing is planned when a bound is negative, the matrix
  // (identity when null) cannot be inverted or maps a content corner to a
  // non-finite point, or the target is empty.
  BitmapDrawPlan(const IntImage& source, int originX, int originY, int minX, int maxX, int minY,
                 int maxY, int targetWidth, int targetHeight, const MatrixOld* matrix);

  bool empty() const { return c0 > c1 || r0 > r1; }

  // Writes the sampled pixels of target row r (r0 <= r <= r1) whose alpha is
  // not 0 into out[0 .. c1 - c0] (four bytes each, column c0 first); every
  // other pixel of out is left as it was. Safe to call from several threads.
  void sampleRow(int r, uint8_t* out) const;

  // Every pixel of out[0 .. c1 - c0] for target row r: the sampled source
  // pixel as it is (alpha 0 included), or alpha 0 where nothing is sampled
  // (the colour bytes of such pixels are left undefined). For callers to
  // which a transparent pixel means "no change".
  void sampleRowAll(int r, uint8_t* out) const;

  // sampleRowAll, which also lists in listed[0 .. *count - 1] (room for
  // (c1 - c0 + 1) / 8 entries), in increasing order, the offset from c0 of
  // every step of eight pixels holding a pixel whose alpha is neither 0 nor
  // 255, as far as it returns: every such pixel of out before the returned
  // offset lies in a listed step (none may be listed and 0 returned: the
  // kernels of some plans do not list). For a caller finishing the pixels
  // (finishLeafSteps) without passing over every one.
  int sampleRowAllListed(int r, uint8_t* out, int* listed, int* count) const;

  // For a plan whose columns are one run of consecutive source columns: the
  // source pixels of target row r's run, which covers out columns
  // [*begin, *end) (offsets from c0); every other column samples nothing.
  // Null when the plan is not of that kind or the row samples nothing.
  const uint8_t* sourceRun(int r, int* begin, int* end) const;

  // Rows per band of sampleRows.
  static constexpr int kBandRows = 16;
  // Whether a target row reads a single source row.
  bool axisAligned() const { return axisAligned_; }
  // Rows rBegin .. rEnd - 1 (within r0 .. r1) as sampleRow (all false) or
  // sampleRowAll (all true) give them, into out, row i at out + i x stride.
  // A rotated source is visited in tiles of the target, so that the source
  // pixels read stay close together in memory.
  void sampleRows(int rBegin, int rEnd, uint8_t* out, size_t stride, bool all) const;

  // draw() of a frame image: sampleRow into each row of target, rows (bands
  // of rows for a rotated source) in parallel. The target must be RGBA 8-bit
  // of the planned size.
  void drawInto(IntImage& target) const;

  // The row kernels sample with vectors of the given level (the best one the
  // CPU supports by default); every level gives the same bytes.
  void setKernelLevel(qb::KernelLevel level) { level_ = level; }

 private:
  const IntImage* source_ = nullptr;
  float originX_ = 0.0f, originY_ = 0.0f;
  float loX_ = 0.0f, hiX_ = 0.0f, loY_ = 0.0f, hiY_ = 0.0f;
  MatrixOld inverse_;
  qb::KernelLevel level_ = qb::bestKernelLevel();
  // Whether every source pixel index fits 32 bits (vector gathers).
  bool smallSource_ = false;
  // Axis-aligned inverse (m1 and m4 exactly 0): sx depends on the column
  // only, sy on the row only. sourceColumn_[c - c0] is the source column for
  // target column c, or -1 when the column samples nothing.
  bool axisAligned_ = false;
  std::vector<int32_t> sourceColumn_;
  // When the sampled columns are one run of consecutive source columns (a
  // scale of 1): table entries [runBegin_, runEnd_) read source columns
  // runColumn_, runColumn_ + 1, ...; every other entry is -1.
  bool contiguous_ = false;
  int32_t runBegin_ = 0, runEnd_ = 0, runColumn_ = 0;
  // When the sampled columns are one run reading every step_-th source
  // column (2 to 4: a reduction by a whole factor): entries [stepBegin_,
  // stepEnd_) read stepColumn_, stepColumn_ + step_, ...; every other entry
  // is -1. 0 otherwise.
  int32_t step_ = 0, stepBegin_ = 0, stepEnd_ = 0, stepColumn_ = 0;

  // Source column or row for coordinate s on one axis, -1 when outside.
  int32_t sourceIndexX(float sx) const;
  int32_t sourceIndexY(float sy) const;
  // The source row an axis-aligned plan reads for target row r + 1, or null.
  const uint8_t* nextSourceRow(int r) const;
  // The vector kernels of a column table row: row is source row r reads,
  // out column c0 of the target row; all as for sampleRowAll. With all and
  // listed, as sampleRowAllListed (the return value and *count).
  int tableRowVectors(int r, const uint8_t* row, uint8_t* out, bool all, int* listed = nullptr,
                      int* count = nullptr) const;
  // The general mapping for columns cBegin .. cEnd of row r; out points at
  // column c0 of the row. Writes only sampled pixels with alpha != 0.
  // With all, every pixel of the span is written: sampled pixels with alpha
  // not 0 as they are, every other one (0, 0, 0, 0).
  // The source pixels of the target pixels aheadColumns to the right and
  // aheadRows down are prefetched (both 0: none).
  void sampleSpan(int r, int cBegin, int cEnd, uint8_t* out, bool all = false,
                  int aheadColumns = 0, int aheadRows = 0) const;
};
