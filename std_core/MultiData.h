#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// One named item of a data-driven form (qtMultiDataWidget shows it as a row).
// Plain data, so that the colour adjustments of the layer effects can keep
// their parameters in these items without knowing any widget.

// A choice list and the chosen entry; shown as a combo box.
struct MultiDataStringArray {
  std::vector<std::string> choices;
  int32_t index = 0;
};

// An integer within limits; shown as a number field.
struct MultiDataIntWithLimits {
  int32_t value = 0;
  int32_t min = 0;
  int32_t max = 0;
};

// A double within limits; shown as a number field.
struct MultiDataDoubleWithLimits {
  double value = 0.0;
  double min = 0.0;
  double max = 0.0;
};

// A push button captioned with the item's name. `label` is not shown and `id`
// is free for the owner; pressing the button runs `action` when it is set.
struct MultiDataButton {
  std::string label;
  int64_t id = 0;
  std::function<void()> action;
};

// The head of a collapsible section: the items listing `sectionName` in their
// `sections` are shown only while `expanded`. `title` is not shown (the row
// shows the item's name).
struct MultiDataSectionHeader {
  std::string title;
  std::string sectionName;
  bool expanded = false;
};

// The item's value. The alternatives' order is their index: 0 choice list,
// 1 integer, 2 double, 3 button, 4 read-only text, 5 section header, 6 nothing
// (the row is its label alone).
using MultiDataValue =
    std::variant<MultiDataStringArray, MultiDataIntWithLimits, MultiDataDoubleWithLimits,
                 MultiDataButton, std::string, MultiDataSectionHeader, std::monostate>;

struct MultiData {
  // The row's label; also the caption of a button and of a section header.
  std::string name;
  // Sections the item belongs to (add with addUnique); its row is hidden while
  // any of them is collapsed.
  std::vector<std::string> sections;
  // A hidden item gets no row at all.
  bool hidden = false;
  MultiDataValue value;

  // No sections; the value is an empty choice list with index 0.
  MultiData(const std::string& itemName, bool isHidden) : name(itemName), hidden(isHidden) {}
};
