#pragma once
// The main window with a small document of one picture per frame, and
// export commands driven through scripted size, loop-count and save dialogs.

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/panels/qtSizeDialog.h"
#include "platform/DisplayProfile.h"
#include "std_core/ImageFile.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"
#include "tests/document/render/RenderTestSupport.h"
#include "tests/interface/app/MainWindowFixture.h"

namespace qbtest {

inline const char* const kNoPixels = "message: Cannot save image - no pixels to save.";
inline const char* const kTooLarge = "message: Cannot save image - the image is too large.";
inline const char* const kNotWritten = "message: Cannot save image - the file could not be written.";

// The opaque colour of frame f.
inline Samples frameColour(int f) { return {20 + 25 * f, 200 - 20 * f, 60 + 10 * f, 255}; }

// The answers of one export: the size dialog's fields and row, the loop
// count form's answer, the save dialog's path.
struct ExportAnswers {
  std::string width;  // empty: as proposed
  std::string height;
  std::string scale;
  int row = 0;
  bool sizeOk = true;
  std::string path;
  int loopAnswer = -1;  // -1: none scripted (Cancel)
};

class ExportTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    build();
    window->documents->backgroundColor = LxRGBColor(10, 200, 90, 255);
    window->colorManagementScheme = 0;
  }
  void TearDown() override {
    qb::setDisplayProfileProvider({});
    MainWindowTest::TearDown();
  }

  // A document of w x h (its pixelized size too) with `frames` frames and one
  // layer of a picture per frame (from picture(f)); frame 0 current.
  AppDocument* addDocument(int w, int h, int frames,
                           const std::function<IntImage(int)>& picture) {
    AppDocument* doc = window->documents->addNewDocument(w, h);
    doc->pixelWidth = w;
    doc->pixelHeight = h;
    doc->frameCount = frames;
    doc->bringLayersToFrameCount();
    layer = bitmapLayer(picture(0), "pictures");
    doc->addLayer(layer, GrowString("0"));
    layer->setPerFrameImages(true, true);
    for (int f = 0; f < layer->frames.count; ++f) {
      const IntImage image = picture(f);
      delete layer->frames[f].image;
      layer->frames[f].image = new FrameImageDataBitmap(&image);
    }
    doc->setCurrentLayer(layer);
    doc->setCurrentFrame(0);
    return doc;
  }
  // Frame f: its colour on the left half, transparent on the right.
  AppDocument* addHalfDocument(int w, int h, int frames) {
    return addDocument(w, h, frames, [w, h](int f) {
      return rectImage(w, h, 0, 0, w / 2, h, frameColour(f));
    });
  }

  void runExport(bool selected, const ExportAnswers& a) {
    prompts->onExecDialog = [a](QDialog* dialog) {
      auto* size = dynamic_cast<qtSizeDialog*>(dialog);
      ASSERT_NE(size, nullptr);
      if (!a.scale.empty()) {
        // As typed: the width and height fields follow the scale.
        size->scaleField->setText(QString::fromStdString(a.scale));
        emit size->scaleField->textEdited(size->scaleField->text());
      }
      if (!a.width.empty()) size->widthField->setText(QString::fromStdString(a.width));
      if (!a.height.empty()) size->heightField->setText(QString::fromStdString(a.height));
      auto* box = size->fieldArea->findChild<QComboBox*>();
      ASSERT_NE(box, nullptr);
      box->setCurrentIndex(a.row);
    };
    prompts->buttonAnswers.push_back(a.sizeOk ? 1 : 0);
    if (a.loopAnswer >= 0) prompts->buttonAnswers.push_back(a.loopAnswer);
    prompts->pathAnswers.push_back(a.path);
    prompts->asked.clear();
    prompts->progressValues.clear();
    if (selected) {
      window->exportSelected();
    } else {
      window->exportAll();
    }
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& line : prompts->asked) {
      if (line.rfind("message: ", 0) == 0) out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> filesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  IntImage readBack(const std::string& path) {
    IntImage image;
    EXPECT_TRUE(loadImageFile(path, &image)) << path;
    return image;
  }

  TempFolder out;
  DocumentLayer* layer = nullptr;
};

}  // namespace qbtest
