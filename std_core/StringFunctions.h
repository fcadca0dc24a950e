#pragma once

#include <cstddef>
#include <string>
#include <vector>

// String, path and token functions on standard strings. Paths are UTF-8
// bytes; '/' and '\\' are both accepted as separators and '/' is produced.

// Every backslash becomes a slash.
void normalizePathSeparators(std::string& path);

// A copy of text with every occurrence of from replaced by to, matches taken
// left to right without overlap. An empty from gives an unchanged copy.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to);

// The text after the last separator; the whole path when it holds none or
// ends with one.
std::string getFileNameFromPath(const std::string& path);

// The text after the last '.' anywhere in the path; empty when there is none
// or it is the last character.
std::string getFileExtension(const std::string& path);

// The text with A-Z turned into a-z; other bytes (UTF-8 included) unchanged.
std::string toAsciiLower(std::string text);

// Appends "." and the extension unless the path already has it, compared
// without regard to ASCII letter case.
void ensureFileExtension(std::string& path, const std::string& extension);

// The folder part of a path: through the last separator when a '.' follows
// it (a file), else the path with a final '/' (a folder). Empty stays empty.
std::string getDirectoryFromPath(const std::string& path);

// Removes and returns the first blank-separated token (blanks: TAB, LF,
// space; a blank inside double quotes does not end a token). The text keeps
// the blank that ended the token. With removeQuotes, a token of 3 or more
// bytes enclosed in double quotes loses them.
std::string popFirstToken(std::string& text, bool removeQuotes);

// Appends the string unless the list already holds an equal one.
void addUnique(std::vector<std::string>& list, const std::string& text);

namespace qb {

// Where the first token of a text lies: [start, end). start == end == length
// when the text holds nothing but blanks.
struct TokenBounds {
  size_t start;
  size_t end;
};

// The token rule shared by the GrowString and std::string tokenisers.
TokenBounds firstTokenBounds(const char* text, size_t length);

}  // namespace qb
