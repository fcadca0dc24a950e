#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

#include "document/VectorShape.h"
#include "interface/canvas/CurveGeometry.h"
#include "interface/canvas/CurveNodeRef.h"
#include "interface/canvas/CurveToolState.h"

// What the curve tool draws over the canvas, as a list of primitives worked
// out from its state; painting only draws the list.
//
// Per curve (in widget coordinates), in order: the curve line (not while
// dragging), then per node its marker and its visible handles (a line from
// the node and a small circle). Then the split marker and the preview of the
// next click. Each primitive carries its pen and fill: the outline pen
// (accent colour) or the active pen (red); no fill, the plain fill (white) or
// the selected fill (red).

enum class CurveOverlayPen : uint8_t { Outline, Active };
enum class CurveOverlayFill : uint8_t { None, Plain, Selected };
enum class CurveOverlayShape : uint8_t {
  CurveLine,  // the whole line of overlay curve `curve`, starting at p[0]
  Line,       // p[0] to p[1]
  Cubic,      // from p[0] with controls p[1], p[2] to p[3]
  Circle,     // centre p[0], radius `size`
  Square,     // top-left p[0] (whole pixels), side `size`
};

struct CurveOverlayItem {
  CurveOverlayShape shape = CurveOverlayShape::Line;
  CurveOverlayPen pen = CurveOverlayPen::Outline;
  CurveOverlayFill fill = CurveOverlayFill::None;
  int64_t curve = -1;
  VectorPoint p[4];
  float size = 0.0f;
  // The pixels it may touch: its points' box widened by what the pen and
  // antialiasing add (2 pixels).
  QRect box;

  bool operator==(const CurveOverlayItem& o) const;
  bool operator!=(const CurveOverlayItem& o) const { return !(*this == o); }
};

// The tool state the drawing reads.
struct CurveOverlayState {
  const std::vector<VectorCurve>* curves = nullptr;  // widget coordinates
  const std::vector<CurveNodeRef>* selection = nullptr;
  CurveToolState state = CURVE_NEW;
  int64_t activeIndex = -1;
  int64_t activeCurve = -1;
  int64_t splitCurve = -1;
  float splitParameter = 0.0f;
  bool dragging = false;
  QPointF mousePos;
  float nodeRadius = 5.0f;
  float handleRadius = 3.5f;
  // The widget: primitives entirely outside it (grown by 16 pixels) draw
  // nothing and are left out.
  QRect area;
};

// Every primitive, in drawing order. A curve without nodes draws nothing;
// indices that name nothing (after an undo) draw nothing. Primitives beyond
// +-2^24 widget pixels are left out (the rasteriser's fixed point cannot
// hold them), as are those outside the area.
std::vector<CurveOverlayItem> curveOverlayItems(const CurveOverlayState& s);

// The primitives a pointer move without a button can change: the active
// item's marker or handle circle, the split marker, the preview. Two of these
// lists, before and after a move, differ exactly where the full lists do.
std::vector<CurveOverlayItem> curveOverlayHoverItems(const CurveOverlayState& s);

// The union of the boxes of the primitives of either list that the other
// does not hold.
QRect changedOverlayBox(const std::vector<CurveOverlayItem>& before,
                        const std::vector<CurveOverlayItem>& after);
