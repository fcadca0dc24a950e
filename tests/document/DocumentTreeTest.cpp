/*
 * Exercises the layer tree of an AppDocument: construction defaults, layer paths and lookups,
 * ancestor chains, insertion, removal and copying, frame-count matching, shallow and deep clones,
 * effect lists, the DocumentList and freeing on destruction. Layers are built on the heap over
 * StubFrameImage, whose tag and counters let tests tell copies from sources and count compaction
 * and live images. SmallTree wires a fixed two-level tree straight into the children lists,
 * bypassing addLayer. Once a layer sits in a document's tree the tests no longer delete it; a
 * layer taken out with removeLayer is deleted by the test itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "support/StubEffect.h"
#include "support/StubFrameImage.h"

using qbtest::StubEffect;
using qbtest::StubFrameImage;

namespace {

// The tag is kept by the stub image and survives cloning, so a clone's image can be traced back to
// its source even though it is a different object.
DocumentLayer* bitmapLayer(const char* name, int tag = 1) {
  return new DocumentLayer(new StubFrameImage(FrameImageData::TYPE_BITMAP, tag), GrowString(name));
}

// Copies into std::string so that EXPECT_EQ compares contents rather than the character pointers.
std::string text(const GrowString& s) { return s.getCString(); }

// A document whose master holds a, b, c; a holds a0, a1, a2.
struct SmallTree {
  // Declared first, so the document exists before the layers; the constructor body then adds every
  // layer to its tree, which frees them when the fixture ends.
  AppDocument doc{64, 32};
  DocumentLayer* a = bitmapLayer("a");
  DocumentLayer* b = bitmapLayer("b");
  DocumentLayer* c = bitmapLayer("c");
  DocumentLayer* a0 = bitmapLayer("a0");
  DocumentLayer* a1 = bitmapLayer("a1");
  DocumentLayer* a2 = bitmapLayer("a2");
  SmallTree() {
    doc.master.children.add(a);
    doc.master.children.add(b);
    doc.master.children.add(c);
    a->children.add(a0);
    a->children.add(a1);
    a->children.add(a2);
  }
};

}  // namespace

// Checks each field a fresh document starts with, including an empty history with no unsaved
// changes and a master holding a single frame that is keyed and has no image.
TEST(DocumentTreeTest, NewDocumentDefaults) {
  AppDocument doc(640, 480);
  EXPECT_EQ(doc.currentLayer, nullptr);
  EXPECT_EQ(doc.frameCount, 1);
  EXPECT_EQ(doc.currentFrame, 0);
  EXPECT_EQ(doc.framesPerSecond, 4.0f);
  EXPECT_EQ(doc.animationStyle, 0);
  EXPECT_EQ(doc.playbackDirection, 1);
  EXPECT_EQ(doc.customStartFrame, -1);
  EXPECT_EQ(doc.customEndFrame, -1);
  EXPECT_TRUE(doc.pixelPreview);
  EXPECT_EQ(doc.version, 7);
  EXPECT_EQ(doc.referencePosition, -1);
  EXPECT_EQ(doc.colorProfileId, -1);
  EXPECT_EQ(doc.palette.count, 0);
  EXPECT_EQ(doc.renderCache, nullptr);
  EXPECT_EQ(doc.renderCacheFrame, -1);
  EXPECT_EQ(doc.lastRenderedFrame, -1);
  EXPECT_EQ(doc.history.changeCount, 0);
  EXPECT_FALSE(doc.history.hasUnsavedChanges());
  EXPECT_EQ(text(doc.master.name), "Master");
  EXPECT_EQ(doc.master.getLayerType(), DocumentLayer::TYPE_MASTER);
  EXPECT_FALSE(doc.master.hasChildren());
  ASSERT_EQ(doc.master.frames.count, 1);
  EXPECT_EQ(doc.master.frames[0].image, nullptr);
  EXPECT_TRUE(doc.master.frames[0].keyTransform && doc.master.frames[0].keyVisibility &&
              doc.master.frames[0].keyImage);

  // Pixelized size: long side 32, truncated; never below 1 on a side.
  const struct {
    int w, h, pw, ph;
  } sizes[] = {{640, 480, 32, 24}, {100, 300, 10, 32}, {64, 64, 32, 32},
               {1, 1000, 1, 32},   {1000, 1, 32, 1},   {33, 32, 32, 31}};
  // Worked rows: 640x480 scales by 32/640, giving 24 on the short side; 100x300 gives 100*32/300 =
  // 10.67, so 10; 33x32 gives 31.03, so 31; 1x1000 gives 0.032, raised to 1.
  for (const auto& s : sizes) {
    AppDocument sized(s.w, s.h);
    EXPECT_EQ(sized.pixelWidth, s.pw) << s.w << "x" << s.h;
    EXPECT_EQ(sized.pixelHeight, s.ph) << s.w << "x" << s.h;
  }
}

// Checks layer defaults; ids only have to grow from one new layer to the next, and only a lower
// bound is tested for the first.
TEST(DocumentTreeTest, NewLayerDefaults) {
  std::unique_ptr<DocumentLayer> first(bitmapLayer("first"));
  std::unique_ptr<DocumentLayer> second(bitmapLayer("second"));
  EXPECT_EQ(first->opacity, 1.0f);
  EXPECT_TRUE(first->fxToChildren);
  EXPECT_TRUE(first->tweening);
  EXPECT_EQ(first->blendMode, 0);
  EXPECT_FALSE(first->perFrameImages || first->collapsed || first->parentMasked ||
               first->reference || first->customPivot);
  EXPECT_EQ(first->pivot.x, 0.0f);
  EXPECT_GE(first->uniqueId, 47u);
  EXPECT_GT(second->uniqueId, first->uniqueId);
  EXPECT_EQ(first->getLayerType(), DocumentLayer::TYPE_BITMAP);
  ASSERT_EQ(first->frames.count, 1);
  const LayerFrame& f0 = first->frames[0];
  EXPECT_TRUE(f0.keyTransform && f0.keyVisibility && f0.keyImage && f0.visible);
  EXPECT_EQ(f0.transform.scaleX, 1.0f);
  EXPECT_NE(f0.image, nullptr);
  DocumentLayer vector(new StubFrameImage(FrameImageData::TYPE_VECTOR), GrowString("v"));
  EXPECT_EQ(vector.getLayerType(), DocumentLayer::TYPE_VECTOR);
}

// A path lists child indices from the master, separated by blanks; the master's own path is
// "Master", and a layer outside the tree has an empty path.
TEST(DocumentTreeTest, PathsNameLayers) {
  SmallTree t;
  DocumentLayer detached(GrowString("loose"));
  const std::vector<std::pair<const DocumentLayer*, std::string>> paths = {
      {&t.doc.master, "Master"}, {t.a, "0"}, {t.c, "2"}, {t.a2, "0 2"}, {&detached, ""}};
  for (const auto& [layer, path] : paths) EXPECT_EQ(text(t.doc.getLayerPath(layer)), path);

  std::string deep;
  // 257 indices, one more than the longest path accepted below, so both lookup and parsing reject
  // it.
  for (int i = 0; i < 257; ++i) deep += i ? " 0" : "0";
  // Indices are read as numbers that must be whole and in range: "2.0" and "-0" are accepted,
  // while "1.5", "1e30", "inf", "nan" and values beyond 32 bits are not. "1 0" fails because b has
  // no children, and "master" fails because the name match is case-sensitive.
  const std::vector<std::pair<std::string, const DocumentLayer*>> lookups = {
      {"Master", &t.doc.master}, {"", &t.doc.master}, {"0", t.a},   {"0 1", t.a1},
      {"2.0", t.c},              {"-0", t.a},         {"0 x", nullptr}, {"1.5", nullptr},
      {"1e30", nullptr},         {"inf", nullptr},    {"nan", nullptr}, {"3", nullptr},
      {"-1", nullptr},           {"1 0", nullptr},    {"master", nullptr}, {deep, nullptr},
      {"4294967296", nullptr}};
  for (const auto& [path, layer] : lookups) {
    EXPECT_EQ(layerFromPath(&t.doc, GrowString(path.c_str())), layer) << "\"" << path << "\"";
  }

  // The parsed form: 0 for the master, then the indices; negatives parse.
  const GrowArray<int> parsed = parseLayerPath(&t.doc, GrowString("3 -2"));
  ASSERT_EQ(parsed.count, 3);
  EXPECT_EQ(parsed[0], 0);
  EXPECT_EQ(parsed[1], 3);
  EXPECT_EQ(parsed[2], -2);
  std::string longest;
  for (int i = 0; i < 256; ++i) longest += i ? " 0" : "0";
  EXPECT_EQ(parseLayerPath(&t.doc, GrowString(longest.c_str())).count, 257);
  // An over-long path parses to an empty array rather than being cut short.
  EXPECT_EQ(parseLayerPath(&t.doc, GrowString(deep.c_str())).count, 0);
}

// The chain runs from the given root down to the target's parent, without the target itself; it is
// empty for the root and for any layer not below it.
TEST(DocumentTreeTest, AncestorChainsFollowTheIndexPath) {
  SmallTree t;
  DocumentLayer* a1child = bitmapLayer("a1x");
  t.a1->children.add(a1child);
  DocumentLayer detached(GrowString("loose"));
  const std::vector<std::pair<const DocumentLayer*, std::vector<DocumentLayer*>>> cases = {
      {&t.doc.master, {}},
      {t.b, {&t.doc.master}},
      {t.a2, {&t.doc.master, t.a}},
      {a1child, {&t.doc.master, t.a, t.a1}},
      {&detached, {}}};
  for (const auto& [target, expected] : cases) {
    const GrowArray<DocumentLayer*> chain = findLayerAncestors(&t.doc.master, target);
    std::vector<DocumentLayer*> got(chain.data, chain.data + chain.count);
    EXPECT_EQ(got, expected) << target->name.getCString();
  }
  // Below another root the chain starts there.
  const GrowArray<DocumentLayer*> fromA = findLayerAncestors(t.a, a1child);
  ASSERT_EQ(fromA.count, 2);
  EXPECT_EQ(fromA[0], t.a);
  EXPECT_EQ(fromA[1], t.a1);
  // b is a sibling of a, not below it, so no chain exists.
  EXPECT_EQ(findLayerAncestors(t.a, t.b).count, 0);
}

// Each insertion shifts later siblings, so indices in later paths refer to the tree as it stands
// after the earlier insertions.
TEST(DocumentTreeTest, InsertRemoveAndCopyLayers) {
  SmallTree t;
  // Path 5 among 3 children appends; 9 0 names no parent: index 0 of the
  // master; an invalid path does the same. Each becomes current.
  DocumentLayer* appended = bitmapLayer("appended");
  t.doc.insertLayerAtPath(appended, GrowString("5"));
  EXPECT_EQ(t.doc.master.children[3], appended);
  EXPECT_EQ(t.doc.currentLayer, appended);
  DocumentLayer* front = bitmapLayer("front");
  t.doc.insertLayerAtPath(front, GrowString("9 0"));
  EXPECT_EQ(t.doc.master.children[0], front);
  DocumentLayer* nested = bitmapLayer("nested");
  // front now sits at index 0, pushing a to 1; "1 1" puts nested between a0 and a1.
  t.doc.insertLayerAtPath(nested, GrowString("1 1"));  // a is now at 1
  EXPECT_EQ(t.a->children[1], nested);
  EXPECT_EQ(t.doc.currentLayer, nested);

  // Removing a grandchild keeps its siblings in order and the current layer.
  EXPECT_EQ(t.doc.removeLayer(nested), nested);
  delete nested;
  // The pointer is now dangling; it is only compared, never dereferenced.
  EXPECT_EQ(t.doc.currentLayer, nested);  // left for the caller to change
  EXPECT_EQ(t.doc.removeLayer(t.a1), t.a1);
  ASSERT_EQ(t.a->children.count, 2);
  EXPECT_EQ(t.a->children[0], t.a0);
  EXPECT_EQ(t.a->children[1], t.a2);
  // A layer no longer in the tree cannot be removed again and yields null, which is why the test
  // frees it itself.
  EXPECT_EQ(t.doc.removeLayer(t.a1), nullptr);
  delete t.a1;

  // setCurrentLayer: the layer when in the tree, else the master; everyone
  // else compacts.
  t.doc.setCurrentLayer(t.b);
  EXPECT_EQ(t.doc.currentLayer, t.b);
  EXPECT_EQ(static_cast<StubFrameImage*>(t.b->frames[0].image)->compactCalls, 0);
  EXPECT_EQ(static_cast<StubFrameImage*>(t.a0->frames[0].image)->compactCalls, 1);
  DocumentLayer loose(GrowString("loose"));
  t.doc.setCurrentLayer(&loose);
  EXPECT_EQ(t.doc.currentLayer, &t.doc.master);
  t.doc.setCurrentLayer(nullptr);
  EXPECT_EQ(t.doc.currentLayer, &t.doc.master);

  // A copy of the layer at index 1 of the master lands at 2.
  t.doc.setCurrentLayer(t.a);
  ASSERT_EQ(t.doc.master.children[1], t.a);
  DocumentLayer* copy = createLayerCopy(&t.doc, t.a);
  EXPECT_EQ(t.doc.master.children[1], t.a);
  EXPECT_EQ(t.doc.master.children[2], copy);
  EXPECT_EQ(t.doc.currentLayer, t.a);
  EXPECT_EQ(copy->children.count, 2);
  EXPECT_TRUE(isDescendantOf(&t.doc.master, copy->children[1]));
  EXPECT_EQ(findParentLayer(&t.doc.master, copy->children[1]), copy);

  // Walks: the master first, then pre-order.
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&t.doc.master);
  std::string order;
  for (int i = 0; i < all.count; ++i) order += text(all[i]->name) + " ";
  EXPECT_EQ(order, "Master front a a0 a2 a a0 a2 b c appended ");
}

// addLayer sets a layer's frame count to the document's frameCount, whether the layer came in with
// fewer frames or more.
TEST(DocumentTreeTest, AddLayerMatchesTheFrameCount) {
  AppDocument doc(32, 32);
  doc.frameCount = 3;
  DocumentLayer* layer = bitmapLayer("l");
  doc.addLayer(layer, GrowString(""));
  EXPECT_EQ(layer->frames.count, 3);
  DocumentLayer* longer = bitmapLayer("long");
  longer->insertFrame(5);
  longer->setPerFrameImages(true, true);
  doc.addLayer(longer, GrowString("0"));
  EXPECT_EQ(longer->frames.count, 3);
  EXPECT_EQ(doc.master.children[0], longer);
}

// clone(false) keeps the name and a new image with the same tag, but drops extra frames, opacity,
// effects and children and gets a new id; cloneLayerDeep copies all of them, with fresh images,
// effects and child layers.
TEST(DocumentTreeTest, ClonesAndDeepCopies) {
  std::unique_ptr<DocumentLayer> layer(bitmapLayer("source", 7));
  for (int i = 0; i < 4; ++i) layer->insertFrame(-1);
  layer->setPerFrameImages(true, true);
  layer->frames[2].keyTransform = true;
  layer->frames[2].transform.offsetX = 9.0f;
  layer->frames[3].keyVisibility = true;
  layer->frames[3].visible = false;
  layer->opacity = 0.5f;
  layer->blendMode = 5;
  layer->customPivot = true;
  layer->pivot = {3.0f, 4.0f};
  layer->currentFrame = 3;
  layer->effects.add(new StubEffect());
  layer->effects[0]->setKeyframe(2, true, {});
  layer->effects[0]->collapsed = true;
  layer->children.add(bitmapLayer("child0"));
  layer->children.add(bitmapLayer("child1"));

  std::unique_ptr<DocumentLayer> plain(layer->clone(false));
  EXPECT_EQ(text(plain->name), "source");
  EXPECT_EQ(plain->frames.count, 1);
  EXPECT_NE(plain->frames[0].image, layer->frames[0].image);
  EXPECT_EQ(static_cast<StubFrameImage*>(plain->frames[0].image)->tag, 7);
  EXPECT_EQ(plain->opacity, 1.0f);
  EXPECT_EQ(plain->effects.count, 0);
  EXPECT_EQ(plain->children.count, 0);
  EXPECT_NE(plain->uniqueId, layer->uniqueId);

  std::unique_ptr<DocumentLayer> deep(cloneLayerDeep(layer.get()));
  ASSERT_EQ(deep->frames.count, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(deep->frames[i].keyTransform, layer->frames[i].keyTransform);
    EXPECT_EQ(deep->frames[i].keyVisibility, layer->frames[i].keyVisibility);
    EXPECT_EQ(deep->frames[i].keyImage, layer->frames[i].keyImage);
    EXPECT_EQ(deep->frames[i].visible, layer->frames[i].visible);
    EXPECT_EQ(deep->frames[i].transform.offsetX, layer->frames[i].transform.offsetX);
    ASSERT_NE(deep->frames[i].image, nullptr);
    EXPECT_NE(deep->frames[i].image, layer->frames[i].image);
  }
  EXPECT_EQ(deep->opacity, 0.5f);
  EXPECT_EQ(deep->blendMode, 5);
  EXPECT_TRUE(deep->perFrameImages);
  EXPECT_TRUE(deep->customPivot);
  EXPECT_EQ(deep->pivot.y, 4.0f);
  EXPECT_EQ(deep->currentFrame, 3);
  ASSERT_EQ(deep->effects.count, 1);
  EXPECT_NE(deep->effects[0], layer->effects[0]);
  EXPECT_EQ(deep->effects[0]->keyframes.size(), 2u);
  EXPECT_TRUE(deep->effects[0]->collapsed);
  ASSERT_EQ(deep->children.count, 2);
  EXPECT_EQ(text(deep->children[0]->name), "child0");
  EXPECT_EQ(text(deep->children[1]->name), "child1");
  EXPECT_NE(deep->children[0], layer->children[0]);
  EXPECT_NE(deep->children[0]->uniqueId, layer->children[0]->uniqueId);

  // A copy of a master is a fresh master holding the transform shown now.
  AppDocument doc(16, 16);
  doc.master.insertFrame(-1);
  doc.master.frames[1].keyTransform = true;
  doc.master.frames[1].transform.offsetY = 6.0f;
  doc.master.currentFrame = 1;
  std::unique_ptr<DocumentLayer> masterCopy(cloneLayerDeep(&doc.master));
  EXPECT_EQ(masterCopy->getLayerType(), DocumentLayer::TYPE_MASTER);
  ASSERT_EQ(masterCopy->frames.count, 1);
  EXPECT_EQ(masterCopy->currentFrame, 0);
}

// Index -1 appends, 0 puts the effect in front, and 7, past the end, appends; the layer and list
// overloads follow the same rule.
TEST(DocumentTreeTest, EffectListOperations) {
  std::unique_ptr<DocumentLayer> layer(bitmapLayer("l"));
  StubEffect* e0 = new StubEffect();
  StubEffect* e1 = new StubEffect();
  StubEffect* e2 = new StubEffect();
  insertLayerEffect(layer.get(), e0, -1);
  insertLayerEffect(layer.get(), e1, 0);
  insertLayerEffect(layer->effects, e2, 7);
  ASSERT_EQ(layer->effects.count, 3);
  EXPECT_EQ(layer->effects[0], e1);
  EXPECT_EQ(layer->effects[1], e0);
  EXPECT_EQ(layer->effects[2], e2);

  GrowArray<ImageEffect*> replacement;
  StubEffect* other = new StubEffect();
  replacement.add(other);
  // The layer takes ownership of the replacement list's effects, and the old effects are handed
  // back for the caller to delete.
  GrowArray<ImageEffect*> previous = layer->replaceEffects(replacement);
  ASSERT_EQ(layer->effects.count, 1);
  EXPECT_EQ(layer->effects[0], other);
  ASSERT_EQ(previous.count, 3);
  for (int i = 0; i < previous.count; ++i) delete previous[i];
}

// Each new document becomes current. Three additions leave room for four, and deleteAll frees the
// storage but leaves currentIndex as it was.
TEST(DocumentTreeTest, DocumentListAddsAndDeletes) {
  DocumentList list;
  EXPECT_EQ(list.currentIndex, -1);
  EXPECT_EQ(list.backgroundColor, LxRGBColor(0, 0, 0, 255));
  for (int i = 0; i < 3; ++i) list.addNewDocument(10 + i, 10);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.capacity, 4);
  EXPECT_EQ(list.currentIndex, 2);
  EXPECT_EQ(list.data[2]->width, 12);
  list.deleteAll();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.data, nullptr);
  EXPECT_EQ(list.currentIndex, 2);
}

// currentDocument is null when currentIndex lies outside [0, count) or the entry it points at is
// null.
TEST(DocumentTreeTest, CurrentDocumentIsNullForAnInvalidIndexOrEntry) {
  DocumentList list;
  EXPECT_EQ(list.currentDocument(), nullptr);
  AppDocument* first = list.addNewDocument(10, 10);
  AppDocument* second = list.addNewDocument(11, 10);
  EXPECT_EQ(list.currentDocument(), second);
  list.currentIndex = 0;
  EXPECT_EQ(list.currentDocument(), first);
  for (int index : {-1, 2, 3}) {
    list.currentIndex = index;
    EXPECT_EQ(list.currentDocument(), nullptr) << index;
  }
  list.currentIndex = 1;
  // The list no longer holds second, so the test deletes it to keep it from leaking.
  list.data[1] = nullptr;  // an entry left empty
  EXPECT_EQ(list.currentDocument(), nullptr);
  delete second;
}

// On destruction each cleanup runs exactly once: the recorded step, the step inside a group that
// was never ended, and pendingImageUndo. The live image count falls back to its starting value,
// covering tree layers, their extra frames and the removed layer freed by its step.
TEST(DocumentTreeTest, DestroyingADocumentFreesEverythingOnce) {
  const int imagesBefore = StubFrameImage::live();
  int cleanups = 0;
  {
    AppDocument doc(64, 64);
    DocumentLayer* top = bitmapLayer("top");
    DocumentLayer* middle = bitmapLayer("middle");
    DocumentLayer* bottom = bitmapLayer("bottom");
    doc.addLayer(top, GrowString(""));
    top->children.add(middle);
    middle->children.add(bottom);
    for (DocumentLayer* layer : {top, middle, bottom}) {
      layer->effects.add(new StubEffect());
      layer->insertFrame(-1);
      layer->setPerFrameImages(true, true);
    }
    // A layer held by a recorded step outside the tree, freed by the step.
    DocumentLayer* removed = bitmapLayer("removed");
    removed->children.add(bitmapLayer("removed child"));
    doc.history.addCommand(new UndoCommandLambda(nullptr, nullptr, [&cleanups, removed] {
      ++cleanups;
      delete removed;
    }));
    doc.history.beginGroup();
    doc.history.addCommand(new UndoCommandLambda(nullptr, nullptr, [&cleanups] { ++cleanups; }));
    doc.pendingImageUndo = new UndoCommandLambda(nullptr, nullptr, [&cleanups] { ++cleanups; });
    doc.renderCache = new IntImage(4, 4, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    doc.palette.add(LxRGBColor(1, 2, 3));
    EXPECT_GT(StubFrameImage::live(), imagesBefore);
  }
  EXPECT_EQ(cleanups, 3);
  EXPECT_EQ(StubFrameImage::live(), imagesBefore);
}

// A width of 0 and a 2^20 by 2^20 size both stop the program on an assertion.
TEST(DocumentTreeDeathTest, SizesOutsideTheLimitsStop) {
  EXPECT_DEATH(AppDocument(0, 10), "Assertion failed");
  EXPECT_DEATH(AppDocument(1 << 20, 1 << 20), "Assertion failed");
}
