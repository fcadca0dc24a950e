#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "interface/panels/LxRGBColorMetaType.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"

class AppDocument;
class ImageEffect;
class LxParameter;
class QLabel;
class QObject;
class qtEffectWidget;
class qtEffectWidgetAngle;
class qtEffectWidgetCheckmark;
class qtEffectWidgetColorList;
class qtEffectWidgetSlider;
class qtImageButton;

// A control of a hand-built row and the id that tells the panel which effect
// field it writes.
struct EffectWidgetId {
  QObject* control = nullptr;
  int32_t id = 0;
};

// The panel of one layer effect: a title row (enable check box, name,
// collapse button, keyframe button, delete button) over the effect's
// controls. Ordinary effects get one bound parameter row per parameter of
// the keyframe in force at the document's current frame; the Restrict Color
// Palette Legacy, Particles and Text effects, which keep their settings in
// plain fields, get forms of unbound rows whose signals reach the widget
// slots, which write the fields.
//
// Every edit goes straight into the effect, announced by aboutToChange before
// (the holder records its undo step then) and changedDrawing after. The
// holder rebuilds every panel on changedFX and whenever the document, layer or
// frame changes, deleting the old panels later: bound rows point into the
// effect's keyframes, which a rebuild must follow.
class qtLayerEffect : public QWidget {
  Q_OBJECT

 public:
  qtLayerEffect(QWidget* parent, ImageEffect* effect, AppDocument* document);
  ~qtLayerEffect() override;

  int titleSpacing = 10;  // between the check box and the name
  int widgetIndent = 24;  // left indent of the rows
  int widgetSpacing = 6;  // above each row
  QString effectName;
  qtImageButton* enableButton = nullptr;
  qtImageButton* deleteButton = nullptr;
  qtImageButton* collapseButton = nullptr;
  qtImageButton* keyframeButton = nullptr;
  ImageEffect* imageEffect = nullptr;         // owned by its layer
  std::vector<qtEffectWidget*> panelWidgets;  // the rows, in display order
  GrowArray<EffectWidgetId> widgetIds;        // controls of the hand-built rows
  AppDocument* appDocument = nullptr;         // not owned
  QLabel* titleLabel = nullptr;

  // Places everything for `width` and fixes the panel's width and height;
  // hidden rows take no room, so it works before the panel is shown.
  void layoutWidgets(int width);
  // Shows a row when the effect is not collapsed and its parameter (if any)
  // is not hidden; emits mayNeedResize once when anything changed.
  void updateWidgetVisibility();
  // Sets or clears a keyframe at the current frame as the keyframe button says.
  void toggleKeyframeAtCurrentFrame();
  void collapseButtonClicked();
  void keyframeButtonClicked();

  // Bound rows: each creates its row over the parameter and lists it.
  void addColorListWidget(LxParameter* parameter);
  void addChoiceWidget(LxParameter* parameter);
  void addBoolWidget(LxParameter* parameter);
  void addPoint2DWidget(LxParameter* parameter);
  void addDoubleWidget(LxParameter* parameter);
  void addInputWidget(LxParameter* parameter);

  // Hand-built rows.
  qtEffectWidgetColorList* addColorArrayWidget(const GrowArray<LxRGBColor>& colors,
                                               bool withButtons);
  void addDropdownWidget(const char* label, const GrowArray<GrowString>& names, int index,
                         int32_t id);
  void addLineEditWidget(const char* label, const std::vector<int32_t>& ids,
                         const std::vector<QString>& texts);
  void addNumberField(const char* label, int32_t id, const QString& text);
  void addTextEditWidget(const QString& text, int32_t id);
  qtEffectWidgetSlider* addSliderWidget(const char* label, float value, float minimum,
                                        float maximum);
  qtEffectWidgetCheckmark* addCheckmarkWidget(const char* label, bool checked);
  static GrowArray<GrowString> particleEmitterTypeNames();

 signals:
  void changedDrawing();
  void mayNeedResize();
  void aboutToChange();
  void requestColorPicker(QWidget* caller, LxRGBColor startColor);
  void deleteEffect();
  void changedFX();

 private slots:
  void widgetLineEditChanged();
  void widgetChoiceChanged(int index);
  void widgetSliderChanged();
  void widgetColorAdded(int which);
  void widgetColorDeleted(int which);
  void widgetCheckToggled();
  void widgetAngleChanged();
  void widgetColorsChanged();
  void widgetChangedDrawing();
  void deleteButtonClicked();
  void enableButtonClicked();

 private:
  int32_t currentFrame() const;
  // The id of a control of a hand-built row; -1 when it is not listed.
  int32_t idOf(const QObject* control) const;
  // Adds a row: a child of the panel, last in the display order.
  void addRow(qtEffectWidget* row);
  template <typename Row, typename Announce, typename Change>
  Row* addBoundRow(LxParameter* parameter, Announce announce, Change change);
  void addLabelRow(const char* text);
  void addParticleSlider(const char* label, float value, float maximum, int32_t id);
  void buildParticleForm();
  void buildTextForm();
  void buildLegacyPaletteForm();
  // The legacy palette form: its first and second colour lists.
  qtEffectWidgetColorList* legacyList(int which) const;
  // For the legacy palette's two lists: the list that sent a signal and the
  // other one; false when the effect is not that form or the sender is
  // neither list.
  bool legacyListPair(const QObject* source, qtEffectWidgetColorList*& from,
                      qtEffectWidgetColorList*& to) const;
  void copyLegacyLists();
  // Whether the form itself keeps a row of its hidden (the legacy form's
  // second list while remapping is off).
  bool heldHidden(const qtEffectWidget* row) const;
};
