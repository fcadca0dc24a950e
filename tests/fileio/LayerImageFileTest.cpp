#include <gtest/gtest.h>

// The content-size query and the frame-size limit are in zstd's advanced
// section; Debian's shared library exports them.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/LayerImageFile.h"
#include "fileio/KfizFixtures.h"
#include "std_core/ImageByteBudget.h"
#include "support/AllocationMeter.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes rawHeader(uint32_t width, uint32_t height) { return rawImageHeader(width, height); }

Bytes oneShot(const Bytes& content, int level = 5) {
  Bytes frame(ZSTD_compressBound(content.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), content.data(), content.size(), level));
  return frame;
}

// Streaming compression with the given switches; content size and checksum
// flags as asked.
Bytes streamed(const Bytes& content, bool contentSize, bool checksum) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, contentSize ? 1 : 0);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  Bytes frame(ZSTD_compressBound(content.size()) + 64);
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  ZSTD_outBuffer out{frame.data(), frame.size(), 0};
  while (ZSTD_compressStream2(context, &out, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(context);
  frame.resize(out.pos);
  return frame;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A structurally sound frame whose header declares contentSize while its one
// raw block holds the given bytes.
Bytes frameDeclaring(uint64_t contentSize, const Bytes& block) {
  Bytes frame = {0x28, 0xB5, 0x2F, 0xFD, 0xE0};  // magic; 8-byte size, single segment
  for (int i = 0; i < 8; ++i) frame.push_back(uint8_t(contentSize >> (8 * i)));
  const uint32_t header = uint32_t(block.size()) << 3 | 1;  // raw, last
  for (int i = 0; i < 3; ++i) frame.push_back(uint8_t(header >> (8 * i)));
  return concat(frame, block);
}

struct Outcome {
  bool loaded = false;
  IntImage image;
  std::string printed;
};

// What the reader gives for the bytes of a ".kfiz" file.
Outcome decoded(const Bytes& bytes) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  outcome.loaded = decodeCompressedLayerImage(bytes.data(), bytes.size(), &outcome.image);
  outcome.printed = testing::internal::GetCapturedStdout();
  return outcome;
}

// The same read done in one piece: decompress the whole content, then parse.
Outcome decodedInOnePiece(const Bytes& bytes) {
  Outcome outcome;
  const unsigned long long size = ZSTD_findDecompressedSize(bytes.data(), bytes.size());
  if (size == 0 || size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) {
    ADD_FAILURE() << "only for frames with a content size";
    return outcome;
  }
  Bytes content(size);
  const size_t result = ZSTD_decompress(content.data(), content.size(), bytes.data(), bytes.size());
  if (result != size) {
    outcome.printed = std::string("error decoding zstd: ") + ZSTD_getErrorName(result) + "\n";
    return outcome;
  }
  outcome.loaded = decodeRawImage(content.data(), content.size(), &outcome.image);
  return outcome;
}

}  // namespace

TEST(LayerImageFile, NamesCountFromTheCounter) {
  int32_t counter = 0;
  EXPECT_EQ(makeImageFileName("image_", "", counter), "image_0");
  EXPECT_EQ(makeImageFileName("image_", "", counter), "image_1");
  EXPECT_EQ(makeImageFileName("image_", "", counter), "image_2");
  EXPECT_EQ(counter, 3);
  counter = -4;
  EXPECT_EQ(makeImageFileName("p", "_s", counter), "p-4_s");
}

TEST(LayerImageFile, WritesOneLevelFiveFrameOfTheRawImageAndReadsItBack) {
  TempFolder folder;
  const IntImage image = patternImage(37, 21, RGBA, D8);
  bool written = false;
  EXPECT_EQ(writeLayerImageFile(folder.root().string() + "/", "image_0", image, &written),
            "image_0.kfiz");
  EXPECT_TRUE(written);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.root()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"image_0.kfiz"});

  const Bytes file = readFileBytes(folder.path("image_0.kfiz"));
  const Bytes raw = encodeRawImage(image);
  ASSERT_EQ(raw.size(), 20u + 37 * 21 * 4);
  EXPECT_EQ(ZSTD_findFrameCompressedSize(file.data(), file.size()), file.size());
  EXPECT_EQ(ZSTD_getFrameContentSize(file.data(), file.size()), raw.size());
  ZSTD_frameHeader header;
  ASSERT_EQ(ZSTD_getFrameHeader(&header, file.data(), file.size()), 0u);
  EXPECT_EQ(header.checksumFlag, 0u);
  EXPECT_EQ(file, oneShot(raw));
  Bytes content(raw.size());
  ASSERT_EQ(ZSTD_decompress(content.data(), content.size(), file.data(), file.size()), raw.size());
  EXPECT_EQ(std::string(content.begin(), content.begin() + 12), "RGBA8XXXXXXX");
  EXPECT_EQ(content, raw);

  IntImage loaded(2, 2, RGB, D16);
  EXPECT_TRUE(readLayerImageFile(folder.root().string() + "/", "image_0.kfiz", &loaded));
  EXPECT_TRUE(sameImage(loaded, image));
  EXPECT_EQ(fs::directory_iterator(folder.root())->path().filename(), "image_0.kfiz");
}

TEST(LayerImageFile, ReadingTakesTheRoadOfTheExtension) {
  TempFolder sandbox;
  const std::string folder = sandbox.path("work") + "/";
  fs::create_directory(folder);
  const IntImage image = patternImage(9, 7, RGBA, D8);
  const Bytes frame = oneShot(encodeRawImage(image));
  writeFileBytes(folder + "IMAGE_0.KFIZ", frame);
  writeFileBytes(sandbox.path("x.kfiz"), frame);
  fs::create_directory(folder + "a");
  writeFileBytes(folder + "a/b.kfiz", frame);
  ASSERT_TRUE(saveImageFile(folder + "picture.png", &image, nullptr, 100));
  writeText(folder + "junk.kfiz", "these bytes are no zstd frame");
  writeFileBytes(folder + "stream.kfiz", streamed(encodeRawImage(image), false, false));
  writeText(folder + "empty.kfiz", "");
  writeFileBytes(folder + "huge.kfiz", frameDeclaring(uint64_t(1) << 40, rawHeader(4, 4)));
  writeFileBytes(folder + "giant.kfiz", oneShot(rawHeader(60000, 60000)));

  struct Case {
    std::string name;
    bool loaded;
    std::string printed;
  } cases[] = {
      {"IMAGE_0.KFIZ", true, ""},
      {"picture.png", true, ""},
      {"junk.kfiz", false, "error decoding zstd: file was not compressed by zstd\n"},
      {"stream.kfiz", false, "error decoding zstd: zstd file size unknown\n"},
      {"empty.kfiz", false, ""},
      {"missing.kfiz", false, ""},
      {"../x.kfiz", false, ""},
      {sandbox.path("x.kfiz"), false, ""},
      {"a/b.kfiz", false, ""},
      {"giant.kfiz", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntImage loaded = filledImage(1, 1, RGBA, D8, {1, 2, 3, 4});
    testing::internal::CaptureStdout();
    EXPECT_EQ(readLayerImageFile(folder, c.name, &loaded), c.loaded);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    if (c.loaded) {
      EXPECT_TRUE(sameImage(loaded, image));
    } else {
      EXPECT_TRUE(sameImage(loaded, filledImage(1, 1, RGBA, D8, {1, 2, 3, 4})));
    }
  }
  // A size beyond any layer image is refused with a line of its own.
  IntImage loaded;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(readLayerImageFile(folder, "huge.kfiz", &loaded));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("error decoding zstd: "), std::string::npos);
  EXPECT_EQ(loaded.data, nullptr);

  for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
    EXPECT_NE(entry.path().extension(), ".kfi") << entry.path();
}

// Decoding block by block into the image gives what decoding the whole
// content at once gives, and the content must be exactly the image its
// header announces: more or fewer bytes are damage.
TEST(LayerImageFile, TheContentIsExactlyTheImageItAnnounces) {
  const IntImage image = patternImage(16, 5, RGBA, D8);
  const Bytes raw = encodeRawImage(image);
  const Bytes headerOnly(raw.begin(), raw.begin() + 20);
  const Bytes pixels(raw.begin() + 20, raw.end());
  Bytes corrupt = streamed(raw, true, true);
  corrupt[corrupt.size() - 1] ^= 0x55;  // the checksum
  const Bytes fewerPixels(raw.begin(), raw.end() - 7);
  const std::string damage = "error decoding zstd: ";
  const struct Case {
    const char* what;
    Bytes frame;
    bool loads;
    std::string printed;  // a line starting with damage stands for any such line
  } cases[] = {
      {"level 19", oneShot(raw, 19), true, ""},
      {"with a checksum", streamed(raw, true, true), true, ""},
      {"header and pixels in two frames", concat(oneShot(headerOnly), oneShot(pixels)), true, ""},
      {"many small blocks", handMadeFrame(raw.size(), raw, 0), true, ""},
      {"bytes after the pixels", oneShot(concat(raw, Bytes(1000, 9))), false, damage},
      {"missing pixels", oneShot(fewerPixels), false, damage},
      {"header cut short", oneShot(Bytes(raw.begin(), raw.begin() + 15)), false, ""},
      {"wrong tag", oneShot(concat(Bytes{'r'}, Bytes(raw.begin() + 1, raw.end()))), false, ""},
      {"zero width", oneShot(rawHeader(0, 3)), false, ""},
      {"checksum damaged", corrupt, false,
       damage + ZSTD_getErrorName(size_t(-ZSTD_error_checksum_wrong)) + "\n"},
      {"declared size too large", frameDeclaring(raw.size() + 8, raw), false, damage},
      {"declared size too small", frameDeclaring(raw.size() - 8, raw), false, damage},
      {"file ends inside the frame", Bytes(corrupt.begin(), corrupt.end() - 9), false, damage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome got = decoded(c.frame);
    EXPECT_EQ(got.loaded, c.loads);
    if (c.printed == damage) {
      EXPECT_EQ(got.printed.rfind(damage, 0), 0u) << got.printed;
      EXPECT_EQ(got.printed.find('\n'), got.printed.size() - 1) << got.printed;
    } else {
      EXPECT_EQ(got.printed, c.printed);
    }
    if (c.loads) {
      const Outcome expected = decodedInOnePiece(c.frame);
      ASSERT_TRUE(expected.loaded);
      EXPECT_TRUE(sameImage(got.image, expected.image));
      EXPECT_TRUE(sameImage(got.image, image));
    }
  }
}

// Small files that announce a gigabyte: each is refused while the reader
// holds little, the content it announces never allocated.
TEST(LayerImageFile, SmallFilesAnnouncingHugeContentAreRefusedHoldingLittle) {
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  const Bytes onePixel = concat(rawHeader(1, 1), Bytes{1, 2, 3, 4});
  const struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      // 32 KB: a 1 x 1 image followed by a gigabyte of repeated bytes.
      {"1 x 1 image, a gigabyte of content", handMadeFrame(kGiB, onePixel, kGiB - 24)},
      {"the same with a wrong checksum", handMadeFrame(kGiB, onePixel, kGiB - 24, 255, true)},
      // 37 bytes announcing a gigabyte its blocks cannot hold.
      {"a gigabyte announced, the blocks cut off", handMadeFrame(kGiB, onePixel, 0, 255, false, false)},
      {"a 16384 x 16384 image cut off after its header",
       handMadeFrame(20 + kGiB, rawHeader(16384, 16384), 0, 255, false, false)},
      // 24 bytes of content in a frame asking for a 1 GiB window.
      {"a window larger than the content",
       concat(Bytes{0x28, 0xB5, 0x2F, 0xFD, 0x80, 20 << 3, 24, 0, 0, 0, 24 << 3 | 1, 0, 0},
              onePixel)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.file.size(), 40000u);
    AllocationMeter meter;
    const Outcome got = decoded(c.file);
    EXPECT_FALSE(got.loaded);
    EXPECT_EQ(got.printed.rfind("error decoding zstd: ", 0), 0u) << got.printed;
    EXPECT_LT(meter.peak(), uint64_t(1) << 20);
    // With a budget, nothing stays taken.
    ImageByteBudget budget(uint64_t(4) << 30);
    IntImage ignored;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(decodeCompressedLayerImage(c.file.data(), c.file.size(), &ignored, &budget));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(budget.held(), 0u);
  }
  if (!AllocationMeter::available()) GTEST_SKIP() << "no allocation hooks in this build";
}

TEST(LayerImageFile, FailuresToCompressOrWriteAreReported) {
  const Bytes raw = encodeRawImage(patternImage(8, 8, RGBA, D8));
  Bytes frame;
  uint8_t tiny[1];
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compressLayerImage(raw, frame, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("error compressing zstd: ") +
                ZSTD_getErrorName(ZSTD_compress(tiny, 1, raw.data(), raw.size(), 5)) +
                " \n");

  TempFolder sandbox;
  bool written = true;
  EXPECT_EQ(writeLayerImageFile(sandbox.path("missing") + "/", "image_3",
                                patternImage(8, 8, RGBA, D8), &written),
            "image_3.kfiz");
  EXPECT_FALSE(written);
  EXPECT_TRUE(fs::is_empty(sandbox.root()));
}

TEST(LayerImageFile, BlankImagesHaveAFormAnyZstdDecoderReads) {
  // The blank form decodes, through zstd's own one-shot decoder and through
  // ours, to the raw image of a transparent picture, and is recognised with
  // its size; sizes around the 128 KiB block (and a header-only content)
  // included.
  struct Size {
    uint32_t width, height;
  };
  for (const Size s : {Size{1, 1}, Size{7, 3}, Size{128, 256}, Size{129, 255}, Size{300, 220}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    const IntImage transparent = filledImage(int(s.width), int(s.height), RGBA, D8, {0, 0, 0, 0});
    const Bytes raw = encodeRawImage(transparent);
    const Bytes frame = blankLayerImageFrame(s.width, s.height);
    EXPECT_LE(frame.size(), 37 + 4 * (raw.size() / 131072 + 1));
    Bytes decoded(raw.size() + 1);
    decoded.resize(ZSTD_decompress(decoded.data(), decoded.size(), frame.data(), frame.size()));
    EXPECT_EQ(decoded, raw);
    IntImage ours;
    ASSERT_TRUE(decodeCompressedLayerImage(frame.data(), frame.size(), &ours));
    EXPECT_TRUE(sameImage(ours, transparent));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(blankLayerImageSize(frame.data(), frame.size(), &width, &height));
    EXPECT_EQ(width, s.width);
    EXPECT_EQ(height, s.height);
    // The usual compression of the same content (compressed blocks once
    // there is something to compress) is decoded, not recognised.
    const Bytes usual = oneShot(raw);
    if (raw.size() > 1024) EXPECT_FALSE(blankLayerImageSize(usual.data(), usual.size(), &width, &height));
  }

  // Anything that is not exactly a blank image is decoded as usual.
  const Bytes good = blankLayerImageFrame(300, 220);
  const size_t firstRun = 6 + 8 + 3 + 20 + 3;  // the first zero run's byte
  ASSERT_EQ(good[firstRun], 0);
  Bytes painted = good;
  painted[firstRun] = 1;
  Bytes headerOnly = good;
  headerOnly.resize(6 + 8 + 3 + 20);
  headerOnly[6 + 8] |= 1;  // the header block made the last
  const Bytes tooLarge = blankLayerImageFrame(70000, 70000);  // over the pixel limit
  Bytes wrongTag = good;
  wrongTag[6 + 8 + 3] = 'X';
  const Bytes trailing = concat(good, Bytes{0});
  const Bytes checksummed = streamed(encodeRawImage(filledImage(4, 4, RGBA, D8, {0, 0, 0, 0})), true, true);
  uint32_t width = 0, height = 0;
  for (const Bytes* bytes :
       std::vector<const Bytes*>{&painted, &headerOnly, &tooLarge, &wrongTag, &trailing, &checksummed})
    EXPECT_FALSE(blankLayerImageSize(bytes->data(), bytes->size(), &width, &height));
  EXPECT_FALSE(blankLayerImageSize(good.data(), good.size() - 1, &width, &height));
}
