#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t physicalMemoryBytes();

// Asks the system to back the whole 2 MiB blocks inside [data, data + bytes)
// with large pages. Fresh memory costs one page fault per page on its first
// touch: for a 256 MiB working set that is 65536 faults of 4 KiB (above a
// second on a virtual machine) against 128 of 2 MiB. Only advice: contents,
// ownership and the memory held are unchanged (a large page is only placed
// where the whole block lies inside the range, so nothing beyond it is
// charged). Buffers under 4 MiB and systems without the advice are left as
// they are.
void adviseLargePages(void* data, size_t bytes);

}  // namespace qb
