/*
 * Checks the frame and format helpers on their own, with no window: exportFrameRange turns a frame
 * count, a start, an end and a style into the frames to write, exportFrameList picks between the
 * current frame and that range by format row, and buildExportFormatTable fills the table that
 * exportFormatAt indexes. The cases trace the clamping of start and end and the order each style
 * gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/app/ExportFormat.h"
#include "interface/app/ExportFrames.h"

namespace {

// Style 0 walks forward, 2 backward, and 1 goes forward then back without repeating either end, so
// 4 frames give 0,1,2,3,2,1. A start and end of -1 mean the whole animation, and one or two frames
// give nothing to bounce back over.
TEST(ExportFrames, RangeAndStyleGiveTheListedFrames) {
  struct Case {
    int frames, start, end, style;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {4, -1, -1, 0, {0, 1, 2, 3}},
      {4, -1, -1, 2, {3, 2, 1, 0}},
      {4, -1, -1, 1, {0, 1, 2, 3, 2, 1}},
      {1, -1, -1, 1, {0}},
      {2, -1, -1, 1, {0, 1}},
      // The end is cut to the last frame; a start outside the frames is 0.
      {4, 2, 7, 0, {2, 3}},
      {4, 9, 2, 0, {0, 1, 2}},
      // An end before the start (but not 0) becomes the start.
      {5, 3, 1, 0, {3}},
      {5, 3, 1, 1, {3}},
      // An end of 0 before the start, or an unknown style: nothing.
      {5, 3, 0, 0, {}},
      {5, 3, 0, 2, {}},
      {4, -1, -1, 3, {}},
      {4, -1, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.start) + ".." +
                 std::to_string(c.end) + " style " + std::to_string(c.style));
    EXPECT_EQ(exportFrameRange(c.frames, c.start, c.end, c.style), c.expected);
  }
}

// The current frame 5 lies outside the custom range 1..3, so a still row returning {5} shows that
// still rows ignore the range. The sheet and animated rows all return the range in style 1, which
// is 1,2,3 and then 2.
TEST(ExportFrames, StillRowsTakeTheCurrentFrameAndSheetsTheRange) {
  AppDocument document(8, 8);
  document.setFrameCount(6, false);
  document.setCurrentFrame(5);
  document.customStartFrame = 1;
  document.customEndFrame = 3;
  document.animationStyle = 1;
  EXPECT_EQ(exportFrameList(exportFormatAt(0), document), std::vector<int>{5});
  EXPECT_EQ(exportFrameList(exportFormatAt(4), document), std::vector<int>{5});
  const std::vector<int> range = {1, 2, 3, 2};
  for (const int row : {1, 3, 5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(exportFrameList(exportFormatAt(row), document), range);
  }
}

TEST(ExportFormats, TheTableHoldsElevenRowsInOrder) {
  GrowArray<ExportFormat> table;
  // The table is emptied before it is filled, so the count stays 11 even though one row was
  // already there.
  table.add(ExportFormat());  // a caller's leftover is dropped
  buildExportFormatTable(table);
  struct Row {
    const char* extension;
    const char* name;
    bool animated, sheet, alpha;
    int codec;
  };
  const Row rows[] = {
      {"png", "PNG", false, false, true, 0},
      {"png", "PNG Sprite Sheet", false, true, true, 0},
      {"tiff", "TIFF", false, false, true, 0},
      {"tiff", "TIFF Sprite Sheet", false, true, true, 0},
      {"jpg", "JPEG", false, false, false, 0},
      {"jpg", "JPEG Sprite Sheet", false, true, false, 0},
      {"gif", "Animated GIF", true, false, false, 0},
      {"mov", "MOV Video", true, false, false, 1},
      {"mov", "MOV Video + Alpha", true, false, true, 5},
      {"mp4", "MP4 Video", true, false, false, 1},
      {"m4v", "M4V Video", true, false, false, 1},
  };
  ASSERT_EQ(table.count, 11);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(table[i].extension.getCString(), rows[i].extension);
    EXPECT_STREQ(table[i].displayName.getCString(), rows[i].name);
    EXPECT_EQ(table[i].animated, rows[i].animated);
    EXPECT_EQ(table[i].spriteSheet, rows[i].sheet);
    EXPECT_EQ(table[i].alpha, rows[i].alpha);
    EXPECT_EQ(int(table[i].codec), rows[i].codec);
  }
  // An index outside the table is the first row.
  for (const int outside : {-1, 11, 1000}) {
    EXPECT_STREQ(exportFormatAt(outside).displayName.getCString(), "PNG");
  }
}

}  // namespace
