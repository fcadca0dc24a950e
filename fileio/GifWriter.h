#pragma once
// The "Animated GIF" writer: GIF89a, one full-size frame per call with its own
// 256-entry local colour table (index 0 transparent), disposal 2 ("restore to
// background") and one delay, looping forever when the delay is not 0.
//
// The file is written next to its destination and renamed over it only when
// gifWriterClose finds every byte written, so a failed export never leaves a
// damaged file in place of an older one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/GifColorTable.h"
#include "fileio/GifLzwEncoder.h"
#include "fileio/GifPixelMapping.h"
#include "std_core/FileReplace.h"

// The work of one frame: its palette, its indices and its encoded bytes, with
// the buffers reused from frame to frame.
struct GifFrameWork {
  // A copy of the frame while it waits for the others of its batch.
  std::vector<uint8_t> pixels;
  int delay = 0;
  GifColorTable table;
  GifLzwEncoder encoder;
  GifMappingScratch mapping;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> scratch;
  std::vector<uint8_t> bytes;
};

struct GifFileWriter {
  qb::FileReplacement output;
  int width = 0;
  int height = 0;
  // A write failed or a frame was refused: the file would be incomplete.
  bool failed = false;

  // Frames are independent until their bytes join the file, so with several
  // threads a few frames are copied and then encoded side by side, a batch at
  // a time, and written in order. work[0, queued) wait for their batch.
  std::vector<std::unique_ptr<GifFrameWork>> work;
  int queued = 0;
  std::vector<uint8_t> bytes;

  bool isOpen() const { return output.file() != nullptr; }
};

// The frame delay in hundredths of a second for a frame rate: 100 / fps cut
// toward zero in single precision (24 fps gives 4, 0.5 gives 200), 0 above 100
// fps and for a rate that is not a positive number, at most 65535.
int gifDelayForFramesPerSecond(double framesPerSecond);

// Starts the file: header, logical screen of width x height, a two-entry
// black global table and, when delay is not 0, the block that loops the
// animation forever. False, with nothing written, when the size is outside
// 1..65535 (or too large an image) or the file cannot be created.
bool gifWriterOpen(GifFileWriter& writer, const std::string& path, int width, int height,
                   int delay);

// Writes one frame: image is 8-bit RGBA, width x height pixels, rows from the
// top. Pixels with alpha 0 get index 0 (transparent); every other pixel its
// nearest palette colour. False when the writer is not open, the size differs
// from the one given at open, or a write has failed (with several threads a
// frame may be written at a later call or at close); each of these also makes
// gifWriterClose report failure.
bool gifWriterWriteFrame(GifFileWriter& writer, const uint8_t* image, int width, int height,
                         int delay);

// Writes the trailer and puts the file in place. True only when the writer
// was open and every frame and byte was written.
bool gifWriterClose(GifFileWriter& writer);
