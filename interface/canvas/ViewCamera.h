#pragma once

#include <cstdint>

#include "std_core/MatrixOld.h"

// The canvas's view state: the view matrix from document to widget
// coordinates and the rectangles and limits that keep it usable. A plain value.
//
// The matrix is used as a 2-D affine map; its scale (view pixels per document
// pixel) is the length of its first column's 2-D part.
struct ViewCamera {
  // View pixels of the document kept inside the viewport when panning and
  // zooming.
  int32_t margin = 20;
  // Smallest displayed size, in view pixels, of the document's longer side.
  int32_t minDisplaySize = 10;
  // The viewport, in widget coordinates.
  float viewportX = 0.0f;
  float viewportY = 0.0f;
  float viewportWidth = 0.0f;
  float viewportHeight = 0.0f;
  // The document's rectangle x, y, width, height in document coordinates:
  // (0, 0, width, height) once a document is shown; empty before.
  float documentRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The view was last set by a fit; every zoom clears it.
  bool fitted = true;
  MatrixOld viewMatrix;

  // The view scale, sqrt(m0² + m1²).
  float scale() const;

  // Rebuilds the view so that documentRect fits (x, y, width, height) with
  // one uniform scale, centred:
  //   viewMatrix = T(x + w/2, y + h/2) · S(s) · T(-(dx + dw/2), -(dy + dh/2))
  // with s = w / dw when the document is relatively wider than the
  // rectangle, else h / dh. Nothing unless both rectangles have a positive
  // size (an empty document rectangle or a canvas smaller than its insets
  // would give a singular or mirrored view). Leaves `fitted` to the caller.
  void fitRect(float x, float y, float width, float height);

  // Scales the view by factor about the widget point (x, y), which keeps
  // showing the same document point:
  //   viewMatrix = T(x, y) · S(f) · T(-x, -y) · viewMatrix,
  // clears `fitted` and constrains when asked. A factor that is not finite
  // and positive changes nothing.
  void zoomAroundPoint(bool constrain, float factor, float x, float y);

  // Pans the view back until at least `margin` view pixels of the document
  // lie inside the viewport on each axis (0 when the viewport is smaller than
  // the margin), then applies at most one zoom limit, without another pan:
  // one document pixel no wider than the viewport, else no taller than it,
  // else the larger displayed side at least minDisplaySize (1 for a document
  // smaller than that). The limits need a positive viewport and displayed
  // rectangle.
  void constrain();

  // The document rectangle mapped through the view: left and top the smaller
  // coordinates of its two mapped corners, width and height their absolute
  // differences.
  struct DisplayedRect {
    float left, top, width, height;
  };
  DisplayedRect displayedRect() const;
};
