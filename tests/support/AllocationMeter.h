#pragma once
// The heap bytes a piece of code holds at most, measured through
// AddressSanitizer's allocation hooks (the test programs are built with it):
// every block allocated and freed by any thread while a meter runs counts,
// malloc and new alike, those of libraries such as zstd included.
//
//   AllocationMeter meter;      // starts at zero
//   decode(...);
//   EXPECT_LT(meter.peak(), 1u << 20);
//
// Without AddressSanitizer available() is false and peak() 0.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QB_TEST_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_TEST_HAVE_ASAN 1
#endif
#endif

#ifdef QB_TEST_HAVE_ASAN
// From the sanitizer runtime (GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace qbtest {

class AllocationMeter {
 public:
  AllocationMeter() {
    live().store(0);
    peakBytes().store(0);
    running().store(install());
  }
  ~AllocationMeter() { running().store(false); }
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  static bool available() { return install(); }
  // The most bytes held at once since the meter started, beyond what was
  // held when it started.
  uint64_t peak() const { return uint64_t(std::max<int64_t>(0, peakBytes().load())); }

 private:
  static std::atomic<int64_t>& live() {
    static std::atomic<int64_t> value{0};
    return value;
  }
  static std::atomic<int64_t>& peakBytes() {
    static std::atomic<int64_t> value{0};
    return value;
  }
  static std::atomic<bool>& running() {
    static std::atomic<bool> value{false};
    return value;
  }

#ifdef QB_TEST_HAVE_ASAN
  static void onMalloc(const volatile void* block, size_t size) {
    if (!block || !running().load(std::memory_order_relaxed)) return;
    const int64_t now = live().fetch_add(int64_t(size)) + int64_t(size);
    int64_t peak = peakBytes().load();
    while (now > peak && !peakBytes().compare_exchange_weak(peak, now)) {
    }
  }
  static void onFree(const volatile void* block) {
    if (!block || !running().load(std::memory_order_relaxed)) return;
    live().fetch_sub(int64_t(__sanitizer_get_allocated_size(block)));
  }
  static bool install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
  }
#else
  static bool install() { return false; }
#endif
};

}  // namespace qbtest
