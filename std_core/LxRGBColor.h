#pragma once

// A colour of four floats on the 0..255 scale; opaque black by default.
// Palette entries, colour-chooser values and colour-picker arguments.
struct LxRGBColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 255.0f;

  LxRGBColor() = default;
  LxRGBColor(float red, float green, float blue, float alpha = 255.0f)
      : r(red), g(green), b(blue), a(alpha) {}

  bool operator==(const LxRGBColor& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  bool operator!=(const LxRGBColor& o) const { return !(*this == o); }
};
