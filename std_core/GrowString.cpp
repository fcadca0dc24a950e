/*
 * Implements the byte string whose size counts its terminator. Edits work on raw bytes and then
 * call nullTerminate to restore exactly one trailing NUL, while queries read the text only up to
 * the first NUL through textLength or getCString. New values are built by fromText and
 * concatenate, which start from a zero-size string (no storage) and fill it. assignText copies
 * into fresh storage before freeing the old, so its source may lie inside the string. The path
 * queries turn backslashes into slashes with replaceAll before searching for the last slash.
 */
#include "std_core/GrowString.h"

#include <cstdio>
#include <cstring>

#include "std_core/GrowArray.h"
#include "std_core/QbAssert.h"
#include "std_core/StringFunctions.h"

namespace {

// Index of the last occurrence of c in the first `length` bytes, or -1.
int32_t lastIndexOf(const char* bytes, int32_t length, char c) {
  for (int32_t i = length - 1; i >= 0; --i) {
    if (bytes[i] == c) return i;
  }
  return -1;
}

}  // namespace

// Both bytes are zero, so the value's one byte is already its terminator and one spare byte
// remains.
GrowString::GrowString() : data(new char[2]()), size(1), capacity(2) {}

GrowString::GrowString(const char* text) { *this = text; }

GrowString::GrowString(const GrowString& other) {
  // A zero-size source leaves this string zero-size too; otherwise the copy has no spare byte, so
  // the next insert or nullTerminate grows it.
  if (other.size > 0) {
    data = new char[other.size];
    std::memcpy(data, other.data, other.size);
    size = other.size;
    capacity = other.size;
  }
}

GrowString::GrowString(const GrowArray<char>& chars) {
  // Two extra bytes let nullTerminate add the terminator without growing; it also cuts at the
  // array's first NUL, so {'a', NUL, 'b'} gives "a".
  capacity = chars.count + 2;
  data = new char[capacity]();
  if (chars.count > 0) std::memcpy(data, chars.data, chars.count);
  size = chars.count;
  nullTerminate();
}

GrowString::GrowString(int value) {
  // Sixteen bytes hold the longest 32-bit value, "-2147483648", with its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  *this = text;
}

GrowString::~GrowString() {
  delete[] data;
  data = nullptr;
  size = 0;
  capacity = 0;
}

GrowString& GrowString::operator=(const char* text) {
  if (text) assignText(text, static_cast<int32_t>(std::strlen(text)));
  return *this;
}

GrowString& GrowString::operator=(const GrowString& other) {
  if (this == &other) return *this;
  // The bytes are copied before the old storage is freed; nullTerminate then turns a zero-size
  // source into the empty string and gives an unterminated one a terminator, growing the
  // exact-size block ("ab" of size 2 and capacity 2 ends with capacity 4).
  char* copy = nullptr;
  if (other.size > 0) {
    copy = new char[other.size];
    std::memcpy(copy, other.data, other.size);
  }
  delete[] data;
  data = copy;
  size = other.size;
  capacity = other.size;
  nullTerminate();
  return *this;
}

const char* GrowString::getCString() const {
  // A zero-size string has no storage, so the shared empty string stands in.
  return size >= 1 ? data : emptyString().data;
}

const GrowString& GrowString::emptyString() {
  static const GrowString empty("");
  return empty;
}

void GrowString::grow() {
  // A string with no storage gets a zeroed 2-byte block and counts as zero-size again.
  if (!data) {
    data = new char[2]();
    capacity = 2;
    size = 0;
    return;
  }
  char* bigger = new char[2 * static_cast<size_t>(capacity)]();
  // Every allocated byte is kept, even those past size, and the new half stays zeroed.
  std::memcpy(bigger, data, capacity);
  delete[] data;
  data = bigger;
  capacity *= 2;
}

void GrowString::assignText(const char* bytes, int32_t length) {
  // Copy before freeing: the bytes may be part of the old storage.
  char* text = new char[length + 2]();
  if (length > 0) std::memcpy(text, bytes, length);
  delete[] data;
  data = text;
  // Size counts the terminator already zeroed at text[length]; the last byte is spare.
  size = length + 1;
  capacity = length + 2;
}

int32_t GrowString::textLength() const {
  if (size <= 0) return 0;
  const void* nul = std::memchr(data, 0, size);
  // An unterminated string counts every byte as text.
  return nul ? static_cast<int32_t>(static_cast<const char*>(nul) - data) : size;
}

GrowString GrowString::fromText(const char* bytes, int32_t length) {
  // Starts zero-size, so assignText has no storage to free.
  GrowString result(nullptr);
  result.assignText(bytes, length);
  return result;
}

void GrowString::nullTerminate() {
  // Zero-size: the terminator alone makes the empty string.
  if (size == 0) {
    if (capacity < 1) grow();
    data[0] = '\0';
    size = 1;
    return;
  }
  const void* nul = std::memchr(data, 0, size);
  if (nul) {
    const int32_t first = static_cast<int32_t>(static_cast<const char*>(nul) - data);
    // Already ends in its only NUL; nothing to change.
    if (first == size - 1) return;
    // Cut at the first NUL and write a fresh terminator there: "ab\0c\0" of size 5 becomes "ab\0"
    // of size 3.
    size = first;
  }
  while (size >= capacity) grow();
  // The loop above grew an unterminated string until a byte was free after its bytes.
  data[size] = '\0';
  ++size;
}

void GrowString::insert(int index, char c) {
  QB_ASSERT(index >= 0);
  while (capacity <= index) grow();
  if (index > size) {
    // Past the end: pad with NULs so no byte of the value is left unset.
    std::memset(data + size, 0, index - size);
    size = index;
  }
  while (size >= capacity - 1) grow();
  // One free byte always stays after the insert, then the tail shifts up: 'x' at 1 into "ab\0" of
  // size 3 gives "axb\0" of size 4.
  std::memmove(data + index + 1, data + index, size - index);
  data[index] = c;
  ++size;
}

GrowString& GrowString::operator+=(char c) {
  // Inserting at the first NUL puts c before the terminator: "ab\0" += 'c' gives "abc\0". A NUL or
  // an unterminated string takes the end, and nullTerminate then cuts at the first NUL, so += NUL
  // leaves "ab" unchanged.
  const void* nul = size > 0 ? std::memchr(data, 0, size) : nullptr;
  if (c != '\0' && nul) {
    insert(static_cast<int>(static_cast<const char*>(nul) - data), c);
  } else {
    insert(size, c);
  }
  nullTerminate();
  return *this;
}

// Builds a new string and copy-assigns it, so the result has capacity == size.
GrowString& GrowString::operator+=(const char* text) { return *this = *this + text; }

GrowString& GrowString::operator+=(const GrowString& other) { return *this = *this + other; }

void GrowString::removeFirstChar() {
  // An empty or zero-size text is left alone; otherwise every byte moves down one: "abc\0" becomes
  // "bc\0".
  if (textLength() == 0) return;
  std::memmove(data, data + 1, size - 1);
  --size;
  nullTerminate();
}

GrowString GrowString::concatenate(const GrowString& left, const char* bytes, int32_t length) {
  // Only a trailing NUL of left is dropped; nullTerminate on the result keeps the joined bytes up
  // to their first NUL.
  int32_t leftLength = left.size;
  if (leftLength > 0 && left.data[leftLength - 1] == '\0') --leftLength;
  GrowString result(nullptr);
  // Two spare bytes let nullTerminate add the terminator without growing.
  result.capacity = leftLength + length + 2;
  result.data = new char[result.capacity]();
  if (leftLength > 0) std::memcpy(result.data, left.data, leftLength);
  if (length > 0) std::memcpy(result.data + leftLength, bytes, length);
  result.size = leftLength + length;
  result.nullTerminate();
  return result;
}

GrowString operator+(const GrowString& left, const char* right) {
  const int32_t length = right ? static_cast<int32_t>(std::strlen(right)) : 0;
  return GrowString::concatenate(left, right, length);
}

GrowString operator+(const GrowString& left, const GrowString& right) {
  return GrowString::concatenate(left, right.data, right.textLength());
}

GrowString operator+(const GrowString& left, char c) {
  // The character follows the left text, which ends at its first NUL.
  const GrowString text = GrowString::fromText(left.getCString(), left.textLength());
  return GrowString::concatenate(text, &c, 1);
}

bool operator==(const GrowString& a, const GrowString& b) {
  // Two empty texts are equal whatever their size; otherwise size and every byte must match, so
  // "a\0" of size 2 and unterminated "a" of size 1 differ.
  const bool aEmpty = a.size == 0 || a.data[0] == '\0';
  const bool bEmpty = b.size == 0 || b.data[0] == '\0';
  if (aEmpty && bEmpty) return true;
  return a.size == b.size && std::memcmp(a.data, b.data, a.size) == 0;
}

bool operator!=(const GrowString& a, const GrowString& b) { return !(a == b); }

GrowString GrowString::getExtension() const {
  const int32_t length = textLength();
  const int32_t dot = lastIndexOf(getCString(), length, '.');
  // No dot, or a dot ending the text, gives the empty string: "a.tar.gz" gives "gz", "a." gives
  // "".
  if (dot < 0 || dot == length - 1) return GrowString();
  return fromText(data + dot + 1, length - dot - 1);
}

GrowString GrowString::getWithoutExtension() const {
  const int32_t dot = lastIndexOf(getCString(), textLength(), '.');
  // No dot, or only a dot at index 0, returns the whole string: ".profile" stays, "a.b.c" gives
  // "a.b".
  if (dot <= 0) return *this;
  return fromText(data, dot);
}

GrowString GrowString::getSubstringAfter(char c) const {
  // The terminator takes part in the search, so NUL finds the end.
  const int32_t length = textLength();
  // A NUL is never searched for and gives the empty string, as does a missing c; "key=value" after
  // '=' gives "value".
  if (c == '\0') return GrowString();
  const void* found = std::memchr(getCString(), c, length);
  if (!found) return GrowString();
  const int32_t at = static_cast<int32_t>(static_cast<const char*>(found) - data);
  return fromText(data + at + 1, length - at - 1);
}

GrowString GrowString::getFileName() const {
  if (size == 0) return GrowString();
  // Backslashes become slashes first, so "C:\dir\a.txt" gives "a.txt"; a path without any slash
  // comes back whole, converted.
  const GrowString path = replaceAll("\\", "/");
  const int32_t length = path.textLength();
  const int32_t slash = lastIndexOf(path.data, length, '/');
  if (slash < 0) return path;
  return fromText(path.data + slash + 1, length - slash - 1);
}

GrowString GrowString::getDirectory() const {
  if (size == 0) return GrowString();
  const GrowString path = replaceAll("\\", "/");
  const int32_t length = path.textLength();
  const int32_t slash = lastIndexOf(path.data, length, '/');
  const int32_t dot = lastIndexOf(path.data, length, '.');
  // A dot after the last slash marks a file name, which is cut off with the slash kept: "a/b.txt"
  // gives "a/"; otherwise the path counts as a folder and ends in one slash: "a/b" gives "a/b/".
  if (slash >= 0 && dot > slash) return fromText(path.data, slash + 1);
  if (length > 0 && path.data[length - 1] == '/') return path;
  return path + '/';
}

GrowString GrowString::replaceAll(const GrowString& from, const GrowString& to) const {
  GrowString result(*this);
  const int32_t fromLength = from.textLength();
  const int32_t toLength = to.textLength();
  // An empty pattern matches everywhere and would never advance.
  if (fromLength == 0) return result;
  int32_t i = 0;
  // A match is cut out with memmove and the replacement inserted byte by byte; i then skips the
  // inserted bytes so they are not searched again: "\" to "/" in "a\b" matches at 1 and continues
  // at 2.
  while (i < result.size) {
    if (i + fromLength <= result.size &&
        std::memcmp(result.data + i, from.data, fromLength) == 0) {
      std::memmove(result.data + i, result.data + i + fromLength,
                   result.size - i - fromLength);
      result.size -= fromLength;
      for (int32_t k = 0; k < toLength; ++k) result.insert(i + k, to.data[k]);
      i += toLength;
    } else {
      ++i;
    }
  }
  // insert does not terminate, so the terminator is restored here.
  result.nullTerminate();
  return result;
}

GrowString GrowString::popFirstToken() {
  const int32_t length = textLength();
  const qb::TokenBounds bounds = qb::firstTokenBounds(getCString(), length);
  // Only blanks or nothing: the string becomes empty and so does the token.
  if (bounds.start == static_cast<size_t>(length)) {
    assignText("", 0);
    return GrowString();
  }
  // The token is copied out before assignText replaces the storage it lies in.
  GrowString token = fromText(data + bounds.start, static_cast<int32_t>(bounds.end - bounds.start));
  if (bounds.end < static_cast<size_t>(length)) {
    // Keep what follows the one blank that ended the token.
    const int32_t rest = static_cast<int32_t>(bounds.end) + 1;
    assignText(data + rest, length - rest);
  } else {
    // The token reached the end, so nothing remains.
    assignText("", 0);
  }
  return token;
}
