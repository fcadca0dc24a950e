// SVG files made into vector layers and sprite sheets cut into frames,
// driven through the main window with scripted dialogs.
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/ImageFile.h"
#include "std_core/MultiData.h"
#include "support/TempFolder.h"

namespace {

// A 100 x 50 picture with three shapes in file order: a half-transparent filled background, a red
// outlined square with no fill, and a circle with display none. The import tests expect all three
// as layers, including the hidden one.
const char kThreeShapes[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#336699\" fill-opacity=\"0.5\"/>"
    "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" stroke=\"red\" fill=\"none\"/>"
    "<circle cx=\"80\" cy=\"20\" r=\"10\" display=\"none\"/></svg>";

// Each test builds the main window, writes its input files into its own temp folder and scripts
// the prompts before calling the command. The lambdas installed by answerForm and acceptSizeDialog
// save what the dialogs proposed into the fields below, so the test can check those values after
// the command returns.
class ImportCommandsTest : public qbtest::MainWindowTest {
 protected:
  // Returns the full path under the temp folder, ready to pass to the window's open commands.
  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = files.path(name);
    qbtest::writeText(path, text);
    return path;
  }
  AppDocument* current() { return window->documents->currentDocument(); }
  // The layer's frame 0 must hold vector data, as imported SVG shapes do.
  const VectorShape& shapeOf(DocumentLayer* layer) {
    return dynamic_cast<FrameImageDataVector*>(layer->frames[0].image)->shape;
  }
  // A sheet of width x height whose pixel (x, y) is (x, y, 50, 255).
  std::string writeSheet(const std::string& name, int width, int height) {
    // Red holds x and green holds y, so reading a frame's first pixel tells which cell of the
    // sheet it came from. uint8_t wraps above 255, so sizes stay under 256.
    IntImage sheet(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t rgba[4] = {uint8_t(x), uint8_t(y), 50, 255};
        sheet.setPixel(x, y, rgba);
      }
    }
    const std::string path = files.path(name);
    EXPECT_TRUE(saveImageFile(path, &sheet, nullptr, 100));
    return path;
  }
  // Answers the sprite-sheet form with these values for the nine items
  // (the header's value is ignored) and OK.
  void answerForm(std::vector<int32_t> values, int button = 1) {
    // The button answer is queued before the command runs: 1 answers OK and 0 answers Cancel.
    prompts->buttonAnswers.push_back(button);
    // Runs when the OK/Cancel prompt shows its content. It writes values into the rows by
    // position. Rows whose data is not a MultiDataIntWithLimits, such as the "Advanced Controls"
    // header at index 4, are skipped, so 9 rows yield only 8 recorded limits.
    prompts->fillOkCancel = [this, values](QWidget* content) {
      auto* form = dynamic_cast<qtMultiDataWidget*>(content);
      ASSERT_NE(form, nullptr);
      // Only formRows is reset for each form. formRowsHidden and formLimits keep growing if a form
      // is shown again in the same test.
      formRows.clear();
      for (const MultiDataWidgetRow& row : form->rows) {
        formRows.push_back(row.data->name);
        if (!row.widgets.empty()) formRowsHidden.push_back(row.widgets[0]->isHidden());
      }
      for (size_t i = 0; i < values.size() && i < form->rows.size(); ++i) {
        if (auto* item = std::get_if<MultiDataIntWithLimits>(&form->rows[i].data->value)) {
          // Records the proposed value, minimum and maximum before the scripted value replaces the
          // proposed one.
          formLimits.push_back({item->value, item->min, item->max});
          item->value = values[i];
        }
      }
    };
  }
  // Answers the next size dialog with OK, noting what it proposed, after
  // typing width and height into it when given.
  void acceptSizeDialog(const char* width = nullptr, const char* height = nullptr) {
    prompts->buttonAnswers.push_back(1);
    // width and height are kept as raw pointers. Callers pass string literals, which outlive the
    // lambda.
    prompts->onExecDialog = [this, width, height](QDialog* dialog) {
      auto* size = dynamic_cast<qtSizeDialog*>(dialog);
      ASSERT_NE(size, nullptr);
      // Read before anything is typed, so these are the dialog's own proposal.
      proposedWidth = size->getWidth();
      proposedHeight = size->getHeight();
      dialogMode = size->mode;
      if (width != nullptr) size->widthField->setText(width);
      if (height != nullptr) size->heightField->setText(height);
    };
  }
  // dialogMode stays -1 until a size dialog is seen.
  int proposedWidth = 0, proposedHeight = 0, dialogMode = -1;
  std::vector<std::string> formRows;
  std::vector<bool> formRowsHidden;
  std::vector<std::vector<int32_t>> formLimits;
  qbtest::TempFolder files;
};

// Opening, not importing, with no document proposes the file's own 100 x 50, and the typed 200 x
// 200 wins. The file name becomes the project name, the current path stays empty, the export name
// is kept, and the load records no undo step.
TEST_F(ImportCommandsTest, SvgBecomesANewDocumentSizedInTheDialog) {
  build();
  window->exportFileName = "kept.png";
  const std::string path = writeFile("three.svg", kThreeShapes);
  acceptSizeDialog("200", "200");
  window->docFromPath(path.c_str(), false);

  EXPECT_EQ(proposedWidth, 100);
  EXPECT_EQ(proposedHeight, 50);
  EXPECT_EQ(dialogMode, 4);
  ASSERT_EQ(window->documents->count, 1);
  AppDocument* document = current();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->width, 200);
  EXPECT_EQ(document->pixelWidth, 200);
  EXPECT_EQ(document->pixelHeight, 200);
  EXPECT_STREQ(window->projectFileName.getCString(), "three.svg");
  EXPECT_STREQ(window->currentFilePath.getCString(), "");
  EXPECT_STREQ(window->exportFileName.getCString(), "kept.png");
  EXPECT_EQ(window->windowTitle(), QString("Quillbeam"));
  EXPECT_EQ(document->history.undoList.count, 0);

  ASSERT_EQ(document->master.children.count, 1);
  DocumentLayer* group = document->master.children[0];
  EXPECT_EQ(document->currentLayer, group);
  EXPECT_STREQ(group->name.getCString(), "three.svg");
  ASSERT_EQ(group->children.count, 3);
  const char* names[] = {"Shape 0", "Shape 1", "Shape 2"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(group->children[i]->name.getCString(), names[i]);
  // Shape 0 is the file's last (the hidden circle), on top; scale 2 and
  // offset (0, 50) put the circle's (cx + r, cy) at (180, 90).
  const VectorShape& circle = shapeOf(group->children[0]);
  ASSERT_EQ(circle.curves.size(), 1u);
  ASSERT_EQ(circle.curves[0].nodes.size(), 4u);
  EXPECT_EQ(circle.curves[0].nodes[0].continuity, 1u);
  EXPECT_NEAR(circle.curves[0].nodes[0].pos.x, 180.0f, 1e-3);
  EXPECT_NEAR(circle.curves[0].nodes[0].pos.y, 90.0f, 1e-3);
  // The red stroke shows white; the fill keeps its colour, opaque.
  const VectorShape& outline = shapeOf(group->children[1]);
  EXPECT_TRUE(outline.hasStroke);
  EXPECT_FALSE(outline.isFilled);
  EXPECT_EQ(outline.strokeColor.r, 1.0);
  EXPECT_EQ(outline.strokeColor.g, 1.0);
  EXPECT_EQ(outline.strokeColor.b, 1.0);
  EXPECT_EQ(outline.strokeColor.a, 1.0);
  const VectorShape& back = shapeOf(group->children[2]);
  EXPECT_NEAR(back.fillColor.r, 0x33 / 255.0, 1e-9);
  EXPECT_NEAR(back.fillColor.b, 0x99 / 255.0, 1e-9);
  EXPECT_EQ(back.fillColor.a, 1.0);
  // The background's far corner (100, 50) maps to (100 * 2, 50 * 2 + 50) = (200, 150).
  EXPECT_NEAR(back.curves[0].nodes[2].pos.x, 200.0f, 1e-3);
  EXPECT_NEAR(back.curves[0].nodes[2].pos.y, 150.0f, 1e-3);
  // The group turns about the mean of its shapes' centres.
  float sumX = 0, sumY = 0;
  // Each child's centre is the midpoint of its content box, and the pivot is the mean of the three
  // centres.
  for (int i = 0; i < 3; ++i) {
    sumX += (group->children[i]->getContentMin().x + group->children[i]->getContentMax().x) / 2;
    sumY += (group->children[i]->getContentMin().y + group->children[i]->getContentMax().y) / 2;
  }
  EXPECT_TRUE(group->customPivot);
  EXPECT_NEAR(group->pivot.x, sumX / 3, 1e-3);
  EXPECT_NEAR(group->pivot.y, sumY / 3, 1e-3);
}

// Importing into an open, modified document asks nothing and fits the picture to the document's
// 200 x 200, at the same scale 2. It places the group at index 0 above the existing layer and
// gives the group's layers the document's 3 frames. The whole import is one undo step.
TEST_F(ImportCommandsTest, SvgImportedIntoAModifiedDocumentIsFittedAndOneUndoStep) {
  build();
  AppDocument* document = window->documents->addNewDocument(200, 200);
  document->addNewBitmapLayer(false);  // unsaved changes
  document->setFrameCount(3, false);
  // Counted after the setup, so the check below measures only the steps the import adds.
  const int stepsBefore = document->history.undoList.count;
  const std::string path = writeFile("wide.svg",
                                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
                                     "height=\"50\"><rect width=\"100\" height=\"50\"/></svg>");
  window->docFromPath(path.c_str(), true);

  EXPECT_TRUE(prompts->asked.empty());
  ASSERT_EQ(window->documents->count, 1);
  ASSERT_EQ(document->master.children.count, 2);
  DocumentLayer* group = document->master.children[0];
  EXPECT_EQ(document->currentLayer, group);
  EXPECT_STREQ(group->name.getCString(), "wide.svg");
  // Every layer of the group has the document's frames.
  EXPECT_EQ(group->frames.count, 3);
  EXPECT_EQ(group->children[0]->frames.count, 3);
  const VectorShape& rect = shapeOf(group->children[0]);
  // Scale 2, centred vertically: offset (0, 50).
  EXPECT_NEAR(rect.curves[0].nodes[0].pos.x, 0.0f, 1e-4);
  EXPECT_NEAR(rect.curves[0].nodes[0].pos.y, 50.0f, 1e-4);
  EXPECT_NEAR(rect.curves[0].nodes[2].pos.x, 200.0f, 1e-4);
  EXPECT_NEAR(rect.curves[0].nodes[2].pos.y, 150.0f, 1e-4);
  EXPECT_EQ(document->history.undoList.count, stepsBefore + 1);
  ASSERT_TRUE(document->history.undo());
  ASSERT_EQ(document->master.children.count, 1);
  EXPECT_STREQ(document->master.children[0]->name.getCString(), "Layer");
}

TEST_F(ImportCommandsTest, SvgThatCannotBeUsedChangesNothing) {
  build();
  AppDocument* document = window->documents->addNewDocument(64, 64);
  window->projectFileName = "Before.qbf";
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">";
  for (int i = 0; i < 300; ++i) deep += "<g>";
  deep += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  deep += "</svg>";
  const std::string rect = "<rect width=\"5\" height=\"5\"/>";
  // In order: zero width, a height of half a pixel, truncated XML, 300 nested groups, and a group
  // with no shapes. Each is both opened and imported.
  const std::string svgs[] = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\">" + rect + "</svg>",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"0.5\">" + rect + "</svg>",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect",
      deep,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g/></svg>",
  };
  // Gives every attempt its own file name.
  int n = 0;
  for (const std::string& text : svgs) {
    for (bool import : {false, true}) {
      const std::string path = writeFile("bad" + std::to_string(n++) + ".svg", text);
      window->docFromSvgPath(path.c_str(), import);
      ASSERT_EQ(window->documents->count, 1) << text.substr(0, 90);
      EXPECT_EQ(current(), document);
      EXPECT_EQ(document->master.children.count, 0);
    }
  }
  // Pictures less than a pixel wide or tall are refused with a word (see
  // RefusedSvgImportsSayWhyAndChangeNothing); the others in silence.
  const std::string picture =
      "message: Cannot import the SVG file. Its picture must be at least 1 pixel wide and tall.";
  // Four equal messages: the zero-width and half-pixel files, each opened once and imported once.
  // The other three files are dropped without a prompt.
  EXPECT_EQ(prompts->asked, std::vector<std::string>(4, picture));
  prompts->asked.clear();
  // A missing file asks nothing; the list compared below holds only the size dialog.
  window->docFromSvgPath(files.path("missing.svg").c_str(), false);
  // A cancelled size dialog, too.
  prompts->buttonAnswers.push_back(0);
  window->docFromSvgPath(writeFile("fine.svg", kThreeShapes).c_str(), false);
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"execDialog: New Project"});
  EXPECT_EQ(current(), document);
  EXPECT_EQ(document->master.children.count, 0);
  EXPECT_STREQ(window->projectFileName.getCString(), "Before.qbf");
}

// The long side is proposed as 256, a factor of 0.256, so the height 3 becomes 0.768. That is
// proposed as 1 rather than 0, and the import goes ahead.
TEST_F(ImportCommandsTest, AWidePictureProposesOnePixelOfHeightAndImports) {
  build();
  const std::string path = writeFile(
      "strip.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"3\">"
                   "<rect width=\"1000\" height=\"3\"/></svg>");
  acceptSizeDialog();
  window->docFromPath(path.c_str(), false);
  EXPECT_EQ(proposedWidth, 256);
  EXPECT_EQ(proposedHeight, 1);
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"execDialog: New Project"});
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->width, 256);
  EXPECT_EQ(current()->height, 1);
  ASSERT_EQ(current()->master.children.count, 1);
  EXPECT_EQ(current()->master.children[0]->children.count, 1);
}

// Refusals after the file was read say why, and leave the documents alone.
TEST_F(ImportCommandsTest, RefusedSvgImportsSayWhyAndChangeNothing) {
  build();
  AppDocument* document = window->documents->addNewDocument(64, 64);
  window->projectFileName = "Before.qbf";
  const std::string huge = writeFile(
      "huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\">"
                  "<path d=\"M 0 0 L 3e38 3e38 L 0 1 Z\"/></svg>");
  const std::string tiny = writeFile(
      "tiny.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"0.5\">"
                  "<rect width=\"5\" height=\"5\"/></svg>");
  const std::string fine = writeFile("fine.svg", kThreeShapes);
  const std::string coordinates =
      "message: Cannot import the SVG file. Scaled to fit the document, its coordinates become "
      "too large to store.";
  const std::string picture =
      "message: Cannot import the SVG file. Its picture must be at least 1 pixel wide and tall.";
  struct Case {
    const std::string* path;
    bool import;
    const char* width;  // typed into the size dialog, when one is shown
    const char* height;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      // Scaled by 64 into the document, or by 256 into the proposed size.
      {&huge, true, nullptr, nullptr, {coordinates}},
      {&huge, false, "256", "256", {"execDialog: New Project", coordinates}},
      {&tiny, true, nullptr, nullptr, {picture}},
      {&tiny, false, nullptr, nullptr, {picture}},
      // The dialog keeps the aspect while typing: a height of 0 comes back.
      {&fine, false, "100", "0",
       {"execDialog: New Project",
        "message: Cannot import the SVG file. A document of 100 x 0 pixels cannot be made."}},
      {&fine, false, "", "20",
       {"execDialog: New Project",
        "message: Cannot import the SVG file. A document of 0 x 20 pixels cannot be made."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path + (c.import ? " imported" : " opened"));
    prompts->asked.clear();
    // Only the cases that type a size show a size dialog. The tiny file is refused before any
    // dialog, even when opened.
    if (c.width != nullptr) acceptSizeDialog(c.width, c.height);
    window->docFromSvgPath(c.path->c_str(), c.import);
    EXPECT_EQ(prompts->asked, c.asked);
    ASSERT_EQ(window->documents->count, 1);
    EXPECT_EQ(current(), document);
    EXPECT_EQ(document->master.children.count, 0);
    EXPECT_EQ(document->history.undoList.count, 0);
    EXPECT_STREQ(window->projectFileName.getCString(), "Before.qbf");
  }
}

// A 64 x 32 sheet cut 4 across and 2 down gives 16 x 16 cells. With no document open, this makes a
// new 16 x 16 document with 8 frames.
TEST_F(ImportCommandsTest, SpriteSheetWithoutDocumentMakesOneOfTheCellSize) {
  build();
  const std::string path = writeSheet("sheet.png", 64, 32);
  prompts->pathAnswers.push_back(path);
  // The values fill the nine rows in order: 4 across, 2 down, no padding, the ignored header, and
  // an area from (0, 0) to (64, 32).
  answerForm({4, 2, 0, 0, 0, 0, 0, 64, 32});
  window->importSpriteSheet();

  EXPECT_EQ(prompts->asked,
            (std::vector<std::string>{"openFile: Import File", "okCancel: Import Sprite Sheet"}));
  // The file dialog also offers svg, but a later test shows an SVG chosen here brings no form.
  EXPECT_EQ(prompts->openFileExtensions,
            (std::vector<std::string>{"jpg", "jpeg", "png", "tif", "tiff", "gif", "svg"}));
  EXPECT_EQ(formRows, (std::vector<std::string>{
                          "Horizontal Slices", "Vertical Slices", "Slice Padding (X)",
                          "Slice Padding (Y)", "Advanced Controls", "Slices Area Start (X)",
                          "Slices Area Start (Y)", "Slices Area End (X)", "Slices Area End (Y)"}));
  // The advanced rows start collapsed.
  ASSERT_EQ(formRowsHidden.size(), 9u);
  EXPECT_FALSE(formRowsHidden[3]);
  for (int i = 5; i < 9; ++i) EXPECT_TRUE(formRowsHidden[i]) << i;
  // Slice counts run from 1 to 10000 and paddings from 0 to the int32 maximum. The area start is
  // bounded by width - 1 and height - 1 (63, 31), and the end runs from 1 to the sheet's size,
  // which is also its proposed value.
  EXPECT_EQ(formLimits, (std::vector<std::vector<int32_t>>{{1, 1, 10000},
                                                           {1, 1, 10000},
                                                           {0, 0, 2147483647},
                                                           {0, 0, 2147483647},
                                                           {0, 0, 63},
                                                           {0, 0, 31},
                                                           {64, 1, 64},
                                                           {32, 1, 32}}));
  // The chosen file's folder, with a trailing slash, becomes the last load directory.
  const std::string folder = files.root().string() + "/";
  EXPECT_STREQ(window->preferences.getString("LastLoadDirectory", "", false).getCString(),
               folder.c_str());

  AppDocument* document = current();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->width, 16);
  EXPECT_EQ(document->height, 16);
  EXPECT_EQ(document->pixelWidth, 16);
  EXPECT_EQ(document->pixelHeight, 16);
  EXPECT_EQ(document->frameCount, 8);
  EXPECT_EQ(document->history.undoList.count, 0);
  ASSERT_EQ(document->master.children.count, 1);
  DocumentLayer* layer = document->master.children[0];
  EXPECT_STREQ(layer->name.getCString(), "sheet.png");
  ASSERT_EQ(layer->frames.count, 8);
  // Cells are numbered along the top row first: n = 5 is cell (1, 1), whose first pixel is (16,
  // 16).
  for (int n = 0; n < 8; ++n) {
    auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(layer->frames[n].image);
    ASSERT_NE(bitmap, nullptr) << n;
    EXPECT_TRUE(layer->frames[n].keyImage);
    // Each frame's top-left pixel names its cell: top row first.
    EXPECT_EQ(bitmap->getSize().x, 16.0f);
    // Reads whichever pixel buffer the bitmap holds, preferring fullImage.
    const IntImage* pixels = bitmap->fullImage ? bitmap->fullImage : bitmap->compactImage;
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->data[0], 16 * (n % 4)) << n;
    EXPECT_EQ(pixels->data[1], 16 * (n / 4)) << n;
  }
}

TEST_F(ImportCommandsTest, SpriteSheetIntoADocumentIsCentredAndOneUndoStep) {
  build();
  AppDocument* document = window->documents->addNewDocument(100, 60);
  document->setFrameCount(3, false);
  const std::string path = writeSheet("walk.png", 64, 32);
  prompts->pathAnswers.push_back(path);
  // A padding of 2 on each side cuts the 16-pixel cells to 12. Centring in 100 x 60 gives offsets
  // (100 - 12) / 2 = 44 and (60 - 12) / 2 = 24.
  answerForm({4, 2, 2, 2, 0, 0, 0, 64, 32});
  window->importSpriteSheet();

  EXPECT_EQ(document->frameCount, 8);
  ASSERT_EQ(document->master.children.count, 1);
  DocumentLayer* layer = document->master.children[0];
  EXPECT_EQ(document->currentLayer, layer);
  EXPECT_EQ(layer->frames.count, 8);
  // 12-pixel frames: cell 0 centred in 100 x 60.
  const LayerTransform t = layer->transformAtFrame(0);
  EXPECT_EQ(t.offsetX, 44.0f);
  EXPECT_EQ(t.offsetY, 24.0f);
  EXPECT_EQ(document->getLayerPath(layer).getCString(), std::string("0"));

  // One undo removes the layer and restores the 3 frames together. The second undo fails, so the
  // import was the only step.
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(document->master.children.count, 0);
  EXPECT_EQ(document->frameCount, 3);
  EXPECT_FALSE(document->history.undo());
}

TEST_F(ImportCommandsTest, SpriteSheetRefusalsChangeOnlyTheFolder) {
  build();
  AppDocument* document = window->documents->addNewDocument(50, 50);
  const std::string path = writeSheet("small.png", 40, 20);
  struct Case {
    const char* name;
    std::vector<int32_t> values;
    int button;
  };
  // The refusals are: an area from x 10 to x 10 with no width, a padding of the int32 maximum, and
  // 10000 slices of a 40 x 20 sheet, which would be cells under a pixel. Each still asks for the
  // file and shows the form.
  const Case cases[] = {
      {"cancel", {2, 1, 0, 0, 0, 0, 0, 40, 20}, 0},
      {"empty area", {1, 1, 0, 0, 0, 10, 0, 10, 20}, 1},
      {"huge padding", {1, 1, 2147483647, 0, 0, 0, 0, 40, 20}, 1},
      {"fine grid", {10000, 10000, 0, 0, 0, 0, 0, 40, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->asked.clear();
    prompts->pathAnswers.push_back(path);
    answerForm(c.values, c.button);
    window->importSpriteSheet();
    EXPECT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(current(), document);
    EXPECT_EQ(document->master.children.count, 0);
    // The new document's single frame is untouched.
    EXPECT_EQ(document->frameCount, 1);
    EXPECT_EQ(document->history.undoList.count, 0);
  }
  // A cancelled file dialog, and a file that is no image.
  prompts->asked.clear();
  // No path is queued, so the file dialog comes back with nothing and no form follows.
  window->importSpriteSheet();
  const std::string svg = writeFile("art.svg", kThreeShapes);
  prompts->pathAnswers.push_back(svg);
  window->importSpriteSheet();
  EXPECT_EQ(prompts->asked,
            (std::vector<std::string>{"openFile: Import File", "openFile: Import File"}));
  EXPECT_EQ(document->master.children.count, 0);
}

TEST_F(ImportCommandsTest, SpriteSheetOverTheMemoryBudgetIsRefusedWithAMessage) {
  build();
  AppDocument* document = window->documents->addNewDocument(50, 50);
  // An area typed far past a tiny sheet: 10000 x 10000 cells of 2000 x
  // 2000 pixels each would need far more than any machine's memory, and
  // nothing is cut before the total is checked.
  const std::string path = writeSheet("tiny.png", 4, 4);
  prompts->pathAnswers.push_back(path);
  // answerForm writes values straight into the items, so the form's end limit of 4 does not clamp
  // them. 20000000 / 10000 gives 2000-pixel cells, and 10000 x 10000 of those is 4e14 pixels.
  answerForm({10000, 10000, 0, 0, 0, 0, 0, 20000000, 20000000});
  // Queued after the form's OK, to answer the refusal message.
  prompts->buttonAnswers.push_back(0);  // the message's button
  window->importSpriteSheet();
  EXPECT_EQ(prompts->asked,
            (std::vector<std::string>{"openFile: Import File", "okCancel: Import Sprite Sheet",
                                      "message: Cannot import the sprite sheet. It holds more "
                                      "image data than fits in memory."}));
  EXPECT_EQ(current(), document);
  EXPECT_EQ(document->master.children.count, 0);
  EXPECT_EQ(document->frameCount, 1);
  EXPECT_EQ(document->history.undoList.count, 0);
}

}  // namespace
