#pragma once

#include "interface/app/ExportJob.h"

class ExportColorConversion;
class ProgressDisplay;

// Writes the job's frames as an animated GIF of the output size with the
// delay of the document's frame rate: each frame rendered at the pixelized
// size, cut to the crop, scaled by nearest sample (transparency kept, nothing
// flattened) and, unless the job's convertGifsToSrgb is 0, brought to sRGB
// (gifExportConversion):
//   schemes 0, 2, 4  display -> sRGB
//   scheme 3         Adobe RGB (1998) -> display -> sRGB
//   scheme 1         unchanged (already sRGB).
// The loop count is not used (the file loops forever unless the delay is 0).
// One progress step per frame and one for closing the file. Nothing is
// rendered when the file cannot be made; the first frame the writer refuses
// stops the export. A cancelled or failed export leaves any older file as it
// was. The job must have passed exportRefusal.
ExportOutcome writeGifExport(const ExportJob& job, ProgressDisplay* progress);

// Frame f as writeGifExport hands it to the writer, into output (RGBA 8-bit
// of the job's output size): prepared (not flattened) in work, scaled and
// converted.
void prepareGifFrame(const ExportJob& job, int frame, const ExportColorConversion& conversion,
                     ExportFrameWork& work, IntImage& output);
