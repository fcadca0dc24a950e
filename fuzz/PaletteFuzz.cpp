// The palette file reader: a refused file leaves the list alone; a palette
// read, written as the palette export writes it and read again, gives the
// same colours, and writing that gives the same bytes.
#include <cstdio>

#include "fileio/PaletteFile.h"
#include "fileio/ValueElements.h"
#include "fuzz/FuzzTarget.h"
#include "std_core/XmlNode.h"

namespace {

// The palette export's file of the colours.
std::string exported(const GrowArray<LxRGBColor>& colors, const char* name) {
  std::vector<XmlNode> top(1, XmlNode("document", ""));
  top[0].setAttribute("version", "1");
  top[0].children.emplace_back("palette", "");
  writeColorListElement(top[0].children[0], "colors", colors);
  const std::string path = qbfuzz::scratchFile(name, nullptr, 0);
  QB_FUZZ_CHECK(saveXmlFile(top, path));
  return path;
}

}  // namespace

QB_FUZZ_HARNESS(palette) {
  const std::string input = qbfuzz::scratchFile("palette.qbp", data, size);
  GrowArray<LxRGBColor> colors;
  colors.add(LxRGBColor(1, 2, 3, 4));
  const bool read = readPaletteFile(input, colors);
  // Other harnesses share the scratch folder: leave it as it was.
  std::remove(input.c_str());
  if (!read) {
    QB_FUZZ_CHECK(colors.count == 1 && colors[0] == LxRGBColor(1, 2, 3, 4));
    return;
  }
  for (int i = 0; i < colors.count; ++i) {
    // Numbers that are not finite floats read as defaults.
    const LxRGBColor& c = colors[i];
    for (float v : {c.r, c.g, c.b, c.a}) QB_FUZZ_CHECK(v - v == 0.0f);
  }
  const std::string once = exported(colors, "palette-once.qbp");
  GrowArray<LxRGBColor> again;
  QB_FUZZ_CHECK(readPaletteFile(once, again));
  QB_FUZZ_CHECK(again.count == colors.count);
  // Components are written in text that gives the same floats back.
  for (int i = 0; i < colors.count; ++i) QB_FUZZ_CHECK(again[i] == colors[i]);
  const std::string twice = exported(again, "palette-twice.qbp");
  const bool same = qbfuzz::fileBytes(twice) == qbfuzz::fileBytes(once);
  std::remove(once.c_str());
  std::remove(twice.c_str());
  QB_FUZZ_CHECK(same);
}
