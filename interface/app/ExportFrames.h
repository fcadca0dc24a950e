#pragma once

#include <vector>

struct ExportFormat;
class DocumentLayersManager;

// The frames an animation or sprite sheet exports, in order, from the
// document's frame count, custom range (-1: none) and playback style:
//   start = customStart when 0 <= customStart < frameCount, else 0;
//   end   = frameCount - 1 when customEnd < 0, start when 0 < customEnd <
//           start, else min(customEnd, frameCount - 1);
//   style 0 forward start..end, 2 reverse end..start, 1 boomerang start..end
//   then end - 1 down to start + 1 (neither end repeated).
// Start after end, or any other style, gives no frame at all.
std::vector<int> exportFrameRange(int frameCount, int customStart, int customEnd, int style);

// The frames the row exports: the current frame alone for a still row (one
// neither animated nor a sprite sheet), else exportFrameRange of the document.
std::vector<int> exportFrameList(const ExportFormat& format, const DocumentLayersManager& document);
