#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/LxMediaSaver.h"
#include "platform/MovieFrameConverter.h"
#include "platform/MovieFrameFill.h"
#include "platform/MovieSettings.h"
#include "support/ImageTestSupport.h"
#include "support/MovieProbe.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

const LxMediaTime k30fps{1000, 30000};

// Opaque frames of one colour, R, G, B in 8 bits.
IntImage solidFrame(int w, int h, int r, int g, int b) {
  return filledImage(w, h, RGBA, D8, {r, g, b, 255});
}

// Writes `frames` copies of image; false when any step fails.
bool writeMovie(const std::string& path, const IntImage& image, int frames,
                LxMediaSaver::SavingCodec codec, float quality = 1.0f,
                LxMediaTime duration = k30fps, int width = 0, int height = 0) {
  std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
  if (!saver->beginSaving(path, width ? width : image.width, height ? height : image.height,
                          duration, 0, 44100, codec, quality))
    return false;
  for (int i = 0; i < frames; ++i)
    if (!saver->addVideoFrame(image)) return false;
  return saver->finishSaving();
}

// Colour distance of pixel (x, y) of a decoded 16-bit picture from 8-bit r, g, b.
int colourError(const IntImage& picture, int x, int y, int r, int g, int b) {
  const Samples s = samplesAt(picture, x, y);
  return std::max({std::abs(s[0] / 257 - r), std::abs(s[1] / 257 - g), std::abs(s[2] / 257 - b)});
}

}  // namespace

// ---- pure decisions -----------------------------------------------------------

TEST(MovieSettings, MuxerFollowsThreeLetterExtensionIgnoringCase) {
  const struct {
    const char* path;
    const char* muxer;
  } cases[] = {
      {"/a/b.mov", "mov"},   {"/a/movie.MP4", "mp4"}, {"x.m4v", "ipod"},  {"x.M4V", "ipod"},
      {"x.mpeg", "mov"},     {"/a/noextension", "mov"}, {"x.mp4.mov", "mov"}, {"x.", "mov"},
      {"dir.mp4/file", "mov"},
  };
  for (const auto& c : cases) EXPECT_STREQ(qb::movieMuxerForPath(c.path), c.muxer) << c.path;
}

TEST(MovieSettings, H264RateFromQualitySizeAndFrameRate) {
  const qb::H264RateSettings hd = qb::h264RateSettings(1920, 1080, 1000, 30000, 0.95f);
  EXPECT_EQ(hd.bitRate, 19246472);
  EXPECT_EQ(hd.keyFrameInterval, 10);

  for (float best : {1.0f, 1.5f, NAN, INFINITY}) {
    const qb::H264RateSettings none = qb::h264RateSettings(1920, 1080, 1000, 30000, best);
    EXPECT_EQ(none.bitRate, 0) << best;
    EXPECT_EQ(none.keyFrameInterval, 0) << best;
  }

  // Quality 0 (and below): 0.3 bits per pixel and second, two seconds of frames.
  for (float worst : {0.0f, -3.0f}) {
    const qb::H264RateSettings low = qb::h264RateSettings(1920, 1080, 1000, 30000, worst);
    EXPECT_EQ(low.bitRate, 622080) << worst;
    EXPECT_EQ(low.keyFrameInterval, 60) << worst;
  }

  // 10 x width x height beyond 32 bits gives the largest rate, not an overflow.
  EXPECT_EQ(qb::h264RateSettings(16384, 16384, 1000, 30000, 0.99f).bitRate, INT_MAX);
}

// ---- frame buffers ------------------------------------------------------------

TEST(MovieFrameFill, ImagePlacedTopLeftWithOpaqueBlackAroundOrCut) {
  IntImage small(2, 1, RGB, D8);
  setSamples(small, 0, 0, {10, 20, 30});
  setSamples(small, 1, 0, {40, 50, 60});
  std::vector<uint8_t> bgra(3 * 2 * 4, 99);
  qb::fillMovieFrameBGRA(small, 3, 2, 3, 2, bgra.data(), 3 * 4);
  EXPECT_EQ(bgra, (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255, 0, 0, 0, 255,  //
                                        0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));

  // Larger: cut at the right and bottom; rows follow the stride.
  const IntImage large = patternImage(5, 4, RGBA, D8);
  std::vector<uint8_t> cut(2 * 8, 7);
  qb::fillMovieFrameBGRA(large, 2, 2, 2, 2, cut.data(), 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const Samples s = samplesAt(large, x, y);
      const uint8_t* p = &cut[size_t(y) * 8 + size_t(x) * 4];
      EXPECT_EQ((Samples{p[0], p[1], p[2], p[3]}), (Samples{s[2], s[1], s[0], 255}));
    }

  // A frame larger than the movie (an even H.264 picture for a 1 x 1 movie):
  // image pixels beyond the movie are outside too, and the frame there
  // repeats the movie's last column and row.
  std::vector<uint16_t> deep(2 * 2 * 4, 7);
  qb::fillMovieFrameRGBA64(large, 1, 1, 2, 2, true, deep.data(), 2 * 8);
  const Samples first = samplesAt(large, 0, 0);
  const std::vector<uint16_t> firstWide{uint16_t(first[0] * 257), uint16_t(first[1] * 257),
                                        uint16_t(first[2] * 257), uint16_t(first[3] * 257)};
  for (size_t i = 0; i < deep.size(); i += 4)
    EXPECT_EQ(std::vector<uint16_t>(deep.begin() + i, deep.begin() + i + 4), firstWide) << i;

  // A 2 x 1 image in a 3 x 2 picture of a 2 x 1 movie: the third column
  // repeats the second, the second row the first; a 1 x 1 image in it
  // leaves black inside the movie, repeated likewise.
  std::vector<uint8_t> even(3 * 2 * 4, 99);
  qb::fillMovieFrameBGRA(small, 2, 1, 3, 2, even.data(), 3 * 4);
  const std::vector<uint8_t> row{30, 20, 10, 255, 60, 50, 40, 255, 60, 50, 40, 255};
  EXPECT_EQ(std::vector<uint8_t>(even.begin(), even.begin() + 12), row);
  EXPECT_EQ(std::vector<uint8_t>(even.begin() + 12, even.end()), row);
  IntImage dot(1, 1, RGB, D8);
  setSamples(dot, 0, 0, {10, 20, 30});
  qb::fillMovieFrameBGRA(dot, 2, 1, 3, 2, even.data(), 3 * 4);
  const std::vector<uint8_t> dotRow{30, 20, 10, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_EQ(std::vector<uint8_t>(even.begin(), even.begin() + 12), dotRow);
  EXPECT_EQ(std::vector<uint8_t>(even.begin() + 12, even.end()), dotRow);
}

TEST(MovieFrameFill, DepthsGreyAndAlphaRules) {
  // 16-bit gives the high byte in 8-bit buffers and stays as it is in deep ones.
  IntImage wide(1, 1, RGBA, D16);
  setSamples(wide, 0, 0, {0x1234, 0xABCD, 0x00FF, 0x8001});
  uint8_t bgra[4];
  qb::fillMovieFrameBGRA(wide, 1, 1, 1, 1, bgra, 4);
  EXPECT_EQ((Samples{bgra[0], bgra[1], bgra[2], bgra[3]}), (Samples{0x00, 0xAB, 0x12, 255}));
  uint16_t deep[4];
  qb::fillMovieFrameRGBA64(wide, 1, 1, 1, 1, true, deep, 8);
  EXPECT_EQ((Samples{deep[0], deep[1], deep[2], deep[3]}),
            (Samples{0x1234, 0xABCD, 0x00FF, 0x8001}));
  qb::fillMovieFrameRGBA64(wide, 1, 1, 1, 1, false, deep, 8);
  EXPECT_EQ(deep[3], 65535);

  // Grey three times; 8-bit x 257 in deep buffers; alpha only from RGBA images.
  const IntImage grey = filledImage(1, 1, MONO, D8, {77});
  qb::fillMovieFrameBGRA(grey, 1, 1, 1, 1, bgra, 4);
  EXPECT_EQ((Samples{bgra[0], bgra[1], bgra[2], bgra[3]}), (Samples{77, 77, 77, 255}));
  qb::fillMovieFrameRGBA64(grey, 1, 1, 1, 1, true, deep, 8);
  EXPECT_EQ((Samples{deep[0], deep[1], deep[2], deep[3]}),
            (Samples{77 * 257, 77 * 257, 77 * 257, 65535}));
  const IntImage translucent = filledImage(1, 1, RGBA, D8, {1, 2, 3, 128});
  qb::fillMovieFrameRGBA64(translucent, 1, 1, 1, 1, true, deep, 8);
  EXPECT_EQ((Samples{deep[0], deep[1], deep[2], deep[3]}), (Samples{257, 514, 771, 128 * 257}));
  qb::fillMovieFrameBGRA(translucent, 1, 1, 1, 1, bgra, 4);
  EXPECT_EQ(bgra[3], 255);
}

// An 8-bit image of the picture's size goes to libswscale as it stands; a
// 16-bit copy of it goes through the B, G, R buffer. Both must give the same
// picture, so channel order and cutting agree between the two roads.
TEST(MovieFrameConverter, DirectAndFilledSourcesGiveTheSamePicture) {
  const IntImage image = patternImage(8, 6, RGBA, D8, 3);
  IntImage wider = patternImage(9, 7, RGBA, D8, 3);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) setSamples(wider, x, y, samplesAt(image, x, y));
  const IntImage wide = converted(image, RGBA, D16);

  auto picture = [](const IntImage& source) {
    MovieFrameConverter converter;
    MoviePictureSpec spec;
    spec.width = spec.movieWidth = 8;
    spec.height = spec.movieHeight = 6;
    spec.format = AV_PIX_FMT_YUV420P;
    EXPECT_TRUE(converter.setup(spec, 1));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 8;
    frame->height = 6;
    EXPECT_GE(av_frame_get_buffer(frame, 0), 0);
    EXPECT_TRUE(converter.convert(source, frame));
    std::vector<uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < (plane ? 3 : 6); ++y)
        bytes.insert(bytes.end(), frame->data[plane] + y * frame->linesize[plane],
                     frame->data[plane] + y * frame->linesize[plane] + (plane ? 4 : 8));
    av_frame_free(&frame);
    return bytes;
  };
  const std::vector<uint8_t> direct = picture(image);
  EXPECT_EQ(picture(wide), direct);
  EXPECT_EQ(picture(wider), direct);
}

// ---- files read back ----------------------------------------------------------

TEST(MediaSaver, ContainersAndCodecsReadBack) {
  const std::string quickTime = "mov,mp4,m4a,3gp,3g2,mj2";
  const struct {
    const char* name;
    int codec;
    bool begins;
    const char* brand;  // null: any MPEG-4 brand
    const char* decoder;
    const char* pixelFormat;
    const char* profile;  // null: not checked
    const char* tag;      // null: not checked
  } cases[] = {
      {"a.mov", 1, true, "qt  ", "h264", "yuv420p", nullptr, nullptr},
      {"movie.MP4", 1, true, nullptr, "h264", "yuv420p", nullptr, nullptr},
      {"c.m4v", 1, true, "M4V ", "h264", "yuv420p", nullptr, nullptr},
      {"x.mpeg", 1, true, "qt  ", "h264", "yuv420p", nullptr, nullptr},
      {"noextension", 1, true, "qt  ", "h264", "yuv420p", nullptr, nullptr},
      {"zero.mov", 0, true, "qt  ", "h264", "yuv420p", nullptr, nullptr},
      {"three.mov", 3, true, "qt  ", "h264", "yuv420p", nullptr, nullptr},
      {"jpeg.mov", 2, true, "qt  ", "mjpeg", "yuvj420p", nullptr, nullptr},
      {"p422.mov", 4, true, "qt  ", "prores", "yuv422p10le", "Standard", "apcn"},
      // FFmpeg's decoder reads every ap4h stream at 12 bits.
      {"p4444.mov", 5, true, "qt  ", "prores", "yuva444p12le", "4444", "ap4h"},
      {"p422.m4v", 4, false, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"p4444.mp4", 5, false, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"jpeg.m4v", 2, false, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  TempFolder folder;
  const IntImage frame = solidFrame(64, 48, 200, 100, 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path(c.name);
    ASSERT_EQ(writeMovie(path, frame, 10, LxMediaSaver::SavingCodec(c.codec)), c.begins);
    if (!c.begins) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    const ProbedMovie movie = probeMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.format, quickTime);
    if (c.brand) {
      EXPECT_EQ(movie.majorBrand, c.brand);
    } else {
      EXPECT_TRUE(movie.majorBrand == "isom" || movie.majorBrand == "mp41" ||
                  movie.majorBrand == "mp42")
          << movie.majorBrand;
    }
    ASSERT_EQ(movie.streams.size(), 1u);
    const ProbedStream& video = movie.streams[0];
    EXPECT_EQ(video.codec, c.decoder);
    EXPECT_EQ(video.pixelFormat, c.pixelFormat);
    if (c.profile) {
      EXPECT_EQ(video.profile, c.profile);
    }
    if (c.tag) {
      EXPECT_EQ(video.tag, c.tag);
    }
    EXPECT_EQ(video.width, 64);
    EXPECT_EQ(video.height, 48);
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{30, 1}), 0);
    EXPECT_NEAR(video.duration, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(movie.duration, 1.0 / 3.0, 0.002);  // the header counts milliseconds
    ASSERT_EQ(video.pts.size(), 10u);
    EXPECT_EQ(av_cmp_q(video.timeBase, AVRational{1, 30000}), 0);
    for (size_t i = 0; i < video.pts.size(); ++i) EXPECT_EQ(video.pts[i], int64_t(i) * 1000);

    // The colour comes back through the decoder's matrix and range.
    const std::vector<IntImage> pictures = decodeMovieFrames(path);
    ASSERT_EQ(pictures.size(), 10u);
    EXPECT_LE(colourError(pictures[9], 32, 24, 200, 100, 50), 4);
  }
}

TEST(MediaSaver, ProRes4444KeepsAlphaOtherRoadsAreOpaque) {
  TempFolder folder;
  IntImage rgba(32, 16, RGBA, D8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) setSamples(rgba, x, y, {x * 8, 90, 160, x * 8 + 3});
  IntImage rgb = converted(rgba, RGB, D8);

  const struct {
    const char* name;
    const IntImage* image;
    int codec;
    bool keepsAlpha;
  } cases[] = {
      {"alpha.mov", &rgba, 5, true},
      {"p422.mov", &rgba, 4, false},
      {"rgb4444.mov", &rgb, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path(c.name);
    ASSERT_TRUE(writeMovie(path, *c.image, 2, LxMediaSaver::SavingCodec(c.codec)));
    const std::vector<IntImage> pictures = decodeMovieFrames(path);
    ASSERT_EQ(pictures.size(), 2u);
    for (int x = 0; x < 32; ++x) {
      const int alpha = samplesAt(pictures[1], x, 8)[3];
      if (c.keepsAlpha) {
        EXPECT_NEAR(alpha, (x * 8 + 3) * 257, 2 * 257) << x;
      } else {
        EXPECT_GE(alpha, 4095 << 4) << x;  // the decoder's 12-bit opaque, widened
      }
    }
  }
}

// 4:2:0 H.264 can only be cropped in steps of 2, so an odd movie is decoded
// at the even size around it (what a player shows, read back through
// libavformat and libavcodec). The extra column and row repeat the movie's
// last ones: no black edge shows, and the last column and row, which share
// their chroma with them, keep their colour.
TEST(MediaSaver, OddH264SizeRepeatsTheLastColumnAndRow) {
  TempFolder folder;
  IntImage image = solidFrame(33, 17, 128, 128, 128);
  for (int y = 0; y < 16; ++y) setSamples(image, 32, y, {255, 0, 0, 255});
  for (int x = 0; x < 32; ++x) setSamples(image, x, 16, {0, 0, 255, 255});
  for (const char* name : {"odd.mov", "odd.mp4"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    ASSERT_TRUE(writeMovie(path, image, 2, LxMediaSaver::SavingCodecH264));
    const std::vector<IntImage> pictures = decodeMovieFrames(path);
    ASSERT_EQ(pictures.size(), 2u);
    const IntImage& p = pictures[1];
    EXPECT_EQ(p.width, 34);
    EXPECT_EQ(p.height, 18);
    for (int x : {32, 33}) EXPECT_LE(colourError(p, x, 8, 255, 0, 0), 40) << x;
    for (int y : {16, 17}) EXPECT_LE(colourError(p, 12, y, 0, 0, 255), 40) << y;
    EXPECT_LE(colourError(p, 12, 8, 128, 128, 128), 12);
  }
}

TEST(MediaSaver, LifecycleCountsAndOddSizes) {
  TempFolder folder;
  std::unique_ptr<LxMediaSaver> saver(createMediaSaver());

  // Never started: nothing to finish.
  EXPECT_FALSE(saver->finishSaving());
  EXPECT_FALSE(saver->addVideoFrame(solidFrame(4, 4, 0, 0, 0)));
  EXPECT_FALSE(saver->isReadyForVideo());

  // An odd H.264 size is encoded at the even size around it, the extra
  // column and row repeating the last ones; the image is placed at the top
  // left.
  const std::string odd = folder.path("odd.mov");
  std::vector<std::pair<int64_t, int64_t>> progress;
  saver->setProgressCallback([&](int64_t written, int64_t added) {
    progress.emplace_back(written, added);
  });
  ASSERT_TRUE(saver->beginSaving(odd, 63, 47, k30fps, 0, 44100, LxMediaSaver::SavingCodecH264,
                                 1.0f));
  EXPECT_TRUE(saver->isReadyForVideo());
  EXPECT_FALSE(saver->isReadyForAudio());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(saver->addVideoFrame(solidFrame(80, 60, 240, 240, 240)));
  EXPECT_EQ(saver->videoTime().value, 4000);
  EXPECT_EQ(saver->videoTime().timeScale, 30000);
  saver->finishVideo();
  EXPECT_FALSE(saver->isReadyForVideo());
  EXPECT_FALSE(saver->addVideoFrame(solidFrame(63, 47, 0, 0, 0)));
  EXPECT_TRUE(saver->finishSaving());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(int64_t(4), int64_t(4)));
  EXPECT_FALSE(saver->finishSaving());
  EXPECT_EQ(saver->videoTime().value, 0);
  EXPECT_EQ(saver->videoTime().timeScale, 30000);

  const std::vector<IntImage> pictures = decodeMovieFrames(odd);
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[0].width, 64);
  EXPECT_EQ(pictures[0].height, 48);
  EXPECT_LE(colourError(pictures[3], 30, 20, 240, 240, 240), 6);
  EXPECT_LE(colourError(pictures[3], 63, 20, 240, 240, 240), 6);
  EXPECT_LE(colourError(pictures[3], 30, 47, 240, 240, 240), 6);

  // The same object begins again: ProRes keeps the odd size; the export's
  // time scale 99999 stamps frames 10000 apart.
  const std::string prores = folder.path("odd-prores.mov");
  ASSERT_TRUE(saver->beginSaving(prores, 63, 47, LxMediaTime{10000, 99999}, 0, 44100,
                                 LxMediaSaver::SavingCodecProRes422, 1.0f));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(saver->addVideoFrame(solidFrame(63, 47, 9, 9, 9)));
  EXPECT_TRUE(saver->finishSaving());
  const ProbedMovie movie = probeMovie(prores);
  ASSERT_EQ(movie.streams.size(), 1u);
  EXPECT_EQ(movie.streams[0].width, 63);
  EXPECT_EQ(movie.streams[0].height, 47);
  ASSERT_EQ(movie.streams[0].pts.size(), 10u);
  EXPECT_EQ(av_cmp_q(movie.streams[0].timeBase, AVRational{1, 99999}), 0);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(movie.streams[0].pts[i], int64_t(i) * 10000);
  EXPECT_EQ(decodeMovieFrames(prores).size(), 10u);
}

TEST(MediaSaver, RefusesBadArgumentsAndUnwritablePaths) {
  TempFolder folder;
  std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
  const std::string path = folder.path("bad.mov");
  const struct {
    int width, height;
    LxMediaTime duration;
  } bad[] = {
      {64, 48, {0, 30000}},  // the object's own default duration
      {64, 48, {1000, 0}},
      {64, 48, {-1, 30000}},
      {0, 48, k30fps},
      {64, -2, k30fps},
      {1 << 16, 1 << 16, k30fps},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(saver->beginSaving(path, b.width, b.height, b.duration, 0, 44100,
                                    LxMediaSaver::SavingCodecH264, 1.0f));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(saver->isReadyForVideo());
    EXPECT_FALSE(saver->finishSaving());
  }
  EXPECT_FALSE(saver->beginSaving(folder.path("no/such/folder.mov"), 64, 48, k30fps, 0, 44100,
                                  LxMediaSaver::SavingCodecH264, 1.0f));
  // A protocol-looking name is a file in the current folder, never a pipe.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.root());
  const bool begun = saver->beginSaving("pipe:1", 16, 16, k30fps, 0, 44100,
                                        LxMediaSaver::SavingCodecH264, 1.0f);
  const bool finished = begun && saver->addVideoFrame(solidFrame(16, 16, 1, 2, 3)) &&
                        saver->finishSaving();
  std::filesystem::current_path(previous);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(probeMovie(folder.path("pipe:1")).opened);

  // An existing file is replaced.
  writeText(path, "old");
  EXPECT_TRUE(writeMovie(path, solidFrame(16, 16, 1, 2, 3), 1, LxMediaSaver::SavingCodecH264));
  EXPECT_TRUE(probeMovie(path).opened);
}

TEST(MediaSaver, SupportedCodecRows) {
  std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
  std::vector<std::string> extensions, names;
  std::vector<SavingCodecEntry> entries;
  saver->getSupportedCodecs(extensions, names, entries);
  EXPECT_EQ(extensions, (std::vector<std::string>{"mov", "m4v", "mp4", "mov", "mov"}));
  EXPECT_EQ(names, (std::vector<std::string>{"h.264 (mov)", "h.264 (m4v)", "h.264 (mp4)",
                                             "ProRes 422 (mov)", "ProRes 4444 (mov)"}));
  ASSERT_EQ(entries.size(), 5u);
  const uint32_t expected[5][3] = {{1, 8, 1}, {1, 8, 1}, {1, 8, 1}, {0, 8, 4}, {0, 8, 5}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].flag, expected[i][0]);
    EXPECT_EQ(entries[i].eight, expected[i][1]);
    EXPECT_EQ(entries[i].codec, expected[i][2]);
  }
}

// Audio has no caller in the program; one movie per audio encoder checks it.
TEST(MediaSaver, StereoAudioAsAacOrPcm) {
  TempFolder folder;
  const struct {
    const char* name;
    float quality;
    const char* codec;
  } cases[] = {{"aac.mp4", 1.0f, "aac"}, {"aac.mov", 0.5f, "aac"}, {"pcm.mov", 1.0f, "pcm_s24le"}};
  std::vector<int32_t> samples(2 * 1500);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int32_t(std::sin(double(i) * 0.05) * 1.0e9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LxMediaSaver> saver(createMediaSaver());
    const std::string path = folder.path(c.name);
    ASSERT_TRUE(saver->beginSaving(path, 32, 32, k30fps, 1, 48000, LxMediaSaver::SavingCodecH264,
                                   c.quality));
    EXPECT_TRUE(saver->isReadyForAudio());
    ASSERT_TRUE(saver->addAudioSamples(samples));
    ASSERT_TRUE(saver->addAudioSamples(samples));
    EXPECT_EQ(saver->audioTime().value, 3000);
    EXPECT_EQ(saver->audioTime().timeScale, 48000);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(saver->addVideoFrame(solidFrame(32, 32, 5, 5, 5)));
    saver->finishAudio();
    EXPECT_FALSE(saver->addAudioSamples(samples));
    ASSERT_TRUE(saver->finishSaving());
    const ProbedMovie movie = probeMovie(path);
    ASSERT_EQ(movie.streams.size(), 2u);
    const ProbedStream& audio =
        movie.streams[0].type == "audio" ? movie.streams[0] : movie.streams[1];
    EXPECT_EQ(audio.codec, c.codec);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.sampleRate, 48000);
    ASSERT_FALSE(audio.pts.empty());
  }
}
