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
#include "fileio/ImageByteBudget.h"
#include "fileio/LayerImageFile.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "std_core/LittleEndian.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// A ".kfiz" frame holding only a raw header: the reader pads the missing
// pixels with white, so these few bytes stand for a whole opaque picture.
std::vector<uint8_t> headerOnlyFrame(uint32_t width, uint32_t height) {
  std::vector<uint8_t> raw(kRawImageHeaderSize);
  const char tag[] = "RGBA8XXXXXXX";
  std::copy(tag, tag + 12, raw.begin());
  qb::putUint32LE(raw.data() + 12, width);
  qb::putUint32LE(raw.data() + 16, height);
  std::vector<uint8_t> frame;
  EXPECT_TRUE(compressLayerImage(raw, frame));
  return frame;
}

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

// The size announced by the header is taken before the pixels exist: a
// 38-byte frame asking for 8 x 8,388,612 white pixels (268 MB) is refused
// by a small budget without allocating them.
TEST(ImageByteBudgetTest, CompressedImagesAreCountedBeforeTheirPixelsAreAllocated) {
  const std::vector<uint8_t> bomb = headerOnlyFrame(8, 8388612);
  IntImage image = filledImage(2, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, {1, 2, 3, 4});
  const IntImage before = image;
  ImageByteBudget budget(uint64_t(1) << 20);
  EXPECT_FALSE(decodeCompressedLayerImage(bomb.data(), bomb.size(), &image, &budget));
  EXPECT_TRUE(budget.exceeded());
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_TRUE(sameImage(image, before));

  // A 4 x 4 picture takes 64 bytes: it fits a budget of exactly that and
  // stays taken; one byte less refuses it.
  const IntImage picture = patternImage(4, 4, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8, 3);
  const std::vector<uint8_t> frame = frameOf(picture);
  struct Case {
    uint64_t limit;
    bool loads;
  };
  for (const Case& c : {Case{64, true}, Case{63, false}}) {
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

// A project naming one tiny white frame again and again is refused once its
// frames would hold more than the budget; frames that compact to nothing
// hold nothing, so a budget smaller than their decoded sum still reads them.
TEST(ImageByteBudgetTest, AProjectOverItsBudgetIsNotRead) {
  TempFolder folder;
  const std::string source = folder.path("source") + "/";
  fs::create_directories(source);
  writeFileBytes(source + "white.kfiz", headerOnlyFrame(16, 16));  // 1024 bytes held each
  writeFileBytes(source + "clear.kfiz",
                 frameOf(filledImage(64, 64, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8,
                                     {0, 0, 0, 0})));  // 16 KB decoded, nothing held
  const auto project = [&](const std::string& file) {
    std::string frames;
    for (int k = 1; k < 3; ++k) {
      frames += "<frame index=\"" + std::to_string(k) + "\" keyimage=\"1\" imagefile=\"" + file +
                "\"/>";
    }
    writeText(source + "Document.xml",
              "<document version=\"7\"><dimensions width=\"16\" height=\"16\" pixwidth=\"16\" "
              "pixheight=\"16\"/><layer name=\"B\" path=\"0\" type=\"bitmap\" file=\"" + file +
                  "\"><keyframes perframeimages=\"1\"><frame index=\"0\"/>" + frames +
                  "</keyframes></layer></document>");
    const std::string path = folder.path(file + ".qbf");
    EXPECT_TRUE(packFolderArchive(source, path));
    return path;
  };
  const std::string white = project("white.kfiz");
  const std::string clear = project("clear.kfiz");

  struct Case {
    const std::string* project;
    uint64_t budget;
    int result;
  };
  int run = 0;
  for (const Case& c : {Case{&white, 3 * 1024, kDocumentLoaded},
                        Case{&white, 3 * 1024 - 1, kDocumentNotRead},
                        Case{&clear, 20 * 1024, kDocumentLoaded}}) {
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
