#pragma once

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

// Little CMS transforms between two RGB profiles, built once and shared by
// whoever converts with the same pair. Building one costs milliseconds (the
// tabulated tone curves of the output profile are reversed by search, about
// 12 ms for the built-in sRGB profile), far more than converting the frames
// of a short animation, so the process keeps the last few pairs it built.
//
// The transforms are those ColorProfileManager builds (createRgbTransform),
// so converting through either gives the same colours. A built transform is only read afterwards (Little CMS
// transforms may be used from several threads at once).
class SharedColorTransform {
 public:
  SharedColorTransform(cmsHTRANSFORM transform, uint64_t serial)
      : transform_(transform), serial_(serial) {}
  ~SharedColorTransform();
  SharedColorTransform(const SharedColorTransform&) = delete;
  SharedColorTransform& operator=(const SharedColorTransform&) = delete;

  cmsHTRANSFORM handle() const { return transform_; }
  // Given once in the process's life: an owner id for per-thread memos of
  // converted colours (see convertImageThrough).
  uint64_t serial() const { return serial_; }

 private:
  cmsHTRANSFORM transform_;
  uint64_t serial_;
};

// The transform from the profile fromIcc to toIcc for 8-bit samples
// (sixteenBit false) or 16-bit ones: taken from the shared ones when that
// pair and depth was built before, else built and kept (the least recently
// used is let go past a handful). Null when either profile cannot be read or
// Little CMS cannot join them; such failures are not kept. Safe to call
// from several threads.
std::shared_ptr<const SharedColorTransform> sharedColorTransform(
    const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, bool sixteenBit);

// Lets go of every kept transform (those in use live on with their users), so
// that the next request builds afresh, as the first one in a process does.
void dropSharedColorTransforms();
