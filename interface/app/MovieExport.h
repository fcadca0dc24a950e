#pragma once

#include "interface/app/ExportJob.h"
#include "platform/LxMediaSaver.h"

class ProgressDisplay;

// The duration of one movie frame at a frame rate: {10000, trunc(10000.0 /
// d)} with d = 1 / fps in single precision (0.25 when d is 0) and the
// division in double: 4 fps {10000, 40000}, 10 fps {10000, 99999}, 25 fps
// {10000, 250000}. A rate that gives no positive time scale within 32 bits
// gives a time scale of 0, which the movie writer refuses.
LxMediaTime exportMovieFrameDuration(float framesPerSecond);

// Writes the job's frames, the whole list loop-count times (at least once),
// as a movie of the output size: QuickTime, MPEG-4 or M4V by the path's
// extension, the row's codec. Each frame is rendered at the pixelized size,
// flattened over the background for rows without alpha, cut to the crop,
// brought to display colours (movieExportConversion), scaled by nearest
// sample and added. Progress: one step per frame added and one per frame the
// writer reports in the file (also while it drains its encoder at the end).
// Nothing is rendered when the writer cannot begin; the first refused frame
// stops the export. The movie is written beside the target and goes in place
// only once finished: a cancelled or failed export leaves any older file as
// it was. saver: the writer to use, left as the export leaves it (unfinished
// after a cancel or failure); createMediaSaver() when null. The job must have
// passed exportRefusal.
ExportOutcome writeMovieExport(const ExportJob& job, ProgressDisplay* progress,
                               LxMediaSaver* saver = nullptr);

// The progress steps of writeMovieExport for a job's frames.
int movieExportSteps(const ExportJob& job);
