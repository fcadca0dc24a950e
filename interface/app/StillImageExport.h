#pragma once

#include "interface/app/ExportJob.h"

class ProgressDisplay;

// Writes the job's frames as one PNG, TIFF or JPEG image (the path's
// extension picks the type) of (output width x frames) by output height:
// frame k of the list in the cell at x = k x output width, each rendered at
// the pixelized size, flattened over the background for rows without alpha,
// cut to the crop and scaled to the output size by nearest sample; then
// brought into the colour space of the job's scheme with its profile
// embedded (ExportColor.h), at quality 93. One progress step per frame and
// one for the file. The file goes in place only once complete: a cancelled
// or failed export leaves any older file as it was. The job must have passed
// exportRefusal.
ExportOutcome writeStillExport(const ExportJob& job, ProgressDisplay* progress);

// The sheet of writeStillExport before its colour management: every frame
// rendered, flattened, cropped, scaled and placed (one progress step each).
// False when the user cancelled.
bool assembleExportSheet(const ExportJob& job, IntImage& sheet, ProgressDisplay* progress);
