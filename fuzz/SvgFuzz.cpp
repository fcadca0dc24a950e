// The SVG reader and the import on a file's bytes: a refused file leaves an
// empty picture; every path read is a start point and whole cubic segments
// of finite points; the shapes become vector shapes with the node counts the
// conversion owes; a second read gives the same shapes; a usable picture
// proposes a document of 1 to 256 pixels a side, and its import into that
// document is refused or holds only finite numbers, every layer at the
// document's frames; and each imported shape written into a project file's
// element reads back as it was, its colours the same doubles, and writes the
// same attributes again.
#include <cmath>
#include <memory>
#include <vector>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataVector.h"
#include "fileio/BezierImageElement.h"
#include "fileio/SvgShapes.h"
#include "fileio/SvgVectorShapes.h"
#include "fuzz/FuzzTarget.h"
#include "std_core/XmlNode.h"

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

bool finite(const VectorPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The import of the picture into the document it proposes, then each shape
// through the project file's element.
void checkImport(const SvgImage& image, std::vector<VectorShape> shapes) {
  if (!svgPictureSizeUsable(image.width, image.height)) return;
  int width = 0, height = 0;
  proposeSvgDocumentSize(int(image.width), int(image.height), &width, &height);
  QB_FUZZ_CHECK(width >= 1 && height >= 1 && width <= kSvgProposalBox &&
                height <= kSvgProposalBox);
  const int frames = 2;
  std::unique_ptr<DocumentLayer> group(
      buildPlacedSvgGroupLayer(std::move(shapes), image.width, image.height, width, height,
                               frames, "fuzz.svg"));
  if (!group) return;
  QB_FUZZ_CHECK(group->children.count == int(image.shapes.size()));
  QB_FUZZ_CHECK(group->frames.count == frames);
  QB_FUZZ_CHECK(std::isfinite(group->pivot.x) && std::isfinite(group->pivot.y));
  for (int i = 0; i < group->children.count; ++i) {
    const DocumentLayer* layer = group->children[i];
    QB_FUZZ_CHECK(layer->frames.count == frames);
    const auto* image = static_cast<const FrameImageDataVector*>(layer->frames[0].image);
    QB_FUZZ_CHECK(std::isfinite(image->boundsMin.x) && std::isfinite(image->boundsMin.y) &&
                  std::isfinite(image->boundsMax.x) && std::isfinite(image->boundsMax.y));
    VectorShape shape = image->shape;
    QB_FUZZ_CHECK(std::isfinite(shape.strokeWidth) && std::isfinite(shape.opacity));
    for (const VectorCurve& curve : shape.curves)
      for (const VectorNode& node : curve.nodes)
        QB_FUZZ_CHECK(finite(node.pos) && finite(node.inHandle) && finite(node.outHandle));

    // Files do not hold the miter limit, nor a closed flag on a lone node,
    // and they line up smooth nodes' handles as they read them: compare
    // with what a first reading gives.
    XmlNode first("frame", "");
    writeBezierImageElement(first, shape);
    const std::vector<VectorShape> read = readBezierImageElement(first.children[0]);
    QB_FUZZ_CHECK(read.size() == (shape.curves.empty() ? 0u : 1u));
    if (read.empty()) continue;
    QB_FUZZ_CHECK(read[0].fillRule == shape.fillRule && read[0].opacity == shape.opacity &&
                  read[0].strokeWidth == shape.strokeWidth);
    QB_FUZZ_CHECK(read[0].fillColor == shape.fillColor && read[0].strokeColor == shape.strokeColor);
    XmlNode second("frame", "");
    writeBezierImageElement(second, read[0]);
    const XmlNode& a = first.children[0].children[0];
    const XmlNode& b = second.children[0].children[0];
    QB_FUZZ_CHECK(a.attributeNames == b.attributeNames && a.attributeValues == b.attributeValues);
  }
}

}  // namespace

QB_FUZZ_HARNESS(svg) {
  SvgImage image;
  const char* text = reinterpret_cast<const char*>(data);
  if (!parseSvgShapes(text, size, &image)) {
    QB_FUZZ_CHECK(image.shapes.empty() && image.width == 0.0f && image.height == 0.0f);
    return;
  }
  std::vector<VectorShape> shapes;
  for (const SvgShape& shape : image.shapes) {
    QB_FUZZ_CHECK(!shape.paths.empty());
    QB_FUZZ_CHECK(shape.fillRule == 0 || shape.fillRule == 1);
    QB_FUZZ_CHECK(shape.opacity >= 0.0f && shape.opacity <= 1.0f);
    QB_FUZZ_CHECK(std::isfinite(shape.strokeWidth) && std::isfinite(shape.miterLimit));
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
    shapes.push_back(vector);
    placeVectorShape(&vector, placeSvgPicture(100, 50, 64, 64));
    QB_FUZZ_CHECK(vector.strokeColor.a == 1.0 && vector.fillColor.a == 1.0);
  }
  SvgImage again;
  QB_FUZZ_CHECK(parseSvgShapes(text, size, &again));
  QB_FUZZ_CHECK(samePaths(image, again));
  checkImport(image, std::move(shapes));
}
