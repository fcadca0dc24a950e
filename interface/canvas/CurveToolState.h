#pragma once

#include <cstdint>

// What a press of the curve tool will do, as the last pointer move found it.
enum CurveToolState : int32_t {
  // One end node of an open curve is selected and nothing is under the
  // pointer: a press appends a node there.
  CURVE_EXTEND = 0,
  // Something is under the pointer or selected: a press selects or grabs it.
  CURVE_EDIT = 1,
  // As CURVE_EXTEND, but another open end node is under the pointer: a press
  // closes the curve or joins the two.
  CURVE_CONNECT = 3,
  // Nothing is under the pointer but a curve passes near it: a press inserts
  // a node there.
  CURVE_SPLIT = 4,
  // Nothing selected, nothing under the pointer: a press starts a curve.
  CURVE_NEW = 5,
};
