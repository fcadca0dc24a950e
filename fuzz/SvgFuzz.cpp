// The SVG reader on a file's bytes: a refused file leaves an empty picture;
// every path read is a start point and whole cubic segments of finite
// points; the shapes become vector shapes that place into a document; and a
// second read gives the same shapes.
#include <cmath>

#include "fileio/SvgShapes.h"
#include "fileio/SvgVectorShapes.h"
#include "fuzz/FuzzTarget.h"

namespace {

bool samePaths(const SvgImage& a, const SvgImage& b) {
  if (a.shapes.size() != b.shapes.size()) return false;
  for (size_t i = 0; i < a.shapes.size(); ++i) {
    const auto& pa = a.shapes[i].paths;
    const auto& pb = b.shapes[i].paths;
    if (pa.size() != pb.size()) return false;
    for (size_t j = 0; j < pa.size(); ++j) {
      if (pa[j].closed != pb[j].closed || pa[j].points.size() != pb[j].points.size()) return false;
      for (size_t k = 0; k < pa[j].points.size(); ++k) {
        if (pa[j].points[k] != pb[j].points[k]) return false;
      }
    }
    if (a.shapes[i].fill.type != b.shapes[i].fill.type ||
        a.shapes[i].fill.color != b.shapes[i].fill.color ||
        a.shapes[i].fill.stops.size() != b.shapes[i].fill.stops.size()) {
      return false;
    }
  }
  return a.width == b.width && a.height == b.height;
}

}  // namespace

QB_FUZZ_HARNESS(svg) {
  SvgImage image;
  const char* text = reinterpret_cast<const char*>(data);
  if (!parseSvgShapes(text, size, &image)) {
    QB_FUZZ_CHECK(image.shapes.empty() && image.width == 0.0f && image.height == 0.0f);
    return;
  }
  for (const SvgShape& shape : image.shapes) {
    QB_FUZZ_CHECK(!shape.paths.empty());
    QB_FUZZ_CHECK(shape.fillRule == 0 || shape.fillRule == 1);
    QB_FUZZ_CHECK(shape.opacity >= 0.0f && shape.opacity <= 1.0f);
    for (const SvgPath& path : shape.paths) {
      QB_FUZZ_CHECK(path.points.size() >= 4 && path.points.size() % 3 == 1);
      for (const FloatPoint& p : path.points) QB_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
    }
    VectorShape vector = vectorShapeFromSvgShape(shape);
    QB_FUZZ_CHECK(vector.curves.size() == shape.paths.size());
    for (size_t i = 0; i < vector.curves.size(); ++i) {
      const size_t segments = (shape.paths[i].points.size() - 1) / 3;
      const size_t nodes = vector.curves[i].nodes.size();
      QB_FUZZ_CHECK(shape.paths[i].closed ? (nodes == segments || nodes + 1 == segments)
                                          : nodes == segments + 1);
    }
    placeVectorShape(&vector, placeSvgPicture(100, 50, 64, 64));
    QB_FUZZ_CHECK(vector.strokeColor.a == 1.0 && vector.fillColor.a == 1.0);
  }
  SvgImage again;
  QB_FUZZ_CHECK(parseSvgShapes(text, size, &again));
  QB_FUZZ_CHECK(samePaths(image, again));
}
