// Copy and paste through the X11 clipboard, with another X client on the
// other side: it reads what "Copy" offers and offers pictures and text of its
// own for "Paste".
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "session/SessionTestSupport.h"
#include "session/X11ClipboardPeer.h"

namespace {

// QImage detects the format from the bytes; an empty or unreadable string gives a null image,
// whose size then fails the checks.
QImage decode(const std::string& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
}

class EditClipboardSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a session application no window is built, so window stays null and TearDown's reset
    // releases nothing.
    if (qbtest::sessionApplication == nullptr) return;
    window = std::make_unique<qtMainAppWindow>();
    startWindow(qbtest::sessionApplication, *window);
    document = window->documents->addNewDocument(40, 20);
    // The pixel size is half the 40 by 20 document, so two document units make one pixel: the copy
    // comes out 20 by 10, and a pasted 30-pixel image carries scaleX 2.
    document->pixelWidth = 20;
    document->pixelHeight = 10;
    IntImage red(40, 20, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    red.fill(DoubleColor{1.0, 0.0, 0.0, 1.0}, false);
    document->addLayerWithUndo(new DocumentLayer(new FrameImageDataBitmap(&red), GrowString("Solid")),
                               GrowString(""));
    window->refreshPanels();
  }
  void TearDown() override { window.reset(); }

  // Tells a paste of the kept layer, which keeps the name "Solid", from a paste of a foreign
  // picture, which is named "Clipboard Image".
  std::string currentName() const { return document->currentLayer->name.getCString(); }

  std::unique_ptr<qtMainAppWindow> window;
  AppDocument* document = nullptr;
};

TEST_F(EditClipboardSession, AnotherClientReadsTheCopyAndPasteKnowsItsOwn) {
  QB_REQUIRE_SESSION();
  window->copy();
  const std::string png = readClipboardAs("image/png");
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(readClipboardAs("PNG"), png);
  const QImage picture = decode(png);
  EXPECT_EQ(picture.size(), QSize(20, 10));
  // The decoded PNG may come back in another pixel format, so it is converted to the copied
  // image's format before the pixels are compared.
  EXPECT_EQ(picture.convertToFormat(window->copiedImage.format()), window->copiedImage);

  window->paste();
  ASSERT_EQ(document->master.children.count, 2);
  EXPECT_EQ(currentName(), "Solid");

  // Text from another client after the copy: the kept layer again.
  {
    // This client owns the clipboard only inside the block; text offers no picture, and the paste
    // still adds a copy of the kept layer.
    ForeignClipboardOwner text("UTF8_STRING", "words");
    ASSERT_TRUE(text.owning());
    window->paste();
  }
  ASSERT_EQ(document->master.children.count, 3);
  EXPECT_EQ(currentName(), "Solid");

  // A picture from another client: a layer of its own.
  QImage blue(30, 6, QImage::Format_ARGB32);
  blue.fill(qRgb(0, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  blue.save(&buffer, "PNG");
  {
    // Released at the end of the block, once the paste has read the PNG.
    ForeignClipboardOwner picture("image/png", bytes.toStdString());
    ASSERT_TRUE(picture.owning());
    window->paste();
  }
  ASSERT_EQ(document->master.children.count, 4);
  EXPECT_EQ(currentName(), "Clipboard Image");
  auto* image = dynamic_cast<FrameImageDataBitmap*>(document->currentLayer->frames[0].image);
  ASSERT_NE(image, nullptr);
  EXPECT_FLOAT_EQ(image->getSize().x, 30.0f);
  EXPECT_FLOAT_EQ(document->currentLayer->transformAtFrame(-1).scaleX, 2.0f);
}

TEST_F(EditClipboardSession, ASelectionCopyReachesAnotherClientAsItsBoxOnly) {
  QB_REQUIRE_SESSION();
  window->canvas->setToolByIndex(CANVAS_TOOL_AREA_SELECT, 0);
  // An L-shaped outline whose box runs from 10 to 30 across and 4 to 14 down in document units; at
  // two units per pixel that box is 10 by 5 pixels, with the upper arm over columns 0 to 4.
  window->canvas->toolManager->areaSelectTool->areaSelection.setPolygons(
      {{{10, 4}, {20, 4}, {20, 9}, {30, 9}, {30, 14}, {10, 14}}});
  window->copy();
  // A selection copy keeps no layer, so the paste below builds a new image layer instead of
  // repeating "Solid".
  EXPECT_EQ(window->copiedLayer, nullptr);
  const QImage picture = decode(readClipboardAs("image/png"));
  ASSERT_EQ(picture.size(), QSize(10, 5));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x < 5 || y >= 3;
      EXPECT_EQ(qAlpha(picture.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
    }
  }
  window->paste();
  ASSERT_EQ(document->master.children.count, 2);
  EXPECT_EQ(currentName(), "Clipboard Image");
  EXPECT_FLOAT_EQ(document->currentLayer->transformAtFrame(-1).scaleX, 2.0f);
}

}  // namespace
