// Frame-record storage recycled between animation snapshots: a copy made into
// recycled storage must be the copy GrowArray makes.
#include <gtest/gtest.h>

#include <cstring>

#include "document/undo/FrameRecordPool.h"

namespace {

GrowArray<LayerFrame> records(int count, int seed) {
  GrowArray<LayerFrame> out;
  for (int i = 0; i < count; ++i) {
    LayerFrame f;
    f.keyTransform = (i + seed) % 2 == 0;
    f.keyVisibility = (i + seed) % 3 == 0;
    f.keyImage = (i + seed) % 5 == 0;
    f.visible = (i + seed) % 7 != 0;
    f.transform.offsetX = float(i * seed);
    f.transform.rotation = float(seed) * 0.5f;
    f.transform.scaleY = float(i) + 2.0f;
    f.image = reinterpret_cast<FrameImageData*>(uintptr_t(16 * (i + seed + 1)));
    out.add(f);
  }
  return out;
}

void expectSameCopy(const GrowArray<LayerFrame>& copy, const GrowArray<LayerFrame>& source) {
  ASSERT_EQ(copy.count, source.count);
  EXPECT_EQ(copy.capacity, source.count);
  for (int i = 0; i < source.count; ++i) {
    const LayerFrame& a = copy[i];
    const LayerFrame& b = source[i];
    EXPECT_EQ(a.keyTransform, b.keyTransform);
    EXPECT_EQ(a.keyVisibility, b.keyVisibility);
    EXPECT_EQ(a.keyImage, b.keyImage);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(std::memcmp(&a.transform, &b.transform, sizeof a.transform), 0);
    EXPECT_EQ(a.image, b.image);
  }
}

}  // namespace

TEST(FrameRecordPool, CopiesIntoRecycledStorageOfTheSameSize) {
  FrameRecordPool pool;
  const GrowArray<LayerFrame> first = records(600, 1);
  const GrowArray<LayerFrame> second = records(600, 4);

  GrowArray<LayerFrame> copy;
  pool.copyInto(first, copy);  // nothing held: fresh storage
  expectSameCopy(copy, first);
  const LayerFrame* storage = copy.data;
  pool.give(copy);
  EXPECT_EQ(copy.data, nullptr);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(pool.heldBytes(), 600 * sizeof(LayerFrame));

  // Another size takes fresh storage; the same size takes the held one, and
  // nothing of the records it held before shows through.
  GrowArray<LayerFrame> other;
  pool.copyInto(records(599, 2), other);
  EXPECT_NE(other.data, storage);
  pool.copyInto(second, copy);
  EXPECT_EQ(copy.data, storage);
  expectSameCopy(copy, second);
  EXPECT_EQ(pool.heldBytes(), 0u);

  // An empty list holds no storage; a list with spare slots is kept by its
  // capacity.
  GrowArray<LayerFrame> empty;
  pool.copyInto(empty, copy);
  EXPECT_EQ(copy.data, nullptr);
  GrowArray<LayerFrame> grown = records(3, 0);  // 4 slots
  ASSERT_EQ(grown.capacity, 4);
  pool.give(grown);
  pool.copyInto(records(4, 5), copy);
  expectSameCopy(copy, records(4, 5));
}

TEST(FrameRecordPool, HoldsNoMoreThanItsBudget) {
  FrameRecordPool pool;
  const int count = 100000;  // 4.8 MB or so of records each
  const GrowArray<LayerFrame> base = records(count, 1);
  for (int i = 0; i < 5; ++i) {
    GrowArray<LayerFrame> list = base;
    pool.give(list);
    EXPECT_EQ(list.data, nullptr);
    EXPECT_LE(pool.heldBytes(), FrameRecordPool::kMaxBytes);
  }
  EXPECT_GT(pool.heldBytes(), FrameRecordPool::kMaxBytes - count * sizeof(LayerFrame));
}
