// SVG files read into shapes and made into vector layers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataVector.h"
#include "fileio/SvgShapes.h"
#include "fileio/SvgVectorShapes.h"
#include "support/TempFolder.h"

namespace {

// Wraps the in-memory overload of parseSvgShapes and records a non-fatal failure, with the whole
// text, when it refuses. The image is returned either way, so each caller follows with an ASSERT
// on the shape count that stops the test before it indexes into an empty list.
SvgImage parse(const std::string& text) {
  SvgImage image;
  EXPECT_TRUE(parseSvgShapes(text.data(), text.size(), &image)) << text;
  return image;
}

// Wraps a body in a root element carrying the SVG namespace, with the attributes placed verbatim.
// For example, svg("width=\"1\"", "") gives an empty svg element with width 1.
std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// Checks each axis on its own within an absolute tolerance, so values such as 20 + 20 / 3 that
// float cannot hold exactly still pass. Callers pass a wider tolerance where handles have been
// recomputed.
void expectPoint(const FloatPoint& p, float x, float y, float tolerance = 1e-4f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

// Widens both points to double before subtracting, so handle lengths can be compared at 1e-5
// without float rounding in the difference.
double distance(const VectorPoint& a, const VectorPoint& b) {
  return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

TEST(SvgShapes, RectangleIsOneClosedPathOfStraightCubicsAndFourCornerNodes) {
  const SvgImage image =
      parse(svg("width=\"100\" height=\"50\"",
                "<rect x=\"10\" y=\"20\" width=\"30\" height=\"15\" fill=\"#ff0000\"/>"));
  EXPECT_EQ(image.width, 100.0f);
  EXPECT_EQ(image.height, 50.0f);
  ASSERT_EQ(image.shapes.size(), 1u);
  const SvgShape& shape = image.shapes[0];
  ASSERT_EQ(shape.paths.size(), 1u);
  const SvgPath& path = shape.paths[0];
  EXPECT_TRUE(path.closed);
  // Start, three edges and the straight closing segment back to the start.
  ASSERT_EQ(path.points.size(), 13u);
  // Thirteen points are one start plus four segments of three points each: two controls, then an
  // end. So index 3k ends segment k. Index 3 is the top-right corner (40, 20), and index 12 is
  // back at (10, 20).
  expectPoint(path.points[0], 10, 20);
  // A line's control points lie at one and two thirds.
  expectPoint(path.points[1], 20, 20);
  expectPoint(path.points[2], 30, 20);
  expectPoint(path.points[3], 40, 20);
  expectPoint(path.points[12], 10, 20);
  EXPECT_EQ(shape.fill.type, SvgPaint::kColor);
  EXPECT_EQ(shape.fill.color, 0xFF0000FFu);  // red in the lowest byte, opaque
  EXPECT_EQ(shape.stroke.type, SvgPaint::kNone);

  // The closing segment ends where the curve started, so converting it must not add a fifth node.
  // Four corner nodes are expected.
  const VectorShape vector = vectorShapeFromSvgShape(shape);
  ASSERT_EQ(vector.curves.size(), 1u);
  const VectorCurve& curve = vector.curves[0];
  EXPECT_TRUE(curve.isClosed);
  ASSERT_EQ(curve.nodes.size(), 4u);
  const float corners[4][2] = {{10, 20}, {40, 20}, {40, 35}, {10, 35}};
  for (int i = 0; i < 4; ++i) {
    // Continuity 0 marks a corner, since the rectangle's edges meet at right angles.
    EXPECT_EQ(curve.nodes[i].continuity, 0u) << i;
    expectPoint(curve.nodes[i].pos, corners[i][0], corners[i][1]);
  }
  // The first node's in-handle is its own position (no segment came in).
  EXPECT_EQ(curve.nodes[0].inHandle, curve.nodes[0].pos);
  EXPECT_TRUE(vector.isFilled);
  EXPECT_FALSE(vector.hasStroke);
  // The packed colour unpacks to channels from 0 to 1, and red 255 gives exactly 1.0.
  EXPECT_EQ(vector.fillColor.r, 1.0);
  EXPECT_EQ(vector.fillColor.g, 0.0);
  EXPECT_EQ(vector.fillColor.b, 0.0);
}

TEST(SvgShapes, CircleIsFourQuarterArcsGivingFourSmoothNodes) {
  const SvgImage image =
      parse(svg("width=\"100\" height=\"100\"", "<circle cx=\"50\" cy=\"40\" r=\"20\"/>"));
  ASSERT_EQ(image.shapes.size(), 1u);
  const SvgPath& path = image.shapes[0].paths.at(0);
  EXPECT_TRUE(path.closed);
  // Four arcs of 90 degrees from (cx + r, cy), then a closing segment of
  // length zero.
  ASSERT_EQ(path.points.size(), 16u);
  // The arc ends sit at indices 0, 3, 6, 9 and 12. From (70, 40) they pass (50, 60), (30, 40) and
  // (50, 20), so the angle increases in a picture whose y axis points down. Index 15 repeats the
  // start as the closing segment.
  expectPoint(path.points[0], 70, 40);
  expectPoint(path.points[3], 50, 60);
  expectPoint(path.points[6], 30, 40);
  expectPoint(path.points[9], 50, 20);
  expectPoint(path.points[12], 70, 40);
  expectPoint(path.points[15], 70, 40);

  const VectorShape vector = vectorShapeFromSvgShape(image.shapes[0]);
  ASSERT_EQ(vector.curves.size(), 1u);
  const VectorCurve& curve = vector.curves[0];
  ASSERT_EQ(curve.nodes.size(), 4u);
  // Continuity 1 marks a smooth node, because the arc tangents line up at each quarter point.
  for (const VectorNode& node : curve.nodes) EXPECT_EQ(node.continuity, 1u);
  // The first node's in-handle comes from the last arc's second control
  // point; straightening keeps each handle's length.
  expectPoint(curve.nodes[0].inHandle, path.points[11].x, path.points[11].y, 1e-3f);
  // Index 11 is the fourth arc's second control point, the handle that enters the start node. The
  // 1e-3 tolerance above allows for straightening to move it slightly.
  EXPECT_NEAR(distance(curve.nodes[0].inHandle, curve.nodes[0].pos),
              std::hypot(path.points[11].x - 70.0, path.points[11].y - 40.0), 1e-4);
  EXPECT_TRUE(vector.isFilled);  // black by default
  EXPECT_EQ(vector.fillColor.r, 0.0);
}

TEST(SvgShapes, OpenPathEndsWithANodeWhoseOutHandleIsItsPosition) {
  const SvgImage image =
      parse(svg("width=\"20\" height=\"20\"", "<path d=\"M0 0 L10 0 L10 10\" stroke=\"red\"/>"));
  ASSERT_EQ(image.shapes.size(), 1u);
  EXPECT_FALSE(image.shapes[0].paths.at(0).closed);
  const VectorShape vector = vectorShapeFromSvgShape(image.shapes[0]);
  const VectorCurve& curve = vector.curves.at(0);
  EXPECT_FALSE(curve.isClosed);
  ASSERT_EQ(curve.nodes.size(), 3u);
  expectPoint(curve.nodes[2].pos, 10, 10);
  // No segment leaves the last node of an open curve, so its out-handle sits on its position. This
  // mirrors the first node's in-handle in the rectangle test.
  EXPECT_EQ(curve.nodes[2].outHandle, curve.nodes[2].pos);
  // The in-handle comes from the second line segment's control point at two thirds, which is (10,
  // 6.667).
  expectPoint(curve.nodes[2].inHandle, 10, 10.0f * 2 / 3);
  // Only stroke is given, so hasStroke is set.
  EXPECT_TRUE(vector.hasStroke);
}

TEST(SvgShapes, SmoothNodeIsStraightenedKeepingHandleLengths) {
  // The node at (10, 0): handles (7, -0.001) in and (16, 0) out, nearly one
  // line; the result lies exactly on it.
  SvgShape shape;
  SvgPath path;
  // The path starts at (0, 0), followed by two cubics: (3, 0) (7, -0.001) (10, 0), then (16, 0)
  // (18, 0) (20, 0). The path's closed flag is not set here.
  path.points = {{0, 0}, {3, 0}, {7, -0.001f}, {10, 0}, {16, 0}, {18, 0}, {20, 0}};
  shape.paths.push_back(path);
  const VectorCurve curve = vectorShapeFromSvgShape(shape).curves.at(0);
  ASSERT_EQ(curve.nodes.size(), 3u);
  const VectorNode& node = curve.nodes[1];
  EXPECT_EQ(node.continuity, 1u);
  // Once straightened, the two handles point in opposite directions along one line. Their y
  // offsets therefore have the ratio of their lengths, 3 to 6, with opposite signs. The length
  // checks below hold the in-handle at about 3.0 and the out-handle at 6.0.
  EXPECT_NEAR(node.inHandle.y - node.pos.y, -(node.outHandle.y - node.pos.y) * 3.0 / 6.0, 1e-6);
  EXPECT_NEAR(distance(node.inHandle, node.pos), std::hypot(3.0, 0.001), 1e-5);
  EXPECT_NEAR(distance(node.outHandle, node.pos), 6.0, 1e-5);
  // A right angle stays a corner.
  EXPECT_EQ(curve.nodes[0].continuity, 0u);
}

TEST(SvgShapes, GradientFillIsTheMeanOfItsStopsFollowingHref) {
  const SvgImage image = parse(svg(
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\"",
      "<defs><linearGradient id=\"base\"><stop offset=\"0\" stop-color=\"red\"/>"
      "<stop offset=\"1\" style=\"stop-color:#0000ff\"/></linearGradient>"
      "<radialGradient id=\"ref\" xlink:href=\"#base\"/>"
      "<rect id=\"hiddenInDefs\" width=\"5\" height=\"5\"/></defs>"
      "<rect width=\"5\" height=\"5\" fill=\"url(#base)\"/>"
      "<rect width=\"5\" height=\"5\" fill=\"url(#ref)\"/>"
      "<rect width=\"5\" height=\"5\" fill=\"url(#missing) green\"/>"));
  ASSERT_EQ(image.shapes.size(), 3u);  // nothing from <defs>
  EXPECT_EQ(image.shapes[0].fill.type, SvgPaint::kLinearGradient);
  ASSERT_EQ(image.shapes[0].fill.stops.size(), 2u);
  // Stop colours use the same packing as fills, with alpha in the top byte. Red is 0xFF0000FF and
  // blue is 0xFFFF0000.
  EXPECT_EQ(image.shapes[0].fill.stops[0].color, 0xFF0000FFu);
  EXPECT_EQ(image.shapes[0].fill.stops[1].color, 0xFFFF0000u);
  // The radial gradient has no stops of its own. It takes two stops from the linear one through
  // xlink:href but keeps its own kind.
  EXPECT_EQ(image.shapes[1].fill.type, SvgPaint::kRadialGradient);
  EXPECT_EQ(image.shapes[1].fill.stops.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const VectorShape vector = vectorShapeFromSvgShape(image.shapes[i]);
    // A vector shape holds one flat fill, so a gradient becomes the mean of its stops. Red and
    // blue average to (0.5, 0, 0.5) for both the linear and the referring radial gradient.
    EXPECT_EQ(vector.fillColor.r, 0.5) << i;
    EXPECT_EQ(vector.fillColor.g, 0.0) << i;
    EXPECT_EQ(vector.fillColor.b, 0.5) << i;
  }
  // An unknown reference falls back to the colour after it.
  EXPECT_EQ(image.shapes[2].fill.type, SvgPaint::kColor);
  // The named colour green is 128 in its green channel, which is the middle byte here, with full
  // alpha.
  EXPECT_EQ(image.shapes[2].fill.color, 0xFF008000u);
}

TEST(SvgShapes, StylesInheritOpacityMultipliesAndHiddenShapesStay) {
  const SvgImage image = parse(svg(
      "width=\"10\" height=\"10\"",
      "<g opacity=\"0.5\" style=\"fill:#00ff00;fill-opacity:0.2;fill-rule:evenodd\">"
      "<g opacity=\"0.5\"><rect width=\"1\" height=\"1\" stroke=\"blue\" stroke-width=\"3\" "
      "stroke-opacity=\"0\" stroke-miterlimit=\"7\"/></g>"
      "<rect width=\"1\" height=\"1\" display=\"none\"/></g>"
      "<rect width=\"1\" height=\"1\" visibility=\"hidden\"/>"));
  ASSERT_EQ(image.shapes.size(), 3u);
  const SvgShape& first = image.shapes[0];
  // Opacity multiplies down the nested groups, 0.5 x 0.5 = 0.25. It is kept apart from the fill
  // and stroke alpha.
  EXPECT_FLOAT_EQ(first.opacity, 0.25f);
  EXPECT_EQ(first.fill.color, 0x3300FF00u);  // alpha 0.2 x 255 = 51
  // stroke-opacity 0 leaves the blue stroke in place with alpha 0, instead of dropping it.
  EXPECT_EQ(first.stroke.color, 0x00FF0000u);
  // fill-rule evenodd, taken from the outer group's style, becomes 1. The default nonzero is 0, as
  // on the last rectangle.
  EXPECT_EQ(first.fillRule, 1);
  EXPECT_EQ(first.strokeWidth, 3.0f);
  EXPECT_EQ(first.miterLimit, 7.0f);
  EXPECT_TRUE(first.visible);
  // Shapes hidden with display none or visibility hidden are kept but marked invisible, which is
  // why the count is three.
  EXPECT_FALSE(image.shapes[1].visible);
  EXPECT_FALSE(image.shapes[2].visible);
  EXPECT_EQ(image.shapes[2].fillRule, 0);
  EXPECT_EQ(image.shapes[2].fill.color, 0xFF000000u);  // black, outside the group
}

TEST(SvgShapes, TransformsUnitsAndViewBoxMapOntoThePicture) {
  struct Case {
    const char* name;
    std::string text;
    float width, height;
    float x0, y0;  // where (0, 0) of the rectangle lands
    float x1, y1;  // where its far corner lands
  };
  const std::string square = "<rect width=\"10\" height=\"10\"/>";
  // With meet, a 10 x 10 viewBox drawn into 40 x 20 is scaled by the smaller ratio, 2. The 20 x 20
  // picture is then centred with offset (40 - 20) / 2 = 10, so the square spans x 10 to 30. With
  // slice, the larger ratio 4 applies, aligned top-left, so the far corner lands at (40, 40). With
  // a viewBox alone, the size is 50 x 25 and the origin shift moves the square by -5.
  const Case cases[] = {
      {"plain pixels", svg("width=\"40\" height=\"30px\"", square), 40, 30, 0, 0, 10, 10},
      // 1 dot per inch: 25.4 mm and 2.54 cm are one pixel, 72 pt and 6 pc too.
      {"millimetres", svg("width=\"254mm\" height=\"5.08cm\"", square), 10, 2, 0, 0, 10, 10},
      {"points and picas", svg("width=\"144pt\" height=\"12pc\"", square), 2, 2, 0, 0, 10, 10},
      {"viewBox scales", svg("width=\"20\" height=\"20\" viewBox=\"0 0 10 10\"", square), 20, 20,
       0, 0, 20, 20},
      {"viewBox alone gives the size", svg("viewBox=\"5 5 50 25\"", square), 50, 25, -5, -5, 5, 5},
      {"meet centres", svg("width=\"40\" height=\"20\" viewBox=\"0 0 10 10\"", square), 40, 20,
       10, 0, 30, 20},
      {"none stretches",
       svg("width=\"40\" height=\"20\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\"",
           square),
       40, 20, 0, 0, 40, 20},
      {"xMinYMin slice",
       svg("width=\"40\" height=\"20\" viewBox=\"0 0 10 10\" "
           "preserveAspectRatio=\"xMinYMin slice\"",
           square),
       40, 20, 0, 0, 40, 40},
      // A size in percent of a viewport nobody gave: the viewBox's size
      // with one, a share of 500 x 500 without.
      {"percent takes the viewBox",
       svg("width=\"100%\" height=\"100%\" viewBox=\"0 0 48 36\"", square), 48, 36, 0, 0, 10,
       10},
      {"any percent takes the viewBox",
       svg("width=\"50%\" height=\"200%\" viewBox=\"0 0 48 36\"", square), 48, 36, 0, 0, 10,
       10},
      {"percent without a viewBox", svg("width=\"50%\" height=\"10%\"", square), 250, 50, 0, 0,
       10, 10},
      {"group and element transforms",
       svg("width=\"40\" height=\"40\"",
           "<g transform=\"translate(5 1)\"><rect transform=\"scale(2)\" width=\"10\" "
           "height=\"10\"/></g>"),
       40, 40, 5, 1, 25, 21},
  };
  // Index 0 is the square's (0, 0) corner and index 6, the end of the second edge, is its (10, 10)
  // corner. So both ends of the diagonal are checked after every mapping.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgImage image = parse(c.text);
    EXPECT_FLOAT_EQ(image.width, c.width);
    EXPECT_FLOAT_EQ(image.height, c.height);
    ASSERT_EQ(image.shapes.size(), 1u);
    const std::vector<FloatPoint>& p = image.shapes[0].paths.at(0).points;
    ASSERT_EQ(p.size(), 13u);
    expectPoint(p[0], c.x0, c.y0);
    expectPoint(p[6], c.x1, c.y1);
  }
}

TEST(SvgShapes, EveryShapeKindTakesItsOwnTransform) {
  // Path data and point lists are moved by their element's transform like
  // the basic shapes are.
  const char* const shapes[] = {
      "<path d=\"M0 0 L10 0\" transform=\"translate(5 6)\"/>",
      "<polyline points=\"0,0 10,0\" transform=\"translate(5 6)\"/>",
      "<polygon points=\"0,0 10,0 10,10\" transform=\"translate(5 6)\"/>",
      "<line x2=\"10\" transform=\"translate(5 6)\"/>",
      "<rect width=\"10\" height=\"10\" transform=\"translate(5 6)\"/>",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    const SvgImage image = parse(svg("width=\"40\" height=\"40\"", shape));
    ASSERT_EQ(image.shapes.size(), 1u);
    const std::vector<FloatPoint>& p = image.shapes[0].paths.at(0).points;
    // Index 3 is the end of the first segment, (10, 0) before the translate, for every shape kind.
    expectPoint(p[0], 5, 6);
    expectPoint(p[3], 15, 6);
  }
}

TEST(SvgShapes, SegmentKindsBecomeAbsoluteCubics) {
  const SvgImage image = parse(svg(
      "width=\"100\" height=\"100\"",
      "<path d=\"m10 10 h10 v10 q10 0 10 10 a10 10 0 0 1 -10 10 z M50 50 l5 0\"/>"
      "<line x1=\"1\" y1=\"2\" x2=\"4\" y2=\"8\"/>"
      "<polyline points=\"0,0 3,0 3,3\"/><polygon points=\"0,0 3,0 3,3\"/>"
      "<ellipse cx=\"10\" cy=\"10\" rx=\"4\" ry=\"2\"/>"));
  ASSERT_EQ(image.shapes.size(), 5u);
  const SvgShape& path = image.shapes[0];
  ASSERT_EQ(path.paths.size(), 2u);
  // h, v, the quadratic, one 90-degree arc, the closing line.
  const std::vector<FloatPoint>& p = path.paths[0].points;
  ASSERT_EQ(p.size(), 16u);
  // The first moveto m10 10 is relative to the origin. h10 then ends at (20, 10) and v10 at (20,
  // 20).
  expectPoint(p[3], 20, 10);
  expectPoint(p[6], 20, 20);
  // Quadratic (20,20) (30,20) (30,30) as a cubic: controls 2/3 of the way
  // to the quadratic's control point.
  expectPoint(p[7], 20 + 20.0f / 3, 20);
  expectPoint(p[8], 30, 20 + 10.0f / 3);
  expectPoint(p[9], 30, 30);
  // The arc of radius 10 runs from (30, 30) by (-10, 10) with sweep flag 1 and ends at (20, 40).
  // The z segment then returns to (10, 10), the sixteenth point.
  expectPoint(p[12], 20, 40);
  expectPoint(p[15], 10, 10);
  EXPECT_TRUE(path.paths[0].closed);
  EXPECT_FALSE(path.paths[1].closed);
  // The second subpath starts at M50 50. Its l5 0 is relative to that point and lands at (55, 50).
  expectPoint(path.paths[1].points[3], 55, 50);
  // A line is one segment, 4 points. The polyline has two segments, 7 points, and stays open. The
  // polygon adds a closing third segment, 10 points. The ellipse, like the circle, is four arcs
  // plus a close, 16 points.
  EXPECT_EQ(image.shapes[1].paths.at(0).points.size(), 4u);
  EXPECT_FALSE(image.shapes[2].paths.at(0).closed);
  EXPECT_EQ(image.shapes[2].paths[0].points.size(), 7u);
  EXPECT_TRUE(image.shapes[3].paths.at(0).closed);
  EXPECT_EQ(image.shapes[3].paths[0].points.size(), 10u);
  EXPECT_EQ(image.shapes[4].paths.at(0).points.size(), 16u);
}

TEST(SvgShapes, DamagedOrHostileFilesAreRefusedOrLeftOut) {
  // Refused outright.
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">";
  // Three hundred nested groups, a depth the parser is expected to refuse outright.
  for (int i = 0; i < 300; ++i) deep += "<g>";
  deep += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  deep += "</svg>";
  // Internal entities expanding into a billion characters.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i < 9; ++i) {
    const std::string previous = "&" + std::string(1, char('a' + i - 1)) + ";";
    bomb += "<!ENTITY " + std::string(1, char('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) bomb += previous;
    bomb += "\">";
  }
  bomb += "]><svg xmlns=\"http://www.w3.org/2000/svg\" id=\"&i;\"><rect width=\"1\" "
          "height=\"1\"/></svg>";
  const std::string refused[] = {
      "",
      "not xml at all",
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\">",
      "<html><rect width=\"1\" height=\"1\"/></html>",
      deep,
      bomb,
  };
  for (const std::string& text : refused) {
    SvgImage image;
    // A width of 5 is set first, so the check below shows that a refusal resets the image rather
    // than leaving output from before.
    image.width = 5;
    EXPECT_FALSE(parseSvgShapes(text.data(), text.size(), &image)) << text.substr(0, 80);
    EXPECT_EQ(image.width, 0.0f);
    EXPECT_TRUE(image.shapes.empty());
  }
  // Read, with the bad shapes left out: coordinates beyond float, a lone
  // point, attributes and elements of other programs, a missing size.
  const SvgImage image = parse(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:other\" width=\"0\" "
      "x:extra=\"1\" style=\"mix-blend-mode:multiply\"><x:thing/><title>t</title>"
      "<path d=\"M0 0 L1e300 0\"/><path d=\"M3 3\"/><rect width=\"-4\" height=\"2\"/>"
      "<path d=\"M0 0 L1 1 L2 junk\"/><rect width=\"2\" height=\"2\" fill=\"nonsense\"/></svg>");
  // width="0" and a missing height leave the size at zero, yet the file is still read.
  EXPECT_EQ(image.width, 0.0f);
  EXPECT_EQ(image.height, 0.0f);
  // Two of the five shapes survive. The 1e300 path, the lone moveto and the negative-width
  // rectangle are dropped. The junk path keeps M0 0 L1 1, and the rectangle with the bad fill
  // keeps a colour fill.
  ASSERT_EQ(image.shapes.size(), 2u);
  EXPECT_EQ(image.shapes[0].paths.at(0).points.size(), 4u);  // up to the bad number
  EXPECT_EQ(image.shapes[1].fill.type, SvgPaint::kColor);     // the bad value ignored
}

TEST(SvgShapes, FilesWithoutNamespaceAndFromDiskAreRead) {
  qbtest::TempFolder folder;
  const std::string path = folder.path("picture.svg");
  // The DOCTYPE declares an external entity that the document never references, and the root has
  // no xmlns. Parsing is still expected to succeed.
  qbtest::writeText(path,
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n"
                    "<svg width=\"8\" height=\"6\"><!-- c --><rect width=\"2\" height=\"2\"/></svg>");
  SvgImage image;
  ASSERT_TRUE(parseSvgShapes(path, &image));
  EXPECT_EQ(image.width, 8.0f);
  EXPECT_EQ(image.shapes.size(), 1u);
  // The path overload returns false for a missing file and clears the shapes left by the previous
  // read.
  EXPECT_FALSE(parseSvgShapes(folder.path("missing.svg"), &image));
  EXPECT_TRUE(image.shapes.empty());
}

TEST(SvgImportSizes, ProposedDocumentSizes) {
  // Going by these cases, a longer side from 16 to 256 is kept. A longer side under 16 is scaled
  // up to 256, and one over 256 down to it. The other side follows in proportion and is truncated:
  // 10 x 12 becomes 10 x 256 / 12 = 213.3, so 213 x 256.
  const int cases[][4] = {
      {1000, 500, 256, 128}, {100, 50, 100, 50}, {10, 20, 10, 20},
      {10, 5, 256, 128},     {10, 12, 213, 256}, {256, 256, 256, 256},
      {15, 15, 256, 256},    {16, 8, 16, 8},
      // More than 256 times wider than tall, or taller than wide: the
      // short side would truncate to 0.
      {1000, 3, 256, 1},     {3, 1000, 1, 256}, {100000, 1, 256, 1},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    proposeSvgDocumentSize(c[0], c[1], &w, &h);
    EXPECT_EQ(w, c[2]) << c[0] << " x " << c[1];
    EXPECT_EQ(h, c[3]) << c[0] << " x " << c[1];
  }
}

TEST(SvgImportSizes, PictureIsScaledAndCentredAlongTheSpareAxis) {
  struct Case {
    int w, h, tw, th;
    float scale, ox, oy;
  };
  const Case cases[] = {
      {100, 50, 200, 200, 2.0f, 0.0f, 50.0f},
      {50, 100, 200, 200, 2.0f, 50.0f, 0.0f},
      {100, 100, 50, 50, 0.5f, 0.0f, 0.0f},
  };
  // The scale is the smaller of the two ratios, and the spare space on the other axis is split in
  // half. For example, 100 x 50 into 200 x 200 scales by 2 to 200 x 100, which leaves an offset of
  // (200 - 100) / 2 = 50 in y.
  for (const Case& c : cases) {
    const SvgPlacement p = placeSvgPicture(c.w, c.h, c.tw, c.th);
    EXPECT_EQ(p.scale, c.scale);
    EXPECT_EQ(p.offsetX, c.ox);
    EXPECT_EQ(p.offsetY, c.oy);
  }
  VectorShape shape;
  shape.curves.resize(1);
  shape.curves[0].nodes.resize(1);
  shape.curves[0].nodes[0].pos = {10, 10};
  shape.curves[0].nodes[0].inHandle = {5, 10};
  shape.curves[0].nodes[0].outHandle = {15, 10};
  shape.strokeColor = DoubleColor(1.0, 0.0, 0.0, 0.5);
  shape.fillColor = DoubleColor(0.2, 0.3, 0.4, 0.0);
  shape.strokeWidth = 3.0f;
  // The node maps to 10 x 2 + 0 = 20 and 10 x 2 + 50 = 70, and its handles move the same way. The
  // stroke width is left at 3.
  placeVectorShape(&shape, placeSvgPicture(100, 50, 200, 200));
  expectPoint(shape.curves[0].nodes[0].pos, 20, 70);
  expectPoint(shape.curves[0].nodes[0].inHandle, 10, 70);
  expectPoint(shape.curves[0].nodes[0].outHandle, 30, 70);
  EXPECT_EQ(shape.strokeWidth, 3.0f);
  // Placing also rewrites colours. The half-transparent red stroke comes out with green 1 and
  // alpha 1. The fill's alpha goes from 0 to 1, while its green of 0.3 is kept.
  EXPECT_EQ(shape.strokeColor.r, 1.0);
  EXPECT_EQ(shape.strokeColor.g, 1.0);
  EXPECT_EQ(shape.strokeColor.a, 1.0);
  EXPECT_EQ(shape.fillColor.g, 0.3);
  EXPECT_EQ(shape.fillColor.a, 1.0);
}

TEST(SvgImportSizes, GroupLayerHoldsOneNamedVectorLayerPerShapeAndTheirMeanCentre) {
  std::vector<VectorShape> shapes(2);
  const float boxes[2][4] = {{0, 0, 10, 10}, {20, 10, 40, 30}};
  for (int i = 0; i < 2; ++i) {
    VectorCurve curve;
    curve.isClosed = true;
    const float* b = boxes[i];
    for (const VectorPoint& p : {VectorPoint{b[0], b[1]}, VectorPoint{b[2], b[1]},
                                 VectorPoint{b[2], b[3]}, VectorPoint{b[0], b[3]}}) {
      VectorNode node;
      node.pos = node.inHandle = node.outHandle = p;
      curve.nodes.push_back(node);
    }
    shapes[i].curves.push_back(curve);
  }
  // Each box becomes four corner nodes with handles on their positions. The box centres are (5, 5)
  // and (30, 20).
  DocumentLayer* group = buildSvgGroupLayer(shapes, "art.svg");
  EXPECT_STREQ(group->name.getCString(), "art.svg");
  ASSERT_EQ(group->children.count, 2);
  EXPECT_STREQ(group->children[0]->name.getCString(), "Shape 0");
  EXPECT_STREQ(group->children[1]->name.getCString(), "Shape 1");
  EXPECT_EQ(group->children[1]->getContentMax().x, 40.0f);
  // The group's own frame holds an image without content, and the shapes live only in the
  // children.
  ASSERT_NE(group->frames[0].image, nullptr);
  EXPECT_FALSE(group->frames[0].image->hasContent());
  EXPECT_TRUE(group->customPivot);
  // The pivot is the mean of the children's box centres, (5 + 30) / 2 = 17.5. The centre of the
  // union box would be (0 + 40) / 2 = 20 instead.
  EXPECT_FLOAT_EQ(group->pivot.x, (5.0f + 30.0f) / 2);
  EXPECT_FLOAT_EQ(group->pivot.y, (5.0f + 20.0f) / 2);
  delete group;
}

// An A4 page in millimetres is 8.27 x 11.69 pixels at 1 dot per inch: the
// proposal fits 8 x 11 into 186 x 256, and the fit must take the picture's
// own size, or the page lands 192 x 272 and loses its right and bottom.
TEST(SvgImportSizes, TheWholeDrawingLandsInsideTheDocument) {
  const SvgImage image = parse(svg("width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\"",
                                   "<rect width=\"210\" height=\"297\"/>"));
  ASSERT_EQ(image.shapes.size(), 1u);
  int width = 0, height = 0;
  // At 1 dot per inch, 210 mm by 297 mm is 8.27 by 11.69 pixels, which truncates to 8 x 11. Since
  // 11 is under 16 it scales to 256, and the width becomes 8 x 256 / 11 = 186.2, so 186.
  proposeSvgDocumentSize(int(image.width), int(image.height), &width, &height);
  ASSERT_EQ(width, 186);
  ASSERT_EQ(height, 256);
  // Placement takes the unrounded float size. The scale 256 / 11.69 = 21.9 fills the height
  // exactly and makes the width 8.27 x 21.9 = 181, which is centred within 186.
  std::unique_ptr<DocumentLayer> group(
      buildPlacedSvgGroupLayer({vectorShapeFromSvgShape(image.shapes[0])}, image.width,
                               image.height, width, height, 1, "a4.svg"));
  ASSERT_NE(group, nullptr);
  const Float3 lo = group->children[0]->getContentMin();
  const Float3 hi = group->children[0]->getContentMax();
  // Taller than the document's aspect: top to bottom, centred across.
  EXPECT_NEAR(lo.y, 0.0f, 1e-3);
  EXPECT_NEAR(hi.y, 256.0f, 1e-3);
  EXPECT_GE(lo.x, 0.0f);
  EXPECT_LE(hi.x, 186.0f);
  EXPECT_NEAR(lo.x, 186.0f - hi.x, 1e-3);
}

// A file holds finite numbers only: a drawing that scaling makes infinite is
// refused, and stroke widths past the float range are held to it.
TEST(SvgImportSizes, NonFiniteResultsAreRefusedOrHeldToTheFloatRange) {
  const SvgImage image = parse(svg("width=\"1\" height=\"1\"",
                                   "<path d=\"M 0 0 L 3e38 3e38 L 0 1 Z\"/>"
                                   "<rect width=\"1\" height=\"1\" stroke=\"red\" "
                                   "stroke-width=\"1e39\" stroke-miterlimit=\"-1e300\"/>"));
  ASSERT_EQ(image.shapes.size(), 2u);
  // A stroke-width of 1e39 is beyond float and comes out as the float maximum. The negative miter
  // limit comes out as the negative of that maximum.
  EXPECT_EQ(image.shapes[1].strokeWidth, std::numeric_limits<float>::max());
  EXPECT_EQ(image.shapes[1].miterLimit, -std::numeric_limits<float>::max());
  std::vector<VectorShape> shapes;
  for (const SvgShape& shape : image.shapes) shapes.push_back(vectorShapeFromSvgShape(shape));
  // Scaled by 256, the far point is past the float range.
  EXPECT_EQ(buildPlacedSvgGroupLayer(shapes, 1.0f, 1.0f, 256, 256, 1, "far.svg"), nullptr);
  // At its own size it stays finite, bounds and pivot too.
  std::unique_ptr<DocumentLayer> group(
      buildPlacedSvgGroupLayer(shapes, 1.0f, 1.0f, 1, 1, 3, "far.svg"));
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(std::isfinite(group->pivot.x) && std::isfinite(group->pivot.y));
  // At scale 1 the far point keeps its value of 3e38 exactly.
  EXPECT_EQ(group->children[0]->getContentMax().x, 3e38f);
  // Every layer of the group holds the document's frames.
  for (const DocumentLayer* layer : {group.get(), group->children[0], group->children[1]})
    EXPECT_EQ(layer->frames.count, 3);
}

}  // namespace
