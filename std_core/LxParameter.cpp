/*
 * Implements the typed access to a layer-effect parameter kept in the std::variant `value`, with
 * `myType` naming the alternative held. The two typing setters replace both the value and the type
 * at once. The other setters write into the alternative that is already held and then call
 * changed(). That lets a registered onChange callback see the new value. The getters hand back
 * either a copy or a reference into the variant, and a reference stays valid until the next
 * assignment to `value`.
 */
#include "std_core/LxParameter.h"

#include "std_core/QbAssert.h"

// Every typed accessor checks myType with QB_ASSERT before touching the value.
// Whoever types a parameter stores the matching alternative with it, so the
// std::get calls below find the alternative they name.

LxParameter::LxParameter(const std::string& key) : LxParameter(key, key) {}

LxParameter::LxParameter(const std::string& key, const std::string& displayLabel)
    : value(false), name(key), label(displayLabel) {}

// The emptiness test matters because calling an empty std::function throws std::bad_function_call,
// and parameters without a listener are allowed.
void LxParameter::changed() const {
  if (onChange) onChange();
}

// The index is stored unchecked against the list. getChoiceValString turns an out-of-range index
// into an empty string rather than failing.
void LxParameter::setChoiceVal(const std::vector<std::string>& choices, int index) {
  value = ChoiceValData{choices, index};
  myType = TYPE_CHOICE;
}

void LxParameter::setColorListVal(const std::vector<DoubleColor>& colors, bool editable,
                                  int minCount, int maxCount) {
  // Example: three colours with minCount -1 store 3, so the panel can never shrink the list below
  // its starting length. Any other value, including other negatives, is stored as given.
  const int32_t storedMin = minCount == -1 ? static_cast<int32_t>(colors.size()) : minCount;
  value = ColorListValData{colors, editable, storedMin, maxCount};
  myType = TYPE_COLOR_LIST;
}

bool LxParameter::getBoolVal() const {
  QB_ASSERT(myType == TYPE_BOOL);
  return std::get<bool>(value);
}

void LxParameter::setBoolVal(bool v) {
  QB_ASSERT(myType == TYPE_BOOL);
  // std::get yields a reference into the variant, so this writes the held bool in place. changed()
  // runs only after the store.
  std::get<bool>(value) = v;
  changed();
}

int32_t LxParameter::getIntVal() const {
  QB_ASSERT(myType == TYPE_INT);
  return std::get<IntValData>(value).value;
}

void LxParameter::setIntVal(int32_t v) {
  QB_ASSERT(myType == TYPE_INT);
  std::get<IntValData>(value).value = v;
  changed();
}

const IntValData& LxParameter::getIntValData() const {
  QB_ASSERT(myType == TYPE_INT);
  return std::get<IntValData>(value);
}

double LxParameter::getDoubleVal() const {
  QB_ASSERT(myType == TYPE_DOUBLE);
  return std::get<DoubleValData>(value).value;
}

void LxParameter::setDoubleVal(double v) {
  QB_ASSERT(myType == TYPE_DOUBLE);
  std::get<DoubleValData>(value).value = v;
  changed();
}

const DoubleValData& LxParameter::getDoubleValData() const {
  QB_ASSERT(myType == TYPE_DOUBLE);
  return std::get<DoubleValData>(value);
}

const std::string& LxParameter::getStringVal() const {
  QB_ASSERT(myType == TYPE_STRING);
  return std::get<std::string>(value);
}

const DoubleColor& LxParameter::getColorVal() const {
  QB_ASSERT(myType == TYPE_COLOR);
  return std::get<DoubleColor>(value);
}

const ColorListValData& LxParameter::getColorListValData() const {
  QB_ASSERT(myType == TYPE_COLOR_LIST);
  return std::get<ColorListValData>(value);
}

const std::vector<DoubleColor>& LxParameter::getColorListValColors() const {
  QB_ASSERT(myType == TYPE_COLOR_LIST);
  return std::get<ColorListValData>(value).colors;
}

void LxParameter::setColorListValColors(const std::vector<DoubleColor>& colors) {
  QB_ASSERT(myType == TYPE_COLOR_LIST);
  std::get<ColorListValData>(value).colors = colors;
  changed();
}

int32_t LxParameter::getChoiceValIndex() const {
  QB_ASSERT(myType == TYPE_CHOICE);
  return std::get<ChoiceValData>(value).index;
}

void LxParameter::setChoiceValIndex(int32_t index) {
  QB_ASSERT(myType == TYPE_CHOICE);
  std::get<ChoiceValData>(value).index = index;
  changed();
}

std::string LxParameter::getChoiceValString() const {
  QB_ASSERT(myType == TYPE_CHOICE);
  const ChoiceValData& choice = std::get<ChoiceValData>(value);
  // The negative case is ruled out before the size_t cast, so -1 cannot wrap to a huge index. With
  // three choices, both -1 and 3 give "".
  if (choice.index < 0 || static_cast<size_t>(choice.index) >= choice.choices.size()) return {};
  return choice.choices[static_cast<size_t>(choice.index)];
}

const ChoiceValData& LxParameter::getChoiceValData() const {
  QB_ASSERT(myType == TYPE_CHOICE);
  return std::get<ChoiceValData>(value);
}

Point2DValData LxParameter::getPoint2DVal() const {
  QB_ASSERT(myType == TYPE_POINT_2D);
  return std::get<Point2DValData>(value);
}

void LxParameter::setPoint2DVal(float x, float y) {
  QB_ASSERT(myType == TYPE_POINT_2D);
  // The whole point is replaced, so both coordinates change before the single change notification.
  std::get<Point2DValData>(value) = Point2DValData{x, y};
  changed();
}

const IntImage& LxParameter::getImageVal() const {
  QB_ASSERT(myType == TYPE_IMAGE);
  return std::get<IntImage>(value);
}

void LxParameter::setImageVal(const IntImage& image) {
  QB_ASSERT(myType == TYPE_IMAGE);
  std::get<IntImage>(value) = image;
  changed();
}
