#pragma once
// An SVG file's shapes made into the program's vector layers: curves of
// nodes with handles, the size a new document proposes for the picture, the
// fit of the picture into a document, and the group layer holding one vector
// layer per shape.

#include <string>
#include <vector>

#include "document/VectorShape.h"
#include "fileio/SvgShapes.h"

class DocumentLayer;

// Below this cosine between a node's two handle directions the node is a
// corner; at or above it the handles lie on one line through the node.
constexpr double kSmoothNodeCosine = 0.999999;
// The box a picture's proposed size is fitted into, and the side at or
// below which a picture counts as tiny.
constexpr int kSvgProposalBox = 256;
constexpr int kSvgTinySide = 15;

// One SVG shape as a vector shape. Nodes sit at the start of every cubic
// segment: out-handle = the segment's first control point, in-handle = the
// previous segment's second control point (the node itself for the first).
// A closed path that came back to its start before closing drops its last
// node, the first taking its in-handle; an open path ends with a node at its
// end point whose out-handle is that point. A node whose handles lie on one
// line through it, on opposite sides (see kSmoothNodeCosine), is smooth and
// straightened exactly, each handle keeping its length. Filled and stroked
// follow the paints; the fill colour is the plain colour, or the mean of a
// gradient's stop colours, or black; alpha is left at 1. Stroke width,
// opacity, miter limit and fill rule are copied.
VectorShape vectorShapeFromSvgShape(const SvgShape& shape);

// A picture size a document can start from: each side at least one pixel
// (the proposal and the fit divide by it) and within int.
bool svgPictureSizeUsable(float width, float height);

// The size proposed for a new document of a width x height picture (both
// at least 1): the picture fitted into kSvgProposalBox x kSvgProposalBox
// keeping its aspect (integer arithmetic, truncated, but never below 1) when
// it is at least as wide as that fit or when both sides are tiny; otherwise
// its own size.
void proposeSvgDocumentSize(int width, int height, int* proposedWidth, int* proposedHeight);

// How a width x height picture sits in a target document: one scale for
// both axes (the smaller of the two ratios), centred along the axis with
// room to spare. The sizes are the picture's own, fractions kept, as its
// coordinates are measured in them: fitting truncated sizes would let a
// picture of 8.27 x 11.69 spill past a document proposed for 8 x 11.
struct SvgPlacement {
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
};
SvgPlacement placeSvgPicture(float width, float height, int targetWidth, int targetHeight);

// Every node of the shape scaled and moved by the placement (the stroke
// width stays); the stroke becomes opaque white and the fill opaque.
void placeVectorShape(VectorShape* shape, const SvgPlacement& placement);

// A group layer named `name` holding one vector layer per shape, named
// "Shape 0", "Shape 1", ... in the order given (child 0 drawn on top), its
// pivot the mean of its children's content centres (custom pivot set). The
// caller owns the group.
DocumentLayer* buildSvgGroupLayer(const std::vector<VectorShape>& shapes, const std::string& name);

// The import of a width x height picture's shapes into a targetWidth x
// targetHeight document of frameCount frames: each shape placed
// (placeSvgPicture, placeVectorShape), the group built (buildSvgGroupLayer)
// and every layer of it given the document's frame count, as every layer of
// a document holds. Null, with nothing kept, when a placed coordinate, a
// shape layer's bounds or the group's pivot is not a finite number, as a
// huge coordinate scaled up becomes: a document cannot hold such a drawing.
DocumentLayer* buildPlacedSvgGroupLayer(std::vector<VectorShape> shapes, float width, float height,
                                        int targetWidth, int targetHeight, int frameCount,
                                        const std::string& name);
