#include "interface/canvas/ViewCamera.h"

#include <algorithm>
#include <cmath>

namespace {

MatrixOld translation(float x, float y) {
  MatrixOld m;
  m.m[12] = x;
  m.m[13] = y;
  return m;
}

// The fit scales x and y only; a zoom scales the third axis too, which no
// 2-D reader of the view looks at.
MatrixOld scaling(float sx, float sy, float sz) {
  MatrixOld m;
  m.m[0] = sx;
  m.m[5] = sy;
  m.m[10] = sz;
  return m;
}

}  // namespace

float ViewCamera::scale() const {
  return std::sqrt(viewMatrix.m[0] * viewMatrix.m[0] + viewMatrix.m[1] * viewMatrix.m[1]);
}

void ViewCamera::fitRect(float x, float y, float width, float height) {
  const float dx = documentRect[0], dy = documentRect[1];
  const float dw = documentRect[2], dh = documentRect[3];
  if (!(width > 0.0f && height > 0.0f && dw > 0.0f && dh > 0.0f)) return;
  const float aspect = dw / dh;
  const float fittedWidth = aspect > width / height ? width : aspect * height;
  const float s = fittedWidth / dw;
  MatrixOld view = translation(x + width / 2.0f, y + height / 2.0f);
  view.multiply(scaling(s, s, 1.0f));
  view.multiply(translation(-(dx + dw / 2.0f), -(dy + dh / 2.0f)));
  viewMatrix = view;
}

void ViewCamera::zoomAroundPoint(bool constrainAfter, float factor, float x, float y) {
  if (!(std::isfinite(factor) && factor > 0.0f)) return;
  MatrixOld view = translation(x, y);
  view.multiply(scaling(factor, factor, factor));
  view.multiply(translation(-x, -y));
  view.multiply(viewMatrix);
  viewMatrix = view;
  fitted = false;
  if (constrainAfter) constrain();
}

ViewCamera::DisplayedRect ViewCamera::displayedRect() const {
  const MatrixPoint a = viewMatrix.mapPoint(documentRect[0], documentRect[1], 0.0f);
  const MatrixPoint b = viewMatrix.mapPoint(documentRect[0] + documentRect[2],
                                            documentRect[1] + documentRect[3], 0.0f);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

namespace {

// How far to move a displayed span [start, start + size] so that it reaches
// at least into [innerStart, innerEnd]: up to the inner start when it ends
// before it, back to the inner end when it begins after it, else 0.
float shiftInto(float start, float size, float innerStart, float innerEnd) {
  if (start + size < innerStart) return innerStart - (start + size);
  if (start > innerEnd) return innerEnd - start;
  return 0.0f;
}

}  // namespace

void ViewCamera::constrain() {
  DisplayedRect shown = displayedRect();
  const float e = viewportWidth >= float(margin) && viewportHeight >= float(margin)
                      ? float(margin)
                      : 0.0f;
  const float shiftX = shiftInto(shown.left, shown.width, viewportX + e,
                                 viewportX + viewportWidth - e);
  const float shiftY = shiftInto(shown.top, shown.height, viewportY + e,
                                 viewportY + viewportHeight - e);
  if (shiftX != 0.0f || shiftY != 0.0f) {
    MatrixOld view = translation(shiftX, shiftY);
    view.multiply(viewMatrix);
    viewMatrix = view;
    shown = displayedRect();
  }

  // The limits divide by the viewport and the displayed sizes.
  const float dw = documentRect[2], dh = documentRect[3];
  if (!(viewportWidth > 0.0f && viewportHeight > 0.0f && shown.width > 0.0f &&
        shown.height > 0.0f && dw > 0.0f && dh > 0.0f))
    return;
  const float centreX = viewportX + viewportWidth / 2.0f;
  const float centreY = viewportY + viewportHeight / 2.0f;
  const float scaleX = shown.width / dw;
  const float scaleY = shown.height / dh;
  if (scaleX > viewportWidth) {
    zoomAroundPoint(false, viewportWidth / scaleX, centreX, centreY);
  } else if (scaleY > viewportHeight) {
    zoomAroundPoint(false, viewportHeight / scaleY, centreX, centreY);
  } else {
    const float least = dw < float(minDisplaySize) || dh < float(minDisplaySize)
                            ? 1.0f
                            : float(minDisplaySize);
    if (shown.width < least && shown.height < least)
      zoomAroundPoint(false, least / std::max(shown.width, shown.height),
                      shown.left + shown.width / 2.0f, shown.top + shown.height / 2.0f);
  }
}
