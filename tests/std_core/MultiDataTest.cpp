/*
 * Checks the defaults of a new MultiData item, fixes each MultiDataValue alternative at its index,
 * and shows that addUnique skips a name already in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "std_core/MultiData.h"
#include "std_core/StringFunctions.h"

// Stored effect settings and forms rely on the alternatives' indexes.
TEST(MultiData, NewItemAndAlternativeIndexes) {
  MultiData item("Brightness", true);
  EXPECT_EQ(item.name, "Brightness");
  EXPECT_TRUE(item.hidden);
  EXPECT_TRUE(item.sections.empty());
  // A new item holds the first alternative, a string array with no choices and index 0.
  ASSERT_EQ(item.value.index(), 0u);
  EXPECT_TRUE(std::get<MultiDataStringArray>(item.value).choices.empty());
  EXPECT_EQ(std::get<MultiDataStringArray>(item.value).index, 0);

  // One value per alternative in declared order, so any reordering fails at the first moved index.
  const MultiDataValue values[] = {
      MultiDataStringArray{},   MultiDataIntWithLimits{3, 3, 32},
      MultiDataDoubleWithLimits{}, MultiDataButton{},
      std::string("text"),      MultiDataSectionHeader{"", "Advanced", false},
      std::monostate{},
  };
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(values[i].index(), i);

  addUnique(item.sections, "Advanced");
  // The second call finds the name already there and leaves the list unchanged.
  addUnique(item.sections, "Advanced");
  EXPECT_EQ(item.sections, std::vector<std::string>{"Advanced"});
}
