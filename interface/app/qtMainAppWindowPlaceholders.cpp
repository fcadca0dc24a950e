// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::colorPopupCloseClicked() {}

void qtMainAppWindow::startColorDropper() {}

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  (void)caller;
  (void)startColor;
}

void qtMainAppWindow::showPreviewWindow() {}

void qtMainAppWindow::importSpriteSheet() {}

void qtMainAppWindow::exportAll() {}

void qtMainAppWindow::exportSelected() {}

void qtMainAppWindow::importLayerEffects() {}

void qtMainAppWindow::exportLayerEffects(bool toPresetsFolder) { (void)toPresetsFolder; }

void qtMainAppWindow::rebuildEffectPresetsMenu(QMenu* menu) { (void)menu; }

void qtMainAppWindow::toggleTimeLapseRecording() {}

void qtMainAppWindow::timeLapseRecordingSettings() {}

void qtMainAppWindow::undo() {}

void qtMainAppWindow::redo() {}

void qtMainAppWindow::newPixelLayerHiRes() {}

void qtMainAppWindow::newPixelLayerPixelized() {}

void qtMainAppWindow::newVectorLayer() {}

void qtMainAppWindow::copy() {}

void qtMainAppWindow::paste() {}

void qtMainAppWindow::pasteLayerEffectsReplace() {}

void qtMainAppWindow::pasteLayerEffectsAdd() {}

void qtMainAppWindow::pasteLayerTransform() {}

void qtMainAppWindow::duplicateLayer() {}

void qtMainAppWindow::deleteLayer() {}

void qtMainAppWindow::flipLayerHorizontal() {}

void qtMainAppWindow::flipLayerVertical() {}

void qtMainAppWindow::resizeProject() {}

void qtMainAppWindow::bakeProjectResolution() {}

void qtMainAppWindow::bakeProjectResolutionAndEffects() {}

void qtMainAppWindow::bakeLayerResolution() {}

void qtMainAppWindow::bakeLayerResolutionAndEffects() {}

void qtMainAppWindow::bakeLayerTransform() {}

void qtMainAppWindow::colorManagementActionTriggered() {}

void qtMainAppWindow::addCurrentColorToPalette() {}

void qtMainAppWindow::removeCurrentColorFromPalette() {}

void qtMainAppWindow::nextPaletteColor() {}

void qtMainAppWindow::previousPaletteColor() {}

void qtMainAppWindow::makePaletteGradient() {}

void qtMainAppWindow::addAllDocumentColorsToPalette() {}

void qtMainAppWindow::autoSortPalette() {}

void qtMainAppWindow::clearPalette() {}

void qtMainAppWindow::exportColorPalette() {}

void qtMainAppWindow::importColorPalette() {}

void qtMainAppWindow::toggleAnimationTimeline() {}

void qtMainAppWindow::keepPreviewWindowInFront() {}

void qtMainAppWindow::togglePixelPreview() {}

void qtMainAppWindow::zoomTo100() {}

void qtMainAppWindow::zoomTo200() {}

void qtMainAppWindow::zoomTo400() {}

void qtMainAppWindow::zoomTo800() {}

void qtMainAppWindow::zoomToFit() {}

void qtMainAppWindow::zoomIn() {}

void qtMainAppWindow::zoomOut() {}

void qtMainAppWindow::tileActionTriggered() {}

void qtMainAppWindow::referenceImagesActionTriggered() {}

void qtMainAppWindow::gridAppearance() {}

void qtMainAppWindow::nextFrame() {}

void qtMainAppWindow::previousFrame() {}

void qtMainAppWindow::toggleOnionSkin() {}

void qtMainAppWindow::toggleColorizeOnionSkin() {}

void qtMainAppWindow::onionSkinFramesActionTriggered() {}

void qtMainAppWindow::openHowToWebsite() {}

void qtMainAppWindow::openSampleFiles() {}

void qtMainAppWindow::sendFeedback() {}

void qtMainAppWindow::seedBuiltInEffectPresets() {}
