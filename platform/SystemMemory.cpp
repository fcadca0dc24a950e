#include "platform/SystemMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace qb {

uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize);
}

void adviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kLeast = size_t(4) << 20;
  if (!data || bytes < kLeast) return;
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const uintptr_t page = uintptr_t(pageSize);
  // madvise wants a page-aligned start; only whole pages inside the buffer
  // are named.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end <= begin) return;
  // A refusal (no transparent large pages on this system) leaves the memory
  // as it was: nothing to report.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data, (void)bytes;
#endif
}

}  // namespace qb
