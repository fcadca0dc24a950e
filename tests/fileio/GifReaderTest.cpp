#include <gtest/gtest.h>

#include <cstring>

#include "fileio/GifTestSupport.h"
#include "fileio/GiflibDecoder.h"
#include "platform/GifReader.h"
#include "std_core/ImageByteBudget.h"
#include "support/AllocationMeter.h"

using namespace qbtest;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
const std::vector<uint32_t> kTable = {kRed, kGreen, kBlue, kWhite};

constexpr uint32_t kClear = 0x00000000;  // transparent black, as 0xRRGGBBAA
uint32_t opaque(uint32_t rgb) { return (rgb << 8) | 0xFF; }

// A 2 x 2 still image of red, green, blue, white.
Bytes stillGif(const char* version = "89a") {
  return GifBuilder(2, 2, kTable, 0, version).image(0, 0, 2, 2, {0, 1, 2, 3}).trailer().bytes;
}

// Runs gifReaderDecodeLzw on image data (from the minimum code size byte) with
// an index buffer of `capacity`.
struct LzwRun {
  int64_t result = 0;
  std::vector<uint8_t> indices;
  int64_t consumed = 0;
};
LzwRun decodeLzw(const Bytes& data, int64_t capacity = 64) {
  GifLzwWorkBuffer work(capacity);
  const uint8_t* cursor = data.data();
  int64_t remaining = int64_t(data.size());
  int64_t written = 0;
  LzwRun run;
  run.result = gifReaderDecodeLzw(cursor, remaining, work.indices(), work.indicesEnd(), &written);
  run.indices.assign(work.indices(), work.indices() + written);
  run.consumed = cursor - data.data();
  EXPECT_EQ(remaining, int64_t(data.size()) - run.consumed);
  return run;
}

Bytes imageData(int minCodeSize, const Bytes& codes, size_t chunk = 255, bool terminator = true) {
  Bytes data = {uint8_t(minCodeSize)};
  const Bytes blocks = subBlocks(codes, chunk, terminator);
  data.insert(data.end(), blocks.begin(), blocks.end());
  return data;
}

}  // namespace

TEST(GifReader, ReadsVersions87aAnd89aOnly) {
  for (const char* version : {"87a", "89a"}) {
    const DecodedGif gif = decodeGif(stillGif(version));
    ASSERT_EQ(gif.canvases.size(), 1u) << version;
    EXPECT_EQ(canvasPixel(gif, 0, 0, 0), opaque(kRed));
    EXPECT_EQ(canvasPixel(gif, 0, 1, 0), opaque(kGreen));
    EXPECT_EQ(canvasPixel(gif, 0, 0, 1), opaque(kBlue));
    EXPECT_EQ(canvasPixel(gif, 0, 1, 1), opaque(kWhite));
    // No graphic control extension: no delay, so the caller keeps its rate.
    EXPECT_EQ(gif.time, 0.0);
  }
  EXPECT_TRUE(decodeGif(stillGif("89b")).canvases.empty());
  EXPECT_TRUE(decodeGif(stillGif("88a")).canvases.empty());
  Bytes short13 = stillGif();
  short13.resize(13);
  EXPECT_TRUE(decodeGif(short13).canvases.empty());
  EXPECT_TRUE(decodeGif({}).canvases.empty());
}

TEST(GifReader, TransparencyShowsTheFrameBefore) {
  // Frame 1 leaves pixel 1 transparent; frame 2 paints blue only at pixel 0.
  const Bytes file = GifBuilder(2, 1, kTable)
                         .control(1, 10, 3)
                         .image(0, 0, 2, 1, {0, 3})
                         .control(1, 20, 3)
                         .image(0, 0, 2, 1, {2, 3})
                         .trailer()
                         .bytes;
  const DecodedGif gif = decodeGif(file);
  ASSERT_EQ(gif.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(gif, 0, 0, 0), opaque(kRed));
  EXPECT_EQ(canvasPixel(gif, 0, 1, 0), kClear);
  EXPECT_EQ(canvasPixel(gif, 1, 0, 0), opaque(kBlue));
  EXPECT_EQ(canvasPixel(gif, 1, 1, 0), kClear);
  EXPECT_DOUBLE_EQ(gif.time, 0.3);
  EXPECT_EQ(gif.frameCount, 2);
}

TEST(GifReader, DisposalTwoClearsTheFrameRectangle) {
  // A 3 x 1 screen: frame 1 fills it, frame 2 covers pixel 1 and is disposed
  // to transparent black (it has a transparent index); frame 3 is all
  // transparent, so it shows what the disposals left.
  const Bytes file = GifBuilder(3, 1, kTable)
                         .image(0, 0, 3, 1, {0, 0, 0})
                         .control(2, 0, 3)
                         .image(1, 0, 1, 1, {1})
                         .control(0, 0, 3)
                         .image(0, 0, 3, 1, {3, 3, 3})
                         .trailer()
                         .bytes;
  const DecodedGif gif = decodeGif(file);
  ASSERT_EQ(gif.canvases.size(), 3u);
  EXPECT_EQ(canvasPixel(gif, 1, 1, 0), opaque(kGreen));
  EXPECT_EQ(canvasPixel(gif, 2, 0, 0), opaque(kRed));
  EXPECT_EQ(canvasPixel(gif, 2, 1, 0), kClear);
  EXPECT_EQ(canvasPixel(gif, 2, 2, 0), opaque(kRed));
}

TEST(GifReader, DisposalTwoWithoutTransparencyFillsWithTheBackground) {
  const Bytes file = GifBuilder(2, 1, kTable, /*background*/ 2)
                         .control(2, 0)
                         .image(0, 0, 2, 1, {0, 1})
                         .control(0, 0, 3)
                         .image(0, 0, 2, 1, {3, 3})
                         .trailer()
                         .bytes;
  const DecodedGif gif = decodeGif(file);
  ASSERT_EQ(gif.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(gif, 1, 0, 0), opaque(kBlue));
  EXPECT_EQ(canvasPixel(gif, 1, 1, 0), opaque(kBlue));
}

TEST(GifReader, DisposalThreeRestoresTheCanvasTheFrameWasDrawnOnto) {
  // First frame with disposal 3: nothing saved yet, the whole canvas clears
  // (to transparent black, as the frame has a transparent index).
  {
    const Bytes file = GifBuilder(2, 1, kTable)
                           .control(3, 0, 3)
                           .image(0, 0, 1, 1, {0})
                           .control(0, 0, 3)
                           .image(0, 0, 2, 1, {3, 3})
                           .trailer()
                           .bytes;
    const DecodedGif gif = decodeGif(file);
    ASSERT_EQ(gif.canvases.size(), 2u);
    EXPECT_EQ(canvasPixel(gif, 0, 0, 0), opaque(kRed));
    EXPECT_EQ(canvasPixel(gif, 1, 0, 0), kClear);
  }
  // red (keep), green over pixel 1 (disposal 2 to transparent), blue over
  // pixel 0 (disposal 3): after the blue frame the canvas is the one blue was
  // drawn onto, red and a cleared pixel 1, not the green frame before its
  // disposal.
  {
    const Bytes file = GifBuilder(2, 1, kTable)
                           .control(1, 0)
                           .image(0, 0, 2, 1, {0, 0})
                           .control(2, 0, 3)
                           .image(1, 0, 1, 1, {1})
                           .control(3, 0)
                           .image(0, 0, 1, 1, {2})
                           .control(0, 0, 3)
                           .image(0, 0, 2, 1, {3, 3})
                           .trailer()
                           .bytes;
    const DecodedGif gif = decodeGif(file);
    ASSERT_EQ(gif.canvases.size(), 4u);
    EXPECT_EQ(canvasPixel(gif, 2, 0, 0), opaque(kBlue));
    EXPECT_EQ(canvasPixel(gif, 3, 0, 0), opaque(kRed));
    EXPECT_EQ(canvasPixel(gif, 3, 1, 0), kClear);
  }
}

TEST(GifReader, InterlacedFrameEqualsItsTwin) {
  // 3 x 11 rows so every pass holds rows: file order 0, 8, 4, 2, 6, 10, 1, 3, ...
  const int w = 3, h = 11;
  std::vector<int> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = y % 4;
  std::vector<int> plain, interlaced;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plain.push_back((rows[y] + x) % 4);
  for (int start : {0, 4, 2, 1}) {
    const int step = start == 0 ? 8 : (start == 4 ? 8 : (start == 2 ? 4 : 2));
    for (int y = start; y < h; y += step)
      for (int x = 0; x < w; ++x) interlaced.push_back((rows[y] + x) % 4);
  }
  const DecodedGif a = decodeGif(GifBuilder(w, h, kTable).image(0, 0, w, h, plain).trailer().bytes);
  const DecodedGif b =
      decodeGif(GifBuilder(w, h, kTable).image(0, 0, w, h, interlaced, {}, true).trailer().bytes);
  ASSERT_EQ(a.canvases.size(), 1u);
  ASSERT_EQ(b.canvases.size(), 1u);
  EXPECT_EQ(a.canvases[0], b.canvases[0]);
}

TEST(GifReader, EndOfDataDecidesWhetherAFrameIsDelivered) {
  // Data ending with the terminator but no end code is delivered.
  GifBuilder noEnd(2, 1, kTable);
  noEnd.descriptor(0, 0, 2, 1).append({2}).append(subBlocks(literalLzwCodes({0, 1}, 2, false)));
  EXPECT_EQ(decodeGif(noEnd.trailer().bytes).canvases.size(), 1u);

  // An end code followed by more data sub-blocks is delivered too, as other
  // decoders show it: the extra sub-blocks are stepped over, and the frame
  // after them follows.
  GifBuilder moreData(2, 1, kTable);
  Bytes blocks = subBlocks(literalLzwCodes({0, 1}, 2, true), 255, false);
  blocks.insert(blocks.end(), {1, 0x55, 2, 0x66, 0x77, 0});
  moreData.descriptor(0, 0, 2, 1).append({2}).append(blocks);
  moreData.image(0, 0, 2, 1, {2, 3});
  const DecodedGif extra = decodeGif(moreData.trailer().bytes);
  ASSERT_EQ(extra.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(extra, 0, 0, 0), opaque(kRed));
  EXPECT_EQ(canvasPixel(extra, 0, 1, 0), opaque(kGreen));
  EXPECT_EQ(canvasPixel(extra, 1, 1, 0), opaque(kWhite));
  const GiflibDecoded theirs = decodeWithGiflib(moreData.bytes);
  EXPECT_EQ(theirs.frames.size(), 2u);
}

// Files that end without their trailer, or even without the last block
// terminator, still show every frame whose pixels all arrived.
TEST(GifReader, FilesEndingEarlyShowEveryCompleteFrame) {
  GifBuilder builder(2, 1, kTable);
  builder.control(0, 5).image(0, 0, 2, 1, {0, 1}).control(0, 5).image(0, 0, 2, 1, {2, 3});
  const Bytes noTrailer = builder.bytes;
  const Bytes noTerminator(noTrailer.begin(), noTrailer.end() - 1);
  for (const Bytes* file : {&noTrailer, &noTerminator}) {
    const DecodedGif gif = decodeGif(*file);
    ASSERT_EQ(gif.canvases.size(), 2u);
    EXPECT_EQ(canvasPixel(gif, 1, 0, 0), opaque(kBlue));
    EXPECT_EQ(canvasPixel(gif, 1, 1, 0), opaque(kWhite));
    EXPECT_DOUBLE_EQ(gif.time, 0.1);
  }
}

// Disposal 2 fills with the background entry of the global table, which
// the screen's background index names, not with the frame's own table.
TEST(GifReader, DisposalTwoFillsWithTheGlobalBackground) {
  const std::vector<uint32_t> local = {kBlue, kWhite, kBlue, kWhite};
  GifBuilder gif(2, 1, kTable, 1);  // background: green of the global table
  gif.control(2, 0).image(0, 0, 1, 1, {0}, local).control(0, 0).image(1, 0, 1, 1, {3});
  const DecodedGif decoded = decodeGif(gif.trailer().bytes);
  ASSERT_EQ(decoded.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(decoded, 0, 0, 0), opaque(kBlue));
  EXPECT_EQ(canvasPixel(decoded, 1, 0, 0), opaque(kGreen));
  // Without a global table the frame's table still gives the colour.
  GifBuilder noGlobal(2, 1, {}, 1);
  noGlobal.control(2, 0).image(0, 0, 1, 1, {0}, local).control(0, 0).image(1, 0, 1, 1, {3}, local);
  const DecodedGif second = decodeGif(noGlobal.trailer().bytes);
  ASSERT_EQ(second.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(second, 1, 0, 0), opaque(kWhite));
}

TEST(GifReader, TruncatedFileDeliversTheFramesBeforeTheCut) {
  GifBuilder builder(4, 4, kTable);
  std::vector<int> pixels(16, 1);
  builder.control(0, 5).image(0, 0, 4, 4, pixels).control(0, 5).image(0, 0, 4, 4, pixels);
  const size_t thirdStart = builder.bytes.size();
  builder.control(0, 5).image(0, 0, 4, 4, pixels).trailer();
  const Bytes whole = builder.bytes;
  EXPECT_EQ(decodeGif(whole).canvases.size(), 3u);
  // Cut inside the third frame's image data.
  const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(thirdStart + 8 + 10 + 3));
  const DecodedGif gif = decodeGif(cut);
  EXPECT_EQ(gif.canvases.size(), 2u);
  EXPECT_DOUBLE_EQ(gif.time, 0.1);
  EXPECT_EQ(gif.frameCount, -3);  // three descriptors, no trailer
}

TEST(GifReader, FrameCountIsKnownBeforeTheFirstCallbackAndTheCallbackCanStop) {
  GifBuilder builder(1, 1, kTable);
  for (int i = 0; i < 5; ++i) builder.image(0, 0, 1, 1, {i % 4});
  const Bytes file = builder.trailer().bytes;
  GifReaderState state;
  state.data = file.data();
  state.size = int64_t(file.size());
  std::vector<int64_t> seenCounts;
  state.callback = [&](unsigned char*, int, int) {
    seenCounts.push_back(state.frameCount);
    if (seenCounts.size() == 2) state.stopRequested = true;
  };
  gifReaderLoad(state);
  EXPECT_EQ(seenCounts, (std::vector<int64_t>{5, 5}));
  EXPECT_EQ(state.framesDelivered, 2);
}

TEST(GifReader, HostileSizesAndIndices) {
  // A 65535 x 65535 screen would need two canvases of 17 GB: nothing.
  EXPECT_TRUE(decodeGif(GifBuilder(65535, 65535, kTable).image(0, 0, 1, 1, {0}).trailer().bytes)
                  .canvases.empty());
  // A screen of width 0 delivers nothing.
  EXPECT_TRUE(decodeGif(GifBuilder(0, 4, kTable).image(0, 0, 1, 1, {0}).trailer().bytes)
                  .canvases.empty());
  // A 1 x 1 screen with a frame too large to hold indices for.
  EXPECT_TRUE(decodeGif(GifBuilder(1, 1, kTable).image(0, 0, 65535, 65535, {0}).trailer().bytes)
                  .canvases.empty());

  // A small file claiming a frame of 16000 x 16000 (within the image limit)
  // still paints the few pixels its data holds.
  {
    const DecodedGif big =
        decodeGif(GifBuilder(4, 1, kTable).image(0, 0, 16000, 16000, {0, 1, 2}).trailer().bytes);
    ASSERT_EQ(big.canvases.size(), 1u);
    EXPECT_EQ(canvasPixel(big, 0, 2, 0), opaque(kBlue));
    EXPECT_EQ(canvasPixel(big, 0, 3, 0), kClear);
  }

  // A frame reaching past the screen on both sides is clipped; indices past
  // the two-entry local table leave the canvas transparent; a background index
  // beyond the table fills with transparent black.
  const Bytes file = GifBuilder(3, 2, {}, /*background*/ 200)
                         .image(1, 1, 3, 2, {0, 1, 3, 0, 0, 0}, {kRed, kGreen})
                         .control(2, 0)
                         .image(0, 0, 1, 1, {2}, {kRed, kGreen})
                         .image(65534, 65534, 2, 2, {0, 0, 0, 0}, {kRed, kGreen})
                         .trailer()
                         .bytes;
  const DecodedGif gif = decodeGif(file);
  ASSERT_EQ(gif.canvases.size(), 3u);
  EXPECT_EQ(gif.width, 3);
  EXPECT_EQ(gif.height, 2);
  EXPECT_EQ(canvasPixel(gif, 0, 0, 1), kClear);
  EXPECT_EQ(canvasPixel(gif, 0, 1, 1), opaque(kRed));
  EXPECT_EQ(canvasPixel(gif, 0, 2, 1), opaque(kGreen));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(canvasPixel(gif, 0, x, 0), kClear);
  EXPECT_EQ(canvasPixel(gif, 1, 0, 0), kClear);  // index 2 beyond the table
  EXPECT_EQ(gif.canvases[2], gif.canvases[1]);   // disposed to transparent black; off-screen frame
}

TEST(GifReader, UserInputFlagKeepsTheStoredDelay) {
  const Bytes file = GifBuilder(1, 1, kTable)
                         .control(0, 50, -1, /*user input*/ 2)
                         .image(0, 0, 1, 1, {0})
                         .trailer()
                         .bytes;
  EXPECT_DOUBLE_EQ(decodeGif(file).time, 0.5);
}

TEST(GifReader, ShortDataLeavesTheRestOfTheFrameUntouched) {
  // Frame 2 holds only two of its four indices: its other pixels keep frame 1.
  GifBuilder builder(2, 2, kTable);
  builder.image(0, 0, 2, 2, {0, 0, 0, 0});
  builder.descriptor(0, 0, 2, 2).append({2}).append(subBlocks(literalLzwCodes({1, 2}, 2, true)));
  const DecodedGif gif = decodeGif(builder.trailer().bytes);
  ASSERT_EQ(gif.canvases.size(), 2u);
  EXPECT_EQ(canvasPixel(gif, 1, 0, 0), opaque(kGreen));
  EXPECT_EQ(canvasPixel(gif, 1, 1, 0), opaque(kBlue));
  EXPECT_EQ(canvasPixel(gif, 1, 0, 1), opaque(kRed));
  EXPECT_EQ(canvasPixel(gif, 1, 1, 1), opaque(kRed));
}

TEST(GifReaderLzw, ResultCodes) {
  const Bytes codes = literalLzwCodes({0, 1, 2, 3}, 2, true);
  struct Case {
    const char* name;
    Bytes data;
    int64_t result;
  };
  Bytes moreBlocks = imageData(2, codes, 255, false);
  moreBlocks.insert(moreBlocks.end(), {1, 0x00, 0});
  Bytes cutInside = imageData(2, literalLzwCodes(std::vector<int>(40, 1), 2, true), 3);
  cutInside.resize(9);
  // Clear (4), then 7 at three bits while the next free entry is 5.
  const Bytes tooHigh = imageData(2, {uint8_t(4 | (7 << 3))});
  const std::vector<Case> cases = {
      {"end code then terminator", imageData(2, codes), 1},
      {"terminator without end code", imageData(2, literalLzwCodes({0, 1}, 2, false)), 0},
      {"end code then more data", moreBlocks, -1},
      {"first code not clear", imageData(2, {0x01, 0x00}), -2},
      {"code size 1", imageData(1, codes), -3},
      {"code size 9", imageData(9, codes), -3},
      {"three bytes", {2, 1, 4}, -4},
      {"empty first sub-block", {2, 0, 0, 0}, -4},
      {"file ends inside the data", cutInside, -4},
      {"sub-block longer than the file", {2, 200, 4, 0}, -4},
      {"code above the next free entry", tooHigh, -5},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeLzw(c.data).result, c.result) << c.name;
  const LzwRun ok = decodeLzw(imageData(2, codes));
  EXPECT_EQ(ok.indices, (std::vector<uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(ok.consumed, int64_t(imageData(2, codes).size()));
}

TEST(GifReaderLzw, CompressedStringsAndTheIndexBufferEnd) {
  // Hand-made codes with m = 2 (clear 4, end 5): clear, 1, 6, 6, end.
  // 1 -> "1"; 6 is the entry being built (KwKwK) -> "11"; entry 6 = "11"
  // is then known -> "11". Codes are 3 bits until the next free entry
  // reaches 7, then 4 bits.
  const int codes[][2] = {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {5, 4}};
  Bytes packed;
  uint32_t bits = 0;
  int count = 0;
  for (const auto& c : codes) {
    bits |= uint32_t(c[0]) << count;
    count += c[1];
  }
  for (; count > 0; count -= 8, bits >>= 8) packed.push_back(uint8_t(bits));
  const LzwRun run = decodeLzw(imageData(2, packed));
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.indices, (std::vector<uint8_t>{1, 1, 1, 1, 1}));

  // With room for 4 indices, the string that would end past the buffer is
  // not written, nor anything after it; the data is still read to its end.
  const LzwRun clipped = decodeLzw(imageData(2, packed), 4);
  EXPECT_EQ(clipped.result, 1);
  EXPECT_EQ(clipped.indices, (std::vector<uint8_t>{1, 1, 1}));
}

// The canvases are what a GIF's screen costs: with a budget they are taken
// before they are allocated, and a 43-byte file announcing a 16384 x 16384
// screen is refused while the reader holds little.
TEST(GifReaderMemory, ScreensOverTheBudgetAreRefusedBeforeAllocating) {
  const Bytes huge = GifBuilder(16384, 16384, {kRed, kBlue}).image(0, 0, 1, 1, {1}).trailer().bytes;
  EXPECT_LE(huge.size(), 43u);
  ImageByteBudget budget(uint64_t(256) << 20);
  AllocationMeter meter;
  GifReaderState state;
  state.data = huge.data();
  state.size = int64_t(huge.size());
  state.budget = &budget;
  int delivered = 0;
  state.callback = [&](unsigned char*, int, int) { ++delivered; };
  gifReaderLoad(state);
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(budget.exceeded());
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_LT(meter.peak(), uint64_t(1) << 20);
}

// One canvas when no frame restores the previous picture, two when one
// does; a caller that keeps every frame pays for each before it gets it, a
// caller that consumes them one by one does not.
TEST(GifReaderMemory, CanvasesAndKeptFramesAreCharged) {
  constexpr int kSide = 512;
  constexpr uint64_t kCanvas = uint64_t(kSide) * kSide * 4;
  GifBuilder plain(kSide, kSide, {kRed, kBlue});
  GifBuilder restoring(kSide, kSide, {kRed, kBlue});
  for (int i = 0; i < 40; ++i) {
    plain.control(2, 1).image(i, i, 2, 2, {1, 1, 1, 1});
    restoring.control(i == 20 ? 3 : 1, 1).image(i, i, 2, 2, {1, 1, 1, 1});
  }
  plain.trailer();
  restoring.trailer();

  struct Case {
    const char* what;
    const Bytes* file;
    bool keeps;
    uint64_t limit;
    int delivered;
    bool exceeded;
  } cases[] = {
      {"one canvas", &plain.bytes, false, kCanvas, 40, false},
      {"two canvases needed", &restoring.bytes, false, kCanvas, 0, true},
      {"two canvases", &restoring.bytes, false, 2 * kCanvas, 40, false},
      {"every frame kept", &plain.bytes, true, 41 * kCanvas, 40, false},
      {"room for three kept frames", &plain.bytes, true, 4 * kCanvas, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageByteBudget budget(c.limit);
    GifReaderState state;
    state.data = c.file->data();
    state.size = int64_t(c.file->size());
    state.budget = &budget;
    state.keepsFrames = c.keeps;
    int delivered = 0;
    state.callback = [&](unsigned char*, int, int) { ++delivered; };
    AllocationMeter meter;
    gifReaderLoad(state);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(budget.exceeded(), c.exceeded);
    // What stays taken is the kept frames'; the canvases are given back.
    EXPECT_EQ(budget.held(), c.keeps ? uint64_t(delivered) * kCanvas : 0u);
    if (AllocationMeter::available() && !c.exceeded) {
      const uint64_t canvases = c.file == &plain.bytes ? kCanvas : 2 * kCanvas;
      EXPECT_LT(meter.peak(), canvases + kCanvas / 4);
    }
  }
}

// Restoring copies only what changed since the canvases last agreed; the
// pictures are those of a plain full copy (Qt's reader agrees).
TEST(GifReaderMemory, RestoringAfterManyFramesGivesThePictureBefore) {
  GifBuilder gif(6, 4, {kRed, kGreen, kBlue, kWhite});
  gif.control(1, 0).image(0, 0, 6, 4, std::vector<int>(24, 0));
  gif.control(1, 0).image(1, 1, 2, 2, {1, 1, 1, 1});
  gif.control(3, 0).image(3, 0, 3, 3, std::vector<int>(9, 2));
  gif.control(3, 0).image(0, 2, 2, 2, {3, 3, 3, 3});
  gif.control(1, 0).image(5, 3, 1, 1, {2});
  gif.trailer();
  const DecodedGif ours = decodeGif(gif.bytes);
  const QtDecodedGif qt = decodeWithQt(gif.bytes);
  ASSERT_EQ(ours.canvases.size(), 5u);
  ASSERT_EQ(qt.frames.size(), 5u);
  for (size_t f = 0; f < 5; ++f) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const QRgb q = qt.frames[f].pixel(x, y);
        const uint32_t expected =
            (uint32_t(qRed(q)) << 24) | (uint32_t(qGreen(q)) << 16) | (uint32_t(qBlue(q)) << 8) | 255;
        EXPECT_EQ(canvasPixel(ours, f, x, y), expected) << "frame " << f << " at " << x << "," << y;
      }
  }
  // The last frame shows the second frame's picture with its own pixel.
  EXPECT_EQ(canvasPixel(ours, 4, 1, 1), opaque(kGreen));
  EXPECT_EQ(canvasPixel(ours, 4, 4, 0), opaque(kRed));
  EXPECT_EQ(canvasPixel(ours, 4, 0, 3), opaque(kRed));
  EXPECT_EQ(canvasPixel(ours, 4, 5, 3), opaque(kBlue));
}
