/*
 * Checks LxParameter, a named value held in a variant next to a myType tag. Small builders set the
 * variant and the tag together, because the typed getters and setters check myType. The tests
 * cover the defaults of new parameters, how the colour-list and choice setters retype a parameter
 * and store their rules, and that value setters store values without clamping. They also check
 * that each value setter calls onChange once after storing, that copies carry every field and keep
 * their own callback and image, and that typed access to the wrong type stops the process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "std_core/LxParameter.h"

namespace {

// Sets the value and limits straight into the variant; myType has to be set to match, because the
// typed accessors assert on myType rather than on the variant's index.
LxParameter intParam(int32_t v, int32_t min, int32_t max) {
  LxParameter p("size", "Size");
  p.value = IntValData{v, true, true, min, max};
  p.myType = LxParameter::TYPE_INT;
  return p;
}

LxParameter doubleParam(double v, double min, double max) {
  LxParameter p("opacity", "Opacity");
  p.value = DoubleValData{v, true, true, min, max};
  p.myType = LxParameter::TYPE_DOUBLE;
  return p;
}

// Each type starts with a value different from what the setter tests write, so a test can tell
// that the value changed. Int, double, colour list and choice return early because their builders
// or setters already set myType; the other branches fall through to set it below.
LxParameter typedParam(int32_t type) {
  LxParameter p("key");
  switch (type) {
    case LxParameter::TYPE_BOOL:
      p.value = false;
      break;
    case LxParameter::TYPE_INT:
      return intParam(1, 0, 10);
    case LxParameter::TYPE_DOUBLE:
      return doubleParam(0.5, 0.0, 1.0);
    case LxParameter::TYPE_STRING:
      p.value = std::string("text");
      break;
    case LxParameter::TYPE_COLOR:
      p.value = DoubleColor(0.25, 0.5, 0.75, 1.0);
      break;
    case LxParameter::TYPE_COLOR_LIST:
      p.setColorListVal({DoubleColor(1, 0, 0)}, true, -1, -1);
      return p;
    case LxParameter::TYPE_CHOICE:
      p.setChoiceVal({"a", "b"}, 0);
      return p;
    case LxParameter::TYPE_POINT_2D:
      p.value = Point2DValData{0.0f, 1.0f};
      break;
    case LxParameter::TYPE_IMAGE:
      p.value = IntImage(2, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      break;
  }
  p.myType = type;
  return p;
}

// Counts the calls of onChange and records what the parameter held at each.
struct CallbackProbe {
  int calls = 0;
  std::vector<std::string> seen;
  // The snapshot runs inside the callback, so seen records the value as it stood when onChange
  // fired; the lambda captures this, so the probe must outlive any setter call on the parameter.
  void attachTo(LxParameter& p, std::function<std::string()> snapshot) {
    p.onChange = [this, snapshot] {
      ++calls;
      seen.push_back(snapshot());
    };
  }
};

}  // namespace

// Both constructors give myType 0, a false bool value and empty extras; they differ only in the
// label, which takes the name when no label is given.
TEST(LxParameterTest, ConstructorsGiveAnUntypedFalseValue) {
  const LxParameter keyOnly("opacity");
  const LxParameter labelled("opacity", "Opacity");
  for (const LxParameter* p : {&keyOnly, &labelled}) {
    EXPECT_EQ(p->name, "opacity");
    EXPECT_EQ(p->myType, 0);
    ASSERT_TRUE(std::holds_alternative<bool>(p->value));
    EXPECT_FALSE(std::get<bool>(p->value));
    EXPECT_EQ(p->displayHint, 0);
    EXPECT_TRUE(p->tags.empty());
    EXPECT_FALSE(p->onChange);
    EXPECT_FALSE(p->hidden);
  }
  EXPECT_EQ(keyOnly.label, "opacity");
  EXPECT_EQ(labelled.label, "Opacity");
}

TEST(LxParameterTest, SetColorListValStoresRulesAndCountsColoursForMinusOne) {
  const std::vector<DoubleColor> colors = {DoubleColor(1, 0, 0), DoubleColor(0, 1, 0),
                                           DoubleColor(0, 0, 1, 0.5)};
  struct Case {
    bool editable;
    int minCount, maxCount;
    int32_t storedMin;
  };
  // Each case gives editable, min, max and the min expected back. A min of -1 is stored as the
  // number of colours given, so {true, -1, -1} stores 3. A max of -1 stays -1, and other counts
  // are kept as given.
  const Case cases[] = {{true, -1, -1, 3}, {false, -1, 8, 3}, {true, 1, 2, 1}, {false, 0, 0, 0}};
  for (const Case& k : cases) {
    LxParameter p("colors");
    int calls = 0;
    p.onChange = [&calls] { ++calls; };
    p.setColorListVal(colors, k.editable, k.minCount, k.maxCount);
    EXPECT_EQ(p.myType, LxParameter::TYPE_COLOR_LIST);
    // Index 6 is the colour-list alternative of the value variant.
    EXPECT_EQ(p.value.index(), 6u);
    const ColorListValData& data = p.getColorListValData();
    EXPECT_EQ(data.colors, colors);
    EXPECT_EQ(data.editable, k.editable);
    EXPECT_EQ(data.minCount, k.storedMin);
    EXPECT_EQ(data.maxCount, k.maxCount);
    // Setting the whole colour list does not call onChange, even though one is attached.
    EXPECT_EQ(calls, 0);

    // Replacing the colours keeps the rules.
    p.setColorListValColors({DoubleColor(0.5, 0.5, 0.5)});
    // Unlike setColorListVal, this call replaces only the colours; editable and the stored counts
    // survive it.
    EXPECT_EQ(p.getColorListValColors(), std::vector<DoubleColor>{DoubleColor(0.5, 0.5, 0.5)});
    EXPECT_EQ(p.getColorListValData().editable, k.editable);
    EXPECT_EQ(p.getColorListValData().minCount, k.storedMin);
    EXPECT_EQ(p.getColorListValData().maxCount, k.maxCount);
  }
}

// A parameter holding a bool can become a choice: setChoiceVal replaces the variant and the type,
// and it does not call onChange.
TEST(LxParameterTest, SetChoiceValRetypesABoolParameter) {
  LxParameter p = typedParam(LxParameter::TYPE_BOOL);
  p.setBoolVal(true);
  int calls = 0;
  p.onChange = [&calls] { ++calls; };
  const std::vector<std::string> choices = {"Floyd", "Ordered", "Random"};
  p.setChoiceVal(choices, 1);
  // 8 is the choice type, and index 5 below is the choice alternative of the variant.
  EXPECT_EQ(p.myType, 8);
  EXPECT_EQ(p.value.index(), 5u);
  EXPECT_EQ(p.getChoiceValData().choices, choices);
  EXPECT_EQ(p.getChoiceValIndex(), 1);
  EXPECT_EQ(p.getChoiceValString(), "Ordered");
  EXPECT_EQ(calls, 0);
}

// The int and double setters keep values outside the stored min and max. A choice index outside
// the list is kept as given, but its string reads as empty.
TEST(LxParameterTest, SettersStoreValuesUnclampedAndChoiceStringStaysInTheList) {
  LxParameter i = intParam(5, 0, 10);
  i.setIntVal(-7);
  EXPECT_EQ(i.getIntVal(), -7);
  i.setIntVal(1000);
  EXPECT_EQ(i.getIntVal(), 1000);
  EXPECT_EQ(i.getIntValData().min, 0);
  EXPECT_EQ(i.getIntValData().max, 10);

  LxParameter d = doubleParam(0.5, 0.0, 1.0);
  d.setDoubleVal(2.5);
  EXPECT_EQ(d.getDoubleVal(), 2.5);
  EXPECT_EQ(d.getDoubleValData().max, 1.0);

  LxParameter c("style");
  c.setChoiceVal({"a", "b", "c"}, 0);
  // -1, 3 (one past the end) and 1000 each stay as the index, yet each gives an empty string.
  for (int index : {-1, 3, 1000}) {
    c.setChoiceValIndex(index);
    EXPECT_EQ(c.getChoiceValIndex(), index);
    EXPECT_EQ(c.getChoiceValString(), "");
  }
  c.setChoiceValIndex(2);
  EXPECT_EQ(c.getChoiceValString(), "c");
  // With an empty list, index 0 is out of range too, so the string is empty.
  c.setChoiceVal({}, 0);
  EXPECT_EQ(c.getChoiceValString(), "");
}

// The probe reads the parameter inside the callback, so a setter that called onChange before
// storing would record the old value. A setter that called it twice would show two calls.
TEST(LxParameterTest, EveryValueSetterRunsTheCallbackOnceAfterStoring) {
  struct Case {
    int32_t type;
    std::function<void(LxParameter&)> set;
    std::function<std::string(const LxParameter&)> read;
    std::string expected;
  };
  // Each case pairs a type with a setter, a reader that turns the value into text, and the text
  // expected after setting.
  const Case cases[] = {
      {LxParameter::TYPE_BOOL, [](LxParameter& p) { p.setBoolVal(true); },
       [](const LxParameter& p) { return std::to_string(p.getBoolVal()); }, "1"},
      {LxParameter::TYPE_INT, [](LxParameter& p) { p.setIntVal(42); },
       [](const LxParameter& p) { return std::to_string(p.getIntVal()); }, "42"},
      {LxParameter::TYPE_DOUBLE, [](LxParameter& p) { p.setDoubleVal(0.125); },
       [](const LxParameter& p) { return std::to_string(p.getDoubleVal()); },
       std::to_string(0.125)},
      {LxParameter::TYPE_COLOR_LIST,
       [](LxParameter& p) { p.setColorListValColors({DoubleColor(), DoubleColor()}); },
       [](const LxParameter& p) { return std::to_string(p.getColorListValColors().size()); },
       "2"},
      {LxParameter::TYPE_CHOICE, [](LxParameter& p) { p.setChoiceValIndex(1); },
       [](const LxParameter& p) { return p.getChoiceValString(); }, "b"},
      {LxParameter::TYPE_POINT_2D, [](LxParameter& p) { p.setPoint2DVal(3.0f, -4.0f); },
       [](const LxParameter& p) {
         return std::to_string(p.getPoint2DVal().x) + "," + std::to_string(p.getPoint2DVal().y);
       },
       std::to_string(3.0f) + "," + std::to_string(-4.0f)},
      {LxParameter::TYPE_IMAGE,
       [](LxParameter& p) {
         p.setImageVal(IntImage(5, 3, IntImage::INT_IMG_MONO, IntImage::INT_IMG_16));
       },
       [](const LxParameter& p) {
         return std::to_string(p.getImageVal().width) + "x" +
                std::to_string(p.getImageVal().height);
       },
       "5x3"},
  };
  for (const Case& k : cases) {
    LxParameter p = typedParam(k.type);
    // Guards the test itself: if the starting value already matched the expected text, a setter
    // that stored nothing would pass.
    ASSERT_NE(k.read(p), k.expected) << "type " << k.type;
    CallbackProbe probe;
    probe.attachTo(p, [&p, &k] { return k.read(p); });
    k.set(p);
    EXPECT_EQ(probe.calls, 1) << "type " << k.type;
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0], k.expected) << "type " << k.type;
    EXPECT_EQ(k.read(p), k.expected) << "type " << k.type;
  }

  // Setters work without a callback too.
  LxParameter quiet = intParam(0, 0, 1);
  quiet.setIntVal(9);
  EXPECT_EQ(quiet.getIntVal(), 9);
}

// Copy construction and copy assignment must both carry name, label, type, hint, hidden flag,
// tags, limits and callback.
TEST(LxParameterTest, CopiesCarryEveryFieldAndAreIndependent) {
  LxParameter source = intParam(3, 0, 10);
  source.displayHint = 2;
  source.hidden = true;
  source.tags = {"TagShowColorListLabel"};
  int firstCalls = 0;
  source.onChange = [&firstCalls] { ++firstCalls; };

  LxParameter constructed(source);
  // Assigning over an image parameter checks that assignment replaces both a value of another type
  // and its myType.
  LxParameter assigned = typedParam(LxParameter::TYPE_IMAGE);
  assigned = source;

  // Give the source another callback: the copies keep their own copy of the first one.
  int laterCalls = 0;
  source.onChange = [&laterCalls] { ++laterCalls; };

  int expectedFirstCalls = 0;
  // Each copy's setter runs the first callback once, so firstCalls rises by one per copy while the
  // source keeps 3.
  for (LxParameter* copy : {&constructed, &assigned}) {
    EXPECT_EQ(copy->name, "size");
    EXPECT_EQ(copy->label, "Size");
    EXPECT_EQ(copy->myType, LxParameter::TYPE_INT);
    EXPECT_EQ(copy->displayHint, 2);
    EXPECT_TRUE(copy->hidden);
    EXPECT_EQ(copy->tags, source.tags);
    EXPECT_EQ(copy->getIntValData().max, 10);

    copy->setIntVal(7);
    EXPECT_EQ(firstCalls, ++expectedFirstCalls);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(source.getIntVal(), 3);
  }
  // The source's new callback runs only for the source, and both copies keep 7.
  source.setIntVal(4);
  EXPECT_EQ(laterCalls, 1);
  EXPECT_EQ(constructed.getIntVal(), 7);
  EXPECT_EQ(assigned.getIntVal(), 7);
}

// An image held by a parameter owns its own pixel buffer, whether it was assigned, passed to
// setImageVal or copied with the parameter. Painting the original afterwards must leave every
// holder red.
TEST(LxParameterTest, ImageValueIsADeepCopy) {
  IntImage image(3, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const uint8_t red[4] = {255, 0, 0, 255};
  const uint8_t blue[4] = {0, 0, 255, 128};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, red);

  LxParameter p("pattern");
  p.value = image;  // replaces the bool held by a new parameter
  p.myType = LxParameter::TYPE_IMAGE;
  LxParameter set = typedParam(LxParameter::TYPE_IMAGE);
  set.setImageVal(image);
  LxParameter copied(p);

  // Only the original's pixel (1, 1) turns blue; each holder must still read red there.
  image.setPixel(1, 1, blue);
  for (const LxParameter* holder : {&p, &set, &copied}) {
    const IntImage& held = holder->getImageVal();
    ASSERT_EQ(held.width, 3);
    ASSERT_EQ(held.height, 2);
    EXPECT_NE(held.data, image.data);
    const uint8_t* pixel = held.data + held.sampleOffset(1, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(red, red + 4));
  }
  // Copying the parameter copies its image buffer too, not just the pointer.
  EXPECT_NE(p.getImageVal().data, copied.getImageVal().data);
}

// Each case holds one type and calls an accessor of another. The accessor's assertion on myType
// must stop the process, and the message must quote the asserted expression.
TEST(LxParameterDeathTest, TypedAccessToAnotherTypeStops) {
  struct Case {
    int32_t heldType;
    std::function<void(LxParameter&)> access;
    const char* expression;
  };
  const Case cases[] = {
      {LxParameter::TYPE_DOUBLE, [](LxParameter& p) { p.getIntVal(); }, "myType == TYPE_INT"},
      {LxParameter::TYPE_INT, [](LxParameter& p) { p.setDoubleVal(1.0); },
       "myType == TYPE_DOUBLE"},
      {0, [](LxParameter& p) { p.getBoolVal(); }, "myType == TYPE_BOOL"},
      {LxParameter::TYPE_COLOR, [](LxParameter& p) { p.getStringVal(); },
       "myType == TYPE_STRING"},
      {LxParameter::TYPE_STRING, [](LxParameter& p) { p.getColorVal(); },
       "myType == TYPE_COLOR"},
      {LxParameter::TYPE_CHOICE, [](LxParameter& p) { p.getColorListValColors(); },
       "myType == TYPE_COLOR_LIST"},
      {LxParameter::TYPE_COLOR_LIST, [](LxParameter& p) { p.getChoiceValString(); },
       "myType == TYPE_CHOICE"},
      {LxParameter::TYPE_IMAGE, [](LxParameter& p) { p.setPoint2DVal(0, 0); },
       "myType == TYPE_POINT_2D"},
      {LxParameter::TYPE_POINT_2D, [](LxParameter& p) { p.getImageVal(); },
       "myType == TYPE_IMAGE"},
  };
  for (const Case& k : cases) {
    // Type 0 is the untyped state that a newly constructed parameter already has.
    LxParameter p = k.heldType == 0 ? LxParameter("untyped") : typedParam(k.heldType);
    // The parentheses are escaped because EXPECT_DEATH matches the message as a regular
    // expression.
    EXPECT_DEATH(k.access(p), std::string("Assertion failed: \\(") + k.expression + "\\)")
        << k.expression;
  }
}
