/*
 * Pins down GrowArray's growth and copy rules, using GrowString elements so that shallow copies
 * would show. insert grows before it would fill the last slot, while add and append use every slot
 * first. grow takes capacity through 2, 4, 8, copies the stale slots past count and fills new
 * slots with default values. Copies and assignments allocate exactly count slots, and an empty
 * source gives null data. Further tests cover inserting and appending elements of the same array,
 * removal, the assertion messages and toStdVector.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"

namespace {

using Strings = GrowArray<GrowString>;

Strings makeStrings(const std::vector<const char*>& texts) {
  Strings array;
  for (const char* text : texts) array.add(GrowString(text));
  return array;
}

// toStdVector cuts each element at its first NUL, as ToStdVector below shows.
std::vector<std::string> texts(const Strings& array) { return toStdVector(array); }

TEST(GrowArrayTest, InsertKeepsOneSpareSlot) {
  GrowArray<int> a;
  EXPECT_EQ(a.data, nullptr);
  // From nothing, the first insert allocates two slots, one of them left spare.
  a.insert(0, 10);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.capacity, 2);
  // Count 1 in capacity 2: storing would fill the block, so it doubles to 4 first.
  a.insert(0, 20);
  EXPECT_EQ(a.capacity, 4);
  a.insert(1, 30);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.capacity, 4);
  a.insert(3, 40);  // full but for one slot: grows one insertion early
  EXPECT_EQ(a.capacity, 8);
  // 10 was shifted right by the insert at 0, and 30 went in between.
  EXPECT_EQ(std::vector<int>(a.data, a.data + a.count), (std::vector<int>{20, 30, 10, 40}));
}

// add needs no spare slot: two adds fill capacity 2 exactly, and only the third element doubles it
// to 4.
TEST(GrowArrayTest, AddFillsEverySlotBeforeGrowing) {
  Strings a;
  a.add("x");
  a.add("y");
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.capacity, 2);
  a.append(GrowString("z"));
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(texts(a), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(GrowArrayTest, InsertPastCountFillsTheGapWithDefaults) {
  Strings a = makeStrings({"a", "b"});
  a.count = 0;  // "a" and "b" stay behind as stale slots
  // Slots 0 and 1 come back as default strings, not as the stale a and b.
  a.insert(2, "z");
  EXPECT_EQ(texts(a), (std::vector<std::string>{"", "", "z"}));
  EXPECT_GT(a.capacity, a.count);
}

TEST(GrowArrayTest, GrowthCopiesStaleSlotsToo) {
  Strings a = makeStrings({"a", "b"});
  a.count = 1;
  // Copies every slot up to capacity, not just count, so slot 1 still reads b after the move.
  a.grow();
  EXPECT_EQ(a.capacity, 4);
  EXPECT_STREQ(a.data[1].getCString(), "b");
}

TEST(GrowArrayTest, AssignmentAndCopyAllocateExactly) {
  const Strings empty;
  const Strings three = makeStrings({"a", "b", "c"});
  Strings target = makeStrings({"old", "old", "old", "old", "old"});

  // Assigning an empty array frees the block instead of keeping capacity 5.
  target = empty;
  EXPECT_EQ(target.data, nullptr);
  EXPECT_EQ(target.capacity, 0);
  EXPECT_EQ(target.count, 0);

  target = three;
  EXPECT_EQ(target.capacity, 3);
  EXPECT_EQ(texts(target), texts(three));

  const Strings copied(three);
  EXPECT_EQ(copied.capacity, 3);
  EXPECT_EQ(texts(copied), texts(three));
  const Strings copiedEmpty(empty);
  EXPECT_EQ(copiedEmpty.data, nullptr);

  Strings& alias = target;
  // Self-assignment through a reference must keep the contents rather than free them before
  // copying.
  target = alias;
  EXPECT_EQ(texts(target), texts(three));
}

TEST(GrowArrayTest, CopiesAreDeep) {
  Strings original = makeStrings({"one", "two"});
  {
    Strings copy(original);
    Strings assigned;
    assigned = original;
    // Writing through either copy must not reach the original's strings.
    copy.data[0] += "!";
    assigned.data[1] = "changed";
    EXPECT_STREQ(copy.data[0].getCString(), "one!");
  }
  // Both copies are gone; the original's strings are intact (and not freed twice).
  EXPECT_EQ(texts(original), (std::vector<std::string>{"one", "two"}));
}

TEST(GrowArrayTest, AppendArray) {
  struct Case {
    int before;
    int added;
    int capacity;
  } cases[] = {{0, 1, 2}, {2, 3, 5}, {0, 0, 0}, {3, 0, -1}};
  // Capacity -1 means unchanged; otherwise the exact total, so two plus three elements gives
  // capacity 5 and one added to nothing gives 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.added));
    Strings a, b;
    std::vector<std::string> expected;
    for (int i = 0; i < c.before; ++i) {
      a.add(GrowString(i));
      expected.push_back(std::to_string(i));
    }
    for (int i = 0; i < c.added; ++i) {
      b.add(GrowString(100 + i));
      expected.push_back(std::to_string(100 + i));
    }
    const int capacityBefore = a.capacity;
    a.append(b);
    EXPECT_EQ(texts(a), expected);
    EXPECT_EQ(a.capacity, c.capacity < 0 ? capacityBefore : c.capacity);
  }

  Strings self = makeStrings({"a", "b"});
  // The array appended to itself yields its two elements twice.
  self.append(self);
  EXPECT_EQ(texts(self), (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(GrowArrayTest, RemoveAll) {
  Strings a = makeStrings({"a", "zero", "", "b", "x", "x", "x", "c", ""});
  // Assignment terminates, so the zero-size form is made in place.
  GrowString& zero = a.data[1];
  delete[] zero.data;
  zero.data = nullptr;
  zero.size = zero.capacity = 0;
  // Removes both empty strings and the zero-size one, which compares equal to an empty string.
  a.removeAll(GrowString(""));
  EXPECT_EQ(texts(a), (std::vector<std::string>{"a", "b", "x", "x", "x", "c"}));
  a.removeAll(GrowString("x"));
  EXPECT_EQ(texts(a), (std::vector<std::string>{"a", "b", "c"}));
  a.removeAll(a.data[1]);  // the value may live in the array itself
  EXPECT_EQ(texts(a), (std::vector<std::string>{"a", "c"}));
}

TEST(GrowArrayTest, RemoveAtRemoveFirstAndClear) {
  Strings a = makeStrings({"a", "b", "c", "d"});
  a.removeAt(2);
  EXPECT_EQ(texts(a), (std::vector<std::string>{"a", "b", "d"}));
  a.removeFirst();
  EXPECT_EQ(texts(a), (std::vector<std::string>{"b", "d"}));
  // Removal never shrinks: two elements keep the block of 4.
  EXPECT_EQ(a.capacity, 4);
  // Unlike removal, clear frees the block.
  a.clear();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
}

TEST(GrowArrayDeathTest, IndexChecks) {
  Strings a = makeStrings({"a"});
  // Index checks are assertions that abort with these messages; removeAt(1) fails because 1 equals
  // count, although insert accepts an index at or past count.
  EXPECT_DEATH(a.insert(-1, "x"), "Assertion failed: \\(index >= 0\\), function insert");
  EXPECT_DEATH(a.removeAt(1), "Assertion failed: \\(index >= 0 && index < count\\), function removeAt");
}

TEST(GrowArrayTest, InsertingAnElementOfTheSameArray) {
  Strings a = makeStrings({"a", "b"});
  a.insert(0, a.data[1]);  // grows, so the source slot moves during the insert
  // Count 3 in capacity 4: add fills the last slot without growing.
  a.add(a.data[0]);
  a.add(a.data[1]);  // full: grows before storing
  EXPECT_EQ(a.capacity, 8);
  EXPECT_EQ(texts(a), (std::vector<std::string>{"b", "a", "b", "b", "a"}));
}

// Slot 1 is a slot made by grow and holds T(): opaque black for LxRGBColor, the null rectangle for
// QRect, a null QString, the one-byte empty text in two slots for GrowString and null for a
// pointer.
TEST(GrowArrayTest, FreshSlotsHoldDefaultValues) {
  GrowArray<LxRGBColor> colors;
  colors.grow();
  EXPECT_EQ(colors.data[1], LxRGBColor(0, 0, 0, 255));

  GrowArray<QRect> rects;
  rects.grow();
  EXPECT_TRUE(rects.data[1].isNull());
  EXPECT_EQ(rects.data[1], QRect(QPoint(0, 0), QPoint(-1, -1)));

  GrowArray<QString> qstrings;
  qstrings.grow();
  EXPECT_TRUE(qstrings.data[1].isNull());

  Strings strings;
  strings.grow();
  EXPECT_EQ(strings.data[1].size, 1);
  EXPECT_EQ(strings.data[1].capacity, 2);

  GrowArray<int*> pointers;
  pointers.grow();
  EXPECT_EQ(pointers.data[1], nullptr);
}

TEST(GrowArrayTest, ToStdVector) {
  Strings strings = makeStrings({"plain", "x"});
  // An element whose bytes hold a NUL before the end contributes its first part.
  GrowString& embedded = strings.data[1];
  delete[] embedded.data;
  embedded.data = new char[6];
  std::memcpy(embedded.data, "ab\0cd", 6);
  embedded.size = embedded.capacity = 6;
  EXPECT_EQ(toStdVector(strings), (std::vector<std::string>{"plain", "ab"}));

  GrowArray<LxRGBColor> colors;
  colors.add(LxRGBColor(1, 2, 3));
  colors.add(LxRGBColor(4, 5, 6, 7));
  colors.add(LxRGBColor(8, 9, 10));
  // Only the first count elements are taken, so the third colour is left out.
  colors.count = 2;
  EXPECT_EQ(toStdVector(colors), (std::vector<LxRGBColor>{LxRGBColor(1, 2, 3), LxRGBColor(4, 5, 6, 7)}));
  EXPECT_TRUE(toStdVector(GrowArray<LxRGBColor>()).empty());
}

}  // namespace
