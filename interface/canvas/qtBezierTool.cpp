/*
 * Implements the Curve Tool, which edits the Bézier curves of the current frame of a vector layer,
 * and paints its markers over the canvas. A hover (hover, findActiveItem, searchSplit) finds the
 * node or handle under the pointer and sets state to the action the next press would take. A press
 * pushes a vector undo step and carries out that action: start, extend, connect or split a curve,
 * or change the selection. A left drag then moves the active item, and the context menus edit or
 * copy the item they were opened on. selection, activeIndex/activeCurve, state and mouseShapePos
 * are shared by all these steps; activeIndex numbers node i of an n-node curve as i, its in-handle
 * as n + i and its out-handle as 2n + i. updateOverlay copies the curves into widget coordinates,
 * and paintOverlay draws the items built from that copy.
 */
#include "interface/canvas/qtBezierTool.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "document/undo/LayerUndoRecording.h"
#include "interface/canvas/CurveCommands.h"
#include "interface/canvas/CurveGeometry.h"
#include "interface/canvas/ToolMessage.h"
#include "interface/widgets/StyleSheets.h"

namespace {

const char* const kNotVectorLayerMessage =
    "You can only use the Curve Tool in vector layers. Please choose a vector layer or create one "
    "from the Edit menu or the button in the layers window.";
const char* const kReferenceLayerMessage =
    "You can't use the Curve Tool in reference layers. Please make the layer not a reference "
    "layer or choose another layer.";

// Equality, not a bit test: Shift held together with Ctrl or Alt does not count.
bool exactlyShift(const QMouseEvent* event) { return event->modifiers() == Qt::ShiftModifier; }

bool finitePoint(const VectorPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A valid index into shape.curves; negative values such as the -1 of "nothing active" fail.
bool curveExists(const VectorShape& shape, int64_t curve) {
  return curve >= 0 && curve < static_cast<int64_t>(shape.curves.size());
}

// Does no bounds check: callers must first check the curve with curveExists.
int64_t nodeCount(const VectorShape& shape, int64_t curve) {
  return static_cast<int64_t>(shape.curves[static_cast<size_t>(curve)].nodes.size());
}

// Whether node i of curve c exists and is an end of an open curve (a curve
// of fewer than 2 nodes counts as open).
bool isOpenEnd(const VectorShape& shape, int64_t i, int64_t c) {
  // A closed curve of 2 or more nodes has no ends. On a one-node curve, node 0 is both its first
  // and its last node.
  if (!curveExists(shape, c)) return false;
  const VectorCurve& curve = shape.curves[static_cast<size_t>(c)];
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  if (i < 0 || i >= n) return false;
  return (!curve.isClosed || n < 2) && (i == 0 || i == n - 1);
}

// The node a selection entry names, or null when it no longer exists.
VectorNode* selectedNode(VectorShape& shape, const CurveNodeRef& ref) {
  // Selection entries are plain indices, so they go stale when nodes or curves are removed; this
  // lookup turns a stale entry into null instead of reading out of range.
  if (!curveExists(shape, ref.curve)) return nullptr;
  VectorCurve& curve = shape.curves[static_cast<size_t>(ref.curve)];
  if (ref.node < 0 || ref.node >= static_cast<int64_t>(curve.nodes.size())) return nullptr;
  return &curve.nodes[static_cast<size_t>(ref.node)];
}

// Shifts the handles along with the node, so the shape of the segments on either side is kept.
void moveNodeBy(VectorNode& node, float dx, float dy) {
  node.pos = VectorPoint{node.pos.x + dx, node.pos.y + dy};
  node.inHandle = VectorPoint{node.inHandle.x + dx, node.inHandle.y + dy};
  node.outHandle = VectorPoint{node.outHandle.x + dx, node.outHandle.y + dy};
}

// Whether q can come within radius of a curve: every point evaluated on it
// (t within 0..1) lies in the box of its control points, up to float
// rounding, which the relative margin covers.
bool nearCurveBox(const VectorCurve& curve, const VectorPoint& q, float radius) {
  // Example: a box from 0 to 100, q = (105, 50) and radius 3 give magnitude 105 and a margin of
  // about 3.001. Since 105 > 103.001, the curve is skipped without a nearest-point search.
  const CurveBox box = curveControlBox(curve);
  const float x0 = box.minX, y0 = box.minY, x1 = box.maxX, y1 = box.maxY;
  const float magnitude = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1),
                                    std::fabs(q.x), std::fabs(q.y), radius});
  const float margin = radius + 1e-5f * magnitude;
  return !(q.x < x0 - margin || q.x > x1 + margin || q.y < y0 - margin || q.y > y1 + margin);
}

}  // namespace

qtBezierTool::qtBezierTool(QWidget* parent) : qtCanvasTool(parent) {
  // Each menu is a child of the tool, so Qt deletes it along with the tool. menuTriggered tells
  // the actions apart by comparing these pointers.
  nodeMenu = new QMenu(this);
  sharpHandlesAction = nodeMenu->addAction("Sharp Handles");
  smoothHandlesAction = nodeMenu->addAction("Smooth Handles");
  noHandlesAction = nodeMenu->addAction("No Handles");
  deleteNodeAction = nodeMenu->addAction("Delete Node");
  breakAtNodeAction = nodeMenu->addAction("Break At Node");
  selectAllNodesAction = nodeMenu->addAction("Select All Curve Nodes");
  copyCurveAction = nodeMenu->addAction("Copy Curve");
  deleteCurveAction = nodeMenu->addAction("Delete Curve");
  handleMenu = new QMenu(this);
  removeHandleAction = handleMenu->addAction("Remove Handle");
  pasteMenu = new QMenu(this);
  pasteCurveAction = pasteMenu->addAction("Paste Curve");
  for (QMenu* menu : {nodeMenu, handleMenu, pasteMenu}) menu->setStyleSheet(getMenuStyleSheet());
}

qtBezierTool::~qtBezierTool() = default;

void qtBezierTool::clearSelection() {
  // activeIndex and activeCurve are reset along with the selection: they index the same shape and
  // would be stale as well.
  selection.clear();
  activeIndex = -1;
  activeCurve = -1;
}

// Like clearSelection, but the buffer's memory is also given back.
void qtBezierTool::releaseSelection() {
  clearSelection();
  selection.shrink_to_fit();
}

// Each of these events may replace the shape, the layer or the tool in use, and the index-based
// selection would then point at the wrong nodes.
void qtBezierTool::documentChanged(AppDocument*, const MatrixOld&) { clearSelection(); }

void qtBezierTool::currentLayerChanged(AppDocument*) { clearSelection(); }

void qtBezierTool::toolActivated(AppDocument*) { clearSelection(); }

void qtBezierTool::toolDeactivated() { clearSelection(); }

void qtBezierTool::paintColorChanged(AppDocument*, const LxRGBColor&) {}

// Returns whether Escape was used here: true only when there was a selection to drop, so an empty
// selection lets the key go on to other handlers.
bool qtBezierTool::escapePressed() {
  const bool selected = !selection.empty();
  std::printf("something selected %i\n", selected ? 1 : 0);
  if (!selected) return false;
  clearSelection();
  update();
  return true;
}

// toShape maps widget to shape coordinates: it is view times layer matrix, inverted. radius is the
// pick distance in shape units. Example: a view zoomed 2x on an unscaled layer gives an inverse
// with m[0] = 0.5, so radius = 5.
qtBezierTool::ShapeMapping qtBezierTool::mappingFor(AppDocument* document,
                                                    const MatrixOld& viewMatrix) const {
  ShapeMapping mapping;
  DocumentLayer* layer = document->currentLayerInTree();
  // Without a current layer, the mapping is returned without valid being set, and takePointer then
  // refuses it.
  if (!layer) return mapping;
  mapping.layer = layer->matrixAtFrame(-1);
  mapping.toShape = viewMatrix;
  mapping.toShape.multiply(mapping.layer);
  // A layer scaled to nothing has no shape point under the pointer.
  if (!mapping.toShape.invert()) return mapping;
  // 10 widget pixels along x through the linear part of widget -> shape.
  const float rx = mapping.toShape.m[0] * 10.0f;
  const float ry = mapping.toShape.m[1] * 10.0f;
  mapping.radius = std::sqrt(rx * rx + ry * ry);
  // A NaN or infinite radius, e.g. from a matrix near singular, marks the whole mapping as
  // unusable.
  mapping.valid = std::isfinite(mapping.radius);
  return mapping;
}

bool qtBezierTool::takePointer(const QMouseEvent* event, const ShapeMapping& mapping) {
  // The widget position is recorded even when no shape point can be found, because the overlay
  // uses it.
  mousePos = event->localPos();
  if (!mapping.valid) return false;
  const MatrixPoint p = mapping.toShape.mapPoint(static_cast<float>(mousePos.x()),
                                                 static_cast<float>(mousePos.y()), 0.0f);
  const VectorPoint shapePoint{p.x, p.y};
  // mouseShapePos keeps its last finite value, so a bad matrix never puts NaN into new nodes.
  if (!finitePoint(shapePoint)) return false;
  mouseShapePos = shapePoint;
  return true;
}

bool qtBezierTool::selectedOpenEnd(const VectorShape& shape, int64_t* node,
                                   int64_t* curve) const {
  // Extending or connecting only applies when exactly one node is selected and it is an open end.
  if (selection.size() != 1) return false;
  const CurveNodeRef& ref = selection[0];
  if (!isOpenEnd(shape, ref.node, ref.curve)) return false;
  *node = ref.node;
  *curve = ref.curve;
  return true;
}

void qtBezierTool::findActiveItem(const VectorShape& shape, float radius) {
  activeIndex = -1;
  activeCurve = -1;
  // The negated test also turns away a NaN radius, which hover passes as 0 when the pointer has no
  // shape point.
  if (!(radius > 0.0f)) return;
  // marksFor gives, per node of curve c, whether it is selected; handles are only candidates next
  // to selected nodes.
  const SelectedNodeLookup selected(selection);
  std::vector<char> marks;

  bool found = false;
  float best = 0.0f;
  float bestSquared = 0.0f;
  int64_t bestIndex = -1, bestCurve = -1;
  auto consider = [&](const VectorPoint& p, int64_t index, int64_t curve) {
    const float dx = p.x - mouseShapePos.x;
    const float dy = p.y - mouseShapePos.y;
    const float squared = dx * dx + dy * dy;
    // The root is monotonic: a larger square cannot give a strictly smaller
    // distance, so most candidates need no root.
    if (found && squared > bestSquared) return;
    const float d = std::sqrt(squared);
    if (!found || d < best) {
      found = true;
      best = d;
      bestSquared = squared;
      bestIndex = index;
      bestCurve = curve;
    }
  };
  // Curves and nodes are walked from last to first, and only a strictly smaller distance replaces
  // the best. On a tie the higher curve, and within it a node before its handles, wins: the item
  // drawn on top.
  for (int64_t c = static_cast<int64_t>(shape.curves.size()) - 1; c >= 0; --c) {
    const std::vector<VectorNode>& nodes = shape.curves[static_cast<size_t>(c)].nodes;
    const int64_t n = static_cast<int64_t>(nodes.size());
    for (int64_t i = n - 1; i >= 0; --i) consider(nodes[static_cast<size_t>(i)].pos, i, c);
    if (selected.empty() || n == 0 || !selected.marksFor(c, n, marks)) continue;
    // A handle shows, and can be grabbed, when its node or the neighbour
    // on its side is selected.
    for (int64_t i = n - 1; i >= 0; --i) {
      // Neighbours wrap modulo n. Example with n = 4: the in-handle of node 0 is a candidate when
      // node 0 or node 3 is selected.
      if (marks[static_cast<size_t>(i)] || marks[static_cast<size_t>((i + n - 1) % n)])
        consider(nodes[static_cast<size_t>(i)].inHandle, n + i, c);
    }
    for (int64_t i = n - 1; i >= 0; --i) {
      if (marks[static_cast<size_t>(i)] || marks[static_cast<size_t>((i + 1) % n)])
        consider(nodes[static_cast<size_t>(i)].outHandle, 2 * n + i, c);
    }
  }
  // The nearest item must lie strictly inside the radius; otherwise activeIndex stays -1.
  if (found && best < radius) {
    activeIndex = bestIndex;
    activeCurve = bestCurve;
  }
}

void qtBezierTool::searchSplit(const VectorShape& shape, float radius) {
  if (!(radius > 0.0f)) return;
  // Every curve is checked and each hit overwrites the last, so the highest-numbered curve within
  // the radius wins, not the nearest one.
  for (size_t c = 0; c < shape.curves.size(); ++c) {
    const VectorCurve& curve = shape.curves[c];
    if (curve.nodes.empty() || !nearCurveBox(curve, mouseShapePos, radius)) continue;
    const CurveParameterDistance nearest = nearestCurvePoint(curve, mouseShapePos);
    if (nearest.distance < radius) {
      splitParameter = nearest.parameter;
      splitCurve = static_cast<int64_t>(c);
      state = CURVE_SPLIT;
    }
  }
}

void qtBezierTool::hover(const QMouseEvent* event, FrameImageDataVector* frame,
                         const ShapeMapping& mapping) {
  const bool placed = takePointer(event, mapping);
  // Any move with no button held ends a drag, so the next paint shows the full curve lines again.
  dragging = false;
  // Without a place in the shape nothing can be found under the pointer.
  const float radius = placed ? mapping.radius : 0.0f;
  const VectorShape& shape = frame->shape;
  findActiveItem(shape, radius);
  const bool active = activeIndex >= 0;
  // Example: with node 2 of a 3-node open curve selected and nothing under the pointer, state
  // becomes CURVE_EXTEND, or CURVE_SPLIT if a curve passes within the radius. Hovering over the
  // other curve's end node, without Shift, gives CURVE_CONNECT.
  state = active || !selection.empty() ? CURVE_EDIT : CURVE_NEW;
  int64_t endNode = -1, endCurve = -1;
  if (selectedOpenEnd(shape, &endNode, &endCurve)) {
    if (!active) {
      state = CURVE_EXTEND;
      searchSplit(shape, radius);
    } else if (!exactlyShift(event) && isOpenEnd(shape, activeIndex, activeCurve) &&
               !(activeIndex == endNode && activeCurve == endCurve)) {
      state = CURVE_CONNECT;
    }
  } else if (!active && !shape.curves.empty()) {
    searchSplit(shape, radius);
  }
}

bool qtBezierTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                                        const MatrixOld& viewMatrix) {
  if (!document) return false;
  DocumentLayer* layer = document->currentLayerInTree();
  // Reference layers and layers other than vector ones take no hover or drag; the press handler is
  // the one that explains why.
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR || layer->reference)
    return false;
  FrameImageDataVector* frame = getCurrentVectorFrame(document);
  if (!frame) return false;
  const ShapeMapping mapping = mappingFor(document, viewMatrix);
  if (event->buttons() == Qt::NoButton) {
    // A hover changes no shape, selection or view: only what it changed of
    // the markers, the split marker and the preview is repainted (a repaint
    // of this transparent widget repaints the canvas beneath).
    const bool wasDragging = dragging;
    const std::vector<CurveOverlayItem> before = curveOverlayHoverItems(overlayState());
    hover(event, frame, mapping);
    if (wasDragging) {
      update();  // the curve lines come back
    } else {
      const QRect changed = changedOverlayBox(before, curveOverlayHoverItems(overlayState()));
      if (!changed.isEmpty()) update(changed);
    }
    return true;
  }
  // Only a left button held alone drags; other button combinations just repaint.
  if (event->buttons() == Qt::LeftButton) drag(event, document, frame, mapping);
  update();
  return true;
}

void qtBezierTool::drag(const QMouseEvent* event, AppDocument* document,
                        FrameImageDataVector* frame, const ShapeMapping& mapping) {
  const bool placed = takePointer(event, mapping);
  dragging = true;
  VectorShape& shape = frame->shape;
  // The active item may have gone away since the hover, e.g. after an undo; then the pointer is
  // tracked and nothing moves.
  if (!placed || activeIndex < 0 || !curveExists(shape, activeCurve)) return;
  VectorCurve& curve = shape.curves[static_cast<size_t>(activeCurve)];
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  // The curve may have lost nodes since activeIndex was set, so an index past 3n is ignored.
  if (activeIndex >= 3 * n) return;
  VectorPoint p = mouseShapePos;
  if (exactlyShift(event)) {
    // Shift snaps node targets to a pixel centre of the document. A handle's target is snapped
    // too, before its angle is.
    p = snapToPixelCentre(p, mapping.layer, *document);
    if (!finitePoint(p)) return;
  }
  const CurveNodeRef active{activeIndex, activeCurve, nullptr};
  // Group move: with 2 or more nodes selected and the grabbed node among them, every selected node
  // moves by the grabbed node's offset, handles included.
  if (selection.size() >= 2 && activeIndex < n && containsNodeRef(selection, active)) {
    const VectorNode& grabbed = curve.nodes[static_cast<size_t>(activeIndex)];
    const float dx = p.x - grabbed.pos.x;
    const float dy = p.y - grabbed.pos.y;
    for (const CurveNodeRef& ref : selection) {
      if (VectorNode* node = selectedNode(shape, ref)) moveNodeBy(*node, dx, dy);
    }
  } else if (activeIndex < n) {
    VectorNode& node = curve.nodes[static_cast<size_t>(activeIndex)];
    const float dx = p.x - node.pos.x;
    const float dy = p.y - node.pos.y;
    moveNodeBy(node, dx, dy);
    // The exact target is set after the move, so float rounding in pos + (p - pos) cannot leave
    // the node slightly off the pointer.
    node.pos = p;
  } else {
    // Handle indices decode as in the overview. Example with n = 4: index 9 is at least 2n = 8, so
    // it is the out-handle of node 9 - 8 = 1.
    const bool in = activeIndex < 2 * n;
    const int64_t k = in ? activeIndex - n : activeIndex - 2 * n;
    VectorNode& node = curve.nodes[static_cast<size_t>(k)];
    VectorPoint h = p;
    if (exactlyShift(event)) {
      VectorPoint v{p.x - node.pos.x, p.y - node.pos.y};
      // Shift turns the node-to-handle vector to the nearest 15-degree step, keeping the handle at
      // the node's position as the base.
      snapAngle15(v);
      h = VectorPoint{node.pos.x + v.x, node.pos.y + v.y};
    }
    if (in) {
      setNodeInHandle(node, h);
      // mirrorHandles is set by the creating presses, so the drag that follows one shapes both
      // handles at once; a release turns it off.
      if (mirrorHandles) node.outHandle = mirrorHandle(node, node.inHandle);
    } else {
      setNodeOutHandle(node, h);
      if (mirrorHandles) node.inHandle = mirrorHandle(node, node.outHandle);
    }
    // Dragging a handle leaves its node as the only selected node, so the handles shown around it
    // stay visible.
    selection.assign(1, CurveNodeRef{k, activeCurve, nullptr});
  }
  dragBounds.apply(*frame);
  emit changedDrawing();
}

bool qtBezierTool::mouseReleaseEventCustom(QMouseEvent* event, AppDocument*, const MatrixOld&) {
  // dragging stays set while another button is still held.
  if (event->buttons() == Qt::NoButton) dragging = false;
  mirrorHandles = false;
  dragBounds.clear();
  update();
  return true;
}

bool qtBezierTool::mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                                         const MatrixOld& viewMatrix) {
  if (!document) return false;
  DocumentLayer* layer = document->currentLayerInTree();
  if (!layer) return false;
  // Set before the layer checks, so a refused press still counts as a drag until release or the
  // next hover.
  if (event->buttons() == Qt::LeftButton) dragging = true;
  if (layer->getLayerType() != DocumentLayer::TYPE_VECTOR || layer->reference) {
    GrowArray<GrowString> buttons;
    showToolMessage(this,
                    GrowString(layer->reference && layer->getLayerType() == DocumentLayer::TYPE_VECTOR
                                   ? kReferenceLayerMessage
                                   : kNotVectorLayerMessage),
                    buttons);
    return false;
  }
  FrameImageDataVector* frame = getCurrentVectorFrame(document);
  if (!frame) return false;

  const Qt::MouseButtons buttonsHeld = event->buttons();
  // Meta plus left click opens the menu like a right click.
  if (buttonsHeld == Qt::RightButton ||
      (buttonsHeld == Qt::LeftButton && event->modifiers() == Qt::MetaModifier)) {
    return openContextMenu(event, document, frame);
  }

  const ShapeMapping mapping = mappingFor(document, viewMatrix);
  // No shape point under the pointer (a layer scaled to nothing): nothing to
  // record or edit.
  if (!takePointer(event, mapping)) return false;
  // The undo step is pushed before any branch runs, even for a press that only changes the
  // selection, so a later drag can be undone back to this state.
  document->pushVectorLayerUndo();
  VectorShape& shape = frame->shape;
  bool created = false;
  // state was set by the last hover; a press without a hover before it acts on whatever state is
  // left.
  switch (state) {
    case CURVE_NEW:
      startCurve(frame);
      return true;
    case CURVE_EXTEND:
      created = extendCurve(shape);
      break;
    case CURVE_CONNECT:
      created = connectCurves(shape);
      break;
    case CURVE_SPLIT:
      created = splitAtPointer(shape);
      break;
    case CURVE_EDIT:
      break;
  }
  // A created node leaves one of its handles active with mirroring on, so a drag right after the
  // press pulls out symmetric handles.
  if (created) {
    state = CURVE_EDIT;
    mirrorHandles = true;
    frame->computeBounds();
    emit changedDrawing();
    update();
  } else {
    selectOnPress(event, shape);
  }
  return true;
}

bool qtBezierTool::openContextMenu(const QMouseEvent* event, AppDocument* document,
                                   FrameImageDataVector* frame) {
  // menuFrameImage and menuDocument are kept so menuTriggered can check that the frame is still
  // current; the menu opens asynchronously and the document may change meanwhile.
  menuTarget.clear();
  menuFrameImage = frame;
  menuDocument = document;
  const QPoint at = mapToGlobal(event->localPos().toPoint());
  VectorShape& shape = frame->shape;
  if (activeIndex >= 0 && curveExists(shape, activeCurve) &&
      activeIndex < 3 * nodeCount(shape, activeCurve)) {
    VectorCurve* curve = &shape.curves[static_cast<size_t>(activeCurve)];
    // curvePointer lets menuTriggered detect that curves were added or removed in between and the
    // index now names another curve.
    menuTarget.push_back(CurveNodeRef{activeIndex, activeCurve, curve});
    QMenu* menu = activeIndex < static_cast<int64_t>(curve->nodes.size()) ? nodeMenu : handleMenu;
    menu->popup(at);
  } else if (selection.empty()) {
    pasteMenu->popup(at);
  }
  return true;
}

void qtBezierTool::startCurve(FrameImageDataVector* frame) {
  VectorShape& shape = frame->shape;
  // changedLayers is sent only when the first curve is added to an empty shape.
  if (shape.curves.empty()) emit changedLayers();
  VectorNode node;
  // All three points coincide, so the new node starts with zero-length handles.
  node.pos = node.inHandle = node.outHandle = mouseShapePos;
  node.continuity = 0;
  makeNodeSmooth(node);
  VectorCurve curve;
  curve.nodes.push_back(node);
  shape.curves.push_back(std::move(curve));
  const int64_t c = static_cast<int64_t>(shape.curves.size()) - 1;
  selection.assign(1, CurveNodeRef{0, c, nullptr});
  // Equals 2n + 0 with n = 1.
  activeIndex = 2;  // the out-handle of node 0
  activeCurve = c;
  state = CURVE_EDIT;
  mirrorHandles = true;
  // Shown at once, like the other creating presses.
  frame->computeBounds();
  emit changedDrawing();
  update();
}

bool qtBezierTool::extendCurve(VectorShape& shape) {
  int64_t end = -1, c = -1;
  if (!selectedOpenEnd(shape, &end, &c)) return false;
  VectorCurve& curve = shape.curves[static_cast<size_t>(c)];
  // New nodes go after the last node: extending from node 0 turns the curve
  // round first.
  if (end == 0 && curve.nodes.size() >= 2) reverseCurve(curve);
  VectorNode node;
  node.pos = node.inHandle = node.outHandle = mouseShapePos;
  node.continuity = 0;
  makeNodeSmooth(node);
  curve.nodes.push_back(node);
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  selection.assign(1, CurveNodeRef{n - 1, c, nullptr});
  // 2n + (n - 1): the out-handle of the new last node.
  activeIndex = 3 * n - 1;
  activeCurve = c;
  return true;
}

bool qtBezierTool::connectCurves(VectorShape& shape) {
  int64_t end = -1, c = -1;
  if (!selectedOpenEnd(shape, &end, &c)) return false;
  // Also taken when activeCurve no longer exists, so a stale hover target closes the selected
  // curve instead of failing.
  if (!curveExists(shape, activeCurve) || activeCurve == c) {
    // The other end of the same curve: close it, the segment between the
    // two ends leaving and entering them smoothly.
    VectorCurve& curve = shape.curves[static_cast<size_t>(c)];
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    curve.isClosed = true;
    VectorNode& first = curve.nodes.front();
    VectorNode& last = curve.nodes.back();
    // When the selected end is the last node, node 0 becomes the selection and its out-handle (2n)
    // is active. Otherwise the last node is selected, with its in-handle (n + n - 1) active. The
    // node being left gets its free handle mirrored so the closing segment leaves it smoothly.
    if (end == n - 1) {
      selection.assign(1, CurveNodeRef{0, c, nullptr});
      makeNodeSmooth(first);
      activeIndex = 2 * n;
      last.outHandle = mirrorHandle(last, last.inHandle);
      last.continuity = 0;
      makeNodeSmooth(last);
    } else {
      selection.assign(1, CurveNodeRef{n - 1, c, nullptr});
      makeNodeSmooth(last);
      activeIndex = 2 * n - 1;
      first.inHandle = mirrorHandle(first, first.outHandle);
      first.continuity = 0;
      makeNodeSmooth(first);
    }
    activeCurve = c;
    return true;
  }
  // An end of another open curve: append that curve, turned so that the
  // clicked end comes first, after the selected end.
  if (!isOpenEnd(shape, activeIndex, activeCurve)) return false;
  // A copy of the other curve's nodes is taken first; that curve is erased below.
  std::vector<VectorNode> appended = shape.curves[static_cast<size_t>(activeCurve)].nodes;
  // Turns the selected curve so the selected end comes last and the nodes join there.
  if (end == 0) reverseCurve(shape.curves[static_cast<size_t>(c)]);
  if (activeIndex != 0) {
    VectorCurve other;
    other.nodes = std::move(appended);
    reverseCurve(other);
    appended = std::move(other.nodes);
  }
  VectorCurve& joined = shape.curves[static_cast<size_t>(c)];
  const int64_t n = static_cast<int64_t>(joined.nodes.size());
  const int64_t m = static_cast<int64_t>(appended.size());
  joined.nodes.insert(joined.nodes.end(), appended.begin(), appended.end());
  shape.curves.erase(shape.curves.begin() + static_cast<std::ptrdiff_t>(activeCurve));
  // Erasing an earlier curve shifts the later ones down by one. Example: c = 3 and activeCurve = 1
  // give c = 2.
  if (activeCurve < c) --c;
  // Node n is the first appended node, which sits at the join.
  makeNodeSmooth(shape.curves[static_cast<size_t>(c)].nodes[static_cast<size_t>(n)]);
  selection.assign(1, CurveNodeRef{n, c, nullptr});
  // The out-handle of node n in the joined curve of n + m nodes. Example: n = 3, m = 2 gives 2·5 +
  // 3 = 13.
  activeIndex = 2 * (n + m) + n;
  activeCurve = c;
  return true;
}

bool qtBezierTool::splitAtPointer(VectorShape& shape) {
  if (!curveExists(shape, splitCurve) || !std::isfinite(splitParameter)) return false;
  VectorCurve& curve = shape.curves[static_cast<size_t>(splitCurve)];
  // A negative index means splitCurveAt added no node.
  const int index = splitCurveAt(curve, splitParameter);
  if (index < 0) return false;
  makeNodeSmooth(curve.nodes[static_cast<size_t>(index)]);
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  selection.assign(1, CurveNodeRef{index, splitCurve, nullptr});
  // n is counted after the split, so this is the out-handle of the new node.
  activeIndex = 2 * n + index;
  activeCurve = splitCurve;
  return true;
}

void qtBezierTool::selectOnPress(const QMouseEvent* event, const VectorShape& shape) {
  // Only checks the index range: the active item may be a node or one of its handles.
  const bool active = activeIndex >= 0 && curveExists(shape, activeCurve) &&
                      activeIndex < 3 * nodeCount(shape, activeCurve);
  // A press on a selected node keeps the selection, so a drag moves it all.
  if (active && containsNodeRef(selection, CurveNodeRef{activeIndex, activeCurve, nullptr})) {
    update();
    return;
  }
  state = CURVE_EDIT;
  // A press on empty space drops the selection, and the next press starts a new curve.
  if (!active) {
    selection.clear();
    state = CURVE_NEW;
  } else if (activeIndex < nodeCount(shape, activeCurve)) {
    const CurveNodeRef ref{activeIndex, activeCurve, nullptr};
    // Shift-click adds the node unless it is already selected.
    if (exactlyShift(event)) {
      addUniqueNodeRef(selection, ref);
    } else {
      selection.assign(1, ref);
    }
  }
  update();
}

void qtBezierTool::updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) {
  overlayCurves.clear();
  // overlayCurves stays empty for anything other than a vector layer with curves, so nothing is
  // drawn.
  if (!document) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return;
  const FrameImageDataVector* frame = getCurrentVectorFrame(document);
  if (!frame || frame->shape.curves.empty()) return;
  const MatrixOld layerMatrix = layer->matrixAtFrame(-1);
  // Layer, then view, in two steps: the product could differ in the last bit.
  auto toWidget = [&](const VectorPoint& p) {
    const MatrixPoint d = layerMatrix.mapPoint(p.x, p.y, 0.0f);
    const MatrixPoint w = viewMatrix.mapPoint(d.x, d.y, d.z);
    return VectorPoint{w.x, w.y};
  };
  // A full copy: the shape's own points are never changed by the widget mapping.
  overlayCurves = frame->shape.curves;
  for (VectorCurve& curve : overlayCurves) {
    for (VectorNode& node : curve.nodes) {
      node.pos = toWidget(node.pos);
      node.inHandle = toWidget(node.inHandle);
      node.outHandle = toWidget(node.outHandle);
      // Smooth again where the view is not uniform, so the drawn handles
      // stay on one line.
      if (node.continuity == 1) makeNodeSmooth(node);
    }
  }
}

// Packs pointers to overlayCurves and selection; the result is only valid while this tool is
// unchanged.
CurveOverlayState qtBezierTool::overlayState() const {
  CurveOverlayState s;
  s.curves = &overlayCurves;
  s.selection = &selection;
  s.state = state;
  s.activeIndex = activeIndex;
  s.activeCurve = activeCurve;
  s.splitCurve = splitCurve;
  s.splitParameter = splitParameter;
  s.dragging = dragging;
  s.mousePos = mousePos;
  s.nodeRadius = nodeRadius;
  s.handleRadius = tangentHandleRadius;
  s.area = rect();
  return s;
}

void qtBezierTool::paintOverlay(QPainter& painter, const QRect& exposed) const {
  const std::vector<CurveOverlayItem> items = curveOverlayItems(overlayState());
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen outlinePen(accentColor);
  outlinePen.setWidth(static_cast<int>(lineWidth));
  QPen activePen(redColor);
  activePen.setWidth(1);
  const QBrush plainFill(whiteColor);
  const QBrush selectedFill(redColor);
  auto at = [](const VectorPoint& p) { return QPointF(p.x, p.y); };
  for (const CurveOverlayItem& item : items) {
    // Items outside the repainted area are skipped, which keeps partial hover repaints cheap.
    if (!item.box.intersects(exposed)) continue;
    painter.setPen(item.pen == CurveOverlayPen::Active ? activePen : outlinePen);
    switch (item.fill) {
      case CurveOverlayFill::None: painter.setBrush(Qt::NoBrush); break;
      case CurveOverlayFill::Plain: painter.setBrush(plainFill); break;
      case CurveOverlayFill::Selected: painter.setBrush(selectedFill); break;
    }
    switch (item.shape) {
      case CurveOverlayShape::CurveLine: {
        const std::vector<VectorNode>& nodes = overlayCurves[static_cast<size_t>(item.curve)].nodes;
        const size_t n = nodes.size();
        QPainterPath path(at(item.p[0]));
        // A closed curve first draws its closing segment, from the last node's out-handle through
        // node 0's in-handle to node 0, and then the open segments in order.
        if (overlayCurves[static_cast<size_t>(item.curve)].isClosed && n >= 2) {
          path.cubicTo(at(nodes[n - 1].outHandle), at(nodes[0].inHandle), at(nodes[0].pos));
        }
        for (size_t k = 0; k + 1 < n; ++k) {
          path.cubicTo(at(nodes[k].outHandle), at(nodes[k + 1].inHandle), at(nodes[k + 1].pos));
        }
        painter.drawPath(path);
        break;
      }
      case CurveOverlayShape::Line:
        painter.drawLine(at(item.p[0]), at(item.p[1]));
        break;
      case CurveOverlayShape::Cubic: {
        QPainterPath path(at(item.p[0]));
        path.cubicTo(at(item.p[1]), at(item.p[2]), at(item.p[3]));
        painter.drawPath(path);
        break;
      }
      case CurveOverlayShape::Circle:
        // item.size is the radius of the circle; a square of the same size has its top-left corner
        // at p[0].
        painter.drawEllipse(at(item.p[0]), item.size, item.size);
        break;
      case CurveOverlayShape::Square:
        painter.drawRect(QRectF(at(item.p[0]), QSizeF(item.size, item.size)));
        break;
    }
  }
}

void qtBezierTool::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  paintOverlay(painter, event->rect());
}

void qtBezierTool::menuTriggered(QAction* mAct) {
  // The frame the menu was opened on, while it is still the one in force.
  FrameImageDataVector* frame = menuDocument != nullptr &&
                                        menuFrameImage == getCurrentVectorFrame(menuDocument)
                                    ? menuFrameImage
                                    : nullptr;
  if (frame != nullptr && menuTarget.size() == 1) {
    const CurveNodeRef& target = menuTarget[0];
    VectorShape& shape = frame->shape;
    if (curveExists(shape, target.curve) &&
        &shape.curves[static_cast<size_t>(target.curve)] == target.curvePointer) {
      const int64_t c = target.curve;
      const int64_t t = target.node;
      VectorCurve& curve = shape.curves[static_cast<size_t>(c)];
      const int64_t n = static_cast<int64_t>(curve.nodes.size());
      const bool onNode = t >= 0 && t < n;
      const bool onHandle = t >= n && t < 3 * n;
      if (mAct == removeHandleAction && onHandle) {
        menuDocument->pushVectorLayerUndo();
        VectorNode& node = curve.nodes[static_cast<size_t>(t < 2 * n ? t - n : t - 2 * n)];
        (t < 2 * n ? node.inHandle : node.outHandle) = node.pos;
        node.continuity = 0;
        frame->computeBounds();
      } else if ((mAct == sharpHandlesAction || mAct == smoothHandlesAction) && onNode) {
        menuDocument->pushVectorLayerUndo();
        setNodeContinuity(curve, t, mAct == smoothHandlesAction ? 1 : 0);
        frame->computeBounds();
      } else if (mAct == noHandlesAction && onNode) {
        menuDocument->pushVectorLayerUndo();
        VectorNode& node = curve.nodes[static_cast<size_t>(t)];
        node.inHandle = node.outHandle = node.pos;
        frame->computeBounds();
      } else if (mAct == deleteNodeAction && onNode) {
        menuDocument->pushVectorLayerUndo();
        curve.nodes.erase(curve.nodes.begin() + static_cast<std::ptrdiff_t>(t));
        // A single node cannot form a closed curve.
        if (curve.nodes.size() < 2) curve.isClosed = false;
        if (curve.nodes.empty()) {
          // A curve left with no nodes is removed from the shape altogether.
          deleteCurveFromShape(frame, &curve);
        } else {
          frame->computeBounds();
        }
        // Node indices have shifted, so the selection is dropped rather than left pointing at
        // other nodes.
        releaseSelection();
      } else if (mAct == breakAtNodeAction && onNode) {
        menuDocument->pushVectorLayerUndo();
        VectorCurve rest = breakCurveAtNode(curve, t);
        // breakCurveAtNode splits the curve; whatever it returns becomes a new curve at the end of
        // the shape.
        if (!rest.nodes.empty()) shape.curves.push_back(std::move(rest));
        frame->computeBounds();
        releaseSelection();
      } else if (mAct == deleteCurveAction && onNode) {
        menuDocument->pushVectorLayerUndo();
        deleteCurveFromShape(frame, &curve);
        releaseSelection();
      } else if (mAct == copyCurveAction && onNode) {
        // A copy is kept in the tool, so it survives deletion of the curve and can be pasted into
        // another frame.
        clipboardNodes = curve.nodes;
        clipboardClosed = curve.isClosed;
      } else if (mAct == selectAllNodesAction && onNode) {
        // Adds without duplicates, keeping the nodes already selected on other curves.
        for (int64_t k = 0; k < n; ++k) addUniqueNodeRef(selection, CurveNodeRef{k, c, nullptr});
      }
    }
  }
  // The curve is pasted at the copied coordinates, with its nodes becoming the new selection.
  if (mAct == pasteCurveAction && frame != nullptr && !clipboardNodes.empty()) {
    menuDocument->pushVectorLayerUndo();
    VectorCurve pasted;
    pasted.nodes = clipboardNodes;
    pasted.isClosed = clipboardClosed;
    frame->shape.curves.push_back(std::move(pasted));
    frame->computeBounds();
    releaseSelection();
    const int64_t c = static_cast<int64_t>(frame->shape.curves.size()) - 1;
    for (int64_t k = 0; k < static_cast<int64_t>(clipboardNodes.size()); ++k)
      selection.push_back(CurveNodeRef{k, c, nullptr});
  }
  // Sent after every action, including copy and select all, which change no shape.
  emit changedDrawing();
  update();
}
