// The SVG reader: rapidxml_ns parses the XML (it loads no DTD and no
// external entity), SVG++ walks the elements and turns paths, basic shapes,
// transforms, lengths and presentation attributes into the events handled
// here. SVG++'s templates stay inside this one file.
#define BOOST_PARAMETER_MAX_ARITY 15

#include "fileio/SvgShapes.h"

#include <rapidxml_ns/rapidxml_ns.hpp>
#include <svgpp/policy/xml/rapidxml_ns.hpp>
#include <svgpp/svgpp.hpp>
#include <svgpp/utility/calculate_viewbox_transform.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using XmlNode = const rapidxml_ns::xml_node<char>*;
using StringRange = boost::iterator_range<const char*>;

// An affine map x' = a x + c y + e, y' = b x + d y + f (SVG's order).
struct Affine {
  double m[6] = {1, 0, 0, 1, 0, 0};
  // This map after `inner`: the point goes through inner first.
  Affine then(const Affine& inner) const {
    Affine r;
    const double* p = m;
    const double* q = inner.m;
    r.m[0] = p[0] * q[0] + p[2] * q[1];
    r.m[1] = p[1] * q[0] + p[3] * q[1];
    r.m[2] = p[0] * q[2] + p[2] * q[3];
    r.m[3] = p[1] * q[2] + p[3] * q[3];
    r.m[4] = p[0] * q[4] + p[2] * q[5] + p[4];
    r.m[5] = p[1] * q[4] + p[3] * q[5] + p[5];
    return r;
  }
  void apply(double x, double y, double* ox, double* oy) const {
    *ox = m[0] * x + m[2] * y + m[4];
    *oy = m[1] * x + m[3] * y + m[5];
  }
  // The mean length of the two axes' images: how much a length grows.
  double averageScale() const {
    return (std::sqrt(m[0] * m[0] + m[1] * m[1]) + std::sqrt(m[2] * m[2] + m[3] * m[3])) * 0.5;
  }
};

// A paint as the attributes give it, before references are resolved.
struct PaintSpec {
  enum Kind { kNone, kColor, kCurrentColor, kReference };
  Kind kind = kNone;
  uint32_t rgb = 0;       // 0xRRGGBB
  std::string fragment;   // kReference: the id named
  Kind fallback = kNone;  // kReference: used when the id names no gradient
  uint32_t fallbackRgb = 0;
};

PaintSpec blackPaint() {
  PaintSpec p;
  p.kind = PaintSpec::kColor;
  return p;
}

// What an element hands down to its children (and applies itself).
struct Style {
  PaintSpec fill = blackPaint();
  PaintSpec stroke;
  uint32_t currentColor = 0;  // 0xRRGGBB of the "color" property
  double fillOpacity = 1.0;
  double strokeOpacity = 1.0;
  double opacity = 1.0;  // own opacity times every ancestor's
  double strokeWidth = 1.0;
  double miterLimit = 4.0;
  int fillRule = 0;
  bool hidden = false;  // display none anywhere above, or visibility hidden
  Affine matrix;
};

uint32_t packColor(uint32_t rgb, double alpha) {
  if (!(alpha > 0.0)) alpha = 0.0;
  if (alpha > 1.0) alpha = 1.0;
  const uint32_t r = (rgb >> 16) & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = rgb & 0xFF;
  const uint32_t a = static_cast<uint32_t>(alpha * 255.0 + 0.5);
  return r | (g << 8) | (b << 16) | (a << 24);
}

// Forgives what a drawing program may leave in a file (elements, attributes
// and properties of other programs, values that do not parse, shapes
// without their required attributes): each is skipped as if it were absent.
// Only XML that is not well-formed refuses the file.
template <class Context>
struct LenientErrors {
  using context_type = Context;
  template <class... A>
  static bool unknown_element(const Context&, const A&...) { return true; }
  template <class... A>
  static bool unknown_attribute(const Context&, const A&...) { return true; }
  template <class... A>
  static bool unexpected_attribute(const Context&, const A&...) { return true; }
  template <class... A>
  static bool required_attribute_not_found(const Context&, const A&...) { return true; }
  template <class... A>
  static bool parse_failed(const Context&, const A&...) { return true; }
  template <class... A>
  static bool unexpected_element(const Context&, const A&...) { return true; }
  template <class... A>
  static bool negative_value(const Context&, const A&...) { return true; }
  using intercepted_exception_type = boost::exception;
  template <class XmlElement>
  [[noreturn]] static bool add_element_info(intercepted_exception_type&, const XmlElement&) {
    throw;
  }
};

// ---- Gradients ----

struct GradientContext {
  std::vector<SvgGradientStop> stops;
  bool inStop = false;
  uint32_t stopRgb = 0;
  double stopOpacity = 1.0;
  double stopOffset = 0.0;

  void on_enter_element(svgpp::tag::element::stop) {
    inStop = true;
    stopRgb = 0;
    stopOpacity = 1.0;
    stopOffset = 0.0;
  }
  template <class Tag>
  void on_enter_element(Tag) {}
  void on_exit_element() {
    if (!inStop) return;
    inStop = false;
    SvgGradientStop stop;
    stop.color = packColor(stopRgb, stopOpacity);
    stop.offset = static_cast<float>(std::isfinite(stopOffset) ? stopOffset : 0.0);
    stops.push_back(stop);
  }
  void set(svgpp::tag::attribute::stop_color, int rgb) { stopRgb = static_cast<uint32_t>(rgb); }
  void set(svgpp::tag::attribute::stop_opacity, double v) { stopOpacity = v; }
  void set(svgpp::tag::attribute::offset, double v) { stopOffset = v; }
  template <class... A>
  void set(const A&...) {}
};

using GradientElements =
    boost::mpl::set<svgpp::tag::element::linearGradient, svgpp::tag::element::radialGradient,
                    svgpp::tag::element::stop>::type;
using GradientAttributes =
    boost::mpl::set<svgpp::tag::attribute::stop_color, svgpp::tag::attribute::stop_opacity,
                    svgpp::tag::attribute::offset>::type;

using GradientTraversal =
    svgpp::document_traversal<svgpp::processed_elements<GradientElements>,
                              svgpp::processed_attributes<GradientAttributes>,
                              svgpp::error_policy<LenientErrors<GradientContext>>>;

std::string localName(XmlNode node) {
  return std::string(node->local_name(), node->local_name_size());
}

// The fragment an href attribute (xlink or plain) of the element names; empty
// when it has none or it points outside the file.
std::string hrefFragment(XmlNode node) {
  for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
    if (std::string(a->local_name(), a->local_name_size()) != "href") continue;
    std::string value(a->value(), a->value_size());
    const size_t start = value.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || value[start] != '#') return std::string();
    value = value.substr(start + 1);
    const size_t end = value.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
  }
  return std::string();
}

// ---- Shapes ----

class ShapeCollector {
 public:
  using length_factory_type = svgpp::factory::length::unitless<>;

  explicit ShapeCollector(const std::map<std::string, XmlNode>& ids) : ids_(ids) {
    // One dot per inch: physical units become pixels at 1 per inch.
    lengths_.set_absolute_units_coefficient(1.0, svgpp::tag::length_units::in());
    styles_.push_back(Style());
  }

  SvgImage image;

  length_factory_type& length_factory() { return lengths_; }

  // Elements below the root (the root itself is depth 0 and gets no
  // events). The root's size and viewBox are known once its first child
  // comes (attributes are read before children), and so is the map from
  // its viewBox to the picture; finishRoot also runs after the walk for a
  // root without children.
  template <class Tag>
  void on_enter_element(Tag) {
    enterElement(false);
  }
  void on_enter_element(svgpp::tag::element::path) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::rect) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::circle) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::ellipse) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::line) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::polyline) { enterElement(true); }
  void on_enter_element(svgpp::tag::element::polygon) { enterElement(true); }

  void on_exit_element() {
    if (shapeOpen_ && depth_ == shapeDepth_) finishShape();
    --depth_;
    if (styles_.size() > 1) styles_.pop_back();
  }

  // Transforms: the element's own, after its parent's.
  void transform_matrix(const boost::array<double, 6>& matrix) {
    if (depth_ == 0) return;  // the root's map is its viewBox
    Affine own;
    for (int i = 0; i < 6; ++i) own.m[i] = matrix[i];
    style().matrix = style().matrix.then(own);
  }

  // Paths, absolute, every segment a line or a cubic.
  void path_move_to(double x, double y, svgpp::tag::coordinate::absolute) {
    endSubpath(false);
    startSubpath(x, y);
  }
  void path_line_to(double x, double y, svgpp::tag::coordinate::absolute) {
    if (!ensureSubpath()) return;
    const double x0 = lastX_;
    const double y0 = lastY_;
    const double dx = x - x0;
    const double dy = y - y0;
    addCubic(x0 + dx / 3.0, y0 + dy / 3.0, x0 + dx * 2.0 / 3.0, y0 + dy * 2.0 / 3.0, x, y);
  }
  void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y,
                            svgpp::tag::coordinate::absolute) {
    if (!ensureSubpath()) return;
    addCubic(x1, y1, x2, y2, x, y);
  }
  // An elliptical arc as cubics of at most 90 degrees each (SVG's endpoint
  // to centre conversion, radii grown until the end can be reached). Each
  // piece of angle delta on the unit circle from t1 to t2 has the control
  // points p(t1) + k p'(t1) and p(t2) - k p'(t2) with k = 4/3 tan(delta / 4);
  // the pieces are then mapped by the radii, the rotation and the centre.
  void path_elliptical_arc_to(double rx, double ry, double rotation, bool largeArc, bool sweep,
                              double x, double y, svgpp::tag::coordinate::absolute) {
    if (!ensureSubpath()) return;
    const double x1 = lastX_;
    const double y1 = lastY_;
    if (x1 == x && y1 == y) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double pi = 3.14159265358979323846;
    const double phi = rotation * pi / 180.0;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const double dx2 = (x1 - x) * 0.5;
    const double dy2 = (y1 - y) * 0.5;
    const double x1p = c * dx2 + s * dy2;
    const double y1p = -s * dx2 + c * dy2;
    if (!(rx > 0.0) || !(ry > 0.0) || !std::isfinite(rx) || !std::isfinite(ry) ||
        !std::isfinite(x1p) || !std::isfinite(y1p)) {
      path_line_to(x, y, svgpp::tag::coordinate::absolute());
      return;
    }
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1.0) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    const double num = rx2 * ry2 - den;
    double coef = den > 0.0 && num > 0.0 ? std::sqrt(num / den) : 0.0;
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = c * cxp - s * cyp + (x1 + x) * 0.5;
    const double cy = s * cxp + c * cyp + (y1 + y) * 0.5;
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    double sweepAngle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && sweepAngle > 0.0) sweepAngle -= 2.0 * pi;
    if (sweep && sweepAngle < 0.0) sweepAngle += 2.0 * pi;
    if (!std::isfinite(sweepAngle) || !std::isfinite(cx) || !std::isfinite(cy)) {
      path_line_to(x, y, svgpp::tag::coordinate::absolute());
      return;
    }
    // Quarter turns, less a hair so that a half circle is two pieces.
    int pieces = static_cast<int>(std::ceil(std::fabs(sweepAngle) / (pi * 0.5) - 1e-9));
    if (pieces < 1) pieces = 1;
    if (pieces > 4) pieces = 4;
    const double delta = sweepAngle / pieces;
    const double k = 4.0 / 3.0 * std::tan(delta / 4.0);
    auto map = [&](double u, double v, double* px, double* py) {
      *px = cx + rx * c * u - ry * s * v;
      *py = cy + rx * s * u + ry * c * v;
    };
    for (int i = 0; i < pieces; ++i) {
      const double t1 = theta1 + delta * i;
      const double t2 = t1 + delta;
      const double c1 = std::cos(t1), s1 = std::sin(t1);
      const double c2 = std::cos(t2), s2 = std::sin(t2);
      double ax, ay, bx, by, ex, ey;
      map(c1 - k * s1, s1 + k * c1, &ax, &ay);
      map(c2 + k * s2, s2 - k * c2, &bx, &by);
      map(c2, s2, &ex, &ey);
      if (i == pieces - 1) {
        ex = x;
        ey = y;
      }
      addCubic(ax, ay, bx, by, ex, ey);
    }
  }
  void path_close_subpath() { endSubpath(true); }
  void path_exit() { endSubpath(false); }

  // Root size and viewBox.
  void set(svgpp::tag::attribute::width, double v) {
    if (depth_ == 0) rootWidth_ = v;
  }
  void set(svgpp::tag::attribute::height, double v) {
    if (depth_ == 0) rootHeight_ = v;
  }
  void set(svgpp::tag::attribute::viewBox, double x, double y, double w, double h) {
    if (depth_ != 0) return;
    hasViewBox_ = true;
    viewBox_[0] = x;
    viewBox_[1] = y;
    viewBox_[2] = w;
    viewBox_[3] = h;
  }
  template <class Align, class MeetOrSlice>
  void set(svgpp::tag::attribute::preserveAspectRatio, bool, Align align, MeetOrSlice meetOrSlice) {
    if (depth_ != 0) return;
    fitViewBox_ = [align, meetOrSlice](double vw, double vh, const double* box, double* tx,
                                       double* ty, double* sx, double* sy) {
      svgpp::calculate_viewbox_transform<double>::calculate(vw, vh, box[0], box[1], box[2], box[3],
                                                            align, meetOrSlice, *tx, *ty, *sx, *sy);
    };
  }
  template <class Align>
  void set(svgpp::tag::attribute::preserveAspectRatio, bool defer, Align align) {
    set(svgpp::tag::attribute::preserveAspectRatio(), defer, align, svgpp::tag::value::meet());
  }

  // Presentation attributes and style properties.
  void set(svgpp::tag::attribute::fill, svgpp::tag::value::none) { paint(true) = PaintSpec(); }
  void set(svgpp::tag::attribute::stroke, svgpp::tag::value::none) { paint(false) = PaintSpec(); }
  void set(svgpp::tag::attribute::fill, svgpp::tag::value::currentColor) {
    paint(true) = currentColorPaint();
  }
  void set(svgpp::tag::attribute::stroke, svgpp::tag::value::currentColor) {
    paint(false) = currentColorPaint();
  }
  void set(svgpp::tag::attribute::fill, int rgb) { paint(true) = colorPaint(rgb); }
  void set(svgpp::tag::attribute::stroke, int rgb) { paint(false) = colorPaint(rgb); }
  template <class Icc>
  void set(svgpp::tag::attribute::fill, int rgb, const Icc&) {
    paint(true) = colorPaint(rgb);
  }
  template <class Icc>
  void set(svgpp::tag::attribute::stroke, int rgb, const Icc&) {
    paint(false) = colorPaint(rgb);
  }
  void set(svgpp::tag::attribute::fill, svgpp::tag::iri_fragment, const StringRange& id) {
    paint(true) = referencePaint(id, PaintSpec());
  }
  void set(svgpp::tag::attribute::stroke, svgpp::tag::iri_fragment, const StringRange& id) {
    paint(false) = referencePaint(id, PaintSpec());
  }
  template <class... Fallback>
  void set(svgpp::tag::attribute::fill, svgpp::tag::iri_fragment, const StringRange& id,
           const Fallback&... fallback) {
    paint(true) = referencePaint(id, fallbackPaint(fallback...));
  }
  template <class... Fallback>
  void set(svgpp::tag::attribute::stroke, svgpp::tag::iri_fragment, const StringRange& id,
           const Fallback&... fallback) {
    paint(false) = referencePaint(id, fallbackPaint(fallback...));
  }
  void set(svgpp::tag::attribute::color, int rgb) { style().currentColor = uint32_t(rgb); }
  void set(svgpp::tag::attribute::fill_opacity, double v) { style().fillOpacity = clamp01(v); }
  void set(svgpp::tag::attribute::stroke_opacity, double v) { style().strokeOpacity = clamp01(v); }
  void set(svgpp::tag::attribute::opacity, double v) {
    const double parent = styles_.size() > 1 ? styles_[styles_.size() - 2].opacity : 1.0;
    style().opacity = parent * clamp01(v);
  }
  void set(svgpp::tag::attribute::stroke_width, double v) { style().strokeWidth = v; }
  void set(svgpp::tag::attribute::stroke_miterlimit, double v) { style().miterLimit = v; }
  void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::nonzero) { style().fillRule = 0; }
  void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::evenodd) { style().fillRule = 1; }
  void set(svgpp::tag::attribute::display, svgpp::tag::value::none) { style().hidden = true; }
  void set(svgpp::tag::attribute::visibility, svgpp::tag::value::hidden) { style().hidden = true; }
  void set(svgpp::tag::attribute::visibility, svgpp::tag::value::collapse) { style().hidden = true; }
  template <class... A>
  void set(const A&...) {}

 private:
  Style& style() { return styles_.back(); }
  static double clamp01(double v) { return v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0); }
  PaintSpec& paint(bool fill) { return fill ? style().fill : style().stroke; }
  PaintSpec colorPaint(int rgb) {
    PaintSpec p;
    p.kind = PaintSpec::kColor;
    p.rgb = uint32_t(rgb) & 0xFFFFFF;
    return p;
  }
  PaintSpec currentColorPaint() {
    PaintSpec p;
    p.kind = PaintSpec::kCurrentColor;
    return p;
  }
  PaintSpec referencePaint(const StringRange& id, const PaintSpec& fallback) {
    PaintSpec p;
    p.kind = PaintSpec::kReference;
    p.fragment.assign(id.begin(), id.end());
    p.fallback = fallback.kind;
    p.fallbackRgb = fallback.rgb;
    return p;
  }
  PaintSpec fallbackPaint(svgpp::tag::value::none) { return PaintSpec(); }
  PaintSpec fallbackPaint(svgpp::tag::value::currentColor) { return currentColorPaint(); }
  PaintSpec fallbackPaint(int rgb) { return colorPaint(rgb); }
  template <class Icc>
  PaintSpec fallbackPaint(int rgb, const Icc&) {
    return colorPaint(rgb);
  }

  void enterElement(bool shape) {
    ++depth_;
    if (depth_ == 1) finishRoot();
    Style child = styles_.back();
    styles_.push_back(child);
    if (shape && !shapeOpen_) {
      shapeOpen_ = true;
      shapeDepth_ = depth_;
      current_ = SvgShape();
      subpathOpen_ = false;
      pathPoints_.clear();
    }
  }

  // The picture's size and the root's map, once.
 public:
  void finishRoot() {
    if (rootDone_) return;
    rootDone_ = true;
    double width = rootWidth_ > 0.0 ? rootWidth_ : 0.0;
    double height = rootHeight_ > 0.0 ? rootHeight_ : 0.0;
    const bool box = hasViewBox_ && viewBox_[2] > 0.0 && viewBox_[3] > 0.0;
    if (box) {
      if (width <= 0.0) width = viewBox_[2];
      if (height <= 0.0) height = viewBox_[3];
      double tx = 0.0, ty = 0.0, sx = 1.0, sy = 1.0;
      if (fitViewBox_) {
        fitViewBox_(width, height, viewBox_, &tx, &ty, &sx, &sy);
      } else {
        svgpp::calculate_viewbox_transform<double>::calculate(
            width, height, viewBox_[0], viewBox_[1], viewBox_[2], viewBox_[3],
            svgpp::tag::value::xMidYMid(), svgpp::tag::value::meet(), tx, ty, sx, sy);
      }
      Affine root;
      root.m[0] = sx;
      root.m[3] = sy;
      root.m[4] = tx;
      root.m[5] = ty;
      styles_.back().matrix = root;
      // Percentages of descendants are of the viewBox.
      lengths_.set_viewport_size(viewBox_[2], viewBox_[3]);
    } else {
      lengths_.set_viewport_size(width, height);
    }
    image.width = static_cast<float>(width);
    image.height = static_cast<float>(height);
  }

 private:

  bool ensureSubpath() {
    if (!shapeOpen_) return false;
    // A drawing command right after a close starts again where the closed
    // subpath started.
    if (!subpathOpen_) startSubpath(startX_, startY_);
    return true;
  }
  void startSubpath(double x, double y) {
    if (!shapeOpen_) return;
    subpathOpen_ = true;
    pathPoints_.clear();
    pathPoints_.push_back(x);
    pathPoints_.push_back(y);
    startX_ = lastX_ = x;
    startY_ = lastY_ = y;
  }
  void addCubic(double x1, double y1, double x2, double y2, double x, double y) {
    const double values[6] = {x1, y1, x2, y2, x, y};
    pathPoints_.insert(pathPoints_.end(), values, values + 6);
    lastX_ = x;
    lastY_ = y;
  }
  // Keeps the subpath as a path when it has at least one segment.
  void endSubpath(bool closed) {
    if (!shapeOpen_ || !subpathOpen_) return;
    if (closed) {
      path_line_to(startX_, startY_, svgpp::tag::coordinate::absolute());
      lastX_ = startX_;
      lastY_ = startY_;
    }
    subpathOpen_ = false;
    if (pathPoints_.size() < 8) return;
    SvgPath path;
    path.closed = closed;
    const Affine& m = style().matrix;
    path.points.reserve(pathPoints_.size() / 2);
    for (size_t i = 0; i + 1 < pathPoints_.size(); i += 2) {
      double x = 0.0, y = 0.0;
      m.apply(pathPoints_[i], pathPoints_[i + 1], &x, &y);
      path.points.push_back(FloatPoint{static_cast<float>(x), static_cast<float>(y)});
    }
    current_.paths.push_back(std::move(path));
  }

  SvgPaint resolvePaint(const PaintSpec& spec, double opacity) {
    SvgPaint out;
    PaintSpec::Kind kind = spec.kind;
    uint32_t rgb = spec.rgb;
    if (kind == PaintSpec::kReference) {
      if (resolveGradient(spec.fragment, opacity, &out)) return out;
      kind = spec.fallback;
      rgb = spec.fallbackRgb;
    }
    if (kind == PaintSpec::kCurrentColor) {
      kind = PaintSpec::kColor;
      rgb = style().currentColor;
    }
    if (kind == PaintSpec::kColor) {
      out.type = SvgPaint::kColor;
      out.color = packColor(rgb, opacity);
    }
    return out;
  }

  // A gradient's stops, following href to the gradient it inherits them
  // from (a bounded number of steps, so a cycle ends).
  bool resolveGradient(const std::string& id, double opacity, SvgPaint* out) {
    auto found = ids_.find(id);
    if (found == ids_.end()) return false;
    const std::string kind = localName(found->second);
    if (kind != "linearGradient" && kind != "radialGradient") return false;
    out->type = kind == "linearGradient" ? SvgPaint::kLinearGradient : SvgPaint::kRadialGradient;
    XmlNode node = found->second;
    for (int hop = 0; hop < 32 && node != nullptr; ++hop) {
      const std::string nodeKind = localName(node);
      if (nodeKind != "linearGradient" && nodeKind != "radialGradient") break;
      GradientContext context;
      if (nodeKind == "linearGradient") {
        GradientTraversal::load_expected_element(node, context,
                                                 svgpp::tag::element::linearGradient());
      } else {
        GradientTraversal::load_expected_element(node, context,
                                                 svgpp::tag::element::radialGradient());
      }
      if (!context.stops.empty()) {
        out->stops = context.stops;
        break;
      }
      auto next = ids_.find(hrefFragment(node));
      node = next == ids_.end() ? nullptr : next->second;
    }
    for (SvgGradientStop& stop : out->stops) {
      const double alpha = double(stop.color >> 24) / 255.0 * opacity;
      stop.color = (stop.color & 0xFFFFFF) | (uint32_t(alpha * 255.0 + 0.5) << 24);
    }
    return true;
  }

  void finishShape() {
    endSubpath(false);
    shapeOpen_ = false;
    const Style& s = style();
    current_.fill = resolvePaint(s.fill, s.fillOpacity);
    current_.stroke = resolvePaint(s.stroke, s.strokeOpacity);
    current_.opacity = static_cast<float>(s.opacity);
    current_.strokeWidth = static_cast<float>(s.strokeWidth * s.matrix.averageScale());
    current_.miterLimit = static_cast<float>(s.miterLimit);
    current_.fillRule = s.fillRule;
    current_.visible = !s.hidden;
    if (current_.paths.empty()) return;
    for (const SvgPath& path : current_.paths) {
      for (const FloatPoint& p : path.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      }
    }
    image.shapes.push_back(std::move(current_));
  }

  const std::map<std::string, XmlNode>& ids_;
  length_factory_type lengths_;
  std::vector<Style> styles_;
  int depth_ = 0;
  // Root.
  double rootWidth_ = 0.0;
  double rootHeight_ = 0.0;
  bool hasViewBox_ = false;
  double viewBox_[4] = {0, 0, 0, 0};
  std::function<void(double, double, const double*, double*, double*, double*, double*)>
      fitViewBox_;
  bool rootDone_ = false;
  // The shape being read.
  bool shapeOpen_ = false;
  int shapeDepth_ = 0;
  SvgShape current_;
  bool subpathOpen_ = false;
  std::vector<double> pathPoints_;
  double startX_ = 0.0, startY_ = 0.0, lastX_ = 0.0, lastY_ = 0.0;
};

// Absolute coordinates, no shorthands, quadratics as cubics; arcs come as
// arcs (converted above, so that a half turn is exactly two quarters).
struct AbsoluteCubicPaths {
  static const bool absolute_coordinates_only = true;
  static const bool no_ortho_line_to = true;
  static const bool no_quadratic_bezier_shorthand = true;
  static const bool no_cubic_bezier_shorthand = true;
  static const bool quadratic_bezier_as_cubic = true;
  static const bool arc_as_cubic_bezier = false;
};

using ShapeElements =
    boost::mpl::set<svgpp::tag::element::svg, svgpp::tag::element::g, svgpp::tag::element::a,
                    svgpp::tag::element::switch_, svgpp::tag::element::path,
                    svgpp::tag::element::rect, svgpp::tag::element::circle,
                    svgpp::tag::element::ellipse, svgpp::tag::element::line,
                    svgpp::tag::element::polyline, svgpp::tag::element::polygon>::type;

using ShapeAttributes = boost::mpl::fold<
    boost::mpl::protect<boost::mpl::joint_view<
        svgpp::traits::shapes_attributes_by_element,
        boost::mpl::set<
            svgpp::tag::attribute::transform, svgpp::tag::attribute::fill,
            svgpp::tag::attribute::stroke, svgpp::tag::attribute::color,
            svgpp::tag::attribute::opacity, svgpp::tag::attribute::fill_opacity,
            svgpp::tag::attribute::stroke_opacity, svgpp::tag::attribute::stroke_width,
            svgpp::tag::attribute::stroke_miterlimit, svgpp::tag::attribute::fill_rule,
            svgpp::tag::attribute::display, svgpp::tag::attribute::visibility,
            boost::mpl::pair<svgpp::tag::element::svg, svgpp::tag::attribute::width>,
            boost::mpl::pair<svgpp::tag::element::svg, svgpp::tag::attribute::height>,
            boost::mpl::pair<svgpp::tag::element::svg, svgpp::tag::attribute::viewBox>,
            boost::mpl::pair<svgpp::tag::element::svg,
                             svgpp::tag::attribute::preserveAspectRatio>>::type>>,
    boost::mpl::set0<>, boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type;

using ShapeTraversal = svgpp::document_traversal<
    svgpp::processed_elements<ShapeElements>, svgpp::processed_attributes<ShapeAttributes>,
    svgpp::basic_shapes_policy<svgpp::policy::basic_shapes::all_to_path>,
    svgpp::path_policy<AbsoluteCubicPaths>,
    svgpp::length_policy<svgpp::policy::length::forward_to_method<ShapeCollector>>,
    svgpp::error_policy<LenientErrors<ShapeCollector>>>;

// The deepest element nesting of the text, counted before the XML parser
// (which recurses once per level) ever sees it; stops counting past limit.
// Comments, CDATA, processing instructions and declarations do not nest;
// quoted attribute values may hold '>' and '/'.
int elementDepth(const char* text, size_t size, int limit) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  auto startsWith = [&](const char* s) {
    const size_t n = std::strlen(s);
    return i + n <= size && std::memcmp(text + i, s, n) == 0;
  };
  auto skipPast = [&](const char* end) {
    const size_t n = std::strlen(end);
    while (i < size && !(i + n <= size && std::memcmp(text + i, end, n) == 0)) ++i;
    i = i + n <= size ? i + n : size;
  };
  while (i < size) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (startsWith("<!--")) {
      skipPast("-->");
    } else if (startsWith("<![CDATA[")) {
      skipPast("]]>");
    } else if (startsWith("<?")) {
      skipPast("?>");
    } else if (startsWith("<!")) {
      // A declaration; an internal subset in brackets may hold '>'.
      int brackets = 0;
      while (i < size) {
        const char c = text[i++];
        if (c == '[') ++brackets;
        if (c == ']') --brackets;
        if (c == '>' && brackets <= 0) break;
      }
    } else if (startsWith("</")) {
      skipPast(">");
      if (depth > 0) --depth;
    } else {
      ++i;
      char quote = 0;
      bool selfClosing = false;
      while (i < size) {
        const char c = text[i++];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          selfClosing = i >= 2 && text[i - 2] == '/';
          break;
        }
      }
      if (!selfClosing) {
        ++depth;
        if (depth > deepest) deepest = depth;
        if (deepest > limit) return deepest;
      }
    }
  }
  return deepest;
}

constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

// Elements written without any namespace are read as SVG (files often
// leave out the xmlns declaration); every element with an id goes into ids.
void prepareTree(rapidxml_ns::xml_node<char>* root, std::map<std::string, XmlNode>* ids) {
  std::vector<rapidxml_ns::xml_node<char>*> pending{root};
  while (!pending.empty()) {
    rapidxml_ns::xml_node<char>* node = pending.back();
    pending.pop_back();
    if (node->type() != rapidxml_ns::node_element) continue;
    if (node->namespace_uri_size() == 0 && node->prefix_size() == 0) {
      node->namespace_uri(kSvgNamespace, sizeof(kSvgNamespace) - 1);
    }
    for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
      if (a->prefix_size() == 0 && std::string(a->local_name(), a->local_name_size()) == "id") {
        ids->emplace(std::string(a->value(), a->value_size()), node);
      }
    }
    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
      pending.push_back(child);
    }
  }
}

}  // namespace

bool parseSvgShapes(const char* bytes, size_t size, SvgImage* image) {
  *image = SvgImage();
  if (bytes == nullptr || size == 0 || size > kMaxSvgFileBytes) return false;
  if (elementDepth(bytes, size, kMaxSvgDepth) > kMaxSvgDepth) return false;
  // The parser works in place on a terminated copy; the document points
  // into it.
  std::vector<char> text(bytes, bytes + size);
  text.push_back('\0');
  try {
    rapidxml_ns::xml_document<char> document;
    document.parse<rapidxml_ns::parse_default>(text.data());
    rapidxml_ns::xml_node<char>* root = document.first_node();
    while (root != nullptr && root->type() != rapidxml_ns::node_element) root = root->next_sibling();
    if (root == nullptr) return false;
    std::map<std::string, XmlNode> ids;
    prepareTree(root, &ids);
    if (localName(root) != "svg") return false;
    ShapeCollector collector(ids);
    if (!ShapeTraversal::load_document(static_cast<XmlNode>(root), collector)) return false;
    collector.finishRoot();
    *image = std::move(collector.image);
    return true;
  } catch (...) {
    // Not well-formed XML, or a value SVG++ refused outright.
    *image = SvgImage();
    return false;
  }
}

bool parseSvgShapes(const std::string& path, SvgImage* image) {
  *image = SvgImage();
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff length = file.tellg();
  if (length <= 0 || uint64_t(length) > kMaxSvgFileBytes) return false;
  std::vector<char> bytes(static_cast<size_t>(length));
  file.seekg(0);
  if (!file.read(bytes.data(), length)) return false;
  return parseSvgShapes(bytes.data(), bytes.size(), image);
}
