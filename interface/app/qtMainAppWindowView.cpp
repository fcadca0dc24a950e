// The View and Animation menus' commands: the preview window, the frame
// steps, the timeline, the pixel preview, zoom, tiling, reference images,
// the onion skin and the grid appearance. None of them records an undo step.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "document/AppDocument.h"
#include "interface/app/PreviewWindowPlacement.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationPreviewWindow.h"

// ---- preview window ---------------------------------------------------------

void qtMainAppWindow::showPreviewWindow() {
  if (previewWindow != nullptr) {
    previewWindow->raise();
    previewWindow->playing = true;
    previewWindow->applyIntervalRule();
    // Changing the flag hides the window: it is always shown afterwards.
    previewWindow->setWindowFlag(Qt::WindowStaysOnTopHint, previewWindowOnTop);
    previewWindow->show();
    return;
  }

  auto* preview = new qtAnimationPreviewWindow(this, documents);
  preview->zoomFactor = 0.0f;
  preview->displayMode = 3;
  preview->playing = true;
  preview->colorProfile.setColorProfile(0);
  preview->applyIntervalRule();
  previewWindow = preview;
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->setWindowFlags(preview->windowFlags() | Qt::Window);
  QObject::connect(preview, &QObject::destroyed, this, [this]() { previewWindowDestroyed(); });

  const int storedWidth = preferences.getInt("PreviewWindowWidth", 400, false);
  const int storedHeight = preferences.getInt("PreviewWindowHeight", 300, false);
  QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary != nullptr ? primary->geometry().size() : QSize(800, 600);
  const QSize size = previewWindowSize(screen, storedWidth, storedHeight);
  const QPoint centred = previewWindowDefaultPosition(screen, size);
  const QPoint position = clampPreviewWindowPosition(
      screen, QPoint(preferences.getInt("PreviewWindowX", centred.x(), false),
                     preferences.getInt("PreviewWindowY", centred.y(), false)));

  QObject::connect(preview, &QDialog::finished, this,
                   [this, preview]() { preview->saveGeometry(preferences); });

  preview->setWindowTitle(QStringLiteral("Preview"));
  preview->resize(size);
  preview->colorProfile.setColorProfile(workingProfileId);
  preview->show();
  preview->move(position);
  preview->setWindowFlag(Qt::WindowStaysOnTopHint, previewWindowOnTop);
  preview->show();
}

void qtMainAppWindow::keepPreviewWindowInFront() {
  previewWindowOnTop = keepPreviewWindowInFrontAction->isChecked();
  preferences.setBool("PreviewWindowOnTop", previewWindowOnTop, true);
  if (previewWindow != nullptr) showPreviewWindow();
}

void qtMainAppWindow::previewWindowDestroyed() { previewWindow = nullptr; }

// ---- frames -----------------------------------------------------------------

void qtMainAppWindow::nextFrame() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  document->stepCurrentFrame(1);
  refreshPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::previousFrame() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  document->stepCurrentFrame(-1);
  refreshPanels();
  canvas->updateDisplay(true, nullptr);
}
