/*
 * Checks what qtCanvasWindow::updateDisplay renders into its display image and its reference image
 * for a given document state. CanvasRig gives each test a canvas over a private document list with
 * colour conversion off, so display bytes can be compared with a frame rendered directly.
 * renderedFrame and composedOnion rebuild the expected plain and onion-skin images step by step
 * from the same document. The tests cover the pixel-preview size, onion-skin order, tint and edge
 * frames, colour conversion, solo rendering and its restore on an exception, release on a missing
 * document, and the sizing, caching and records of reference layers.
 */
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "effects/ImageEffectAnimateTransform.h"
#include "interface/canvas/CanvasDisplaySizes.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "tests/interface/canvas/CanvasTestSupport.h"

using namespace qbtest;

namespace {

// A canvas over its own document list, without colour management so that
// the images hold the rendered bytes.
struct CanvasRig {
  DocumentList list;
  std::unique_ptr<qtCanvasWindow> canvas;
  // Profile 0 is the setting under which the colour test sees the display bytes left unconverted.
  CanvasRig() : canvas(new qtCanvasWindow(nullptr, &list)) { canvas->colorProfile.setColorProfile(0); }
  // The canvas holds a pointer to the list, so it is released before the list.
  ~CanvasRig() { canvas.reset(); }
};

// frame rendered on its own, as the plain path shows it.
IntImage renderedFrame(AppDocument& doc, int frame) {
  // Sized to the document's full width and height, not its pixelized size, so it matches the
  // display only when pixel preview is off.
  IntImage image(doc.width, doc.height, RGBA, D8);
  // The time passed is the frame index divided by frames per second, so frame 2 is rendered at 2 /
  // framesPerSecond and time-driven effects are sampled at that frame's own moment.
  doc.renderFrame(&image, false, {frame, float(frame) / doc.framesPerSecond}, &doc.master);
  return image;
}

// The onion skin composed step by step: cleared, then each listed onion
// frame faded to a fifth (tinted when asked) and drawn over, then the current
// frame unfaded.
IntImage composedOnion(AppDocument& doc, const std::vector<int>& before,
                       const std::vector<int>& after, bool tint) {
  // Starts fully transparent, so columns that no drawn frame covers keep alpha 0.
  IntImage out = filledImage(doc.width, doc.height, RGBA, D8, {0, 0, 0, 0});
  auto add = [&](int frame, const DoubleColor& colour) {
    IntImage layer = renderedFrame(doc, frame);
    // 0.2 of an opaque alpha of 255 is 51, the value the strip checks expect for onion frames.
    layer.multiplyAlpha(0.2f);
    // The tint is applied after the fade, and the tint test expects samples such as (0, 255, 0,
    // 51), so the faded alpha survives the fill.
    if (tint) layer.fill(colour, true);
    out.drawImage(layer, 0, 0, 0);
  };
  // Before-frames go down first, then after-frames, and the current frame last and unfaded, so it
  // covers both wherever it is opaque.
  for (int f : before) add(f, DoubleColor(0, 1, 0, 1));
  for (int f : after) add(f, DoubleColor(1, 0, 0, 1));
  out.drawImage(renderedFrame(doc, doc.currentFrame), 0, 0, 0);
  return out;
}

// The alpha of row 0 at columns 0 .. 4 of the display (onion frames at a
// fifth of 255, the current frame opaque, others clear).
std::vector<int> stripAlphas(const IntImage& image) {
  std::vector<int> alphas;
  // Sample index 3 is the alpha.
  for (int x = 0; x < 5; ++x) alphas.push_back(samplesAt(image, x, 0)[3]);
  return alphas;
}

}  // namespace

TEST(qtCanvasWindowDisplayTest, ConstructionSetsThePlainValues) {
  DocumentList list;
  qtCanvasWindow canvas(nullptr, &list);
  EXPECT_EQ(canvas.documents, &list);
  EXPECT_EQ(canvas.viewportInset, 10);
  EXPECT_EQ(canvas.referenceImageSize, 2048);
  EXPECT_EQ(canvas.tileOutlineWidth, 1.0f);
  EXPECT_EQ(canvas.displayTimerInterval, 500);
  EXPECT_EQ(canvas.displayImage, nullptr);
  EXPECT_EQ(canvas.displayQImage, nullptr);
  EXPECT_EQ(canvas.referenceQImage, nullptr);
  EXPECT_TRUE(canvas.camera.fitted);
  EXPECT_EQ(canvas.lastMousePosition, QPointF(0, 0));
  ASSERT_NE(canvas.toolManager, nullptr);
  EXPECT_EQ(canvas.toolManager->parent(), &canvas);
  ASSERT_NE(canvas.displayTimer, nullptr);
  // The display timer is single-shot at 500 ms, the same value as displayTimerInterval.
  EXPECT_TRUE(canvas.displayTimer->isSingleShot());
  EXPECT_EQ(canvas.displayTimer->interval(), 500);
  ASSERT_NE(canvas.coordinateLabel, nullptr);
  EXPECT_TRUE(canvas.coordinateLabel->text().isEmpty());
  EXPECT_EQ(canvas.lastMouseEvent.type(), QEvent::MouseMove);
  EXPECT_EQ(canvas.lastMouseEvent.localPos(), QPointF(0, 0));
  EXPECT_EQ(canvas.lastMouseEvent.buttons(), Qt::NoButton);
  EXPECT_EQ(canvas.lastMouseEvent.modifiers(), Qt::NoModifier);
  EXPECT_FALSE(canvas.showOnionSkin);
  EXPECT_FALSE(canvas.recolorOnionSkin);
  EXPECT_EQ(canvas.onionBeforeFrames, 1);
  EXPECT_EQ(canvas.onionAfterFrames, 1);
  EXPECT_TRUE(canvas.drawGrids);
  EXPECT_FALSE(canvas.dropperCapture);
  // A new canvas starts on profile 3; CanvasRig switches it to 0.
  EXPECT_EQ(canvas.colorProfile.getProfileId(), 3);
  EXPECT_TRUE(canvas.referenceJobs.empty());
  EXPECT_EQ(canvas.focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(canvas.hasMouseTracking());
}

TEST(qtCanvasWindowDisplayTest, DisplaySizeFollowsThePixelPreview) {
  CanvasRig rig;
  AppDocument* doc = rig.list.addNewDocument(64, 32);
  addSolidLayer(*doc, {10, 20, 30, 255});
  // Pixel preview is on for a new document, and 64 x 32 pixelizes to 32 x 16.
  ASSERT_EQ(doc->pixelWidth, 32);
  ASSERT_EQ(doc->pixelHeight, 16);
  // Started only so the next check can show that updateDisplay with true stops a pending timed
  // update.
  rig.canvas->displayTimer->start();
  rig.canvas->updateDisplay(true, nullptr);
  EXPECT_FALSE(rig.canvas->displayTimer->isActive());
  ASSERT_NE(rig.canvas->displayImage, nullptr);
  EXPECT_EQ(rig.canvas->displayImage->width, 32);
  EXPECT_EQ(rig.canvas->displayImage->height, 16);
  EXPECT_EQ(rig.canvas->displayQImage->size(), QSize(32, 16));
  // The display QImage is 32-bit ARGB.
  EXPECT_EQ(rig.canvas->displayQImage->format(), QImage::Format_ARGB32);

  // Without pixel preview the display is the full 64 x 32 render, byte for byte equal to the plain
  // frame.
  doc->pixelPreview = false;
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_EQ(rig.canvas->displayImage->width, 64);
  EXPECT_EQ(rig.canvas->displayImage->height, 32);
  EXPECT_EQ(rig.canvas->displayQImage->size(), QSize(64, 32));
  EXPECT_TRUE(sameImage(*rig.canvas->displayImage, renderedFrame(*doc, 0)));
  EXPECT_EQ(*rig.canvas->displayQImage, asQImage(renderedFrame(*doc, 0)));
}

TEST(qtCanvasWindowDisplayTest, OnionSkinDrawsTheNeighbouringFramesUnderTheCurrentOne) {
  struct Case {
    const char* name;
    int frames, current, before, after;
    std::vector<int> wantBefore, wantAfter;
    std::vector<int> wantAlphas;  // row 0, columns 0 .. 4
  };
  // wantBefore and wantAfter are the frames the onion skin should draw after the ranges are
  // clipped to 0 .. frames - 1. At current frame 0 with two before, no before-frame is left.
  const Case cases[] = {
      {"two each side", 5, 2, 2, 2, {0, 1}, {3, 4}, {51, 51, 255, 51, 51}},
      {"first frame: after-frames only", 5, 0, 2, 2, {}, {1, 2}, {255, 51, 51, 0, 0}},
      {"last frame: before-frames only", 5, 4, 2, 2, {2, 3}, {}, {0, 0, 51, 51, 255}},
      {"one before, none after", 5, 2, 1, 0, {1}, {}, {0, 51, 255, 0, 0}},
  };
  // Each case runs untinted and tinted, with the same alphas both times because the tint keeps the
  // faded alpha.
  for (bool tint : {false, true}) {
    for (const Case& c : cases) {
      // A fresh rig per case, so no display or setting from the previous case carries over.
      CanvasRig rig;
      AppDocument* doc = addFrameStripDocument(rig.list, c.frames, c.current);
      rig.canvas->showOnionSkin = true;
      rig.canvas->recolorOnionSkin = tint;
      rig.canvas->onionBeforeFrames = c.before;
      rig.canvas->onionAfterFrames = c.after;
      rig.canvas->updateDisplay(false, nullptr);
      const IntImage& shown = *rig.canvas->displayImage;
      EXPECT_EQ(stripAlphas(shown), c.wantAlphas) << c.name;
      // Column 7 holds every frame: the order of drawing decides it.
      EXPECT_TRUE(sameImage(shown, composedOnion(*doc, c.wantBefore, c.wantAfter, tint)))
          << c.name << (tint ? ", tinted" : "");
      // With conversion off, the QImage must be a direct copy of the same IntImage.
      EXPECT_EQ(*rig.canvas->displayQImage, asQImage(shown)) << c.name;
    }
  }
}

TEST(qtCanvasWindowDisplayTest, OnionTintColoursBeforeGreenAndAfterRed) {
  CanvasRig rig;
  addFrameStripDocument(rig.list, 3, 1);
  rig.canvas->showOnionSkin = true;
  rig.canvas->recolorOnionSkin = true;
  rig.canvas->updateDisplay(false, nullptr);
  const IntImage& shown = *rig.canvas->displayImage;
  // Frame 0 comes before the current frame 1 and shows as pure green at 51; frame 2 comes after it
  // and shows as pure red.
  EXPECT_EQ(samplesAt(shown, 0, 0), Samples({0, 255, 0, 51}));
  EXPECT_EQ(samplesAt(shown, 2, 0), Samples({255, 0, 0, 51}));
  // The current frame keeps its own colour and stays opaque.
  EXPECT_EQ(samplesAt(shown, 1, 0), Samples({60, 100, 170, 255}));
}

TEST(qtCanvasWindowDisplayTest, OneFrameTakesThePlainPath) {
  CanvasRig rig;
  AppDocument* doc = addFrameStripDocument(rig.list, 1, 0);
  rig.canvas->showOnionSkin = true;
  rig.canvas->updateDisplay(false, nullptr);
  // With one frame there are no neighbours, and the result must equal the plain render byte for
  // byte.
  EXPECT_TRUE(sameImage(*rig.canvas->displayImage, renderedFrame(*doc, 0)));
}

TEST(qtCanvasWindowDisplayTest, TimeDrivenEffectsLookTheSameUnderTheOnionSkin) {
  CanvasRig rig;
  AppDocument* doc = rig.list.addNewDocument(24, 8);
  doc->pixelPreview = false;
  doc->frameCount = 3;
  doc->bringLayersToFrameCount();
  DocumentLayer* layer = addSolidLayer(*doc, {200, 40, 40, 255});
  // Narrowed to a quarter of its width, so a sideways move shows in the render.
  layer->frames[0].transform.scaleX = 0.25f;
  auto* animate = new ImageEffectAnimateTransform(true);
  // Speed 4 along (1, 0) makes the transform move the layer along x over time.
  animate->getParamPointerAtFrame("speed", 0)->setDoubleVal(4.0);
  animate->getParamPointerAtFrame("direction", 0)->setPoint2DVal(1.0f, 0.0f);
  layer->effects.add(animate);
  doc->setCurrentFrame(2);

  rig.canvas->updateDisplay(false, nullptr);
  const IntImage plain = *rig.canvas->displayImage;
  // The effect moves the layer: frame 2 does not look like frame 0.
  ASSERT_FALSE(sameImage(plain, renderedFrame(*doc, 0)));

  rig.canvas->showOnionSkin = true;
  // With no neighbours the onion path draws only the current frame. It must still render that
  // frame at frame 2's time; otherwise the effect would place the layer elsewhere and differ from
  // the plain image.
  rig.canvas->onionBeforeFrames = 0;
  rig.canvas->onionAfterFrames = 0;
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_TRUE(sameImage(*rig.canvas->displayImage, plain));
}

TEST(qtCanvasWindowDisplayTest, ColourConversionUnlessOffOrCapturing) {
  DocumentList list;
  qtCanvasWindow canvas(nullptr, &list);
  AppDocument* doc = list.addNewDocument(4, 4);
  doc->pixelPreview = false;
  addSolidLayer(*doc, {30, 160, 90, 255});
  const QImage raw = asQImage(renderedFrame(*doc, 0));

  canvas.colorProfile.setColorProfile(4);  // Adobe RGB working space
  ASSERT_TRUE(canvas.colorProfile.isValid());
  canvas.updateDisplay(false, nullptr);
  // With a valid conversion profile the shown bytes differ from the rendered ones.
  EXPECT_NE(*canvas.displayQImage, raw);

  canvas.dropperCapture = true;
  canvas.updateDisplay(false, nullptr);
  // While the dropper captures, the display shows the rendered bytes unconverted, even with a
  // valid profile.
  EXPECT_EQ(*canvas.displayQImage, raw);

  canvas.dropperCapture = false;
  canvas.colorProfile.setColorProfile(0);
  canvas.updateDisplay(false, nullptr);
  EXPECT_EQ(*canvas.displayQImage, raw);
}

TEST(qtCanvasWindowDisplayTest, SoloRenderShowsAHiddenLayerAndPutsItBack) {
  CanvasRig rig;
  AppDocument* doc = rig.list.addNewDocument(6, 4);
  doc->pixelPreview = false;
  doc->frameCount = 3;
  doc->bringLayersToFrameCount();
  // A blue layer under the solo layer, so a Multiply over it or an ordinary composite would show
  // in the sample.
  addSolidLayer(*doc, {0, 0, 255, 255});
  DocumentLayer* solo = addSolidLayer(*doc, {250, 10, 10, 255});
  solo->blendMode = 5;  // Multiply
  // Hidden by a visibility key at frame 1; the current frame is 2.
  solo->frames[1].keyVisibility = true;
  solo->frames[1].visible = false;
  doc->setCurrentFrame(2);

  // Passing solo renders that layer by itself. The checks after it show that its frames'
  // visibility and its blend mode are unchanged afterwards.
  rig.canvas->updateDisplay(false, solo);
  // Alone and at Standard: its own colour.
  EXPECT_EQ(samplesAt(*rig.canvas->displayImage, 3, 2), Samples({250, 10, 10, 255}));
  EXPECT_FALSE(solo->frames[1].visible);
  EXPECT_TRUE(solo->frames[0].visible);
  EXPECT_EQ(solo->blendMode, 5);

  // A failing render leaves the layer as it was too.
  struct Throwing : FrameImageData {
    FrameImageData* clone(bool) const override { return nullptr; }
    // Throws while the solo layer is being drawn, so the render fails partway through.
    void draw(IntImage*, const MatrixOld*) const override { throw std::bad_alloc(); }
    void compact() override {}
    int getType() const override { return TYPE_BITMAP; }
    Float3 getSize() const override { return {6, 4, 0}; }
    Float3 getOrigin() const override { return {}; }
    bool hasContent() const override { return true; }
    Float3 getContentMax() const override { return {6, 4, 0}; }
    Float3 getContentMin() const override { return {}; }
    Float3 getCenter() const override { return {3, 2, 0}; }
    bool canTween() const override { return false; }
    FrameImageData* createTween(const FrameImageData*, float) const override { return nullptr; }
  };
  // The original image is set aside and put back after the check, and the throwing image is
  // deleted, so the layer holds its own image again when the rig is torn down.
  FrameImageData* kept = solo->frames[0].image;
  solo->frames[0].image = new Throwing();
  // The exception reaches the caller, and the layer's hidden frame and blend mode are still as
  // they were before the call.
  EXPECT_THROW(rig.canvas->updateDisplay(false, solo), std::bad_alloc);
  EXPECT_FALSE(solo->frames[1].visible);
  EXPECT_EQ(solo->blendMode, 5);
  delete solo->frames[0].image;
  solo->frames[0].image = kept;
}

TEST(qtCanvasWindowDisplayTest, NoDocumentReleasesTheImagesAndKeepsTheJobs) {
  CanvasRig rig;
  AppDocument* doc = rig.list.addNewDocument(8, 8);
  DocumentLayer* ref = addSolidLayer(*doc, {1, 2, 3, 255});
  // Marking the layer as a reference makes the canvas render it into referenceQImage, with one
  // record in referenceJobs.
  ref->reference = true;
  rig.canvas->updateDisplay(false, nullptr);
  ASSERT_NE(rig.canvas->displayImage, nullptr);
  ASSERT_NE(rig.canvas->referenceQImage, nullptr);
  ASSERT_EQ(rig.canvas->referenceJobs.size(), 1u);

  // A list whose index is left invalid counts as no document.
  rig.list.currentIndex = 3;
  // All three images are released, but the record is kept.
  rig.canvas->updateDisplay(true, nullptr);
  EXPECT_EQ(rig.canvas->displayImage, nullptr);
  EXPECT_EQ(rig.canvas->displayQImage, nullptr);
  EXPECT_EQ(rig.canvas->referenceQImage, nullptr);
  EXPECT_EQ(rig.canvas->referenceJobs.size(), 1u);

  // Back with the same, unchanged layers: rendered again.
  rig.list.currentIndex = 0;
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_NE(rig.canvas->referenceQImage, nullptr);

  // Deleting every document also counts as no document.
  rig.list.deleteAll();
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_EQ(rig.canvas->displayImage, nullptr);
  EXPECT_EQ(rig.canvas->referenceQImage, nullptr);
}

TEST(qtCanvasWindowDisplayTest, ReferenceImageSizes) {
  struct Case {
    int w, h, wantW, wantH;
  };
  // The longer side becomes 2048 and the other scales with it, rounded down. 30 x 70 gives 30 *
  // 2048 / 70 = 877.7, so 877; 3000 x 7 gives 4.78, so 4; a zero side gives 0 x 0.
  const Case cases[] = {{64, 32, 2048, 1024}, {30, 70, 877, 2048}, {50, 50, 2048, 2048},
                        {3000, 7, 2048, 4}, {0, 5, 0, 0}};
  for (const Case& c : cases) {
    const CanvasImageSize size = referenceSizeOf(c.w, c.h, 2048);
    EXPECT_EQ(size.width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(size.height, c.wantH) << c.w << "x" << c.h;
  }
}

TEST(qtCanvasWindowDisplayTest, ReferenceLayersRenderApartAndOnlyWhenChanged) {
  CanvasRig rig;
  AppDocument* doc = rig.list.addNewDocument(64, 32);
  ASSERT_TRUE(doc->pixelPreview);
  DocumentLayer* plain = addSolidLayer(*doc, {9, 9, 9, 255});
  DocumentLayer* lower = bitmapLayer(rectImage(64, 32, 0, 0, 32, 32, {0, 200, 0, 255}), "lower");
  DocumentLayer* upper = bitmapLayer(rectImage(64, 32, 16, 0, 48, 16, {200, 0, 0, 255}), "upper");
  // A reference inside a hidden group still counts.
  DocumentLayer* group = bitmapLayer(rectImage(64, 32, 0, 0, 0, 0, {0, 0, 0, 0}), "group");
  // The group is a top-level layer with lower inside it; upper is added at the top level.
  doc->addLayer(group, GrowString("0"));
  // Hiding the group must not hide the reference layer inside it.
  group->frames[0].visible = false;
  group->insertChild(lower, 0);
  doc->addLayer(upper, GrowString("0"));
  doc->bringLayersToFrameCount();
  lower->reference = true;
  upper->reference = true;

  rig.canvas->updateDisplay(false, nullptr);
  // The document renders without its reference layers.
  EXPECT_EQ(samplesAt(*rig.canvas->displayImage, 0, 0), Samples({9, 9, 9, 255}));
  QImage* ref = rig.canvas->referenceQImage;
  ASSERT_NE(ref, nullptr);
  // 64 x 32 scaled so its longer side is 2048, giving 32 reference pixels per document pixel.
  EXPECT_EQ(ref->size(), QSize(2048, 1024));
  EXPECT_EQ(ref->format(), QImage::Format_ARGB32);
  // The first reference (upper) on top of the second.
  EXPECT_EQ(ref->pixel(800, 100), qRgba(200, 0, 0, 255));
  EXPECT_EQ(ref->pixel(100, 700), qRgba(0, 200, 0, 255));
  EXPECT_EQ(qAlpha(ref->pixel(2000, 1000)), 0);
  ASSERT_EQ(rig.canvas->referenceJobs.size(), 2u);
  // The records follow the order of the references, upper first.
  EXPECT_EQ(rig.canvas->referenceJobs[0].layer, upper);

  // Nothing a record holds changed: the same image, untouched.
  const qint64 key = ref->cacheKey();
  // plain is not a reference layer, so changing its opacity touches no record.
  plain->opacity = 0.5f;
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_EQ(rig.canvas->referenceQImage, ref);
  EXPECT_EQ(ref->cacheKey(), key);

  // A move re-renders.
  upper->frames[0].transform.offsetX = 8.0f;
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_NE(rig.canvas->referenceQImage->cacheKey(), key);
  EXPECT_EQ(rig.canvas->referenceQImage->pixel(1500, 100), qRgba(200, 0, 0, 255));

  // Opacity below 1 fades the layer alone.
  lower->opacity = 0.5f;
  rig.canvas->updateDisplay(false, nullptr);
  // An alpha of 255 * 0.5 = 127.5 comes out as 127 while the colour stays 0, 200, 0, so only lower
  // is faded.
  EXPECT_EQ(rig.canvas->referenceQImage->pixel(100, 700), qRgba(0, 200, 0, 127));

  // Hiding the last visible reference drops the image.
  upper->frames[0].visible = false;
  lower->frames[0].visible = false;
  // With no visible reference the image is dropped, while both records remain.
  rig.canvas->updateDisplay(false, nullptr);
  EXPECT_EQ(rig.canvas->referenceQImage, nullptr);
  EXPECT_EQ(rig.canvas->referenceJobs.size(), 2u);
}

TEST(qtCanvasWindowDisplayTest, ReferenceRecordsCompareTheShapeShown) {
  AppDocument doc(16, 16);
  VectorShape shape;
  // One curve with nodes at (1, 1), (9, 1) and (9, 9).
  shape.curves.push_back({{{{1, 1}, {1, 1}, {1, 1}, 0}, {{9, 1}, {9, 1}, {9, 1}, 0},
                           {{9, 9}, {9, 9}, {9, 9}, 0}},
                          true});
  DocumentLayer* vector = new DocumentLayer(new FrameImageDataVector(shape), GrowString("v"));
  doc.addLayer(vector, GrowString("0"));
  // Runs with tweening off and on; both times the record must hold the shape the layer shows at
  // frame 0.
  for (bool tweening : {false, true}) {
    vector->tweening = tweening;
    const CanvasRenderJob job = CanvasRenderJob::capture(vector);
    EXPECT_TRUE(job.shape == shape) << tweening;
    EXPECT_TRUE(job.matches(vector)) << tweening;
    auto* image = static_cast<FrameImageDataVector*>(vector->frames[0].image);
    // Moving the third node by one unit makes the record stale, both through matches and through
    // comparison with a fresh capture.
    image->shape.curves[0].nodes[2].pos.x = 10.0f;
    EXPECT_FALSE(job.matches(vector)) << tweening;
    EXPECT_FALSE(CanvasRenderJob::capture(vector) == job) << tweening;
    // Put back so the next pass starts from the same shape.
    image->shape.curves[0].nodes[2].pos.x = 9.0f;
    // Visibility is not part of the comparison.
    CanvasRenderJob hidden = job;
    hidden.visible = 0;
    EXPECT_TRUE(hidden == job);
  }
  // A bitmap layer's record keeps the default shape.
  DocumentLayer* bitmap = addSolidLayer(doc, {1, 1, 1, 255});
  EXPECT_TRUE(CanvasRenderJob::capture(bitmap).shape == VectorShape());
  EXPECT_TRUE(CanvasRenderJob::capture(bitmap).matches(bitmap));
}
