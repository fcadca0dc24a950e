#pragma once
// Reads movies back through Debian's libavformat and libavcodec, so tests
// check written files with a demuxer and decoders we did not write.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "std_core/IntImage.h"

namespace qbtest {

struct ProbedStream {
  std::string type;         // "video", "audio"
  std::string codec;        // decoder name, e.g. "h264", "prores"
  std::string pixelFormat;  // e.g. "yuv420p"
  std::string profile;      // e.g. "Standard"; empty when none
  std::string tag;          // codec tag as four characters, e.g. "apcn"
  int width = 0;
  int height = 0;
  int channels = 0;
  int sampleRate = 0;
  AVRational frameRate{0, 1};  // average
  AVRational timeBase{0, 1};
  double duration = 0;       // seconds
  std::vector<int64_t> pts;  // of every packet, in timeBase, sorted
};

struct ProbedMovie {
  bool opened = false;
  std::string format;      // libavformat's demuxer name
  std::string majorBrand;  // "qt  ", "isom", "M4V " ...
  double duration = 0;     // seconds, as the container rounds it
  std::vector<ProbedStream> streams;
};

// The major brands an MPEG-4 file may carry.
inline bool isMpeg4Brand(const std::string& brand) {
  return brand == "isom" || brand == "mp41" || brand == "mp42";
}

// libswscale's notes on unaccelerated conversions are no test output.
inline void quietenMovieLibraries() { av_log_set_level(AV_LOG_ERROR); }

inline ProbedMovie probeMovie(const std::string& path) {
  quietenMovieLibraries();
  ProbedMovie movie;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return movie;
  if (avformat_find_stream_info(input, nullptr) < 0) {
    avformat_close_input(&input);
    return movie;
  }
  movie.opened = true;
  movie.format = input->iformat->name;
  if (const AVDictionaryEntry* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
    movie.majorBrand = brand->value;
  movie.duration = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0.0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* st = input->streams[i];
    const AVCodecParameters* par = st->codecpar;
    ProbedStream s;
    const char* type = av_get_media_type_string(par->codec_type);
    s.type = type ? type : "";
    s.codec = avcodec_get_name(par->codec_id);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      const char* format = av_get_pix_fmt_name(AVPixelFormat(par->format));
      s.pixelFormat = format ? format : "";
    }
    const char* profile = avcodec_profile_name(par->codec_id, par->profile);
    s.profile = profile ? profile : "";
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, par->codec_tag);
    s.tag = tag;
    s.width = par->width;
    s.height = par->height;
    s.channels = par->ch_layout.nb_channels;
    s.sampleRate = par->sample_rate;
    s.frameRate = st->avg_frame_rate;
    s.timeBase = st->time_base;
    if (st->duration > 0) s.duration = double(st->duration) * av_q2d(st->time_base);
    movie.streams.push_back(s);
  }
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(input, packet) >= 0) {
    movie.streams[size_t(packet->stream_index)].pts.push_back(packet->pts);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  for (ProbedStream& s : movie.streams) std::sort(s.pts.begin(), s.pts.end());
  avformat_close_input(&input);
  return movie;
}

// Every picture of the first video stream, decoded and converted to 16-bit
// RGBA with the matrix and range the decoder reports (BT.601 unless BT.709). Empty when the file cannot be decoded.
inline std::vector<IntImage> decodeMovieFrames(const std::string& path) {
  quietenMovieLibraries();
  std::vector<IntImage> pictures;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return pictures;
  const AVCodec* decoder = nullptr;
  const int index = input && avformat_find_stream_info(input, nullptr) >= 0
                        ? av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                        : -1;
  AVCodecContext* context = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
  if (!context || avcodec_parameters_to_context(context, input->streams[index]->codecpar) < 0 ||
      avcodec_open2(context, decoder, nullptr) < 0) {
    avcodec_free_context(&context);
    avformat_close_input(&input);
    return pictures;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    while (avcodec_receive_frame(context, frame) >= 0) {
      IntImage picture(frame->width, frame->height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
      SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGBA64,
                                       SWS_POINT, nullptr, nullptr, nullptr);
      const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
      const bool full = frame->color_range == AVCOL_RANGE_JPEG ||
                        frame->format == AV_PIX_FMT_YUVJ420P;
      sws_setColorspaceDetails(sws, sws_getCoefficients(space), full ? 1 : 0,
                               sws_getCoefficients(space), 1, 0, 1 << 16, 1 << 16);
      uint8_t* planes[4] = {picture.data, nullptr, nullptr, nullptr};
      int strides[4] = {picture.width * 8, 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(sws);
      pictures.push_back(std::move(picture));
    }
  };
  while (av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) receive();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&input);
  return pictures;
}

}  // namespace qbtest
