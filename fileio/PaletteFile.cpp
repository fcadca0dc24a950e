#include "fileio/PaletteFile.h"

#include "fileio/PaletteColors.h"
#include "fileio/ValueElements.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/XmlNode.h"

namespace {

const XmlNode* firstChildNamed(const XmlNode& parent, const char* name) {
  for (const XmlNode& child : parent.children)
    if (child.name == name) return &child;
  return nullptr;
}

}  // namespace

bool readPaletteFile(const std::string& path, GrowArray<LxRGBColor>& colors) {
  XmlNode root;
  if (!loadXmlFile(root, path)) return false;
  const XmlNode* document = firstChildNamed(root, "document");
  if (!document) return false;
  const XmlNode* palette = firstChildNamed(*document, "palette");
  if (!palette) return false;
  for (const XmlNode& child : palette->children) {
    // Only the "name" attribute picks the list; readColorListElement checks
    // the element's own name and reads anything else as no colours.
    if (child.getAttribute("name", "") == "colors") {
      colors = readColorListElement(child);
      return true;
    }
  }
  return false;
}

bool paletteFromImageFile(const std::string& path, GrowArray<LxRGBColor>& colors) {
  IntImage image;
  if (!loadImageFile(path, &image)) return false;
  return collectImageColors(image, colors);
}
