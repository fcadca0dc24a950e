#pragma once
// The frame rates a document keeps. Every rate that comes from outside (a
// project file's rate or duration, an opened GIF's delays) is held to this
// range, so that a document saved and opened again keeps its rate.

#include <algorithm>

constexpr float kMinFramesPerSecond = 0.01f;
// A rate stays finite: a tiny duration would give an unbounded one, written
// back as "inf".
constexpr float kMaxFramesPerSecond = 1000.0f;

inline float clampedFramesPerSecond(float rate) {
  return std::min(std::max(rate, kMinFramesPerSecond), kMaxFramesPerSecond);
}
