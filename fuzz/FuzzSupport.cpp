#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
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
void onMalloc(const volatile void* block, size_t size) {
  const int pattern = fillPattern.load(std::memory_order_relaxed);
  if (pattern < 0 || !block) return;
  for (size_t i = 0; i < fillSizeCount; ++i)
    if (fillSizes[i] == size) {
      std::memset(const_cast<void*>(block), pattern, size);
      return;
    }
}
void onFree(const volatile void*) {}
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

bool fillNewBlocks(int pattern, const std::vector<size_t>& sizes) {
#ifdef QB_FUZZ_HAVE_ASAN
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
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
// Qt's image plug-ins (GIF, WebP) are found through the application object.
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
