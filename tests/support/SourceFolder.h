#pragma once
// Files committed with the sources, for tests that check them.

#include <string>

namespace qbtest {

// The source tree's root: QB_TEST_DATA_DIR is its "tests/data".
inline std::string sourceFolder() {
  const std::string data = QB_TEST_DATA_DIR;
  const std::string suffix = "/tests/data";
  return data.substr(0, data.size() - suffix.size());
}

}  // namespace qbtest
