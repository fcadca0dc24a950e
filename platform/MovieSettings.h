#pragma once

#include <string>

// Pure decisions of the movie writer, kept apart so they are tested without
// an encoder.
namespace qb {

// The libavformat muxer for a movie path: the text after the last '.', when
// it has exactly three characters, compared ignoring case: "mp4" gives "mp4",
// "m4v" gives "ipod" (brand "M4V "), anything else "mov".
const char* movieMuxerForPath(const std::string& path);

// Rate keys of the H.264 encoder; a value below 1 means "not set".
struct H264RateSettings {
  int bitRate = 0;      // average bits per second
  int keyFrameInterval = 0;  // largest distance between key frames, in frames
};

// Below quality 1 the average rate runs from 0.3 bits per pixel and second
// (quality 0) to 10 (quality 1) on the curve s = quality^1.5, and the key-frame
// interval from two seconds of frames down to a quarter second:
//
//   p = width x height, fps = timeScale / value, s = sqrt(q) x q   (float)
//   bitRate          = (int)(s x (10p - (int)(0.3p)) + (int)(0.3p))
//   keyFrameInterval = (int)(s x ((int)(fps / 4) - (int)(2 fps)) + trunc(2 fps))
//
// with the products in single precision (1920 x 1080, 0.95, 30 fps gives
// 19246472 and 10). At quality 1 or above nothing is set (constant quality).
// A non-finite quality counts as 1, a negative one as 0, and results beyond
// INT_MAX become INT_MAX. timeScale and value must be positive.
H264RateSettings h264RateSettings(int width, int height, long long value, int timeScale,
                                  float quality);

}  // namespace qb
