// The View and Animation menus' commands: the preview window, the frame
// steps, the timeline, the pixel preview, zoom, tiling, reference images,
// the onion skin and the grid appearance. None of them records an undo step.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/render/FrameRenderer.h"
#include "interface/app/PreviewWindowPlacement.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/GridAppearanceDialog.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtImageButton.h"

// ---- preview window ---------------------------------------------------------

void qtMainAppWindow::showPreviewWindow() {
  // An open window is reused, not duplicated; this branch also raises it, restarts playback and
  // reapplies the on-top flag, which is how keepPreviewWindowInFront applies a changed flag.
  if (previewWindow != nullptr) {
    previewWindow->raise();
    previewWindow->playing = true;
    previewWindow->applyIntervalRule();
    // Changing the flag hides the window: it is always shown afterwards.
    previewWindow->setWindowFlag(Qt::WindowStaysOnTopHint, previewWindowOnTop);
    previewWindow->show();
    return;
  }

  // The colour profile is set to 0 here and replaced by the working profile just before the first
  // show.
  auto* preview = new qtAnimationPreviewWindow(this, documents);
  preview->zoomFactor = 0.0f;
  preview->displayMode = 3;
  preview->playing = true;
  preview->colorProfile.setColorProfile(0);
  preview->applyIntervalRule();
  previewWindow = preview;
  // Closing deletes the window, and the destroyed signal then clears previewWindow through
  // previewWindowDestroyed, so the next call builds a new one instead of using the deleted
  // pointer.
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->setWindowFlags(preview->windowFlags() | Qt::Window);
  QObject::connect(preview, &QObject::destroyed, this, [this]() { previewWindowDestroyed(); });

  // Without a primary screen, all geometry is worked out for an 800 x 600 screen; the stored
  // position defaults to the centred one and is clamped to the screen either way.
  const int storedWidth = preferences.getInt("PreviewWindowWidth", 400, false);
  const int storedHeight = preferences.getInt("PreviewWindowHeight", 300, false);
  QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary != nullptr ? primary->geometry().size() : QSize(800, 600);
  const QSize size = previewWindowSize(screen, storedWidth, storedHeight);
  const QPoint centred = previewWindowDefaultPosition(screen, size);
  const QPoint position = clampPreviewWindowPosition(
      screen, QPoint(preferences.getInt("PreviewWindowX", centred.x(), false),
                     preferences.getInt("PreviewWindowY", centred.y(), false)));

  // Each time the window finishes, its geometry goes into the preferences, and the next new window
  // reads it back above.
  QObject::connect(preview, &QDialog::finished, this,
                   [this, preview]() { preview->saveGeometry(preferences); });

  preview->setWindowTitle(QStringLiteral("Preview"));
  preview->resize(size);
  preview->colorProfile.setColorProfile(workingProfileId);
  // The window is shown and moved first; the flag change after that hides it, so it is shown a
  // second time.
  preview->show();
  preview->move(position);
  preview->setWindowFlag(Qt::WindowStaysOnTopHint, previewWindowOnTop);
  preview->show();
}

void qtMainAppWindow::keepPreviewWindowInFront() {
  // The setting is stored on every toggle; an open window gets the new flag through the reuse
  // branch of showPreviewWindow, which also raises it.
  previewWindowOnTop = keepPreviewWindowInFrontAction->isChecked();
  preferences.setBool("PreviewWindowOnTop", previewWindowOnTop, true);
  if (previewWindow != nullptr) showPreviewWindow();
}

// Connected to the window's destroyed signal, so previewWindow is cleared whenever the window goes
// away.
void qtMainAppWindow::previewWindowDestroyed() { previewWindow = nullptr; }

// ---- frames -----------------------------------------------------------------

void qtMainAppWindow::nextFrame() {
  // With no open document nothing happens; otherwise both the panels and the canvas are refreshed
  // after the step, so neither shows the old frame.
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

// ---- View menu --------------------------------------------------------------

void qtMainAppWindow::toggleAnimationTimeline() {
  preferences.setBool("ShowTimeline", showTimelineAction->isChecked(), true);
  layoutPanels();
}

void qtMainAppWindow::togglePixelPreview() {
  AppDocument* document = documents->currentDocument();
  // With no document nothing is toggled and the HD button is marked down; otherwise the button
  // that matches the flipped flag is marked down.
  if (document != nullptr) document->pixelPreview = !document->pixelPreview;
  const bool on = document != nullptr && document->pixelPreview;
  (on ? toolsWindow->pixelPreviewButton : toolsWindow->hdPreviewButton)->markDown();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::zoomTo100() { zoomToPixelScale(1.0f); }
void qtMainAppWindow::zoomTo200() { zoomToPixelScale(2.0f); }
void qtMainAppWindow::zoomTo400() { zoomToPixelScale(4.0f); }
void qtMainAppWindow::zoomTo800() { zoomToPixelScale(8.0f); }

void qtMainAppWindow::zoomToPixelScale(float factor) {
  // With no open document the canvas zoom is left as it is.
  if (documents->count == 0) return;
  canvas->zoomToPixelScale(factor);
}

void qtMainAppWindow::zoomToFit() {
  if (documents->count == 0) return;
  // The document is fitted to the camera's current viewport and then marked as fitted.
  ViewCamera& camera = canvas->camera;
  camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth, camera.viewportHeight);
  camera.fitted = true;
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::zoomIn() { zoomAboutCanvasCentre(1.5f); }
// The float 0.66667, not 2/3: In then Out leaves the view 1.000005 times larger.
void qtMainAppWindow::zoomOut() { zoomAboutCanvasCentre(0.66667f); }

void qtMainAppWindow::zoomAboutCanvasCentre(float factor) {
  if (documents->count == 0) return;
  // The zoom is centred on the widget's middle: an 800 x 600 canvas zooms around (400, 300).
  canvas->camera.zoomAroundPoint(true, factor, float(canvas->width()) / 2.0f,
                                 float(canvas->height()) / 2.0f);
  // The old render is shown scaled now; the timer renders once after the
  // last of a run of presses.
  canvas->displayTimer->start(canvas->displayTimerInterval);
  canvas->repaint();
}

void qtMainAppWindow::tileActionTriggered() {
  // Horizontal gives 1, vertical gives 2, and both give 3; update only schedules a repaint of the
  // canvas, which reads the shared tileMode.
  tileMode = (tileHorizontalAction->isChecked() ? 1 : 0) | (tileVerticalAction->isChecked() ? 2 : 0);
  canvas->update();
}

void qtMainAppWindow::referenceImagesActionTriggered() {
  // This one slot serves the toggle and the above and below actions, which it tells apart by
  // sender; any other sender does nothing.
  const QObject* from = sender();
  AppDocument* document = documents->currentDocument();
  if (from == toggleReferenceImagesAction) {
    if (document == nullptr) return;
    const GrowArray<DocumentLayer*> references = collectReferenceLayers(document->master.children);
    // Nothing to read the state from without a reference layer.
    if (references.count == 0) return;
    // The first reference layer decides for all of them: when it is showing, every reference layer
    // is hidden, otherwise all are shown, so layers that differed end up alike.
    const bool visible = !references[0]->visibilityInForce(references[0]->currentFrame);
    for (int i = 0; i < references.count; ++i) {
      DocumentLayer* layer = references[i];
      // Only the keyframe whose visibility applies at the layer's current frame is changed; a
      // layer with no such keyframe (key below 0) is left as it is.
      const int key = layer->visibilityKeyInForce(layer->currentFrame);
      if (key >= 0) layer->frames[key].visible = visible;
    }
    canvas->updateDisplay(true, nullptr);
    return;
  }
  if (from != referenceImagesAboveAction && from != referenceImagesBelowAction) return;
  // Above is stored as 1 and below as -1; the open document takes the value if there is one, and
  // the preference always does.
  const int position = from == referenceImagesAboveAction ? 1 : -1;
  if (document != nullptr) document->referencePosition = position;
  preferences.setInt("DrawReferenceImagesPosition", position, false);
  updateReferenceImagesMenu();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::gridAppearance() { runGridAppearanceDialog(this, canvas); }

// ---- onion skin -------------------------------------------------------------

void qtMainAppWindow::toggleOnionSkin() {
  canvas->showOnionSkin = showOnionSkinAction->isChecked();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::toggleColorizeOnionSkin() {
  canvas->recolorOnionSkin = colorizeOnionSkinAction->isChecked();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::onionSkinFramesActionTriggered() {
  const QObject* from = sender();
  // Each set of three behaves as radio buttons.
  for (QAction* const* set : {onionBeforeActions, onionAfterActions}) {
    // frames is the action's place in its set, so the first action means 0 frames and the third
    // means 2.
    for (int frames = 0; frames < 3; ++frames) {
      if (from != set[frames]) continue;
      for (int other = 0; other < 3; ++other) set[other]->setChecked(other == frames);
      (set == onionBeforeActions ? canvas->onionBeforeFrames : canvas->onionAfterFrames) = frames;
      canvas->updateDisplay(true, nullptr);
      return;
    }
  }
}
