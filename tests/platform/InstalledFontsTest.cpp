/*
 * Checks the program's installed-font list against FreeType itself. The face named "DejaVu Sans
 * Book" must be found. Every listed face must have a non-empty family, a face index below 65536, a
 * unique display name, and the family and style that FreeType reports for its file and index. A
 * fresh scan must match the shared list entry by entry, and the shared list must be the same
 * object on every call. A second test swaps in a replacement list, an empty one included, then
 * restores the system list.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/InstalledFonts.h"
#include "support/FontTestSupport.h"

namespace {

// The names FreeType itself reports for a face.
std::pair<std::string, std::string> faceNames(const qb::InstalledFont& font) {
  FT_Library library;
  FT_Face face;
  std::pair<std::string, std::string> names;
  // If FreeType cannot start, both names stay empty, so the caller's comparison fails instead of
  // using an unopened face.
  if (FT_Init_FreeType(&library) != 0) return names;
  if (FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) == 0) {
    // FreeType may leave family_name or style_name null; each becomes an empty string.
    names = {face->family_name ? face->family_name : "", face->style_name ? face->style_name : ""};
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return names;
}

}  // namespace

TEST(InstalledFonts, ListsFacesByTheirFreeTypeNamesInAStableOrder) {
  qbtest::useDefaultFreeTypeSettings();
  const std::vector<qb::InstalledFont>& fonts = qb::installedFonts();
  const qb::InstalledFont* sans = qbtest::findInstalledFont("DejaVu Sans Book");
  ASSERT_NE(nullptr, sans);
  EXPECT_EQ("DejaVu Sans", sans->family);
  EXPECT_EQ("Book", sans->style);
  EXPECT_EQ(std::make_pair(std::string("DejaVu Sans"), std::string("Book")), faceNames(*sans));

  std::set<std::string> names;
  for (const qb::InstalledFont& font : fonts) {
    EXPECT_FALSE(font.family.empty());
    // A zero result means the index fits in its low 16 bits, because FreeType uses the higher bits
    // of a face index for named instances.
    EXPECT_EQ(0, font.faceIndex >> 16) << font.path;
    // insert reports false in .second for a name already in the set, so two faces with one display
    // name fail here.
    EXPECT_TRUE(names.insert(font.displayName()).second) << font.displayName();
    EXPECT_EQ(std::make_pair(font.family, font.style), faceNames(font)) << font.path;
  }

  // A fresh scan gives the same list in the same order; the shared list is one object.
  const std::vector<qb::InstalledFont> again = qb::scanInstalledFonts();
  ASSERT_EQ(fonts.size(), again.size());
  for (size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(fonts[i].path, again[i].path);
    EXPECT_EQ(fonts[i].faceIndex, again[i].faceIndex);
    EXPECT_EQ(fonts[i].displayName(), again[i].displayName());
  }
  EXPECT_EQ(&fonts, &qb::installedFonts());
}

TEST(InstalledFonts, AReplacementListStandsInUntilRestored) {
  const size_t systemCount = qb::installedFonts().size();
  qb::replaceInstalledFonts({{"Only", "Regular", "/fonts/only.ttf", 0, 80, 0, 100}});
  ASSERT_EQ(1u, qb::installedFonts().size());
  EXPECT_EQ("Only Regular", qb::installedFonts()[0].displayName());
  // An empty replacement stays empty rather than falling back to the scanned system fonts.
  qb::replaceInstalledFonts({});
  EXPECT_TRUE(qb::installedFonts().empty());
  qb::restoreInstalledFonts();
  EXPECT_EQ(systemCount, qb::installedFonts().size());
}
