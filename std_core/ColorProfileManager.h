#pragma once

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IntImage;

// Colour-management state of one view: the working profile, the display's
// profile and the Little CMS transforms between them.
//
// Profile ids: 0 none and 2 the display's own profile convert nothing;
// 3 sRGB, 4 Adobe RGB (1998) and 5 ITU-R BT.709 (the built-in profiles)
// convert between that working space and the display.
class ColorProfileManager {
 public:
  explicit ColorProfileManager(int profileId);
  ~ColorProfileManager();
  ColorProfileManager(const ColorProfileManager&) = delete;
  ColorProfileManager& operator=(const ColorProfileManager&) = delete;

  // Chooses the working profile, reads the display's profile afresh and
  // rebuilds the transforms. Whatever was built for an earlier choice is
  // dropped first, so a pair that cannot be built leaves the manager not
  // valid rather than converting with the old pair.
  void setColorProfile(int profileId);

  int getProfileId() const { return profileId; }
  bool isValid() const { return valid; }
  // Changes with every rebuild of the transforms: two conversions with the
  // same serial (and id) gave the same colours.
  uint64_t getSerial() const { return serial; }
  const std::vector<uint8_t>& getDisplayIcc() const { return displayIcc; }
  const std::vector<uint8_t>& getWorkingIcc() const { return workingIcc; }

 private:
  friend void convertImageToDisplay(IntImage& image, const ColorProfileManager& manager);
  friend void convertImageFromDisplay(IntImage& image, const ColorProfileManager& manager);

  void deleteTransforms();

  // True when every transform below exists.
  bool valid = false;
  // RGB to RGB, three samples per pixel, perceptual intent.
  cmsHTRANSFORM workingToDisplay8 = nullptr;
  cmsHTRANSFORM workingToDisplay16 = nullptr;
  cmsHTRANSFORM displayToWorking8 = nullptr;
  cmsHTRANSFORM displayToWorking16 = nullptr;
  std::vector<uint8_t> displayIcc;
  std::vector<uint8_t> workingIcc;
  int profileId = 0;
  // Tells the transforms of each rebuild apart (see the conversions).
  uint64_t serial = 0;
};

// Convert an RGB or RGBA image in place from the manager's working space to
// the display, or back. Nothing happens for ids 0 and 2, for a manager that is
// not valid, and for grey images. Alpha is never touched. Rows in parallel.
void convertImageToDisplay(IntImage& image, const ColorProfileManager& manager);
void convertImageFromDisplay(IntImage& image, const ColorProfileManager& manager);

// Converts an RGB or RGBA image in place: 8-bit images through transform8,
// 16-bit ones through transform16 (three samples a pixel, same depth in and
// out); a null transform leaves images of its depth. memoOwner names
// transform8 for the per-thread memo of converted colours: an id no other
// transform ever had (see newColorTransformSerial). Grey images and alpha are
// never touched. Rows in parallel. The conversions above use it.
void convertImageThrough(IntImage& image, cmsHTRANSFORM transform8, cmsHTRANSFORM transform16,
                         uint64_t memoOwner);

// The transform every conversion here uses between two RGB profiles: three
// samples a pixel of 8 bits (or 16 with sixteenBit) in and out, perceptual
// intent, default flags. Null when Little CMS cannot join them.
cmsHTRANSFORM createRgbTransform(cmsHPROFILE from, cmsHPROFILE to, bool sixteenBit);

// A number never given before in the process, shared by every built
// transform: twice it, and twice it plus one, are free memo owners.
uint64_t newColorTransformSerial();

// The ICC profile of the main display's colour space, read afresh on each
// call. Where the display has none (Wayland sessions, the offscreen platform,
// untagged screens) the built-in sRGB profile stands in for it, as is the
// custom on Linux, so conversions to and from the display stay correct.
// Never empty.
std::vector<uint8_t> getDisplayProfileData();

// ICC bytes of the built-in profiles; never empty.
std::vector<uint8_t> getSRGBProfileData();
std::vector<uint8_t> getAdobeRGBProfileData();
std::vector<uint8_t> getBT709ProfileData();

// Decodes standard base64 and appends the bytes to out (never clearing it).
// Decoding ends at the end of text, at the first '=', or at the first
// character outside the alphabet; the last case (blanks and line breaks
// included) gives false. A final group of 2 or 3 characters gives 1 or 2
// bytes; a single left-over character gives none.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out);

// Standard base64 of the bytes: the alphabet A-Z a-z 0-9 + /, each group of
// three bytes as four characters, a final group of one or two bytes ended by
// "==" or "=", no line breaks. base64Decode reads it back.
std::string base64Encode(const uint8_t* bytes, size_t count);
