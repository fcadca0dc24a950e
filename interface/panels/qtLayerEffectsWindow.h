#pragma once

#include <QPoint>
#include <QWidget>

#include <vector>

#include "interface/panels/LxRGBColorMetaType.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

class AppDocument;
class DocumentLayer;
class FrameImageDataVector;
class ImageEffect;
class QAction;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;
class qtCustomScrollArea;
class qtEffectWidgetCheckmark;
class qtEffectWidgetDropdown;
class qtEffectWidgetSlider;
class qtImageButton;
class qtLayerEffect;

// The "Layer" panel: the settings of the document's current layer (effects
// to children, mask to parent, reference layer, blend mode, opacity, and the
// stroke and fill of a vector layer) over the layer's effect stack, one
// qtLayerEffect per effect, in a scroll area. Effects are added from "Add
// Effect", deleted, copied and pasted through a context menu and dragged to
// another place; every stack edit is one effects undo step of the layer.
//
// The main window sets `document` and calls refresh whenever the document,
// its current layer or frame changes. Every handler reads the current layer
// from the document afresh. The panel reports with changedDrawing (redraw),
// changedAnimation (the timeline) and requestColorPicker (the pop-up colour
// chooser, whose signals the main window connects to the three chooser slots
// of the caller by signature).
class qtLayerEffectsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit qtLayerEffectsWindow(QWidget* parent);
  ~qtLayerEffectsWindow() override;

  int sideMargin = 10;     // left edge of the effect panels; margin of the rows
  int effectSpacing = 20;  // above every effect panel; twice the highlight's overhang
  int topMargin = 15;      // y of the toggles, above "Add Effect", below the last item
  QPoint lastMousePos;     // panel coordinates
  AppDocument* document = nullptr;
  DocumentLayer* shownLayer = nullptr;      // the current layer of the last refresh with one
  GrowArray<qtLayerEffect*> effectWidgets;  // in the layer's effect order
  qtCustomScrollArea* scrollArea = nullptr;
  QWidget* scrollContainer = nullptr;
  int selectedEffectIndex = -1;
  QWidget* selectionHighlight = nullptr;
  qtImageButton* addEffectButton = nullptr;
  qtImageButton* maskButton = nullptr;
  qtImageButton* fxChildrenButton = nullptr;
  qtImageButton* referenceButton = nullptr;
  qtEffectWidgetDropdown* blendModeDropdown = nullptr;
  qtEffectWidgetCheckmark* fillCheckmark = nullptr;
  qtImageButton* fillColorButton = nullptr;
  qtEffectWidgetCheckmark* strokeCheckmark = nullptr;
  qtImageButton* strokeColorButton = nullptr;
  qtImageButton* colorTargetButton = nullptr;  // the swatch that last opened the chooser
  ImageEffect* copiedEffect = nullptr;         // owned
  bool dragUndoPending = true;
  std::vector<qtImageButton*> propertyButtons;  // fxChildren, mask, reference
  qtEffectWidgetSlider* opacitySlider = nullptr;
  QMenu* addEffectMenu = nullptr;
  // The first 22 prototypes of the effect registry, the effects the menu
  // offers (not owned).
  ImageEffect* const* effectPrototypes = nullptr;
  int effectPrototypeCount = 22;
  QMenu* effectContextMenu = nullptr;
  // Where the colours of the open chooser go: the vector frame (and its
  // document) current when a swatch opened it.
  FrameImageDataVector* colorTargetFrame = nullptr;
  AppDocument* colorTargetDocument = nullptr;

  // Brings every control in line with the document's current layer.
  void refresh();
  // Shows the current vector frame's stroke and fill colours and switches.
  void updateStrokeFillControls();
  // Replaces the effect panels by new ones over the current layer's effects.
  void rebuildEffectWidgets();
  // Places every shown control and sizes the scroll container; nothing moves
  // before the panel is first shown.
  void layoutWidgets();

 signals:
  void changedDrawing();
  void changedAnimation();
  void requestColorPicker(QWidget* caller, LxRGBColor startColor);

 public slots:
  // The sender is the colour chooser opened by a stroke or fill swatch.
  void colorChosen();
  // The chooser's other two signals: the undo step was taken at the swatch press.
  void colorAboutToStartChanging();
  void colorChooserDisconnecting();
  void scrollContainerAdjustedSize();
  void opacitySliderChanged();
  void opacitySliderAboutToChange();
  void effectWantsDelete();
  // Inserts the effect (the layer takes it) at orderIndex, appending for -1
  // or an index past the end, enabled at frame 0, as one undo step.
  void addEffect(ImageEffect* newEffect, int orderIndex);
  void addEffect(ImageEffect* newEffect);
  void menuTriggered(QAction* mAct);
  void effectAboutToChange();
  void widgetsMayNeedResize();
  void deleteLayerButtonClicked();
  void layerPropertyButtonClicked();
  void addEffectButtonClicked();

 private slots:
  void effectFXChanged();
  // A panel's changedDrawing: an effect waiting for an image file gets one.
  void requestEffectFile();
  void copyEffectTriggered();
  void pasteEffectTriggered();
  void contextMenuAboutToShow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  DocumentLayer* currentLayer() const;
  // Hides, detaches and deletes later every effect panel.
  void removeEffectWidgets();
  void buildAddEffectMenu();
  void showHighlight();
  QAction* copyAction = nullptr;
  QAction* pasteAction = nullptr;
};
