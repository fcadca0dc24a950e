#pragma once

#include <vector>

#include "document/PolygonBounds.h"
#include "std_core/IntImage.h"

// Selection masks: the polygon list of a selection sampled on a grid of
// points, one x per column and one y per row (both ascending), under the
// selection's hit test (AreaSelection::contains): a sample is selected when
// an odd number of polygons contain it, a polygon containing it by the
// crossing parity of its edges or because the sample equals one of its
// vertices.

// mask becomes an 8-bit one-channel image of xs.size() x ys.size(); a sample
// inside is 255, outside 0. Equal to contains at every sample, bit for bit.
// Rows are worked in parallel bands.
void rasterizeSelectionMask(const PolygonList& polygons, const std::vector<float>& xs,
                            const std::vector<float>& ys, IntImage& mask);

// Sample coordinates float(first + i) + offset, i = 0..count-1, summed in
// float: the pixels first, first + 1, ... of a layer image sampled in its own
// space.
std::vector<float> pixelSampleCoordinates(int count, float offset, int first = 0);

// Sample coordinates of display-grid cells in document space:
// i / snapFactor + offset in double, stored as float.
std::vector<float> gridSampleCoordinates(int count, double snapFactor, double offset);

// Sample coordinates of the centres of count equal cells over extent
// document pixels: (i + 0.5) x extent / count, in float. A mask of a
// rendering at any resolution is sampled this way.
std::vector<float> cellCenterSampleCoordinates(int count, int extent);
