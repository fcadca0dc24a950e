#include "document/render/LayerSamplingCache.h"

#include <algorithm>
#include <cstring>

#include "document/FrameImageDataBitmap.h"
#include "platform/ParallelFor.h"

bool LayerSamplingCache::Tag::operator==(const Tag& o) const {
  // The matrix is compared bit for bit: the sampling follows its exact floats.
  return serial == o.serial && minX == o.minX && maxX == o.maxX && minY == o.minY &&
         maxY == o.maxY && outWidth == o.outWidth && outHeight == o.outHeight &&
         std::memcmp(matrix.m, o.matrix.m, sizeof(matrix.m)) == 0;
}

bool LayerSamplingCache::tagOf(const FrameImageDataBitmap& bitmap, const MatrixOld& drawMatrix,
                               int outWidth, int outHeight, Tag* tag) {
  if (!bitmap.compactImage || bitmap.fullImage || bitmap.compactSerial == 0) return false;
  tag->serial = bitmap.compactSerial;
  tag->minX = bitmap.minX;
  tag->maxX = bitmap.maxX;
  tag->minY = bitmap.minY;
  tag->maxY = bitmap.maxY;
  tag->outWidth = outWidth;
  tag->outHeight = outHeight;
  tag->matrix = drawMatrix;
  return true;
}

const LayerSamplingCache::Sampling* LayerSamplingCache::find(const Tag& tag) {
  for (const std::unique_ptr<Sampling>& s : kept_) {
    if (s->tag == tag) {
      s->lastUse = renders_;
      return s.get();
    }
  }
  return nullptr;
}

const LayerSamplingCache::Sampling* LayerSamplingCache::keep(const Tag& tag,
                                                             const BitmapDrawPlan& plan) {
  if (plan.empty()) return nullptr;
  const int w = plan.c1 - plan.c0 + 1, h = plan.r1 - plan.r0 + 1;
  const size_t need = size_t(w) * size_t(h) * 4;
  if (need > kMaxBytes) return nullptr;
  // Room is made from the samplings used longest ago, never from those of
  // this render.
  while (bytes_ + need > kMaxBytes) {
    size_t oldest = kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i]->lastUse < renders_ &&
          (oldest == kept_.size() || kept_[i]->lastUse < kept_[oldest]->lastUse))
        oldest = i;
    }
    if (oldest == kept_.size()) return nullptr;
    release(oldest);
  }
  std::unique_ptr<Sampling> s(new Sampling());
  s->tag = tag;
  s->rect = {plan.c0, plan.r0, plan.c1 + 1, plan.r1 + 1};
  s->pixels = IntImage(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  if (!s->pixels.data) return nullptr;
  s->lastUse = renders_;
  // Bands of rows in parallel, as the renderer samples them (a rotated
  // source is read tile by tile within a band).
  const int band = plan.axisAligned() ? 1 : BitmapDrawPlan::kBandRows;
  const size_t stride = size_t(w) * 4;
  uint8_t* data = s->pixels.data;
  qb::parallelForRows((h + band - 1) / band, [&](int b) {
    const int rBegin = plan.r0 + b * band;
    const int rEnd = std::min(plan.r1 + 1, rBegin + band);
    plan.sampleRows(rBegin, rEnd, data + size_t(rBegin - plan.r0) * stride, stride, true);
  });
  bytes_ += need;
  kept_.push_back(std::move(s));
  return kept_.back().get();
}

void LayerSamplingCache::endRender() {
  for (size_t i = kept_.size(); i-- > 0;) {
    if (renders_ - kept_[i]->lastUse >= kIdleRenders) release(i);
  }
}

void LayerSamplingCache::clear() {
  kept_.clear();
  bytes_ = 0;
}

void LayerSamplingCache::release(size_t index) {
  const IntImage& p = kept_[index]->pixels;
  bytes_ -= size_t(p.width) * size_t(p.height) * 4;
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(index));
}
