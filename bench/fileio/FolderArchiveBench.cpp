/*
 * Benchmarks packing a folder of generated files into one archive, and unpacking it, against a
 * plain block copy of the same bytes. A lazily built shared fixture writes 200 pseudo-random 1 MiB
 * files into a temporary "work" folder. The pack benchmarks write doc.qbf or copy.bin on each
 * iteration. The unpack benchmarks pack doc.qbf once first, then time only the extraction,
 * deleting the output folder with timing paused.
 */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/FolderArchive.h"
#include "std_core/FileReplace.h"

// Packing and unpacking a work folder of 200 files of 1 MiB each, beside a
// plain copy of the same bytes in 64 KiB blocks: all files into one file
// written through qb::replaceFile, and back out into 200 files. Target: at
// most 1.3 times the copy.

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
// 1 << 20 is 1,048,576 bytes, so one pass moves 200 × 1,048,576 = 209,715,200 bytes.
constexpr size_t kFileSize = size_t(1) << 20;
constexpr size_t kBlock = 64 * 1024;

struct Fixture {
  QTemporaryDir root;
  std::vector<std::string> names;

  Fixture() {
    fs::create_directory(folder());
    std::vector<uint8_t> bytes(kFileSize);
    // The fixed seed makes every run write the same bytes; each byte takes the LCG's top 8 bits,
    // whose period is longer than that of its low bits.
    uint32_t state = 99;
    for (int i = 0; i < kFiles; ++i) {
      for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
      }
      names.push_back("image_" + std::to_string(i) + ".kfiz");
      FILE* out = std::fopen((folder() + "/" + names.back()).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  }
  std::string at(const std::string& name) const { return root.path().toStdString() + "/" + name; }
  std::string folder() const { return at("work"); }
};

// Being a function-local static, the fixture is built once, on first use, and shared by all four
// benchmarks; QTemporaryDir deletes the folder when the static is destroyed.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_PackFolderArchive(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!packFolderArchive(f.folder(), f.at("doc.qbf"))) state.SkipWithError("pack failed");
  }
  // With 5 iterations this reports 5 × 209,715,200 = 1,048,576,000 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_PackFolderArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PackCopyReference(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> block(kBlock);
  for (auto _ : state) {
    // The reference reads each file in 64 KiB blocks with read and appends them, in name order, to
    // the FILE that replaceFile passes to the callback.
    qb::replaceFile(f.at("copy.bin"), [&](FILE* out) {
      for (const std::string& name : f.names) {
        const int in = open((f.folder() + "/" + name).c_str(), O_RDONLY);
        ssize_t got;
        while ((got = read(in, block.data(), block.size())) > 0)
          std::fwrite(block.data(), 1, size_t(got), out);
        close(in);
      }
      return true;
    });
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_PackCopyReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_UnpackFolderArchive(benchmark::State& state) {
  Fixture& f = fixture();
  // Packing here, outside the loop, keeps the archive's creation out of the timed unpacks.
  packFolderArchive(f.folder(), f.at("doc.qbf"));
  for (auto _ : state) {
    unpackFolderArchive(f.at("doc.qbf"), f.at("out"));
    state.PauseTiming();
    // Removing the output with timing paused means each unpack writes into an absent folder.
    fs::remove_all(f.at("out"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_UnpackFolderArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_UnpackCopyReference(benchmark::State& state) {
  Fixture& f = fixture();
  packFolderArchive(f.folder(), f.at("doc.qbf"));
  std::vector<uint8_t> block(kBlock);
  for (auto _ : state) {
    fs::create_directory(f.at("out"));
    FILE* in = std::fopen(f.at("doc.qbf").c_str(), "rb");
    for (const std::string& name : f.names) {
      const int out = open((f.at("out") + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      // The reference does not parse doc.qbf: it reads kFileSize bytes per name from the start, so
      // it copies the same byte count as the unpack.
      for (size_t left = kFileSize; left > 0;) {
        const size_t got = std::fread(block.data(), 1, std::min(left, kBlock), in);
        // A short read or short write ends that file and moves on to the next name.
        if (got == 0 || write(out, block.data(), got) != ssize_t(got)) break;
        left -= got;
      }
      close(out);
    }
    std::fclose(in);
    state.PauseTiming();
    fs::remove_all(f.at("out"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_UnpackCopyReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
