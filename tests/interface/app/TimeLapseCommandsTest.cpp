// "Start/Stop Time-Lapse Recording" and "Time-Lapse Recording Settings..."
// on the offscreen platform: the recorder is a stand-in (no screen here);
// the real capture is exercised by the session tests under Xvfb.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fileio/LxScreenRecorder.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/IntImage.h"
#include "support/MovieProbe.h"

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

// Each message box's text, exactly as the scripted prompts log it. Tests compare `prompts->asked`
// against these in order, so any change to the window's wording has to be made here too.
const char* const kFirstMessage =
    "message: First, choose the file location where your screen recording will be saved.";
const char* const kStartMessage =
    "message: Starting time-lapse screen recording. Use the \"File > Start/Stop Time-Lapse "
    "Recording\" menu command to stop recording.";
// Logged after a stop when the recorder still has its output path and a file exists at that path.
const char* const kSavedMessage =
    "message: Time-lapse screen recording complete. File saved successfully.";
// Logged after a stop when the recorder's output path is empty, or when no file exists at the path
// it left.
const char* const kFailedMessage = "message: Time-lapse screen recording failed. No file was saved.";

// Scripted prompts that also keep the filter of each save dialog.
class TimeLapsePrompts : public ScriptedPrompts {
 public:
  // One entry per save dialog, in the order the dialogs were opened. The filter names only the
  // current file type, e.g. "File Types ( *.mov)".
  std::vector<std::string> saveFilters;
  GrowString saveFile(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                      const GrowString& extension, const QString& filter,
                      const std::vector<std::string>& knownExtensions) override {
    // The filter is recorded before the base class answers, so a dialog that is cancelled (no
    // scripted path left) still leaves its filter here.
    saveFilters.push_back(filter.toStdString());
    return ScriptedPrompts::saveFile(parent, caption, startPath, extension, filter,
                                     knownExtensions);
  }
};

// One start of the recorder, as the window asked for it.
struct RecorderStart {
  // The window's recorder at the moment of the start. Tests only compare this address with
  // `window->timeLapseRecorder`, which shows whether an idle recorder was reused.
  LxScreenRecorder* recorder;
  std::string path;
  ScreenRecordingSettings settings;
  size_t promptsBefore;  // prompts asked when the capture was started
};

// `build()` must run first in every test. Preferences written before it are the ones the new
// window reads, as `CancelStoresNothing` and `StoredIndicesOutsideTheirListsOpenOnTheFirstEntry`
// depend on.
class TimeLapseCommandsTest : public MainWindowTest {
 protected:
  void build() {
    // The window takes ownership of the prompts when they are moved in, so both raw pointers are
    // taken first. Both point to one object; `timeLapsePrompts` has the derived type so
    // `saveFilters` can be read.
    auto scripted = std::make_unique<TimeLapsePrompts>();
    timeLapsePrompts = scripted.get();
    prompts = scripted.get();
    window = std::make_unique<qtMainAppWindow>(std::move(scripted));
    startWindow(nullptr, *window);
    // The stand-in recorder: it records how it was started, and a
    // "recording" whose movie, when writeMovie, is the file at the path.
    // No thread runs, so stopping returns at once with the path it leaves.
    window->startScreenRecording = [this](LxScreenRecorder& recorder, const std::string& path,
                                          const ScreenRecordingSettings& settings) {
      // The number of prompts logged so far is kept with the start.
      // `FirstStartAsksForAFileThenRecordsWithTheDefaults` compares it with the three expected
      // prompts to show that every message came before the capture.
      starts.push_back({&recorder, path, settings, prompts->asked.size()});
      // When `leaveOutputPath` is false, the path is cleared, as when the writer could not start.
      // The window then reports the failure message on stop.
      recorder.outputPath = leaveOutputPath ? path : std::string();
      // Marks the recorder as recording, so the next `toggle()` takes the stop branch instead of
      // starting again.
      recorder.recording.store(true);
      // A tiny file is enough: the stop only needs a file to exist at the output path to report
      // success.
      if (writeMovie) writeText(path, "movie");
      return true;
    };
  }

  // The command from its File menu entry.
  void toggle() { window->shortcutActionMap.at("Start/Stop Time-Lapse Recording")->trigger(); }

  // A folder of the test's own, ending without "/".
  std::string folder(const std::string& name) {
    const std::string path = data.path(name);
    fs::create_directories(path);
    return path;
  }

  // The two flags default to true, so a stop reports success. `AStopWithoutAMovieSaysSo` changes
  // them case by case.
  TimeLapsePrompts* timeLapsePrompts = nullptr;
  std::vector<RecorderStart> starts;
  bool writeMovie = true;
  bool leaveOutputPath = true;
};

TEST_F(TimeLapseCommandsTest, FirstStartAsksForAFileThenRecordsWithTheDefaults) {
  build();
  const std::string shots = folder("shots");
  prompts->pathAnswers = {shots + "/shot"};
  toggle();

  ASSERT_EQ(starts.size(), 1u);
  const RecorderStart& start = starts[0];
  EXPECT_EQ(start.recorder, window->timeLapseRecorder);
  // The answer "shot" has no extension, so the default file type "mov" is appended.
  EXPECT_EQ(start.path, shots + "/shot.mov");
  EXPECT_FLOAT_EQ(start.settings.secondsBetweenCaptures, 0.1f);
  EXPECT_TRUE(start.settings.cropToWindow);
  EXPECT_FLOAT_EQ(start.settings.quality, 0.95f);
  EXPECT_EQ(start.settings.codec, LxMediaSaver::SavingCodecH264);
  // A frame duration of 1000 in a time scale of 30000 is 1/30 s, so playback runs at 30 frames per
  // second.
  EXPECT_EQ(start.settings.frameDuration.value, 1000);
  EXPECT_EQ(start.settings.frameDuration.timeScale, 30000);
  // Both messages closed before the capture began.
  const std::vector<std::string> expected = {kFirstMessage, "saveFile: Save Path", kStartMessage};
  EXPECT_EQ(prompts->asked, expected);
  EXPECT_EQ(start.promptsBefore, expected.size());
  EXPECT_EQ(prompts->saveStartPaths, std::vector<std::string>{"time-lapse"});
  EXPECT_EQ(timeLapsePrompts->saveFilters, std::vector<std::string>{"File Types ( *.mov)"});
  // Every missing setting stored at once, and the folder of the recording.
  EXPECT_EQ(storedSetting("timelapseSecondsBetweenCapture"), "0.100000");
  EXPECT_EQ(storedSetting("timelapseCropToWindow"), "1");
  EXPECT_EQ(storedSetting("timelapseQuality"), "0.950000");
  EXPECT_EQ(storedSetting("timelapseFileType"), "mov");
  EXPECT_EQ(storedSetting("timelapseStartPath"), shots + "/");

  // The command again stops, lets the recorder go and says the file is there.
  toggle();
  EXPECT_EQ(window->timeLapseRecorder, nullptr);
  EXPECT_EQ(prompts->asked.back(), kSavedMessage);
  // Stopping does not call `startScreenRecording`, so the count stays at one.
  EXPECT_EQ(starts.size(), 1u);

  // The next start proposes the name in the folder of the last recording.
  toggle();
  EXPECT_EQ(prompts->saveStartPaths.back(), shots + "/time-lapse");
}

TEST_F(TimeLapseCommandsTest, TheFileTypesExtensionIsEnsured) {
  build();
  const std::string shots = folder("shots");
  const struct {
    const char* typed;
    const char* recorded;
  } cases[] = {
      {"shot", "shot.mov"},
      {"shot.MOV", "shot.MOV"},
      {"shot.mp4", "shot.mp4.mov"},
      {"shot.tar.mov", "shot.tar.mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    prompts->pathAnswers = {shots + "/" + c.typed};
    // Each case starts and then stops, so the next `toggle()` starts again; four cases give four
    // starts.
    toggle();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().path, shots + "/" + c.recorded);
    toggle();
    EXPECT_EQ(prompts->asked.back(), kSavedMessage);
  }
  EXPECT_EQ(starts.size(), 4u);
}

TEST_F(TimeLapseCommandsTest, CancellingTheDialogKeepsOneIdleRecorderForTheNextStart) {
  build();
  EXPECT_EQ(window->timeLapseRecorder, nullptr);
  toggle();  // the save dialog is cancelled (no scripted path)
  EXPECT_TRUE(starts.empty());
  // No start message follows, because the cancelled dialog ends the command before any recording.
  EXPECT_EQ(prompts->asked, (std::vector<std::string>{kFirstMessage, "saveFile: Save Path"}));
  // The recorder made for the attempt stays in place, neither recording nor running a thread. The
  // next start reuses it instead of making another.
  LxScreenRecorder* idle = window->timeLapseRecorder;
  ASSERT_NE(idle, nullptr);
  EXPECT_FALSE(idle->recording.load());
  EXPECT_FALSE(idle->threadRunning.load());
  EXPECT_EQ(storedSetting("timelapseStartPath"), "");

  // Cancelled again: still that recorder; then a start uses it.
  toggle();
  EXPECT_EQ(window->timeLapseRecorder, idle);
  prompts->pathAnswers = {folder("shots") + "/again"};
  toggle();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].recorder, idle);
  toggle();
  EXPECT_EQ(window->timeLapseRecorder, nullptr);
}

TEST_F(TimeLapseCommandsTest, AStopWithoutAMovieSaysSo) {
  const struct {
    const char* what;
    bool leavePath;
    bool writeFile;
    const char* message;
  } cases[] = {
      {"movie written", true, true, kSavedMessage},
      {"writer could not start (path emptied)", false, false, kFailedMessage},
      {"path left but no file", true, false, kFailedMessage},
  };
  // One window serves every case. Each case starts and stops, and the recorder is released between
  // cases.
  build();
  const std::string shots = folder("shots");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leaveOutputPath = c.leavePath;
    writeMovie = c.writeFile;
    // The case description doubles as the file name, so each case writes to a path of its own.
    prompts->pathAnswers = {shots + "/" + c.what};
    toggle();
    ASSERT_NE(window->timeLapseRecorder, nullptr);
    toggle();
    EXPECT_EQ(prompts->asked.back(), c.message);
    EXPECT_EQ(window->timeLapseRecorder, nullptr);
  }
}

// The real recorder and movie writer, with a drawn picture in place of the
// screen: a window destroyed while recording stops the recording first and
// finishes a readable movie.
TEST_F(TimeLapseCommandsTest, DestroyingTheWindowFinishesARunningRecording) {
  build();
  int captures = 0;
  // This replaces the recorder set up by `build()` with the recorder's own `startRecordingScreen`.
  // Capture is served by a solid 32x24 image, so the movie's size is known in advance.
  window->startScreenRecording = [&captures](LxScreenRecorder& recorder, const std::string& path,
                                             const ScreenRecordingSettings& settings) {
    ScreenRecordingServices services;
    services.capture = [&captures](IntImage& image, bool) {
      image = IntImage(32, 24, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      image.fill(DoubleColor(0.2, 0.6, 0.9, 1.0), false);
      ++captures;
      return true;
    };
    return recorder.startRecordingScreen(path, settings, services);
  };
  const std::string path = folder("shots") + "/closing.mov";
  prompts->pathAnswers = {path};
  toggle();
  ASSERT_NE(window->timeLapseRecorder, nullptr);
  EXPECT_TRUE(window->timeLapseRecorder->threadRunning.load());
  // A few captures at the default 0.1 s.
  QElapsedTimer waited;
  waited.start();
  // Polls every 10 ms until three captures are done or 10 s have passed. The loop ends either way,
  // and the probe below catches a recording that never got going.
  while (captures < 3 && waited.elapsed() < 10000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Destroying the window while the recorder's thread runs: the destructor must stop the recording
  // and finish the file before the probe opens it.
  window.reset();

  const ProbedMovie movie = probeMovie(path);
  ASSERT_TRUE(movie.opened) << path;
  ASSERT_EQ(movie.streams.size(), 1u);
  EXPECT_EQ(movie.streams[0].codec, "h264");
  EXPECT_EQ(movie.streams[0].width, 32);
  EXPECT_EQ(movie.streams[0].height, 24);
  // At least two presentation timestamps, meaning more than one captured frame reached the file.
  EXPECT_GE(movie.streams[0].pts.size(), 2u);
}

// The settings dialog's form, read and driven through its widgets.
struct SettingsForm {
  std::vector<std::string> names;
  // A row whose first widget is neither a combo box nor a line edit still gets an empty choices
  // entry but adds no entry to `shown`. `shown` can therefore be shorter than `names`.
  std::vector<std::vector<std::string>> choices;  // per row; empty for the number
  std::vector<std::string> shown;                 // text shown in each row
};

SettingsForm readForm(qtMultiDataWidget& form) {
  SettingsForm read;
  for (const MultiDataWidgetRow& row : form.rows) {
    read.names.push_back(row.data->name);
    std::vector<std::string> choices;
    if (auto* combo = qobject_cast<QComboBox*>(row.widgets.at(0))) {
      for (int i = 0; i < combo->count(); ++i) choices.push_back(combo->itemText(i).toStdString());
      read.shown.push_back(combo->currentText().toStdString());
    } else if (auto* edit = qobject_cast<QLineEdit*>(row.widgets.at(0))) {
      read.shown.push_back(edit->text().toStdString());
    }
    read.choices.push_back(choices);
  }
  return read;
}

// A choice made as the user makes it, or a number typed and confirmed.
void choose(qtMultiDataWidget& form, int row, int index) {
  // `at()` throws on a row number outside the form rather than reading past the rows.
  auto* combo = qobject_cast<QComboBox*>(form.rows.at(size_t(row)).widgets.at(0));
  ASSERT_NE(combo, nullptr);
  // `setCurrentIndex` does not emit `activated`, which Qt sends only for a user's choice. It is
  // emitted by hand so that code listening for the user's pick sees the change.
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}
void type(qtMultiDataWidget& form, int row, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(form.rows.at(size_t(row)).widgets.at(0));
  ASSERT_NE(edit, nullptr);
  // `setText` does not emit `editingFinished`, so it is emitted here to confirm the typed value
  // the way leaving the field would.
  edit->setText(QString::fromUtf8(text));
  emit edit->editingFinished();
}

// Row numbers in the order the dialog lists them: Video Format, Video Quality, Target Rate,
// Recording Bounds.
enum Row { kFormat = 0, kQuality = 1, kRate = 2, kBounds = 3 };

class TimeLapseSettingsTest : public TimeLapseCommandsTest {
 protected:
  // Opens the settings; `edit` drives the form before the scripted answer.
  SettingsForm openSettings(int answer, const std::function<void(qtMultiDataWidget&)>& edit) {
    // `shown` is captured by reference and filled while `trigger()` runs. The `edit` callback
    // changes the form before the scripted button is taken: 1 presses OK and 0 presses Cancel.
    SettingsForm shown;
    prompts->buttonAnswers = {answer};
    prompts->fillOkCancel = [&](QWidget* content) {
      auto* form = dynamic_cast<qtMultiDataWidget*>(content);
      ASSERT_NE(form, nullptr);
      shown = readForm(*form);
      if (edit) edit(*form);
    };
    window->shortcutActionMap.at("Time-Lapse Recording Settings...")->trigger();
    return shown;
  }
  std::vector<std::string> storedSettings() {
    // The order is rate index, seconds between captures, crop to window, quality, file type,
    // file-type index. The expected vectors in the tests follow this order.
    return {storedSetting("timelapseSecondsBetweenCaptureIndex"),
            storedSetting("timelapseSecondsBetweenCapture"),
            storedSetting("timelapseCropToWindow"),
            storedSetting("timelapseQuality"),
            storedSetting("timelapseFileType"),
            storedSetting("timelapseFileTypeIndex")};
  }
};

TEST_F(TimeLapseSettingsTest, AFreshInstallationShowsTheDefaultsAndOkStoresThem) {
  build();
  // The window prints the settings it read. The test checks that "cropToWindow: 1" appears at the
  // start of a line.
  testing::internal::CaptureStdout();
  const SettingsForm shown = openSettings(1, nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("\ncropToWindow: 1"), std::string::npos) << printed;
  EXPECT_EQ(prompts->asked, std::vector<std::string>{"okCancel: Timelapse Settings"});
  EXPECT_EQ(shown.names, (std::vector<std::string>{"Video Format", "Video Quality", "Target Rate",
                                                   "Recording Bounds"}));
  EXPECT_EQ(shown.choices, (std::vector<std::vector<std::string>>{
                               {"mov", "mp4", "m4v"},
                               {},
                               {"1x", "2x", "3x", "5x", "10x", "30x", "60x"},
                               {"Quillbeam Window", "Entire screen"}}));
  // Quality is shown as a percentage: the stored 0.95 appears as "95".
  EXPECT_EQ(shown.shown, (std::vector<std::string>{"mov", "95", "1x", "Quillbeam Window"}));
  // "1x" is 1/30 s: the preselected rate, not the 0.1 s a start uses
  // without stored settings.
  EXPECT_EQ(storedSettings(),
            (std::vector<std::string>{"0", "0.033333", "1", "0.950000", "mov", "0"}));
}

TEST_F(TimeLapseSettingsTest, EachChoiceIsStoredAsItsValue) {
  const struct {
    const char* what;
    std::function<void(qtMultiDataWidget&)> edit;
    std::vector<std::string> stored;
  } cases[] = {
      {"quality 50", [](qtMultiDataWidget& f) { type(f, kQuality, "50"); },
       {"0", "0.033333", "1", "0.500000", "mov", "0"}},
      {"60x", [](qtMultiDataWidget& f) { choose(f, kRate, 6); },
       {"6", "2.000000", "1", "0.950000", "mov", "0"}},
      {"5x", [](qtMultiDataWidget& f) { choose(f, kRate, 3); },
       {"3", "0.166667", "1", "0.950000", "mov", "0"}},
      {"entire screen", [](qtMultiDataWidget& f) { choose(f, kBounds, 1); },
       {"0", "0.033333", "0", "0.950000", "mov", "0"}},
      {"m4v", [](qtMultiDataWidget& f) { choose(f, kFormat, 2); },
       {"0", "0.033333", "1", "0.950000", "m4v", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build();
    openSettings(1, c.edit);
    EXPECT_EQ(storedSettings(), c.stored);
    // Each case needs a fresh window and an empty preferences file, so that no value stored by the
    // previous case shows in this one.
    window.reset();
    fs::remove(preferencesPath());
  }
}

TEST_F(TimeLapseSettingsTest, CancelStoresNothing) {
  writePreferences(
      "<timelapseSecondsBetweenCaptureIndex type=\"int\">2</timelapseSecondsBetweenCaptureIndex>\n"
      "<timelapseSecondsBetweenCapture type=\"float\">0.100000</timelapseSecondsBetweenCapture>\n"
      "<timelapseCropToWindow type=\"bool\">0</timelapseCropToWindow>\n"
      "<timelapseQuality type=\"float\">0.500000</timelapseQuality>\n"
      "<timelapseFileType type=\"string\">mp4</timelapseFileType>\n"
      "<timelapseFileTypeIndex type=\"int\">1</timelapseFileTypeIndex>\n");
  build();
  const SettingsForm shown = openSettings(0, [](qtMultiDataWidget& f) {
    choose(f, kFormat, 2);
    type(f, kQuality, "10");
    choose(f, kRate, 6);
    choose(f, kBounds, 0);
  });
  EXPECT_EQ(shown.shown, (std::vector<std::string>{"mp4", "50", "3x", "Entire screen"}));
  EXPECT_EQ(storedSettings(),
            (std::vector<std::string>{"2", "0.100000", "0", "0.500000", "mp4", "1"}));
}

TEST_F(TimeLapseSettingsTest, StoredIndicesOutsideTheirListsOpenOnTheFirstEntry) {
  // Index 9 lies past the seven rates and -1 lies before the first file type. Both open on entry
  // 0, and OK then stores the full set of defaults.
  writePreferences(
      "<timelapseSecondsBetweenCaptureIndex type=\"int\">9</timelapseSecondsBetweenCaptureIndex>\n"
      "<timelapseFileTypeIndex type=\"int\">-1</timelapseFileTypeIndex>\n");
  build();
  const SettingsForm shown = openSettings(1, nullptr);
  EXPECT_EQ(shown.shown, (std::vector<std::string>{"mov", "95", "1x", "Quillbeam Window"}));
  EXPECT_EQ(storedSettings(),
            (std::vector<std::string>{"0", "0.033333", "1", "0.950000", "mov", "0"}));
}

// What the dialog stores is what the next recording is started with.
TEST_F(TimeLapseSettingsTest, TheNextStartUsesTheStoredSettings) {
  build();
  // Choosing mp4, quality 50, 60x and the entire screen should give a start with the ".mp4"
  // extension, 2 s between captures, no cropping and quality 0.5.
  openSettings(1, [](qtMultiDataWidget& f) {
    choose(f, kFormat, 1);
    type(f, kQuality, "50");
    choose(f, kRate, 6);
    choose(f, kBounds, 1);
  });
  prompts->asked.clear();
  prompts->pathAnswers = {folder("shots") + "/wide"};
  toggle();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, data.path("shots") + "/wide.mp4");
  // An exact comparison is fine here, since 2.0 is exactly representable as a float.
  EXPECT_EQ(starts[0].settings.secondsBetweenCaptures, 2.0f);
  EXPECT_FALSE(starts[0].settings.cropToWindow);
  EXPECT_FLOAT_EQ(starts[0].settings.quality, 0.5f);
  EXPECT_EQ(timeLapsePrompts->saveFilters, std::vector<std::string>{"File Types ( *.mp4)"});
}

}  // namespace
