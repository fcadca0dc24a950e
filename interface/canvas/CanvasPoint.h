#pragma once

// A point in canvas (widget) coordinates, as the tools keep their outlines
// and handles.
struct CanvasPoint {
  float x = 0.0f;
  float y = 0.0f;
};
