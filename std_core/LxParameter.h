#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "std_core/DoubleColor.h"
#include "std_core/IntImage.h"

// Value of a TYPE_INT parameter; the limits are advisory (read only when their
// flag is set) and are kept by the controls, not by the setters.
struct IntValData {
  int32_t value = 0;
  bool hasMin = false;
  bool hasMax = false;
  int32_t min = 0;
  int32_t max = 0;
};

// Value of a TYPE_DOUBLE parameter; limits as for IntValData.
struct DoubleValData {
  double value = 0.0;
  bool hasMin = false;
  bool hasMax = false;
  double min = 0.0;
  double max = 0.0;
};

// Value of a TYPE_CHOICE parameter: the entries and the chosen one. The index
// is not bounded by the setters.
struct ChoiceValData {
  std::vector<std::string> choices;
  int32_t index = 0;
};

// Value of a TYPE_COLOR_LIST parameter. editable shows the list's add button
// and menu; the panel never lets the list drop below minCount colours and
// refuses to add past maxCount when maxCount is at least 1.
struct ColorListValData {
  std::vector<DoubleColor> colors;
  bool editable = false;
  int32_t minCount = 0;
  int32_t maxCount = 0;
};

// Value of a TYPE_POINT_2D parameter.
struct Point2DValData {
  float x = 0.0f;
  float y = 0.0f;
};

// The value of a parameter; which alternative is held follows the parameter's
// type (see LxParameter). Assigning an IntImage replaces whatever was held by
// a deep copy of the image.
using LxParameterValue = std::variant<bool, IntValData, DoubleValData, std::string, DoubleColor,
                                      ChoiceValData, ColorListValData, Point2DValData, IntImage>;

// One named, typed, keyframable value of a layer effect. The owner gives it a
// type once, either with setChoiceVal / setColorListVal or by storing the
// matching alternative in value and setting myType; from then on it is read
// and written through the typed accessors, which stop the program when asked
// for another type. Value setters run onChange after storing; copies carry
// every field, the callback included.
class LxParameter {
 public:
  enum Type : int32_t {
    TYPE_BOOL = 1,
    TYPE_INT = 2,
    TYPE_DOUBLE = 3,
    TYPE_STRING = 4,
    TYPE_COLOR = 6,
    TYPE_COLOR_LIST = 7,
    TYPE_CHOICE = 8,
    TYPE_POINT_2D = 9,
    TYPE_IMAGE = 10,
  };

  LxParameterValue value;  // false until a type is given
  std::string name;        // the key stored in files
  std::string label;       // the text shown beside the control
  int32_t myType = 0;      // a Type, 0 while untyped
  // How the effects panel shows it: 0 the type's default control (4 is shown
  // the same way), 2 a TYPE_INT or TYPE_DOUBLE slider over its limits, 5 a
  // TYPE_POINT_2D edited as a unit direction, 6 a TYPE_COLOR_LIST shown as
  // from/to pairs.
  int32_t displayHint = 0;
  std::vector<std::string> tags;  // "TagShowColorListLabel" shows a colour list's label
  std::function<void()> onChange;
  bool hidden = false;

  // Key and label are both the given text.
  explicit LxParameter(const std::string& key);
  LxParameter(const std::string& key, const std::string& displayLabel);

  // These give the parameter its type and do not run onChange. A minCount of
  // -1 stores the number of colours given.
  void setChoiceVal(const std::vector<std::string>& choices, int index);
  void setColorListVal(const std::vector<DoubleColor>& colors, bool editable, int minCount,
                       int maxCount);

  bool getBoolVal() const;
  void setBoolVal(bool v);

  int32_t getIntVal() const;
  void setIntVal(int32_t v);
  const IntValData& getIntValData() const;

  double getDoubleVal() const;
  void setDoubleVal(double v);
  const DoubleValData& getDoubleValData() const;

  const std::string& getStringVal() const;

  const DoubleColor& getColorVal() const;

  const ColorListValData& getColorListValData() const;
  const std::vector<DoubleColor>& getColorListValColors() const;
  void setColorListValColors(const std::vector<DoubleColor>& colors);

  int32_t getChoiceValIndex() const;
  void setChoiceValIndex(int32_t index);
  // The entry at the index, or an empty string when the index is outside the list.
  std::string getChoiceValString() const;
  const ChoiceValData& getChoiceValData() const;

  Point2DValData getPoint2DVal() const;
  void setPoint2DVal(float x, float y);

  const IntImage& getImageVal() const;
  void setImageVal(const IntImage& image);

 private:
  void changed() const;
};
