#pragma once
// Folder-archive bytes written by hand, so that a test chooses the order of
// the records and where the archive is cut or damaged.

#include <cstdint>
#include <string>

namespace qbtest {

// An unsigned 32-bit integer as 4 little-endian bytes.
inline std::string le32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(uint8_t(value >> (8 * i)));
  return bytes;
}

// One record: "FILE", the name's length, the name, the data's length, the data.
inline std::string archiveRecord(const std::string& name, const std::string& data) {
  return "FILE" + le32(uint32_t(name.size())) + name + le32(uint32_t(data.size())) + data;
}

}  // namespace qbtest
