/*
 * Tests ImageEffect's keyframe handling through StubEffect: reading a parameter's value at any
 * frame, adding and removing keyframes, finding the keyframe in force, looking parameters up by
 * name or index, and creating or copying effects. Most tests either write straight into
 * effect.keyframes or call setKeyframe. They then read values back with getParamAtFrame, turn them
 * into text with describe, and compare that text with tables. The tables expect ints, doubles,
 * colours, colour lists and points to blend between neighbouring keyframes. They expect bools,
 * choices, strings and images to switch at the later keyframe. The stub's changes counter shows
 * how many reads went through interpolation.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/ImageEffect.h"
#include "support/StubEffect.h"

using qbtest::StubEffect;

namespace {

// %.9g drops trailing zeros, so 1.0 prints as "1". It also keeps enough digits to show float
// rounding: 0.7f prints as "0.699999988".
std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Alpha is always printed, so DoubleColor(1, 0, 0) appears as "1,0,0,1" in the tables.
std::string colorText(const DoubleColor& c) {
  return number(c.r) + "," + number(c.g) + "," + number(c.b) + "," + number(c.a);
}

// A parameter's value as text, so that one table covers every type.
std::string describe(const LxParameter& p) {
  // Any type not listed here, including the type 0 of a default-constructed parameter, reads as
  // "untyped".
  switch (p.myType) {
    case LxParameter::TYPE_BOOL:
      return p.getBoolVal() ? "true" : "false";
    case LxParameter::TYPE_INT:
      return std::to_string(p.getIntVal());
    case LxParameter::TYPE_DOUBLE:
      return number(p.getDoubleVal());
    case LxParameter::TYPE_STRING:
      return p.getStringVal();
    case LxParameter::TYPE_COLOR:
      return colorText(p.getColorVal());
    case LxParameter::TYPE_COLOR_LIST: {
      std::string text = "[";
      // Every colour, including the last, is followed by ';', so an empty list reads as "[]".
      for (const DoubleColor& c : p.getColorListValColors()) text += colorText(c) + ";";
      return text + "]";
    }
    case LxParameter::TYPE_CHOICE:
      return std::to_string(p.getChoiceValIndex());
    case LxParameter::TYPE_POINT_2D:
      return number(p.getPoint2DVal().x) + "," + number(p.getPoint2DVal().y);
    case LxParameter::TYPE_IMAGE:
      // Images are compared by size only, written as width x height.
      return std::to_string(p.getImageVal().width) + "x" + std::to_string(p.getImageVal().height);
    default:
      return "untyped";
  }
}

using Setter = std::function<void(LxParameter&)>;

// These wrap a typed setter in a closure that captures by value, so cases of different types fit
// in one table and outlive the call that built them.
Setter intValue(int32_t v) {
  return [v](LxParameter& p) { p.setIntVal(v); };
}
Setter doubleValue(double v) {
  return [v](LxParameter& p) { p.setDoubleVal(v); };
}
Setter colorsValue(std::vector<DoubleColor> colors) {
  return [colors](LxParameter& p) { p.setColorListValColors(colors); };
}

// Keyframes of one parameter: keyframe 0 takes the first value (its frame may
// be moved), every other entry becomes a keyframe added at its frame.
void keyParameter(StubEffect& effect, int param, const std::vector<std::pair<int32_t, Setter>>& keys) {
  // The effect already holds keyframe 0, so the first entry edits it instead of adding one.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == 0) {
      keys[0].second(effect.keyframes[0].params[static_cast<size_t>(param)]);
      // The frame is set after the value, which lets a case start keyframe 0 at INT_MIN or at 3.
      effect.keyframes[0].frame = keys[0].first;
      continue;
    }
    // The new keyframe is taken to be the last one, which holds only while keys are listed in
    // rising frame order.
    effect.setKeyframe(keys[i].first, true, {});
    keys[i].second(effect.keyframes.back().params[static_cast<size_t>(param)]);
  }
}

// One table row: a trace label, the index of the parameter under test, its keyframes, and
// frame/text pairs expected from getParamAtFrame.
struct InterpolationCase {
  const char* what;
  int param;
  std::vector<std::pair<int32_t, Setter>> keys;
  std::vector<std::pair<int32_t, std::string>> expected;  // frame -> value
};

}  // namespace

TEST(ImageEffectTest, ValuesAtFramesFollowTheKeyframes) {
  const DoubleColor red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
  // Worked rows: ints round halves up, so 1.5 becomes 2 and -3.5 becomes -3. INT_MAX to INT_MIN
  // meet at -0.5, which gives 0. Colour lists pair colours by index and keep the shorter length,
  // so red/blue gives 0.5,0,0.5 and green/red gives 0.5,0.5,0. An untouched image parameter is
  // 1x1.
  const std::vector<InterpolationCase> cases = {
      {"only keyframe 0", StubEffect::AMOUNT, {{0, doubleValue(0.25)}},
       {{-1, "0.25"}, {0, "0.25"}, {7, "0.25"}, {INT_MAX, "0.25"}, {INT_MIN, "0.25"}}},
      {"doubles 0 to 1 over 10 frames", StubEffect::AMOUNT,
       {{0, doubleValue(0.0)}, {10, doubleValue(1.0)}},
       {{-1, "0"}, {5, "0.5"}, {10, "1"}, {11, "1"}, {1000, "1"}}},
      {"integers 0 to 3: 1.5 rounds up", StubEffect::COUNT, {{0, intValue(0)}, {2, intValue(3)}},
       {{1, "2"}, {2, "3"}}},
      {"equal negative integers", StubEffect::COUNT, {{0, intValue(-4)}, {2, intValue(-4)}},
       {{1, "-4"}}},
      {"-4 to -3: the half rounds up", StubEffect::COUNT, {{0, intValue(-4)}, {2, intValue(-3)}},
       {{1, "-3"}}},
      {"limits are not applied", StubEffect::COUNT, {{0, intValue(60)}, {2, intValue(100)}},
       {{1, "80"}}},
      {"extreme integers saturate", StubEffect::COUNT,
       {{0, intValue(INT_MAX)}, {2, intValue(INT_MAX)}, {4, intValue(INT_MIN)}, {6, intValue(INT_MIN)}},
       {{1, std::to_string(INT_MAX)}, {3, "0"}, {5, std::to_string(INT_MIN)}}},
      {"keyframes at the extreme frames", StubEffect::AMOUNT,
       {{INT_MIN, doubleValue(0.0)}, {INT_MAX, doubleValue(1.0)}},
       {{INT_MIN, "0"}, {0, "0.5"}, {INT_MAX, "1"}}},
      {"keyframe 0 moved later rules the frames before it", StubEffect::AMOUNT,
       {{3, doubleValue(0.75)}}, {{-1, "0.75"}, {0, "0.75"}, {2, "0.75"}, {9, "0.75"}}},
      {"colour", StubEffect::TINT,
       {{0, [](LxParameter& p) { p.value = DoubleColor(0, 0, 0, 1); }},
        {10, [](LxParameter& p) { p.value = DoubleColor(1, 0.5, 0, 0); }}},
       {{5, "0.5,0.25,0,0.5"}, {10, "1,0.5,0,0"}}},
      {"colour lists of 3 and 2", StubEffect::COLORS,
       {{0, colorsValue({red, green, blue})}, {10, colorsValue({blue, red})}},
       {{0, "[1,0,0,1;0,1,0,1;0,0,1,1;]"}, {5, "[0.5,0,0.5,1;0.5,0.5,0,1;]"}, {10, "[0,0,1,1;1,0,0,1;]"}}},
      {"empty colour list against two", StubEffect::COLORS,
       {{0, colorsValue({})}, {10, colorsValue({blue, red})}},
       {{0, "[]"}, {5, "[]"}, {10, "[0,0,1,1;1,0,0,1;]"}}},
      {"point", StubEffect::OFFSET,
       {{0, [](LxParameter& p) { p.setPoint2DVal(0, 0); }},
        {4, [](LxParameter& p) { p.setPoint2DVal(2, -4); }}},
       {{1, "0.5,-1"}, {4, "2,-4"}}},
      {"choice switches at the later keyframe", StubEffect::MODE,
       {{0, [](LxParameter& p) { p.setChoiceValIndex(0); }},
        {10, [](LxParameter& p) { p.setChoiceValIndex(2); }}},
       {{9, "0"}, {10, "2"}}},
      {"bool switches at the later keyframe", StubEffect::FLAG,
       {{0, [](LxParameter& p) { p.setBoolVal(false); }},
        {10, [](LxParameter& p) { p.setBoolVal(true); }}},
       {{-1, "false"}, {9, "false"}, {10, "true"}}},
      {"string steps", StubEffect::TEXT,
       {{0, [](LxParameter& p) { p.value = std::string("a"); }},
        {10, [](LxParameter& p) { p.value = std::string("b"); }}},
       {{9, "a"}, {10, "b"}}},
      {"image steps", StubEffect::PATTERN,
       {{0, [](LxParameter&) {}},
        {10, [](LxParameter& p) { p.setImageVal(IntImage(2, 3, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8)); }}},
       {{9, "1x1"}, {10, "2x3"}}},
  };
  // Each case gets a fresh effect, so keyframes from one row never leak into the next.
  for (const InterpolationCase& c : cases) {
    SCOPED_TRACE(c.what);
    StubEffect effect;
    keyParameter(effect, c.param, c.keys);
    for (const auto& [frame, value] : c.expected) {
      // The frame is streamed with the failure, so a mismatch names the frame as well as the case.
      EXPECT_EQ(describe(effect.getParamAtFrame(c.param, frame)), value) << "frame " << frame;
    }
  }
}

// Only the types that blend should touch the changes counter, and only once per read. Step types,
// frames on a keyframe and frames outside the keyed range should leave it at 0.
TEST(ImageEffectTest, InterpolatedReadsRunOnChangeOnce) {
  StubEffect effect;
  effect.setKeyframe(10, true, {});
  // The reference stays valid because no keyframe is added or removed after this point.
  std::vector<LxParameter>& later = effect.keyframes[1].params;
  later[StubEffect::FLAG].setBoolVal(true);
  later[StubEffect::COUNT].setIntVal(20);
  later[StubEffect::AMOUNT].setDoubleVal(1.0);
  later[StubEffect::TEXT].value = std::string("b");
  later[StubEffect::TINT].value = DoubleColor(1, 1, 1, 1);
  later[StubEffect::COLORS].setColorListValColors({DoubleColor(1, 1, 1)});
  later[StubEffect::MODE].setChoiceValIndex(1);
  later[StubEffect::OFFSET].setPoint2DVal(1, 1);

  const std::vector<std::pair<int, int>> callsAtFrame5 = {
      {StubEffect::FLAG, 0},  {StubEffect::COUNT, 1}, {StubEffect::AMOUNT, 1},
      {StubEffect::TEXT, 0},  {StubEffect::TINT, 1},  {StubEffect::COLORS, 1},
      {StubEffect::MODE, 0},  {StubEffect::OFFSET, 1}, {StubEffect::PATTERN, 0}};
  for (const auto& [param, calls] : callsAtFrame5) {
    SCOPED_TRACE(param);
    *effect.changes = 0;
    // Frame 5 lies halfway between keyframe 0 and the keyframe at 10.
    effect.getParamAtFrame(param, 5);
    EXPECT_EQ(*effect.changes, calls);
    // At and after the later keyframe, and before keyframe 0: no interpolation.
    *effect.changes = 0;
    effect.getParamAtFrame(param, 10);
    effect.getParamAtFrame(param, 50);
    effect.getParamAtFrame(param, -1);
    effect.getParamAtFrame(param, 0);
    EXPECT_EQ(*effect.changes, 0);
  }

  // An effect with only keyframe 0 never interpolates, even when every parameter is read at once.
  StubEffect single;
  *single.changes = 0;
  for (int32_t frame : {-1, 0, 3, INT_MAX}) single.getParamsAtFrame(frame);
  EXPECT_EQ(*single.changes, 0);
}

// A key switched on at keyframe 0's own frame and then off leaves just keyframe 0.
TEST(ImageEffectTest, SetKeyframeAddsAndRemoves) {
  StubEffect effect;
  effect.setKeyframe(0, true, {});
  effect.setKeyframe(0, false, {});
  EXPECT_EQ(effect.keyframes.size(), 1u);

  // On then off at a frame without keyframes restores the list.
  effect.keyframes[0].params[StubEffect::AMOUNT].setDoubleVal(0.0);
  effect.setKeyframe(10, true, {});
  effect.keyframes[1].params[StubEffect::AMOUNT].setDoubleVal(1.0);
  // Keyframe 1 is disabled so that the next block can show that a new key copies the flag in force
  // at its frame, not the flag of the next keyframe.
  effect.keyframes[1].enabled = false;
  // Adding and removing at 5, where no keyframe exists, must leave the frames 0 and 10 untouched.
  effect.setKeyframe(5, true, {});
  effect.setKeyframe(5, false, {});
  ASSERT_EQ(effect.keyframes.size(), 2u);
  EXPECT_EQ(effect.keyframes[0].frame, 0);
  EXPECT_EQ(effect.keyframes[1].frame, 10);

  // A key added between two keeps every value seen there; it takes the
  // enabled flag of the keyframe in force.
  std::vector<std::string> before;
  // AMOUNT runs from 0 at frame 0 to 1 at frame 10, so it reads 0.7 at frame 7.
  for (const LxParameter& p : effect.getParamsAtFrame(7)) before.push_back(describe(p));
  effect.setKeyframe(7, true, {});
  ASSERT_EQ(effect.keyframes.size(), 3u);
  EXPECT_EQ(effect.keyframes[1].frame, 7);
  // Keyframe 0 is in force at frame 7 and is enabled, so the new key is enabled even though
  // keyframe 1 is not.
  EXPECT_TRUE(effect.keyframes[1].enabled);
  // The stored value is 0.7 at float precision.
  EXPECT_EQ(describe(effect.keyframes[1].params[StubEffect::AMOUNT]), "0.699999988");
  for (int i = 0; i < StubEffect::PARAM_COUNT; ++i) {
    EXPECT_EQ(describe(effect.getParamAtFrame(i, 7)), before[static_cast<size_t>(i)]) << i;
  }
  // Off removes every keyframe at the frame, never keyframe 0, whatever its frame.
  effect.keyframes[0].frame = 7;
  effect.setKeyframe(7, false, {});
  ASSERT_EQ(effect.keyframes.size(), 2u);
  EXPECT_EQ(effect.keyframes[0].frame, 7);
}

// Supplied values are matched to parameters by index. One of the same type replaces the parameter
// whole, name included. One of a different type is ignored.
TEST(ImageEffectTest, SetKeyframeTakesSameTypedValuesWhole) {
  StubEffect effect;
  // Only three values are given, yet the added keyframe still gets every parameter. The rest, such
  // as TEXT, take the value seen at frame 3.
  std::vector<LxParameter> values(3, LxParameter("x"));
  values[StubEffect::FLAG].value = true;  // bool for a bool: taken
  values[StubEffect::FLAG].myType = LxParameter::TYPE_BOOL;
  values[StubEffect::COUNT] = LxParameter("other", "Other");  // int for an int: taken whole
  values[StubEffect::COUNT].value = IntValData{9, false, false, 0, 0};
  values[StubEffect::COUNT].myType = LxParameter::TYPE_INT;
  values[StubEffect::AMOUNT].value = IntValData{5};  // int for a double: ignored
  values[StubEffect::AMOUNT].myType = LxParameter::TYPE_INT;
  effect.setKeyframe(3, true, values);

  ASSERT_EQ(effect.keyframes.size(), 2u);
  const std::vector<LxParameter>& added = effect.keyframes[1].params;
  ASSERT_EQ(added.size(), static_cast<size_t>(StubEffect::PARAM_COUNT));
  EXPECT_TRUE(added[StubEffect::FLAG].getBoolVal());
  EXPECT_EQ(added[StubEffect::COUNT].name, "other");
  EXPECT_EQ(added[StubEffect::COUNT].getIntVal(), 9);
  EXPECT_EQ(added[StubEffect::AMOUNT].name, "amount");
  EXPECT_EQ(added[StubEffect::AMOUNT].getDoubleVal(), 0.0);
  EXPECT_EQ(added[StubEffect::TEXT].getStringVal(), "a");
}

// With two keyframes at frame 5, the later one (index 2) is in force from 5 on, so its disabled
// flag rules every frame from 5 up to INT_MAX.
TEST(ImageEffectTest, KeyframeInForce) {
  StubEffect effect;
  effect.setKeyframe(5, true, {});
  effect.setKeyframe(5, true, {});  // a second keyframe at the same frame
  ASSERT_EQ(effect.keyframes.size(), 3u);
  effect.keyframes[2].enabled = false;
  const std::vector<std::pair<int32_t, int>> cases = {
      {INT_MIN, 0}, {-1, 0}, {0, 0}, {4, 0}, {5, 2}, {100, 2}, {INT_MAX, 2}};
  for (const auto& [frame, index] : cases) {
    EXPECT_EQ(effect.keyframeIndexAtFrame(frame), index) << frame;
    EXPECT_EQ(effect.isEnabledAtFrame(frame), index != 2) << frame;
  }
  // Keyframe 0 also rules the frames before its own.
  effect.keyframes[0].frame = 3;
  EXPECT_EQ(effect.keyframeIndexAtFrame(1), 0);
}

// Pointer lookups return the stored parameter of the keyframe in force. Value lookups by name
// interpolate.
TEST(ImageEffectTest, LookupsByKeyAndIndex) {
  StubEffect effect;
  effect.setKeyframe(10, true, {});
  effect.keyframes[1].params[StubEffect::COUNT].setIntVal(40);

  LxParameter* atNine = effect.getParamPointerAtFrame("count", 9);
  LxParameter* atTen = effect.getParamPointerAtFrame("count", 10);
  EXPECT_EQ(atNine, &effect.keyframes[0].params[StubEffect::COUNT]);
  EXPECT_EQ(atTen, &effect.keyframes[1].params[StubEffect::COUNT]);
  EXPECT_EQ(effect.getParamPointerAtFrame("count", -1), atNine);
  // Frame 5 is halfway to the 40 stored at frame 10, so this is the midpoint of keyframe 0's count
  // and 40.
  EXPECT_EQ(effect.getParamAtFrameByName("count", 5).getIntVal(), 22);

  // Lookups by name and by index list one pointer per keyframe, in keyframe order.
  const std::vector<LxParameter*> byName = effect.getParamPointersByName("count");
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName[0], atNine);
  EXPECT_EQ(byName[1], atTen);
  EXPECT_EQ(effect.getParamPointersByIndex(StubEffect::COUNT), byName);

  // Unknown keys (compared byte for byte) and indices.
  for (const char* key : {"nope", "Count", "count ", ""}) {
    SCOPED_TRACE(key);
    // An unknown name yields a default parameter named and labelled "Parameter" with type 0, a
    // null pointer and empty lists.
    const LxParameter unknown = effect.getParamAtFrameByName(key, 0);
    EXPECT_EQ(unknown.name, "Parameter");
    EXPECT_EQ(unknown.label, "Parameter");
    EXPECT_EQ(unknown.myType, 0);
    EXPECT_EQ(effect.getParamPointerAtFrame(key, 0), nullptr);
    EXPECT_TRUE(effect.getParamPointersByName(key).empty());
  }
  EXPECT_TRUE(effect.getParamPointersByIndex(StubEffect::PARAM_COUNT).empty());
  EXPECT_TRUE(effect.getParamPointersByIndex(-1).empty());
  // A keyframe lacking the index is skipped.
  effect.keyframes[1].params.pop_back();
  EXPECT_EQ(effect.getParamPointersByIndex(StubEffect::PATTERN).size(), 1u);
}

// Reading an index past the last parameter must trip an assertion instead of returning anything.
TEST(ImageEffectDeathTest, IndexBeyondTheParametersStops) {
  StubEffect effect;
  EXPECT_DEATH(effect.getParamAtFrame(StubEffect::PARAM_COUNT, 0), "Assertion failed");
}

TEST(ImageEffectTest, CreateNewAndCopy) {
  // Keyframe 0 starts disabled here, which createNew is expected to carry over.
  StubEffect effect(false);
  effect.setKeyframe(4, true, {});
  effect.keyframes[1].enabled = true;
  effect.keyframes[1].params[StubEffect::TEXT].value = std::string("later");
  effect.version = 3;
  effect.collapsed = true;

  // createNew: a default instance with the enabled flag in force at frame 0.
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  EXPECT_EQ(fresh->keyframes.size(), 1u);
  EXPECT_FALSE(fresh->keyframes[0].enabled);
  EXPECT_EQ(fresh->version, 1);
  EXPECT_FALSE(fresh->collapsed);

  // The copy keeps every keyframe along with version and collapsed, and keeps the enabled flags
  // per frame.
  std::unique_ptr<ImageEffect> copy(copyEffect(effect));
  ASSERT_EQ(copy->keyframes.size(), 2u);
  EXPECT_EQ(copy->keyframes[1].frame, 4);
  EXPECT_EQ(copy->getParamAtFrameByName("text", 4).getStringVal(), "later");
  EXPECT_EQ(copy->version, 3);
  EXPECT_TRUE(copy->collapsed);
  EXPECT_FALSE(copy->isEnabledAtFrame(0));
  EXPECT_TRUE(copy->isEnabledAtFrame(4));
}

TEST(ImageEffectTest, BaseOperations) {
  StubEffect effect;
  EXPECT_EQ(effect.getVersion(), 1);
  effect.setVersion(2);
  EXPECT_EQ(effect.getVersion(), 2);
  std::vector<std::string> types;
  // wantsFile answers false with or without a list and leaves a given list empty.
  EXPECT_FALSE(effect.wantsFile(&types));
  EXPECT_FALSE(effect.wantsFile(nullptr));
  EXPECT_TRUE(types.empty());
  EXPECT_EQ(effect.unusedQuery(), 0);
  EXPECT_EQ(effect.getFrameTransforms(EffectApplyParameters()).count, 0);
  // The builders typed the parameters and kept their display hints.
  EXPECT_EQ(effect.keyframes[0].params[StubEffect::COUNT].displayHint, 2);
  EXPECT_EQ(effect.keyframes[0].params[StubEffect::COLORS].getColorListValData().minCount, 3);
  EXPECT_EQ(effect.keyframes[0].params[StubEffect::MODE].getChoiceValString(), "one");
  EXPECT_EQ(effect.parameterCount(), StubEffect::PARAM_COUNT);
}
