#include "interface/app/ExportColor.h"

#include "std_core/IntImage.h"

std::vector<uint8_t> iccProfileForColorSpace(int colorSpaceId) {
  if (colorSpaceId == 3) return getSRGBProfileData();
  if (colorSpaceId == 4) return getAdobeRGBProfileData();
  return {};
}

int stillExportColorSpace(int scheme) { return scheme == 3 || scheme == 4 ? 4 : 3; }

std::vector<uint8_t> prepareStillForExport(IntImage& sheet, int scheme) {
  const int target = stillExportColorSpace(scheme);
  if (scheme == 2 || scheme == 4) {
    const ColorProfileManager manager(target);
    convertImageFromDisplay(sheet, manager);
  }
  if (scheme >= 1 && scheme <= 4) return iccProfileForColorSpace(target);
  return {};
}

void convertGifFrameForExport(IntImage& frame, int scheme, const ExportColorManagers& managers) {
  if (scheme == 1) return;
  if (scheme == 3) convertImageToDisplay(frame, managers.adobe);
  convertImageFromDisplay(frame, managers.srgb);
}

void convertMovieFrameForExport(IntImage& frame, int scheme, const ExportColorManagers& managers) {
  if (scheme == 1) convertImageToDisplay(frame, managers.srgb);
  if (scheme == 3) convertImageToDisplay(frame, managers.adobe);
}
