#include "interface/app/ExportColor.h"

#include "std_core/ColorProfileManager.h"
#include "std_core/ColorTransformCache.h"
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
  // Ids without a built-in profile convert nothing, as ColorProfileManager.
  // A step between byte-identical profiles is left out too, as the manager
  // leaves out working and display of one space: through Little CMS it
  // changes no colour of the built-in profiles (every 8-bit colour checked),
  // and the default display is the built-in sRGB, whose exports to sRGB then
  // build no transform at all.
  const std::vector<uint8_t> from = iccProfileForColorSpace(toDisplayFrom);
  const std::vector<uint8_t> to = iccProfileForColorSpace(fromDisplayTo);
  if (from.empty() && to.empty()) return;
  const std::vector<uint8_t> display = getDisplayProfileData();
  if (!from.empty() && from != display) steps_.push_back({from, display});
  if (!to.empty() && to != display) steps_.push_back({display, to});
}

void ExportColorConversion::apply(IntImage& frame) const {
  // Grey images have no RGB to convert; other depths are left too.
  const int format = frame.getPixelFormat();
  if (format != IntImage::INT_IMG_RGB && format != IntImage::INT_IMG_RGBA) return;
  const int depth = frame.getBitDepth();
  if (depth != IntImage::INT_IMG_8 && depth != IntImage::INT_IMG_16) return;
  const bool wide = depth == IntImage::INT_IMG_16;
  for (const Step& step : steps_) {
    // A pair Little CMS cannot join leaves the step out, as a manager that is
    // not valid converts nothing.
    const std::shared_ptr<const SharedColorTransform> transform =
        sharedColorTransform(step.fromIcc, step.toIcc, wide);
    if (!transform) continue;
    convertImageThrough(frame, wide ? nullptr : transform->handle(),
                        wide ? transform->handle() : nullptr, transform->serial() * 2);
  }
}

ExportColorConversion gifExportConversion(int scheme, int convertToSrgb) {
  if (convertToSrgb == 0 || scheme == 1) return ExportColorConversion(0, 0);
  return ExportColorConversion(scheme == 3 ? 4 : 0, 3);
}

ExportColorConversion movieExportConversion(int scheme) {
  return ExportColorConversion(scheme == 1 ? 3 : scheme == 3 ? 4 : 0, 0);
}
