/*
 * Text helpers for command-like strings and paths: splitting off a first blank-delimited token
 * with quoted blanks kept, path and extension handling, substring replacement, ASCII lowercasing
 * and appending without duplicates.
 */
#include "std_core/StringFunctions.h"

#include <algorithm>

namespace {

// CR, VT and FF are deliberately not blanks.
bool isBlank(char c) { return c == '\t' || c == '\n' || c == ' '; }

}  // namespace

namespace qb {

TokenBounds firstTokenBounds(const char* text, size_t length) {
  size_t start = 0;
  while (start < length && isBlank(text[start])) ++start;
  // Only blanks, or empty text, gives an empty token at the end, so popFirstToken clears the text.
  if (start == length) return {length, length};
  // A blank ends the token only outside quotes: when the number of quotes
  // seen since the token's start is even.
  size_t quotes = 0;
  // Example: in `"a b" c` the space at index 2 follows one quote and is kept, the one at index 5
  // follows two and ends the token {0, 5}; an unclosed quote runs the token to the end.
  for (size_t i = start; i < length; ++i) {
    if (text[i] == '"') {
      ++quotes;
    } else if (isBlank(text[i]) && quotes % 2 == 0) {
      return {start, i};
    }
  }
  return {start, length};
}

}  // namespace qb

void normalizePathSeparators(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  // An empty pattern would match at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return text;
  std::string result;
  size_t done = 0;
  // Matches are replaced left to right without overlap: "aaa" with "aa" to "b" gives "ba".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, done)) {
    result.append(text, done, at - done);
    result += to;
    done = at + from.size();
  }
  result.append(text, done, std::string::npos);
  return result;
}

std::string getFileNameFromPath(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  // A trailing separator, or none, returns the whole path: "dir/" stays "dir/".
  if (separator == std::string::npos || separator + 1 == path.size()) return path;
  return path.substr(separator + 1);
}

std::string getFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
  return path.substr(dot + 1);
}

std::string toAsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void ensureFileExtension(std::string& path, const std::string& extension) {
  // Compared without case, so "IMG.PNG" with "png" is unchanged while "img" becomes "img.png".
  if (toAsciiLower(getFileExtension(path)) != toAsciiLower(extension)) path += "." + extension;
}

std::string getDirectoryFromPath(const std::string& path) {
  if (path.empty()) return std::string();
  std::string normalized = path;
  normalizePathSeparators(normalized);
  const size_t slash = normalized.rfind('/');
  const size_t dot = normalized.rfind('.');
  // A dot after the last slash marks a file name, which is cut: "a\b\c.txt" gives "a/b/";
  // otherwise the whole path is the directory and gets a trailing '/'.
  if (slash != std::string::npos && dot != std::string::npos && dot > slash) {
    return normalized.substr(0, slash + 1);
  }
  if (normalized.back() != '/') normalized += '/';
  return normalized;
}

std::string popFirstToken(std::string& text, bool removeQuotes) {
  const qb::TokenBounds bounds = qb::firstTokenBounds(text.data(), text.size());
  std::string token = text.substr(bounds.start, bounds.end - bounds.start);
  // Erases through the token's end, leaving the blank that ended it at the front of text.
  text.erase(0, bounds.end);
  // At least three characters are required, so a bare `""` is returned as it is.
  if (removeQuotes && token.size() >= 3 && token.front() == '"' && token.back() == '"') {
    token = token.substr(1, token.size() - 2);
  }
  return token;
}

void addUnique(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}
