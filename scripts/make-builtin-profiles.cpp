// Prints the built-in ICC profiles of std_core/ColorProfileManager.cpp as
// base64 text, wrapped for C++ string literals. Run once when the profiles
// change and paste the output into that file:
//
//   g++ -std=c++17 scripts/make-builtin-profiles.cpp -llcms2 -o /tmp/make-profiles
//   /tmp/make-profiles
//
// All three are version 2 display profiles with D65 white: sRGB as Little CMS
// builds it, an Adobe RGB (1998) compatible one (gamma 563/256) and the
// ITU-R BT.709 reference display (gamma 2.4).
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string base64Encode(const std::vector<unsigned char>& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const unsigned v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void setText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(profile, tag, mlu);
  cmsMLUfree(mlu);
}

cmsHPROFILE gammaProfile(const cmsCIExyYTRIPLE& primaries, double gamma) {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

void print(const char* name, cmsHPROFILE profile, const char* description) {
  cmsSetProfileVersion(profile, 2.1);
  setText(profile, cmsSigProfileDescriptionTag, description);
  setText(profile, cmsSigCopyrightTag, "No copyright, use freely");
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  const std::string text = base64Encode(bytes);
  std::printf("// %s: %u ICC bytes, %zu base64 characters.\nconst char %s[] =\n", description,
              size, text.size(), name);
  for (size_t i = 0; i < text.size(); i += 76)
    std::printf("    \"%s\"%s\n", text.substr(i, 76).c_str(), i + 76 >= text.size() ? ";" : "");
  std::printf("\n");
}

}  // namespace

int main() {
  print("kSrgbProfileBase64", cmsCreate_sRGBProfile(), "sRGB2014");
  const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  print("kAdobeRgbProfileBase64", gammaProfile(adobe, 563.0 / 256.0),
        "Adobe RGB (1998)");
  const cmsCIExyYTRIPLE bt709 = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  print("kBt709ProfileBase64", gammaProfile(bt709, 2.4), "ITU-R BT.709 Reference Display");
  return 0;
}
