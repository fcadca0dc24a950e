#include "platform/IccProfileCheck.h"

#include <lcms2.h>

namespace qb {

IccProfileKind iccProfileKind(const std::vector<uint8_t>& profile) {
  if (profile.empty()) return IccProfileKind::Unusable;
  cmsHPROFILE handle = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  if (!handle) return IccProfileKind::Unusable;
  // The signature is any 32-bit value the file holds, most of them outside
  // the enumeration: compare it as a number.
  const uint32_t space = uint32_t(cmsGetColorSpace(handle));
  cmsCloseProfile(handle);
  if (space == uint32_t(cmsSigRgbData)) return IccProfileKind::Rgb;
  if (space == uint32_t(cmsSigGrayData)) return IccProfileKind::Grey;
  return IccProfileKind::Unusable;
}

}  // namespace qb
