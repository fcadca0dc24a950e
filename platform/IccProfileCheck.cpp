#include "platform/IccProfileCheck.h"

#include <lcms2.h>

namespace qb {

IccProfileKind iccProfileKind(const std::vector<uint8_t>& profile) {
  if (profile.empty()) return IccProfileKind::Unusable;
  cmsHPROFILE handle = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  if (!handle) return IccProfileKind::Unusable;
  const cmsColorSpaceSignature space = cmsGetColorSpace(handle);
  cmsCloseProfile(handle);
  if (space == cmsSigRgbData) return IccProfileKind::Rgb;
  if (space == cmsSigGrayData) return IccProfileKind::Grey;
  return IccProfileKind::Unusable;
}

}  // namespace qb
