#include "platform/MovieSettings.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "std_core/StringFunctions.h"

namespace {

// (int)v for any double: NaN gives 0, values beyond the int range its end.
int truncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

namespace qb {

const char* movieMuxerForPath(const std::string& path) {
  // Only three-letter extensions count: "x.mpeg" is a QuickTime movie.
  const std::string ext = toAsciiLower(getFileExtension(path));
  if (ext == "mp4") return "mp4";
  if (ext == "m4v") return "ipod";
  return "mov";
}

H264RateSettings h264RateSettings(int width, int height, long long value, int timeScale,
                                  float quality) {
  H264RateSettings settings;
  if (!std::isfinite(quality) || quality >= 1.0f) return settings;
  if (quality < 0.0f) quality = 0.0f;
  if (value <= 0 || timeScale <= 0) return settings;

  const float s = std::sqrt(quality) * quality;

  // 10p in 64 bits: the 32-bit product overflows from about 215 million
  // pixels; where it fits the float operand is the same.
  const int64_t p = int64_t(width) * int64_t(height);
  const int64_t lowest = truncToInt(0.3 * double(p));
  const float span = float(10 * p - lowest);
  settings.bitRate = truncToInt(double(s * span + float(lowest)));

  const double fps = double(timeScale) / double(value);
  const int quarterSecond = truncToInt(fps / 4.0);
  const int twoSeconds = truncToInt(2.0 * fps);
  const float keySpan = float(int64_t(quarterSecond) - int64_t(twoSeconds));
  settings.keyFrameInterval = truncToInt(double(s * keySpan) + std::trunc(2.0 * fps));
  return settings;
}

}  // namespace qb
