#include "std_core/ColorTransformCache.h"

#include <algorithm>
#include <mutex>

#include "std_core/ColorProfileManager.h"

SharedColorTransform::~SharedColorTransform() {
  if (transform_) cmsDeleteTransform(transform_);
}

namespace {

struct KeptTransform {
  std::vector<uint8_t> fromIcc;
  std::vector<uint8_t> toIcc;
  bool sixteenBit = false;
  std::shared_ptr<const SharedColorTransform> transform;
};

// Display profiles change rarely (a screen moved to, a profile installed), so
// a few pairs cover a session; each holds at most a few hundred kilobytes.
constexpr size_t kKeptTransforms = 8;

struct KeptTransforms {
  std::mutex mutex;
  // Most recently used last.
  std::vector<KeptTransform> kept;
};

KeptTransforms& keptTransforms() {
  static KeptTransforms kept;
  return kept;
}

cmsHTRANSFORM buildTransform(const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                             bool sixteenBit) {
  if (fromIcc.empty() || toIcc.empty()) return nullptr;
  cmsHPROFILE from = cmsOpenProfileFromMem(fromIcc.data(), cmsUInt32Number(fromIcc.size()));
  cmsHPROFILE to = cmsOpenProfileFromMem(toIcc.data(), cmsUInt32Number(toIcc.size()));
  cmsHTRANSFORM transform = nullptr;
  if (from && to) transform = createRgbTransform(from, to, sixteenBit);
  if (from) cmsCloseProfile(from);
  if (to) cmsCloseProfile(to);
  return transform;
}

}  // namespace

std::shared_ptr<const SharedColorTransform> sharedColorTransform(
    const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, bool sixteenBit) {
  KeptTransforms& k = keptTransforms();
  // Held while building too: two exports asking for the same pair at once
  // build it once.
  std::lock_guard<std::mutex> lock(k.mutex);
  for (size_t i = 0; i < k.kept.size(); ++i) {
    KeptTransform& t = k.kept[i];
    if (t.sixteenBit == sixteenBit && t.fromIcc == fromIcc && t.toIcc == toIcc) {
      std::rotate(k.kept.begin() + std::ptrdiff_t(i), k.kept.begin() + std::ptrdiff_t(i) + 1,
                  k.kept.end());
      return k.kept.back().transform;
    }
  }
  cmsHTRANSFORM built = buildTransform(fromIcc, toIcc, sixteenBit);
  if (!built) return nullptr;
  auto transform = std::make_shared<const SharedColorTransform>(built, newColorTransformSerial());
  if (k.kept.size() >= kKeptTransforms) k.kept.erase(k.kept.begin());
  k.kept.push_back(KeptTransform{fromIcc, toIcc, sixteenBit, transform});
  return transform;
}

void dropSharedColorTransforms() {
  KeptTransforms& k = keptTransforms();
  std::vector<KeptTransform> dropped;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    dropped.swap(k.kept);
  }
}
