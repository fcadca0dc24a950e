#pragma once

#include <cstdint>
#include <vector>

class IntImage;
struct AVFrame;
struct SwsContext;

// What the encoder's pictures look like.
struct MoviePictureSpec {
  int width = 0;        // the picture's size
  int height = 0;
  int movieWidth = 0;   // the movie's size, at most the picture's; image
  int movieHeight = 0;  // pixels beyond it count as outside the image
  int format = -1;      // an AVPixelFormat
  int colorSpace = 1;   // an AVColorSpace: AVCOL_SPC_BT709 or AVCOL_SPC_BT470BG
  bool deepBuffers = false;
  bool keepAlpha = false;  // deep buffers take an RGBA image's alpha
};

// Turns IntImage frames into an encoder's pictures through libswscale, with
// the colour matrix named in the MoviePictureSpec, full-range RGB in and the
// picture format's range out.
//
// The image is laid into a buffer of the picture's size first (see
// platform/MovieFrameFill.h): 8-bit B, G, R, A = 255, or, for deep buffers,
// 16-bit R, G, B, A with alpha kept only when asked and the image has it.
// When the picture is the movie's size, images whose samples already are that
// buffer's (8-bit RGBA or RGB at least the movie's size, and for deep buffers
// 16-bit RGBA or RGB too) go to libswscale as they stand; what lies beyond the
// picture is cut.
class MovieFrameConverter {
 public:
  MovieFrameConverter() = default;
  ~MovieFrameConverter();
  MovieFrameConverter(const MovieFrameConverter&) = delete;
  MovieFrameConverter& operator=(const MovieFrameConverter&) = delete;

  // threads is libswscale's slice-thread count (0: one per processor).
  // False when libswscale cannot convert into the requested picture format.
  bool setup(const MoviePictureSpec& spec, int threads);
  // Writes the image into picture, which has the set-up size and format and
  // writable buffers. False without a set-up or when conversion fails.
  bool convert(const IntImage& image, AVFrame* picture);
  void release();

 private:
  // The libswscale context for sources of this AVPixelFormat, made on first use.
  SwsContext* contextFor(int sourceFormat);

  MoviePictureSpec spec_;
  int threads_ = 1;
  bool ready_ = false;
  SwsContext* context_ = nullptr;
  int contextSource_ = -1;
  std::vector<uint8_t> buffer_;
};
