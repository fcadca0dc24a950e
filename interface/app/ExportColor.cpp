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
  if (scheme == 2 || scheme == 4) ExportColorConversion(0, target).apply(sheet);
  if (scheme >= 1 && scheme <= 4) return iccProfileForColorSpace(target);
  return {};
}

ExportColorConversion::ExportColorConversion(int toDisplayFrom, int fromDisplayTo) {
  if (toDisplayFrom != 0) toDisplay_ = std::make_unique<const ColorProfileManager>(toDisplayFrom);
  if (fromDisplayTo != 0) fromDisplay_ = std::make_unique<const ColorProfileManager>(fromDisplayTo);
}

void ExportColorConversion::apply(IntImage& frame) const {
  if (toDisplay_) convertImageToDisplay(frame, *toDisplay_);
  if (fromDisplay_) convertImageFromDisplay(frame, *fromDisplay_);
}

ExportColorConversion gifExportConversion(int scheme, int convertToSrgb) {
  if (convertToSrgb == 0 || scheme == 1) return ExportColorConversion(0, 0);
  return ExportColorConversion(scheme == 3 ? 4 : 0, 3);
}

ExportColorConversion movieExportConversion(int scheme) {
  return ExportColorConversion(scheme == 1 ? 3 : scheme == 3 ? 4 : 0, 0);
}
