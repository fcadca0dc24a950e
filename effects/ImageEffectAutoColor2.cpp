/*
 * Reduces an 8-bit RGBA image to a palette built from its own pixels. applyEffectInternal counts
 * visible pixels into 512 colour cells, marks the cells of forced colours with -1, and seedPalette
 * puts the forced colours first and then the centres of the fullest cells. Three k-means steps
 * refine that palette, and the forced colours are written back after each one. A restrict-palette
 * effect then maps every pixel to the palette, and a majority filter smooths the result when
 * smoothing is above zero.
 */
#include "effects/ImageEffectAutoColor2.h"

#include <algorithm>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/MajorityFilter.h"
#include "effects/PaletteWork.h"
#include "effects/PaletteKMeans.h"

ImageEffectAutoColor2::ImageEffectAutoColor2(bool enabled) : ImageEffect(enabled) {
  addIntParam("levels", "Color Count", IntValData{4, true, true, 0, 64});
  const int colors = addColorListParam("colors", "Forced Colors", {}, true, 0, 0);
  parameterDefinition(colors).tags.push_back("TagShowColorListLabel");
  addDoubleParam("smoothing", "Smoothing", DoubleValData{0.0, true, true, 0.0, 2.0}, 2);
}

ImageEffectAutoColor2::~ImageEffectAutoColor2() = default;

const char* ImageEffectAutoColor2::getName() const { return "Auto Palette"; }

int ImageEffectAutoColor2::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAutoColor2::createNew() const {
  return new ImageEffectAutoColor2(isEnabledAtFrame(0));
}

void ImageEffectAutoColor2::countColorCells(const IntImage& image, int32_t counts[512]) {
  // Zeroed before the format check, so an image that is not 8-bit RGBA yields an all-zero
  // histogram.
  std::fill(counts, counts + 512, 0);
  if (!qb::isRgba8Image(image)) return;
  // Counters per block of rows, summed afterwards (integer sums do not depend
  // on their order).
  const int width = image.width;
  const int blocks = qb::rowBlockCount(image.height);
  // Each row block has its own 512 counters, so the parallel blocks never write the same slot and
  // need no locking.
  std::vector<int32_t> partial(size_t(blocks) * 512, 0);
  qb::forEachRowBlock(image.height, [&](int k, int first, int end) {
    int32_t* mine = partial.data() + size_t(k) * 512;
    for (int y = first; y < end; ++y) {
      const uint8_t* p = image.data + image.sampleOffset(0, y);
      for (int x = 0; x < width; ++x, p += 4)
        if (p[3] != 0) ++mine[colorCell(p[0], p[1], p[2])];
    }
  });
  for (int k = 0; k < blocks; ++k)
    for (int i = 0; i < 512; ++i) counts[i] += partial[size_t(k) * 512 + size_t(i)];
}

GrowArray<LxRGBColor> ImageEffectAutoColor2::seedPalette(int32_t counts[512],
                                                         const GrowArray<LxRGBColor>& forced,
                                                         int size) {
  GrowArray<LxRGBColor> palette;
  for (int i = 0; i < forced.count; ++i) palette.append(forced[i]);
  std::vector<int32_t> sorted(counts, counts + 512);
  std::sort(sorted.begin(), sorted.end());
  // Values are taken largest first from the back of the sorted copy. Cells with no pixels still
  // seed the palette when there are too few populated cells to reach `size`.
  while (palette.count < size && !sorted.empty()) {
    const int32_t value = sorted.back();
    sorted.pop_back();
    // std::find returns the lowest cell holding the value, and marking it -1 sends the next equal
    // value to the next cell. For example, if cells 3 and 7 both hold 10, cell 3 is taken first
    // and then cell 7.
    const int32_t* cell = std::find(counts, counts + 512, value);
    if (cell == counts + 512) break;  // cannot happen: every value taken is still held
    palette.append(cellCentre(int(cell - counts)));
    counts[cell - counts] = -1;
  }
  return palette;
}

void ImageEffectAutoColor2::applyEffectInternal(IntImage* image,
                                                const EffectApplyParameters* params) {
  if (!image || !params) return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;

  // Stored counts are not limited: keep them to the control's range.
  const int levels = std::clamp(getParamAtFrameByName("levels", frame).getIntVal(), 0, 64);
  const std::vector<DoubleColor> forcedColors =
      getParamAtFrameByName("colors", frame).getColorListValColors();
  GrowArray<LxRGBColor> forced;
  for (const DoubleColor& c : forcedColors)
    forced.append(LxRGBColor(qb::colorTo255(c.r), qb::colorTo255(c.g), qb::colorTo255(c.b),
                             qb::colorTo255(c.a)));
  // Never below 1, so 0 levels and no forced colours still seeds one colour from the fullest cell.
  const int size = std::max(levels + forced.count, 1);

  int32_t counts[512];
  countColorCells(*image, counts);
  // No seed from the cell of a forced colour: trunc(255 c) of the double
  // product, through the byte store so that a stored colour outside 0..1
  // stays inside the histogram.
  for (const DoubleColor& c : forcedColors)
    counts[colorCell(qb::storeByte(c.r * 255.0), qb::storeByte(c.g * 255.0),
                     qb::storeByte(c.b * 255.0))] = -1;
  GrowArray<LxRGBColor> palette = seedPalette(counts, forced, size);

  for (int step = 0; step < 3; ++step) {
    palette = kmeans_.step(*image, palette);
    // A k-means step may move any entry, so the forced colours are put back at the front after
    // each step.
    for (int i = 0; i < forced.count; ++i) palette[i] = forced[i];
  }

  ImageEffectRestrictPaletteLegacy mapper(true);
  mapper.mainColors = palette;
  mapper.applyEffectInternal(image, params);

  const double smoothing = getParamAtFrameByName("smoothing", frame).getDoubleVal();
  // The float comparison skips the filter for doubles that round to 0.0f.
  if (static_cast<float>(smoothing) > 0.0f) qb::smoothImageByMajority(image, float(smoothing));
}
