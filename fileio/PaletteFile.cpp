/*
 * Reads colours for the palette from one of two sources: the program's XML palette file, found by
 * walking document, palette and the child named colors, or a picture file. PNG and TIFF pictures
 * are streamed row by row into ImageRowColors. GIF is decoded whole after the size in its header
 * is checked. Every other type is loaded whole and measured afterwards. An allocation failure in
 * the picture path becomes false instead of propagating.
 */
#include "fileio/PaletteFile.h"

#include <cstdio>
#include <memory>
#include <new>

#include "fileio/PaletteColors.h"
#include "platform/ImageCodecs.h"
#include "platform/PngCodec.h"
#include "platform/TiffCodec.h"
#include "std_core/FileFunctions.h"
#include "std_core/LittleEndian.h"
#include "std_core/StringFunctions.h"
#include "fileio/ValueElements.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/XmlNode.h"

namespace {

// Linear search in document order, so when several children share a name the first wins; nullptr
// when none matches.
const XmlNode* firstChildNamed(const XmlNode& parent, const char* name) {
  for (const XmlNode& child : parent.children)
    if (child.name == name) return &child;
  return nullptr;
}

}  // namespace

bool readPaletteFile(const std::string& path, GrowArray<LxRGBColor>& colors) {
  XmlNode root;
  // Each failure below returns before colors is assigned, so the caller's list is kept.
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

bool paletteFromImageFile(const std::string& path, GrowArray<LxRGBColor>& colors,
                          bool* tooLarge) {
  // Cleared first, so the flag is true only when this call refused a picture for its size.
  if (tooLarge) *tooLarge = false;
  // The decoding path is chosen from the lower-cased extension alone.
  const std::string extension = toAsciiLower(getFileExtension(path));
  const qb::ImageFileType type = qb::imageTypeForExtension(extension);
  try {
    if (type == qb::ImageFileType::Png || type == qb::ImageFileType::Tiff ||
        type == qb::ImageFileType::Gif) {
      UniqueFile in(std::fopen(path.c_str(), "rb"));
      if (!in) return false;
      size_t size = 0;
      const std::unique_ptr<uint8_t[]> bytes = readWholeFile(in.get(), size);
      if (!bytes) return false;
      // Bytes 6 to 9 of a GIF are the little-endian logical screen width and height; their product
      // is taken in 64 bits and compared with the limit before any decoding. A file shorter than
      // 10 bytes skips this check and is left to the decoder.
      if (type == qb::ImageFileType::Gif) {
        // Decoded whole, its first frame composed on the screen, which
        // decides the picture's size.
        if (size >= 10 &&
            int64_t(qb::getUint16LE(bytes.get() + 6)) * qb::getUint16LE(bytes.get() + 8) >
                kMaxPalettePicturePixels) {
          if (tooLarge) *tooLarge = true;
          return false;
        }
        IntImage image;
        return qb::decodeImage(type, bytes.get(), size, &image) &&
               collectImageColors(image, colors);
      } else {
        // Rows are taken as they decode: the picture is never held whole.
        ImageRowColors found;
        // Deep rows carry 16-bit samples and others 8-bit; the last argument is true only for
        // four-channel rows. Returning true lets the decoder continue.
        const qb::DecodedRowSink sink = [&found](const qb::DecodedRow& row) {
          if (row.deep) {
            found.addRow(static_cast<const uint16_t*>(row.samples), row.width, row.channels,
                         row.channels == 4);
          } else {
            found.addRow(static_cast<const uint8_t*>(row.samples), row.width, row.channels,
                         row.channels == 4);
          }
          return true;
        };
        // The pixel limit is handed to the row readers instead of being checked here.
        const bool read = type == qb::ImageFileType::Png
                              ? qb::readPngRows(bytes.get(), size, sink, kMaxPalettePicturePixels)
                              : qb::readTiffRows(bytes.get(), size, sink, kMaxPalettePicturePixels);
        return read && found.result(colors);
      }
    }
    IntImage image;
    if (!loadImageFile(path, &image)) return false;
    // These formats are already decoded whole when this check runs, so the limit only decides
    // whether colours are taken, and tooLarge tells the caller why they were not.
    if (int64_t(image.width) * image.height > kMaxPalettePicturePixels) {
      if (tooLarge) *tooLarge = true;
      return false;
    }
    return collectImageColors(image, colors);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
