#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "document/LayerFrame.h"
#include "std_core/GrowArray.h"

// Storage of frame-record lists kept for reuse. An animation snapshot copies
// every layer's records (about 1 MB for 40 layers x 600 frames) and frees as
// much when it is destroyed; handing all of it back to the allocator at once
// lets it return the top of the heap to the system, and the next snapshot
// pays the page faults again. Destroyed snapshots leave their lists here, up
// to a budget, and later copies are made into them.
class FrameRecordPool {
 public:
  static constexpr size_t kMaxBytes = size_t(16) << 20;

  FrameRecordPool() = default;
  FrameRecordPool(const FrameRecordPool&) = delete;
  FrameRecordPool& operator=(const FrameRecordPool&) = delete;
  ~FrameRecordPool();

  // Makes out (empty) a copy of records exactly as GrowArray's copy does: as
  // many slots as records, every one assigned. Held storage of that many
  // slots is used when there is some.
  void copyInto(const GrowArray<LayerFrame>& records, GrowArray<LayerFrame>& out);
  // Keeps the list's storage for later copies (frees it past the budget) and
  // leaves the list empty.
  void give(GrowArray<LayerFrame>& records);
  size_t heldBytes() const { return heldBytes_; }

 private:
  // Held storage by its slot count.
  std::unordered_map<int32_t, std::vector<LayerFrame*>> held_;
  size_t heldBytes_ = 0;
};
