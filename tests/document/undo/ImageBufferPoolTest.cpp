#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/ImageBufferPool.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "support/ImageTestSupport.h"

namespace {

struct Shape {
  int w, h, format, depth;
};

IntImage* imageOf(const Shape& s) { return new IntImage(s.w, s.h, s.format, s.depth); }
IntImage* take(ImageBufferPool& pool, const Shape& s) {
  return pool.take(s.w, s.h, s.format, s.depth);
}

// 1 MiB: large enough to be prepared ahead.
constexpr Shape kFrame{512, 512, qbtest::RGBA, qbtest::D8};
constexpr Shape kSmall{8, 8, qbtest::RGBA, qbtest::D8};

// A frame-size buffer given before or among small ones is still there for
// the next frame copy, whatever order the small ones arrive in; small ones
// still rotate through the other places.
TEST(ImageBufferPool, KeepsTheLargestBufferWhenSmallOnesArrive) {
  const Shape frame{256, 256, qbtest::RGBA, qbtest::D8};
  const Shape wideFrame{128, 256, qbtest::RGBA, qbtest::D16};  // the same bytes
  const Shape small{8, 8, qbtest::RGBA, qbtest::D8};
  struct Case {
    const char* name;
    std::vector<Shape> before, after;  // given before and after the frame buffer
  };
  const std::vector<Case> cases = {
      {"small ones after", {}, {small, small, small, small, small}},
      {"small ones around", {small, small}, {small, small, small}},
      {"an older buffer of equal bytes before", {wideFrame}, {small, small, small}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBufferPool pool;
    for (const Shape& s : c.before) pool.give(imageOf(s));
    IntImage* big = imageOf(frame);
    pool.give(big);
    for (const Shape& s : c.after) pool.give(imageOf(s));
    EXPECT_EQ(pool.heldCount(), ImageBufferPool::kMaxBuffers);
    IntImage* taken = pool.take(frame.w, frame.h, frame.format, frame.depth);
    EXPECT_EQ(taken, big);
    IntImage* smallTaken = pool.take(small.w, small.h, small.format, small.depth);
    EXPECT_EQ(pool.heldCount(), ImageBufferPool::kMaxBuffers - 2);  // both recycled
    delete taken;
    delete smallTaken;
  }
}

TEST(ImageBufferPool, ALargerBufferTakesTheLargestPlace) {
  ImageBufferPool pool;
  IntImage* a = new IntImage(64, 64, qbtest::RGBA, qbtest::D8);
  IntImage* b = new IntImage(32, 32, qbtest::RGBA, qbtest::D8);
  IntImage* c = new IntImage(16, 16, qbtest::RGBA, qbtest::D8);
  IntImage* larger = new IntImage(128, 128, qbtest::RGBA, qbtest::D8);
  pool.give(a);
  pool.give(b);
  pool.give(c);
  pool.give(larger);  // a, the oldest, goes: the larger one is now the one kept
  IntImage* fresh = pool.take(64, 64, qbtest::RGBA, qbtest::D8);
  EXPECT_EQ(pool.heldCount(), ImageBufferPool::kMaxBuffers);  // not from the pool
  delete fresh;
  pool.give(new IntImage(4, 4, qbtest::RGBA, qbtest::D8));
  pool.give(new IntImage(4, 4, qbtest::RGBA, qbtest::D8));
  IntImage* kept = pool.take(128, 128, qbtest::RGBA, qbtest::D8);
  EXPECT_EQ(kept, larger);
  delete kept;
}

// Saving a project rebuilds its compact frames on several threads at once,
// all taking from and giving to the document's one pool: a buffer is never
// handed to two of them, and what is given back arrives whole.
TEST(ImageBufferPool, ThreadsTakingAndGivingAtOnceNeverShareABuffer) {
  ImageBufferPool pool;
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  constexpr int kSide = 4;
  std::vector<int> shared(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &shared, t] {
      const uint8_t mark = static_cast<uint8_t>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        IntImage* image = pool.take(kSide, kSide, qbtest::RGBA, qbtest::D8);
        std::fill(image->data, image->data + kSide * kSide * 4, mark);
        std::this_thread::yield();
        // Another holder of the same buffer would have written its own mark.
        if (!std::all_of(image->data, image->data + kSide * kSide * 4,
                         [mark](uint8_t b) { return b == mark; })) {
          ++shared[static_cast<size_t>(t)];
        }
        pool.give(image);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(shared[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_LE(pool.heldCount(), ImageBufferPool::kMaxBuffers);
  EXPECT_GE(pool.heldCount(), 1);
}

// The edit after the history lets go of several finished steps (each holding
// a small changed rectangle) still copies its frame into the warm buffer.
TEST(ImageBufferPool, FrameCopyAfterClearingTheHistoryIsRecycled) {
  AppDocument doc(64, 64);
  const IntImage blank = qbtest::filledImage(64, 64, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("p"));
  doc.addLayer(layer, GrowString("0"));
  doc.setCurrentLayer(layer);
  const uint8_t* frameBuffer = nullptr;
  for (int i = 0; i < 4; ++i) {
    auto* step = new UndoCommandDocumentLayerImage(layer, &doc);
    if (!frameBuffer) frameBuffer = step->image->data;
    auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(0));
    qbtest::setSamples(*bitmap->fullImage, 1 + i, 1 + i, {9, 9, 9, 255});
    bitmap->updateContentBounds();
    doc.history.addCommand(step);  // keeps a 1 x 1 rectangle, hands the copy back
  }
  doc.history.clear();  // four rectangles come back
  auto* next = new UndoCommandDocumentLayerImage(layer, &doc);
  EXPECT_EQ(next->image->data, frameBuffer);
  EXPECT_EQ(qbtest::samplesAt(*next->image, 4, 4), (qbtest::Samples{9, 9, 9, 255}));
  doc.pendingImageUndo = next;  // deleted with its document
}

// A take that leaves no buffer of its shape held has the next one made
// ready: the take after it finds a warm buffer, a different one.
TEST(ImageBufferPool, TakingTheLastBufferOfAShapePreparesTheNext) {
  struct Case {
    const char* name;
    Shape shape;
    int heldBefore;
    int heldAfter;  // once the preparation is over
  };
  const Case cases[] = {
      {"none held: new memory, the next prepared", kFrame, 0, 1},
      {"the last one held: the next prepared", kFrame, 1, 1},
      {"another still held: nothing prepared", kFrame, 2, 1},
      {"too small to prepare", {64, 64, qbtest::RGBA, qbtest::D8}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBufferPool pool;
    for (int i = 0; i < c.heldBefore; ++i) pool.give(imageOf(c.shape));
    IntImage* taken = pool.takeAndPrepareNext(c.shape.w, c.shape.h, c.shape.format, c.shape.depth);
    EXPECT_EQ(pool.unreadyTakes(), c.heldBefore == 0 ? 1 : 0);
    pool.waitForPreparation();
    EXPECT_EQ(pool.heldCount(), c.heldAfter);
    IntImage* next = take(pool, c.shape);
    EXPECT_NE(next, taken);
    EXPECT_EQ(pool.unreadyTakes(), (c.heldBefore == 0 ? 1 : 0) + (c.heldAfter == 0 ? 1 : 0));
    delete taken;
    delete next;
  }
}

// The prepared buffer joins a full pool as its largest: small ones given
// later do not push it out, and the pool never holds more than its bound.
TEST(ImageBufferPool, APreparedBufferJoinsUnderTheBound) {
  ImageBufferPool pool;
  for (int i = 0; i < ImageBufferPool::kMaxBuffers; ++i) pool.give(imageOf(kSmall));
  IntImage* taken = pool.takeAndPrepareNext(kFrame.w, kFrame.h, kFrame.format, kFrame.depth);
  pool.waitForPreparation();
  EXPECT_EQ(pool.heldCount(), ImageBufferPool::kMaxBuffers);
  for (int i = 0; i < 3; ++i) pool.give(imageOf(kSmall));
  EXPECT_EQ(pool.heldCount(), ImageBufferPool::kMaxBuffers);
  const int64_t unready = pool.unreadyTakes();
  IntImage* next = take(pool, kFrame);
  EXPECT_EQ(pool.unreadyTakes(), unready);  // the prepared one
  delete taken;
  delete next;
}

// Edits starting on several threads while buffers are prepared and claimed:
// a buffer is never handed to two takers, nor kept by the pool while taken.
TEST(ImageBufferPool, PreparedBuffersAreNeverShared) {
  ImageBufferPool pool;
  constexpr int kThreads = 3;
  constexpr int kRounds = 150;
  const size_t bytes = size_t(kFrame.w) * size_t(kFrame.h) * 4;
  std::vector<int> shared(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint8_t mark = static_cast<uint8_t>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        IntImage* image = (round + t) % 2 == 0
                              ? pool.takeAndPrepareNext(kFrame.w, kFrame.h, kFrame.format,
                                                        kFrame.depth)
                              : take(pool, kFrame);
        std::memset(image->data, mark, bytes);
        std::this_thread::yield();
        if (!std::all_of(image->data, image->data + bytes, [mark](uint8_t b) { return b == mark; }))
          ++shared[static_cast<size_t>(t)];
        // Every other round keeps its buffer (a step keeping its whole copy).
        if (round % 2 == 0)
          pool.give(image);
        else
          delete image;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  pool.waitForPreparation();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(shared[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_LE(pool.heldCount(), ImageBufferPool::kMaxBuffers);
}

// A document closed while the next frame buffer is being prepared: the
// preparation stops, its thread is joined and its buffer freed (the leak and
// address checks of the test build see the rest).
TEST(ImageBufferPool, DocumentClosedWhileTheNextBufferIsPrepared) {
  enum Before { kAtOnce, kAfterASecondEdit, kAfterThePreparation };
  const int side = 1024;  // a 4 MiB frame
  for (Before before : {kAtOnce, kAfterASecondEdit, kAfterThePreparation}) {
    SCOPED_TRACE(int(before));
    auto doc = std::make_unique<AppDocument>(side, side);
    IntImage content(side, side, qbtest::RGBA, qbtest::D8);
    std::memset(content.data, 0x5a, size_t(side) * side * 4);
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&content), GrowString("p"));
    doc->addLayer(layer, GrowString("0"));
    doc->setCurrentLayer(layer);
    auto* step = new UndoCommandDocumentLayerImage(layer, doc.get());
    ASSERT_NE(step->image, nullptr);
    EXPECT_TRUE(qbtest::sameImage(*step->image, content));
    if (before == kAfterASecondEdit) {
      doc->history.addCommand(step);  // nothing changed: keeps its whole copy
      step = new UndoCommandDocumentLayerImage(layer, doc.get());  // takes the prepared one
      EXPECT_TRUE(qbtest::sameImage(*step->image, content));
    }
    if (before == kAfterThePreparation) doc->imageBuffers.waitForPreparation();
    doc->pendingImageUndo = step;
    doc.reset();
  }
}

}  // namespace
