/*
 * Checks that a canvas which reuses a capture when a tool declares a changed rectangle of the
 * current layer shows exactly what a render from scratch shows, and that it repaints less than the
 * whole widget only when it is allowed to. IncrementalRig drives the canvas through the tool
 * manager's signals. FreshDisplay renders the same list on a second canvas for comparison, and
 * changesInside checks that every changed pixel lands inside the reported repaint. The tests cover
 * random edits on random documents, which redraws may use a pending declaration, colour settings
 * changing between captures, and tiling and reference layers forcing full repaints.
 */
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "tests/interface/canvas/CanvasTestSupport.h"

using namespace qbtest;

namespace {

// A shown canvas over a list, its camera fitted to the current document.
struct IncrementalRig {
  DocumentList list;
  std::unique_ptr<qtCanvasWindow> canvas;
  // The canvas is built over `list`, which is declared first and so is constructed before the
  // canvas that points at it.
  explicit IncrementalRig(int profile = 4) : canvas(new qtCanvasWindow(nullptr, &list)) {
    canvas->colorProfile.setColorProfile(profile);
    canvas->resize(240, 180);
    canvas->show();
  }
  // Resets the canvas explicitly so the window is destroyed while `list` still exists.
  ~IncrementalRig() { canvas.reset(); }
  // Needs a current document, because `doc` is dereferenced without a check. The camera gets that
  // document's size and is fitted to its viewport, as a real fit would leave it.
  void fit() {
    AppDocument* doc = list.currentDocument();
    ViewCamera& camera = canvas->camera;
    camera.documentRect[2] = float(doc->width);
    camera.documentRect[3] = float(doc->height);
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth, camera.viewportHeight);
    camera.fitted = true;
  }
  // What a tool does: declare, then ask for its redraw.
  void declaredRedraw(const QRect& imageRect) {
    // The declaration is emitted first and the redraw request second. The second test shows that a
    // declaration serves only the redraw that follows it.
    emit canvas->toolManager->changedCurrentLayerOnly(imageRect);
    emit canvas->toolManager->changedDrawingRect(imageRect);
  }
  // Carries no rectangle. The tests expect this redraw to consume no declaration and to repaint
  // the whole widget.
  void undeclaredRedraw() { emit canvas->toolManager->changedDrawing(); }
};

// The displayed image a canvas shows when it renders from scratch: a second
// canvas on the same list that is never told of a declared change, so each
// of its redraws renders the whole document. It is made once per list, as
// building its colour transforms costs more than the renders compared.
struct FreshDisplay {
  qtCanvasWindow fresh;
  explicit FreshDisplay(DocumentList& list) : fresh(nullptr, &list) {}
  // Sets the profile only when it differs, so the transforms are not rebuilt on every call. It
  // returns an empty image if the canvas has none to show.
  QImage operator()(int profile) {
    if (fresh.colorProfile.getProfileId() != profile) fresh.colorProfile.setColorProfile(profile);
    fresh.updateDisplay(false, nullptr);
    return fresh.displayQImage != nullptr ? *fresh.displayQImage : QImage();
  }
};

QRect toQRect(const IntImage::Bounds& b) { return QRect(b.x, b.y, b.width, b.height); }

// Every pixel of `after` that differs from `before` and is shown on the
// widget (its centre through the view) is shown inside `repainted`.
::testing::AssertionResult changesInside(const QImage& before, const QImage& after,
                                         const QRect& repainted, const QRect& widget,
                                         const AppDocument& doc, const MatrixOld& view) {
  // Images of different sizes are not compared pixel by pixel, and the check passes.
  if (before.size() != after.size()) return ::testing::AssertionSuccess();
  // Maps display pixels back to document units. For example, a 40-wide document shown in an
  // 80-wide image gives sx 0.5, so pixel x 3 has its centre at 3.5 * 0.5 = 1.75.
  const float sx = float(doc.width) / float(after.width());
  const float sy = float(doc.height) / float(after.height());
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      const MatrixPoint p = view.mapPoint((float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy, 0.0f);
      // Changed pixels that fall outside the widget are not visible, so they cannot break the
      // repaint rule.
      if (!widget.contains(int(std::floor(p.x)), int(std::floor(p.y)))) continue;
      if (!repainted.contains(int(std::floor(p.x)), int(std::floor(p.y))))
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " shown at " << p.x << "," << p.y
               << " outside the repaint " << repainted.x() << "," << repainted.y() << " "
               << repainted.width() << "x" << repainted.height();
    }
  return ::testing::AssertionSuccess();
}

// A 10-layer document with a group, masked children, modes 8, 9 and 11,
// rotated and scaled layers and an effect.
RandomDocument structuredDocument(unsigned seed) {
  std::mt19937 rng(seed);
  RandomDocument r;
  // Width falls in 40..69 and height in 30..49.
  const int w = 40 + int(rng() % 30), h = 30 + int(rng() % 20);
  r.doc.reset(new AppDocument(w, h));
  AppDocument& doc = *r.doc;
  auto sprite = [&](int i) {
    // Each sprite starts in the top-left quarter and spans a third of the document. Sprites 0, 3,
    // 6 and 9 get alpha 140 and the rest are opaque.
    const int x0 = int(rng() % unsigned(w / 2)), y0 = int(rng() % unsigned(h / 2));
    IntImage img = rectImage(w, h, x0, y0, x0 + w / 3, y0 + h / 3,
                             {int(rng() % 256), int(rng() % 256), int(rng() % 256), i % 3 ? 255 : 140});
    return bitmapLayer(img, "sprite");
  };
  // The first sprite is used as the group. Layers 3, 6 and 9 are inserted under it, and the others
  // go under the master.
  DocumentLayer* group = sprite(0);
  doc.master.insertChild(group, 0);
  r.layers.push_back(group);
  for (int i = 1; i < 10; ++i) {
    DocumentLayer* layer = sprite(i);
    DocumentLayer* parent = i % 3 == 0 ? group : &doc.master;
    // The insert index is drawn from 0 to the current child count, so the layer can also be
    // appended at the end.
    parent->insertChild(layer, int(rng() % unsigned(parent->children.count + 1)));
    r.layers.push_back(layer);
    // Mode 0 appears three times, so about 3 in 7 layers keep it.
    const int modes[] = {0, 0, 8, 9, 11, 5, 0};
    layer->blendMode = modes[rng() % 7];
    // Only children of the group can be masked, each with even odds.
    layer->parentMasked = parent == group && rng() % 2;
    if (rng() % 3 == 0) layer->frames[0].transform.rotation = float(rng() % 360);
    if (rng() % 3 == 0) layer->frames[0].transform.scaleX = 0.5f + float(rng() % 3) * 0.5f;
  }
  group->effects.add(new MarkEffect(seed % 2 == 0));
  // Called after every layer has been added, so all of them get the document's frame count.
  doc.bringLayersToFrameCount();
  return r;
}

}  // namespace

TEST(qtCanvasWindowIncrementalTest, DeclaredRedrawsMatchRendersFromScratch) {
  // `served` counts the declared steps, and `partial` counts those whose repaint was smaller than
  // the widget.
  int served = 0, partial = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // Every third seed (3, 6, ... 18) uses the structured document, and the rest use random ones.
    RandomDocument r = seed % 3 == 0 ? structuredDocument(seed) : randomDocument(seed);
    std::mt19937 rng(seed * 31 + 7);
    // Released from `r` so that only `list`, given the pointer at the addDocument call, holds it.
    AppDocument* doc = r.doc.release();
    // Drops any preview substitutes the random document came with, so the hover case below is the
    // only source of them.
    doc->previewSubstitutes.clear();
    r.substitute.reset();
    doc->pixelPreview = seed % 2 == 0;
    // Seeds 4, 8, 12, 16 and 20 use profile 0, and every other seed uses profile 4.
    const int profile = seed % 4 == 0 ? 0 : 4;
    IncrementalRig rig(profile);
    rig.list.addDocument(doc);
    // Built after the document is added and reused for every step, because building its colour
    // transforms is costly.
    FreshDisplay freshDisplay(rig.list);
    DocumentLayer* focus = r.layers[rng() % r.layers.size()];
    doc->setCurrentLayer(focus);
    doc->setCurrentFrame(int(rng() % unsigned(doc->frameCount)));
    rig.fit();
    // Seeds 1, 6, 11 and 16 also zoom 2.5 times about (60, 50), so repaints are tested under a
    // view that is not fitted.
    if (seed % 5 == 1) rig.canvas->camera.zoomAroundPoint(true, 2.5f, 60, 50);
    std::unique_ptr<DocumentLayer> hover(bitmapLayer(
        rectImage(doc->width, doc->height, 1, 1, doc->width / 3, doc->height / 3, {0, 0, 255, 255}), "hover"));

    // The first full render gives step 0 its `before` image.
    rig.canvas->updateDisplay(true, nullptr);
    for (int step = 0; step < 16; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const QImage before = *rig.canvas->displayQImage;
      // Compared after the step to tell whether the step consumed a declaration.
      const uint64_t consumed = rig.canvas->consumedDeclarations;
      // Kinds 0 to 2 paint (3 in 8), 3 changes a layer property, 4 shows a hover preview, 5 and 6
      // change other layers, and 7 updates directly.
      const int kind = int(rng() % 8);
      bool declared = true;
      switch (kind) {
        case 0:
        case 1:
        case 2: {
          // Pixels of the current layer, with their rectangle (or none).
          FrameImageDataBitmap* image = bitmapInForce(focus, -1);
          // With no bitmap or no content there is nothing to paint, but the redraw is still
          // declared, with no rectangle.
          if (!image || !image->hasContent()) {
            rig.declaredRedraw(QRect());
            break;
          }
          const IntImage::Bounds rect = paint(image, rng, rng() % 2 == 0);
          // Kind 2 paints but declares no rectangle. Kinds 0 and 1 declare the painted bounds,
          // which give the partial repaints.
          rig.declaredRedraw(kind == 2 ? QRect() : toQRect(rect));
          break;
        }
        case 3: {
          // Transform, opacity, visibility or an effect of the current layer.
          switch (rng() % 4) {
            case 0:
              for (int f = 0; f < focus->frames.count; ++f)
                focus->frames[f].transform.offsetX += float(int(rng() % 5) - 2);
              break;
            case 1:
              focus->opacity = float(rng() % 101) / 100.0f;
              break;
            case 2:
              for (int f = 0; f < focus->frames.count; ++f) focus->frames[f].visible = !focus->frames[f].visible;
              break;
            default:
              if (focus->effects.count > 0) {
                focus->effects[0]->keyframes[0].enabled = !focus->effects[0]->keyframes[0].enabled;
              } else {
                focus->effects.add(new MarkEffect());
              }
              break;
          }
          // Property changes have no pixel rectangle, so only an empty one is declared.
          rig.declaredRedraw(QRect());
          break;
        }
        case 4: {
          // A hover preview of the current layer, then its removal.
          doc->previewSubstitutes.add({hover.get(), focus});
          const QRect preview(1, 1, doc->width / 3, doc->height / 3);
          rig.declaredRedraw(preview);
          // The preview itself must already match a fresh render, before it is removed.
          ASSERT_EQ(*rig.canvas->displayQImage, freshDisplay(profile)) << where << " hover";
          doc->previewSubstitutes.clear();
          // Removing the preview is declared over the same area. The step's final check then
          // covers the restored image.
          rig.declaredRedraw(preview);
          break;
        }
        case 5: {
          // Another layer changes: nothing declared.
          DocumentLayer* other = r.layers[rng() % r.layers.size()];
          other->opacity = float(rng() % 101) / 100.0f;
          // Another layer's change goes through the redraw without a rectangle. The checks below
          // require a full repaint and no consumed declaration.
          rig.undeclaredRedraw();
          declared = false;
          break;
        }
        case 6: {
          // A declaration that the main window's redraw does not use.
          emit rig.canvas->toolManager->changedCurrentLayerOnly(QRect(0, 0, 2, 2));
          DocumentLayer* other = r.layers[rng() % r.layers.size()];
          other->blendMode = int(rng() % 12);
          rig.canvas->updateDisplay(true, nullptr);
          declared = false;
          break;
        }
        default:
          // Undo and redo: the whole view is refreshed.
          rig.canvas->updateDisplay(true, nullptr);
          declared = false;
          break;
      }
      const QImage& shown = *rig.canvas->displayQImage;
      // Every step, whatever its kind, must equal a render from scratch with the same profile.
      ASSERT_EQ(shown, freshDisplay(profile)) << where << " kind " << kind;
      // Pixels that changed since the step began must lie inside the repaint the canvas reported.
      EXPECT_TRUE(changesInside(before, shown, rig.canvas->lastUpdateRect, rig.canvas->rect(),
                                *doc, rig.canvas->camera.viewMatrix))
          << where << " kind " << kind;
      if (declared) {
        EXPECT_GT(rig.canvas->consumedDeclarations, consumed) << where;
        ++served;
        // A served declaration may still repaint everything, so only smaller repaints count as
        // partial.
        if (rig.canvas->lastUpdateRect != rig.canvas->rect()) ++partial;
      } else {
        EXPECT_EQ(rig.canvas->consumedDeclarations, consumed) << where;
        EXPECT_EQ(rig.canvas->lastUpdateRect, rig.canvas->rect()) << where;
      }
    }
  }
  // 20 seeds of 16 steps give 320 steps, and kinds 0 to 4 make up 5 in 8 of them. These floors
  // make sure the incremental path was exercised.
  EXPECT_GT(served, 100);
  EXPECT_GT(partial, 30);
}

TEST(qtCanvasWindowIncrementalTest, DeclarationsServeOnlyTheRedrawThatFollowsThem) {
  IncrementalRig rig(0);
  AppDocument* a = rig.list.addNewDocument(32, 24);
  DocumentLayer* lower = addSolidLayer(*a, {10, 20, 30, 255});
  DocumentLayer* upper = bitmapLayer(rectImage(32, 24, 4, 4, 12, 12, {200, 0, 0, 255}), "upper");
  a->addLayer(upper, GrowString("0"));
  a->setCurrentLayer(upper);
  rig.fit();
  RenderCache& cache = rig.canvas->renderCache;
  const QRect box(5, 5, 2, 2);

  // An undeclared update bypasses the cache.
  rig.canvas->updateDisplay(true, nullptr);
  // A plain update renders nothing into the cache.
  EXPECT_EQ(cache.fullRenders(), 0u);
  rig.undeclaredRedraw();
  EXPECT_EQ(cache.fullRenders(), 0u);
  EXPECT_EQ(rig.canvas->lastUpdateRect, rig.canvas->rect());

  // The first declared redraw captures, the next ones build on it.
  rig.declaredRedraw(box);
  EXPECT_EQ(rig.canvas->consumedDeclarations, 1u);
  EXPECT_EQ(cache.fullRenders(), 1u);
  // A second declared redraw builds on that capture: no new full render, and a non-empty repaint
  // smaller than the widget.
  rig.declaredRedraw(box);
  EXPECT_EQ(rig.canvas->consumedDeclarations, 2u);
  EXPECT_EQ(cache.fullRenders(), 1u);
  EXPECT_NE(rig.canvas->lastUpdateRect, rig.canvas->rect());
  EXPECT_FALSE(rig.canvas->lastUpdateRect.isEmpty());

  struct Case {
    const char* name;
    std::function<void()> between;  // after the declaration, before the redraw
  };
  DocumentList& list = rig.list;
  qtCanvasWindow* canvas = rig.canvas.get();
  const Case cases[] = {
      {"another layer became current", [&] { a->setCurrentLayer(lower); }},
      {"another document became current",
       [&] {
         list.addNewDocument(16, 16);
         list.currentDocument()->setCurrentLayer(nullptr);
       }},
      {"a direct update", [&] { canvas->updateDisplay(true, nullptr); }},
      {"a solo render", [&] { canvas->updateDisplay(true, upper); }},
      {"a declaration for another layer",
       [&] {
         a->setCurrentLayer(lower);
         emit canvas->toolManager->changedCurrentLayerOnly(box);
         a->setCurrentLayer(upper);
         emit canvas->toolManager->changedCurrentLayerOnly(box);
       }},
  };
  for (const Case& c : cases) {
    a->setCurrentLayer(upper);
    // The document case adds a second document, so the first one is made current again before each
    // case.
    list.currentIndex = 0;
    // Each case starts from a fresh capture that a declaration could build on.
    rig.declaredRedraw(box);  // a capture to build on
    const uint64_t consumed = canvas->consumedDeclarations;
    // A declaration is pending. Whatever `between` does, the following redraw without a rectangle
    // must not consume it and must repaint the whole widget.
    emit canvas->toolManager->changedCurrentLayerOnly(box);
    c.between();
    rig.undeclaredRedraw();
    EXPECT_EQ(canvas->consumedDeclarations, consumed) << c.name;
    EXPECT_EQ(canvas->lastUpdateRect, canvas->rect()) << c.name;
    // Nothing is left over for a later redraw either.
    rig.undeclaredRedraw();
    EXPECT_EQ(canvas->consumedDeclarations, consumed) << c.name;
  }

  // With the onion skin the display is not the cache's to serve.
  a->setCurrentLayer(upper);
  list.currentIndex = 0;
  // Three frames plus the onion skin: the declared redraw consumes nothing and makes no full
  // render in the cache.
  a->frameCount = 3;
  a->bringLayersToFrameCount();
  canvas->showOnionSkin = true;
  const uint64_t consumed = canvas->consumedDeclarations;
  const uint64_t full = cache.fullRenders();
  rig.declaredRedraw(box);
  EXPECT_EQ(canvas->consumedDeclarations, consumed);
  EXPECT_EQ(cache.fullRenders(), full);
  // Turned off again so the canvas is left as the rest of the test set it.
  canvas->showOnionSkin = false;
}

TEST(qtCanvasWindowIncrementalTest, ConversionFollowsItsSettings) {
  IncrementalRig rig(4);
  FreshDisplay freshDisplay(rig.list);
  AppDocument* doc = rig.list.addNewDocument(24, 16);
  doc->pixelPreview = false;
  DocumentLayer* layer = addSolidLayer(*doc, {30, 160, 90, 255});
  doc->setCurrentLayer(layer);
  rig.fit();
  rig.canvas->updateDisplay(true, nullptr);
  // This declared redraw makes the capture that the next steps build on.
  rig.declaredRedraw(QRect(0, 0, 1, 1));
  // The colour settings change between two declared redraws: everything is
  // converted again.
  FrameImageDataBitmap* image = bitmapInForce(layer, -1);
  // Rebuilt before writing samples into `fullImage` directly.
  image->rebuildFullImage();
  setSamples(*image->fullImage, 3, 3, {250, 250, 0, 255});
  // The profile changes between two declared redraws, yet the result must equal a fresh profile-0
  // render, so every pixel was converted again.
  rig.canvas->colorProfile.setColorProfile(0);
  rig.declaredRedraw(QRect(3, 3, 1, 1));
  EXPECT_EQ(*rig.canvas->displayQImage, freshDisplay(0));
  // With dropperCapture set, switching to profile 4 still shows profile 0's result. Once it is
  // cleared, the profile 4 result appears.
  rig.canvas->dropperCapture = true;
  rig.canvas->colorProfile.setColorProfile(4);
  setSamples(*image->fullImage, 4, 3, {0, 250, 250, 255});
  rig.declaredRedraw(QRect(4, 3, 1, 1));
  EXPECT_EQ(*rig.canvas->displayQImage, freshDisplay(0));
  rig.canvas->dropperCapture = false;
  rig.declaredRedraw(QRect(4, 3, 1, 1));
  EXPECT_EQ(*rig.canvas->displayQImage, freshDisplay(4));
}

TEST(qtCanvasWindowIncrementalTest, TilingAndNewReferenceImagesRepaintEverything) {
  IncrementalRig rig(0);
  AppDocument* doc = rig.list.addNewDocument(24, 16);
  DocumentLayer* layer = addSolidLayer(*doc, {30, 160, 90, 255});
  doc->setCurrentLayer(layer);
  rig.fit();
  rig.canvas->updateDisplay(true, nullptr);
  rig.declaredRedraw(QRect(0, 0, 1, 1));
  // The second declared redraw builds on the capture, so its repaint is partial.
  rig.declaredRedraw(QRect(0, 0, 1, 1));
  EXPECT_NE(rig.canvas->lastUpdateRect, rig.canvas->rect());

  // `tileMode` is a global, so it is set back to 0 right after the full repaint is checked,
  // leaving other tests unaffected.
  tileMode = 1;
  rig.declaredRedraw(QRect(0, 0, 1, 1));
  EXPECT_EQ(rig.canvas->lastUpdateRect, rig.canvas->rect());
  tileMode = 0;

  DocumentLayer* ref = addSolidLayer(*doc, {1, 2, 3, 255});
  ref->reference = true;
  // The painted layer is made current again, so the reference layer is not the one being edited.
  doc->setCurrentLayer(layer);
  // Updated directly once the reference layer exists, so the next declared redraw has a capture to
  // build on.
  rig.canvas->updateDisplay(true, nullptr);
  rig.declaredRedraw(QRect(0, 0, 1, 1));
  EXPECT_NE(rig.canvas->lastUpdateRect, rig.canvas->rect());
  // The transform tool moves the reference layer, which is current: the
  // reference image is rendered again.
  doc->setCurrentLayer(ref);
  ref->frames[0].transform.offsetX = 3.0f;
  // With the reference layer current and moved, even an empty declaration must repaint the whole
  // widget.
  rig.declaredRedraw(QRect());
  EXPECT_EQ(rig.canvas->lastUpdateRect, rig.canvas->rect());
}
