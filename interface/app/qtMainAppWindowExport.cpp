// "Export..." and "Export Selected...": the options, the remembered
// settings, the frames and the crop, handed to the writer of the chosen row.
#include <QComboBox>

#include <variant>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "interface/app/ExportFormat.h"
#include "interface/app/ExportFrames.h"
#include "interface/app/ExportJob.h"
#include "interface/app/GifExport.h"
#include "interface/app/MovieExport.h"
#include "interface/app/ProgressDisplay.h"
#include "interface/app/StillImageExport.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/StyleSheets.h"
#include "std_core/MultiData.h"

namespace {

// "Export Selected..." renders the current layer with its descendants when it
// lies below the master; the whole document (null) otherwise.
DocumentLayer* selectedExportLayer(AppDocument& document) {
  DocumentLayer* current = document.currentLayer;
  if (!current) return nullptr;
  const GrowArray<DocumentLayer*> below = collectDescendants(document.master.children);
  for (int i = 0; i < below.count; ++i) {
    if (below[i] == current) return current;
  }
  return nullptr;
}

}  // namespace

void qtMainAppWindow::exportAll() { exportDocument(false); }

void qtMainAppWindow::exportSelected() { exportDocument(true); }

void qtMainAppWindow::showExportMessage(const char* text) {
  GrowArray<GrowString> buttons;
  buttons.add(GrowString("OK"));
  prompts->message(this, GrowString(text), buttons);
}

void qtMainAppWindow::exportDocument(bool selectedOnly) {
  AppDocument* document = documents->currentDocument();
  if (!document) return;
  document->previewSubstitutes.clear();

  ExportJob job;
  job.document = document;
  job.layer = selectedOnly ? selectedExportLayer(*document) : nullptr;

  qtSizeDialog sizeDialog(this, document->pixelWidth, document->pixelHeight, selectedOnly ? 1 : 0,
                          0, exportScale);
  const int storedRow = preferences.getInt(GrowString("LastExportExtension"), 0, true);
  GrowArray<ExportFormat> table;
  buildExportFormatTable(table);
  auto* formatBox = new QComboBox(sizeDialog.fieldArea);
  formatBox->setStyleSheet(getComboBoxStyleSheet());
  for (int i = 0; i < table.count; ++i) {
    formatBox->addItem(QString::fromUtf8(table[i].displayName.getCString()));
  }
  if (storedRow >= 0 && storedRow < table.count) formatBox->setCurrentIndex(storedRow);
  sizeDialog.extraWidgets.add(formatBox);
  if (!prompts->execDialog(&sizeDialog)) return;

  job.outputWidth = sizeDialog.getWidth();
  job.outputHeight = sizeDialog.getHeight();
  const int row = formatBox->currentIndex();
  job.format = exportFormatAt(row);

  if (job.format.animated) {
    MultiData loopItem("Animation Loop Count", false);
    loopItem.value = MultiDataIntWithLimits{std::max(exportLoopCount, 1), 1, 10000};
    if (prompts->singleMultiData(&loopItem, this, false) == 1) {
      exportLoopCount = std::get<MultiDataIntWithLimits>(loopItem.value).value;
    } else {
      exportLoopCount = 1;
    }
  }
  preferences.setInt(GrowString("LastExportExtension"), row, false);
  const float scale = sizeDialog.getScale();
  exportScale = scale;

  const GrowString proposed =
      preferences.getString(GrowString("LastExportDirectory"), GrowString(), false) +
      exportFileName.getWithoutExtension() + "." + job.format.extension;
  // The typed name is made to match the chosen format.
  const GrowString path = prompts->saveFile(this, GrowString("Save Image"), proposed,
                                            job.format.extension, QString(),
                                            exportNameExtensions());
  if (path.getCString()[0] == '\0') return;
  job.path = path.getCString();

  job.frames = exportFrameList(job.format, *document);
  job.loopCount = exportLoopCount;
  job.colorScheme = colorManagementScheme;
  job.background = documents->backgroundColor;
  const bool gif = isGifExport(job.format);
  const bool movie = job.format.animated && !gif;
  // Read once: nothing can change it while the modal export runs.
  if (gif) {
    job.convertGifsToSrgb =
        preferences.getInt(GrowString("ConvertGifsToSrgbOnExport"), 1, false);
  }

  // Every frame the crop pass renders is a step, and so is every frame
  // written, with one more for the end of the file (for movies: one per
  // frame the encoder puts in the file).
  const int frameCount = static_cast<int>(job.frames.size());
  const int steps = (selectedOnly ? frameCount : 0) +
                    (movie ? movieExportSteps(job) : frameCount + 1);
  std::unique_ptr<ProgressDisplay> progress =
      prompts->progress(this, QStringLiteral("Exporting..."), steps);

  if (selectedOnly) {
    bool cancelled = false;
    job.hasCrop = findExportCrop(job, job.crop, progress.get(), &cancelled);
    if (cancelled) return;
    if (job.hasCrop) exportSizeOfCrop(job.crop, scale, job.outputWidth, job.outputHeight);
  }
  if (const char* refusal = exportRefusal(job)) {
    progress.reset();
    showExportMessage(refusal);
    return;
  }

  preferences.setString(GrowString("LastExportDirectory"), path.getDirectory(), true);
  exportFileName = path.getFileName();

  ExportOutcome outcome;
  if (gif) {
    outcome = writeGifExport(job, progress.get());
  } else if (movie) {
    outcome = writeMovieExport(job, progress.get());
  } else {
    outcome = writeStillExport(job, progress.get());
  }
  progress.reset();
  if (outcome == ExportOutcome::Failed) showExportMessage(kExportWriteFailedMessage);
}
