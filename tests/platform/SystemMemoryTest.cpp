#include "platform/SystemMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The advice never changes what a buffer holds, wherever it starts and
// however short it is; a buffer first touched after it reads as written.
TEST(SystemMemoryTest, LargePageAdviceKeepsTheBytes) {
  const size_t bytes = (size_t(9) << 20) + 123;
  std::vector<uint8_t> buffer(bytes);
  for (size_t i = 0; i < bytes; ++i) buffer[i] = uint8_t(i * 7 + 3);
  struct Case {
    size_t offset, length;
  } cases[] = {{0, bytes}, {1, bytes - 1}, {4095, bytes - 5000}, {17, 100}, {0, 0}};
  for (const Case& c : cases) qb::adviseLargePages(buffer.data() + c.offset, c.length);
  qb::adviseLargePages(nullptr, bytes);
  for (size_t i = 0; i < bytes; ++i) {
    ASSERT_EQ(buffer[i], uint8_t(i * 7 + 3)) << i;
  }

  std::vector<uint8_t> fresh;
  fresh.reserve(bytes);
  qb::adviseLargePages(fresh.data(), bytes);
  fresh.assign(bytes, 0x5A);
  EXPECT_EQ(fresh.front(), 0x5A);
  EXPECT_EQ(fresh[bytes / 2], 0x5A);
  EXPECT_EQ(fresh.back(), 0x5A);
}

}  // namespace
