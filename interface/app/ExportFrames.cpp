/*
 * Turns a document's frame count, custom range and playback style into the ordered list of frames
 * the export renders.
 */
#include "interface/app/ExportFrames.h"

#include <algorithm>

#include "document/DocumentLayersManager.h"
#include "interface/app/ExportFormat.h"

std::vector<int> exportFrameRange(int frameCount, int customStart, int customEnd, int style) {
  const int start = customStart >= 0 && customStart < frameCount ? customStart : 0;
  int end;
  if (customEnd < 0) {
    end = frameCount - 1;
  } else if (customEnd > 0 && customEnd < start) {
    end = start;
  } else {
    end = std::min(customEnd, frameCount - 1);
  }
  std::vector<int> frames;
  if (start > end) return frames;
  switch (style) {
    case 0:
      for (int f = start; f <= end; ++f) frames.push_back(f);
      break;
    case 2:
      for (int f = end; f >= start; --f) frames.push_back(f);
      break;
    case 1:
      for (int f = start; f <= end; ++f) frames.push_back(f);
      // Start 0 and end 3 give 0 1 2 3 2 1; a start equal to the end gives the single frame.
      for (int f = end - 1; f > start; --f) frames.push_back(f);
      break;
    default:
      break;
  }
  return frames;
}

std::vector<int> exportFrameList(const ExportFormat& format, const DocumentLayersManager& document) {
  if (!format.animated && !format.spriteSheet) return {document.currentFrame};
  return exportFrameRange(document.frameCount, document.customStartFrame, document.customEndFrame,
                          document.animationStyle);
}
