/*
 * Checks the file helpers against a fresh temporary folder for each test. ensureDirectoryExists
 * must make every missing folder of a path, but not a last part named like a file such as
 * picture.png. removeFile must delete whole trees without going through symbolic links, and must
 * ignore missing or empty paths. removeFileIfNotDirectory must delete only plain files and links.
 * readWholeFile must read from the start wherever the stream stands. The fixture turns relative
 * names into paths under the folder, and writeFile makes a one-byte file together with its
 * parents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "std_core/FileFunctions.h"
#include "std_core/GrowString.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class FileFunctionsTest : public testing::Test {
 protected:
  // Absolute path of a name under the temporary folder, as the std::string the helpers take.
  std::string at(const std::string& relative) const { return folder.path(relative); }

  // ofstream makes no folders, so the parents are created first; the single byte makes the file
  // exist and be non-empty.
  void writeFile(const std::string& relative) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "x";
  }

  qbtest::TempFolder folder;
  // Declared after folder because members are built in declaration order and this initializer
  // calls folder.root().
  const fs::path& root = folder.root();
};

TEST_F(FileFunctionsTest, EnsureDirectoryExistsCreatesNestedFolders) {
  struct Case {
    const char* path;
    const char* folder;  // what must exist afterwards
    const char* absent;  // what must not have been made
  } cases[] = {
      {"a/b/c/picture.png", "a/b/c", "a/b/c/picture.png"},
      {"d/e/f", "d/e/f", ""},
      {"g/h/", "g/h", ""},
      {"\xC3\xBC/ns.d/x", "\xC3\xBC/ns.d/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ensureDirectoryExists(at(c.path));
    EXPECT_TRUE(fs::is_directory(root / c.folder));
    // An empty absent string marks a case where nothing has to stay missing.
    if (*c.absent) {
      EXPECT_FALSE(fs::exists(root / c.absent));
    }
  }

  // An existing folder, and a folder holding an existing file, are left alone.
  writeFile("d/e/f/keep.txt");
  // Calling again on an existing folder, and on a path ending in an existing file, must neither
  // fail nor turn that file into a folder.
  ensureDirectoryExists(at("d/e/f"));
  ensureDirectoryExists(at("d/e/f/keep.txt"));
  EXPECT_TRUE(fs::is_regular_file(root / "d/e/f/keep.txt"));
}

TEST_F(FileFunctionsTest, RemoveFileRemovesTreesAndIgnoresMissingPaths) {
  writeFile("tree/sub/deep/file.txt");
  writeFile("tree/other.txt");
  writeFile("single.txt");
  writeFile("stays/here.txt");

  removeFile(at("tree"));
  EXPECT_FALSE(fs::exists(root / "tree"));
  // Takes a GrowString too, not only a std::string.
  removeFile(GrowString(at("single.txt").c_str()));
  EXPECT_FALSE(fs::exists(root / "single.txt"));

  removeFile(at("missing/nothing.txt"));
  // An empty std::string and a zero-size GrowString name no path; the file under stays shows
  // nothing else was touched.
  removeFile(std::string());
  removeFile(GrowString(nullptr));
  EXPECT_TRUE(fs::is_regular_file(root / "stays/here.txt"));
}

// Removing a link must remove the link alone, and removing a folder that holds a link must not
// empty the link's target.
TEST_F(FileFunctionsTest, RemoveFileNeverFollowsSymbolicLinks) {
  writeFile("target/keep.txt");
  fs::create_directory_symlink(root / "target", root / "link");
  fs::create_directories(root / "holder");
  fs::create_directory_symlink(root / "target", root / "holder/inner");

  removeFile(at("link"));
  removeFile(at("holder"));
  // symlink_status looks at the link itself; exists() on the plain path would follow it to the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  EXPECT_FALSE(fs::exists(root / "holder"));
  EXPECT_TRUE(fs::is_regular_file(root / "target/keep.txt"));
}

TEST_F(FileFunctionsTest, RemoveFileIfNotDirectoryKeepsFolders) {
  writeFile("folder/keep.txt");
  writeFile("plain.txt");
  fs::create_directory_symlink(root / "folder", root / "folderlink");

  removeFileIfNotDirectory(at("folder"));
  removeFileIfNotDirectory(at("plain.txt"));
  // A link to a folder is not itself a folder, so it is removed while the folder it points to
  // stays.
  removeFileIfNotDirectory(at("folderlink"));
  removeFileIfNotDirectory(at("missing.txt"));
  EXPECT_TRUE(fs::is_regular_file(root / "folder/keep.txt"));
  EXPECT_FALSE(fs::exists(root / "plain.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "folderlink")));
}

TEST_F(FileFunctionsTest, ReadWholeFileReadsFromTheStartWhereverTheStreamIs) {
  std::ofstream(root / "text.bin", std::ios::binary) << std::string("ab\0cdef", 7);
  std::ofstream(root / "empty.bin", std::ios::binary);
  fs::create_directory(root / "folder");

  FILE* file = std::fopen(at("text.bin").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Moves the position off the start so the test shows the read goes back to byte 0; the embedded
  // NUL shows the size is not found from text.
  std::fseek(file, 3, SEEK_SET);
  size_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = readWholeFile(file, size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), size),
            std::string("ab\0cdef", 7));
  std::fclose(file);

  for (const char* name : {"empty.bin", "folder"}) {
    SCOPED_TRACE(name);
    file = std::fopen(at(name).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // A marker value: an empty file or a folder gives null and must leave size as it was.
    size = 77;
    EXPECT_EQ(readWholeFile(file, size), nullptr);
    EXPECT_EQ(size, 77u);
    std::fclose(file);
  }
}

}  // namespace
