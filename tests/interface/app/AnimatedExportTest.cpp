// "Animated GIF" and the movie rows of the export, driven through the
// window's handlers; GIFs are read back with the project's GIF decoder and
// movies with libavformat and libavcodec.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fileio/GifWriter.h"
#include "interface/app/ExportColor.h"
#include "interface/app/ExportFormat.h"
#include "interface/app/ExportFrames.h"
#include "interface/app/GifExport.h"
#include "interface/app/MovieExport.h"
#include "platform/GifReader.h"
#include "std_core/ColorProfileManager.h"
#include "support/MovieProbe.h"
#include "tests/interface/app/ExportFixture.h"

namespace qbtest {
namespace {

constexpr int kGifRow = 6;
constexpr int kMovRow = 7;
constexpr int kMovAlphaRow = 8;
constexpr int kMp4Row = 9;
constexpr int kM4vRow = 10;

// A decoded GIF: its screen, its composed frames (RGBA 8-bit) and the delays
// of its graphic control blocks, found by byte search.
struct DecodedGif {
  int width = 0;
  int height = 0;
  std::vector<IntImage> frames;
  std::vector<int> delays;
  bool loops = false;
};

DecodedGif decodeGif(const std::string& path) {
  DecodedGif gif;
  const std::vector<uint8_t> bytes = readFileBytes(path);
  GifReaderState state;
  state.data = bytes.data();
  state.size = int64_t(bytes.size());
  state.callback = [&](unsigned char* canvas, int w, int h) {
    IntImage frame(w, h, RGBA, D8);
    std::memcpy(frame.data, canvas, size_t(w) * size_t(h) * 4);
    gif.frames.push_back(std::move(frame));
  };
  gifReaderLoad(state);
  gif.width = int(state.screenWidth);
  gif.height = int(state.screenHeight);
  for (size_t i = 0; i + 7 < bytes.size(); ++i) {
    if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 0x04) {
      gif.delays.push_back(bytes[i + 4] | bytes[i + 5] << 8);
    }
  }
  const char loop[] = "NETSCAPE2.0";
  gif.loops = std::search(bytes.begin(), bytes.end(), loop, loop + 11) != bytes.end();
  return gif;
}

// The colour of an 8-bit decoded movie pixel at (x, y) of a 16-bit picture.
Samples movieSample(const IntImage& picture, int x, int y) {
  Samples s = samplesAt(picture, x, y);
  for (int& v : s) v = (v + 128) / 257;
  return s;
}

bool nearColour(const Samples& got, const Samples& want, int tolerance) {
  for (size_t k = 0; k < want.size(); ++k)
    if (std::abs(got[k] - want[k]) > tolerance) return false;
  return true;
}

class AnimatedExportTest : public ExportTest {
 protected:
  // Full frames of frameColour(f).
  AppDocument* addSolidDocument(int w, int h, int frames) {
    return addDocument(w, h, frames,
                       [w, h](int f) { return filledImage(w, h, RGBA, D8, frameColour(f)); });
  }
  void convertGifs(int value) {
    window->preferences.setInt(GrowString("ConvertGifsToSrgbOnExport"), value, false);
  }
};

// ---------------------------------------------------------------------------
// Animated GIF

TEST_F(AnimatedExportTest, GifDelayFollowsTheFrameRate) {
  AppDocument* doc = addSolidDocument(8, 4, 2);
  const struct {
    float fps;
    int delay;
    bool loops;
  } cases[] = {{4.0f, 25, true}, {24.0f, 4, true}, {200.0f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    doc->framesPerSecond = c.fps;
    runExport(false, {"", "", "2", kGifRow, true, out.path("t.gif")});
    ASSERT_TRUE(messages().empty());
    const DecodedGif gif = decodeGif(out.path("t.gif"));
    EXPECT_EQ(gif.width, 16);
    EXPECT_EQ(gif.height, 8);
    EXPECT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.delays, (std::vector<int>{c.delay, c.delay}));
    EXPECT_EQ(gif.loops, c.loops);
    // One step per frame and one for closing the file.
    EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2, 3}));
  }
}

TEST_F(AnimatedExportTest, GifFramesComeInListOrderWithTheirExactColours) {
  convertGifs(0);
  AppDocument* doc = addSolidDocument(4, 4, 4);
  const struct {
    int style;
    std::vector<int> order;
  } cases[] = {{0, {0, 1, 2, 3}}, {2, {3, 2, 1, 0}}, {1, {0, 1, 2, 3, 2, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    doc->animationStyle = c.style;
    runExport(false, {"", "", "1", kGifRow, true, out.path("order.gif")});
    const DecodedGif gif = decodeGif(out.path("order.gif"));
    ASSERT_EQ(gif.frames.size(), c.order.size());
    for (size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(samplesAt(gif.frames[k], 3, 3), frameColour(c.order[k])) << k;
    }
  }
}

TEST_F(AnimatedExportTest, GifKeepsTenColoursExactlyAndAlphaZeroOnlyIsTransparent) {
  convertGifs(0);
  addDocument(4, 3, 1, [](int) {
    IntImage image(4, 3, RGBA, D8);
    for (int i = 0; i < 12; ++i) setSamples(image, i % 4, i / 4, {i * 20, 255 - i * 13, 7 * i, 255});
    setSamples(image, 2, 2, {90, 80, 70, 0});
    setSamples(image, 3, 2, {90, 80, 70, 1});
    return image;
  });
  runExport(false, {"", "", "1", kGifRow, true, out.path("ten.gif")});
  const DecodedGif gif = decodeGif(out.path("ten.gif"));
  ASSERT_EQ(gif.frames.size(), 1u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(samplesAt(gif.frames[0], i % 4, i / 4), (Samples{i * 20, 255 - i * 13, 7 * i, 255}))
        << i;
  }
  EXPECT_EQ(samplesAt(gif.frames[0], 2, 2)[3], 0);
  EXPECT_EQ(samplesAt(gif.frames[0], 3, 2), (Samples{90, 80, 70, 255}));
}

TEST_F(AnimatedExportTest, SelectedGifGivesEveryFrameTheCrop) {
  convertGifs(0);
  const int xs[] = {1, 4, 2};
  addDocument(8, 8, 3, [&](int f) {
    return rectImage(8, 8, xs[f], 5, xs[f] + 1, 7, frameColour(f));
  });
  runExport(true, {"", "", "3", kGifRow, true, out.path("crop.gif")});
  ASSERT_TRUE(messages().empty());
  const DecodedGif gif = decodeGif(out.path("crop.gif"));
  // Columns 1..4, rows 5..6, at scale 3.
  EXPECT_EQ(gif.width, 12);
  EXPECT_EQ(gif.height, 6);
  ASSERT_EQ(gif.frames.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    const int x = 3 * (xs[f] - 1);
    EXPECT_EQ(samplesAt(gif.frames[size_t(f)], x, 0), frameColour(f)) << f;
    EXPECT_EQ(samplesAt(gif.frames[size_t(f)], x + 2, 5), frameColour(f)) << f;
  }
  EXPECT_EQ(samplesAt(gif.frames[0], 11, 0)[3], 0);
  // The crop pass's three frames, the three written and the close.
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(AnimatedExportTest, GifColourFollowsTheConversionSetting) {
  const std::vector<uint8_t> display = getBT709ProfileData();
  qb::setDisplayProfileProvider([display] { return display; });
  AppDocument* doc = addDocument(4, 4, 1, [](int) {
    IntImage image(4, 4, RGBA, D8);
    for (int i = 0; i < 16; ++i) setSamples(image, i % 4, i / 4, {15 * i, 200 - 9 * i, 40 + 5 * i, 255});
    return image;
  });
  IntImage rendered(4, 4, RGBA, D8);
  doc->renderFrame(&rendered, true, {0, 0.0f}, nullptr);
  IntImage converted = rendered;
  convertImageToDisplay(converted, ColorProfileManager(4));
  convertImageFromDisplay(converted, ColorProfileManager(3));
  ASSERT_FALSE(sameImage(converted, rendered));
  window->colorManagementScheme = 3;

  convertGifs(0);
  runExport(false, {"", "", "1", kGifRow, true, out.path("raw.gif")});
  EXPECT_TRUE(sameImage(decodeGif(out.path("raw.gif")).frames.at(0), rendered));
  convertGifs(1);
  runExport(false, {"", "", "1", kGifRow, true, out.path("srgb.gif")});
  EXPECT_TRUE(sameImage(decodeGif(out.path("srgb.gif")).frames.at(0), converted));
  // Scheme 1 works in sRGB already.
  window->colorManagementScheme = 1;
  runExport(false, {"", "", "1", kGifRow, true, out.path("s1.gif")});
  EXPECT_TRUE(sameImage(decodeGif(out.path("s1.gif")).frames.at(0), rendered));
}

// For every scheme, converting or not, the file holds exactly the bytes the
// GIF writer makes of the rendered frames converted step by step as the
// scheme says, each step with a manager of its own (the display being
// neither sRGB nor Adobe RGB); and the export builds only the managers of
// the steps it takes, each of which reads the display's profile once.
TEST_F(AnimatedExportTest, GifBytesFollowTheSchemeWithOnlyTheProfilesItNeeds) {
  const std::vector<uint8_t> display = getBT709ProfileData();
  int displayReads = 0;
  qb::setDisplayProfileProvider([display, &displayReads] {
    ++displayReads;
    return display;
  });
  AppDocument* doc =
      addDocument(6, 5, 3, [](int f) { return randomImage(6, 5, RGBA, D8, 40 + unsigned(f)); });
  ExportJob job;
  job.document = doc;
  job.format = exportFormatAt(kGifRow);
  job.outputWidth = 12;
  job.outputHeight = 10;
  job.frames = {2, 0, 1};
  const int delay = gifDelayForFramesPerSecond(doc->framesPerSecond);
  const struct {
    int scheme, convert;
    int toDisplayFrom, fromDisplayTo;  // 0: no such step
  } cases[] = {{0, 1, 0, 3}, {1, 1, 0, 0}, {2, 1, 0, 3}, {3, 1, 4, 3},
               {4, 1, 0, 3}, {0, 0, 0, 0}, {3, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.scheme) + " convert " + std::to_string(c.convert));
    job.colorScheme = c.scheme;
    job.convertGifsToSrgb = c.convert;
    job.path = out.path("exported.gif");
    displayReads = 0;
    ASSERT_EQ(writeGifExport(job, nullptr), ExportOutcome::Written);
    EXPECT_EQ(displayReads, int(c.toDisplayFrom != 0 || c.fromDisplayTo != 0));

    const std::string reference = out.path("reference.gif");
    GifFileWriter writer;
    ASSERT_TRUE(gifWriterOpen(writer, reference, 12, 10, delay));
    for (const int f : job.frames) {
      IntImage rendered;
      renderExportFrame(job, f, rendered);
      IntImage frame(12, 10, RGBA, D8);
      frame.copyScaledFrom(rendered);
      if (c.toDisplayFrom) convertImageToDisplay(frame, ColorProfileManager(c.toDisplayFrom));
      if (c.fromDisplayTo) convertImageFromDisplay(frame, ColorProfileManager(c.fromDisplayTo));
      ASSERT_TRUE(gifWriterWriteFrame(writer, frame.data, 12, 10, delay));
    }
    ASSERT_TRUE(gifWriterClose(writer));
    EXPECT_EQ(readFileBytes(job.path), readFileBytes(reference));
  }
}

// A step between one profile and itself is left out: on the default display
// (the built-in sRGB) a GIF brought to sRGB builds no transform.
TEST_F(AnimatedExportTest, ConversionsFromAProfileToItselfAreLeftOut) {
  qb::setDisplayProfileProvider({});
  EXPECT_FALSE(gifExportConversion(0, 1).converts());
  EXPECT_FALSE(gifExportConversion(4, 1).converts());
  EXPECT_TRUE(gifExportConversion(3, 1).converts());  // Adobe RGB -> display only
  EXPECT_FALSE(movieExportConversion(1).converts());
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  EXPECT_TRUE(gifExportConversion(0, 1).converts());
  EXPECT_FALSE(movieExportConversion(3).converts());
  qb::setDisplayProfileProvider({});
}

// 64-bit FNV-1a of some bytes, chained through `hash`.
uint64_t fnv1a(const uint8_t* bytes, size_t count, uint64_t hash = 14695981039346656037ull) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}
uint64_t fnv1a(const std::vector<uint8_t>& bytes, uint64_t hash = 14695981039346656037ull) {
  return fnv1a(bytes.data(), bytes.size(), hash);
}
uint64_t pixelDigest(const IntImage& image, uint64_t hash) {
  return fnv1a(image.data,
               size_t(image.width) * size_t(image.height) * size_t(image.channels) *
                   (image.bitDepth == D16 ? 2 : 1),
               hash);
}

// Many colours, every kind of alpha, from a fixed formula (no library
// generator) so the pictures are the same everywhere.
IntImage formulaImage(int w, int h, int depth, unsigned seed) {
  IntImage image(w, h, RGBA, depth);
  uint32_t state = 2463534242u + seed * 977u;
  const int full = depth == D16 ? 65535 : 255;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Samples s;
      for (int k = 0; k < 4; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        s.push_back(int(state % uint32_t(full + 1)));
      }
      if (s[3] % 4 == 0) s[3] = 0;
      else if (s[3] % 4 == 1) s[3] = full;
      setSamples(image, x, y, s);
    }
  return image;
}

// The exported colours of every scheme, frozen: the digests below were made
// by the export as it was before its preparation was reworked (the frames
// scaled, then converted by ColorProfileManager pairs built for each export),
// on the built-in sRGB display (the offscreen platform's stand-in) and on a
// BT.709 display. GIFs of both conversion settings, enlarged, shrunk and
// cropped, read back (under 256 colours a frame, so the GIF holds exactly the
// frames the writer was given, whatever encoder wrote them); still sheets of
// 8 and 16 bits with their profiles; movie frames.
TEST_F(AnimatedExportTest, ExportedBytesOfEverySchemeStayAsFrozen) {
  AppDocument* doc = addDocument(
      11, 9, 3, [](int f) { return formulaImage(11, 9, D8, unsigned(f) + 1); });
  const struct {
    bool bt709Display;
    int scheme;
    uint64_t gif, still, movie;
  } cases[] = {
      {false, 0, 0x3bc29f329349c985ull, 0xc65f25251e2b879dull, 0x32986a643d161189ull},
      {false, 1, 0x3bc29f329349c985ull, 0xddb8c07357aba849ull, 0x32986a643d161189ull},
      {false, 2, 0x3bc29f329349c985ull, 0xddb8c07357aba849ull, 0x32986a643d161189ull},
      {false, 3, 0xe7fb754a80c3c458ull, 0x6e08e25d48f96fe1ull, 0x1a557ceae56064bbull},
      {false, 4, 0x3bc29f329349c985ull, 0xe74317048e4debf7ull, 0x32986a643d161189ull},
      {true, 0, 0x814ad7c0bd6c1ed3ull, 0xc65f25251e2b879dull, 0x32986a643d161189ull},
      {true, 1, 0x3bc29f329349c985ull, 0xddb8c07357aba849ull, 0xc2c11dbdb05b996eull},
      {true, 2, 0x814ad7c0bd6c1ed3ull, 0x83bdc0b48eec7675ull, 0x32986a643d161189ull},
      {true, 3, 0x6201cf587041c29dull, 0x6e08e25d48f96fe1ull, 0x9e8e4bcd2b50f9a3ull},
      {true, 4, 0x814ad7c0bd6c1ed3ull, 0x92333c2a3c0e2e50ull, 0x32986a643d161189ull},
  };
  const struct {
    int width, height;
    bool crop;
  } gifSizes[] = {{22, 18, false}, {7, 5, false}, {12, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.scheme) + (c.bt709Display ? " BT.709" : " sRGB"));
    if (c.bt709Display) {
      const std::vector<uint8_t> display = getBT709ProfileData();
      qb::setDisplayProfileProvider([display] { return display; });
    } else {
      qb::setDisplayProfileProvider({});
    }
    uint64_t gif = fnv1a({});
    for (const int convert : {0, 1})
      for (const auto& size : gifSizes) {
        ExportJob job;
        job.document = doc;
        job.format = exportFormatAt(kGifRow);
        job.path = out.path("frozen.gif");
        job.outputWidth = size.width;
        job.outputHeight = size.height;
        job.hasCrop = size.crop;
        job.crop = {2, 1, 6, 4};
        job.frames = {2, 0, 1, 1};
        job.colorScheme = c.scheme;
        job.convertGifsToSrgb = convert;
        ASSERT_EQ(writeGifExport(job, nullptr), ExportOutcome::Written);
        for (const IntImage& frame : decodeGif(job.path).frames) gif = pixelDigest(frame, gif);
      }
    uint64_t still = fnv1a({});
    for (const int depth : {D8, D16}) {
      IntImage sheet = formulaImage(13, 6, depth, 7);
      still = fnv1a(prepareStillForExport(sheet, c.scheme), still);
      still = pixelDigest(sheet, still);
    }
    IntImage frame = formulaImage(13, 6, D8, 9);
    movieExportConversion(c.scheme).apply(frame);
    const uint64_t movie = pixelDigest(frame, fnv1a({}));
    EXPECT_EQ(gif, c.gif);
    EXPECT_EQ(still, c.still);
    EXPECT_EQ(movie, c.movie);
  }
}

TEST_F(AnimatedExportTest, GifFailuresRenderNothingAndCancelKeepsTheOldFile) {
  addSolidDocument(4, 4, 10);
  runExport(false, {"", "", "1", kGifRow, true, out.path("missing/a.gif")});
  EXPECT_EQ(messages(), std::vector<std::string>{kNotWritten});
  EXPECT_TRUE(prompts->progressValues.empty());

  runExport(false, {"70000", "1", "", kGifRow, true, out.path("wide.gif")});
  EXPECT_EQ(messages(), std::vector<std::string>{kTooLarge});
  EXPECT_TRUE(prompts->progressValues.empty());

  const std::string target = out.path("old.gif");
  writeText(target, "older animation");
  prompts->cancelProgressAt = 3;
  runExport(false, {"", "", "1", kGifRow, true, target});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(prompts->progressValues, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(readText(target), "older animation");
  EXPECT_EQ(filesIn(out.root().string()), std::vector<std::string>{"old.gif"});
}

// ---------------------------------------------------------------------------
// Movies

TEST(MovieExportDuration, FrameDurationFromTheRate) {
  const struct {
    float fps;
    int32_t timeScale;
  } cases[] = {
      {4.0f, 40000},
      {10.0f, 99999},
      {25.0f, 250000},
      {0.5f, 5000},
      // 1 / infinity is 0, which takes a quarter of a second.
      {std::numeric_limits<float>::infinity(), 40000},
      // No usable rate: a time scale the movie writer refuses.
      {0.0f, 0},
      {-4.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e-9f, 0},
      {1e7f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    const LxMediaTime d = exportMovieFrameDuration(c.fps);
    EXPECT_EQ(d.value, 10000);
    EXPECT_EQ(d.timeScale, c.timeScale);
  }
}

TEST_F(AnimatedExportTest, MovieRepeatsTheFramesLoopCountTimes) {
  AppDocument* doc = addSolidDocument(8, 8, 3);
  doc->framesPerSecond = 4.0f;
  // The loop count form is answered OK with the remembered 2.
  window->exportLoopCount = 2;
  runExport(false, {"", "", "4", kMovRow, true, out.path("loop.mov"), 1});
  ASSERT_TRUE(messages().empty());
  const ProbedMovie movie = probeMovie(out.path("loop.mov"));
  ASSERT_TRUE(movie.opened);
  EXPECT_EQ(movie.majorBrand, "qt  ");
  ASSERT_EQ(movie.streams.size(), 1u);
  const ProbedStream& video = movie.streams[0];
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.width, 32);
  EXPECT_EQ(video.height, 32);
  ASSERT_EQ(video.pts.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(double(video.pts[i]) * video.timeBase.num / video.timeBase.den, 0.25 * double(i), 1e-6);
  }
  const std::vector<IntImage> frames = decodeMovieFrames(out.path("loop.mov"));
  ASSERT_EQ(frames.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const Samples rgb = movieSample(frames[i], 16, 16);
    EXPECT_TRUE(nearColour(rgb, frameColour(int(i % 3)), 12)) << i << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
  }
  // Each frame added and each frame in the file is a step.
  EXPECT_NE(std::find(prompts->asked.begin(), prompts->asked.end(), "progress: Exporting... 12"),
            prompts->asked.end());
  ASSERT_FALSE(prompts->progressValues.empty());
  EXPECT_EQ(prompts->progressValues.back(), 12);
  EXPECT_TRUE(std::is_sorted(prompts->progressValues.begin(), prompts->progressValues.end()));
}

TEST_F(AnimatedExportTest, MovieRowsChooseCodecContainerAndAlpha) {
  addHalfDocument(8, 8, 2);
  const struct {
    int row;
    const char* name;
    const char* brand;  // null: any MPEG-4 brand
    const char* codec;
    bool alpha;
  } cases[] = {
      {kMovRow, "a.mov", "qt  ", "h264", false},
      {kMovAlphaRow, "b.mov", "qt  ", "prores", true},
      {kMp4Row, "c.mp4", nullptr, "h264", false},
      {kM4vRow, "d.m4v", "M4V ", "h264", false},
      // The container follows the path, the codec the row.
      {kMp4Row, "e.mov", "qt  ", "h264", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runExport(false, {"", "", "4", c.row, true, out.path(c.name), 1});
    ASSERT_TRUE(messages().empty());
    const ProbedMovie movie = probeMovie(out.path(c.name));
    ASSERT_TRUE(movie.opened);
    if (c.brand) {
      EXPECT_EQ(movie.majorBrand, c.brand);
    } else {
      EXPECT_TRUE(isMpeg4Brand(movie.majorBrand)) << movie.majorBrand;
    }
    ASSERT_EQ(movie.streams.size(), 1u);
    EXPECT_EQ(movie.streams[0].codec, c.codec);
    const bool alphaFormat = movie.streams[0].pixelFormat.rfind("yuva", 0) == 0;
    EXPECT_EQ(alphaFormat, c.alpha) << movie.streams[0].pixelFormat;
    const std::vector<IntImage> frames = decodeMovieFrames(out.path(c.name));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(nearColour(movieSample(frames[1], 4, 16), frameColour(1), 12));
    const Samples right = movieSample(frames[1], 28, 16);
    if (c.alpha) {
      EXPECT_EQ(right[3], 0);
      EXPECT_EQ(movieSample(frames[1], 4, 16)[3], 255);
    } else {
      EXPECT_TRUE(nearColour(right, {10, 200, 90, 255}, 12))
          << right[0] << " " << right[1] << " " << right[2];
    }
  }
}

TEST_F(AnimatedExportTest, OddMovieSizeStaysPlayable) {
  addSolidDocument(11, 11, 2);
  // ProRes keeps the odd size; H.264 is coded at the even size around it
  // (the movie writer's padding), the picture at its top left.
  const struct {
    int row;
    const char* name;
    int codedSize;
  } cases[] = {{kMovAlphaRow, "odd.mov", 33}, {kMp4Row, "odd.mp4", 34}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runExport(false, {"", "", "3", c.row, true, out.path(c.name), 1});
    ASSERT_TRUE(messages().empty());
    const ProbedMovie movie = probeMovie(out.path(c.name));
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.streams.size(), 1u);
    EXPECT_EQ(movie.streams[0].width, c.codedSize);
    EXPECT_EQ(movie.streams[0].height, c.codedSize);
    const std::vector<IntImage> frames = decodeMovieFrames(out.path(c.name));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(nearColour(movieSample(frames[1], 31, 31), frameColour(1), 12));
  }
}

// Players read H.264 in 4:2:0, which holds even sizes only: the three H.264
// rows write a 33 x 17 document as 34 x 18, the added column and row
// repeating the last ones; ProRes 4444 ("MOV Video + Alpha") keeps 33 x 17.
// Each movie is decoded by libavcodec at the size a player shows.
TEST_F(AnimatedExportTest, OddSizesAreEvenInH264AndExactInProRes) {
  const Samples red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  addDocument(33, 17, 2, [&](int f) {
    IntImage image = filledImage(33, 17, RGBA, D8, frameColour(f));
    for (int y = 0; y < 16; ++y) setSamples(image, 32, y, red);
    for (int x = 0; x < 32; ++x) setSamples(image, x, 16, blue);
    return image;
  });
  const struct {
    int row;
    const char* name;
    int width, height;
  } cases[] = {{kMovRow, "odd.mov", 34, 18},
               {kMp4Row, "odd.mp4", 34, 18},
               {kM4vRow, "odd.m4v", 34, 18},
               {kMovAlphaRow, "odd-alpha.mov", 33, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runExport(false, {"", "", "1", c.row, true, out.path(c.name), 1});
    ASSERT_TRUE(messages().empty());
    const ProbedMovie movie = probeMovie(out.path(c.name));
    ASSERT_EQ(movie.streams.size(), 1u);
    EXPECT_EQ(movie.streams[0].width, c.width);
    EXPECT_EQ(movie.streams[0].height, c.height);
    const std::vector<IntImage> frames = decodeMovieFrames(out.path(c.name));
    ASSERT_EQ(frames.size(), 2u);
    const IntImage& p = frames[1];
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    EXPECT_TRUE(nearColour(movieSample(p, 12, 8), frameColour(1), 12));
    // The document's last column and row, and the added ones beside them.
    for (int x = 32; x < c.width; ++x) EXPECT_TRUE(nearColour(movieSample(p, x, 8), red, 40)) << x;
    for (int y = 16; y < c.height; ++y)
      EXPECT_TRUE(nearColour(movieSample(p, 12, y), blue, 40)) << y;
  }
}

// A movie writer that keeps what it is given.
class RecordingSaver : public LxMediaSaver {
 public:
  std::vector<IntImage> frames;
  LxMediaTime duration;
  bool beginSaving(const std::string&, int, int, const LxMediaTime& d, int, int, SavingCodec,
                   float) override {
    duration = d;
    return true;
  }
  bool addVideoFrame(const IntImage& image) override {
    frames.push_back(image);
    return true;
  }
  LxMediaTime videoTime() override { return {}; }
  void finishVideo() override {}
  bool addAudioSamples(const std::vector<int32_t>&) override { return false; }
  LxMediaTime audioTime() override { return {}; }
  void finishAudio() override {}
  bool finishSaving() override { return false; }
  bool isReadyForAudio() override { return false; }
  bool isReadyForVideo() override { return true; }
  void getSupportedCodecs(std::vector<std::string>&, std::vector<std::string>&,
                          std::vector<SavingCodecEntry>&) override {}
};

TEST_F(AnimatedExportTest, MovieFramesReachTheWriterInDisplayColours) {
  const std::vector<uint8_t> display = getBT709ProfileData();
  qb::setDisplayProfileProvider([display] { return display; });
  AppDocument* doc = addDocument(4, 4, 1, [](int) { return randomImage(4, 4, RGBA, D8, 3); });
  doc->framesPerSecond = 10.0f;
  IntImage flat(4, 4, RGBA, D8);
  doc->renderFrame(&flat, true, {0, 0.0f}, nullptr);
  IntImage background(4, 4, RGBA, D8);
  background.fill(DoubleColor(10 / 255.0, 200 / 255.0, 90 / 255.0, 1.0), false);
  background.drawImage(flat, 0, 0, 0);
  ExportJob job;
  job.document = doc;
  job.format = exportFormatAt(kMovRow);
  job.path = out.path("recorded.mov");
  job.outputWidth = 4;
  job.outputHeight = 4;
  job.frames = {0};
  job.background = window->documents->backgroundColor;
  const struct {
    int scheme;
    int manager;  // 0: unchanged
  } cases[] = {{0, 0}, {1, 3}, {2, 0}, {3, 4}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    job.colorScheme = c.scheme;
    IntImage expected = background;
    if (c.manager) convertImageToDisplay(expected, ColorProfileManager(c.manager));
    RecordingSaver saver;
    // The recording writer's finish fails: reported, nothing put in place.
    EXPECT_EQ(writeMovieExport(job, nullptr, &saver), ExportOutcome::Failed);
    EXPECT_EQ(saver.duration.timeScale, 99999);
    ASSERT_EQ(saver.frames.size(), 1u);
    EXPECT_TRUE(sameImage(saver.frames[0], expected));
    EXPECT_FALSE(std::filesystem::exists(job.path));
  }
  EXPECT_TRUE(filesIn(out.root().string()).empty());
}

TEST_F(AnimatedExportTest, MovieFailuresRenderNothingAndCancelKeepsTheOldFile) {
  addSolidDocument(4, 4, 10);
  runExport(false, {"", "", "4", kMovRow, true, out.path("missing/a.mov"), 1});
  EXPECT_EQ(messages(), std::vector<std::string>{kNotWritten});
  EXPECT_TRUE(prompts->progressValues.empty());

  // ProRes does not go into MPEG-4: the writer refuses to begin.
  runExport(false, {"", "", "4", kMovAlphaRow, true, out.path("alpha.mp4"), 1});
  EXPECT_EQ(messages(), std::vector<std::string>{kNotWritten});
  EXPECT_TRUE(prompts->progressValues.empty());

  const std::string target = out.path("old.mov");
  writeText(target, "older movie");
  prompts->cancelProgressAt = 3;
  runExport(false, {"", "", "4", kMovRow, true, target, 1});
  EXPECT_TRUE(messages().empty());
  ASSERT_FALSE(prompts->progressValues.empty());
  EXPECT_LE(prompts->progressValues.back(), 6);
  EXPECT_EQ(readText(target), "older movie");
  EXPECT_EQ(filesIn(out.root().string()), std::vector<std::string>{"old.mov"});
}

}  // namespace
}  // namespace qbtest
