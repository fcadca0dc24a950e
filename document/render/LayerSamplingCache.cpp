/*
 * Keeps sampled pixel rectangles of compact bitmap frame images between renders, keyed by a Tag of
 * serial, content bounds, output size, draw matrix and finish flag. Each render calls beginRender,
 * then find per layer; on a miss, keep (or reserve followed by sampleBand for every band) samples
 * into a buffer and stores it, and endRender drops what sat idle for kIdleRenders renders.
 * renders_ is the clock stamped into each buffer's lastUse, and bytes_ plus spareBytes_ are held
 * against kMaxBytes. Released samplings hand their buffers to spare_, where takeBuffer reuses
 * them.
 */
#include "document/render/LayerSamplingCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "document/FrameImageDataBitmap.h"
#include "document/render/LeafPixelKernels.h"
#include "platform/ParallelFor.h"

bool LayerSamplingCache::Tag::operator==(const Tag& o) const {
  // The matrix is compared bit for bit: the sampling follows its exact floats.
  return serial == o.serial && minX == o.minX && maxX == o.maxX && minY == o.minY &&
         maxY == o.maxY && outWidth == o.outWidth && outHeight == o.outHeight &&
         finished == o.finished && std::memcmp(matrix.m, o.matrix.m, sizeof(matrix.m)) == 0;
}

bool LayerSamplingCache::tagOf(const FrameImageDataBitmap& bitmap, const MatrixOld& drawMatrix,
                               int outWidth, int outHeight, bool finished, Tag* tag) {
  // A present full image means the pixels can change, and serial 0 marks no compact state, so the
  // caller samples without the cache.
  if (!bitmap.compactImage || bitmap.fullImage || bitmap.compactSerial == 0) return false;
  tag->serial = bitmap.compactSerial;
  tag->minX = bitmap.minX;
  tag->maxX = bitmap.maxX;
  tag->minY = bitmap.minY;
  tag->maxY = bitmap.maxY;
  tag->outWidth = outWidth;
  tag->outHeight = outHeight;
  tag->matrix = drawMatrix;
  tag->finished = finished;
  return true;
}

const LayerSamplingCache::Sampling* LayerSamplingCache::find(const Tag& tag) {
  for (const std::unique_ptr<Sampling>& s : kept_) {
    if (s->tag == tag) {
      // Stamping the current render keeps this sampling from eviction in takeBuffer and from
      // release in endRender.
      s->pixels.lastUse = renders_;
      return s.get();
    }
  }
  return nullptr;
}

LayerSamplingCache::Buffer LayerSamplingCache::takeBuffer(size_t need) {
  for (;;) {
    size_t best = spare_.size();
    for (size_t i = 0; i < spare_.size(); ++i) {
      const size_t c = spare_[i].capacity;
      // A spare fits when need <= c and c / 2 <= need, and the smallest fit wins; for need 1000
      // capacities 1000 through 2001 qualify (2001 / 2 is 1000).
      if (c >= need && c / 2 <= need && (best == spare_.size() || c < spare_[best].capacity))
        best = i;
    }
    if (best < spare_.size()) {
      Buffer b = std::move(spare_[best]);
      spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(best));
      spareBytes_ -= b.capacity;
      return b;
    }
    // A failed allocation yields an empty buffer with capacity 0, which reserve reports as not
    // fitting.
    if (bytes_ + spareBytes_ + need <= kMaxBytes) {
      Buffer b;
      b.bytes.reset(new (std::nothrow) uint8_t[need]);
      b.capacity = b.bytes ? need : 0;
      return b;
    }
    // Room is made from the spare buffers used longest ago, then from the
    // samplings used longest ago, never from those of this render.
    if (!spare_.empty()) {
      size_t oldest = 0;
      for (size_t i = 1; i < spare_.size(); ++i) {
        if (spare_[i].lastUse < spare_[oldest].lastUse) oldest = i;
      }
      spareBytes_ -= spare_[oldest].capacity;
      spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(oldest));
      continue;
    }
    // Only samplings last used before this render may go; when none qualify an empty buffer is
    // returned. The released buffer becomes the only spare, so the next pass either reuses it or
    // frees it.
    size_t oldest = kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i) {
      const uint64_t used = kept_[i]->pixels.lastUse;
      if (used < renders_ && (oldest == kept_.size() || used < kept_[oldest]->pixels.lastUse))
        oldest = i;
    }
    if (oldest == kept_.size()) return Buffer();
    release(oldest);
  }
}

LayerSamplingCache::Sampling* LayerSamplingCache::reserve(const Tag& tag,
                                                          const BitmapDrawPlan& plan) {
  if (plan.empty()) return nullptr;
  const int w = plan.c1 - plan.c0 + 1, h = plan.r1 - plan.r0 + 1;
  // Four bytes per pixel; columns 0..99 and rows 0..49 need 100 * 4 * 50 = 20000 bytes.
  const size_t need = size_t(w) * 4 * size_t(h);
  // Checked first so an oversized plan never evicts anything.
  if (need > kMaxBytes) return nullptr;
  Buffer buffer = takeBuffer(need);
  if (!buffer.bytes) return nullptr;
  std::unique_ptr<Sampling> s(new Sampling());
  s->tag = tag;
  s->rect = {plan.c0, plan.r0, plan.c1 + 1, plan.r1 + 1};
  s->pixels = std::move(buffer);
  s->pixels.lastUse = renders_;
  // Counts capacity, which can exceed need when a spare is reused.
  bytes_ += s->pixels.capacity;
  kept_.push_back(std::move(s));
  return kept_.back().get();
}

void LayerSamplingCache::sampleBand(Sampling& s, const BitmapDrawPlan& plan,
                                    qb::KernelLevel level, int rBegin, int rEnd) {
  const int w = s.rect.x1 - s.rect.x0;
  const size_t stride = size_t(w) * 4;
  uint8_t* rows = s.row(rBegin);
  if (s.tag.finished && plan.axisAligned()) {
    // The sampling kernels list the steps the finish must compute, so that
    // it passes over those alone (and whatever they do not list).
    thread_local std::vector<int> listed;
    // One int per step of eight pixels plus one; thread_local so parallel bands never share it,
    // and it only grows.
    listed.resize(size_t(w) / 8 + 1);
    for (int y = rBegin; y < rEnd; ++y) {
      uint8_t* row = rows + size_t(y - rBegin) * stride;
      int count = 0;
      // done is where the listed sampling stopped; the pixels from there to w get the full row
      // finish below.
      const int done = plan.sampleRowAllListed(y, row, listed.data(), &count);
      finishLeafSteps(level, row, listed.data(), count);
      finishLeafRow(level, row + size_t(done) * 4, w - done, false, 1.0f, nullptr);
    }
    return;
  }
  // The whole band in one call; pixels nothing samples get alpha 0, so the finish sees every byte
  // written.
  plan.sampleRows(rBegin, rEnd, rows, stride, true);
  if (s.tag.finished) {
    for (int y = rBegin; y < rEnd; ++y) {
      finishLeafRow(level, rows + size_t(y - rBegin) * stride, w, false, 1.0f, nullptr);
    }
  }
}

const LayerSamplingCache::Sampling* LayerSamplingCache::keep(const Tag& tag,
                                                             const BitmapDrawPlan& plan,
                                                             qb::KernelLevel level) {
  Sampling* s = reserve(tag, plan);
  if (!s) return nullptr;
  // Bands of rows in parallel, as the renderer samples them (a rotated
  // source is read tile by tile within a band); every byte of the rows is
  // written.
  const int band = plan.axisAligned() ? 1 : BitmapDrawPlan::kBandRows;
  const int h = plan.r1 - plan.r0 + 1;
  // Bands round up: with h = 40 and a 16-row band there are three, the last clipped by min to 8
  // rows.
  qb::parallelForRows((h + band - 1) / band, [&](int b) {
    const int rBegin = plan.r0 + b * band;
    sampleBand(*s, plan, level, rBegin, std::min(plan.r1 + 1, rBegin + band));
  });
  return s;
}

void LayerSamplingCache::endRender() {
  // Walking backwards keeps erase from shifting indices still to visit.
  for (size_t i = kept_.size(); i-- > 0;) {
    if (renders_ - kept_[i]->pixels.lastUse >= kIdleRenders) release(i);
  }
  for (size_t i = spare_.size(); i-- > 0;) {
    if (renders_ - spare_[i].lastUse >= kIdleRenders) {
      spareBytes_ -= spare_[i].capacity;
      spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void LayerSamplingCache::clear() {
  // Buffers stay as spares; freeAll drops them too.
  for (size_t i = kept_.size(); i-- > 0;) release(i);
}

void LayerSamplingCache::freeAll() {
  kept_.clear();
  spare_.clear();
  bytes_ = 0;
  spareBytes_ = 0;
}

void LayerSamplingCache::release(size_t index) {
  Buffer b = std::move(kept_[index]->pixels);
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(index));
  bytes_ -= b.capacity;
  spareBytes_ += b.capacity;
  // Restamped so a spare's idle count starts at its release.
  b.lastUse = renders_;
  spare_.push_back(std::move(b));
}
