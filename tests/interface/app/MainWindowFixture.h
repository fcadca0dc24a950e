#pragma once
// The main window built as the program builds it, on a fresh application
// data folder, with prompts that answer from a script.

#include <QCoreApplication>
#include <QDialog>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/app/AppPrompts.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/ProgressDisplay.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/widgets/ApplicationLook.h"
#include "std_core/XmlNode.h"
#include "support/TempFolder.h"

namespace qbtest {

// A progress display that records every value it is given ("progress: "
// lines in the prompts' record are made when one is created) and reports a
// cancel once the value reaches cancelAt (never when -1).
class RecordingProgress : public ProgressDisplay {
 public:
  RecordingProgress(std::vector<int>& values, int cancelAt) : values(values), cancelAt(cancelAt) {}
  void setValue(int v) override {
    current = v;
    values.push_back(v);
  }
  int value() const override { return current; }
  bool wasCanceled() const override { return cancelAt >= 0 && current >= cancelAt; }

 private:
  std::vector<int>& values;
  int cancelAt;
  int current = 0;
};

// Answers each prompt with the next scripted answer of its kind (0, empty or
// Cancel when the script has none) and records what was asked, one line per
// prompt: "<kind>: <text>".
class ScriptedPrompts : public AppPrompts {
 public:
  std::deque<int> buttonAnswers;  // message, question, okCancel, singleMultiData, execDialog
  std::deque<std::string> pathAnswers;  // openFile, saveFile
  std::vector<std::string> asked;
  // The starting path of each save dialog, in order.
  std::vector<std::string> saveStartPaths;
  // Save dialogs are the program's own, answered by the test (whenModal).
  bool realSaveDialogs = false;
  // Runs on each dialog the window executes, before its scripted answer
  // (a test drives the dialog's widgets here).
  std::function<void(QDialog*)> onExecDialog;
  // The same for each one-item form.
  std::function<void(MultiData*)> fillMultiData;
  // Values given to the progress displays; the step at which they cancel.
  std::vector<int> progressValues;
  int cancelProgressAt = -1;
  // Runs on each OK/Cancel form before its scripted answer (a test fills
  // in the form here).
  std::function<void(QWidget* content)> fillOkCancel;
  // The starting folder of each open dialog, in order.
  std::vector<std::string> openFolders;

  int message(QWidget*, const GrowString& text, GrowArray<GrowString>&) override {
    asked.push_back(std::string("message: ") + text.getCString());
    return nextButton();
  }
  int question(QWidget*, const std::string& text, const std::vector<std::string>&) override {
    asked.push_back("question: " + text);
    return nextButton();
  }
  std::vector<std::string> openFileExtensions;  // of the last openFile
  std::string openFileFolder;                   // of the last openFile
  std::string openFile(QWidget*, const std::string& caption, const std::string& folder,
                       const std::vector<std::string>& extensionLists) override {
    asked.push_back("openFile: " + caption);
    openFileExtensions = extensionLists;
    openFileFolder = folder;
    openFolders.push_back(folder);
    return nextPath();
  }
  GrowString saveFile(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                      const GrowString& extension, const QString& filter,
                      const std::vector<std::string>& knownExtensions) override {
    asked.push_back(std::string("saveFile: ") + caption.getCString());
    saveStartPaths.push_back(startPath.getCString());
    if (realSaveDialogs)
      return AppPrompts::saveFile(parent, caption, startPath, extension, filter, knownExtensions);
    return GrowString(nextPath().c_str());
  }
  int okCancel(const std::string& title, QWidget* content, QWidget*, bool) override {
    asked.push_back("okCancel: " + title);
    if (fillOkCancel) fillOkCancel(content);
    return nextButton();
  }
  int singleMultiData(MultiData* item, QWidget*, bool) override {
    asked.push_back("singleMultiData");
    if (fillMultiData) fillMultiData(item);
    return nextButton();
  }
  int execDialog(QDialog* dialog) override {
    asked.push_back("execDialog: " + dialog->windowTitle().toStdString());
    if (onExecDialog) onExecDialog(dialog);
    return nextButton();
  }
  std::unique_ptr<ProgressDisplay> progress(QWidget*, const QString& label, int steps) override {
    asked.push_back("progress: " + label.toStdString() + " " + std::to_string(steps));
    return std::make_unique<RecordingProgress>(progressValues, cancelProgressAt);
  }

 private:
  int nextButton() {
    if (buttonAnswers.empty()) return 0;
    const int answer = buttonAnswers.front();
    buttonAnswers.pop_front();
    return answer;
  }
  std::string nextPath() {
    if (pathAnswers.empty()) return std::string();
    std::string answer = pathAnswers.front();
    pathAnswers.pop_front();
    return answer;
  }
};

// A tool that records what the main window asks of it: its notifications,
// and the Escape and Delete keys (answered with escapeResult and
// deleteResult).
class RecordingTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  std::vector<AppDocument*> layerChanges;
  std::vector<LxRGBColor> paintColors;
  bool escapeResult = false;
  bool deleteResult = false;
  int escapes = 0;
  std::vector<AppDocument*> deletes;
  void currentLayerChanged(AppDocument* document) override { layerChanges.push_back(document); }
  void paintColorChanged(AppDocument*, const LxRGBColor& color) override {
    paintColors.push_back(color);
  }
  bool escapePressed() override {
    ++escapes;
    return escapeResult;
  }
  bool deletePressed(AppDocument* document) override {
    deletes.push_back(document);
    return deleteResult;
  }
  bool mousePressEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return false;
  }
  bool mouseReleaseEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return false;
  }
  bool mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override {
    return false;
  }
  void updateOverlay(AppDocument*, const MatrixOld&) override {}
};

// A fresh XDG_DATA_HOME per test; the window is built by build() (after a
// test has written the preferences it wants) through the program's start.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", data.root().c_str(), 1);
    QCoreApplication::setApplicationName(kApplicationIdentifier);
  }
  void TearDown() override {
    window.reset();
    if (previousDataHome.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
    }
  }

  // The application data folder of this test.
  std::string dataFolder() const { return data.path(kApplicationIdentifier); }
  std::string preferencesPath() const { return dataFolder() + "/Preferences.xml"; }

  // The stored value of a setting as "Preferences.xml" holds it on disk
  // ("<missing>" when the file has no such entry).
  std::string storedSetting(const std::string& key) const {
    std::vector<XmlNode> top;
    loadXmlFile(top, preferencesPath());
    for (const XmlNode& node : top)
      if (node.name == key) return node.text;
    return "<missing>";
  }

  // Writes Preferences.xml with the given entries ("<Key type=...>...</Key>").
  void writePreferences(const std::string& entries) {
    std::filesystem::create_directories(dataFolder());
    writeText(preferencesPath(), entries);
  }

  // Builds the window and starts it as main does (shown, no queue).
  void build() {
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    window = std::make_unique<qtMainAppWindow>(std::move(scripted));
    startWindow(nullptr, *window);
  }

  // Resizes the window so that its panel container is width x height.
  void resizeContainer(int width, int height) {
    const QSize extra = window->size() - window->panelContainer->size();
    window->resize(width + extra.width(), height + extra.height());
    QCoreApplication::processEvents();
  }

  TempFolder data;
  std::string previousDataHome;
  std::unique_ptr<qtMainAppWindow> window;
  ScriptedPrompts* prompts = nullptr;  // owned by the window
};

}  // namespace qbtest
