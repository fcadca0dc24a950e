// ICC profiles from outside: the display's profile (read from the X server)
// and profiles handed to the image writers.
#include "fuzz/FuzzTarget.h"
#include "platform/DisplayProfile.h"
#include "platform/IccProfileCheck.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

QB_FUZZ_HARNESS(icc) {
  const std::vector<uint8_t> profile(data, data + size);
  const qb::IccProfileKind kind = qb::iccProfileKind(profile);
  if (kind != qb::IccProfileKind::Unusable) QB_FUZZ_CHECK(size >= 128);  // the header alone

  qb::setDisplayProfileProvider([&profile] { return profile; });
  {
    ColorProfileManager manager(3);  // sRGB working space on this display
    if (manager.isValid()) {
      for (int depth : {IntImage::INT_IMG_8, IntImage::INT_IMG_16}) {
        IntImage image(9, 3, IntImage::INT_IMG_RGBA, depth);
        const size_t samples = 9 * 3 * 4;
        for (size_t i = 0; i < samples; ++i) {
          if (depth == IntImage::INT_IMG_8)
            image.data[i] = uint8_t(i * 29);
          else
            image.data16()[i] = uint16_t(i * 7919);
        }
        const IntImage original = image;
        convertImageToDisplay(image, manager);
        convertImageFromDisplay(image, manager);
        QB_FUZZ_CHECK(image.width == 9 && image.height == 3);
        for (size_t i = 3; i < samples; i += 4) {  // alpha is never touched
          if (depth == IntImage::INT_IMG_8)
            QB_FUZZ_CHECK(image.data[i] == original.data[i]);
          else
            QB_FUZZ_CHECK(image.data16()[i] == original.data16()[i]);
        }
      }
    }
  }
  qb::setDisplayProfileProvider({});
}
