// "Export..." and "Export Selected..." driven through the window's handlers
// with scripted size, loop-count and save dialogs; every file is read back.
#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "interface/app/ExportColor.h"
#include "interface/app/ExportFormat.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/MultiData.h"
#include "support/AllocationMeter.h"
#include "support/EmbeddedProfiles.h"
#include "support/ModalDialogs.h"
#include "support/MovieProbe.h"
#include "tests/interface/app/ExportFixture.h"

namespace qbtest {
namespace {

// ---------------------------------------------------------------------------
// The flow and what it remembers

TEST_F(ExportTest, StoredRowOutsideTheTableSelectsPngAndDialogsAreAskedInOrder) {
  // The window is reset before the preferences are written and rebuilt afterwards, because the
  // test needs a window built from the stored LastExportExtension of 11.
  window.reset();
  writePreferences("<LastExportExtension type=\"int\">11</LastExportExtension>\n");
  build();
  addHalfDocument(8, 4, 1);
  QString shown;
  int rows = 0;
  // The size dialog's format box is captured here. With 11 rows, indexes run from 0 to 10, so a
  // stored 11 falls outside the table and the box must show PNG.
  prompts->onExecDialog = [&](QDialog* dialog) {
    auto* box = dialog->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    shown = box->currentText();
    rows = box->count();
  };
  // A first button answer of 0 cancels the size dialog, so exportAll stops before any other dialog
  // and asked holds a single entry.
  prompts->buttonAnswers.push_back(0);  // the size dialog cancelled
  window->exportAll();
  EXPECT_EQ(shown, "PNG");
  EXPECT_EQ(rows, 11);
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"execDialog: Save Size"});

  // A GIF: the loop count is asked between the size and the save dialogs.
  runExport(false, {"", "", "", 6, true, ""});
  // Row 6 is GIF. Its loop-count question ("singleMultiData") sits between the size and save
  // dialogs, and the row is stored only after this run completes.
  EXPECT_EQ(prompts->asked,
            (std::vector<std::string>{"execDialog: Save Size", "singleMultiData", "saveFile: Save Image"}));
  EXPECT_EQ(window->preferences.getInt(GrowString("LastExportExtension"), -1, false), 6);
}

TEST_F(ExportTest, ZeroWidthIsRefusedAfterScaleAndRowAreRemembered) {
  addHalfDocument(8, 4, 1);
  // The typed width is "0" and the scale is "3". The refusal comes after the scale and row are
  // stored, yet before a save, so LastExportDirectory stays empty and the proposed name stays
  // "Image.png".
  runExport(false, {"0", "", "3", 1, true, out.path("zero.png")});
  EXPECT_EQ(messages(), std::vector<std::string>{kNoPixels});
  EXPECT_FALSE(std::filesystem::exists(out.path("zero.png")));
  EXPECT_EQ(window->exportScale, 3.0f);
  EXPECT_EQ(window->preferences.getInt(GrowString("LastExportExtension"), -1, false), 1);
  EXPECT_STREQ(
      window->preferences.getString(GrowString("LastExportDirectory"), GrowString("unset"), false)
          .getCString(),
      "");
  EXPECT_STREQ(window->exportFileName.getCString(), "Image.png");
  // Cancelling the save dialog stops too, after the same settings.
  runExport(false, {"", "", "2", 4, true, ""});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(window->exportScale, 2.0f);
  EXPECT_EQ(window->preferences.getInt(GrowString("LastExportExtension"), -1, false), 4);
}

TEST_F(ExportTest, LoopCountAnswerIsRememberedAndCancelRemembersOne) {
  addHalfDocument(8, 4, 2);
  // A stored count below the dialog's minimum of 1 is shown as 1. The first run checks this
  // through shownValue.
  window->exportLoopCount = -4;
  int shownValue = 0;
  prompts->fillMultiData = [&](MultiData* item) {
    EXPECT_EQ(item->name, "Animation Loop Count");
    auto& v = std::get<MultiDataIntWithLimits>(item->value);
    shownValue = v.value;
    EXPECT_EQ(v.min, 1);
    EXPECT_EQ(v.max, 10000);
    v.value = 7;
  };
  // The trailing 1 accepts the loop-count dialog, so the 7 written by fillMultiData is kept. The
  // next call leaves it out, which cancels the dialog and stores 1.
  runExport(false, {"", "", "", 7, true, "", 1});
  EXPECT_EQ(shownValue, 1);
  EXPECT_EQ(window->exportLoopCount, 7);
  // Cancel: 1 is remembered and the export goes on to the save dialog.
  runExport(false, {"", "", "", 7, true, ""});
  EXPECT_EQ(shownValue, 7);
  EXPECT_EQ(window->exportLoopCount, 1);
  EXPECT_EQ(prompts->asked.back(), "saveFile: Save Image");
  // Still rows ask nothing.
  runExport(false, {"", "", "", 1, true, ""});
  EXPECT_EQ(prompts->asked, (std::vector<std::string>{"execDialog: Save Size", "saveFile: Save Image"}));
}

TEST_F(ExportTest, ProposedPathFollowsTheLastExport) {
  addHalfDocument(8, 4, 1);
  std::filesystem::create_directories(out.path("shots"));
  // No file has been saved yet, so the proposal is the bare default name with no directory.
  runExport(false, {"", "", "1", 0, true, ""});
  EXPECT_EQ(prompts->saveStartPaths.back(), "Image.png");
  // Saving to shots/a.png makes later proposals use that directory and stem.
  runExport(false, {"", "", "1", 0, true, out.path("shots/a.png")});
  ASSERT_TRUE(messages().empty());
  EXPECT_TRUE(std::filesystem::exists(out.path("shots/a.png")));
  EXPECT_STREQ(window->exportFileName.getCString(), "a.png");
  const struct {
    int row;
    const char* extension;
  } rows[] = {{4, "jpg"}, {2, "tiff"}, {9, "mp4"}, {6, "gif"}};
  // Each row swaps only the extension. For example, row 9 proposes shots/a.mp4 and row 6 proposes
  // shots/a.gif.
  for (const auto& r : rows) {
    runExport(false, {"", "", "1", r.row, true, ""});
    EXPECT_EQ(prompts->saveStartPaths.back(), out.path("shots/a.") + r.extension);
  }
}

// ---------------------------------------------------------------------------
// Stills and sprite sheets read back

// The name typed in the program's save dialog is made to match the chosen
// row: an extension of another format is replaced, another spelling of the
// same image type kept, an unknown or missing one added to. The file is
// written under that name only, and read back as the type it names.
TEST_F(ExportTest, TypedNamesAreMadeToMatchTheChosenFormat) {
  addHalfDocument(8, 4, 2);
  // With real save dialogs, Qt's own QFileDialog runs and the text is typed into its name field,
  // instead of a scripted answer being returned.
  prompts->realSaveDialogs = true;
  const struct {
    int row;
    const char* typed;
    const char* written;
    const char* shown;  // the name field once accepted
  } cases[] = {
      {7, "anim.gif", "anim.mov", "anim.mov"},
      {7, "bare", "bare.mov", "bare"},  // Qt's dialog adds the suffix as it returns
      {7, "Kept.MOV", "Kept.MOV", "Kept.MOV"},
      {8, "alpha.m4v", "alpha.mov", "alpha.mov"},
      {9, "clip.mov", "clip.mp4", "clip.mp4"},
      {10, "film.mp4", "film.m4v", "film.m4v"},
      {6, "loop.png", "loop.gif", "loop.gif"},
      {0, "still.jpeg", "still.png", "still.png"},
      {1, "sheet.svg", "sheet.png", "sheet.png"},
      {2, "scan.tif", "scan.tif", "scan.tif"},
      {4, "photo.jpeg", "photo.jpeg", "photo.jpeg"},
      {5, "strip.TIFF", "strip.jpg", "strip.jpg"},
      {0, "level.v2", "level.v2.png", "level.v2.png"},
      {0, "dot.", "dot.png", "dot.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = out.path(c.typed);
    const std::string written = out.path(c.written);
    QString shownOnAccept;
    whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      // The accepted signal records the name field at acceptance time, before the window renames
      // the file. This is how "bare" can show as "bare" yet be written as bare.mov.
      QObject::connect(dialog, &QFileDialog::accepted, [&shownOnAccept, name]() {
        shownOnAccept = QFileInfo(name->text()).fileName();
      });
      name->clear();
      QTest::keyClicks(name, QString::fromStdString(typed));
      QTest::keyClick(name, Qt::Key_Return);
    });
    runExport(false, {"", "", "", c.row, true, "", 1});
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(shownOnAccept.toStdString(), c.shown);
    EXPECT_TRUE(std::filesystem::exists(written));
    // When the name is changed, nothing may be written under the typed name as well.
    if (typed != written) EXPECT_FALSE(std::filesystem::exists(typed));
    const ExportFormat format = exportFormatAt(c.row);
    // A non-zero codec marks a movie row, whose container brand is probed. Still rows go through
    // the image decoder instead.
    if (format.codec != 0) {
      const ProbedMovie movie = probeMovie(written);
      ASSERT_TRUE(movie.opened);
      const std::string ext = format.extension.getCString();
      if (ext == "mov") EXPECT_EQ(movie.majorBrand, "qt  ");
      if (ext == "m4v") EXPECT_EQ(movie.majorBrand, "M4V ");
      if (ext == "mp4") EXPECT_TRUE(isMpeg4Brand(movie.majorBrand)) << movie.majorBrand;
    } else {
      // Read by the decoder its extension names, which refuses other bytes.
      IntImage image;
      EXPECT_TRUE(loadImageFile(written, &image));
    }
  }
}

// The question about replacing a file is about the file that would be
// written: typing "keep.gif" for "MOV Video" asks about keep.mov.
TEST_F(ExportTest, TheReplaceQuestionNamesTheFileOfTheChosenFormat) {
  addHalfDocument(8, 4, 2);
  prompts->realSaveDialogs = true;
  writeFileBytes(out.path("keep.mov"), {1, 2, 3});
  QString question;
  // The save dialog's callback types keep.gif and then queues the next modal before pressing
  // Return. That next modal is the replace question, which is answered No; the reopened save
  // dialog is then rejected.
  whenModal([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, QString::fromStdString(out.path("keep.gif")));
    whenModal([&question](QWidget* box) {
      auto* asked = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(asked, nullptr);
      question = asked->text();
      asked->button(QMessageBox::No)->click();
      whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    });
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Row 7 is "MOV Video", so keep.gif is mapped to keep.mov. Because the existing keep.mov is kept
  // after No, its three bytes must be unchanged.
  runExport(false, {"", "", "", 7, true, "", 1});
  EXPECT_TRUE(question.contains(QStringLiteral("keep.mov"))) << question.toStdString();
  EXPECT_FALSE(question.contains(QStringLiteral("keep.gif")));
  EXPECT_EQ(readFileBytes(out.path("keep.mov")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(out.path("keep.gif")));
}

TEST_F(ExportTest, PngOfAnAnimatedDocumentIsTheCurrentFrameAtTheOutputSize) {
  AppDocument* doc = addHalfDocument(8, 4, 8);
  // Frame 5 is current. For a still row, only that frame is rendered.
  doc->setCurrentFrame(5);
  // At scale 4, the 8 x 4 document becomes 32 x 16. Its left half, x 0 to 15, is frame 5's colour
  // and its right half is transparent.
  runExport(false, {"", "", "4", 0, true, out.path("f5.png")});
  ASSERT_TRUE(messages().empty());
  const IntImage image = readBack(out.path("f5.png"));
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 16);
  EXPECT_EQ(image.pixelFormat, RGBA);
  EXPECT_EQ(samplesAt(image, 0, 0), frameColour(5));
  EXPECT_EQ(samplesAt(image, 15, 15), frameColour(5));
  // PNG keeps transparency.
  EXPECT_EQ(samplesAt(image, 16, 0)[3], 0);
  EXPECT_EQ(samplesAt(image, 31, 15)[3], 0);
  // One step per rendered frame and one for the file.
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2}));
}

// The document is 8 x 8 at scale 4, giving 32 x 32 cells. Style 0 runs forward, style 1 goes out
// and back without repeating the ends (0 1 2 3 2 1, six cells), and style 2 runs in reverse.
TEST_F(ExportTest, SpriteSheetLaysFramesSideBySideInListOrder) {
  AppDocument* doc = addHalfDocument(8, 8, 4);
  const struct {
    int style;
    std::vector<int> order;
  } cases[] = {{0, {0, 1, 2, 3}}, {1, {0, 1, 2, 3, 2, 1}}, {2, {3, 2, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    doc->animationStyle = c.style;
    runExport(false, {"", "", "4", 1, true, out.path("sheet.png")});
    ASSERT_TRUE(messages().empty());
    const IntImage sheet = readBack(out.path("sheet.png"));
    ASSERT_EQ(sheet.width, 32 * int(c.order.size()));
    ASSERT_EQ(sheet.height, 32);
    // In each cell, columns 0 to 15 carry the frame's colour and columns 16 to 31 are transparent,
    // matching the half-filled source.
    for (size_t k = 0; k < c.order.size(); ++k) {
      const int x = 32 * int(k);
      EXPECT_EQ(samplesAt(sheet, x, 0), frameColour(c.order[k])) << k;
      EXPECT_EQ(samplesAt(sheet, x + 15, 31), frameColour(c.order[k])) << k;
      EXPECT_EQ(samplesAt(sheet, x + 16, 0)[3], 0) << k;
      EXPECT_EQ(samplesAt(sheet, x + 31, 31)[3], 0) << k;
    }
    std::vector<int> steps;
    // There is one progress step per cell plus one for the file. With six cells that gives 1 to 7.
    for (int i = 1; i <= int(c.order.size()) + 1; ++i) steps.push_back(i);
    EXPECT_EQ(prompts->progressValues, steps);
  }
}

TEST_F(ExportTest, PixelizedPixelsBecomeBlocksWithoutSmoothing) {
  addDocument(16, 16, 1, [](int) {
    IntImage image(16, 16, RGBA, D8);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) setSamples(image, x, y, {x * 16, y * 16, (x * y) % 256, 255});
    return image;
  });
  // Typed as a size: the scale field follows but is not what counts.
  runExport(false, {"64", "64", "", 2, true, out.path("blocks.tiff")});
  ASSERT_TRUE(messages().empty());
  const IntImage image = readBack(out.path("blocks.tiff"));
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 64);
  // Pixel (x, y) must equal source pixel (x/4, y/4). For example, (9, 13) comes from (2, 3),
  // giving {32, 48, 6, 255}, with no blending between blocks.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(samplesAt(image, x, y), (Samples{x / 4 * 16, y / 4 * 16, (x / 4 * (y / 4)) % 256, 255}))
          << x << "," << y;
}

TEST_F(ExportTest, TiffRoundTripsTheRenderingExactly) {
  AppDocument* doc = addDocument(12, 7, 1, [](int) { return randomImage(12, 7, RGBA, D8, 5); });
  // Straight alpha of every kind, transparent pixels included.
  IntImage rendered(12, 7, RGBA, D8);
  // The reference is the document's own rendering of frame 0. The TIFF file must match it byte for
  // byte, alpha included.
  doc->renderFrame(&rendered, true, {0, 0.0f}, nullptr);
  runExport(false, {"", "", "1", 2, true, out.path("exact.tiff")});
  ASSERT_TRUE(messages().empty());
  EXPECT_TRUE(sameImage(readBack(out.path("exact.tiff")), rendered));
}

TEST_F(ExportTest, JpegIsFlattenedOverTheBackgroundAtQuality93) {
  addHalfDocument(32, 16, 1);
  // Row 4 is JPEG. It has no alpha, so the transparent right half must come out as the {10, 200,
  // 90} background.
  runExport(false, {"", "", "1", 4, true, out.path("flat.jpg")});
  ASSERT_TRUE(messages().empty());
  const IntImage image = readBack(out.path("flat.jpg"));
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 16);
  // A tolerance of 4 per channel allows for lossy coding. If an alpha sample is read back, it must
  // be opaque.
  auto near = [](const Samples& got, const Samples& want) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(got[size_t(k)] - want[size_t(k)]) > 4) return false;
    return got.size() == 3 || got[3] == 255;
  };
  for (int y = 0; y < 16; ++y) {
    EXPECT_TRUE(near(samplesAt(image, 4, y), frameColour(0)));
    EXPECT_TRUE(near(samplesAt(image, 27, y), {10, 200, 90}));
  }
  // The quantisation tables in the file must equal libjpeg's tables for quality 93.
  EXPECT_EQ(jpegQuantTables(out.path("flat.jpg")), libjpegQuantTables(93));

  // A JPEG sheet flattens every cell.
  AppDocument* doc = addHalfDocument(16, 16, 3);
  (void)doc;
  // Row 5 is the JPEG sheet. Three 16-pixel cells make 48 pixels, and each is sampled in its
  // coloured left part and its background right part.
  runExport(false, {"", "", "1", 5, true, out.path("flat-sheet.jpg")});
  ASSERT_TRUE(messages().empty());
  const IntImage sheet = readBack(out.path("flat-sheet.jpg"));
  ASSERT_EQ(sheet.width, 48);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(near(samplesAt(sheet, 16 * k + 3, 8), frameColour(k))) << k;
    EXPECT_TRUE(near(samplesAt(sheet, 16 * k + 12, 8), {10, 200, 90})) << k;
  }
}

// ---------------------------------------------------------------------------
// Export Selected: the crop

TEST_F(ExportTest, SelectedLayerIsCroppedToItsVisiblePixelsAtTheScale) {
  AppDocument* doc = addDocument(16, 16, 1, [](int) {
    // The red rectangle spans x 5 to 7 and y 4 to 5, an end-exclusive 3 x 2 area. At scale 10 the
    // crop is 30 x 20, and the typed 77 x 55 is overridden.
    return rectImage(16, 16, 5, 4, 8, 6, {250, 10, 10, 255});
  });
  // A second layer that the selected one's export leaves out.
  DocumentLayer* other = bitmapLayer(rectImage(16, 16, 0, 0, 16, 16, {0, 0, 255, 255}), "other");
  doc->addLayer(other, GrowString("1"));
  doc->setCurrentLayer(layer);
  runExport(true, {"77", "55", "10", 0, true, out.path("crop.png")});
  ASSERT_TRUE(messages().empty());
  const IntImage image = readBack(out.path("crop.png"));
  ASSERT_EQ(image.width, 30);
  ASSERT_EQ(image.height, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(samplesAt(image, x, y), (Samples{250, 10, 10, 255}));
  // The crop pass counts its frame too.
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2, 3}));

  // The master current: the whole document, cropped to all its content.
  doc->setCurrentLayer(&doc->master);
  // With the master current, the crop covers all visible content. The blue layer fills 16 x 16, so
  // nothing is cut at scale 1.
  runExport(true, {"77", "55", "1", 0, true, out.path("all.png")});
  const IntImage all = readBack(out.path("all.png"));
  EXPECT_EQ(all.width, 16);
  EXPECT_EQ(all.height, 16);
  EXPECT_EQ(samplesAt(all, 0, 0), (Samples{0, 0, 255, 255}));
  EXPECT_EQ(samplesAt(all, 5, 4), (Samples{250, 10, 10, 255}));
}

TEST_F(ExportTest, SelectedLayerWithoutVisiblePixelsKeepsTheTypedSize) {
  AppDocument* doc = addDocument(16, 16, 2, [](int) {
    return filledImage(16, 16, RGBA, D8, {90, 90, 90, 0});
  });
  DocumentLayer* other = bitmapLayer(rectImage(16, 16, 0, 0, 16, 16, {0, 0, 255, 255}), "other");
  doc->addLayer(other, GrowString("1"));
  doc->setCurrentLayer(layer);
  // The selected layer is fully transparent in both frames, so there is no crop to take. The typed
  // 12 x 9 is used and every pixel stays transparent.
  runExport(true, {"12", "9", "", 0, true, out.path("empty.png")});
  ASSERT_TRUE(messages().empty());
  const IntImage image = readBack(out.path("empty.png"));
  ASSERT_EQ(image.width, 12);
  ASSERT_EQ(image.height, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(samplesAt(image, x, y)[3], 0);
}

TEST_F(ExportTest, SelectedSheetOfAMovingLayerKeepsOneCropForEveryCell) {
  // One pixel that moves from (2, 2) to (5, 3): the union is 4 x 2.
  const int xs[] = {2, 5};
  const int ys[] = {2, 3};
  // The union of (2, 2) and (5, 3) runs over x 2 to 5 and y 2 to 3. At scale 2 that is one 8 x 4
  // crop, used for both cells, giving a 16 x 4 sheet.
  AppDocument* doc = addDocument(8, 8, 2, [&](int f) {
    return rectImage(8, 8, xs[f], ys[f], xs[f] + 1, ys[f] + 1, frameColour(f));
  });
  (void)doc;
  runExport(true, {"", "", "2", 1, true, out.path("moving.png")});
  ASSERT_TRUE(messages().empty());
  const IntImage sheet = readBack(out.path("moving.png"));
  ASSERT_EQ(sheet.width, 16);
  ASSERT_EQ(sheet.height, 4);
  // Frame 0's pixel at the crop's top left, frame 1's at its bottom right.
  EXPECT_EQ(samplesAt(sheet, 0, 0), frameColour(0));
  EXPECT_EQ(samplesAt(sheet, 1, 1), frameColour(0));
  EXPECT_EQ(samplesAt(sheet, 7, 3)[3], 0);
  // Within the crop, frame 1's pixel sits at (3, 1), which scales to columns 6 and 7, rows 2 and 3
  // of the second cell, offset by 8.
  EXPECT_EQ(samplesAt(sheet, 8 + 7, 3), frameColour(1));
  EXPECT_EQ(samplesAt(sheet, 8 + 6, 2), frameColour(1));
  EXPECT_EQ(samplesAt(sheet, 8, 0)[3], 0);
  // The five steps are two crop-pass frames, two rendered cells and the file.
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Colour management

TEST_F(ExportTest, SchemesChooseProfileAndConversion) {
  // A display that is not sRGB makes every conversion visible.
  const std::vector<uint8_t> display = getBT709ProfileData();
  // The display profile is BT.709, which differs from sRGB. Because of this, each converting
  // scheme must change the pixels; fromDisplay asserts that.
  qb::setDisplayProfileProvider([display] { return display; });
  AppDocument* doc = addDocument(8, 8, 1, [](int) { return randomImage(8, 8, RGBA, D8, 11); });
  IntImage rendered(8, 8, RGBA, D8);
  doc->renderFrame(&rendered, true, {0, 0.0f}, nullptr);
  auto fromDisplay = [&](int id) {
    IntImage converted = rendered;
    convertImageFromDisplay(converted, ColorProfileManager(id));
    EXPECT_FALSE(sameImage(converted, rendered)) << id;
    return converted;
  };
  const struct {
    int scheme;
    std::vector<uint8_t> profile;
    IntImage pixels;
  } cases[] = {
      {0, {}, rendered},
      {1, getSRGBProfileData(), rendered},
      {2, getSRGBProfileData(), fromDisplay(3)},
      {3, getAdobeRGBProfileData(), rendered},
      {4, getAdobeRGBProfileData(), fromDisplay(4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    window->colorManagementScheme = c.scheme;
    const std::string png = out.path("s" + std::to_string(c.scheme) + ".png");
    runExport(false, {"", "", "1", 0, true, png});
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(pngIccProfile(png), c.profile);
    EXPECT_TRUE(sameImage(readBack(png), c.pixels));
    // The other types carry the same profile.
    const std::string tiff = out.path("s" + std::to_string(c.scheme) + ".tiff");
    runExport(false, {"", "", "1", 2, true, tiff});
    EXPECT_EQ(tiffIccProfile(tiff), c.profile);
    const std::string jpg = out.path("s" + std::to_string(c.scheme) + ".jpg");
    runExport(false, {"", "", "1", 4, true, jpg});
    EXPECT_EQ(jpegIccProfile(jpg), c.profile);
  }
  EXPECT_EQ(iccProfileForColorSpace(3), getSRGBProfileData());
  EXPECT_EQ(iccProfileForColorSpace(4), getAdobeRGBProfileData());
  // Only ids 3 and 4 map to a profile; every other id tried yields an empty one.
  for (const int id : {-1, 0, 1, 2, 5}) EXPECT_TRUE(iccProfileForColorSpace(id).empty()) << id;
}

// ---------------------------------------------------------------------------
// Refusals, failures and Cancel

TEST_F(ExportTest, OversizedOutputsAreRefusedBeforeAnyLargeAllocation) {
  addHalfDocument(8, 8, 8);
  const struct {
    const char* width;
    const char* height;
    int row;
  } cases[] = {
      {"100000", "100000", 0},
      // 16384 x 4096 is allowed, but not eight of them side by side.
      {"16384", "4096", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    AllocationMeter meter;
    runExport(false, {c.width, c.height, "", c.row, true, out.path("big.png")});
    EXPECT_EQ(messages(), std::vector<std::string>{kTooLarge});
    // When the allocation meter works on this platform, the peak must stay under 64 MiB, which
    // shows the refusal comes before any output buffer is allocated.
    if (AllocationMeter::available()) EXPECT_LT(meter.peak(), 64u << 20);
    EXPECT_FALSE(std::filesystem::exists(out.path("big.png")));
  }
  // After every refusal, no directory may have been stored.
  EXPECT_STREQ(
      window->preferences.getString(GrowString("LastExportDirectory"), GrowString(), false)
          .getCString(),
      "");
}

TEST_F(ExportTest, EmptyFrameListIsRefusedForEveryRow) {
  AppDocument* doc = addHalfDocument(8, 8, 5);
  // A start frame after the end frame leaves an empty frame list. Each animated or sheet row tried
  // must refuse with kNoPixels and create no file.
  doc->customStartFrame = 3;
  doc->customEndFrame = 0;
  for (const int row : {1, 3, 5, 6, 7}) {
    SCOPED_TRACE(row);
    runExport(false, {"", "", "1", row, true, out.path("none.x")});
    EXPECT_EQ(messages(), std::vector<std::string>{kNoPixels});
  }
  EXPECT_TRUE(filesIn(out.root().string()).empty());
}

TEST_F(ExportTest, WriteFailuresAreReportedAndKeepTheOldFile) {
  addHalfDocument(8, 8, 8);
  // The target directory does not exist, so the failure is reported before rendering and no
  // progress step occurs.
  runExport(false, {"", "", "1", 0, true, out.path("missing/a.png")});
  EXPECT_EQ(messages(), std::vector<std::string>{kNotWritten});
  EXPECT_TRUE(prompts->progressValues.empty());  // nothing was rendered

  // A type no writer knows fails after rendering; the old file stays.
  const std::string odd = out.path("keep.xyz");
  writeText(odd, "precious");
  // Row 1 rendered to an unknown extension fails at the write. The old content survives, and the
  // directory listing shows no leftover second file.
  runExport(false, {"", "", "1", 1, true, odd});
  EXPECT_EQ(messages(), std::vector<std::string>{kNotWritten});
  EXPECT_EQ(readText(odd), "precious");
  EXPECT_EQ(filesIn(out.root().string()), std::vector<std::string>{"keep.xyz"});
}

TEST_F(ExportTest, CancelStopsAtOnceAndLeavesTheOldFile) {
  addHalfDocument(8, 8, 8);
  const std::string target = out.path("sheet.png");
  writeText(target, "older sheet");
  // The progress is cancelled at step 2 of 9, that is eight cells plus the file, as the
  // "Exporting... 9" prompt shows. No later step runs, and the old file keeps its text.
  prompts->cancelProgressAt = 2;
  runExport(false, {"", "", "1", 1, true, target});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2}));
  EXPECT_EQ(readText(target), "older sheet");
  EXPECT_EQ(filesIn(out.root().string()), std::vector<std::string>{"sheet.png"});
  EXPECT_NE(std::find(prompts->asked.begin(), prompts->asked.end(), "progress: Exporting... 9"),
            prompts->asked.end());

  // Cancelled in the crop pass of "Export Selected...".
  prompts->cancelProgressAt = 1;
  runExport(true, {"", "", "1", 1, true, target});
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1}));
  EXPECT_EQ(readText(target), "older sheet");
  EXPECT_EQ(filesIn(out.root().string()), std::vector<std::string>{"sheet.png"});
}

TEST_F(ExportTest, NoDocumentDoesNothing) {
  // With no document open, neither command asks anything.
  window->exportAll();
  window->exportSelected();
  EXPECT_TRUE(prompts->asked.empty());
}

}  // namespace
}  // namespace qbtest
