#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/DocumentFile.h"
#include "fileio/FolderArchive.h"
#include "fileio/LayerImageFile.h"
#include "platform/ParallelFor.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/LittleEndian.h"
#include "fileio/KfizFixtures.h"
#include "support/AllocationMeter.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> frameOf(const IntImage& image) {
  std::vector<uint8_t> frame;
  EXPECT_TRUE(compressLayerImage(encodeRawImage(image), frame));
  return frame;
}

}  // namespace

TEST(ImageByteBudgetTest, TakesWhatFitsAndStaysExceededAfterAFailedTake) {
  ImageByteBudget budget(100);
  EXPECT_TRUE(budget.take(60));
  EXPECT_TRUE(budget.take(40));  // exactly the limit
  EXPECT_FALSE(budget.exceeded());
  EXPECT_FALSE(budget.take(1));
  EXPECT_TRUE(budget.exceeded());
  EXPECT_EQ(budget.held(), 100u);  // a failed take adds nothing
  budget.giveBack(70);
  EXPECT_EQ(budget.held(), 30u);
  EXPECT_TRUE(budget.take(70));
  EXPECT_TRUE(budget.exceeded());  // stays marked once a take failed

  ImageByteBudget huge(std::numeric_limits<uint64_t>::max() - 1);
  EXPECT_TRUE(huge.take(10));
  EXPECT_FALSE(huge.take(std::numeric_limits<uint64_t>::max()));  // no wrap-around
  EXPECT_EQ(huge.held(), 10u);

  // Never below what holds the largest single image twice.
  EXPECT_GE(defaultImageByteBudget(), uint64_t(2) << 30);
}

// What decoding holds is taken before it is allocated: a 8 KB frame of
// repeated bytes announcing 8 x 8,388,612 white pixels (268 MB) is refused
// by a small budget without allocating them.
TEST(ImageByteBudgetTest, CompressedImagesAreCountedBeforeTheirPixelsAreAllocated) {
  const std::vector<uint8_t> bomb = whiteImageFrame(8, 8388612);
  IntImage image = filledImage(2, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, {1, 2, 3, 4});
  const IntImage before = image;
  ImageByteBudget budget(uint64_t(1) << 20);
  AllocationMeter meter;
  EXPECT_FALSE(decodeCompressedLayerImage(bomb.data(), bomb.size(), &image, &budget));
  EXPECT_LT(meter.peak(), uint64_t(1) << 20);
  EXPECT_TRUE(budget.exceeded());
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_TRUE(sameImage(image, before));

  // A 4 x 4 picture holds its 64 bytes of pixels and, while decoding, the
  // room of its first blocks (its whole 84-byte content): it fits a budget
  // of exactly that, and its pixels stay taken; one byte less refuses it.
  const IntImage picture = patternImage(4, 4, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, 3);
  const std::vector<uint8_t> frame = frameOf(picture);
  EXPECT_EQ(compressedLayerImageCost(frame.data(), frame.size()), 64u + 84u);
  struct Case {
    uint64_t limit;
    bool loads;
  };
  for (const Case& c : {Case{148, true}, Case{147, false}}) {
    SCOPED_TRACE(c.limit);
    ImageByteBudget exact(c.limit);
    IntImage loaded;
    EXPECT_EQ(decodeCompressedLayerImage(frame.data(), frame.size(), &loaded, &exact), c.loads);
    EXPECT_EQ(exact.held(), c.loads ? 64u : 0u);
    if (c.loads) {
      EXPECT_TRUE(sameImage(loaded, picture));
    }
  }

  // Damaged data gives back what its header took.
  std::vector<uint8_t> damaged = frame;
  damaged.resize(damaged.size() - 3);
  ImageByteBudget refunded(1000);
  IntImage ignored;
  EXPECT_FALSE(decodeCompressedLayerImage(damaged.data(), damaged.size(), &ignored, &refunded));
  EXPECT_EQ(refunded.held(), 0u);
}

// Other image files are counted once loaded.
TEST(ImageByteBudgetTest, OtherImageFilesAreCountedToo) {
  TempFolder folder;
  const IntImage picture = patternImage(4, 4, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, 5);
  ASSERT_TRUE(saveImageFile(folder.path("p.png"), &picture, nullptr, 100.0f));
  const std::string root = folder.root().string() + "/";
  IntImage loaded;
  ImageByteBudget small(63);
  EXPECT_FALSE(readLayerImageFile(root, "p.png", &loaded, &small));
  EXPECT_TRUE(small.exceeded());
  ImageByteBudget enough(64);
  EXPECT_TRUE(readLayerImageFile(root, "p.png", &loaded, &enough));
  EXPECT_EQ(enough.held(), 64u);
}

// A project of one bitmap layer whose frames name the given image files in
// order (the first is the layer's "file"), each in source, packed into path.
std::string projectNaming(const std::string& source, const std::vector<std::string>& files,
                          const std::string& path, int size = 16) {
  std::string frames;
  for (size_t k = 1; k < files.size(); ++k) {
    frames += "<frame index=\"" + std::to_string(k) + "\" keyimage=\"1\" imagefile=\"" +
              files[k] + "\"/>";
  }
  const std::string side = std::to_string(size);
  writeText(source + "Document.xml",
            "<document version=\"7\"><dimensions width=\"" + side + "\" height=\"" + side +
                "\" pixwidth=\"" + side + "\" pixheight=\"" + side +
                "\"/><layer name=\"B\" path=\"0\" type=\"bitmap\" file=\"" + files[0] +
                "\"><keyframes perframeimages=\"1\"><frame index=\"0\"/>" + frames +
                "</keyframes></layer></document>");
  EXPECT_TRUE(packFolderArchive(source, path));
  return path;
}

// What reading the ".kfiz" bytes holds at most: the file and its decoding.
uint64_t readingCost(const std::vector<uint8_t>& file) {
  return file.size() + compressedLayerImageCost(file.data(), file.size());
}

// A project naming one tiny white frame again and again is refused once its
// frames would hold more than the budget; frames that compact to nothing
// hold nothing, so a budget smaller than their decoded sum still reads them.
TEST(ImageByteBudgetTest, AProjectOverItsBudgetIsNotRead) {
  TempFolder folder;
  const std::string source = folder.path("source") + "/";
  fs::create_directories(source);
  const std::vector<uint8_t> whiteFile = whiteImageFrame(16, 16);  // 1024 bytes held each
  const std::vector<uint8_t> clearFile =
      frameOf(filledImage(64, 64, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, {0, 0, 0, 0}));
  writeFileBytes(source + "white.kfiz", whiteFile);
  writeFileBytes(source + "clear.kfiz", clearFile);  // 16 KB decoded, nothing held
  const std::string white = projectNaming(source, {"white.kfiz", "white.kfiz", "white.kfiz"},
                                          folder.path("white.qbf"));
  const std::string clear = projectNaming(source, {"clear.kfiz", "clear.kfiz", "clear.kfiz"},
                                          folder.path("clear.qbf"));

  // The third white frame is decoded while the first two hold their pixels.
  const uint64_t whiteNeed = 2 * 1024 + readingCost(whiteFile);
  struct Case {
    const std::string* project;
    uint64_t budget;
    int result;
  };
  int run = 0;
  for (const Case& c : {Case{&white, whiteNeed, kDocumentLoaded},
                        Case{&white, whiteNeed - 1, kDocumentNotRead},
                        // An empty frame keeps a 1 x 1 image.
                        Case{&clear, 2 * 4 + readingCost(clearFile), kDocumentLoaded}}) {
    SCOPED_TRACE(*c.project + " " + std::to_string(c.budget));
    const std::string work = folder.path("work-" + std::to_string(++run)) + "/";
    fs::create_directories(work);
    AppDocument document(1000, 1000);
    ASSERT_EQ(readDocumentFile(&document, work, *c.project, nullptr, c.budget), c.result);
    if (c.result == kDocumentLoaded) {
      ASSERT_EQ(document.master.children.count, 1);
      EXPECT_EQ(document.master.children[0]->frames.count, 3);
    }
  }
}

// The same project gives the same answer however many threads decode its
// images and whatever their timing: transparent frames compact to nothing
// and opaque ones keep their pixels, so decoded side by side they would
// hold more than decoded one after the other.
TEST(ImageByteBudgetTest, TheAnswerDoesNotDependOnThreads) {
  TempFolder folder;
  const std::string source = folder.path("source") + "/";
  fs::create_directories(source);
  const std::vector<uint8_t> clearFile =
      frameOf(filledImage(64, 64, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, {0, 0, 0, 0}));
  const std::vector<uint8_t> opaqueFile = whiteImageFrame(64, 64);
  writeFileBytes(source + "clear.kfiz", clearFile);
  writeFileBytes(source + "opaque.kfiz", opaqueFile);
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(i % 2 ? "opaque.kfiz" : "clear.kfiz");
  const std::string project = projectNaming(source, names, folder.path("mixed.qbf"), 64);

  // Read one at a time, each frame is decoded while the frames before it
  // hold what they keep: 16 KB an opaque frame, a 1 x 1 image an empty one.
  uint64_t need = 0;
  uint64_t held = 0;
  for (const std::string& name : names) {
    const bool opaque = name == "opaque.kfiz";
    need = std::max(need, held + readingCost(opaque ? opaqueFile : clearFile));
    held += opaque ? 16384 : 4;
  }
  int run = 0;
  for (const uint64_t budget : {need, need - 1}) {
    const int expected = budget == need ? kDocumentLoaded : kDocumentNotRead;
    for (const int threads : {1, 2, 8}) {
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
      for (int repeat = 0; repeat < 20; ++repeat) {
        SCOPED_TRACE(std::to_string(budget) + " bytes, " + std::to_string(threads) + " threads");
        const std::string work = folder.path("work-" + std::to_string(++run)) + "/";
        fs::create_directories(work);
        AppDocument document(1000, 1000);
        ASSERT_EQ(readDocumentFile(&document, work, project, nullptr, budget), expected);
        fs::remove_all(work);
      }
    }
  }
}

// A 33 KB project naming a 32 KB layer image three times, each a 1 x 1
// picture followed by a gigabyte of repeated bytes, is refused while the
// reader holds little, under a small budget and under the default one.
TEST(ImageByteBudgetTest, AProjectOfImagesAnnouncingGigabytesIsRefusedHoldingLittle) {
  TempFolder folder;
  const std::string source = folder.path("source") + "/";
  fs::create_directories(source);
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  std::vector<uint8_t> onePixel = rawImageHeader(1, 1);
  onePixel.insert(onePixel.end(), {1, 2, 3, 4});
  writeFileBytes(source + "bomb.kfiz", handMadeFrame(kGiB, onePixel, kGiB - 24));
  const std::string project = projectNaming(source, {"bomb.kfiz", "bomb.kfiz", "bomb.kfiz"},
                                            folder.path("bomb.qbf"));
  EXPECT_LT(fs::file_size(project), 40000u);
  int run = 0;
  for (const uint64_t budget : {uint64_t(64) << 20, defaultImageByteBudget()}) {
    SCOPED_TRACE(budget);
    const std::string work = folder.path("work-" + std::to_string(++run)) + "/";
    fs::create_directories(work);
    AppDocument document(1000, 1000);
    AllocationMeter meter;
    testing::internal::CaptureStdout();
    const int result = readDocumentFile(&document, work, project, nullptr, budget);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(meter.peak(), uint64_t(16) << 20);
    // Under the small budget the file is refused; under the default one the
    // damaged layer is dropped.
    if (budget == (uint64_t(64) << 20)) {
      EXPECT_EQ(result, kDocumentNotRead);
    } else {
      EXPECT_EQ(result, kDocumentLoaded);
      EXPECT_EQ(document.master.children.count, 0);
    }
  }
}

// Blank frames of a large document still open under the default budget:
// each is held whole only while it is decoded.
TEST(ImageByteBudgetTest, BlankLargeFramesStillOpen) {
  TempFolder folder;
  const std::string source = folder.path("source") + "/";
  fs::create_directories(source);
  const std::vector<uint8_t> blank =
      frameOf(filledImage(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, {0, 0, 0, 0}));
  writeFileBytes(source + "blank.kfiz", blank);
  const std::string project = projectNaming(
      source, std::vector<std::string>(3, "blank.kfiz"), folder.path("blank.qbf"), 4096);
  const std::string work = folder.path("work") + "/";
  fs::create_directories(work);
  AppDocument document(1000, 1000);
  ASSERT_EQ(readDocumentFile(&document, work, project), kDocumentLoaded);
  ASSERT_EQ(document.master.children.count, 1);
  EXPECT_EQ(document.master.children[0]->frames.count, 3);
}
