// The animation timeline: painting, hit areas, clicks and toggles, frame
// drags and the keyframe and frame commands, driven with the mouse.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "fileio/DocumentFile.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/widgets/qtImageButton.h"
#include "support/ModalDialogs.h"
#include "support/StubEffect.h"
#include "support/TempFolder.h"
#include "tests/document/DocumentEditTestSupport.h"

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;
using qbtest::StubEffect;

namespace {

FrameImageDataBitmap* solidImage(int w, int h, double r, double g, double b) {
  IntImage image(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(r, g, b, 1.0), false);
  return new FrameImageDataBitmap(&image);
}

// The keyframes of a stub effect as "frame:text[off]" joined by blanks.
std::string keyframesText(const ImageEffect* effect) {
  std::string text;
  for (const EffectKeyframe& k : effect->keyframes) {
    if (!text.empty()) text += " ";
    text += std::to_string(k.frame) + ":" + k.params[StubEffect::TEXT].getStringVal();
    if (!k.enabled) text += "off";
  }
  return text;
}

void setText(EffectKeyframe& k, const std::string& text) {
  k.params[StubEffect::TEXT].value = text;
}

// Presses the button with that caption on the next modal message box.
void answerWith(const std::string& caption, std::vector<std::string>* shown = nullptr) {
  qbtest::whenModal([caption, shown](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    if (shown) shown->push_back(box->text().toStdString());
    for (QAbstractButton* b : box->buttons()) {
      if (b->text().toStdString() == caption) {
        b->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption;
  });
}

// Four frames of a 64 x 48 document: bitmap L1 with images w, x, y, z (image
// keys), vector V, group G with child G1; one effect on L1 keyed at 0, 1
// (disabled) and 3. Shown at 800 x 300: the grid starts at x 174, row r at
// y 45 + 27 r.
class TimelineTest : public ::testing::Test {
 protected:
  AppDocument doc{64, 48};
  DocumentLayer* L1 = new DocumentLayer(solidImage(64, 48, 1, 0, 0), GrowString("L1"));
  DocumentLayer* V = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString("V"));
  DocumentLayer* G = new DocumentLayer(solidImage(64, 48, 0, 0, 1), GrowString("G"));
  DocumentLayer* G1 = new DocumentLayer(solidImage(64, 48, 0, 1, 1), GrowString("G1"));
  FrameImageData* images[4] = {};
  StubEffect* effect = new StubEffect();
  qtAnimationTimeline timeline{nullptr};

  void SetUp() override {
    doc.master.children.add(L1);
    doc.master.children.add(V);
    doc.master.children.add(G);
    G->children.add(G1);
    doc.setFrameCount(4, false);
    images[0] = L1->frames[0].image;
    for (int f = 1; f < 4; ++f) {
      L1->frames[f].keyImage = true;
      L1->frames[f].image = solidImage(64, 48, 0.25 * f, 0.5, 0.0);
      images[f] = L1->frames[f].image;
      // V's transform keys tell its records apart.
      V->frames[f].keyTransform = true;
      V->frames[f].transform.offsetX = static_cast<float>(f);
    }
    effect->setKeyframe(1, true, {});
    effect->setKeyframe(3, true, {});
    setText(effect->keyframes[0], "k0");
    setText(effect->keyframes[1], "k1");
    effect->keyframes[1].enabled = false;
    setText(effect->keyframes[2], "k3");
    L1->effects.add(effect);
    doc.setCurrentLayer(L1);
    compactAll();
    timeline.resize(800, 300);
    timeline.setDocument(&doc);
    timeline.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
    grab();
  }
  void TearDown() override {
    timeline.keyframeMenu->hide();
    timeline.frameMenu->hide();
  }

  void compactAll() {
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
    for (int i = 0; i < all.count; ++i) all[i]->compactFrameImages();
  }
  // A paint, which records the hit areas.
  QImage grab() { return timeline.grab().toImage(); }
  static QPoint cell(int f, int r) { return QPoint(175 + 27 * f + 13, 45 + 27 * r + 13); }
  static QPoint header(int f) { return QPoint(175 + 27 * f + 13, 31); }
  void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&timeline, button, {}, p);
    grab();
  }
  std::vector<FrameImageData*> imagesOf(const DocumentLayer* layer) const {
    std::vector<FrameImageData*> out;
    for (int f = 0; f < layer->frames.count; ++f) out.push_back(layer->frames[f].image);
    return out;
  }
  std::vector<float> offsetsOf(const DocumentLayer* layer) const {
    std::vector<float> out;
    for (int f = 0; f < layer->frames.count; ++f) out.push_back(layer->frames[f].transform.offsetX);
    return out;
  }
};

QColor pixel(const QImage& image, QPoint p) { return image.pixelColor(p); }

}  // namespace

TEST_F(TimelineTest, PaintsRowsColumnsKeysAndSelection) {
  doc.setCurrentFrame(2);
  timeline.setDocument(&doc);
  click(cell(1, 0));  // selects L1's cell at frame 1 (and frame 1)
  ASSERT_EQ(timeline.clickedCell, 1 * 4 + 0);
  V->frames[0].visible = false;  // V hidden at its frame
  QImage image = grab();
  const QColor accent(0x4f, 0x9c, 0xcc);
  const QColor currentCell(0x3c, 0x3c, 0x3c);
  // The selected cell and the current frame's tab.
  EXPECT_EQ(pixel(image, cell(1, 0) + QPoint(-9, -9)), accent);
  EXPECT_EQ(pixel(image, header(1) + QPoint(-8, -10)), accent);
  EXPECT_EQ(pixel(image, header(2) + QPoint(-8, -10)), QColor(0x28, 0x28, 0x28));
  // The current frame's other cells; empty cells are black.
  EXPECT_EQ(pixel(image, cell(1, 2) + QPoint(-9, -9)), currentCell);
  EXPECT_EQ(pixel(image, cell(2, 2) + QPoint(-9, -9)), QColor(0, 0, 0));
  // A dot at frame 0 in every row; at L1's image keys; none on V's empty frames.
  for (int r = 0; r < 4; ++r) EXPECT_GT(pixel(image, cell(0, r)).red(), 40) << r;
  EXPECT_EQ(pixel(image, cell(2, 0)), QColor(255, 255, 255));
  EXPECT_EQ(pixel(image, cell(2, 2)), QColor(0, 0, 0));
  // V's dots are faded: white at alpha 60 over black.
  const QColor faded = pixel(image, cell(0, 1));
  EXPECT_NEAR(faded.red(), 60, 3);
  EXPECT_EQ(pixel(image, cell(0, 0)), QColor(255, 255, 255));

  // Areas: rows below the master, names to the final name end, "T" for V only.
  ASSERT_EQ(timeline.layerNameAreas.size(), 4u);
  EXPECT_EQ(timeline.layerNameAreas[3].layer, G1);
  EXPECT_EQ(timeline.layerNameAreas[3].rect, QRect(QPoint(30, 45 + 81), QPoint(130, 45 + 81 + 26)));
  ASSERT_EQ(timeline.tweenAreas.size(), 1u);
  EXPECT_EQ(timeline.tweenAreas[0].layer, V);
  EXPECT_EQ(timeline.tweenAreas[0].rect, QRect(130, 72, 17, 27));
  EXPECT_EQ(timeline.imageKeyframeAllAreas[2].rect, QRect(147, 99, 17, 27));
  ASSERT_EQ(timeline.cellAreas.size(), 16u);
  EXPECT_EQ(timeline.cellAreas[2 * 4 + 3].rect, QRect(175 + 54, 45 + 81, 27, 27));
  EXPECT_EQ(timeline.cellAreas[2 * 4 + 3].layer, G1);
  EXPECT_EQ(timeline.frameHeaderAreas[3].rect, QRect(175 + 81, 18, 27, 27));
  // Buttons right to left from the grid start, 5 apart.
  EXPECT_EQ(timeline.duplicateFrameButton->geometry(), QRect(164 - 22, 18, 22, 22));
  EXPECT_EQ(timeline.settingsButton->x(), 164 - 5 * 22 - 4 * 5);
  EXPECT_TRUE(timeline.playButton->isVisible());

  // A selected cell whose layer stops being current loses its highlight.
  doc.setCurrentLayer(V);
  image = grab();
  EXPECT_EQ(timeline.clickedCell, -1);

  // A long name pushes the grid right.
  G1->name = "A much longer layer name";
  grab();
  EXPECT_GT(timeline.frameHeaderAreas[0].rect.x(), 175);
  EXPECT_EQ(timeline.layerNameAreas[0].rect.right(), timeline.tweenAreas[0].rect.x());

  // No document: bars and buttons hidden.
  timeline.setDocument(nullptr);
  grab();
  EXPECT_FALSE(timeline.playButton->isVisible());
  EXPECT_FALSE(timeline.verticalScrollBar->isVisible());
  EXPECT_FALSE(timeline.horizontalScrollBar->isVisible());
}

TEST_F(TimelineTest, ScrollingMovesRowsTabsAndButtonsTogether) {
  for (int i = 0; i < 12; ++i) {
    doc.master.children.add(new DocumentLayer(solidImage(8, 8, 0, 0, 0), GrowString("more")));
  }
  doc.setFrameCount(40, false);
  grab();
  ASSERT_TRUE(timeline.verticalScrollBar->isVisible());
  ASSERT_TRUE(timeline.horizontalScrollBar->isVisible());
  EXPECT_EQ(timeline.verticalScrollBar->maximum(), 27 * 16 + 55 - 300);
  EXPECT_EQ(timeline.horizontalScrollBar->x(), 174);
  timeline.verticalScrollBar->setValue(30);
  grab();
  EXPECT_EQ(timeline.layerNameAreas[0].rect.y(), 45 - 30);
  EXPECT_EQ(timeline.frameHeaderAreas[0].rect.y(), 18 - 30);
  EXPECT_EQ(timeline.playButton->y(), 18 - 30);
  timeline.horizontalScrollBar->setValue(40);
  grab();
  EXPECT_EQ(timeline.frameHeaderAreas[0].rect.x(), 175 - 40);
  EXPECT_EQ(timeline.layerNameAreas[0].rect.x(), 20);  // names stay
  // The wheel goes to the shown bars.
  QWheelEvent wheel(QPointF(400, 150), timeline.mapToGlobal(QPoint(400, 150)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&timeline, &wheel);
  EXPECT_GT(timeline.verticalScrollBar->value(), 30);
}

TEST_F(TimelineTest, ClicksSelectLayersFramesAndCells) {
  QSignalSpy changed(&timeline, &qtAnimationTimeline::changedFrame);
  click(cell(2, 3));
  EXPECT_EQ(doc.currentLayer, G1);
  EXPECT_EQ(doc.currentFrame, 2);
  EXPECT_EQ(timeline.clickedCell, 2 * 4 + 3);
  EXPECT_EQ(changed.count(), 1);
  // A name: only the layer.
  click(QPoint(40, 45 + 27 + 13));
  EXPECT_EQ(doc.currentLayer, V);
  EXPECT_EQ(doc.currentFrame, 2);
  EXPECT_EQ(changed.count(), 2);
  // A header: only the frame.
  click(header(3));
  EXPECT_EQ(doc.currentFrame, 3);
  EXPECT_EQ(doc.currentLayer, V);
  EXPECT_EQ(changed.count(), 3);
  // Empty space: nothing.
  click(QPoint(600, 280));
  click(QPoint(60, 10));
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(timeline.clickedCell, -1);

  // "T" flips tweening with no undo step.
  const int steps = doc.history.undoList.count;
  ASSERT_TRUE(V->tweening);
  click(timeline.tweenAreas[0].rect.center());
  EXPECT_FALSE(V->tweening);
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(doc.history.undoList.count, steps);

  // "IK": Cancel changes nothing; Copy Existing turns per-frame images on.
  const QPoint ik = timeline.imageKeyframeAllAreas[1].rect.center();
  std::vector<std::string> asked;
  answerWith("Cancel", &asked);
  click(ik);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Do you want to add blank keyframe images or copy the previous "
                          "keyframe image into each new keyframe?"),
            std::string::npos);
  EXPECT_FALSE(V->perFrameImages);
  EXPECT_EQ(changed.count(), 4);
  const std::string before = dumpDocument(doc);
  answerWith("Copy Existing");
  click(ik);
  EXPECT_TRUE(V->perFrameImages);
  for (int f = 1; f < 4; ++f) ASSERT_NE(V->frames[f].image, nullptr) << f;
  EXPECT_EQ(changed.count(), 5);
  EXPECT_EQ(doc.history.undoList.count, steps + 1);
  ASSERT_TRUE(doc.history.undo());
  EXPECT_FALSE(V->perFrameImages);
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
  // L1's frames are all image keys already: no question.
  click(timeline.imageKeyframeAllAreas[0].rect.center());
  EXPECT_TRUE(L1->perFrameImages);
}

TEST_F(TimelineTest, MenusOpenWithTheCellsKeyStates) {
  click(cell(1, 0), Qt::RightButton);
  ASSERT_TRUE(timeline.keyframeMenu->isVisible());
  EXPECT_EQ(doc.currentFrame, 1);
  EXPECT_FALSE(timeline.transformKeyframeAction->isChecked());
  EXPECT_FALSE(timeline.visibilityKeyframeAction->isChecked());
  EXPECT_TRUE(timeline.imageKeyframeAction->isChecked());
  EXPECT_TRUE(timeline.fxKeyframeAction->isChecked());
  EXPECT_TRUE(timeline.copyKeyframeAction->isEnabled());
  EXPECT_FALSE(timeline.pasteKeyframeAction->isEnabled());
  const QRect area = timeline.cellAreas[4].rect;
  EXPECT_EQ(timeline.keyframeMenu->pos(),
            timeline.mapToGlobal(area.topRight() + QPoint(5, 0)));
  timeline.keyframeMenu->hide();

  // G's cell at frame 2 holds no key: nothing checked, nothing to copy.
  click(cell(2, 2), Qt::RightButton);
  EXPECT_FALSE(timeline.imageKeyframeAction->isChecked());
  EXPECT_FALSE(timeline.fxKeyframeAction->isChecked());
  EXPECT_FALSE(timeline.copyKeyframeAction->isEnabled());
  timeline.keyframeMenu->hide();

  click(header(2), Qt::RightButton);
  EXPECT_TRUE(timeline.frameMenu->isVisible());
  EXPECT_FALSE(timeline.keyframeMenu->isVisible());
  timeline.frameMenu->hide();
}

TEST_F(TimelineTest, DraggingAHeaderMovesTheFrameInEveryLayer) {
  QSignalSpy changed(&timeline, &qtAnimationTimeline::changedFrame);
  QTest::mousePress(&timeline, Qt::LeftButton, {}, header(1));
  const std::string before = dumpDocument(doc);
  QTest::mouseMove(&timeline, header(2) + QPoint(0, 100));
  QTest::mouseMove(&timeline, header(3) + QPoint(5, 60));
  EXPECT_EQ(timeline.dragTargetFrame, 3);
  grab();
  QTest::mouseRelease(&timeline, Qt::LeftButton, {}, header(3) + QPoint(5, 60));
  grab();
  EXPECT_EQ(imagesOf(L1), (std::vector<FrameImageData*>{images[0], images[2], images[3], images[1]}));
  EXPECT_EQ(offsetsOf(V), (std::vector<float>{0, 2, 3, 1}));
  EXPECT_EQ(keyframesText(effect), "0:k0 2:k3 3:k1off");
  EXPECT_EQ(doc.currentFrame, 3);
  EXPECT_EQ(timeline.dragTargetFrame, -1);
  EXPECT_EQ(changed.count(), 2);  // the press on the header, the drop
  doc.setCurrentLayer(V);
  ASSERT_TRUE(doc.history.undo());
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
  EXPECT_EQ(doc.currentLayer, V);
  ASSERT_TRUE(doc.history.redo());

  // 3 -> 1 from there undone first: w, z, x, y.
  ASSERT_TRUE(doc.history.undo());
  QTest::mousePress(&timeline, Qt::LeftButton, {}, header(3));
  QTest::mouseMove(&timeline, header(1));
  QTest::mouseRelease(&timeline, Qt::LeftButton, {}, header(1));
  EXPECT_EQ(imagesOf(L1), (std::vector<FrameImageData*>{images[0], images[3], images[1], images[2]}));
  // Undo put copies of the effects back.
  EXPECT_EQ(keyframesText(L1->effects[0]), "0:k0 1:k3 2:k1off");
  EXPECT_EQ(doc.currentFrame, 1);

  // Released on the pressed header: nothing moves.
  QTest::mousePress(&timeline, Qt::LeftButton, {}, header(2));
  const std::string still = dumpDocument(doc);
  QTest::mouseRelease(&timeline, Qt::LeftButton, {}, header(2));
  EXPECT_EQ(dumpDocument(doc), still);
  EXPECT_EQ(doc.currentFrame, 2);
}

TEST_F(TimelineTest, FrameButtonsAndFrameMenu) {
  QSignalSpy changed(&timeline, &qtAnimationTimeline::changedFrame);
  // Add on the last frame appends and makes it current.
  click(header(3));
  std::string before = dumpDocument(doc);
  QTest::mouseClick(timeline.addFrameButton, Qt::LeftButton);
  EXPECT_EQ(doc.frameCount, 5);
  EXPECT_EQ(doc.currentFrame, 4);
  EXPECT_EQ(timeline.clickedFrame, 4);
  expectUndoRedo(doc, before, dumpDocument(doc));
  ASSERT_TRUE(doc.history.undo());

  // Duplicate: the copy follows and becomes current.
  click(header(1));
  before = dumpDocument(doc);
  QTest::mouseClick(timeline.duplicateFrameButton, Qt::LeftButton);
  EXPECT_EQ(doc.frameCount, 5);
  EXPECT_EQ(doc.currentFrame, 2);
  EXPECT_EQ(imagesOf(L1)[3], images[2]);
  expectUndoRedo(doc, before, dumpDocument(doc));
  ASSERT_TRUE(doc.history.undo());

  // "Clear Frame Keyframes" at frame 0 changes nothing; at 1 clears L1's image key.
  click(header(0));
  before = dumpDocument(doc);
  timeline.frameMenu->actions()[1]->trigger();
  EXPECT_EQ(dumpDocument(doc), before);
  click(header(1));
  before = dumpDocument(doc);
  timeline.frameMenu->actions()[1]->trigger();
  EXPECT_FALSE(L1->frames[1].keyImage);
  expectUndoRedo(doc, before, dumpDocument(doc));
  ASSERT_TRUE(doc.history.undo());

  // "Delete Frame" down to one frame, which stays.
  click(header(0));
  for (int i = 0; i < 4; ++i) {
    timeline.frameMenu->actions()[2]->trigger();
    grab();
  }
  EXPECT_EQ(doc.frameCount, 1);
  const int count = changed.count();
  // Without a current layer the buttons do nothing.
  doc.currentLayer = nullptr;
  QTest::mouseClick(timeline.addFrameButton, Qt::LeftButton);
  EXPECT_EQ(doc.frameCount, 1);
  EXPECT_EQ(changed.count(), count);
}

TEST_F(TimelineTest, KeyframeEntriesSetAndClearKeys) {
  // The menu's states for the selected cell, then the entry clicked.
  const auto choose = [&](QAction* action) {
    timeline.showKeyframeMenu();
    action->trigger();
    timeline.keyframeMenu->hide();
  };
  click(cell(2, 1));  // V at frame 2
  std::string before = dumpDocument(doc);
  choose(timeline.visibilityKeyframeAction);
  EXPECT_TRUE(V->frames[2].keyVisibility);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // Image key on asks Blank / Copy Existing.
  click(cell(2, 2));  // G at frame 2
  before = dumpDocument(doc);
  std::vector<std::string> asked;
  answerWith("Copy Existing", &asked);
  choose(timeline.imageKeyframeAction);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(G->frames[2].keyImage);
  ASSERT_NE(G->frames[2].image, nullptr);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // Off while "IK" is on: the message, and the key stays.
  L1->setPerFrameImages(true, false);
  click(cell(2, 0));
  answerWith("OK", &asked);
  choose(timeline.imageKeyframeAction);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find("IK button (Image Keyframe All)"), std::string::npos);
  EXPECT_TRUE(L1->frames[2].keyImage);

  // "FX Keyframe" keys every effect of the layer at the frame.
  before = dumpDocument(doc);
  choose(timeline.fxKeyframeAction);
  EXPECT_EQ(keyframesText(L1->effects[0]), "0:k0 1:k1off 2:k1off 3:k3");
  expectUndoRedo(doc, before, dumpDocument(doc));
}

TEST_F(TimelineTest, CopyAndPasteKeyframes) {
  // A vector frame pasted on a bitmap cell: the message, nothing changes.
  click(cell(0, 1));
  timeline.copyKeyframeTriggered();
  ASSERT_NE(timeline.clipboardFrame, nullptr);
  click(cell(2, 0));
  std::string before = dumpDocument(doc);
  std::vector<std::string> asked;
  answerWith("OK", &asked);
  timeline.pasteKeyframeTriggered();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("You can only paste frames copied from layers of the same type."),
            std::string::npos);
  EXPECT_EQ(dumpDocument(doc), before);

  // Copy frame 3 of a two-effect layer (one keyed at 3), paste at 7 of a layer
  // with effects of the same types.
  doc.setFrameCount(8, false);
  auto* unkeyed = new StubEffect();
  L1->effects.add(unkeyed);
  DocumentLayer* target = G1;
  StubEffect* t1 = new StubEffect();
  StubEffect* t2 = new StubEffect();
  target->effects.add(t1);
  target->effects.add(t2);
  timeline.setDocument(&doc);
  grab();
  click(cell(3, 0));
  timeline.copyKeyframeTriggered();
  EXPECT_EQ(timeline.clipboardFrameIndex, 3);
  click(cell(7, 3));
  before = dumpDocument(doc);
  const int steps = doc.history.undoList.count;
  timeline.pasteKeyframeTriggered();
  EXPECT_EQ(keyframesText(t1), "0:a 7:k3");
  EXPECT_EQ(keyframesText(t2), "0:a");
  EXPECT_TRUE(target->frames[7].keyImage);
  ASSERT_NE(target->frames[7].image, nullptr);
  EXPECT_NE(target->frames[7].image, images[3]);
  EXPECT_EQ(doc.history.undoList.count, steps + 1);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // Undo and redo put copies of the effects back.
  t1 = static_cast<StubEffect*>(target->effects[0]);
  t2 = static_cast<StubEffect*>(target->effects[1]);
  // Again where the effect already has a keyframe: it takes the values.
  setText(t1->keyframes[1], "old");
  timeline.pasteKeyframeTriggered();
  EXPECT_EQ(keyframesText(t1), "0:a 7:k3");

  // Copied from frame 0: every effect's values land, keyframe 0 included.
  click(cell(0, 0));
  timeline.copyKeyframeTriggered();
  click(cell(0, 3));
  timeline.pasteKeyframeTriggered();
  EXPECT_EQ(keyframesText(t1), "0:k0 7:k3");
  EXPECT_EQ(keyframesText(t2), "0:a");

  // A frame without an image keeps the target's image.
  click(cell(2, 1));  // V's frame 2: no image
  timeline.copyKeyframeTriggered();
  ASSERT_EQ(timeline.clipboardFrame->image, nullptr);
  FrameImageData* own = G1->frames[0].image;
  click(cell(0, 3));
  timeline.pasteKeyframeTriggered();
  EXPECT_EQ(G1->frames[0].image, own);
  EXPECT_TRUE(G1->frames[0].keyImage);
}

// The keyframe clipboard outlives documents: a bitmap frame of another size
// can land in a layer. Rendering, undo and saving must stay in bounds.
TEST_F(TimelineTest, AFrameOfAnotherSizeStaysInBounds) {
  AppDocument other(16, 12);
  DocumentLayer* small = new DocumentLayer(solidImage(16, 12, 1, 1, 0), GrowString("small"));
  other.addLayer(small, GrowString("0"));
  timeline.setDocument(&other);
  grab();
  click(cell(0, 0));
  timeline.copyKeyframeTriggered();
  timeline.setDocument(&doc);
  grab();
  click(cell(2, 0));
  const std::string before = dumpDocument(doc);
  timeline.pasteKeyframeTriggered();
  ASSERT_NE(L1->frames[2].image, nullptr);
  EXPECT_EQ(L1->frames[2].image->getSize().x, 16.0f);
  IntImage out(64, 48, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int f = 0; f < 4; ++f) doc.renderFrame(&out, false, {f, 0.0f}, nullptr);
  doc.pixelPreview = false;
  doc.renderFrame(&out, false, {2, 0.0f}, nullptr);
  qbtest::TempFolder folder;
  std::filesystem::create_directory(folder.path("work"));
  EXPECT_TRUE(writeDocumentFile(&doc, folder.path("work"), folder.path("doc.qbf"), false));
  ASSERT_TRUE(doc.history.undo());
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
}

TEST_F(TimelineTest, TooltipsNameTheToggles) {
  const auto tipAt = [&](QPoint p) {
    QHelpEvent help(QEvent::ToolTip, p, timeline.mapToGlobal(p));
    const bool handled = QApplication::sendEvent(&timeline, &help);
    EXPECT_TRUE(handled);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(timeline.imageKeyframeAllAreas[0].rect.center()),
            "Toggles whether all frames for this layer should automatically be made image "
            "keyframes (Image Keyframe All).");
  EXPECT_EQ(tipAt(timeline.tweenAreas[0].rect.center()),
            "Toggles whether frames between image keyframes should be tweened on this vector "
            "layer.");
  // Elsewhere the tip goes away.
  QHelpEvent help(QEvent::ToolTip, cell(1, 1), timeline.mapToGlobal(cell(1, 1)));
  QApplication::sendEvent(&timeline, &help);
  EXPECT_FALSE(help.isAccepted());
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}
