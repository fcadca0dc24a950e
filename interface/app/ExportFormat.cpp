/*
 * Fills the export table in one fixed order. exportFormatAt and exportNameExtensions each build a
 * fresh table, so the row order here alone fixes the drop-down indices and the stored values.
 */
#include "interface/app/ExportFormat.h"

#include <algorithm>

#include "interface/app/FileTypeLists.h"

namespace {

ExportFormat row(const char* extension, const char* displayName, bool animated, bool spriteSheet,
                 bool alpha, int codec) {
  ExportFormat format;
  format.extension = extension;
  format.displayName = displayName;
  format.animated = animated;
  format.spriteSheet = spriteSheet;
  format.alpha = alpha;
  // The int codec becomes the SavingCodec enum; 0 marks rows that are not movies.
  format.codec = static_cast<LxMediaSaver::SavingCodec>(codec);
  return format;
}

}  // namespace

void buildExportFormatTable(GrowArray<ExportFormat>& out) {
  // Cleared first, so an array that was already filled ends with the eleven rows and no more.
  out.clear();
  out.add(row("png", "PNG", false, false, true, 0));
  out.add(row("png", "PNG Sprite Sheet", false, true, true, 0));
  out.add(row("tiff", "TIFF", false, false, true, 0));
  out.add(row("tiff", "TIFF Sprite Sheet", false, true, true, 0));
  out.add(row("jpg", "JPEG", false, false, false, 0));
  out.add(row("jpg", "JPEG Sprite Sheet", false, true, false, 0));
  out.add(row("gif", "Animated GIF", true, false, false, 0));
  out.add(row("mov", "MOV Video", true, false, false, LxMediaSaver::SavingCodecH264));
  out.add(row("mov", "MOV Video + Alpha", true, false, true, LxMediaSaver::SavingCodecProRes4444));
  out.add(row("mp4", "MP4 Video", true, false, false, LxMediaSaver::SavingCodecH264));
  out.add(row("m4v", "M4V Video", true, false, false, LxMediaSaver::SavingCodecH264));
}

ExportFormat exportFormatAt(int index) {
  GrowArray<ExportFormat> table;
  buildExportFormatTable(table);
  // A stored index out of range, such as -1 or 11, falls back to row 0, PNG.
  if (index < 0 || index >= table.count) index = 0;
  return table[index];
}

std::vector<std::string> exportNameExtensions() {
  std::vector<std::string> out;
  const auto take = [&out](const GrowString& extension) {
    const std::string text = extension.getCString();
    // Keeps the first occurrence only: "png" from rows 0 and 1 appears once, in its first place.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
  };
  GrowArray<ExportFormat> table;
  buildExportFormatTable(table);
  for (int i = 0; i < table.count; ++i) take(table[i].extension);
  // The table's extensions come first, then the opened image types and the SVG ones; take drops
  // the duplicates.
  for (const GrowArray<GrowString>& list : {getImageExtensions(), getSvgExtensions()}) {
    for (int i = 0; i < list.count; ++i) take(list[i]);
  }
  return out;
}
