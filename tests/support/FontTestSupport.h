#pragma once
// Installed fonts for the text tests, found through the installed-font list
// (the DejaVu fonts come with the project's packages).

#include <cstdlib>
#include <string>

#include "platform/InstalledFonts.h"

namespace qbtest {

// FreeType reads hinting settings from this variable when a library is made;
// the tests compare exact glyph pixels, so they run with FreeType's defaults.
inline void useDefaultFreeTypeSettings() { unsetenv("FREETYPE_PROPERTIES"); }

// The installed font of that display name ("DejaVu Sans Book"), or null.
inline const qb::InstalledFont* findInstalledFont(const std::string& displayName) {
  useDefaultFreeTypeSettings();
  for (const qb::InstalledFont& font : qb::installedFonts())
    if (font.displayName() == displayName) return &font;
  return nullptr;
}

}  // namespace qbtest
