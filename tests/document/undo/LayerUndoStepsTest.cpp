// Undo steps for layer properties, vector shapes, transforms, visibility,
// document sizes, the animation snapshot and the layer tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "document/undo/LayerUndoRecording.h"
#include "document/undo/UndoCommandAddDeleteDocumentLayer.h"
#include "document/undo/UndoCommandAddDeleteMultiLayers.h"
#include "document/undo/UndoCommandAnimationChange.h"
#include "document/undo/UndoCommandBackgroundColor.h"
#include "document/undo/UndoCommandDocumentLayerEffects.h"
#include "document/undo/UndoCommandDocumentLayerVisibility.h"
#include "document/undo/UndoCommandDocumentPixelizeLevel.h"
#include "document/undo/UndoCommandReorderLayers.h"
#include "support/DocumentDump.h"
#include "support/StubEffect.h"
#include "support/StubFrameImage.h"

using qbtest::dumpDocument;
using qbtest::StubEffect;
using qbtest::StubFrameImage;

namespace {

// Each call makes a new layer over a new bitmap StubFrameImage, passing the tag to the stub
// unchanged; the caller hands the layer to a document with addLayer.
DocumentLayer* stubLayer(const char* name, int tag = 1) {
  return new DocumentLayer(new StubFrameImage(FrameImageData::TYPE_BITMAP, tag), GrowString(name));
}

// The nodes span x 1..9 and y 1..8, so the shape's bounds top out at y 8. Every node's in and out
// handles sit on the node itself.
VectorShape triangle() {
  VectorShape s;
  VectorCurve c;
  for (auto p : {VectorPoint{1, 1}, VectorPoint{9, 1}, VectorPoint{5, 8}}) {
    VectorNode n;
    n.pos = n.inHandle = n.outHandle = p;
    c.nodes.push_back(n);
  }
  c.isClosed = true;
  s.curves.push_back(c);
  return s;
}

// The master and every layer of the tree, in pre-order.
std::vector<DocumentLayer*> everyLayer(AppDocument& doc) {
  // The GrowArray is copied into a std::vector so tests can use range-for. The master comes first,
  // so loops over the result touch the master too.
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
  return std::vector<DocumentLayer*>(all.data, all.data + all.count);
}

// Undoes and redoes the last recorded step three times; the document must be
// deep-equal to `before` after each undo and to `after` after each redo.
void expectRoundTrips(AppDocument& doc, const std::string& before, const std::string& after) {
  // Three rounds, not one, catch a step that only works the first time, for example one whose undo
  // uses up data its redo needs. Each round ends on a redo, so the document finishes in the
  // `after` state.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(doc.history.undo());
    EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
    ASSERT_TRUE(doc.history.redo());
    EXPECT_TRUE(qbtest::sameDump(after, dumpDocument(doc)));
  }
}

// A document whose master holds A, B (b1, b2) and D, every layer with three
// frames.
struct Tree {
  // The 64 by 32 size is arbitrary. The constructor hands every layer below to the document.
  AppDocument doc{64, 32};
  DocumentLayer* A = stubLayer("A", 1);
  DocumentLayer* B = stubLayer("B", 2);
  DocumentLayer* b1 = stubLayer("b1", 3);
  DocumentLayer* b2 = stubLayer("b2", 4);
  DocumentLayer* D = stubLayer("D", 5);
  Tree() {
    // Top-level layers go in first so that path "1" already names B when b1 and b2 are added
    // beneath it at "1 0" and "1 1".
    doc.addLayer(A, GrowString("0"));
    doc.addLayer(B, GrowString("1"));
    doc.addLayer(D, GrowString("2"));
    doc.addLayer(b1, GrowString("1 0"));
    doc.addLayer(b2, GrowString("1 1"));
    // everyLayer includes the master, so it gets three frames as well. The loop tops each layer up
    // until it has three.
    for (DocumentLayer* l : everyLayer(doc))
      while (l->frames.count < 3) l->insertFrame(-1);
    // Called after the frame inserts so the document's frame count agrees with its layers' counts.
    doc.updateFrameCountFromLayers();
  }
};

// The step is recorded for the current layer, A, before any edit. The edits then touch opacity,
// both flags, a parameter of the existing effect and the effect list itself, and every one of them
// must come back on undo.
TEST(LayerUndoSteps, EffectsStepSwapsEffectsOpacityAndFlags) {
  Tree t;
  t.A->effects.add(new StubEffect());
  t.doc.setCurrentLayer(t.A);
  const std::string before = dumpDocument(t.doc);
  pushLayerEffectsUndo(&t.doc);
  t.A->opacity = 0.3f;
  t.A->parentMasked = true;
  t.A->fxToChildren = false;
  t.A->effects[0]->keyframes[0].params[StubEffect::COUNT].setIntVal(9);
  t.A->effects.add(new StubEffect(false));
  const std::string after = dumpDocument(t.doc);
  // Without this check, edits that the dump does not show would let the round trips pass without
  // testing anything.
  ASSERT_NE(before, after);
  expectRoundTrips(t.doc, before, after);
  // The round trips end on a redo, so one more undo is needed to reach the untouched layer, whose
  // opacity of 1.0 was never set by the test.
  t.doc.history.undo();
  EXPECT_EQ(t.A->opacity, 1.0f);
  EXPECT_EQ(t.doc.currentLayer, t.A);
}

// Path "7" names no layer in the tree, which only has top-level paths 0 to 2. Undo and redo still
// report success and move the step between the two lists, and the document stays as it was.
TEST(LayerUndoSteps, EffectsStepWithoutLayerDoesNothing) {
  Tree t;
  t.A->effects.add(new StubEffect());
  const std::string before = dumpDocument(t.doc);
  t.doc.history.addCommand(new UndoCommandDocumentLayerEffects(GrowString("7"), &t.doc));
  EXPECT_TRUE(t.doc.history.undo());
  EXPECT_EQ(t.doc.history.redoList.count, 1);
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(t.doc)));
  EXPECT_TRUE(t.doc.history.redo());
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(t.doc)));
  // A layer that appears at the path later is left alone: the step holds
  // nothing of it.
  t.doc.addLayer(stubLayer("late"), GrowString("3"));
  t.doc.addLayer(stubLayer("later"), GrowString("4"));
  t.doc.addLayer(stubLayer("last"), GrowString("5"));
  t.doc.addLayer(stubLayer("more"), GrowString("6"));
  DocumentLayer* late = stubLayer("x");
  late->effects.add(new StubEffect());
  late->opacity = 0.5f;
  t.doc.addLayer(late, GrowString("7"));
  ASSERT_EQ(layerFromPath(&t.doc, GrowString("7")), late);
  // The step is back on the undo list after the redo, and this undo must not touch the layer that
  // now sits at its path.
  t.doc.history.undo();
  EXPECT_EQ(late->effects.count, 1);
  EXPECT_EQ(late->opacity, 0.5f);
}

// The stored opacity is set out of range before the step is recorded. Undo writes it clamped to
// 1.0, and redo then also gives 1.0.
TEST(LayerUndoSteps, EffectsStepClampsTheOpacityItGives) {
  Tree t;
  t.doc.setCurrentLayer(t.A);
  auto* step = new UndoCommandDocumentLayerEffects(GrowString("0"), &t.doc);
  step->opacity = 1.7f;
  t.doc.history.addCommand(step);
  t.doc.history.undo();
  EXPECT_EQ(t.A->opacity, 1.0f);
  t.doc.history.redo();
  EXPECT_EQ(t.A->opacity, 1.0f);
}

// Frame 1 is D's visibility key. Frame 2 is not a key, so at current frame 2 the key in force is
// frame 1, and that is the value the step must record and restore.
TEST(LayerUndoSteps, VisibilityStepTogglesTheKeyInForce) {
  Tree t;
  t.D->frames[1].keyVisibility = true;
  t.doc.setCurrentFrame(2);
  const std::string before = dumpDocument(t.doc);
  t.doc.pushLayerVisibilityUndo(t.D);
  t.D->frames[1].visible = false;  // the key in force at frame 2
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);
  // Recording the step also made D the current layer.
  EXPECT_EQ(t.doc.currentLayer, t.D);

  // Nothing for a layer outside the tree; the master is recorded.
  DocumentLayer loose(new StubFrameImage(), GrowString("loose"));
  const int steps = t.doc.history.undoList.count;
  t.doc.pushLayerVisibilityUndo(&loose);
  EXPECT_EQ(t.doc.history.undoList.count, steps);
  t.doc.pushLayerVisibilityUndo(&t.doc.master);
  EXPECT_EQ(t.doc.history.undoList.count, steps + 1);
}

// The step captures the width, height and both pixel sizes when it is built. Here all four change,
// and undo must give back 320 by 240 and 32 by 24.
TEST(LayerUndoSteps, PixelizeStepSwapsTheFourSizes) {
  AppDocument doc(320, 240);
  doc.pixelWidth = 32;
  doc.pixelHeight = 24;
  const std::string before = dumpDocument(doc);
  doc.history.addCommand(new UndoCommandDocumentPixelizeLevel(&doc));
  doc.pixelWidth = 64;
  doc.pixelHeight = 48;
  doc.width = 640;
  doc.height = 480;
  const std::string after = dumpDocument(doc);
  expectRoundTrips(doc, before, after);
  doc.history.undo();
  EXPECT_EQ(doc.width, 320);
  EXPECT_EQ(doc.height, 240);
  EXPECT_EQ(doc.pixelWidth, 32);
  EXPECT_EQ(doc.pixelHeight, 24);
}

// The colour lives on the DocumentList, but the step sits on a document's history. The callback
// gets the colour after each undo and redo, so `shown` collects red 10 and then 200.
TEST(LayerUndoSteps, BackgroundColorStepTellsTheWindow) {
  DocumentList list;
  AppDocument* doc = list.addNewDocument(8, 8);
  list.backgroundColor = LxRGBColor(10, 20, 30);
  std::vector<float> shown;
  doc->history.addCommand(new UndoCommandBackgroundColor(
      list.backgroundColor, &list, [&shown](const LxRGBColor& c) { shown.push_back(c.r); }));
  list.backgroundColor = LxRGBColor(200, 20, 30);
  doc->history.undo();
  EXPECT_EQ(list.backgroundColor.r, 10.0f);
  doc->history.redo();
  EXPECT_EQ(list.backgroundColor.r, 200.0f);
  EXPECT_EQ(shown, (std::vector<float>{10.0f, 200.0f}));
}

// The frame pointer is read once and used again after undo, so the step must restore the shape in
// that same frame object.
TEST(LayerUndoSteps, VectorStepSwapsTheShape) {
  AppDocument doc(16, 16);
  auto* layer = new DocumentLayer(new FrameImageDataVector(triangle()), GrowString("v"));
  doc.addLayer(layer, GrowString("0"));
  doc.setCurrentLayer(layer);
  FrameImageDataVector* frame = getCurrentVectorFrame(&doc);
  ASSERT_NE(frame, nullptr);
  const std::string before = dumpDocument(doc);
  doc.pushVectorLayerUndo();
  frame->shape.curves[0].nodes[2].pos = {5, 14};
  frame->shape.isFilled = false;
  frame->shape.strokeColor = DoubleColor(0, 1, 0, 1);
  // Bounds are recomputed after the edit so the `after` dump holds the moved node's y of 14 rather
  // than stale bounds.
  frame->computeBounds();
  const std::string after = dumpDocument(doc);
  expectRoundTrips(doc, before, after);
  doc.history.undo();
  EXPECT_EQ(frame->boundsMax.y, 8.0f);  // bounds follow the restored shape

  // Not recorded for other layers, nor read from them.
  DocumentLayer* bitmap = stubLayer("b");
  doc.addLayer(bitmap, GrowString("0"));
  doc.setCurrentLayer(bitmap);
  EXPECT_EQ(getCurrentVectorFrame(&doc), nullptr);
  const int steps = doc.history.undoList.count;
  doc.pushVectorLayerUndo();
  EXPECT_EQ(doc.history.undoList.count, steps);
}

// Frame 0 carries an offset before recording starts. The step is taken at frame 2, and the edit
// then makes frame 2 a transform key and changes offset, rotation, a negative scale and the pivot,
// all of which undo must reverse.
TEST(LayerUndoSteps, TransformGroupRestoresKeysExactly) {
  Tree t;
  t.doc.setCurrentLayer(t.B);
  t.doc.setCurrentFrame(2);
  t.B->frames[0].transform.offsetX = 3.0f;
  const std::string before = dumpDocument(t.doc);
  t.doc.pushLayerTransformUndo();
  t.B->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 2, true);
  t.B->frames[2].transform.offsetX = 11.0f;
  t.B->frames[2].transform.rotation = 45.0f;
  t.B->frames[2].transform.scaleY = -1.0f;
  t.B->customPivot = true;
  t.B->pivot = {4.0f, 5.0f};
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);

  // The transform step is a two-command group whose first command is an animation snapshot.
  // Changing a transform deletes no frames, so the snapshot holds no images of its own and lists
  // no document images.
  auto* group = dynamic_cast<URcombinedCommands*>(
      t.doc.history.undoList[t.doc.history.undoList.count - 1]);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->commands.count, 2);
  auto* snapshot = dynamic_cast<UndoCommandAnimationChange*>(group->commands[0]);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->ownedImages.count, 0);
  EXPECT_EQ(snapshot->documentImages.count, 0);

  // Nothing without a current layer in the tree.
  AppDocument fresh(8, 8);
  fresh.pushLayerTransformUndo();
  EXPECT_EQ(fresh.history.undoList.count, 0);
  DocumentLayer loose(new StubFrameImage(), GrowString("loose"));
  fresh.currentLayer = &loose;
  fresh.pushLayerTransformUndo();
  EXPECT_EQ(fresh.history.undoList.count, 0);
}

// The test runs twice. In one run the history is cleared while the step still owns a deleted
// frame's image. In the other it is cleared after undo has given that image back to the document.
// The live count checks that the first run frees the image and the second keeps it.
TEST(LayerUndoSteps, SnapshotHoldsTheImagesOfDeletedFrames) {
  for (bool destroyOnUndoList : {true, false}) {
    SCOPED_TRACE(destroyOnUndoList);
    const int liveBefore = StubFrameImage::live();
    {
      AppDocument doc(16, 16);
      DocumentLayer* layer = stubLayer("l", 1);
      doc.addLayer(layer, GrowString("0"));
      while (layer->frames.count < 5) layer->insertFrame(-1);
      doc.updateFrameCountFromLayers();
      // Setting an image key at frame 3 gives that frame its own image, which the frame deletion
      // then takes out of the document.
      layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 3, false);
      FrameImageData* keyImage = layer->frames[3].image;
      ASSERT_NE(keyImage, nullptr);
      const std::string before = dumpDocument(doc);
      const int liveWithFrame = StubFrameImage::live();

      // The step is built before frames are deleted and added to the history after, so it sees
      // both states. By the time it is added it owns exactly the one image the document dropped.
      auto* step = new UndoCommandAnimationChange(&doc);
      for (DocumentLayer* l : everyLayer(doc)) l->deleteFrame(3);
      doc.updateFrameCountFromLayers();
      doc.history.addCommand(step);
      ASSERT_EQ(step->ownedImages.count, 1);
      EXPECT_EQ(step->ownedImages[0], keyImage);
      const std::string after = dumpDocument(doc);
      expectRoundTrips(doc, before, after);

      if (destroyOnUndoList) {
        doc.history.clear();  // the step held the image: it goes
        EXPECT_EQ(StubFrameImage::live(), liveWithFrame - 1);
      } else {
        doc.history.undo();
        doc.history.clear();  // the document uses the image again: it stays
        EXPECT_EQ(StubFrameImage::live(), liveWithFrame);
        EXPECT_TRUE(qbtest::sameDump(before, dumpDocument(doc)));
      }
    }
    // Checked after the document is destroyed: every stub image made inside the block has been
    // freed.
    EXPECT_EQ(StubFrameImage::live(), liveBefore);
  }
}

// The path has to be taken before removeLayer, because B has no path once it is out of the tree.
// The layer removeLayer returns is handed to the step, and undo puts it back at "1" with its
// children and frames and makes it current.
TEST(LayerUndoSteps, DeletedLayerComesBackAtItsPath) {
  Tree t;
  const std::string before = dumpDocument(t.doc);
  auto* step = new UndoCommandAddDeleteDocumentLayer(&t.doc);
  step->setLayerPath(t.doc.getLayerPath(t.B));
  step->removedLayer = t.doc.removeLayer(t.B);
  t.doc.history.addCommand(step);
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);
  t.doc.history.undo();
  EXPECT_EQ(t.doc.currentLayer, t.B);
  EXPECT_EQ(t.B->frames.count, 3);
  t.doc.history.redo();
  EXPECT_EQ(step->removedLayer, t.B);
}

// No removedLayer is given here, so the first undo takes the added layer out and stores it. Redo
// then puts that same object back at "1" and makes it current.
TEST(LayerUndoSteps, AddedLayerLeavesAndTheSameObjectReturns) {
  Tree t;
  const std::string before = dumpDocument(t.doc);
  DocumentLayer* added = stubLayer("new", 9);
  t.doc.addLayer(added, GrowString("1"));
  auto* step = new UndoCommandAddDeleteDocumentLayer(&t.doc);
  step->setLayerPath(t.doc.getLayerPath(added));
  t.doc.history.addCommand(step);
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);
  EXPECT_EQ(layerFromPath(&t.doc, GrowString("1")), added);
  EXPECT_EQ(t.doc.currentLayer, added);
  t.doc.history.undo();
  EXPECT_EQ(step->removedLayer, added);
  // The master is never taken out, whatever the path says.
  auto* master = new UndoCommandAddDeleteDocumentLayer(&t.doc);
  master->setLayerPath(GrowString("Master"));
  t.doc.history.addCommand(master);
  t.doc.history.undo();
  EXPECT_EQ(master->removedLayer, nullptr);
}

// The step is built before B is removed and added to the history after the baked layer takes B's
// path. It counts one added layer, and three removed: B, b1 and b2.
TEST(LayerUndoSteps, BakeUndoesAndRedoesToTheSameTwoTrees) {
  Tree t;
  const std::string before = dumpDocument(t.doc);
  auto* step = new UndoCommandAddDeleteMultiLayers(&t.doc);
  const GrowString path = t.doc.getLayerPath(t.B);
  t.doc.removeLayer(t.B);
  DocumentLayer* baked = stubLayer("B'", 7);
  t.doc.addLayer(baked, path);
  t.doc.history.addCommand(step);
  EXPECT_EQ(step->addedLayers.count, 1);
  EXPECT_EQ(step->removedLayers.count, 3);
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);
  EXPECT_EQ(t.doc.master.children.count, 3);
  EXPECT_EQ(t.doc.master.children[2], t.D);  // D stays at the top level
  t.doc.history.undo();
  EXPECT_EQ(t.B->children.count, 2);
  EXPECT_EQ(t.b1, t.B->children[0]);
}

// Unlike the other steps, this one is added to the history before the move is made, and the round
// trips still hold. Setting b2 as current again after the move puts the current layer into the
// `after` state.
TEST(LayerUndoSteps, DragIntoAnotherLayerUndoesAndRedoes) {
  Tree t;
  t.doc.setCurrentLayer(t.b2);
  const std::string before = dumpDocument(t.doc);
  t.doc.history.addCommand(new UndoCommandReorderLayers(&t.doc));
  t.doc.removeLayer(t.D);
  t.doc.insertLayerAtPath(t.D, GrowString("0 0"));
  t.doc.setCurrentLayer(t.b2);
  const std::string after = dumpDocument(t.doc);
  expectRoundTrips(t.doc, before, after);
  EXPECT_EQ(t.doc.currentLayer, t.b2);
  EXPECT_EQ(t.A->children[0], t.D);
}

// Random recorded edits, undos and redos past the history's cap: every undo
// and redo gives back the document as it was, and destroying the document
// with steps on both lists leaks and double-frees nothing.
TEST(LayerUndoSteps, RandomEditsUndoAndRedoExactly) {
  // A fixed seed makes every run replay the same sequence of operations. pick returns 0 to n-1.
  std::mt19937 rng(5);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto* doc = new AppDocument(32, 32);
  // Each layer is inserted at "0", so every new one goes in front of those already added.
  for (int i = 0; i < 3; ++i) doc->addLayer(stubLayer("s", 10 + i), GrowString("0"));
  std::vector<std::string> undoStates, redoStates;
  int tag = 100;

  // undoStates mirrors the history's undo list, holding the dump taken before each recorded step.
  // redoStates holds the dump taken before each undo.
  for (int op = 0; op < 200; ++op) {
    GrowArray<DocumentLayer*> tree = collectDescendants(doc->master.children);
    const std::string now = dumpDocument(*doc);
    // Kinds 0 and 1 undo and redo when their list is not empty. Otherwise every kind becomes an
    // edit through kind % 8, so 0 and 8 both pick effects and 1 and 9 both pick visibility.
    const int kind = pick(10);
    if (kind == 0 && !undoStates.empty()) {
      ASSERT_TRUE(doc->history.undo());
      EXPECT_TRUE(qbtest::sameDump(undoStates.back(), dumpDocument(*doc))) << "undo at op " << op;
      undoStates.pop_back();
      redoStates.push_back(now);
      continue;
    }
    if (kind == 1 && !redoStates.empty()) {
      ASSERT_TRUE(doc->history.redo());
      EXPECT_TRUE(qbtest::sameDump(redoStates.back(), dumpDocument(*doc))) << "redo at op " << op;
      redoStates.pop_back();
      undoStates.push_back(now);
      continue;
    }
    // Once deletes and bakes have emptied the tree, a layer is added at "0" and its add step
    // recorded, so there is a layer to pick next time.
    if (tree.count == 0) {
      doc->addLayer(stubLayer("r", ++tag), GrowString("0"));
      // The lambda is called on the spot so the step is built with its path already set.
      doc->history.addCommand([&] {
        auto* s = new UndoCommandAddDeleteDocumentLayer(doc);
        s->setLayerPath(GrowString("0"));
        return s;
      }());
    } else {
      DocumentLayer* layer = tree[pick(tree.count)];
      doc->setCurrentLayer(layer);
      switch (kind % 8) {
        case 0: {  // effects and opacity
          pushLayerEffectsUndo(doc);
          layer->opacity = static_cast<float>(pick(10)) / 10.0f;
          layer->effects.add(new StubEffect(pick(2) == 0));
          break;
        }
        case 1: {  // visibility
          doc->pushLayerVisibilityUndo(layer);
          layer->frames[0].visible = !layer->frames[0].visible;
          break;
        }
        case 2: {  // a new layer
          DocumentLayer* added = stubLayer("n", ++tag);
          doc->addLayer(added, doc->getLayerPath(layer));
          auto* s = new UndoCommandAddDeleteDocumentLayer(doc);
          s->setLayerPath(doc->getLayerPath(added));
          doc->history.addCommand(s);
          break;
        }
        case 3: {  // delete a layer with its subtree
          auto* s = new UndoCommandAddDeleteDocumentLayer(doc);
          s->setLayerPath(doc->getLayerPath(layer));
          s->removedLayer = doc->removeLayer(layer);
          doc->history.addCommand(s);
          break;
        }
        case 4: {  // bake a layer and its subtree into a new one
          auto* s = new UndoCommandAddDeleteMultiLayers(doc);
          const GrowString path = doc->getLayerPath(layer);
          doc->removeLayer(layer);
          doc->addLayer(stubLayer("baked", ++tag), path);
          doc->history.addCommand(s);
          break;
        }
        case 5: {  // drag a top-level layer into another
          // continue skips the push of `now` below, and no command was added, so the two lists
          // stay in step.
          if (doc->master.children.count < 2) continue;
          DocumentLayer* moved = doc->master.children[0];
          doc->history.addCommand(new UndoCommandReorderLayers(doc));
          doc->removeLayer(moved);
          doc->insertLayerAtPath(moved, GrowString("0 0"));
          break;
        }
        case 6: {  // add or delete a frame of every layer
          auto* s = new UndoCommandAnimationChange(doc);
          for (DocumentLayer* l : everyLayer(*doc)) {
            // A layer with a single frame always gains a frame, so no layer is ever left with
            // none. The master gets a frame but no image key.
            if (pick(2) == 0 || l->frames.count < 2) {
              l->insertFrame(-1);
              if (l != &doc->master) {
                l->setKeyframe(DocumentLayer::KEY_IMAGE, true, l->frames.count - 1, false);
              }
            } else {
              l->deleteFrame(-1);
            }
          }
          doc->updateFrameCountFromLayers();
          doc->history.addCommand(s);
          break;
        }
        default: {  // transform
          doc->pushLayerTransformUndo();
          layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
          layer->frames[layer->currentFrame].transform.offsetX += 1.0f + pick(5);
          break;
        }
      }
    }
    // Every edit that reaches this point recorded exactly one step. The oldest dump is dropped
    // past the cap, just as the history drops its oldest step, and a new edit clears the redo
    // mirror the way it clears the history's redo list.
    undoStates.push_back(now);
    if (undoStates.size() > static_cast<size_t>(UndoHistory::kMaxUndoSteps))
      undoStates.erase(undoStates.begin());
    redoStates.clear();
  }
  delete doc;
}

}  // namespace
