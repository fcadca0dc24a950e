#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "std_core/FrameSizeLimit.h"
#include "std_core/IntImage.h"

// The pictures of an opened image or GIF file, one per animation frame, each
// 8-bit RGBA and no larger than the largest document side, with the file's
// frame rate. They become a new document or a layer of the current one.
// Each frame is limited by limitOpenedFrame (std_core/FrameSizeLimit.h).
struct OpenedFrames {
  std::vector<std::unique_ptr<IntImage>> frames;
  // Frames per second; -1 when the file gives none.
  double frameRate = -1.0;
  // The frames did not fit the memory allowed for them: nothing is to be
  // opened, and the user told so.
  bool overBudget = false;
};

// A still image file (anything loadImageFile reads) as one limited frame;
// no frame when it cannot be read or has no pixels.
OpenedFrames readImageFrames(const std::string& path, int maxSide);

// Every frame of a GIF file, each limited as it is delivered so that only
// one limited copy per frame is held. The copies' bytes (and the decoder's
// canvases) are taken from a budget of budgetBytes; when it refuses, the
// decoding stops and overBudget is set. The rate is frames delivered /
// running time when that time is above 0, else -1. A damaged file gives the
// frames before the damage; a file that is not a GIF gives none.
OpenedFrames readGifFrames(const std::string& path, int maxSide, uint64_t budgetBytes);
