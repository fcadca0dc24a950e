/*
 * Builds and holds the Little CMS transforms between a chosen working ICC profile and the
 * display's profile, and converts RGB and RGBA images in place through them. setColorProfile drops
 * the old transforms, picks the working profile bytes by id, opens both profiles and builds four
 * transforms: each direction at 8 and at 16 bits. The manager counts as valid, and gets a fresh
 * serial, only when all four were built. The conversion functions skip grey images and run the
 * rows on several threads. Each 8-bit row goes through a per-thread memo whose owner id comes from
 * that serial, and each 16-bit row goes straight to Little CMS, with alpha kept out of every call.
 * A small base64 codec turns the embedded profile texts into ICC bytes, and the display profile
 * falls back to the built-in sRGB one when the platform gives none.
 */
#include "std_core/ColorProfileManager.h"

#include <atomic>
#include <cstring>

#include "platform/DisplayProfile.h"
#include "platform/ParallelFor.h"
#include "std_core/IntImage.h"
#include "std_core/RgbMemo.h"

namespace {

// Built-in profiles, made with Little CMS by scripts/make-builtin-profiles.cpp.
extern const char kSrgbProfileBase64[];
extern const char kAdobeRgbProfileBase64[];
extern const char kBt709ProfileBase64[];

// Decodes one embedded profile text into a fresh vector. The success flag of base64Decode is not
// looked at, so the result is whatever bytes were decoded before decoding stopped.
std::vector<uint8_t> decodedProfile(const char* text) {
  std::vector<uint8_t> bytes;
  base64Decode(text, bytes);
  return bytes;
}

// Each rebuild of a manager's transforms gets a new serial, so the per-thread
// colour memo below can tell its entries apart from those of a transform that
// was deleted and whose address was reused.
std::atomic<uint64_t> nextTransformSerial{1};

}  // namespace

// ---------------------------------------------------------------------------
// ColorProfileManager

ColorProfileManager::ColorProfileManager(int id) { setColorProfile(id); }

// Frees the transforms, which this manager alone owns; copying is deleted in the header, so no two
// managers free the same handles.
ColorProfileManager::~ColorProfileManager() { deleteTransforms(); }

// Frees each of the four handles that exists and nulls it, so a second call, such as the
// destructor after a failed rebuild, frees nothing twice.
void ColorProfileManager::deleteTransforms() {
  for (cmsHTRANSFORM* transform :
       {&workingToDisplay8, &workingToDisplay16, &displayToWorking8, &displayToWorking16}) {
    if (*transform) cmsDeleteTransform(*transform);
    *transform = nullptr;
  }
  // The manager stops being valid as soon as any transform is gone, which keeps the conversion
  // functions from reading a null or freed handle.
  valid = false;
}

// Order matters: old transforms go first, then the id and profile bytes are stored, and only then
// are new transforms built. A failure at any step therefore leaves valid false with all handles
// null.
void ColorProfileManager::setColorProfile(int id) {
  deleteTransforms();
  profileId = id;
  // The display profile is read on every call, so calling again with the same id picks up a
  // display whose profile has changed.
  displayIcc = getDisplayProfileData();
  switch (id) {
    // Id 2 uses the display bytes as the working profile and ids 3 to 5 decode a built-in profile.
    // Any other id, 0 included, leaves the working bytes empty, so the early return below builds
    // no transforms.
    case 2: workingIcc = displayIcc; break;
    case 3: workingIcc = getSRGBProfileData(); break;
    case 4: workingIcc = getAdobeRGBProfileData(); break;
    case 5: workingIcc = getBT709ProfileData(); break;
    default: workingIcc.clear(); break;
  }
  // Working and display are the same space for id 2: nothing to convert.
  if (id == 2 || workingIcc.empty() || displayIcc.empty()) return;

  // Both profiles are opened from the stored bytes only to build the transforms, and both are
  // closed below whether or not the build worked.
  cmsHPROFILE working = cmsOpenProfileFromMem(workingIcc.data(), cmsUInt32Number(workingIcc.size()));
  cmsHPROFILE display = cmsOpenProfileFromMem(displayIcc.data(), cmsUInt32Number(displayIcc.size()));
  // If either profile fails to open, no transform is built, and the check below resets the
  // manager.
  if (working && display) {
    workingToDisplay8 = createRgbTransform(working, display, false);
    displayToWorking8 = createRgbTransform(display, working, false);
    workingToDisplay16 = createRgbTransform(working, display, true);
    displayToWorking16 = createRgbTransform(display, working, true);
  }
  if (working) cmsCloseProfile(working);
  if (display) cmsCloseProfile(display);

  // All four transforms must exist. If, say, only the 16-bit pair fails, the 8-bit pair is freed
  // too, and the manager is left not valid with its serial unchanged.
  if (workingToDisplay8 && displayToWorking8 && workingToDisplay16 && displayToWorking16) {
    valid = true;
    // Each successful rebuild takes a new serial, so memo entries made with the freed transforms
    // never match the new ones, even if Little CMS reuses an address.
    serial = newColorTransformSerial();
  } else {
    deleteTransforms();
  }
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

// Pixel art repeats a few colours over a whole frame, while one Little CMS
// evaluation costs about 20 ns a pixel, so 8-bit conversions answer most
// pixels from a small per-thread memo of earlier results (std_core/RgbMemo.h)
// and hand only the colours it has not seen to Little CMS, packed together in
// one call per row.
struct RowScratch {
  // Both buffers live in one thread-local struct, so each worker thread reuses its own memo and
  // sample buffer across rows and across images.
  qb::RgbMemoScratch rgb;          // memo, owned by a transform's serial
  std::vector<uint16_t> samples16; // a 16-bit RGBA row without its alpha
};

// Each thread gets its own scratch, so rows converted in parallel never share a memo or buffer and
// need no lock. The scratch lives until its thread ends.
RowScratch& rowScratch() {
  thread_local RowScratch scratch;
  return scratch;
}

// One 8-bit row of `channels` (3 or 4) samples per pixel; only the first three
// samples of a pixel are read and written.
void convertRow8(uint8_t* row, int width, int channels, cmsHTRANSFORM transform, uint64_t owner) {
  RowScratch& s = rowScratch();
  // The memo is claimed for this transform's owner id before every row, because one thread may
  // convert rows for different transforms one after another.
  s.rgb.memo.claim(owner);
  // Only the first three samples of each pixel go through the memo. The callback gets the colours
  // not seen before, packed three bytes a pixel, and converts them in place in one Little CMS
  // call.
  qb::convertRowThroughMemo<3>(row, width, channels, s.rgb, [&](uint8_t* packed, int count) {
    cmsDoTransform(transform, packed, packed, cmsUInt32Number(count));
  });
}

// One 16-bit RGBA row: its colour samples are packed, converted in one call
// and put back, so the alpha samples are never handed to Little CMS.
void convertRgbaRow16(uint16_t* row, int width, cmsHTRANSFORM transform) {
  RowScratch& s = rowScratch();
  // The buffer only grows: a 1000-pixel row needs 3000 samples, and a later 800-pixel row reuses
  // the same storage.
  if (s.samples16.size() < size_t(width) * 3) s.samples16.resize(size_t(width) * 3);
  uint16_t* packed = s.samples16.data();
  // Pixel x starts at sample 4x in the row and at sample 3x in the packed buffer, which matches
  // the three-sample layout the transform was built for.
  for (int x = 0; x < width; ++x) std::memcpy(packed + 3 * x, row + 4 * x, 3 * sizeof(uint16_t));
  cmsDoTransform(transform, packed, packed, cmsUInt32Number(width));
  // Copies each converted colour back over the first three samples of its pixel, so the fourth
  // sample, alpha, keeps its value.
  for (int x = 0; x < width; ++x) std::memcpy(row + 4 * x, packed + 3 * x, 3 * sizeof(uint16_t));
}

}  // namespace

// Post-increment on the atomic gives each caller a distinct value, even across threads. It starts
// at 1, so 0, the serial of a manager never made valid, is never handed out.
uint64_t newColorTransformSerial() { return nextTransformSerial++; }

// Input and output use the same format, so the 8-bit transform works in place on packed RGB bytes
// and the 16-bit one on packed RGB words. Flags 0 keeps the Little CMS defaults.
cmsHTRANSFORM createRgbTransform(cmsHPROFILE from, cmsHPROFILE to, bool sixteenBit) {
  const cmsUInt32Number format = sixteenBit ? TYPE_RGB_16 : TYPE_RGB_8;
  return cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL, 0);
}

// The pixel buffer is read as height rows of width times channels samples, with no row padding.
// Rows are independent of each other, so they can be split across threads.
void convertImageThrough(IntImage& image, cmsHTRANSFORM transform8, cmsHTRANSFORM transform16,
                         uint64_t memoOwner) {
  // Grey images have one sample per pixel: there is no RGB row to convert.
  const int format = image.getPixelFormat();
  if (format != IntImage::INT_IMG_RGB && format != IntImage::INT_IMG_RGBA) return;
  // An image with no pixel buffer is left as it is.
  if (!image.data) return;
  const int width = image.width, height = image.height;
  const int channels = image.channels;
  // If the transform for the image's depth is null, neither branch matches and the image is left
  // unchanged.
  if (image.getBitDepth() == IntImage::INT_IMG_8 && transform8) {
    uint8_t* pixels = image.data;
    qb::parallelForRows(height, [&](int y) {
      // Row offsets are computed in size_t because, for a 30000 by 30000 RGBA image, y times width
      // times channels would pass the int range.
      convertRow8(pixels + size_t(y) * size_t(width) * size_t(channels), width, channels,
                  transform8, memoOwner);
    });
  } else if (image.getBitDepth() == IntImage::INT_IMG_16 && transform16) {
    uint16_t* pixels = image.data16();
    qb::parallelForRows(height, [&](int y) {
      uint16_t* row = pixels + size_t(y) * size_t(width) * size_t(channels);
      // Three-channel 16-bit rows already match the transform's layout and are converted in place.
      // Four-channel rows are packed first, so alpha stays out of the call.
      if (channels == 3)
        cmsDoTransform(transform16, row, row, cmsUInt32Number(width));
      else
        convertRgbaRow16(row, width, transform16);
    });
  }
}

void convertImageToDisplay(IntImage& image, const ColorProfileManager& manager) {
  // Ids 0 and 2 have nothing to convert, and a manager that is not valid holds null handles, so
  // both cases return at once.
  if (manager.profileId == 0 || manager.profileId == 2 || !manager.valid) return;
  // Working-to-display uses even owner ids and the reverse direction odd ones. A manager with
  // serial 5 uses 10 here and 11 below, so the two directions never share memo entries.
  convertImageThrough(image, manager.workingToDisplay8, manager.workingToDisplay16,
                      manager.serial * 2);
}

void convertImageFromDisplay(IntImage& image, const ColorProfileManager& manager) {
  if (manager.profileId == 0 || manager.profileId == 2 || !manager.valid) return;
  convertImageThrough(image, manager.displayToWorking8, manager.displayToWorking16,
                      manager.serial * 2 + 1);
}

// ---------------------------------------------------------------------------
// Base64

namespace {

// The value of each base64 character, -1 for characters outside the alphabet.
struct Base64Values {
  // Indexed by the unsigned byte value, so bytes 128 to 255 map to -1 like every other character
  // outside the alphabet.
  int8_t value[256];
  // value() zero-fills the array before the loops overwrite it, which keeps the constructor usable
  // at compile time.
  constexpr Base64Values() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = 'A'; c <= 'Z'; ++c) value[c] = int8_t(c - 'A');
    for (int c = 'a'; c <= 'z'; ++c) value[c] = int8_t(c - 'a' + 26);
    for (int c = '0'; c <= '9'; ++c) value[c] = int8_t(c - '0' + 52);
    value['+'] = 62;
    value['/'] = 63;
  }
};
// A constant table: decoding never builds it at run time, and threads can read it without locking.
constexpr Base64Values kBase64Values;

}  // namespace

// Works in two passes over the text. A fast loop takes whole four-character groups, then a slower
// loop starts where it stopped and handles padding, foreign characters and a short tail.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  // Room for every byte the text can give; trimmed at the end.
  out.resize(start + text.size() / 4 * 3 + 2);
  // Bytes are written through this raw pointer after the resize, so out must not be resized again
  // until the final trim.
  uint8_t* o = out.data() + start;
  // Read as unsigned char, so each byte indexes the 256-entry table directly and never with a
  // negative index.
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  // Whole groups of four alphabet characters: three bytes each.
  for (; i + 4 <= n; i += 4, o += 3) {
    const int a = kBase64Values.value[s[i]], b = kBase64Values.value[s[i + 1]],
              c = kBase64Values.value[s[i + 2]], d = kBase64Values.value[s[i + 3]];
    // The value -1 has its sign bit set, so the OR is negative exactly when some character is
    // outside the alphabet. The loop then stops with i at the group's first character, and the
    // slower pass reads that group again.
    if ((a | b | c | d) < 0) break;
    // Four 6-bit values make 24 bits, split into three bytes from high to low. For "TWFu" the
    // values 19, 22, 5 and 46 give the bytes 77, 97 and 110.
    const uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    o[0] = uint8_t(group >> 16);
    o[1] = uint8_t(group >> 8);
    o[2] = uint8_t(group);
  }
  // The rest, one character at a time, up to the end, a '=' or a foreign
  // character.
  uint32_t group = 0;  // values of the characters of the unfinished group
  int count = 0;       // how many characters it holds
  bool ok = true;
  for (; i < n; ++i) {
    const int value = kBase64Values.value[s[i]];
    if (value < 0) {
      // For "TWE=", the fast loop stops at the '='. This loop then takes 'T', 'W' and 'E' (count
      // 3, group 79236) and stops here with ok still true.
      ok = s[i] == '=';
      break;
    }
    group = group << 6 | uint32_t(value);
    if (++count == 4) {
      *o++ = uint8_t(group >> 16);
      *o++ = uint8_t(group >> 8);
      *o++ = uint8_t(group);
      group = 0;
      count = 0;
    }
  }
  // Two characters hold one byte and four spare bits; three hold two bytes
  // and two spare bits.
  if (count == 2) {
    *o++ = uint8_t(group >> 4);
  } else if (count == 3) {
    *o++ = uint8_t(group >> 10);
    *o++ = uint8_t(group >> 2);
  }
  // Trims to the bytes written. o - out.data() counts from the vector's start, so bytes already in
  // out before the call are kept. For "TWE=", count 3 gives 79236 >> 10 = 77 and the low byte of
  // 79236 >> 2 = 97.
  out.resize(size_t(o - out.data()));
  return ok;
}

// The output length is fixed up front: 5 bytes give (5+2)/3*4 = 8 characters, made of one whole
// group and a two-byte tail.
std::string base64Encode(const uint8_t* bytes, size_t count) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The string is filled with '=' first, so the padding of a short tail is already in place and
  // the tail code below writes only the leading characters.
  std::string text((count + 2) / 3 * 4, '=');
  char* out = &text[0];
  size_t i = 0;
  for (; i + 3 <= count; i += 3, out += 4) {
    // Three bytes make 24 bits, read out as four 6-bit alphabet indexes from high to low.
    const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[group >> 12 & 63];
    out[2] = kAlphabet[group >> 6 & 63];
    out[3] = kAlphabet[group & 63];
  }
  // One byte left: two characters and "=="; two bytes: three characters and "=".
  if (count - i == 1) {
    // For a single byte 77, the indexes are 77 >> 2 = 19 and (77 & 3) << 4 = 16, giving "TQ" ahead
    // of the "==" already there.
    out[0] = kAlphabet[bytes[i] >> 2];
    out[1] = kAlphabet[(bytes[i] & 3) << 4];
  } else if (count - i == 2) {
    // Two bytes make 16 bits. The indexes come from bits 15 to 10, bits 9 to 4, and the last 4
    // bits shifted up by two.
    const uint32_t group = uint32_t(bytes[i]) << 8 | bytes[i + 1];
    out[0] = kAlphabet[group >> 10];
    out[1] = kAlphabet[group >> 4 & 63];
    out[2] = kAlphabet[(group & 15) << 2];
  }
  return text;
}

// ---------------------------------------------------------------------------
// Built-in profiles

std::vector<uint8_t> getDisplayProfileData() {
  // Takes the platform's profile bytes; an empty result, when the display gives none, is replaced
  // by the built-in sRGB profile.
  std::vector<uint8_t> bytes = qb::readDisplayProfile();
  if (bytes.empty()) bytes = getSRGBProfileData();
  return bytes;
}

// Each call decodes the embedded text again into a new vector, so callers own what they get and
// may change it.
std::vector<uint8_t> getSRGBProfileData() { return decodedProfile(kSrgbProfileBase64); }
std::vector<uint8_t> getAdobeRGBProfileData() { return decodedProfile(kAdobeRgbProfileBase64); }
std::vector<uint8_t> getBT709ProfileData() { return decodedProfile(kBt709ProfileBase64); }

namespace {

// sRGB2014: 8784 ICC bytes, 11712 base64 characters.
const char kSrgbProfileBase64[] =
    "AAAiUGxjbXMCEAAAbW50clJHQiBYWVogB+oADAAOAAwABgA6YWNzcEFQUEwAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAPbWAAEAAAAA0y1sY21zAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAALZGVzYwAAAQgAAAB4Y3BydAAAAYAAAAAhd3RwdAAAAaQAAAAUY2hh"
    "ZAAAAbgAAAAsclhZWgAAAeQAAAAUYlhZWgAAAfgAAAAUZ1hZWgAAAgwAAAAUclRSQwAAAiAAACAM"
    "Z1RSQwAAAiAAACAMYlRSQwAAAiAAACAMY2hybQAAIiwAAAAkZGVzYwAAAAAAAAAJc1JHQjIwMTQA"
    "AAAAAAAAAAkAcwBSAEcAQgAyADAAMQA0AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAdGV4dAAAAABObyBjb3B5"
    "cmlnaHQsIHVzZSBmcmVlbHkAAAAAWFlaIAAAAAAAAPbWAAEAAAAA0y1zZjMyAAAAAAABDEIAAAXe"
    "///zJQAAB5MAAP2Q///7of///aIAAAPcAADAblhZWiAAAAAAAABvoAAAOPUAAAOQWFlaIAAAAAAA"
    "ACSfAAAPhAAAtsNYWVogAAAAAAAAYpcAALeHAAAY2WN1cnYAAAAAAAAQAAAAAAEAAgAEAAUABgAH"
    "AAkACgALAAwADgAPABAAEQATABQAFQAWABgAGQAaABsAHAAeAB8AIAAhACMAJAAlACYAKAApACoA"
    "KwAtAC4ALwAwADIAMwA0ADUANwA4ADkAOgA7AD0APgA/AEAAQgBDAEQARQBHAEgASQBKAEwATQBO"
    "AE8AUQBSAFMAVABVAFcAWABZAFoAXABdAF4AXwBhAGIAYwBkAGYAZwBoAGkAawBsAG0AbgBvAHEA"
    "cgBzAHQAdgB3AHgAeQB7AHwAfQB+AIAAgQCCAIMAhQCGAIcAiACJAIsAjACNAI4AkACRAJIAkwCV"
    "AJYAlwCYAJoAmwCcAJ0AnwCgAKEAogCkAKUApgCnAKgAqgCrAKwArQCvALAAsQCyALQAtQC2ALcA"
    "uQC6ALsAvAC+AL8AwADBAMIAxADFAMYAxwDJAMoAywDMAM4AzwDQANEA0wDUANUA1wDYANkA2gDc"
    "AN0A3gDgAOEA4gDkAOUA5gDoAOkA6gDsAO0A7wDwAPEA8wD0APYA9wD4APoA+wD9AP4A/wEBAQIB"
    "BAEFAQcBCAEKAQsBDQEOAQ8BEQESARQBFQEXARgBGgEbAR0BHwEgASIBIwElASYBKAEpASsBLQEu"
    "ATABMQEzATQBNgE4ATkBOwE8AT4BQAFBAUMBRQFGAUgBSgFLAU0BTwFQAVIBVAFVAVcBWQFaAVwB"
    "XgFgAWEBYwFlAWcBaAFqAWwBbgFvAXEBcwF1AXYBeAF6AXwBfgF/AYEBgwGFAYcBiQGKAYwBjgGQ"
    "AZIBlAGWAZcBmQGbAZ0BnwGhAaMBpQGnAakBqwGsAa4BsAGyAbQBtgG4AboBvAG+AcABwgHEAcYB"
    "yAHKAcwBzgHQAdIB1AHWAdgB2gHcAd4B4QHjAeUB5wHpAesB7QHvAfEB8wH1AfgB+gH8Af4CAAIC"
    "AgQCBwIJAgsCDQIPAhICFAIWAhgCGgIdAh8CIQIjAiUCKAIqAiwCLgIxAjMCNQI4AjoCPAI+AkEC"
    "QwJFAkgCSgJMAk8CUQJTAlYCWAJaAl0CXwJhAmQCZgJpAmsCbQJwAnICdQJ3AnkCfAJ+AoECgwKG"
    "AogCiwKNApACkgKVApcCmgKcAp8CoQKkAqYCqQKrAq4CsAKzArUCuAK7Ar0CwALCAsUCyALKAs0C"
    "zwLSAtUC1wLaAt0C3wLiAuQC5wLqAuwC7wLyAvUC9wL6Av0C/wMCAwUDCAMKAw0DEAMTAxUDGAMb"
    "Ax4DIAMjAyYDKQMsAy4DMQM0AzcDOgM9Az8DQgNFA0gDSwNOA1EDVANWA1kDXANfA2IDZQNoA2sD"
    "bgNxA3QDdwN6A30DgAOCA4UDiAOLA44DkQOUA5gDmwOeA6EDpAOnA6oDrQOwA7MDtgO5A7wDvwPC"
    "A8UDyQPMA88D0gPVA9gD2wPfA+ID5QPoA+sD7gPyA/UD+AP7A/4EAgQFBAgECwQPBBIEFQQYBBwE"
    "HwQiBCUEKQQsBC8EMwQ2BDkEPQRABEMERwRKBE0EUQRUBFcEWwReBGIEZQRoBGwEbwRzBHYEeQR9"
    "BIAEhASHBIsEjgSSBJUEmQScBKAEowSnBKoErgSxBLUEuAS8BL8EwwTGBMoEzgTRBNUE2ATcBOAE"
    "4wTnBOoE7gTyBPUE+QT9BQAFBAUIBQsFDwUTBRYFGgUeBSIFJQUpBS0FMQU0BTgFPAVABUMFRwVL"
    "BU8FUgVWBVoFXgViBWYFaQVtBXEFdQV5BX0FgQWEBYgFjAWQBZQFmAWcBaAFpAWoBawFrwWzBbcF"
    "uwW/BcMFxwXLBc8F0wXXBdsF3wXjBecF6wXvBfQF+AX8BgAGBAYIBgwGEAYUBhgGHAYhBiUGKQYt"
    "BjEGNQY5Bj4GQgZGBkoGTgZTBlcGWwZfBmMGaAZsBnAGdAZ5Bn0GgQaFBooGjgaSBpcGmwafBqQG"
    "qAasBrEGtQa5Br4GwgbGBssGzwbUBtgG3AbhBuUG6gbuBvIG9wb7BwAHBAcJBw0HEgcWBxsHHwck"
    "BygHLQcxBzYHOgc/B0MHSAdNB1EHVgdaB18HYwdoB20HcQd2B3sHfweEB4kHjQeSB5cHmwegB6UH"
    "qQeuB7MHtwe8B8EHxgfKB88H1AfZB90H4gfnB+wH8Qf1B/oH/wgECAkIDQgSCBcIHAghCCYIKwgv"
    "CDQIOQg+CEMISAhNCFIIVwhcCGEIZghrCHAIdQh6CH8IhAiJCI4IkwiYCJ0IoginCKwIsQi2CLsI"
    "wAjFCMoIzwjUCNkI3wjkCOkI7gjzCPgI/QkDCQgJDQkSCRcJHQkiCScJLAkxCTcJPAlBCUYJTAlR"
    "CVYJWwlhCWYJawlxCXYJewmBCYYJiwmRCZYJmwmhCaYJqwmxCbYJvAnBCcYJzAnRCdcJ3AniCecJ"
    "7QnyCfgJ/QoCCggKDQoTChkKHgokCikKLwo0CjoKPwpFCkoKUApWClsKYQpmCmwKcgp3Cn0KgwqI"
    "Co4KlAqZCp8KpQqqCrAKtgq8CsEKxwrNCtMK2AreCuQK6grvCvUK+wsBCwcLDAsSCxgLHgskCyoL"
    "Lws1CzsLQQtHC00LUwtZC18LZAtqC3ALdgt8C4ILiAuOC5QLmgugC6YLrAuyC7gLvgvEC8oL0AvW"
    "C9wL4gvpC+8L9Qv7DAEMBwwNDBMMGQwgDCYMLAwyDDgMPgxFDEsMUQxXDF0MZAxqDHAMdgx9DIMM"
    "iQyPDJYMnAyiDKgMrwy1DLsMwgzIDM4M1QzbDOEM6AzuDPUM+w0BDQgNDg0VDRsNIQ0oDS4NNQ07"
    "DUINSA1PDVUNXA1iDWkNbw12DXwNgw2JDZANlg2dDaQNqg2xDbcNvg3FDcsN0g3ZDd8N5g3sDfMN"
    "+g4BDgcODg4VDhsOIg4pDi8ONg49DkQOSg5RDlgOXw5mDmwOcw56DoEOiA6ODpUOnA6jDqoOsQ64"
    "Dr4OxQ7MDtMO2g7hDugO7w72Dv0PBA8LDxIPGQ8gDycPLg81DzwPQw9KD1EPWA9fD2YPbQ90D3sP"
    "gg+JD5APmA+fD6YPrQ+0D7sPwg/KD9EP2A/fD+YP7Q/1D/wQAxAKEBIQGRAgECcQLxA2ED0QRBBM"
    "EFMQWhBiEGkQcBB4EH8QhhCOEJUQnRCkEKsQsxC6EMIQyRDQENgQ3xDnEO4Q9hD9EQURDBEUERsR"
    "IxEqETIRORFBEUgRUBFXEV8RZxFuEXYRfRGFEY0RlBGcEaQRqxGzEbsRwhHKEdIR2RHhEekR8BH4"
    "EgASCBIPEhcSHxInEi4SNhI+EkYSThJVEl0SZRJtEnUSfRKEEowSlBKcEqQSrBK0ErwSxBLMEtQS"
    "2xLjEusS8xL7EwMTCxMTExsTIxMrEzMTOxNEE0wTVBNcE2QTbBN0E3wThBOME5QTnROlE60TtRO9"
    "E8UTzRPWE94T5hPuE/YT/xQHFA8UFxQgFCgUMBQ4FEEUSRRRFFoUYhRqFHMUexSDFIwUlBScFKUU"
    "rRS2FL4UxhTPFNcU4BToFPEU+RUBFQoVEhUbFSMVLBU0FT0VRRVOFVcVXxVoFXAVeRWBFYoVkxWb"
    "FaQVrBW1Fb4VxhXPFdgV4BXpFfIV+hYDFgwWFBYdFiYWLxY3FkAWSRZSFloWYxZsFnUWfhaGFo8W"
    "mBahFqoWsxa7FsQWzRbWFt8W6BbxFvoXAxcMFxQXHRcmFy8XOBdBF0oXUxdcF2UXbhd3F4AXiReS"
    "F5wXpReuF7cXwBfJF9IX2xfkF+0X9xgAGAkYEhgbGCQYLhg3GEAYSRhSGFwYZRhuGHcYgRiKGJMY"
    "nBimGK8YuBjCGMsY1BjeGOcY8Bj6GQMZDBkWGR8ZKRkyGTsZRRlOGVgZYRlrGXQZfhmHGZEZmhmk"
    "Ga0ZtxnAGcoZ0xndGeYZ8Bn6GgMaDRoWGiAaKhozGj0aRhpQGloaYxptGncagRqKGpQanhqnGrEa"
    "uxrFGs4a2BriGuwa9Rr/GwkbExsdGycbMBs6G0QbThtYG2IbbBt1G38biRuTG50bpxuxG7sbxRvP"
    "G9kb4xvtG/ccARwLHBUcHxwpHDMcPRxHHFEcWxxlHHAcehyEHI4cmByiHKwcthzBHMsc1RzfHOkc"
    "9Bz+HQgdEh0cHScdMR07HUUdUB1aHWQdbx15HYMdjh2YHaIdrR23HcEdzB3WHeEd6x31HgAeCh4V"
    "Hh8eKh40Hj4eSR5THl4eaB5zHn0eiB6THp0eqB6yHr0exx7SHtwe5x7yHvwfBx8SHxwfJx8yHzwf"
    "Rx9SH1wfZx9yH3wfhx+SH50fpx+yH70fyB/SH90f6B/zH/4gCCATIB4gKSA0ID8gSiBUIF8gaiB1"
    "IIAgiyCWIKEgrCC3IMIgzSDYIOMg7iD5IQQhDyEaISUhMCE7IUYhUSFcIWchciF+IYkhlCGfIaoh"
    "tSHAIcwh1yHiIe0h+CIEIg8iGiIlIjAiPCJHIlIiXiJpInQifyKLIpYioSKtIrgiwyLPItoi5iLx"
    "IvwjCCMTIx8jKiM1I0EjTCNYI2MjbyN6I4YjkSOdI6gjtCO/I8sj1iPiI+4j+SQFJBAkHCQoJDMk"
    "PyRLJFYkYiRuJHkkhSSRJJwkqCS0JL8kyyTXJOMk7iT6JQYlEiUeJSklNSVBJU0lWSVlJXAlfCWI"
    "JZQloCWsJbglxCXQJdwl5yXzJf8mCyYXJiMmLyY7JkcmUyZfJmsmdyaEJpAmnCaoJrQmwCbMJtgm"
    "5CbwJv0nCScVJyEnLSc5J0YnUideJ2ondieDJ48nmyenJ7QnwCfMJ9kn5SfxJ/0oCigWKCMoLyg7"
    "KEgoVChgKG0oeSiGKJIoniirKLcoxCjQKN0o6Sj2KQIpDykbKSgpNClBKU0pWilnKXMpgCmMKZkp"
    "pimyKb8pzCnYKeUp8Sn+KgsqGCokKjEqPipKKlcqZCpxKn0qiiqXKqQqsSq9Ksoq1yrkKvEq/isK"
    "KxcrJCsxKz4rSytYK2Urcit/K4wrmSulK7IrvyvMK9kr5ivzLAEsDiwbLCgsNSxCLE8sXCxpLHYs"
    "gyyQLJ4sqyy4LMUs0izfLO0s+i0HLRQtIS0vLTwtSS1WLWQtcS1+LYstmS2mLbMtwS3OLdst6S32"
    "LgQuES4eLiwuOS5HLlQuYS5vLnwuii6XLqUusi7ALs0u2y7oLvYvAy8RLx4vLC86L0cvVS9iL3Av"
    "fi+LL5kvpy+0L8Iv0C/dL+sv+TAGMBQwIjAvMD0wSzBZMGcwdDCCMJAwnjCsMLkwxzDVMOMw8TD/"
    "MQ0xGjEoMTYxRDFSMWAxbjF8MYoxmDGmMbQxwjHQMd4x7DH6MggyFjIkMjIyQDJOMlwyajJ5Mocy"
    "lTKjMrEyvzLNMtwy6jL4MwYzFDMjMzEzPzNNM1wzajN4M4YzlTOjM7EzwDPOM9wz6zP5NAc0FjQk"
    "NDM0QTRPNF40bDR7NIk0mDSmNLU0wzTSNOA07zT9NQw1GjUpNTc1RjVUNWM1cjWANY81nTWsNbs1"
    "yTXYNec19TYENhM2ITYwNj82TjZcNms2ejaJNpc2pja1NsQ20zbhNvA2/zcONx03LDc7N0k3WDdn"
    "N3Y3hTeUN6M3sjfBN9A33zfuN/04DDgbOCo4OThIOFc4Zjh1OIQ4kziiOLE4wTjQON847jj9OQw5"
    "GzkrOTo5STlYOWc5dzmGOZU5pDm0OcM50jnhOfE6ADoPOh86Ljo9Ok06XDprOns6ijqaOqk6uDrI"
    "Otc65zr2OwY7FTslOzQ7RDtTO2M7cjuCO5E7oTuwO8A70DvfO+87/jwOPB48LTw9PE08XDxsPHw8"
    "izybPKs8ujzKPNo86jz5PQk9GT0pPTk9SD1YPWg9eD2IPZg9pz23Pcc91z3nPfc+Bz4XPic+Nz5H"
    "Plc+Zz53Poc+lz6nPrc+xz7XPuc+9z8HPxc/Jz83P0c/Vz9nP3g/iD+YP6g/uD/IP9k/6T/5QAlA"
    "GUAqQDpASkBaQGtAe0CLQJxArEC8QM1A3UDtQP5BDkEeQS9BP0FPQWBBcEGBQZFBokGyQcNB00Hk"
    "QfRCBUIVQiZCNkJHQldCaEJ4QolCmkKqQrtCy0LcQu1C/UMOQx9DL0NAQ1FDYUNyQ4NDlEOkQ7VD"
    "xkPXQ+dD+EQJRBpEK0Q7RExEXURuRH9EkEShRLJEwkTTRORE9UUGRRdFKEU5RUpFW0VsRX1FjkWf"
    "RbBFwUXSReNF9EYFRhdGKEY5RkpGW0ZsRn1Gj0agRrFGwkbTRuRG9kcHRxhHKUc7R0xHXUduR4BH"
    "kUeiR7RHxUfWR+hH+UgKSBxILUg/SFBIYUhzSIRIlkinSLlIykjcSO1I/0kQSSJJM0lFSVZJaEl6"
    "SYtJnUmuScBJ0knjSfVKBkoYSipKO0pNSl9KcUqCSpRKpkq3SslK20rtSv9LEEsiSzRLRktYS2lL"
    "e0uNS59LsUvDS9VL50v5TApMHEwuTEBMUkxkTHZMiEyaTKxMvkzQTOJM9E0GTRlNK009TU9NYU1z"
    "TYVNl02pTbxNzk3gTfJOBE4XTilOO05NTl9Ock6ETpZOqU67Ts1O307yTwRPFk8pTztPTk9gT3JP"
    "hU+XT6pPvE/OT+FP81AGUBhQK1A9UFBQYlB1UIdQmlCtUL9Q0lDkUPdRCVEcUS9RQVFUUWdReVGM"
    "UZ9RsVHEUddR6VH8Ug9SIlI0UkdSWlJtUoBSklKlUrhSy1LeUvFTBFMWUylTPFNPU2JTdVOIU5tT"
    "rlPBU9RT51P6VA1UIFQzVEZUWVRsVH9UklSlVLhUy1TeVPJVBVUYVStVPlVRVWVVeFWLVZ5VsVXF"
    "VdhV61X+VhJWJVY4VktWX1ZyVoVWmVasVr9W01bmVvpXDVcgVzRXR1dbV25XgleVV6lXvFfQV+NX"
    "91gKWB5YMVhFWFhYbFiAWJNYp1i6WM5Y4lj1WQlZHVkwWURZWFlrWX9Zk1mnWbpZzlniWfZaCVod"
    "WjFaRVpZWmxagFqUWqhavFrQWuRa+FsLWx9bM1tHW1tbb1uDW5dbq1u/W9Nb51v7XA9cI1w3XEtc"
    "YFx0XIhcnFywXMRc2FzsXQFdFV0pXT1dUV1lXXpdjl2iXbZdy13fXfNeCF4cXjBeRF5ZXm1egl6W"
    "Xqpev17TXude/F8QXyVfOV9OX2Jfd1+LX6BftF/JX91f8mAGYBtgL2BEYFhgbWCCYJZgq2C/YNRg"
    "6WD9YRJhJ2E7YVBhZWF6YY5ho2G4Yc1h4WH2YgtiIGI1YkliXmJzYohinWKyYsdi22LwYwVjGmMv"
    "Y0RjWWNuY4NjmGOtY8Jj12PsZAFkFmQrZEBkVWRqZH9klWSqZL9k1GTpZP5lE2UpZT5lU2VoZX1l"
    "k2WoZb1l0mXoZf1mEmYnZj1mUmZnZn1mkmanZr1m0mboZv1nEmcoZz1nU2doZ35nk2epZ75n1Gfp"
    "Z/9oFGgqaD9oVWhqaIBolmiraMFo1mjsaQJpF2ktaUNpWGluaYRpmWmvacVp22nwagZqHGoyakhq"
    "XWpzaolqn2q1aspq4Gr2awxrIms4a05rZGt6a5Brpmu8a9Jr6Gv+bBRsKmxAbFZsbGyCbJhsrmzE"
    "bNps8G0GbRxtM21JbV9tdW2LbaFtuG3ObeRt+m4RbiduPW5TbmpugG6Wbq1uw27ZbvBvBm8cbzNv"
    "SW9gb3ZvjG+jb7lv0G/mb/1wE3AqcEBwV3BtcIRwmnCxcMdw3nD0cQtxInE4cU9xZnF8cZNxqnHA"
    "cddx7nIEchtyMnJIcl9ydnKNcqRyunLRcuhy/3MWcyxzQ3Nac3FziHOfc7ZzzXPkc/p0EXQodD90"
    "VnRtdIR0m3SydMl04HT3dQ51JnU9dVR1a3WCdZl1sHXHdd519nYNdiR2O3ZSdmp2gXaYdq92x3be"
    "dvV3DHckdzt3Undqd4F3mHewd8d33nf2eA14JXg8eFR4a3iCeJp4sXjJeOB4+HkPeSd5PnlWeW55"
    "hXmdebR5zHnjeft6E3oqekJ6Wnpxeol6oXq4etB66HsAexd7L3tHe197dnuOe6Z7vnvWe+58BXwd"
    "fDV8TXxlfH18lXytfMV83Hz0fQx9JH08fVR9bH2EfZx9tH3NfeV9/X4Vfi1+RX5dfnV+jX6lfr5+"
    "1n7ufwZ/Hn83f09/Z39/f5d/sH/If+B/+YARgCmAQYBagHKAioCjgLuA1IDsgQSBHYE1gU6BZoF/"
    "gZeBsIHIgeGB+YISgiqCQ4JbgnSCjIKlgr6C1oLvgweDIIM5g1GDaoODg5uDtIPNg+WD/oQXhDCE"
    "SIRhhHqEk4SshMSE3YT2hQ+FKIVBhVqFcoWLhaSFvYXWhe+GCIYhhjqGU4ZshoWGnoa3htCG6YcC"
    "hxuHNIdNh2eHgIeZh7KHy4fkh/2IF4gwiEmIYoh7iJWIrojHiOCI+okTiSyJRolfiXiJkYmricSJ"
    "3on3ihCKKopDil2KdoqPiqmKworcivWLD4soi0KLW4t1i46LqIvCi9uL9YwOjCiMQoxbjHWMj4yo"
    "jMKM3Iz1jQ+NKY1CjVyNdo2QjamNw43djfeOEY4rjkSOXo54jpKOrI7GjuCO+o8Tjy2PR49hj3uP"
    "lY+vj8mP44/9kBeQMZBLkGWQf5CakLSQzpDokQKRHJE2kVCRa5GFkZ+RuZHTke6SCJIikjySV5Jx"
    "kouSppLAktqS9JMPkymTRJNek3iTk5Otk8iT4pP8lBeUMZRMlGaUgZSblLaU0JTrlQWVIJU7lVWV"
    "cJWKlaWVwJXalfWWD5YqlkWWX5Z6lpWWsJbKluWXAJcblzWXUJdrl4aXoZe7l9aX8ZgMmCeYQphd"
    "mHeYkpitmMiY45j+mRmZNJlPmWqZhZmgmbuZ1pnxmgyaJ5pCml6aeZqUmq+ayprlmwCbHJs3m1Kb"
    "bZuIm6Sbv5vam/WcEZwsnEecY5x+nJmctZzQnOudB50inT2dWZ10nZCdq53GneKd/Z4ZnjSeUJ5r"
    "noeeop6+ntqe9Z8RnyyfSJ9jn3+fm5+2n9Kf7qAJoCWgQaBcoHiglKCwoMug56EDoR+hOqFWoXKh"
    "jqGqocah4aH9ohmiNaJRom2iiaKlosGi3aL5oxWjMaNNo2mjhaOho72j2aP1pBGkLaRJpGWkgaSe"
    "pLqk1qTypQ6lKqVHpWOlf6Wbpbil1KXwpgymKaZFpmGmfqaapram06bvpwunKKdEp2CnfaeZp7an"
    "0qfvqAuoKKhEqGGofaiaqLao06jvqQypKalFqWKpfqmbqbip1Knxqg6qKqpHqmSqgKqdqrqq16rz"
    "qxCrLatKq2erg6ugq72r2qv3rBSsMKxNrGqsh6ykrMGs3qz7rRitNa1SrW+tjK2prcat464Arh2u"
    "Oq5XrnSukq6vrsyu6a8GryOvQK9er3uvmK+1r9Ov8LANsCqwSLBlsIKwn7C9sNqw97EVsTKxULFt"
    "sYqxqLHFseOyALIesjuyWbJ2spSysbLPsuyzCrMns0WzYrOAs56zu7PZs/a0FLQytE+0bbSLtKi0"
    "xrTktQK1H7U9tVu1ebWWtbS10rXwtg62LLZJtme2hbajtsG237b9txu3ObdXt3W3k7ext8+37bgL"
    "uCm4R7hluIO4obi/uN24+7kZuTi5Vrl0uZK5sLnOue26C7opuke6ZrqEuqK6wLrfuv27G7s6u1i7"
    "druVu7O70bvwvA68LbxLvGq8iLymvMW8470CvSC9P71dvXy9m725vdi99r4VvjO+Ur5xvo++rr7N"
    "vuu/Cr8pv0e/Zr+Fv6S/wr/hwADAH8A+wFzAe8CawLnA2MD3wRXBNMFTwXLBkcGwwc/B7sINwizC"
    "S8JqwonCqMLHwubDBcMkw0PDYsOBw6DDwMPfw/7EHcQ8xFvEe8SaxLnE2MT3xRfFNsVVxXXFlMWz"
    "xdLF8sYRxjDGUMZvxo/GrsbNxu3HDMcsx0vHa8eKx6rHycfpyAjIKMhHyGfIhsimyMXI5ckFySTJ"
    "RMlkyYPJo8nDyeLKAsoiykHKYcqByqHKwMrgywDLIMtAy1/Lf8ufy7/L38v/zB/MP8xezH7Mnsy+"
    "zN7M/s0ezT7NXs1+zZ7Nvs3ezf7OH84/zl/Of86fzr/O387/zyDPQM9gz4DPoM/Bz+HQAdAh0ELQ"
    "YtCC0KLQw9Dj0QPRJNFE0WXRhdGl0cbR5tIH0ifSR9Jo0ojSqdLJ0urTCtMr00zTbNON063TztPu"
    "1A/UMNRQ1HHUktSy1NPU9NUU1TXVVtV31ZfVuNXZ1frWGtY71lzWfdae1r/W39cA1yHXQtdj14TX"
    "pdfG1+fYCNgp2ErYa9iM2K3Yztjv2RDZMdlS2XPZlNm12dbZ+NoZ2jraW9p82p7av9rg2wHbIttE"
    "22Xbhtuo28nb6twL3C3cTtxv3JHcstzU3PXdFt043Vnde92c3b7d394B3iLeRN5l3ofeqN7K3uzf"
    "Dd8v31Dfct+U37Xf19/54BrgPOBe4H/goeDD4OXhBuEo4UrhbOGN4a/h0eHz4hXiN+JZ4nrinOK+"
    "4uDjAuMk40bjaOOK46zjzuPw5BLkNORW5HjkmuS85N7lAeUj5UXlZ+WJ5avlzeXw5hLmNOZW5nnm"
    "m+a95t/nAuck50bnaeeL563n0Ofy6BToN+hZ6HvonujA6OPpBeko6UrpbemP6bLp1On36hnqPOpe"
    "6oHqpOrG6unrC+su61Hrc+uW67nr3Ov+7CHsROxm7InsrOzP7PLtFO037Vrtfe2g7cPt5e4I7ivu"
    "Tu5x7pTut+7a7v3vIO9D72bvie+s78/v8vAV8DjwW/B+8KHwxfDo8QvxLvFR8XTxmPG78d7yAfIk"
    "8kjya/KO8rHy1fL48xvzP/Ni84XzqfPM8/D0E/Q29Fr0ffSh9MT06PUL9S/1UvV29Zn1vfXg9gT2"
    "J/ZL9m/2kva29tn2/fch90T3aPeM97D30/f3+Bv4Pvhi+Ib4qvjO+PH5Ffk5+V35gfml+cn57PoQ"
    "+jT6WPp8+qD6xPro+wz7MPtU+3j7nPvA++T8CPws/FD8dfyZ/L384f0F/Sn9Tf1y/Zb9uv3e/gL+"
    "J/5L/m/+lP64/tz/AP8l/0n/bf+S/7b/2///Y2hybQAAAAAAAwAAAACj1wAAVHsAAEzNAACZmgAA"
    "JmYAAA9c";

// Adobe RGB (1998): 620 ICC bytes, 828 base64 characters.
const char kAdobeRgbProfileBase64[] =
    "AAACbGxjbXMCEAAAbW50clJHQiBYWVogB+oADAAOAAwABgA6YWNzcEFQUEwAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAPbWAAEAAAAA0y1sY21zAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAALZGVzYwAAAQgAAACQY3BydAAAAZgAAAAhd3RwdAAAAbwAAAAUY2hh"
    "ZAAAAdAAAAAsclhZWgAAAfwAAAAUYlhZWgAAAhAAAAAUZ1hZWgAAAiQAAAAUclRSQwAAAjgAAAAO"
    "Z1RSQwAAAjgAAAAOYlRSQwAAAjgAAAAOY2hybQAAAkgAAAAkZGVzYwAAAAAAAAARQWRvYmUgUkdC"
    "ICgxOTk4KQAAAAAAAAAAEQBBAGQAbwBiAGUAIABSAEcAQgAgACgAMQA5ADkAOAApAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAdGV4dAAAAABObyBjb3B5cmlnaHQsIHVzZSBmcmVlbHkAAAAAWFlaIAAAAAAAAPbW"
    "AAEAAAAA0y1zZjMyAAAAAAABDEIAAAXe///zJQAAB5MAAP2Q///7of///aIAAAPcAADAblhZWiAA"
    "AAAAAACcGAAAT6UAAAT8WFlaIAAAAAAAACYxAAAQLwAAvptYWVogAAAAAAAANI0AAKAsAAAPlWN1"
    "cnYAAAAAAAAAAQIzAABjaHJtAAAAAAADAAAAAKPXAABUewAANcMAALXDAAAmZgAAD1w=";

// ITU-R BT.709 Reference Display: 660 ICC bytes, 880 base64 characters.
const char kBt709ProfileBase64[] =
    "AAAClGxjbXMCEAAAbW50clJHQiBYWVogB+oADAAOAAkACAAfYWNzcEFQUEwAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAPbWAAEAAAAA0y1sY21zAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAALZGVzYwAAAQgAAAC4Y3BydAAAAcAAAAAhd3RwdAAAAeQAAAAUY2hh"
    "ZAAAAfgAAAAsclhZWgAAAiQAAAAUYlhZWgAAAjgAAAAUZ1hZWgAAAkwAAAAUclRSQwAAAmAAAAAO"
    "Z1RSQwAAAmAAAAAOYlRSQwAAAmAAAAAOY2hybQAAAnAAAAAkZGVzYwAAAAAAAAAfSVRVLVIgQlQu"
    "NzA5IFJlZmVyZW5jZSBEaXNwbGF5AAAAAAAAAAAfAEkAVABVAC0AUgAgAEIAVAAuADcAMAA5ACAA"
    "UgBlAGYAZQByAGUAbgBjAGUAIABEAGkAcwBwAGwAYQB5AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAHRleHQAAAAA"
    "Tm8gY29weXJpZ2h0LCB1c2UgZnJlZWx5AAAAAFhZWiAAAAAAAAD21gABAAAAANMtc2YzMgAAAAAA"
    "AQxCAAAF3v//8yUAAAeTAAD9kP//+6H///2iAAAD3AAAwG5YWVogAAAAAAAAb6AAADj1AAADkFhZ"
    "WiAAAAAAAAAknwAAD4QAALbDWFlaIAAAAAAAAGKXAAC3hwAAGNljdXJ2AAAAAAAAAAECZgAAY2hy"
    "bQAAAAAAAwAAAACj1wAAVHsAAEzNAACZmgAAJmYAAA9c";

}  // namespace
