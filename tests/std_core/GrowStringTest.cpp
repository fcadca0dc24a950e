/*
 * Pins down GrowString's bytes. size counts the bytes in use, normally the text and one NUL,
 * capacity the block allocated, and the zero-size form (null data, size 0) reads as a shared empty
 * text. Strings built by raw break the usual shape, with no terminator or with a NUL before the
 * end. They show that concatenation, appending and the token and path queries read only up to the
 * first NUL and write a terminated result, while copies keep the bytes exactly. Growth doubles the
 * block: a full size 7 turns into capacity 14.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

namespace {

using namespace std::string_literals;

// A string holding exactly these bytes (no terminator added) in a block of
// the given capacity; an empty byte string gives the zero-size form.
GrowString raw(const std::string& bytes, int capacity = -1) {
  GrowString s(nullptr);
  if (bytes.empty()) return s;
  // Capacity defaults to the byte count, a block with no room to spare.
  s.capacity = capacity < 0 ? static_cast<int32_t>(bytes.size()) : capacity;
  // The () zero-fills the block, so bytes past size in a larger block are NULs and not left unset.
  s.data = new char[s.capacity]();
  std::memcpy(s.data, bytes.data(), bytes.size());
  s.size = static_cast<int32_t>(bytes.size());
  return s;
}

// All `size` bytes, the terminator included.
std::string bytesOf(const GrowString& s) { return s.size > 0 ? std::string(s.data, s.size) : ""; }

// Taken during static initialisation, before main: zero-size strings must
// already read as empty then.
const std::string kTextBeforeMain = GrowString(nullptr).getCString();

struct FormCase {
  const char* name;
  std::function<GrowString()> make;
  std::string bytes;  // expected `size` bytes
  int capacity;       // expected capacity, -1 when not part of the rule
};

// Each case gives the bytes in use and the capacity: text leaves one spare slot past its
// terminator ("abc" uses 4 of 5), a copy takes exactly size bytes even from an unterminated block
// of 8, a null pointer assignment leaves the text alone, and a pointer into the string's own text
// is copied correctly.
TEST(GrowStringTest, ConstructionAndAssignmentForms) {
  const FormCase cases[] = {
      {"default", [] { return GrowString(); }, "\0"s, 2},
      {"from empty text", [] { return GrowString(""); }, "\0"s, 2},
      {"from null text", [] { return GrowString(nullptr); }, "", 0},
      {"from text", [] { return GrowString("abc"); }, "abc\0"s, 5},
      {"from negative int", [] { return GrowString(-42); }, "-42\0"s, 5},
      {"from char array", [] {
         // Adds the four bytes a, b, NUL and c; the string takes them up to the NUL and terminates
         // there.
         GrowArray<char> chars;
         for (char c : "ab\0c"s) chars.add(c);
         return GrowString(chars);
       }, "ab\0"s, 6},
      {"copy of zero-size", [] { const GrowString z(nullptr); return GrowString(z); }, "", 0},
      {"copy is exact", [] { const GrowString r = raw("abc", 8); return GrowString(r); }, "abc", 3},
      {"null assignment keeps text", [] { GrowString s("keep"); s = static_cast<const char*>(nullptr); return s; },
       "keep\0"s, 6},
      {"assign zero-size", [] { GrowString s("x"); s = GrowString(nullptr); return s; }, "\0"s, 2},
      {"assign terminates", [] { GrowString s; s = raw("abc"); return s; }, "abc\0"s, 6},
      {"assign own text", [] { GrowString s("abc"); s = s.getCString() + 1; return s; }, "bc\0"s, 4},
      {"self-assignment", [] {
         // Assigning through an alias must not free the text before reading it; the result matches
         // a fresh "abc" with capacity 5.
         GrowString s("abc");
         GrowString& alias = s;
         s = alias;
         return s;
       }, "abc\0"s, 5},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GrowString s = c.make();
    EXPECT_EQ(bytesOf(s), c.bytes);
    if (c.capacity >= 0) {
      EXPECT_EQ(s.capacity, c.capacity);
    }
  }
}

// A zero-size string hands out the data of the shared emptyString, so getCString gives the empty
// text, never null.
TEST(GrowStringTest, ZeroSizeReadsAsSharedEmptyText) {
  const GrowString zero(nullptr);
  EXPECT_EQ(zero.getCString(), GrowString::emptyString().data);
  EXPECT_STREQ(zero.getCString(), "");
  EXPECT_EQ(GrowString::emptyString().size, 1);
  EXPECT_EQ(kTextBeforeMain, "");
}

// A NUL inside size cuts size to just past it in the same block ("ab\0cd" becomes "ab\0" in 5);
// with no NUL one is appended and a full block of 3 doubles to 6; trailing extra NULs drop;
// zero-size becomes the empty text in two slots.
TEST(GrowStringTest, NullTerminate) {
  struct Case {
    std::string bytes;
    int capacity;
    std::string expected;
    int expectedCapacity;
  } cases[] = {
      {"ab\0cd"s, 5, "ab\0"s, 5},
      {"abc", 3, "abc\0"s, 6},
      {"\0xy"s, 3, "\0"s, 3},
      {"ab\0"s, 3, "ab\0"s, 3},
      {"ab\0\0"s, 4, "ab\0"s, 4},
      {"", 0, "\0"s, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    GrowString s = raw(c.bytes, c.capacity);
    s.nullTerminate();
    EXPECT_EQ(bytesOf(s), c.expected);
    EXPECT_EQ(s.capacity, c.expectedCapacity);
  }
}

// Each side is read up to its first NUL, or all of size when there is none, and each result ends
// in one NUL; a null pointer, a zero-size string or the NUL character adds nothing.
TEST(GrowStringTest, Concatenation) {
  struct Case {
    const char* name;
    std::function<GrowString()> make;
    std::string bytes;
  } cases[] = {
      {"text", [] { return GrowString("ab") + "cd"; }, "abcd\0"s},
      {"null text", [] { return GrowString("ab") + static_cast<const char*>(nullptr); }, "ab\0"s},
      {"string up to its first NUL", [] { return GrowString("ab") + raw("c\0d"s); }, "abc\0"s},
      {"unterminated string", [] { return GrowString("ab") + raw("cd"); }, "abcd\0"s},
      {"zero-size right", [] { return GrowString("ab") + GrowString(nullptr); }, "ab\0"s},
      {"unterminated left", [] { return raw("ab") + "c"; }, "abc\0"s},
      {"left cut at its NUL", [] { return raw("ab\0cd"s) + "x"; }, "ab\0"s},
      {"zero-size + char", [] { return GrowString(nullptr) + 'x'; }, "x\0"s},
      {"char", [] { return GrowString("ab") + 'c'; }, "abc\0"s},
      {"char after the left text", [] { return raw("ab\0cd"s) + 'x'; }, "abx\0"s},
      {"NUL char", [] { return GrowString("ab") + '\0'; }, "ab\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytesOf(c.make()), c.bytes);
  }
  // + builds a new string and leaves both operands as they were.
  const GrowString left("ab"), right("cd");
  const GrowString sum = left + right;
  EXPECT_EQ(bytesOf(left), "ab\0"s);
  EXPECT_EQ(bytesOf(right), "cd\0"s);
  EXPECT_EQ(bytesOf(sum), "abcd\0"s);
}

// += follows the rules of +: a character goes right after the text, ahead of any NUL inside size,
// and a string appended to itself gives its text twice.
TEST(GrowStringTest, AppendInPlace) {
  struct Case {
    const char* name;
    std::function<void(GrowString&)> append;
    GrowString start;
    std::string bytes;
  } cases[] = {
      {"char to empty", [](GrowString& s) { s += 'x'; }, GrowString(), "x\0"s},
      {"char to zero-size", [](GrowString& s) { s += 'x'; }, GrowString(nullptr), "x\0"s},
      {"NUL", [](GrowString& s) { s += '\0'; }, GrowString("x"), "x\0"s},
      {"char before first NUL", [](GrowString& s) { s += 'x'; }, raw("ab\0cd"s), "abx\0"s},
      {"char to unterminated", [](GrowString& s) { s += 'c'; }, raw("ab"), "abc\0"s},
      {"text", [](GrowString& s) { s += "cd"; }, GrowString("ab"), "abcd\0"s},
      {"string", [](GrowString& s) { s += GrowString("cd"); }, GrowString("ab"), "abcd\0"s},
      {"itself", [](GrowString& s) { s += s; }, GrowString("ab"), "abab\0"s},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GrowString s = c.start;
    c.append(s);
    EXPECT_EQ(bytesOf(s), c.bytes);
  }

  // The text and string forms copy the result back exactly, so the next
  // character doubles the block.
  GrowString s("ab");
  s += "cd";
  EXPECT_EQ(s.capacity, s.size);
  s += GrowString("ef");
  EXPECT_EQ(s.capacity, s.size);
  // Size 7 ("abcdef" and NUL) fills the block of 7, so the character needs an eighth byte and the
  // block doubles to 14.
  s += 'g';
  EXPECT_EQ(s.capacity, 14);
}

TEST(GrowStringTest, InsertAndRemoveFirstChar) {
  GrowString s("ac");
  // c shifts one place right, and at least one spare slot remains afterwards.
  s.insert(1, 'b');
  EXPECT_EQ(bytesOf(s), "abc\0"s);
  EXPECT_LT(s.size, s.capacity);

  // Past the end the gap is padded with NULs; nothing is left unset.
  GrowString far("a");
  // a sits at 0 and its NUL at 1; inserting at 5 writes NULs into 1 to 4 and z at 5, for a size of
  // 6.
  far.insert(5, 'z');
  EXPECT_EQ(bytesOf(far), "a\0\0\0\0z"s);
  EXPECT_LT(far.size, far.capacity);

  struct Case {
    GrowString start;
    std::string bytes;
  } cases[] = {{GrowString("abc"), "bc\0"s}, {GrowString("a"), "\0"s}, {GrowString(""), "\0"s},
               {GrowString(nullptr), ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Drops byte 0 and shifts the rest down: one character leaves the lone terminator, the empty
    // text stays as it is and the zero-size form stays zero-size.
    c.start.removeFirstChar();
    EXPECT_EQ(bytesOf(c.start), c.bytes);
  }
}

// A negative index fails an assertion with this message instead of writing before the block.
TEST(GrowStringDeathTest, InsertAtNegativeIndex) {
  GrowString s("abc");
  EXPECT_DEATH(s.insert(-1, 'x'), "Assertion failed: \\(index >= 0\\), function insert");
}

// getExtension is all after the last '.', even past a '/' ("dir.old/file" gives "old/file"), with
// its case kept; getWithoutExtension cuts at the last '.' unless that is the first character;
// getFileName is what follows the last '/' or '\\'.
TEST(GrowStringTest, PathQueries) {
  struct Case {
    const char* query;
    std::function<GrowString(const GrowString&)> apply;
    const char* input;
    const char* expected;
  } cases[] = {
      {"extension", &GrowString::getExtension, "a.tar.gz", "gz"},
      {"extension", &GrowString::getExtension, "file.", ""},
      {"extension", &GrowString::getExtension, "noext", ""},
      {"extension", &GrowString::getExtension, "dir.old/file", "old/file"},
      {"extension", &GrowString::getExtension, "x.PNG", "PNG"},
      {"without extension", &GrowString::getWithoutExtension, "a.b.c", "a.b"},
      {"without extension", &GrowString::getWithoutExtension, ".png", ".png"},
      {"without extension", &GrowString::getWithoutExtension, "abc.", "abc"},
      {"without extension", &GrowString::getWithoutExtension, "noext", "noext"},
      {"file name", &GrowString::getFileName, "C:\\x\\y.png", "y.png"},
      {"file name", &GrowString::getFileName, "dir/", ""},
      {"file name", &GrowString::getFileName, "name", "name"},
      {"file name", &GrowString::getFileName, "a\\b/c", "c"},
      {"directory", &GrowString::getDirectory, "a/b.d/c", "a/b.d/c/"},
      {"directory", &GrowString::getDirectory, "", "/"},
      {"directory", &GrowString::getDirectory, "a/b/c.png", "a/b/"},
      {"directory", &GrowString::getDirectory, "a\\b\\c.txt", "a/b/"},
      {"directory", &GrowString::getDirectory, "a/b/", "a/b/"},
      {"directory", &GrowString::getDirectory, "file.png", "file.png/"},
      {"after '='", [](const GrowString& s) { return s.getSubstringAfter('='); }, "k=v=w", "v=w"},
      {"after '='", [](const GrowString& s) { return s.getSubstringAfter('='); }, "none", ""},
      {"after NUL", [](const GrowString& s) { return s.getSubstringAfter('\0'); }, "abc", ""},
  };
  // getDirectory turns '\\' into '/', keeps a last part without a '.' and adds '/' ("a/b.d/c"
  // gives "a/b.d/c/"), drops a last part with one ("a/b/c.png" gives "a/b/"), and with no
  // separator at all adds '/' to the whole text.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " of '" + c.input + "'");
    const GrowString input(c.input);
    const GrowString result = c.apply(input);
    EXPECT_EQ(bytesOf(result), std::string(c.expected) + '\0');
    // Every query must leave its input unchanged.
    EXPECT_EQ(bytesOf(input), std::string(c.input) + '\0');
  }
}

TEST(GrowStringTest, PathQueriesOnZeroSizeAndUnterminatedStrings) {
  const GrowString zero(nullptr);
  // Of these four queries, only getWithoutExtension hands back the zero-size form itself; the
  // others give the terminated empty text.
  EXPECT_EQ(bytesOf(zero.getWithoutExtension()), "");
  EXPECT_EQ(bytesOf(zero.getFileName()), "\0"s);
  EXPECT_EQ(bytesOf(zero.getDirectory()), "\0"s);
  EXPECT_EQ(bytesOf(zero.getExtension()), "\0"s);
  // Without a usable '.', the result is an exact copy, unterminated bytes included.
  EXPECT_EQ(bytesOf(raw("abc").getWithoutExtension()), "abc");
  EXPECT_EQ(bytesOf(raw(".abc").getWithoutExtension()), ".abc");
}

TEST(GrowStringTest, ReplaceAll) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"a\\\\b\\c", "\\", "/", "a//b/c"},
      {"xaby ab", "ab", "ABC", "xABCy ABC"},
      {"aa", "a", "aa", "aaaa"},  // replaced text is not searched again
      {"abc", "", "x", "abc"},    // an empty pattern changes nothing
      {"abc", "c", "", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // In the first case each of the three backslashes, the doubled pair included, becomes '/'.
    EXPECT_EQ(bytesOf(GrowString(c.text).replaceAll(c.from, c.to)), std::string(c.expected) + '\0');
  }
}

// The token runs to the first space, tab or newline outside double quotes, and only that one
// separator is dropped, so "a  b" leaves " b"; leading blanks are skipped and an unclosed quote
// takes everything.
TEST(GrowStringTest, PopFirstToken) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  } cases[] = {
      {"   ", "", ""},
      {"", "", ""},
      {"abc", "abc", ""},
      {"a  b", "a", " b"},
      {"\t\nab\tcd", "ab", "cd"},
      {"a=\"b c\" d", "a=\"b c\"", "d"},
      {"\"open quote", "\"open quote", ""},
      {"\r\vx y", "\r\vx", "y"},  // CR and VT are not blanks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GrowString text(c.text);
    const GrowString token = text.popFirstToken();
    EXPECT_EQ(bytesOf(token), std::string(c.token) + '\0');
    EXPECT_EQ(bytesOf(text), std::string(c.rest) + '\0');
  }
  // A zero-size string gives an empty token and is itself left as the terminated empty text.
  GrowString zero(nullptr);
  EXPECT_EQ(bytesOf(zero.popFirstToken()), "\0"s);
  EXPECT_EQ(bytesOf(zero), "\0"s);
}

// Capacity plays no part ("ab" equals "ab\0" in a block of 16), the unterminated "ab" of size 2
// differs from the terminated one, and a zero-size string equals "" and any bytes that begin with
// NUL.
TEST(GrowStringTest, Equality) {
  struct Case {
    GrowString a;
    GrowString b;
    bool equal;
  } cases[] = {
      {GrowString(nullptr), GrowString(""), true},
      {GrowString(nullptr), raw("\0xyz"s), true},
      {GrowString("ab"), raw("ab\0"s, 16), true},
      {GrowString("ab"), GrowString("ac"), false},
      {GrowString("ab"), raw("ab"), false},  // sizes differ
      {GrowString("ab"), GrowString(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(bytesOf(c.a) + " vs " + bytesOf(c.b));
    // Checked both ways round, and != must always give the opposite of ==.
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

}  // namespace
