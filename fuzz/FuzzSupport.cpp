#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fuzz/FuzzTarget.h"

#if defined(__SANITIZE_ADDRESS__)
#define QB_FUZZ_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_FUZZ_HAVE_ASAN 1
#endif
#endif

#ifdef QB_FUZZ_HAVE_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
extern "C" size_t __asan_get_alloc_stack(void* address, void** trace, size_t size, int* threadId);
#endif

namespace qbfuzz {

std::vector<HarnessEntry>& harnesses() {
  static std::vector<HarnessEntry> list;
  return list;
}

void fail(const char* file, int line, const char* what) {
  const std::string message = std::string(file) + ":" + std::to_string(line) + ": " + what;
#ifdef QB_LIBFUZZER
  std::fprintf(stderr, "fuzz check failed: %s\n", message.c_str());
  std::abort();
#else
  throw std::runtime_error(message);
#endif
}

namespace {

struct ScratchFolder {
  std::filesystem::path root;
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillbeam-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) root = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

std::atomic<int> fillPattern{-1};
size_t fillSizes[4] = {};
size_t fillSizeCount = 0;

#ifdef QB_FUZZ_HAVE_ASAN
// calloc's blocks are never filled: they must read as zeros, and the
// allocator clears only those it carves from its small-block arenas (after
// the hook ran); large ones come straight from mmap, known to be zero, and
// would keep the pattern. The hook sees neither the function nor a flag, but
// the allocation stack of a block starts at the same place in the calloc
// interceptor for every calloc: that place is learnt once, from a probe.
constexpr size_t kProbeSize = 7919;  // a size nothing else asks for while probing
std::atomic<bool> probing{false};
std::atomic<uintptr_t> probedFrame{0};
uintptr_t callocFrame = 0;

// The innermost frame of the block's allocation stack (0 when unknown).
uintptr_t allocationFrame(const volatile void* block) {
  void* frame = nullptr;
  int thread = 0;
  if (__asan_get_alloc_stack(const_cast<void*>(block), &frame, 1, &thread) < 1) return 0;
  return reinterpret_cast<uintptr_t>(frame);
}

void onMalloc(const volatile void* block, size_t size) {
  if (!block) return;
  if (size == kProbeSize && probing.load(std::memory_order_relaxed)) {
    probedFrame.store(allocationFrame(block));
    return;
  }
  const int pattern = fillPattern.load(std::memory_order_relaxed);
  if (pattern < 0) return;
  for (size_t i = 0; i < fillSizeCount; ++i)
    if (fillSizes[i] == size) {
      const uintptr_t frame = allocationFrame(block);
      if (frame == 0 || frame == callocFrame) return;
      std::memset(const_cast<void*>(block), pattern, size);
      return;
    }
}
void onFree(const volatile void*) {}

// The allocation frame of a block from allocate, or 0.
template <typename Allocate>
uintptr_t probeFrame(Allocate allocate) {
  probedFrame.store(0);
  probing.store(true);
  void* volatile block = allocate();  // volatile: the allocation cannot be left out
  probing.store(false);
  std::free(block);
  return probedFrame.load();
}

// Installs the hooks and learns where calloc's blocks come from; false when
// calloc's blocks cannot be told from the others (nothing is then filled).
bool installHooks() {
  if (!__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree)) return false;
  callocFrame = probeFrame([] { return std::calloc(1, kProbeSize); });
  const uintptr_t mallocFrame = probeFrame([] { return std::malloc(kProbeSize); });
  return callocFrame != 0 && mallocFrame != 0 && callocFrame != mallocFrame;
}
#endif

}  // namespace

std::string scratchFile(const std::string& name, const uint8_t* data, size_t size) {
  static ScratchFolder folder;
  const std::string path = (folder.root / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> piecesBetweenNuls(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) pieces.emplace_back();
    else pieces.back() += char(data[i]);
  }
  return pieces;
}

bool fillNewBlocks(int pattern, const std::vector<size_t>& sizes) {
#ifdef QB_FUZZ_HAVE_ASAN
  static const bool installed = installHooks();
  if (!installed) return false;
  fillPattern.store(-1);
  fillSizeCount = 0;
  for (size_t s : sizes)
    if (fillSizeCount < 4) fillSizes[fillSizeCount++] = s;
  fillPattern.store(pattern);
  return true;
#else
  (void)pattern;
  (void)sizes;
  return false;
#endif
}

}  // namespace qbfuzz

#ifdef QB_LIBFUZZER
// Qt's WebP plug-in is found through the application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}
#endif

#ifdef QB_LIBFUZZER
// The test programs get this from tests/support/SanitizerDefaults.cpp.
// fontconfig keeps its configuration caches for the life of the process (the
// effect harness lists the installed fonts for the Text effect).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
