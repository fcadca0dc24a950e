/*
 * Tests packFolderArchive and unpackFolderArchive, which store a folder's files as a run of named
 * records and write them back under a target folder. Archives are built by hand with archiveRecord
 * and le32, so damaged, cut-short or oddly named records can be fed to the unpacker. tree takes a
 * snapshot of every path under a root, so what was written can be compared with what was expected.
 * Checks cover the exact bytes of a one-file archive, a round trip, empty archives, damage and the
 * returned whole flag, names and links that must not lead outside the target, nested ".zpk"
 * records expanded into folders, and failed packs that must keep the old archive.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fileio/FolderArchive.h"
#include "support/ArchiveRecords.h"
#include "support/TempFolder.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

std::string record(const std::string& name, const std::string& data) {
  return archiveRecord(name, data);
}

// Every file and folder under root, as relative path -> contents ("<dir>"
// for folders, "<link>" for links).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> found;
  std::error_code error;
  // symlink_status counts a root that is itself a link, even a dangling one; a root that does not
  // exist gives an empty map.
  if (!fs::exists(fs::symlink_status(root, error))) return found;
  // By default the iterator does not follow folder links, so a link to a folder shows up once as
  // "<link>" and its contents are not walked.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) {
      found[relative] = "<link>";
    } else if (fs::is_directory(status)) {
      found[relative] = "<dir>";
    } else {
      found[relative] = readText(it->path().string());
    }
  }
  return found;
}

// True if any path under root ends in ".zpk"; used to show that a nested archive was expanded or
// cleaned up rather than left behind as a file.
bool holdsNestedArchive(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().extension() == ".zpk") return true;
  return false;
}

// All 256 byte values, NUL and bytes above 127 included, so the round trip shows that data are
// stored unchanged.
std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  return bytes;
}

}  // namespace

TEST(FolderArchive, OneFilePacksIntoExactlyOneRecord) {
  TempFolder sandbox;
  fs::create_directory(sandbox.path("in"));
  writeText(sandbox.path("in/x"), "abc");
  // With or without a trailing slash the bytes must be the same, so the slash never reaches a
  // stored name.
  for (const std::string& folder : {sandbox.path("in"), sandbox.path("in") + "/"}) {
    ASSERT_TRUE(packFolderArchive(folder, sandbox.path("out.qbf")));
    const std::vector<uint8_t> expected = {0x46, 0x49, 0x4C, 0x45, 0x01, 0x00, 0x00, 0x00,
                                           0x78, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};
    EXPECT_EQ(readFileBytes(sandbox.path("out.qbf")), expected);
  }
}

TEST(FolderArchive, RoundTripKeepsEveryNonEmptyRegularFileAndTheFolders) {
  TempFolder sandbox;
  const fs::path in = sandbox.root() / "in";
  fs::create_directories(in / "sub" / "v1.2");
  writeText((in / "bytes.bin").string(), allByteValues());
  writeText((in / "Document.xml").string(), "<document version=\"7\"/>\n");
  writeText((in / "empty").string(), "");
  writeText((in / ".DS_Store").string(), "finder");
  writeText((in / "sub" / "a").string(), "in sub");
  writeText((in / "sub" / "v1.2" / "deep.kfiz").string(), std::string(200000, '\7'));
  fs::create_symlink(in / "bytes.bin", in / "link");
  fs::create_symlink(in / "sub", in / "folderlink");
  const auto before = tree(in);

  const std::string archive = sandbox.path("doc.qbf");
  ASSERT_TRUE(packFolderArchive(in.string(), archive));
  EXPECT_EQ(tree(in), before) << "the packed folder is left as it was";

  const fs::path out = sandbox.root() / "work" / "TEMP_abc";
  unpackFolderArchive(archive, out.string() + "/");
  // The empty file, the dot file and both links are not restored; folders, including "v1.2" with
  // its dot, and their files come back as they were.
  const std::map<std::string, std::string> expected = {
      {"bytes.bin", allByteValues()},
      {"Document.xml", "<document version=\"7\"/>\n"},
      {"sub", "<dir>"},
      {"sub/a", "in sub"},
      {"sub/v1.2", "<dir>"},
      {"sub/v1.2/deep.kfiz", std::string(200000, '\7')},
  };
  EXPECT_EQ(tree(out), expected);
  EXPECT_FALSE(holdsNestedArchive(out));
}

TEST(FolderArchive, NothingToStoreMakesAnEmptyArchiveThatCreatesNoFolder) {
  TempFolder sandbox;
  fs::create_directory(sandbox.path("empty"));
  ASSERT_TRUE(packFolderArchive(sandbox.path("empty"), sandbox.path("empty.qbf")));
  // A folder with nothing to store packs to a zero-byte file.
  EXPECT_EQ(fs::file_size(sandbox.path("empty.qbf")), 0u);

  writeText(sandbox.path("junk.qbf"), "FIL?not a record at all.");
  // Only the empty archive is whole: the others hold nothing readable.
  const struct {
    const char* archive;
    bool whole;
  } cases[] = {{"empty.qbf", true}, {"junk.qbf", false}, {"missing.qbf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    // The result says whether the archive read as whole; the empty archive is whole, yet in no
    // case is the target folder created.
    EXPECT_EQ(unpackFolderArchive(sandbox.path(c.archive), sandbox.path("out")), c.whole);
    EXPECT_FALSE(fs::exists(sandbox.path("out")));
  }
}

// What survives, and whether the archive says it was whole: damage is
// passed over or cut short, never taken for a whole archive.
TEST(FolderArchive, UnpackingToleratesDamageAsTheFormatSaysAndReportsIt) {
  // Each of these records is 4 tag + 4 name length + 1 name + 4 data length + 5 data = 18 bytes,
  // the sizes the cut-short cases below count from.
  const std::string a = record("a", "hello");
  const std::string b = record("b", "world");
  // Four junk bytes still let the reader find the next record, but three do not. A record under a
  // bad tag is passed over along with its name and data. Cutting b to 13 bytes keeps it up to its
  // data length, and cutting it to 11 keeps part of that length; both still make an empty "b". Ten
  // bytes of the "bcd" record reach only two bytes into the name, so nothing is written for it. A
  // later record with the same name replaces the earlier one, and the archive still reads as
  // whole.
  struct Case {
    const char* what;
    std::string archive;
    std::map<std::string, std::string> files;
    bool whole;
  } cases[] = {
      {"two whole records", a + b, {{"a", "hello"}, {"b", "world"}}, true},
      {"4 junk bytes before a record", "JUNK" + a, {{"a", "hello"}}, false},
      {"3 junk bytes lose the record", "JNK" + a, {}, false},
      {"a damaged tag costs its record only", a + "XILE" + le32(3) + "bad" + le32(1) + "z" + b,
       {{"a", "hello"}, {"b", "world"}}, false},
      {"data cut short", a + b.substr(0, b.size() - 2), {{"a", "hello"}, {"b", "wor"}}, false},
      {"only the lengths survive", a + b.substr(0, b.size() - 5), {{"a", "hello"}, {"b", ""}},
       false},
      {"data length cut short", a + b.substr(0, 11), {{"a", "hello"}, {"b", ""}}, false},
      {"name cut short", a + record("bcd", "x").substr(0, 10), {{"a", "hello"}}, false},
      {"tag cut short", a + "FI", {{"a", "hello"}}, false},
      {"a plain x.zpk is expanded", record("x.zpk", record("in", "1")) + a,
       {{"x", "<dir>"}, {"x/in", "1"}, {"a", "hello"}}, true},
      {"a nested archive cut inside its own record",
       record("x.zpk", record("in", "12").substr(0, 15)), {{"x", "<dir>"}, {"x/in", "1"}}, false},
      {"an entry is written again", a + record("a", "again"), {{"a", "again"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder sandbox;
    writeText(sandbox.path("damaged.qbf"), c.archive);
    // Each case gets a fresh sandbox, so files from one case never show up in the next tree.
    EXPECT_EQ(unpackFolderArchive(sandbox.path("damaged.qbf"), sandbox.path("out")), c.whole);
    EXPECT_EQ(tree(sandbox.root() / "out"), c.files);
  }
}

TEST(FolderArchive, HostileNamesAndLinksWriteNothingOutsideTheTarget) {
  // Nested archives 40 levels deep, each holding the next as "n.zpk".
  std::string deep = record("leaf", "bottom");
  // Wraps the leaf in 40 layers of records named "n.zpk"; the expected tree keeps 32 nested "n"
  // folders and no leaf, so expansion writes nothing below that depth.
  for (int level = 0; level < 40; ++level) deep = record("n.zpk", deep);
  std::string deepest = "n";
  for (int level = 1; level < 32; ++level) deepest += "/n";

  const std::string ok = record("ok", "kept");
  struct Case {
    const char* what;
    std::string archive;
    std::map<std::string, std::string> files;  // the whole target afterwards
  };
  // Each bad name is skipped while the "ok" record after it still lands. "...zpk" and ".zpk" would
  // expand into ".." or an empty folder name, so their contents are dropped. A name length near
  // 0xFFFFFFF0 runs past the end and stops the read, so even "ok" is lost. The huge data length
  // makes "h" take all the bytes that follow, the whole "ok" record included.
  std::vector<Case> cases = {
      {"parent", record("../a", "x") + ok, {{"ok", "kept"}}},
      {"absolute", record("/abs", "x") + record(fs::temp_directory_path().string() + "/qbabs", "x") + ok,
       {{"ok", "kept"}}},
      {"folder part", record("a/b", "x") + ok, {{"ok", "kept"}}},
      {"empty", record("", "x") + ok, {{"ok", "kept"}}},
      {"dot", record(".", "x") + ok, {{"ok", "kept"}}},
      {"dot dot", record("..", "x") + ok, {{"ok", "kept"}}},
      {"backslash", record("a\\b", "x") + record("..\\up", "x") + ok, {{"ok", "kept"}}},
      {"NUL", record(std::string("a\0b", 3), "x") + ok, {{"ok", "kept"}}},
      {"too long", record(std::string(300, 'n'), "x") + ok, {{"ok", "kept"}}},
      {"nested into ..", record("...zpk", record("escaped", "x")) + ok, {{"ok", "kept"}}},
      {"nested into nothing", record(".zpk", record("escaped", "x")) + ok, {{"ok", "kept"}}},
      {"huge name length", "FILE" + le32(0xFFFFFFF0u) + "abc" + ok, {}},
      {"huge data length", "FILE" + le32(1) + "h" + le32(0xFFFFFFF0u) + ok,
       {{"h", record("ok", "kept")}}},
  };
  {
    Case nested{"40 levels", deep, {}};
    std::string path = "n";
    // path starts as "n" and gains "/n" after each entry, so the 32 entries run from "n" to a path
    // of 32 segments.
    for (int level = 1; level <= 32; ++level, path += "/n") nested.files[path] = "<dir>";
    cases.push_back(nested);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder sandbox;
    writeText(sandbox.path("hostile.qbf"), c.archive);
    // Only box is created; the unpacker must make the target itself.
    const fs::path target = sandbox.root() / "box" / "target";
    fs::create_directory(sandbox.root() / "box");
    unpackFolderArchive(sandbox.path("hostile.qbf"), target.string());
    EXPECT_EQ(tree(target), c.files);
    std::map<std::string, std::string> outside = tree(sandbox.root());
    for (auto it = outside.begin(); it != outside.end();)
      it = it->first.rfind("box/target", 0) == 0 ? outside.erase(it) : std::next(it);
    const std::map<std::string, std::string> untouched = {
        {"hostile.qbf", c.archive}, {"box", "<dir>"}};
    EXPECT_EQ(outside, untouched);
  }
  // The absolute name pointed into the temp directory, so no file may appear there.
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "qbabs"));
}

TEST(FolderArchive, LinksPlantedInTheTargetAreNeverWrittenThrough) {
  TempFolder sandbox;
  const fs::path target = sandbox.root() / "target";
  fs::create_directories(target);
  fs::create_directories(sandbox.root() / "elsewhere");
  writeText(sandbox.path("victim"), "precious");
  // entry leads to a file outside the target, sub to a folder outside it, and linked is a link
  // that will be used as a target.
  fs::create_symlink(sandbox.root() / "victim", target / "entry");
  fs::create_symlink(sandbox.root() / "elsewhere", target / "sub");
  fs::create_symlink(sandbox.root() / "elsewhere", sandbox.root() / "linked");

  writeText(sandbox.path("a.qbf"),
            record("entry", "overwritten") + record("sub.zpk", record("f", "x")) + record("ok", "1"));
  // "entry" would write through its link and "sub.zpk" would expand into the linked folder; only
  // the plain "ok" record may land.
  unpackFolderArchive(sandbox.path("a.qbf"), target.string());
  EXPECT_EQ(readText(sandbox.path("victim")), "precious");
  EXPECT_TRUE(fs::is_empty(sandbox.root() / "elsewhere"));
  EXPECT_EQ(readText((target / "ok").string()), "1");
  // The nested record is neither expanded through the link nor left behind as a file.
  EXPECT_FALSE(fs::exists(target / "sub.zpk"));

  // A target that is itself a link is not written through either.
  unpackFolderArchive(sandbox.path("a.qbf"), sandbox.path("linked"));
  EXPECT_TRUE(fs::is_empty(sandbox.root() / "elsewhere"));
}

TEST(FolderArchive, AFailedPackReportsItAndLeavesTheOldArchive) {
  TempFolder sandbox;
  const fs::path in = sandbox.root() / "in";
  fs::create_directories(in / "sub");
  writeText((in / "sub" / "a").string(), "a");
  writeText((in / "small").string(), "small");
  const std::string archive = sandbox.path("doc.qbf");
  writeText(archive, "the old archive");

  // A sparse file of 4 GiB takes no room but cannot be stored.
  const fs::path big = in / "big";
  writeText(big.string(), "");
  // 1 << 32 bytes is one past the largest 32-bit unsigned value; truncate makes the file that long
  // without writing its bytes.
  ASSERT_EQ(truncate(big.c_str(), off_t(1) << 32), 0);
  EXPECT_FALSE(packFolderArchive(in.string(), archive));
  EXPECT_EQ(readText(archive), "the old archive");
  EXPECT_FALSE(holdsNestedArchive(in));
  fs::remove(big);

  fs::create_directory(sandbox.path("a folder"));
  // A target that is a folder, a target whose parent is missing, and a source that does not exist
  // all fail without touching the old archive.
  EXPECT_FALSE(packFolderArchive(in.string(), sandbox.path("a folder")));
  EXPECT_FALSE(packFolderArchive(in.string(), sandbox.path("missing/doc.qbf")));
  EXPECT_FALSE(packFolderArchive(sandbox.path("no such folder"), archive));
  EXPECT_EQ(readText(archive), "the old archive");

  const std::map<std::string, std::string> expected = {
      {"doc.qbf", "the old archive"}, {"a folder", "<dir>"}, {"in", "<dir>"},
      {"in/sub", "<dir>"},            {"in/sub/a", "a"},     {"in/small", "small"}};
  // Comparing the whole sandbox shows that no temporary or partial file was left anywhere.
  EXPECT_EQ(tree(sandbox.root()), expected) << "no temporary or nested file is left";
}
