/*
 * Converts IntImage frames into an encoder's pictures through libswscale. setup stores the spec,
 * checks its sizes and target format, and builds the context for the fill buffer's source format.
 * convert then takes either the image's own bytes or buffer_ filled by MovieFrameFill, gets the
 * context cached for that source format, and hands the bytes to sws_scale_frame in a borrowed
 * AVFrame. context_, contextSource_ and buffer_ live between calls and are reset by release.
 * convert fails until setup has succeeded.
 */
#include "platform/MovieFrameConverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/MovieFrameFill.h"
#include "std_core/IntImage.h"

namespace {

// Free callback that frees nothing: the bytes stay owned by the image or by buffer_.
void keepCallersBytes(void*, uint8_t*) {}

// The AVPixelFormat whose samples an image already has, or AV_PIX_FMT_NONE
// when it must go through the fill buffer first.
AVPixelFormat directFormat(const IntImage& image, bool deep) {
  // Grey images and unknown formats give AV_PIX_FMT_NONE, as do 16-bit images without deep
  // buffers, so all of these go through the fill buffer.
  if (image.bitDepth == IntImage::INT_IMG_8) {
    if (image.pixelFormat == IntImage::INT_IMG_RGBA) return AV_PIX_FMT_RGBA;
    if (image.pixelFormat == IntImage::INT_IMG_RGB) return AV_PIX_FMT_RGB24;
  } else if (deep && image.bitDepth == IntImage::INT_IMG_16) {
    if (image.pixelFormat == IntImage::INT_IMG_RGBA) return AV_PIX_FMT_RGBA64;
    if (image.pixelFormat == IntImage::INT_IMG_RGB) return AV_PIX_FMT_RGB48;
  }
  return AV_PIX_FMT_NONE;
}

}  // namespace

MovieFrameConverter::~MovieFrameConverter() { release(); }

void MovieFrameConverter::release() {
  sws_freeContext(context_);
  context_ = nullptr;
  // -1 means no cached context, so the next contextFor builds one.
  contextSource_ = -1;
  ready_ = false;
  // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
  std::vector<uint8_t>().swap(buffer_);
}

bool MovieFrameConverter::setup(const MoviePictureSpec& spec, int threads) {
  release();
  spec_ = spec;
  // A negative count becomes 1; 0 passes through unchanged.
  threads_ = threads < 0 ? 1 : threads;
  // Building the context for the fill buffer's format is what proves libswscale can produce
  // spec.format, and it leaves that context cached.
  ready_ = spec.width >= 1 && spec.height >= 1 && spec.movieWidth >= 1 &&
           spec.movieHeight >= 1 && spec.movieWidth <= spec.width &&
           spec.movieHeight <= spec.height &&
           sws_isSupportedOutput(AVPixelFormat(spec.format)) > 0 &&
           contextFor(spec.deepBuffers ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_BGRA) != nullptr;
  return ready_;
}

SwsContext* MovieFrameConverter::contextFor(int sourceFormat) {
  // Only one context is kept, so alternating direct and buffered images rebuilds it on every
  // switch.
  if (context_ && contextSource_ == sourceFormat) return context_;
  sws_freeContext(context_);
  contextSource_ = -1;
  context_ = sws_alloc_context();
  if (!context_) return nullptr;
  const int format = spec_.format;
  // JPEG's yuvj formats are full range; every other picture format here is
  // video (limited) range.
  const bool fullRange = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                         format == AV_PIX_FMT_YUVJ444P;
  // Source and destination have the same size, so libswscale only converts the format.
  bool ok = av_opt_set_int(context_, "srcw", spec_.width, 0) >= 0 &&
            av_opt_set_int(context_, "srch", spec_.height, 0) >= 0 &&
            av_opt_set_int(context_, "src_format", sourceFormat, 0) >= 0 &&
            av_opt_set_int(context_, "dstw", spec_.width, 0) >= 0 &&
            av_opt_set_int(context_, "dsth", spec_.height, 0) >= 0 &&
            av_opt_set_int(context_, "dst_format", format, 0) >= 0 &&
            av_opt_set_int(context_, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
            av_opt_set_int(context_, "threads", threads_, 0) >= 0 &&
            sws_init_context(context_, nullptr, nullptr) >= 0;
  if (ok) {
    // BT470BG selects the BT.601 matrix; any other colorSpace gets BT.709.
    const int* matrix = sws_getCoefficients(
        spec_.colorSpace == AVCOL_SPC_BT470BG ? SWS_CS_ITU601 : SWS_CS_ITU709);
    // Source range 1 is full-range RGB, and the destination is full range only for yuvj.
    // Brightness is 0, while contrast and saturation are 1.0 in 16.16 fixed point (1 << 16).
    ok = sws_setColorspaceDetails(context_, matrix, 1, matrix, fullRange ? 1 : 0, 0, 1 << 16,
                                  1 << 16) >= 0;
  }
  if (!ok) {
    sws_freeContext(context_);
    context_ = nullptr;
    return nullptr;
  }
  contextSource_ = sourceFormat;
  return context_;
}

bool MovieFrameConverter::convert(const IntImage& image, AVFrame* picture) {
  const int width = spec_.width;
  const int height = spec_.height;
  if (!ready_ || !picture || picture->width != width || picture->height != height ||
      picture->format != spec_.format)
    return false;

  AVPixelFormat source = directFormat(image, spec_.deepBuffers);
  const uint8_t* bytes = image.data;
  int stride = 0;
  // For example, an 8-bit RGB image 1930 wide gives a stride of 5790, so rows beyond the picture's
  // width are skipped.
  if (source != AV_PIX_FMT_NONE && image.data && image.width >= width &&
      image.height >= height && spec_.movieWidth == width && spec_.movieHeight == height) {
    stride = image.width * image.channels * (image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
  } else {
    // Everything else is laid into a buffer of the picture's size.
    source = spec_.deepBuffers ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_BGRA;
    // For example, with deep buffers a picture 1920 wide needs 15360 bytes per row.
    stride = width * (spec_.deepBuffers ? 8 : 4);
    // buffer_ is kept between calls, so frames of the same size reuse its memory.
    buffer_.resize(size_t(stride) * size_t(height));
    if (spec_.deepBuffers) {
      qb::fillMovieFrameRGBA64(image, spec_.movieWidth, spec_.movieHeight, width, height,
                               spec_.keepAlpha, reinterpret_cast<uint16_t*>(buffer_.data()),
                               stride);
    } else {
      qb::fillMovieFrameBGRA(image, spec_.movieWidth, spec_.movieHeight, width, height,
                             buffer_.data(), stride);
    }
    bytes = buffer_.data();
  }

  SwsContext* context = contextFor(source);
  if (!context) return false;

  // The source frame borrows the bytes: a buffer reference that frees
  // nothing keeps libswscale from copying them.
  AVFrame* src = av_frame_alloc();
  if (!src) return false;
  const size_t size = size_t(stride) * size_t(height);
  src->buf[0] = av_buffer_create(const_cast<uint8_t*>(bytes), size, keepCallersBytes, nullptr,
                                 AV_BUFFER_FLAG_READONLY);
  bool ok = src->buf[0] != nullptr;
  if (ok) {
    src->data[0] = const_cast<uint8_t*>(bytes);
    src->linesize[0] = stride;
    src->width = width;
    src->height = height;
    src->format = source;
    src->color_range = AVCOL_RANGE_JPEG;
    ok = sws_scale_frame(context, picture, src) >= 0;
  }
  // Freeing the frame drops its buffer reference; keepCallersBytes leaves the bytes untouched.
  av_frame_free(&src);
  return ok;
}
