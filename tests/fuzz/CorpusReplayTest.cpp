// Runs every fuzzing harness on every input kept in fuzz/corpus/<harness>/:
// the seeds and each input that ever found a fault. One test per harness.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

class CorpusReplay : public ::testing::Test {
 public:
  explicit CorpusReplay(qbfuzz::HarnessEntry harness) : harness_(harness) {}

  void TestBody() override {
    const fs::path folder = fs::path(QB_FUZZ_CORPUS_DIR) / harness_.name;
    ASSERT_TRUE(fs::is_directory(folder)) << "no corpus folder " << folder;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "empty corpus " << folder;
    for (const fs::path& input : inputs) {
      const std::string bytes = qbfuzz::fileBytes(input.string());
      try {
        harness_.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      } catch (const std::exception& e) {
        ADD_FAILURE() << input.filename() << ": " << e.what();
      }
    }
  }

 private:
  qbfuzz::HarnessEntry harness_;
};

}  // namespace

TEST(FuzzCorpus, EveryCorpusFolderHasItsHarness) {
  for (const auto& entry : fs::directory_iterator(QB_FUZZ_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    const auto& all = qbfuzz::harnesses();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [&](const qbfuzz::HarnessEntry& h) { return name == h.name; }))
        << name;
  }
}

// The image harnesses find unwritten pixels by filling new blocks with a
// pattern; under AddressSanitizer (as make test builds) that must happen.
// calloc's blocks stay zero, small ones and large ones (which the allocator
// maps fresh and does not clear again) alike: a decoder relying on that is
// right.
TEST(FuzzCorpus, NewBlocksOfTheNamedSizesAreFilled) {
  const size_t sizes[] = {4099, size_t(3) << 20};
  ASSERT_TRUE(qbfuzz::fillNewBlocks(0xA7, {sizes[0], sizes[1]}));
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(::operator new(size));
    auto* fromMalloc = static_cast<uint8_t*>(std::malloc(size));
    auto* zeroed = static_cast<uint8_t*>(std::calloc(size, 1));
    EXPECT_TRUE(std::all_of(block, block + size, [](uint8_t b) { return b == 0xA7; }));
    EXPECT_TRUE(std::all_of(fromMalloc, fromMalloc + size, [](uint8_t b) { return b == 0xA7; }));
    EXPECT_TRUE(std::all_of(zeroed, zeroed + size, [](uint8_t b) { return b == 0; }));
    ::operator delete(block);
    std::free(fromMalloc);
    std::free(zeroed);
  }
  qbfuzz::fillNewBlocks(-1, {});
}

int main(int argc, char** argv) {
  // Qt's WebP plug-in is found through the application.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  for (const qbfuzz::HarnessEntry& harness : qbfuzz::harnesses()) {
    ::testing::RegisterTest("FuzzCorpus", harness.name, nullptr, nullptr, __FILE__, __LINE__,
                            [harness]() -> ::testing::Test* { return new CorpusReplay(harness); });
  }
  return RUN_ALL_TESTS();
}
