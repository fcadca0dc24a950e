#pragma once

#include <string>
#include <vector>

#include "platform/LxMediaSaver.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

// One row of the export format table: what "Export..." offers in its
// drop-down and how the chosen row is written.
struct ExportFormat {
  // The file extension without the dot: proposed in the save dialog and used
  // for its filter.
  GrowString extension;
  // The text of the drop-down entry.
  GrowString displayName;
  // A sequence of frames in time (GIF, movies).
  bool animated = false;
  // Every listed frame side by side in one image.
  bool spriteSheet = false;
  // Transparency survives; otherwise frames are flattened over the workspace
  // background colour.
  bool alpha = false;
  // The movie codec; 0 for rows that are not movies.
  LxMediaSaver::SavingCodec codec = static_cast<LxMediaSaver::SavingCodec>(0);
};

// Empties out and appends the eleven rows in their fixed order; the row index
// is the drop-down index and the value stored under "LastExportExtension":
// 0 "PNG", 1 "PNG Sprite Sheet", 2 "TIFF", 3 "TIFF Sprite Sheet", 4 "JPEG",
// 5 "JPEG Sprite Sheet", 6 "Animated GIF", 7 "MOV Video", 8 "MOV Video +
// Alpha", 9 "MP4 Video", 10 "M4V Video".
void buildExportFormatTable(GrowArray<ExportFormat>& out);

// The row at index of a fresh table; the first row for an index outside it.
ExportFormat exportFormatAt(int index);

// The extensions a typed export name may end in that name another format
// (lower case, each once): those of the table and of the image types the
// window opens. The export's save dialog replaces such an extension by the
// chosen row's.
std::vector<std::string> exportNameExtensions();
