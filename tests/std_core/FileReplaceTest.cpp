/*
 * Checks qb::replaceFileAtPath and qb::PathReplacement. A writer callback fills a temporary file
 * beside the target, and the target is replaced only when the writer returns true and that file is
 * still there; the old permission bits are kept. After any failure, and when a PathReplacement is
 * dropped without commit, the old file stays and the folder holds no temporary.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "std_core/FileReplace.h"
#include "support/TempFolder.h"

namespace {

using qbtest::readText;
using qbtest::TempFolder;
using qbtest::writeText;

// Names of every entry in a folder, used to show that no temporary is left over.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The temporary must sit in the target's folder, with a hidden name that starts with the whole
// target name and a dot, contains .partial.png and still ends in the target's extension.
TEST(PathReplacement, WriterSeesAHiddenSiblingThatKeepsTheExtension) {
  TempFolder folder;
  const std::string target = folder.path("shot.final.png");
  writeText(target, "old");
  // An unusual mode, so the check below shows the replaced file keeps the old file's permissions.
  chmod(target.c_str(), 0640);
  std::string seen;
  // The writer gets the temporary path and returns whether it wrote it; only a true result lets
  // the temporary take the target's place.
  EXPECT_TRUE(qb::replaceFileAtPath(target, [&](const std::string& temporary) {
    seen = temporary;
    writeText(temporary, "new");
    return true;
  }));
  const std::string name = std::filesystem::path(seen).filename().string();
  EXPECT_EQ(std::filesystem::path(seen).parent_path(), std::filesystem::path(target).parent_path());
  EXPECT_EQ(name.rfind(".shot.final.png.", 0), 0u) << name;
  EXPECT_NE(name.find(".partial.png"), std::string::npos) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  EXPECT_EQ(readText(target), "new");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(folder.root()), std::vector<std::string>{"shot.final.png"});
}

// Each failing writer, and a dropped replacement, must leave the old contents and no stray file.
TEST(PathReplacement, FailuresLeaveTheOldFileAndNoTemporary) {
  TempFolder folder;
  const std::string target = folder.path("a.tiff");
  writeText(target, "old");
  // The writer fails after writing part of the file, or after removing it.
  EXPECT_FALSE(qb::replaceFileAtPath(target, [](const std::string& temporary) {
    writeText(temporary, "half");
    return false;
  }));
  EXPECT_FALSE(qb::replaceFileAtPath(target, [](const std::string& temporary) {
    std::remove(temporary.c_str());
    return false;
  }));
  // A writer that claims success but left no file behind.
  EXPECT_FALSE(qb::replaceFileAtPath(target, [](const std::string& temporary) {
    std::remove(temporary.c_str());
    return true;
  }));
  {
    // Begun and written but never committed: leaving the scope must throw the temporary away and
    // leave the target as it was.
    qb::PathReplacement abandoned;
    ASSERT_TRUE(abandoned.begin(target));
    writeText(abandoned.temporaryPath(), "dropped");
  }
  EXPECT_EQ(readText(target), "old");
  EXPECT_EQ(namesIn(folder.root()), std::vector<std::string>{"a.tiff"});

  // A missing folder is refused before the writer runs.
  bool ran = false;
  EXPECT_FALSE(qb::replaceFileAtPath(folder.path("missing/a.png"), [&](const std::string&) {
    ran = true;
    return true;
  }));
  EXPECT_FALSE(ran);
  // A replacement that was never begun cannot commit, and an empty path cannot begin one.
  qb::PathReplacement none;
  EXPECT_FALSE(none.commit());
  EXPECT_FALSE(none.begin(""));
}

}  // namespace
