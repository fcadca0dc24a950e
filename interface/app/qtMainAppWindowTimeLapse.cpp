// Time-lapse recording: the File menu's start/stop command and its settings.
#include <QApplication>
#include <QFileInfo>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fileio/ConsoleLine.h"
#include "fileio/LxScreenRecorder.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/MultiData.h"
#include "std_core/StringFunctions.h"

namespace {

// "Target Rate": every capture lasts 1/30 s in the movie, so the label is
// the interval between captures times 30. The intervals are the nearest
// floats of the fractions.
struct CaptureRate {
  const char* label;
  float seconds;
};
const CaptureRate kCaptureRates[] = {
    {"1x", 1.0f / 30.0f}, {"2x", 1.0f / 15.0f}, {"3x", 0.1f}, {"5x", 1.0f / 6.0f},
    {"10x", 1.0f / 3.0f}, {"30x", 1.0f},        {"60x", 2.0f},
};
const int kCaptureRateCount = int(sizeof(kCaptureRates) / sizeof(kCaptureRates[0]));

const std::vector<std::string> kVideoFormats = {"mov", "mp4", "m4v"};
const std::vector<std::string> kRecordingBounds = {"Quillbeam Window", "Entire screen"};

// A stored index outside its list (only a hand-edited file has one) opens
// the list on its first entry.
int32_t indexWithin(int index, int count) { return index >= 0 && index < count ? index : 0; }

// "Video Quality" shows the stored 0..1 quality as a whole percentage: the
// float product cut toward zero (0.95f x 100 is 95.0f exactly). A value that
// is no number, or far out of range, from a hand-edited file is held to the
// field's limits before it is cut.
int32_t qualityPercent(float quality) {
  float percent = quality * 100.0f;
  if (std::isnan(percent)) percent = 95.0f;
  percent = std::min(std::max(percent, 1.0f), 100.0f);
  return static_cast<int32_t>(percent);
}

std::unique_ptr<MultiData> choiceItem(const char* name, std::vector<std::string> choices,
                                      int32_t index) {
  auto item = std::make_unique<MultiData>(name, false);
  item->value = MultiDataStringArray{std::move(choices), index};
  return item;
}

void showOkMessage(AppPrompts& prompts, QWidget* parent, const char* text) {
  GrowArray<GrowString> buttons;
  buttons.add(GrowString("OK"));
  prompts.message(parent, GrowString(text), buttons);
}

}  // namespace

void qtMainAppWindow::toggleTimeLapseRecording() {
  if (timeLapseRecorder != nullptr && timeLapseRecorder->recording.load()) {
    // The writer reports whether it finished a movie by the path it leaves;
    // the file must be there too before the user is told it was saved.
    if (stopTimeLapseRecording()) {
      showOkMessage(*prompts, this,
                    "Time-lapse screen recording complete. File saved successfully.");
    } else {
      showOkMessage(*prompts, this, "Time-lapse screen recording failed. No file was saved.");
    }
    return;
  }

  // One recorder at most: an idle one, left by a cancelled dialog, is reused.
  if (timeLapseRecorder == nullptr) timeLapseRecorder = new LxScreenRecorder();

  ScreenRecordingSettings settings;
  settings.secondsBetweenCaptures = preferences.getFloat("timelapseSecondsBetweenCapture", 0.1f, true);
  settings.cropToWindow = preferences.getBool("timelapseCropToWindow", true, true);
  settings.quality = preferences.getFloat("timelapseQuality", 0.95f, true);
  settings.codec = LxMediaSaver::SavingCodecH264;
  settings.frameDuration = LxMediaTime{1000, 30000};
  const GrowString fileType = preferences.getString("timelapseFileType", "mov", true);
  const GrowString startPath =
      preferences.getString("timelapseStartPath", "", true) + "time-lapse";

  showOkMessage(*prompts, this,
                "First, choose the file location where your screen recording will be saved.");
  const QString filter = qb::openFileFilter({fileType.getCString()});
  const GrowString chosen = prompts->saveFile(this, "Save Path", startPath, fileType, filter);
  if (chosen.getCString()[0] == '\0') return;

  std::string path = chosen.getCString();
  ensureFileExtension(path, fileType.getCString());
  showOkMessage(*prompts, this,
                "Starting time-lapse screen recording. Use the \"File > Start/Stop Time-Lapse "
                "Recording\" menu command to stop recording.");
  preferences.setString("timelapseStartPath", getDirectoryFromPath(path).c_str(), true);

  // Capture begins only now, after both messages were closed, so neither
  // shows in the movie.
  if (startScreenRecording) {
    startScreenRecording(*timeLapseRecorder, path, settings);
  } else {
    timeLapseRecorder->startRecordingScreen(path, settings.secondsBetweenCaptures,
                                            settings.cropToWindow, settings.quality,
                                            settings.codec, settings.frameDuration);
  }
}

bool qtMainAppWindow::stopTimeLapseRecording() {
  if (timeLapseRecorder == nullptr || !timeLapseRecorder->recording.load()) return false;
  // The capture thread finishes the movie while this thread waits (no
  // events are handled meanwhile); the recorder goes only once the thread
  // has said it ended.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  timeLapseRecorder->stopAndWait();
  QApplication::restoreOverrideCursor();
  const std::string written = timeLapseRecorder->outputPath;
  delete timeLapseRecorder;
  timeLapseRecorder = nullptr;
  return !written.empty() && QFileInfo(QString::fromStdString(written)).isFile();
}

void qtMainAppWindow::timeLapseRecordingSettings() {
  const int rateIndex = preferences.getInt("timelapseSecondsBetweenCaptureIndex", 0, true);
  const bool crop = preferences.getBool("timelapseCropToWindow", true, true);
  const float quality = preferences.getFloat("timelapseQuality", 0.95f, true);
  const int formatIndex = preferences.getInt("timelapseFileTypeIndex", 0, true);
  printConsoleLine("\ncropToWindow: %i", crop ? 1 : 0);

  std::vector<std::string> rateLabels;
  for (const CaptureRate& rate : kCaptureRates) rateLabels.push_back(rate.label);
  std::vector<std::unique_ptr<MultiData>> items;
  items.push_back(choiceItem("Video Format", kVideoFormats,
                             indexWithin(formatIndex, int(kVideoFormats.size()))));
  auto qualityItem = std::make_unique<MultiData>("Video Quality", false);
  qualityItem->value = MultiDataIntWithLimits{qualityPercent(quality), 1, 100};
  items.push_back(std::move(qualityItem));
  items.push_back(
      choiceItem("Target Rate", rateLabels, indexWithin(rateIndex, kCaptureRateCount)));
  items.push_back(choiceItem("Recording Bounds", kRecordingBounds, crop ? 0 : 1));

  std::vector<MultiData*> form;
  for (const auto& item : items) form.push_back(item.get());
  auto* content = new qtMultiDataWidget(nullptr, form);
  const int answer = prompts->okCancel("Timelapse Settings", content, this, false);
  delete content;
  if (answer != 1) return;

  auto chosenIndex = [&items](size_t i) {
    return std::get<MultiDataStringArray>(items[i]->value).index;
  };
  const int format = indexWithin(chosenIndex(0), int(kVideoFormats.size()));
  const int percent = std::get<MultiDataIntWithLimits>(items[1]->value).value;
  const int rate = indexWithin(chosenIndex(2), kCaptureRateCount);
  preferences.setInt("timelapseSecondsBetweenCaptureIndex", rate, true);
  preferences.setFloat("timelapseSecondsBetweenCapture", kCaptureRates[rate].seconds, true);
  preferences.setBool("timelapseCropToWindow", chosenIndex(3) == 0, true);
  preferences.setFloat("timelapseQuality", static_cast<float>(percent * 0.01), true);
  preferences.setString("timelapseFileType", kVideoFormats[size_t(format)].c_str(), true);
  preferences.setInt("timelapseFileTypeIndex", format, true);
}
