// The SVG reader. Qt's XML stream reader reads the file twice: once to
// check it is well-formed and not nested too deeply and to gather every
// gradient's stops and the element each id names, then to walk the drawable
// elements in document order. The reader loads no external entity and no
// DTD, and holds internal entity expansion to a small limit. Attribute and
// style values are read by fileio/SvgValueParsers and fileio/SvgPathData.

#include "fileio/SvgShapes.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fileio/SvgPathData.h"
#include "fileio/SvgValueParsers.h"

namespace {

using svgvalue::LengthUnits;
using svgvalue::NumberForm;

const QLatin1String kSvgNamespace("http://www.w3.org/2000/svg");
const QLatin1String kXmlNamespace("http://www.w3.org/XML/1998/namespace");
const QLatin1String kXlinkNamespace("http://www.w3.org/1999/xlink");
// Characters one document may expand internal entities into.
constexpr int kEntityExpansionLimit = 4096;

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

double clamp01(double v) { return v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0); }

// A finite double as the nearest finite float: values past the float range
// become the largest float of their sign instead of an infinity.
float finiteFloat(double v) {
  const double largest = std::numeric_limits<float>::max();
  return static_cast<float>(v > largest ? largest : (v < -largest ? -largest : v));
}

std::string utf8(const QStringRef& s) { return s.toString().toStdString(); }

// ---- One element's attributes ----

// The presentation properties read here, by their names in attributes and
// in style declarations.
const char* const kProperties[] = {"fill",         "stroke",          "color",
                                   "opacity",      "fill-opacity",    "stroke-opacity",
                                   "stroke-width", "stroke-miterlimit", "fill-rule",
                                   "display",      "visibility",      "stop-color",
                                   "stop-opacity"};
constexpr int kPropertyCount = int(sizeof(kProperties) / sizeof(kProperties[0]));

// An element's attributes without a namespace (plus xlink:href), and its
// presentation properties with a style declaration taking the place of the
// attribute of the same name.
struct ElementValues {
  std::map<std::string, std::string> attributes;
  std::string properties[kPropertyCount];
  bool present[kPropertyCount] = {};
  bool fromStyle[kPropertyCount] = {};
  std::string href;  // the first attribute called href, of any namespace
  bool hasHref = false;

  void read(const QXmlStreamAttributes& list) {
    for (const QXmlStreamAttribute& a : list) {
      if (!hasHref && a.name() == QLatin1String("href")) {
        hasHref = true;
        href = utf8(a.value());
      }
      if (!a.namespaceUri().isEmpty()) continue;
      attributes[utf8(a.name())] = utf8(a.value());
    }
    for (int i = 0; i < kPropertyCount; ++i) {
      auto found = attributes.find(kProperties[i]);
      if (found == attributes.end()) continue;
      present[i] = true;
      properties[i] = found->second;
    }
    auto style = attributes.find("style");
    if (style == attributes.end()) return;
    for (const auto& declaration : svgvalue::styleDeclarations(style->second)) {
      const QString name = QString::fromStdString(declaration.first).toLower();
      for (int i = 0; i < kPropertyCount; ++i) {
        if (name != QLatin1String(kProperties[i])) continue;
        present[i] = true;
        fromStyle[i] = true;
        properties[i] = declaration.second;
      }
    }
  }
  // The value of a property: false when it is not given.
  bool property(const char* name, const std::string** value, bool* style) const {
    for (int i = 0; i < kPropertyCount; ++i) {
      if (std::strcmp(kProperties[i], name) != 0 || !present[i]) continue;
      *value = &properties[i];
      *style = fromStyle[i];
      return true;
    }
    return false;
  }
  const std::string* attribute(const char* name) const {
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
  }
};

// The fragment an href names; empty when it points outside the file.
std::string hrefFragment(const std::string& href) {
  const size_t start = href.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || href[start] != '#') return std::string();
  const std::string value = href.substr(start + 1);
  const size_t end = value.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

bool isSvgElement(const QXmlStreamReader& reader) {
  return reader.namespaceUri().isEmpty() || reader.namespaceUri() == kSvgNamespace;
}

QXmlStreamReader* prepareReader(QXmlStreamReader* reader) {
  reader->setNamespaceProcessing(true);
  reader->setEntityExpansionLimit(kEntityExpansionLimit);
  return reader;
}

// ---- First pass: gradients and ids ----

struct Gradient {
  int type = SvgPaint::kLinearGradient;
  std::vector<SvgGradientStop> stops;
  bool hasHref = false;
  std::string hrefFragment;
};

struct DocumentIndex {
  // The element each id names: of several elements with one id, the one
  // whose end comes last in the file.
  std::map<std::string, int> ids;
  std::map<int, Gradient> gradients;  // by element number
};

// One stop's colour and offset.
SvgGradientStop readStop(const ElementValues& values) {
  uint32_t rgb = 0;
  double opacity = 1.0;
  double offset = 0.0;
  const std::string* value = nullptr;
  bool style = false;
  if (values.property("stop-color", &value, &style)) {
    uint32_t parsed = 0;
    // "currentColor" and "inherit" leave the stop black.
    if (svgvalue::parseColorWithIcc(*value, style, &parsed)) rgb = parsed;
  }
  if (values.property("stop-opacity", &value, &style)) {
    double parsed = 0.0;
    if (svgvalue::parseNumber(*value, style ? NumberForm::kStyle : NumberForm::kAttribute,
                              &parsed)) {
      opacity = parsed;
    }
  }
  if (const std::string* text = values.attribute("offset")) {
    const char* p = text->data();
    const char* end = p + text->size();
    double parsed = 0.0;
    if (svgvalue::readNumber(&p, end, NumberForm::kAttribute, &parsed)) {
      if (p < end && *p == '%') {
        ++p;
        parsed = parsed / 100;
      }
      if (p == end) offset = parsed;
    }
  }
  SvgGradientStop stop;
  stop.color = packColor(rgb, opacity);
  stop.offset = static_cast<float>(std::isfinite(offset) ? offset : 0.0);
  return stop;
}

// False when the text is not well-formed XML or nests deeper than the limit.
bool indexDocument(const QByteArray& bytes, DocumentIndex* index) {
  QXmlStreamReader reader(bytes);
  prepareReader(&reader);
  struct Open {
    int number;
    std::string id;
    bool hasId;
    bool gradient;
  };
  std::vector<Open> open;
  int count = 0;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (int(open.size()) >= kMaxSvgDepth) return false;
      Open element{count++, std::string(), false, false};
      for (const QXmlStreamAttribute& a : reader.attributes()) {
        if (a.prefix().isEmpty() && a.name() == QLatin1String("id")) {
          element.hasId = true;
          element.id = utf8(a.value());
          break;
        }
      }
      const QStringRef name = reader.name();
      const bool linear = name == QLatin1String("linearGradient");
      if (linear || name == QLatin1String("radialGradient")) {
        element.gradient = true;
        Gradient& gradient = index->gradients[element.number];
        gradient.type = linear ? SvgPaint::kLinearGradient : SvgPaint::kRadialGradient;
        ElementValues values;
        values.read(reader.attributes());
        gradient.hasHref = values.hasHref;
        gradient.hrefFragment = hrefFragment(values.href);
      } else if (name == QLatin1String("stop") && isSvgElement(reader) && !open.empty() &&
                 open.back().gradient) {
        ElementValues values;
        values.read(reader.attributes());
        index->gradients[open.back().number].stops.push_back(readStop(values));
      }
      open.push_back(std::move(element));
    } else if (token == QXmlStreamReader::EndElement) {
      if (open.back().hasId) index->ids[open.back().id] = open.back().number;
      open.pop_back();
    }
  }
  return !reader.hasError();
}

// ---- Second pass: shapes ----

class ShapeCollector : public SvgPathSink {
 public:
  explicit ShapeCollector(const DocumentIndex& index) : index_(index) { styles_.push_back(Style()); }

  SvgImage image;

  // Walks the root element the reader stands on. False when it is not an
  // svg element.
  bool walk(QXmlStreamReader* reader) {
    if (reader->name() != QLatin1String("svg")) return false;
    ElementValues root;
    root.read(reader->attributes());
    readRoot(root);
    applyStyle(root);
    walkChildren(reader, Container::kSvg);
    finishRoot();
    return true;
  }

  // Path data events, every segment a cubic.
  void moveTo(double x, double y) override {
    endSubpath(false);
    startSubpath(x, y);
  }
  void lineTo(double x, double y) override {
    if (!ensureSubpath()) return;
    const double x0 = lastX_;
    const double y0 = lastY_;
    const double dx = x - x0;
    const double dy = y - y0;
    addCubic(x0 + dx / 3.0, y0 + dy / 3.0, x0 + dx * 2.0 / 3.0, y0 + dy * 2.0 / 3.0, x, y);
  }
  void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override {
    if (!ensureSubpath()) return;
    addCubic(x1, y1, x2, y2, x, y);
  }
  // An elliptical arc as cubics of at most 90 degrees each (SVG's endpoint
  // to centre conversion, radii grown until the end can be reached). Each
  // piece of angle delta on the unit circle from t1 to t2 has the control
  // points p(t1) + k p'(t1) and p(t2) - k p'(t2) with k = 4/3 tan(delta / 4);
  // the pieces are then mapped by the radii, the rotation and the centre.
  void arcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double x,
             double y) override {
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
      lineTo(x, y);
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
      lineTo(x, y);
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

  void closePath() override { endSubpath(true); }

 private:
  enum class Container { kNone, kSvg, kGroup, kLink, kSwitch };

  Style& style() { return styles_.back(); }

  // The children of a container element; the reader stands on its start
  // and is left on its end.
  void walkChildren(QXmlStreamReader* reader, Container parent) {
    while (!reader->atEnd()) {
      const QXmlStreamReader::TokenType token = reader->readNext();
      if (token == QXmlStreamReader::EndElement) return;
      if (token != QXmlStreamReader::StartElement) continue;
      walkElement(reader, parent);
    }
  }

  // One element: drawn or walked when it is a shape or a container of the
  // SVG namespace (a link directly inside a link is not), skipped with all
  // it holds otherwise.
  void walkElement(QXmlStreamReader* reader, Container parent) {
    const QStringRef name = reader->name();
    Container container = Container::kNone;
    bool shape = true;
    if (name == QLatin1String("g")) container = Container::kGroup;
    else if (name == QLatin1String("svg")) container = Container::kSvg;
    else if (name == QLatin1String("switch")) container = Container::kSwitch;
    else if (name == QLatin1String("a") && parent != Container::kLink) container = Container::kLink;
    else if (name != QLatin1String("path") && name != QLatin1String("rect") &&
             name != QLatin1String("circle") && name != QLatin1String("ellipse") &&
             name != QLatin1String("line") && name != QLatin1String("polyline") &&
             name != QLatin1String("polygon")) {
      shape = false;
    }
    if (container != Container::kNone) shape = false;
    if ((!shape && container == Container::kNone) || !isSvgElement(*reader)) {
      reader->skipCurrentElement();
      return;
    }
    const std::string kind = utf8(name);
    enterElement(shape);
    ElementValues values;
    values.read(reader->attributes());
    applyStyle(values);
    // An svg element has no transform of its own.
    if (container != Container::kSvg) applyTransform(values);
    if (shape) {
      readShape(kind, values);
      reader->skipCurrentElement();
    } else {
      walkChildren(reader, container);
    }
    exitElement();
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

  void exitElement() {
    if (shapeOpen_ && depth_ == shapeDepth_) finishShape();
    --depth_;
    if (styles_.size() > 1) styles_.pop_back();
  }

  // ---- Values ----

  void readRoot(const ElementValues& values) {
    double v = 0.0;
    if (const std::string* text = values.attribute("width")) {
      if (lengths_.parse(*text, false, LengthUnits::kWidth, &v)) {
        rootWidth_ = v;
        rootWidthPercent_ = isPercentage(*text);
      }
    }
    if (const std::string* text = values.attribute("height")) {
      if (lengths_.parse(*text, false, LengthUnits::kHeight, &v)) {
        rootHeight_ = v;
        rootHeightPercent_ = isPercentage(*text);
      }
    }
    if (const std::string* text = values.attribute("viewBox")) {
      if (svgvalue::parseViewBox(*text, viewBox_)) hasViewBox_ = true;
    }
    if (const std::string* text = values.attribute("preserveAspectRatio")) {
      int align = 5;
      bool slice = false;
      if (svgvalue::parseAspectRatio(*text, &align, &slice)) {
        align_ = align;
        slice_ = slice;
      }
    }
  }

  // The element's own transform, after its parent's.
  void applyTransform(const ElementValues& values) {
    const std::string* text = values.attribute("transform");
    if (text == nullptr) return;
    Affine own;
    if (!svgvalue::parseTransform(*text, own.m)) return;
    style().matrix = style().matrix.then(own);
  }

  static PaintSpec paintSpec(const svgvalue::Paint& paint) {
    PaintSpec p;
    switch (paint.kind) {
      case svgvalue::Paint::kColor:
        p.kind = PaintSpec::kColor;
        p.rgb = paint.rgb & 0xFFFFFF;
        break;
      case svgvalue::Paint::kCurrentColor:
        p.kind = PaintSpec::kCurrentColor;
        break;
      case svgvalue::Paint::kReference:
        p.kind = PaintSpec::kReference;
        p.fragment = paint.fragment;
        p.fallback = paint.fallback == svgvalue::Paint::kColor
                         ? PaintSpec::kColor
                         : (paint.fallback == svgvalue::Paint::kCurrentColor
                                ? PaintSpec::kCurrentColor
                                : PaintSpec::kNone);
        p.fallbackRgb = paint.fallback == svgvalue::Paint::kColor ? paint.fallbackRgb & 0xFFFFFF : 0;
        break;
      default:
        break;
    }
    return p;
  }

  // Presentation attributes and style properties. Values that do not parse
  // and "inherit" leave what the parent handed down.
  void applyStyle(const ElementValues& values) {
    const std::string* text = nullptr;
    bool css = false;
    const auto numberForm = [&css]() { return css ? NumberForm::kStyle : NumberForm::kAttribute; };
    double v = 0.0;
    svgvalue::Paint paint;
    for (int i = 0; i < 2; ++i) {
      const bool fill = i == 0;
      if (!values.property(fill ? "fill" : "stroke", &text, &css)) continue;
      if (!svgvalue::parsePaint(*text, css, &paint)) continue;
      if (paint.kind == svgvalue::Paint::kInherit ||
          paint.kind == svgvalue::Paint::kOtherReference) {
        continue;
      }
      (fill ? style().fill : style().stroke) = paintSpec(paint);
    }
    uint32_t rgb = 0;
    if (values.property("color", &text, &css) && !svgvalue::isKeyword(*text, css, "inherit") &&
        svgvalue::parseColor(*text, css, &rgb)) {
      style().currentColor = rgb;
    }
    auto number = [&](const char* name, double* out) {
      return values.property(name, &text, &css) && !svgvalue::isKeyword(*text, css, "inherit") &&
             svgvalue::parseNumber(*text, numberForm(), out);
    };
    if (number("fill-opacity", &v)) style().fillOpacity = clamp01(v);
    if (number("stroke-opacity", &v)) style().strokeOpacity = clamp01(v);
    if (number("opacity", &v)) {
      const double parent = styles_.size() > 1 ? styles_[styles_.size() - 2].opacity : 1.0;
      style().opacity = parent * clamp01(v);
    }
    if (values.property("stroke-width", &text, &css) &&
        !svgvalue::isKeyword(*text, css, "inherit") &&
        lengths_.parse(*text, css, LengthUnits::kOther, &v)) {
      style().strokeWidth = v;
    }
    if (number("stroke-miterlimit", &v)) style().miterLimit = v;
    if (values.property("fill-rule", &text, &css)) {
      if (svgvalue::isKeyword(*text, css, "nonzero")) style().fillRule = 0;
      if (svgvalue::isKeyword(*text, css, "evenodd")) style().fillRule = 1;
    }
    if (values.property("display", &text, &css) && svgvalue::isKeyword(*text, css, "none")) {
      style().hidden = true;
    }
    if (values.property("visibility", &text, &css) &&
        (svgvalue::isKeyword(*text, css, "hidden") || svgvalue::isKeyword(*text, css, "collapse"))) {
      style().hidden = true;
    }
  }

  // A length attribute; false when it is absent or does not parse.
  bool length(const ElementValues& values, const char* name, LengthUnits::Axis axis,
              double* out) const {
    const std::string* text = values.attribute(name);
    return text != nullptr && lengths_.parse(*text, false, axis, out);
  }

  // ---- Shapes as paths ----

  void readShape(const std::string& kind, const ElementValues& values) {
    if (kind == "path") {
      if (const std::string* d = values.attribute("d")) {
        parseSvgPathData(*d, this);
        endSubpath(false);
      }
    } else if (kind == "rect") {
      readRect(values);
    } else if (kind == "circle" || kind == "ellipse") {
      double cx = 0.0, cy = 0.0, rx = 0.0, ry = 0.0;
      length(values, "cx", LengthUnits::kWidth, &cx);
      length(values, "cy", LengthUnits::kHeight, &cy);
      if (kind == "circle") {
        if (!length(values, "r", LengthUnits::kOther, &rx)) return;
        ry = rx;
      } else if (!length(values, "rx", LengthUnits::kWidth, &rx) ||
                 !length(values, "ry", LengthUnits::kHeight, &ry)) {
        return;
      }
      if (!(rx > 0.0) || !(ry > 0.0)) return;
      // Two half turns from (cx + rx, cy) through (cx - rx, cy).
      moveTo(cx + rx, cy);
      arcTo(rx, ry, 0.0, false, true, cx - rx, cy);
      arcTo(rx, ry, 0.0, false, true, cx + rx, cy);
      closePath();
      endSubpath(false);
    } else if (kind == "line") {
      double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
      length(values, "x1", LengthUnits::kWidth, &x1);
      length(values, "y1", LengthUnits::kHeight, &y1);
      length(values, "x2", LengthUnits::kWidth, &x2);
      length(values, "y2", LengthUnits::kHeight, &y2);
      moveTo(x1, y1);
      lineTo(x2, y2);
      endSubpath(false);
    } else {
      const std::string* text = values.attribute("points");
      if (text == nullptr) return;
      // The points before a fault in the list are kept.
      std::vector<std::pair<double, double>> points;
      svgvalue::parsePoints(*text, &points);
      if (points.empty()) return;
      moveTo(points[0].first, points[0].second);
      for (size_t i = 1; i < points.size(); ++i) lineTo(points[i].first, points[i].second);
      if (kind == "polygon" && points.size() > 1) closePath();
      endSubpath(false);
    }
  }

  void readRect(const ElementValues& values) {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, rx = 0.0, ry = 0.0;
    length(values, "x", LengthUnits::kWidth, &x);
    length(values, "y", LengthUnits::kHeight, &y);
    // A missing size is no size: nothing is drawn.
    if (!length(values, "width", LengthUnits::kWidth, &width) ||
        !length(values, "height", LengthUnits::kHeight, &height)) {
      return;
    }
    const bool hasRx = length(values, "rx", LengthUnits::kWidth, &rx);
    const bool hasRy = length(values, "ry", LengthUnits::kHeight, &ry);
    if (hasRx && !hasRy) ry = rx;
    if (hasRy && !hasRx) rx = ry;
    if (rx < 0 || ry < 0 || width < 0 || height < 0 || width == 0 || height == 0) return;
    if (rx == 0 || ry == 0) {
      // Edges as relative lines from the corner, as the path "M x y h w v h
      // h -w z" gives them.
      double cx = x, cy = y;
      moveTo(cx, cy);
      cx += width;
      cy += 0;
      lineTo(cx, cy);
      cx += 0;
      cy += height;
      lineTo(cx, cy);
      cx += -width;
      cy += 0;
      lineTo(cx, cy);
      closePath();
      endSubpath(false);
      return;
    }
    rx = std::min(rx, width / 2);
    ry = std::min(ry, height / 2);
    // Straight edges between quarter arcs, clockwise from the top edge.
    moveTo(x + rx, y);
    lineTo(x + width - rx, y);
    arcTo(rx, ry, 0.0, false, true, x + width, y + ry);
    lineTo(x + width, y + height - ry);
    arcTo(rx, ry, 0.0, false, true, x + width - rx, y + height);
    lineTo(x + rx, y + height);
    arcTo(rx, ry, 0.0, false, true, x, y + height - ry);
    lineTo(x, y + ry);
    arcTo(rx, ry, 0.0, false, true, x + rx, y);
    closePath();
    endSubpath(false);
  }

  // ---- The picture ----

  // A length that parsed and ends in "%".
  static bool isPercentage(const std::string& text) {
    return !text.empty() && text.back() == '%';
  }

  // The picture's size and the root's map, once: when the root's first
  // child comes, or after the walk for a root without children.
  //
  // A root size in percent is a share of a viewport nobody gave us. With a
  // view box it counts as absent, so the view box's own size is the
  // picture's (width="100%" height="100%" viewBox="0 0 48 36" is 48 x 36);
  // without one it stays a share of the default viewport.
  void finishRoot() {
    if (rootDone_) return;
    rootDone_ = true;
    const bool box = hasViewBox_ && viewBox_[2] > 0.0 && viewBox_[3] > 0.0;
    double width = rootWidth_ > 0.0 && !(box && rootWidthPercent_) ? rootWidth_ : 0.0;
    double height = rootHeight_ > 0.0 && !(box && rootHeightPercent_) ? rootHeight_ : 0.0;
    if (box) {
      if (width <= 0.0) width = viewBox_[2];
      if (height <= 0.0) height = viewBox_[3];
      double tx = 0.0, ty = 0.0, sx = 1.0, sy = 1.0;
      svgvalue::viewBoxTransform(width, height, viewBox_, align_, slice_, &tx, &ty, &sx, &sy);
      Affine root;
      root.m[0] = sx;
      root.m[3] = sy;
      root.m[4] = tx;
      root.m[5] = ty;
      styles_.back().matrix = root;
      // Percentages of descendants are of the viewBox.
      lengths_.setViewport(viewBox_[2], viewBox_[3]);
    } else {
      lengths_.setViewport(width, height);
    }
    image.width = static_cast<float>(width);
    image.height = static_cast<float>(height);
  }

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
      lineTo(startX_, startY_);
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
    auto found = index_.ids.find(id);
    if (found == index_.ids.end()) return false;
    auto gradient = index_.gradients.find(found->second);
    if (gradient == index_.gradients.end()) return false;
    out->type = gradient->second.type;
    for (int hop = 0; hop < 32 && gradient != index_.gradients.end(); ++hop) {
      if (!gradient->second.stops.empty()) {
        out->stops = gradient->second.stops;
        break;
      }
      auto next = index_.ids.find(gradient->second.hrefFragment);
      if (next == index_.ids.end()) break;
      gradient = index_.gradients.find(next->second);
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
    current_.strokeWidth = finiteFloat(s.strokeWidth * s.matrix.averageScale());
    current_.miterLimit = finiteFloat(s.miterLimit);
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

  const DocumentIndex& index_;
  LengthUnits lengths_;
  std::vector<Style> styles_;
  int depth_ = 0;
  // Root.
  double rootWidth_ = 0.0;
  double rootHeight_ = 0.0;
  bool rootWidthPercent_ = false;
  bool rootHeightPercent_ = false;
  bool hasViewBox_ = false;
  double viewBox_[4] = {0, 0, 0, 0};
  int align_ = 5;  // xMidYMid
  bool slice_ = false;
  bool rootDone_ = false;
  // The shape being read.
  bool shapeOpen_ = false;
  int shapeDepth_ = 0;
  SvgShape current_;
  bool subpathOpen_ = false;
  std::vector<double> pathPoints_;
  double startX_ = 0.0, startY_ = 0.0, lastX_ = 0.0, lastY_ = 0.0;
};

}  // namespace

bool parseSvgShapes(const char* bytes, size_t size, SvgImage* image) {
  *image = SvgImage();
  if (bytes == nullptr || size == 0 || size > kMaxSvgFileBytes) return false;
  const QByteArray text = QByteArray::fromRawData(bytes, int(size));
  DocumentIndex index;
  if (!indexDocument(text, &index)) return false;
  QXmlStreamReader reader(text);
  prepareReader(&reader);
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
  }
  if (reader.tokenType() != QXmlStreamReader::StartElement) return false;
  ShapeCollector collector(index);
  if (!collector.walk(&reader)) return false;
  *image = std::move(collector.image);
  return true;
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
