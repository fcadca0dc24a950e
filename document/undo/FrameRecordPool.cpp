/*
 * Recycles frame-record storage by exact slot count: give parks a list's buffer in held_ under its
 * capacity while the byte budget allows, and copyInto reuses a buffer whose slot count equals the
 * source's count, otherwise falling back to GrowArray's own copy.
 */
#include "document/undo/FrameRecordPool.h"

FrameRecordPool::~FrameRecordPool() {
  for (auto& [slots, list] : held_)
    for (LayerFrame* storage : list) delete[] storage;
}

void FrameRecordPool::copyInto(const GrowArray<LayerFrame>& records, GrowArray<LayerFrame>& out) {
  out.clear();
  const int32_t count = records.count;
  if (count == 0) return;
  auto found = held_.find(count);
  if (found == held_.end() || found->second.empty()) {
    out = records;
    return;
  }
  out.data = found->second.back();
  found->second.pop_back();
  // Reused storage leaves the budget, so give can park that many bytes again.
  heldBytes_ -= sizeof(LayerFrame) * size_t(count);
  out.count = count;
  out.capacity = count;
  for (int32_t i = 0; i < count; ++i) out.data[i] = records.data[i];
}

void FrameRecordPool::give(GrowArray<LayerFrame>& records) {
  const size_t bytes = sizeof(LayerFrame) * size_t(records.capacity);
  if (!records.data || heldBytes_ + bytes > kMaxBytes) {
    records.clear();
    return;
  }
  held_[records.capacity].push_back(records.data);
  heldBytes_ += bytes;
  records.data = nullptr;
  records.count = 0;
  records.capacity = 0;
}
