#pragma once

// A position of two floats. The holder says which coordinates it is in:
// document pixels for stroke points, canvas widget pixels for outlines,
// frame-image pixels for vector shapes.
struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const FloatPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const FloatPoint& o) const { return !(*this == o); }
};
