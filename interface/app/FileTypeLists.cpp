/*
 * Supplies fresh extension lists for the files the window opens and sorts a path into a kind by
 * its extension. openedFileKind lower-cases the extension and tests the lists in a fixed order, so
 * the first match decides the kind. extensionListHolds lower-cases both sides for each comparison.
 */
#include "interface/app/FileTypeLists.h"

#include "std_core/StringFunctions.h"

namespace {

GrowArray<GrowString> listOf(std::initializer_list<const char*> extensions) {
  GrowArray<GrowString> list;
  for (const char* extension : extensions) list.add(GrowString(extension));
  return list;
}

}  // namespace

GrowArray<GrowString> getDocumentExtensions() { return listOf({"qbf", "vqd"}); }

GrowArray<GrowString> getImageExtensions() {
  return listOf({"jpg", "jpeg", "png", "tif", "tiff", "gif"});
}

GrowArray<GrowString> getSvgExtensions() { return listOf({"svg"}); }

bool extensionListHolds(const GrowArray<GrowString>& list, const std::string& extension) {
  const std::string lower = toAsciiLower(extension);
  for (int i = 0; i < list.count; ++i) {
    // Both sides are lowered, so a list entry in any case matches.
    if (lower == toAsciiLower(list[i].getCString())) return true;
  }
  return false;
}

OpenedFileKind openedFileKind(const std::string& path) {
  const std::string extension = toAsciiLower(getFileExtension(path));
  // A path with no extension stops here, before any list is built.
  if (extension.empty()) return OpenedFileKind::Unknown;
  if (extensionListHolds(getDocumentExtensions(), extension)) return OpenedFileKind::Project;
  // Tested before the image list, which also holds "gif"; in the other order a GIF would come out
  // as Image.
  if (extension == "gif") return OpenedFileKind::Gif;
  if (extensionListHolds(getImageExtensions(), extension)) return OpenedFileKind::Image;
  if (extensionListHolds(getSvgExtensions(), extension)) return OpenedFileKind::Svg;
  return OpenedFileKind::Unknown;
}
