/*
 * Lists installed scalable outline fonts: fontconfig supplies each face's file, index, weight,
 * slant and width, and FreeType opens the face to read the names it reports. The list is then
 * sorted and repeated display names are dropped. installedFonts keeps one scan per process in a
 * function-local static, while a replacement held in a second static takes precedence whenever it
 * is set.
 */
#include "platform/InstalledFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace qb {
namespace {

// Orders family names with ASCII letters compared without case, the same in
// every locale.
int compareFamilies(const std::string& a, const std::string& b) {
  // Only bytes up to the shorter length are compared; when they are equal, the shorter name sorts
  // first. Bytes outside A to Z compare by unsigned value.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool fontBefore(const InstalledFont& a, const InstalledFont& b) {
  if (const int c = compareFamilies(a.family, b.family)) return c < 0;
  // family is repeated last so that names equal without case still order by their bytes: "ABC"
  // sorts before "abc".
  return std::tie(a.weight, a.slant, a.width, a.style, a.path, a.faceIndex, a.family) <
         std::tie(b.weight, b.slant, b.width, b.style, b.path, b.faceIndex, b.family);
}

int intOf(FcPattern* pattern, const char* object) {
  int value = 0;
  // A missing property reads as 0.
  if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch) return 0;
  return value;
}

std::optional<std::vector<InstalledFont>>& replacement() {
  static std::optional<std::vector<InstalledFont>> fonts;
  return fonts;
}

}  // namespace

std::vector<InstalledFont> scanInstalledFonts() {
  std::vector<InstalledFont> fonts;

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return fonts;
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library,
                                                                            &FT_Done_FreeType);

  FcPattern* pattern = FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, FC_OUTLINE,
                                      FcTypeBool, FcTrue, static_cast<char*>(nullptr));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                          static_cast<char*>(nullptr));
  // Listing runs only when both builds succeeded; otherwise set is null, the loop is skipped and
  // the result is empty.
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;

  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    const int index = intOf(font, FC_INDEX);
    // The upper 16 bits number the named instances of a variable font; the
    // engine opens faces by plain index only.
    if (index < 0 || (index >> 16) != 0) continue;

    FT_Face face = nullptr;
    // Faces FreeType cannot open are skipped; an opened face is closed whether or not it is kept.
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0) continue;
    if (face->family_name && face->family_name[0]) {
      InstalledFont entry;
      entry.family = face->family_name;
      entry.style = face->style_name ? face->style_name : "";
      // Copied into a std::string because file points into set, which is destroyed below.
      entry.path = reinterpret_cast<const char*>(file);
      entry.faceIndex = index;
      entry.weight = intOf(font, FC_WEIGHT);
      entry.slant = intOf(font, FC_SLANT);
      entry.width = intOf(font, FC_WIDTH);
      fonts.push_back(std::move(entry));
    }
    FT_Done_Face(face);
  }

  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);

  // Sorting first means that, of faces sharing a display name, the one earliest in fontBefore
  // order is kept.
  std::sort(fonts.begin(), fonts.end(), fontBefore);
  std::unordered_set<std::string> seen;
  std::vector<InstalledFont> unique;
  for (InstalledFont& f : fonts)
    if (seen.insert(f.displayName()).second) unique.push_back(std::move(f));
  return unique;
}

const std::vector<InstalledFont>& installedFonts() {
  if (replacement()) return *replacement();
  // The scan runs on the first call made without a replacement; the language initialises the
  // static once, even when several threads race.
  static const std::vector<InstalledFont> system = scanInstalledFonts();
  return system;
}

// Assigning over an existing replacement frees the old list.
void replaceInstalledFonts(std::vector<InstalledFont> fonts) { replacement() = std::move(fonts); }

void restoreInstalledFonts() { replacement().reset(); }

}  // namespace qb
