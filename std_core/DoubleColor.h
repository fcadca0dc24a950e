#pragma once

// A colour of four doubles on 0..1 with straight alpha: the value of colour
// parameters and the fill and blend colour of image operations. Value-initialised
// to transparent black.
struct DoubleColor {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;

  DoubleColor() = default;
  DoubleColor(double red, double green, double blue, double alpha = 1.0)
      : r(red), g(green), b(blue), a(alpha) {}

  bool operator==(const DoubleColor& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  bool operator!=(const DoubleColor& o) const { return !(*this == o); }
};
