#pragma once

#include <string>
#include <vector>

namespace qb {

// One face of an installed scalable font. family and style are the names the
// face itself reports through FreeType, which the text engine matches byte for
// byte; weight, slant and width are fontconfig's values, used for ordering.
struct InstalledFont {
  std::string family;
  std::string style;  // empty when the face names none
  std::string path;
  int faceIndex = 0;
  int weight = 0;
  int slant = 0;
  int width = 0;

  // family, one space, style: the name users pick a font by.
  std::string displayName() const { return family + " " + style; }
};

// The installed outline fonts as fontconfig lists them, one entry per face
// FreeType can open, named by FreeType. Named instances of variable fonts are
// left out (only real face indices can be opened). Sorted by family (ASCII
// letters compared without case), weight, slant, width, style, path and face
// index; of several faces with one display name only the first is kept.
// Scans the system anew at every call.
std::vector<InstalledFont> scanInstalledFonts();

// The list of scanInstalledFonts, built once per process on first use and
// shared read-only, unless a replacement is installed.
const std::vector<InstalledFont>& installedFonts();

// Makes installedFonts answer `fonts` until restoreInstalledFonts; for tests.
// Call while no other thread reads the list; references handed out before are
// then no longer valid.
void replaceInstalledFonts(std::vector<InstalledFont> fonts);
void restoreInstalledFonts();

}  // namespace qb
