#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/widgets/qtColorChooser.h"

namespace {

using PixelList = std::vector<std::pair<int32_t, int32_t>>;

const uint8_t kRed[4] = {200, 10, 10, 255};
const uint8_t kBlue[4] = {10, 10, 200, 255};

class AreaSelectPixelsTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppDocument> document = std::make_unique<AppDocument>(16, 16);
  std::unique_ptr<qtAreaSelectTool> tool = std::make_unique<qtAreaSelectTool>();

  void SetUp() override {
    document->pixelPreview = false;
    addLayer();
    tool->updateOverlay(document.get(), MatrixOld());
  }

  DocumentLayer* addLayer() {
    EXPECT_TRUE(document->addNewBitmapLayer(false));
    return document->currentLayer;
  }
  static IntImage& imageOf(DocumentLayer* layer) {
    auto* frame = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(-1));
    frame->rebuildFullImage();
    return *frame->fullImage;
  }
  static void paint(DocumentLayer* layer, int x0, int y0, int x1, int y1, const uint8_t rgba[4]) {
    IntImage& image = imageOf(layer);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) image.setPixel(x, y, rgba);
    dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(-1))->updateContentBounds();
  }
  void usePixelPreview(int pixelWidth) {
    document->pixelPreview = true;
    document->pixelWidth = pixelWidth;
    document->pixelHeight = pixelWidth;
    tool->updateOverlay(document.get(), MatrixOld());
  }

  std::vector<std::string> region() const {
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 16; ++x)
        row += tool->areaSelection.contains(x + 0.5f, y + 0.5f) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> expected(const std::function<bool(int, int)>& in) {
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 16; ++x) row += in(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static bool inRect(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  }
  void doubleClick(float x, float y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                  mods);
    EXPECT_TRUE(tool->mouseDoubleClickEventCustom(&e, document.get(), MatrixOld()));
  }
};

TEST_F(AreaSelectPixelsTest, DoubleClickSelectsTheContiguousRegionComparingOnlyRGB) {
  DocumentLayer* layer = document->currentLayer;
  // The colours are compared in the rendered document, where compositing a
  // partly transparent pixel may round its colour (200 at alpha 90 renders
  // as 199): full-scale components come through unchanged at any alpha.
  const uint8_t pureRed[4] = {255, 0, 0, 255};
  const uint8_t faintRed[4] = {255, 0, 0, 90};
  paint(layer, 2, 2, 6, 5, pureRed);
  paint(layer, 6, 2, 8, 3, faintRed);  // same RGB, other alpha: taken along
  paint(layer, 10, 10, 12, 12, pureRed);  // same colour, apart: not contiguous
  paint(layer, 8, 5, 9, 6, pureRed);      // touching only at a corner
  paint(layer, 3, 3, 4, 4, kBlue);
  IntImage rendered(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  document->renderFrame(&rendered, false, {-1, 0.0f}, nullptr);
  ASSERT_EQ(std::memcmp(rendered.data + rendered.sampleOffset(6, 2), faintRed, 4), 0);
  doubleClick(2.5f, 2.5f);
  EXPECT_EQ(region(), expected([](int x, int y) {
              return (inRect(x, y, 2, 2, 6, 5) || inRect(x, y, 6, 2, 8, 3)) && !(x == 3 && y == 3);
            }));
  // The blue pixel is a hole.
  EXPECT_EQ(tool->areaSelection.polygonList.size(), 2u);
  // The menu's whole-document mode finds the other islands too.
  tool->selectSameColor(document.get(), 2, 2, false, SELECT_REPLACE, false);
  EXPECT_TRUE(tool->areaSelection.contains(10.5f, 10.5f));
  EXPECT_TRUE(tool->areaSelection.contains(8.5f, 5.5f));
  EXPECT_FALSE(tool->areaSelection.contains(3.5f, 3.5f));
}

TEST_F(AreaSelectPixelsTest, TransparentSeedsAndPointsOffTheGridChangeNothing) {
  paint(document->currentLayer, 2, 2, 6, 5, kRed);
  tool->areaSelection.setPolygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  const auto before = region();
  doubleClick(12.5f, 12.5f);  // transparent
  tool->selectSameColor(document.get(), 16, 3, false, SELECT_REPLACE, true);
  tool->selectSameColor(document.get(), -1, 3, false, SELECT_REPLACE, false);
  tool->selectSameColor(document.get(), 3, 40, true, SELECT_REPLACE, false);
  EXPECT_EQ(region(), before);
  // (-0.5, y) truncates to column 0, which is transparent here.
  doubleClick(-0.5f, 3.5f);
  EXPECT_EQ(region(), before);
}

// A same-colour selection shows the seed's colour, opaque, in the main
// colour chooser without a signal, so the paint colour stays as it was; a
// selection that finds no seed and the other selections leave it alone.
TEST_F(AreaSelectPixelsTest, SameColorSelectionShowsTheSeedInTheMainChooserSilently) {
  qtColorChooser chooser(nullptr);
  qtColorChooser* const before = mainColorChooser;
  mainColorChooser = &chooser;
  const LxRGBColor paintColour = currentPaintColor;
  const LxRGBColor start{1.0f, 2.0f, 3.0f, 255.0f};
  chooser.setColor(start, false);
  QSignalSpy changed(&chooser, &qtColorChooser::colorChanged);
  QSignalSpy started(&chooser, &qtColorChooser::editingStarted);
  const auto shown = [&]() {
    return std::vector<float>{chooser.color.r, chooser.color.g, chooser.color.b, chooser.color.a};
  };

  const uint8_t halfMagenta[4] = {255, 0, 255, 128};
  paint(document->currentLayer, 2, 2, 6, 5, halfMagenta);
  paint(document->currentLayer, 10, 10, 12, 12, kBlue);
  // Nothing to seed from: transparent, or off the grid.
  doubleClick(12.5f, 3.5f);
  tool->selectSameColor(document.get(), 20, 3, false, SELECT_REPLACE, false);
  EXPECT_EQ(shown(), (std::vector<float>{1, 2, 3, 255}));
  // The seed as the document renders it, half transparent: shown opaque.
  IntImage rendered(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  document->renderFrame(&rendered, false, {-1, 0.0f}, nullptr);
  const uint8_t* seed = rendered.data + rendered.sampleOffset(3, 3);
  ASSERT_EQ(seed[3], 128);
  doubleClick(3.5f, 3.5f);
  EXPECT_TRUE(tool->areaSelection.contains(5.5f, 4.5f));
  EXPECT_EQ(shown(), (std::vector<float>{float(seed[0]), float(seed[1]), float(seed[2]), 255}));
  // The context menu's entries do it too.
  tool->selectSameColor(document.get(), 11, 11, true, SELECT_ADD, false);
  EXPECT_EQ(shown(), (std::vector<float>{10, 10, 200, 255}));
  // Filled layer pixels and the inverse do not.
  chooser.setColor(start, false);
  tool->selectFilledLayerPixels(document.get());
  tool->invertSelection(document.get());
  EXPECT_EQ(shown(), (std::vector<float>{1, 2, 3, 255}));

  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(started.count(), 0);
  EXPECT_EQ(currentPaintColor.r, paintColour.r);
  EXPECT_EQ(currentPaintColor.g, paintColour.g);
  EXPECT_EQ(currentPaintColor.b, paintColour.b);
  EXPECT_EQ(currentPaintColor.a, paintColour.a);
  mainColorChooser = before;
}

TEST_F(AreaSelectPixelsTest, AddAndSubtractKeepTheRegionsHole) {
  DocumentLayer* layer = document->currentLayer;
  paint(layer, 2, 2, 7, 7, kRed);
  paint(layer, 4, 4, 5, 5, kBlue);
  // Selected beforehand: a block covering the hole and beyond the ring.
  tool->areaSelection.setPolygon({{3, 3}, {9, 3}, {9, 6}, {3, 6}});
  const auto ring = [](int x, int y) { return inRect(x, y, 2, 2, 7, 7) && !(x == 4 && y == 4); };
  const auto block = [](int x, int y) { return inRect(x, y, 3, 3, 9, 6); };
  doubleClick(2.5f, 2.5f, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(region(), expected([&](int x, int y) { return block(x, y) && !ring(x, y); }));
  EXPECT_TRUE(tool->areaSelection.contains(4.5f, 4.5f));  // inside the hole: kept
  doubleClick(2.5f, 2.5f, Qt::ShiftModifier);
  EXPECT_EQ(region(), expected([&](int x, int y) { return block(x, y) || ring(x, y); }));
  // Other modifiers replace.
  doubleClick(2.5f, 2.5f, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(region(), expected(ring));
}

TEST_F(AreaSelectPixelsTest, LayerOnlyTakesTheSeedFromTheDocument) {
  DocumentLayer* below = document->currentLayer;
  paint(below, 0, 0, 4, 4, kRed);
  DocumentLayer* above = addLayer();
  paint(above, 10, 10, 14, 12, kRed);
  paint(above, 6, 6, 8, 8, kBlue);
  tool->selectSameColor(document.get(), 1, 1, true, SELECT_REPLACE, false);
  EXPECT_EQ(region(), expected([](int x, int y) { return inRect(x, y, 10, 10, 14, 12); }));
  // Under the pixel preview, at half size: the layer lands on the grid's cells.
  usePixelPreview(8);
  tool->selectSameColor(document.get(), 1, 1, true, SELECT_REPLACE, false);
  EXPECT_EQ(region(), expected([](int x, int y) { return inRect(x, y, 10, 10, 14, 12); }));
  // "Select Filled Layer Pixels" on the same grid.
  tool->selectFilledLayerPixels(document.get());
  EXPECT_EQ(region(), expected([](int x, int y) {
              return inRect(x, y, 10, 10, 14, 12) || inRect(x, y, 6, 6, 8, 8);
            }));
}

TEST_F(AreaSelectPixelsTest, FilledPixelsOfAnEmptyLayerClearInReplaceMode) {
  tool->areaSelection.setPolygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  tool->selectFilledLayerPixels(document.get());
  EXPECT_FALSE(tool->areaSelection.hasSelection());
  tool->areaSelection.setPolygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  IntImage empty(16, 16, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
  std::fill(empty.data, empty.data + 256, 0);
  tool->selectMask(empty, SELECT_ADD, 1.0f);
  EXPECT_TRUE(tool->areaSelection.contains(1.5f, 1.5f));
  // Master current: nothing drawn, so nothing listed.
  document->currentLayer = &document->master;
  tool->selectFilledLayerPixels(document.get());
  EXPECT_FALSE(tool->areaSelection.hasSelection());
}

TEST_F(AreaSelectPixelsTest, InvertSelection) {
  tool->invertSelection(document.get());
  ASSERT_EQ(tool->areaSelection.polygonList.size(), 1u);
  EXPECT_EQ(tool->areaSelection.polygonList[0].size(), 4u);
  EXPECT_EQ(region(), expected([](int, int) { return true; }));
  tool->areaSelection.setPolygon({{2, 2}, {6, 2}, {6, 5}, {2, 5}});
  tool->invertSelection(document.get());
  EXPECT_EQ(region(), expected([](int x, int y) { return !inRect(x, y, 2, 2, 6, 5); }));
  // On the grid's cells under the pixel preview: cell (1, 1) is document
  // (2, 2)-(4, 4); its sample (2.4999, 2.4999) is outside (3, 3)-(6, 6).
  usePixelPreview(8);
  tool->areaSelection.setPolygon({{3, 3}, {6, 3}, {6, 6}, {3, 6}});
  tool->invertSelection(document.get());
  EXPECT_EQ(region(), expected([](int x, int y) { return !inRect(x, y, 4, 4, 6, 6); }));
}

// The per-pixel union of unit squares, one Clipper union per listed pixel,
// then simplified: the slow construction the mask tracing replaces. Its cost
// grows with the pixel count times the outline's length.
PolygonList toPolygons(const ClipperLib::Paths& paths) {
  PolygonList out;
  for (const auto& path : paths) {
    std::vector<PolygonPoint> poly;
    for (const auto& q : path) poly.push_back({float(q.X), float(q.Y)});
    out.push_back(poly);
  }
  return out;
}

ClipperLib::Path unitSquare(const std::pair<int32_t, int32_t>& p) {
  const ClipperLib::cInt x = p.first, y = p.second;
  return {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
}

PolygonList unionOfSquares(const PixelList& pixels) {
  ClipperLib::Paths solution;
  for (const auto& p : pixels) {
    ClipperLib::Clipper c;
    c.AddPaths(solution, ClipperLib::ptSubject, true);
    c.AddPath(unitSquare(p), ClipperLib::ptClip, true);
    ClipperLib::Paths next;
    c.Execute(ClipperLib::ctUnion, next, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    solution.swap(next);
  }
  ClipperLib::SimplifyPolygons(solution, ClipperLib::pftEvenOdd);
  return toPolygons(solution);
}

// The same region from one Clipper union of all the squares (non-zero, so
// that duplicates do not cancel): affordable on the larger masks.
PolygonList unionOfSquaresAtOnce(const PixelList& pixels) {
  ClipperLib::Clipper c;
  for (const auto& p : pixels) c.AddPath(unitSquare(p), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  c.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return toPolygons(solution);
}

// Random pixels at a random density, with duplicates, in random order.
PixelList randomPixels(int side, std::mt19937& rng) {
  std::uniform_int_distribution<int> coin(0, 99);
  const int density = 20 + coin(rng) % 60;
  PixelList pixels;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (coin(rng) < density) pixels.push_back({x, y});
  for (int k = 0; k < 10 && !pixels.empty(); ++k)
    pixels.push_back(pixels[size_t(coin(rng)) % pixels.size()]);
  std::shuffle(pixels.begin(), pixels.end(), rng);
  return pixels;
}

TEST_F(AreaSelectPixelsTest, MaskTracingEqualsThePerPixelUnion) {
  struct Case {
    int side, seeds;
    PolygonList (*oracle)(const PixelList&);
  };
  // The construction itself on a few masks, the one-union form on the rest.
  for (const Case& c : {Case{16, 2, unionOfSquares}, Case{16, 24, unionOfSquaresAtOnce},
                        Case{64, 4, unionOfSquaresAtOnce}}) {
    for (int seed = 0; seed < c.seeds; ++seed) {
      std::mt19937 rng(seed * 7 + c.side);
      const PixelList pixels = randomPixels(c.side, rng);
      tool->selectPixelList(pixels, SELECT_REPLACE, 1.0f);
      AreaSelection oracle;
      oracle.polygonList = c.oracle(pixels);
      int wrong = 0;
      for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x)
          if (tool->areaSelection.contains(x + 0.5f, y + 0.5f) !=
                  oracle.contains(x + 0.5f, y + 0.5f) &&
              ++wrong <= 3)
            ADD_FAILURE() << c.side << " seed " << seed << " at " << x << ", " << y;
      EXPECT_EQ(wrong, 0);
    }
  }
  // A ring with an island in its hole, and two pixels touching at a corner.
  PixelList ring;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      if (x == 0 || y == 0 || x == 4 || y == 4 || (x == 2 && y == 2)) ring.push_back({x, y});
  ring.push_back({5, 5});
  tool->selectPixelList(ring, SELECT_REPLACE, 2.0f);
  EXPECT_EQ(tool->areaSelection.polygonList.size(), 4u);  // outer, hole, island, corner pixel
  EXPECT_TRUE(tool->areaSelection.contains(5.0f, 5.0f));
  EXPECT_FALSE(tool->areaSelection.contains(3.0f, 5.0f));
  EXPECT_TRUE(tool->areaSelection.contains(11.0f, 11.0f));
  EXPECT_FALSE(tool->areaSelection.contains(11.0f, 9.0f));
  // An empty list clears in replace mode and keeps otherwise.
  tool->selectPixelList({}, SELECT_ADD, 1.0f);
  EXPECT_TRUE(tool->areaSelection.hasSelection());
  tool->selectPixelList({}, SELECT_REPLACE, 1.0f);
  EXPECT_FALSE(tool->areaSelection.hasSelection());
}

}  // namespace
