#pragma once

#include <cstdint>

template <typename T>
class GrowArray;

// The program's growable byte string. `size` counts the terminating NUL, so
// the empty string has size 1. A zero-size string (no storage) comes from a
// null text pointer, from copy-constructing a zero-size string and from
// destruction; it reads as empty through getCString.
//
// Construction and assignment differ on purpose: copy construction is an
// exact copy of the `size` bytes (capacity == size, no terminator added),
// while copy assignment copies and then terminates. There are deliberately no
// move operations: a temporary assigned to a string goes through the copy
// assignment and so leaves capacity == size.
//
// Bytes are not interpreted; paths are UTF-8.
class GrowString {
 public:
  char* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;

  // The empty string: size 1, capacity 2.
  GrowString();
  // Starts zero-size and assigns the text; a null pointer leaves it zero-size.
  GrowString(const char* text);
  // Exact copy of the other's bytes; capacity == size; no terminator added.
  GrowString(const GrowString& other);
  // The characters of the array up to its first NUL, terminated.
  explicit GrowString(const GrowArray<char>& chars);
  // The number in decimal ("%i").
  explicit GrowString(int value);
  ~GrowString();

  // A null pointer leaves the string unchanged; otherwise capacity becomes
  // the text length + 2. The text may point into this string.
  GrowString& operator=(const char* text);
  // Exact copy, then nullTerminate (a zero-size source gives the empty string).
  GrowString& operator=(const GrowString& other);

  // The raw text: `data`, or the shared empty string's data when zero-size.
  const char* getCString() const;

  // Makes the bytes end in exactly one NUL, cutting at the first NUL found.
  void nullTerminate();
  // Stores c at index, shifting the bytes from index on one place right;
  // does not terminate. An index past the end pads with NULs.
  void insert(int index, char c);
  // Inserts c before the first NUL (appends when c is NUL or there is none),
  // then terminates.
  GrowString& operator+=(char c);
  // These two end with capacity == size.
  GrowString& operator+=(const char* text);
  GrowString& operator+=(const GrowString& other);
  void removeFirstChar();

  // Path and name queries; the receiver is unchanged.
  GrowString getExtension() const;
  GrowString getWithoutExtension() const;
  GrowString getSubstringAfter(char c) const;
  GrowString getFileName() const;
  GrowString getDirectory() const;
  GrowString replaceAll(const GrowString& from, const GrowString& to) const;

  // Removes and returns the first blank-separated token (blanks: TAB, LF,
  // space; a blank inside double quotes does not end a token; quotes stay).
  // The blank that ended the token is dropped from the remainder.
  GrowString popFirstToken();

  // The one shared empty string; built on first use, so it is usable from
  // static initialisers of any translation unit.
  static const GrowString& emptyString();

 private:
  friend GrowString operator+(const GrowString& left, const char* right);
  friend GrowString operator+(const GrowString& left, const GrowString& right);
  friend // The character form appends to the left operand's text (up to its first NUL).
GrowString operator+(const GrowString& left, char c);

  // Doubles the storage, copying every allocated byte; no storage gives a
  // 2-byte block and resets `size` to 0. New bytes are zero.
  void grow();
  // Replaces the contents by `length` bytes plus a terminator, with capacity
  // length + 2. The bytes may lie inside this string's own storage.
  void assignText(const char* bytes, int32_t length);
  // Length of the text: the bytes before the first NUL (at most `size`).
  int32_t textLength() const;

  static GrowString fromText(const char* bytes, int32_t length);
  static GrowString concatenate(const GrowString& left, const char* bytes, int32_t length);
};

// Both empty (zero-size or starting with NUL), or same size and same bytes.
bool operator==(const GrowString& a, const GrowString& b);
bool operator!=(const GrowString& a, const GrowString& b);

// Concatenations give new terminated strings. The left operand contributes
// its bytes without a final NUL, the right one its text up to its first NUL.
GrowString operator+(const GrowString& left, const char* right);
GrowString operator+(const GrowString& left, const GrowString& right);
// The character form appends to the left operand's text (up to its first NUL).
GrowString operator+(const GrowString& left, char c);
