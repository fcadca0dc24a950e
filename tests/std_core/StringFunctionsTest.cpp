/*
 * Table-driven tests of the path and string helpers, each case run under SCOPED_TRACE so that a
 * failure names its input. The std::string path queries are checked first, and then the GrowString
 * methods are compared with them case by case to pin down where the two disagree. The remaining
 * tests cover extension enforcement, replacement, token popping (where both tokenisers must yield
 * the same tokens) and adding to a list without duplicates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "std_core/GrowString.h"
#include "std_core/StringFunctions.h"

namespace {

// Either separator counts, and a directory comes back with '/' only. A path that ends in a
// separator is its own file name. The extension is whatever follows the last dot, even across a
// separator, so "dir.d/file" gives "d/file".
TEST(StringFunctionsTest, PathQueries) {
  struct Case {
    const char* path;
    const char* fileName;
    const char* extension;
    const char* directory;
  } cases[] = {
      {"a\\b/c.png", "c.png", "png", "a/b/"},
      {"dir/", "dir/", "", "dir/"},
      {"a\\", "a\\", "", "a/"},
      {"name", "name", "", "name/"},
      {"archive.tar.gz", "archive.tar.gz", "gz", "archive.tar.gz/"},
      {"dir.d/file", "file", "d/file", "dir.d/file/"},
      {"file.", "file.", "", "file./"},
      {"a\\b\\c.txt", "c.txt", "txt", "a/b/"},
      {"a/b", "b", "", "a/b/"},
      {"a/b/", "a/b/", "", "a/b/"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(getFileNameFromPath(c.path), c.fileName);
    EXPECT_EQ(getFileExtension(c.path), c.extension);
    EXPECT_EQ(getDirectoryFromPath(c.path), c.directory);
  }
}

// The GrowString queries agree with the standard-string ones except for a
// path ending in a separator (file name) and the empty path (directory).
TEST(StringFunctionsTest, GrowStringTwinsDifferOnlyWhereIntended) {
  struct Case {
    const char* path;
    const char* growFileName;
    const char* growDirectory;
  } cases[] = {
      {"a\\b/c.png", "c.png", "a/b/"},
      {"dir/", "", "dir/"},
      {"a\\", "", "a/"},
      {"name", "name", "name/"},
      {"file.png", "file.png", "file.png/"},
      {"a/b.d/c", "c", "a/b.d/c/"},
      {"", "", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const GrowString path(c.path);
    EXPECT_STREQ(path.getFileName().getCString(), c.growFileName);
    EXPECT_STREQ(path.getDirectory().getCString(), c.growDirectory);
    // The empty check comes first because back() on an empty string is undefined.
    const bool endsInSeparator = !std::string(c.path).empty() &&
                                 std::string("/\\").find(std::string(c.path).back()) != std::string::npos;
    // For a path ending in a separator, the GrowString file name is empty while the standard one
    // is the whole path.
    EXPECT_EQ(getFileNameFromPath(c.path) == c.growFileName, !endsInSeparator);
    // The directories differ only for the empty path, where GrowString gives "/".
    EXPECT_EQ(getDirectoryFromPath(c.path) == c.growDirectory, !std::string(c.path).empty());
  }
}

// The extension counts as present only when the whole last suffix matches it, ignoring case, and
// the existing spelling is kept; "x.pn" and "x.pngs" get ".png" added, and a dot in a folder name
// does not count.
TEST(StringFunctionsTest, EnsureFileExtension) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"movie.MOV", "mov", "movie.MOV"},
      {"x.PNG", "png", "x.PNG"},
      {"x.png", "PNG", "x.png"},
      {"movie", "mov", "movie.mov"},
      {"movie.gif", "mov", "movie.gif.mov"},
      {"x.pn", "png", "x.pn.png"},
      {"x.pngs", "png", "x.pngs.png"},
      {"dir.mov/file", "mov", "dir.mov/file.mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    ensureFileExtension(path, c.extension);
    EXPECT_EQ(path, c.expected);
  }
}

// Scanning moves past each inserted text, so replacing "a" with "aa" in "aa" ends as "aaaa"
// instead of looping. Matches do not overlap ("aaa" gives "ba"), and an empty pattern changes
// nothing.
TEST(StringFunctionsTest, ReplaceAllAndNormalize) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"a\\\\b\\c", "\\", "/", "a//b/c"},
      {"xaby ab", "ab", "ABC", "xABCy ABC"},
      {"aa", "a", "aa", "aaaa"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"abc", "c", "", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected);
  }
  std::string path = "C:\\a\\\\b/c";
  normalizePathSeparators(path);
  EXPECT_EQ(path, "C:/a//b/c");
}

// Leading spaces, tabs and newlines are skipped but CR and VT are not, which is why "\r\va" is one
// token. A quoted run keeps its blanks, and the rest keeps the blank that ended the token. With
// removeQuotes, "\"\"" and "a\"b\"" stay as they are.
TEST(StringFunctionsTest, PopFirstToken) {
  struct Case {
    const char* text;
    bool removeQuotes;
    const char* token;
    const char* rest;
  } cases[] = {
      {"  ab cd", false, "ab", " cd"},
      {"  ", false, "", ""},
      {"", false, "", ""},
      {"abc", false, "abc", ""},
      {"\t\nab\tcd", false, "ab", "\tcd"},
      {"\r\va b", false, "\r\va", " b"},
      {"a=\"b c\" d", false, "a=\"b c\"", " d"},
      {"\"x y\" z", false, "\"x y\"", " z"},
      {"\"x y\" z", true, "x y", " z"},
      {"\"\"", true, "\"\"", ""},
      {"\"a\"", true, "a", ""},
      {"a\"b\"", true, "a\"b\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(popFirstToken(text, c.removeQuotes), c.token);
    EXPECT_EQ(text, c.rest);
  }
}

// Both tokenisers yield the same tokens; only the leftover blanks differ.
TEST(StringFunctionsTest, TokenisersAgree) {
  const char* texts[] = {"a  b", " x=\"1 2\"\ty=3\n", "a \"b c", "\"\" \"q\"  end  ", "\r x \v"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    std::vector<std::string> fromStd, fromGrow;
    std::string text = t;
    // A text of blanks yields an empty token and empties itself, so the loop ends; empty tokens
    // are dropped so that only real ones are compared.
    while (!text.empty()) {
      const std::string token = popFirstToken(text, false);
      if (!token.empty()) fromStd.push_back(token);
    }
    GrowString grow(t);
    while (grow.getCString()[0] != '\0') {
      const GrowString token = grow.popFirstToken();
      if (token.getCString()[0] != '\0') fromGrow.emplace_back(token.getCString());
    }
    EXPECT_EQ(fromGrow, fromStd);
    // Every sample has at least one token, so the equality above cannot pass with two empty lists.
    EXPECT_FALSE(fromStd.empty());
  }
}

TEST(StringFunctionsTest, AddUnique) {
  std::vector<std::string> list;
  // The empty string is a value like any other and is kept once, and "ab" is distinct from "a".
  for (const char* s : {"a", "b", "a", "", "", "ab"}) addUnique(list, s);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "", "ab"}));
}

}  // namespace
