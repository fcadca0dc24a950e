/*
 * Builds and drives the panel of one image effect: a title row of enable, collapse, keyframe and
 * delete buttons, then one row per parameter of the keyframe in force at the current frame, then a
 * hand-built form for the legacy palette, particle and text effects. Bound rows write their own
 * parameter, and the panel then calls parameterChanged on the effect. Hand-built rows are
 * registered in widgetIds with an id, and shared slots look up the sender with idOf to write the
 * matching field of the effect. Edits are announced with aboutToChange before the effect changes
 * and followed by changedDrawing; mayNeedResize asks the holder to lay the panel out again.
 */
#include "interface/panels/qtLayerEffect.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/AppDocument.h"
#include "document/undo/LayerUndoRecording.h"
#include "effects/EffectMath.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "interface/panels/qtEffectWidget.h"
#include "interface/panels/qtEffectWidgetColorList.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "std_core/LxParameter.h"

namespace {

// Widget ids of the hand-built rows.
enum : int32_t {
  // Ids start at 1, so none of them equals the -1 that idOf returns for an unregistered control.
  kParticlesPerSecond = 1,
  kDirectionRange = 2,
  kMotionSpeed = 3,
  kMotionSpeedRange = 4,
  kRotationStartRange = 5,
  kRotationSpeed = 6,
  kRotationSpeedRange = 7,
  kScaleStartRange = 8,
  kScaleSpeed = 9,
  kScaleSpeedRange = 10,
  kRandomSeed = 11,
  kWobbleWidth = 12,
  kWobbleSpeed = 13,
  kWobbleRandomness = 14,
  kEmissionRandomness = 15,
  kLifetime = 16,
  kStartTime = 17,
  kFlickerOnTime = 18,
  kFlickerOffTime = 19,
  kFlickerRandomness = 20,
  kParticleType = 21,
  kDirection = 22,
  kOpacitySpeed = 23,
  kOpacityStartLevel = 24,
  kOpacityStartRange = 25,
  kOpacityDelayTime = 26,
  kOpacityDelayRange = 27,
  kFont = 28,
  kFontSize = 29,
  kTextColor = 30,
  kTextOpacity = 31,
  kDisplayText = 32,
  kAlignment = 33,
  kAntiAliasing = 34,
  kLineHeight = 35,
};

// Six significant digits in 'g' form, so a float such as 0.1f shows as "0.1" rather than its full
// double expansion, and 1234567 shows as "1.23457e+06".
QString numberText(float value) { return QString::number(static_cast<double>(value), 'g', 6); }

// The particle field an input row writes; null for other ids.
float* particleFloatField(ImageEffectParticles* p, int32_t id) {
  switch (id) {
    case kDirectionRange: return &p->pDirectionRange;
    case kMotionSpeed: return &p->pSpeed;
    case kMotionSpeedRange: return &p->pSpeedRange;
    case kRotationStartRange: return &p->pRotationStartRange;
    case kRotationSpeed: return &p->pRotationSpeed;
    case kRotationSpeedRange: return &p->pRotationSpeedRange;
    case kScaleStartRange: return &p->pScaleStartRange;
    case kScaleSpeed: return &p->pScaleSpeed;
    case kScaleSpeedRange: return &p->pScaleSpeedRange;
    case kWobbleWidth: return &p->pWobbleWidth;
    case kWobbleSpeed: return &p->pWobbleSpeed;
    case kLifetime: return &p->pLifetime;
    case kStartTime: return &p->pStartTime;
    case kFlickerOnTime: return &p->pFlickerOnTime;
    case kFlickerOffTime: return &p->pFlickerOffTime;
    case kOpacitySpeed: return &p->pOpacitySpeed;
    case kOpacityDelayTime: return &p->pOpacityDelayTime;
    case kOpacityDelayRange: return &p->pOpacityDelayRange;
    default: return nullptr;
  }
}

// The particle field a slider row writes; null for other ids.
float* particleSliderField(ImageEffectParticles* p, int32_t id) {
  switch (id) {
    case kEmissionRandomness: return &p->pEmitterRandomness;
    case kWobbleRandomness: return &p->pWobbleRandomness;
    case kFlickerRandomness: return &p->pFlickerRandomness;
    case kOpacityStartLevel: return &p->pOpacityStartAmt;
    case kOpacityStartRange: return &p->pOpacityStartAmtRange;
    default: return nullptr;
  }
}

}  // namespace

qtLayerEffect::qtLayerEffect(QWidget* parent, ImageEffect* effect, AppDocument* document)
    : QWidget(parent), imageEffect(effect), appDocument(document) {
  // Read once: every row built below shows the state at this frame.
  const int32_t frame = currentFrame();

  titleLabel = new QLabel(QString::fromUtf8(effect->getName()), this);
  titleLabel->setStyleSheet(QStringLiteral("background-color:transparent;"));

  enableButton = new qtImageButton(this, QStringLiteral(":/img/button_checkbox_off.png"),
                                   QStringLiteral(":/img/button_checkbox_on.png"), true, 1);
  // A down value of 1 is the checked state.
  enableButton->down = effect->isEnabledAtFrame(frame) ? 1 : 0;
  connect(enableButton, &qtImageButton::buttonClicked, this, &qtLayerEffect::enableButtonClicked);

  deleteButton = new qtImageButton(this, QStringLiteral(":/img/button_close_x_up.png"),
                                   QStringLiteral(":/img/button_close_x_down.png"), true, 0);
  connect(deleteButton, &qtImageButton::buttonClicked, this, &qtLayerEffect::deleteButtonClicked);

  collapseButton = new qtImageButton(this, QStringLiteral(":/img/button_fx_collapse_up.png"),
                                     QStringLiteral(":/img/button_fx_collapse_down.png"), true, 1);
  // Down means expanded, so a collapsed effect shows the button up.
  collapseButton->down = effect->collapsed ? 0 : 1;
  connect(collapseButton, &qtImageButton::buttonClicked, this,
          &qtLayerEffect::collapseButtonClicked);

  keyframeButton = new qtImageButton(this, QStringLiteral(":/img/button_keyframe_off.png"),
                                     QStringLiteral(":/img/button_keyframe_on.png"), true, 1);
  connect(keyframeButton, &qtImageButton::buttonClicked, this,
          &qtLayerEffect::keyframeButtonClicked);
  // An effect without parameters has nothing to key, so the button is hidden; its down state is
  // still set below.
  if (effect->parameterCount() == 0) keyframeButton->hide();
  // Frame 0 always shows as keyed, even when no keyframe lies at frame 0.
  bool keyed = frame == 0;
  for (const EffectKeyframe& keyframe : effect->keyframes) keyed |= keyframe.frame == frame;
  keyframeButton->down = keyed ? 1 : 0;

  effectName = QString::fromUtf8(effect->getName());

  // Rows get pointers into this keyframe's params, so they edit the keyframe in force when the
  // panel was built.
  EffectKeyframe& inForce = effect->keyframeAtFrame(frame);
  for (int i = 0; i < effect->parameterCount(); ++i) {
    LxParameter* parameter = &inForce.params[static_cast<size_t>(i)];
    switch (parameter->myType) {
      case LxParameter::TYPE_BOOL:
        addBoolWidget(parameter);
        break;
      case LxParameter::TYPE_DOUBLE:
        // Display hint 2 gives a slider; any other hint gives a number field.
        if (parameter->displayHint == 2) {
          addDoubleWidget(parameter);
        } else {
          addInputWidget(parameter);
        }
        break;
      case LxParameter::TYPE_INT:
        // A slider edits doubles only: an integer gets its number field
        // whatever its display hint.
        addInputWidget(parameter);
        break;
      case LxParameter::TYPE_COLOR_LIST:
        addColorListWidget(parameter);
        break;
      case LxParameter::TYPE_CHOICE:
        addChoiceWidget(parameter);
        break;
      case LxParameter::TYPE_POINT_2D:
        addPoint2DWidget(parameter);
        break;
      default:  // strings, colours and images have no row
        break;
    }
  }

  // Hand-built rows follow the bound rows in panelWidgets, and legacyList and heldHidden count
  // from the start, so the legacy form needs its three rows at positions 0, 1 and 2.
  switch (effect->getTypeId()) {
    case ImageEffectRestrictPaletteLegacy::kTypeId:
      buildLegacyPaletteForm();
      break;
    case ImageEffectParticles::kTypeId:
      buildParticleForm();
      break;
    case ImageEffectText::kTypeId:
      buildTextForm();
      break;
    default:
      break;
  }

  // Runs before the first layout, so that layoutWidgets skips rows that start hidden; a
  // mayNeedResize emitted here reaches no one, because nothing can be connected to the panel yet.
  updateWidgetVisibility();
  // A panel nobody has sized yet has Qt's default width, which means nothing:
  // its holder lays it out right after building it, and a layout now would
  // double the cost of a build.
  if (testAttribute(Qt::WA_Resized)) layoutWidgets(width());
}

qtLayerEffect::~qtLayerEffect() = default;

// Without a document, every lookup uses frame 0.
int32_t qtLayerEffect::currentFrame() const { return appDocument ? appDocument->currentFrame : 0; }

// Linear search over the registered controls; the first match wins, and bound rows, which are
// never registered, give -1.
int32_t qtLayerEffect::idOf(const QObject* control) const {
  for (int i = 0; i < widgetIds.count; ++i) {
    if (widgetIds[i].control == control) return widgetIds[i].id;
  }
  return -1;
}

// Append order is both the layout order and the position that the legacy palette code relies on.
void qtLayerEffect::addRow(qtEffectWidget* row) { panelWidgets.push_back(row); }

// ---------------------------------------------------------------------------
// Layout and visibility

void qtLayerEffect::layoutWidgets(int width) {
  // The panel takes the given width; its height is set at the end from the visible rows.
  setFixedWidth(width);
  enableButton->move(0, 0);
  titleLabel->adjustSize();
  // Vertically centres the title on the enable button.
  titleLabel->move(enableButton->geometry().right() + titleSpacing,
                   (enableButton->height() - titleLabel->height()) / 2);
  collapseButton->move(titleLabel->geometry().right() + 4, 0);
  // Delete sits against the right edge, with the keyframe button directly to its left.
  deleteButton->move(width - deleteButton->width(), 0);
  keyframeButton->move(deleteButton->x() - keyframeButton->width(), 0);

  // Rows stack under the title row, each with widgetSpacing above it. With a button height of 20,
  // a spacing of 4 and rows 30 and 40 high, the rows go to y 24 and 58 and the panel is 98 high,
  // with no spacing below the last row.
  int y = enableButton->height();
  for (qtEffectWidget* row : panelWidgets) {
    if (row->isHidden()) continue;
    // The row lays itself out for the indented width before its height is read.
    row->layoutForWidth(width - widgetIndent);
    row->move(widgetIndent, y + widgetSpacing);
    y += widgetSpacing + row->height();
  }
  setFixedHeight(y);
}

// Only rows without a parameter come here: in the legacy form the remap list at position 2 stays
// hidden while doRemap is off.
bool qtLayerEffect::heldHidden(const qtEffectWidget* row) const {
  auto* legacy = dynamic_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect);
  return legacy && !legacy->doRemap && panelWidgets.size() >= 3 && row == panelWidgets[2];
}

// Works out every row's visibility first and applies it only when at least one row changes, so an
// unchanged state sends no resize request. A collapsed effect hides every row.
void qtLayerEffect::updateWidgetVisibility() {
  std::vector<bool> shows;
  shows.reserve(panelWidgets.size());
  bool differs = false;
  for (const qtEffectWidget* row : panelWidgets) {
    const bool show = !imageEffect->collapsed &&
                      (row->parameter ? !row->parameter->hidden : !heldHidden(row));
    shows.push_back(show);
    // A change is needed when a row that should show is hidden, or one that should hide is shown.
    differs |= show == row->isHidden();
  }
  if (!differs) return;
  for (size_t i = 0; i < panelWidgets.size(); ++i) panelWidgets[i]->setVisible(shows[i]);
  emit mayNeedResize();
}

// ---------------------------------------------------------------------------
// Title row

void qtLayerEffect::collapseButtonClicked() {
  // Reads the button's state as it is when the click signal arrives: up means collapsed.
  imageEffect->collapsed = collapseButton->down == 0;
  updateWidgetVisibility();
}

void qtLayerEffect::keyframeButtonClicked() { toggleKeyframeAtCurrentFrame(); }

void qtLayerEffect::toggleKeyframeAtCurrentFrame() {
  // The undo record is pushed before the keyframe list changes.
  if (appDocument) pushLayerEffectsUndo(appDocument);
  const int32_t frame = currentFrame();
  const bool on = keyframeButton->down == 1;
  bool exists = false;
  for (const EffectKeyframe& keyframe : imageEffect->keyframes) exists |= keyframe.frame == frame;
  // setKeyframe would add a second keyframe at a frame that has one.
  if (!on || !exists) imageEffect->setKeyframe(frame, on, {});
  emit changedFX();
  emit changedDrawing();
}

void qtLayerEffect::enableButtonClicked() {
  emit aboutToChange();
  // Writes the enabled flag of the keyframe that keyframeAtFrame gives for the current frame,
  // after announcing the change.
  imageEffect->keyframeAtFrame(currentFrame()).enabled = enableButton->down == 1;
  emit changedDrawing();
  emit mayNeedResize();
}

// An edit on a disabled effect enables it again and updates the checkbox to match, so the edit
// shows in the drawing.
void qtLayerEffect::widgetChangedDrawing() {
  EffectKeyframe& keyframe = imageEffect->keyframeAtFrame(currentFrame());
  if (!keyframe.enabled) {
    keyframe.enabled = true;
    enableButton->down = 1;
    enableButton->update();
    update();
  }
  emit changedDrawing();
}

void qtLayerEffect::deleteButtonClicked() { emit deleteEffect(); }

// ---------------------------------------------------------------------------
// Bound rows

void qtLayerEffect::addColorListWidget(LxParameter* parameter) {
  // Guards against a parameter of any other type.
  if (parameter->myType != LxParameter::TYPE_COLOR_LIST) return;
  auto* row = new qtEffectWidgetColorList(this, parameter, appDocument);
  addRow(row);
  connect(row, &qtEffectWidgetColorList::mayNeedResize, this, &qtLayerEffect::mayNeedResize);
  connect(row, &qtEffectWidgetColorList::requestColorPicker, this,
          &qtLayerEffect::requestColorPicker);
  // The row has already written the list into the parameter; the effect is told and a redraw
  // requested.
  connect(row, &qtEffectWidgetColorList::colorsChanged, this, [this, parameter]() {
    imageEffect->parameterChanged(parameter);
    emit changedDrawing();
  });
  connect(row, &qtEffectWidgetColorList::aboutToChange, this, &qtLayerEffect::aboutToChange);
}

void qtLayerEffect::addChoiceWidget(LxParameter* parameter) {
  auto* row = new qtEffectWidgetDropdown(this, parameter);
  addRow(row);
  connect(row, &qtEffectWidgetDropdown::aboutToChange, this, &qtLayerEffect::aboutToChange);
  // After the effect has seen the new choice, the row rereads its parameter, and every row's
  // hidden flag is checked again.
  connect(row, &qtEffectWidgetDropdown::choiceChanged, this, [this, row, parameter]() {
    imageEffect->parameterChanged(parameter);
    row->refreshFromParameter();
    updateWidgetVisibility();
    emit changedDrawing();
  });
  // A preview only re-checks visibility and redraws; parameterChanged is not called.
  connect(row, &qtEffectWidgetDropdown::choicePreviewChanged, this, [this]() {
    updateWidgetVisibility();
    emit changedDrawing();
  });
}

void qtLayerEffect::addBoolWidget(LxParameter* parameter) {
  auto* row = new qtEffectWidgetCheckmark(this, parameter);
  addRow(row);
  connect(row, &qtEffectWidgetCheckmark::aboutToChange, this, &qtLayerEffect::aboutToChange);
  // Unlike the other bound rows, a toggle also asks for a resize.
  connect(row, &qtEffectWidgetCheckmark::checkToggled, this, [this, parameter]() {
    imageEffect->parameterChanged(parameter);
    emit mayNeedResize();
    emit changedDrawing();
  });
}

// A bound row whose announcement becomes the panel's aboutToChange and whose
// change tells the effect, then asks for a redraw.
template <typename Row, typename Announce, typename Change>
Row* qtLayerEffect::addBoundRow(LxParameter* parameter, Announce announce, Change change) {
  auto* row = new Row(this, parameter);
  addRow(row);
  connect(row, announce, this, &qtLayerEffect::aboutToChange);
  connect(row, change, this, [this, parameter]() {
    imageEffect->parameterChanged(parameter);
    emit changedDrawing();
  });
  return row;
}

// Guards against a parameter of any other type, as addColorListWidget does.
void qtLayerEffect::addPoint2DWidget(LxParameter* parameter) {
  if (parameter->myType != LxParameter::TYPE_POINT_2D) return;
  addBoundRow<qtEffectWidgetAngle>(parameter, &qtEffectWidgetAngle::editingStarted,
                                   &qtEffectWidgetAngle::valueChanged);
}

void qtLayerEffect::addDoubleWidget(LxParameter* parameter) {
  addBoundRow<qtEffectWidgetSlider>(parameter, &qtEffectWidgetSlider::editingStarted,
                                    &qtEffectWidgetSlider::sliderChanged);
}

void qtLayerEffect::addInputWidget(LxParameter* parameter) {
  addBoundRow<qtEffectWidgetInput>(parameter, &qtEffectWidgetInput::aboutToChange,
                                   &qtEffectWidgetInput::inputChanged);
}

// ---------------------------------------------------------------------------
// Hand-built rows

qtEffectWidgetColorList* qtLayerEffect::addColorArrayWidget(const GrowArray<LxRGBColor>& colors,
                                                            bool withButtons) {
  // An unbound list: its changes go to the shared slots, which find the effect field from the
  // sender, so the caller must register or position the row.
  auto* row = new qtEffectWidgetColorList(this, colors, appDocument, withButtons);
  addRow(row);
  connect(row, &qtEffectWidgetColorList::mayNeedResize, this, &qtLayerEffect::mayNeedResize);
  connect(row, &qtEffectWidgetColorList::requestColorPicker, this,
          &qtLayerEffect::requestColorPicker);
  connect(row, &qtEffectWidgetColorList::colorsChanged, this, &qtLayerEffect::widgetColorsChanged);
  connect(row, &qtEffectWidgetColorList::colorAdded, this, &qtLayerEffect::widgetColorAdded);
  connect(row, &qtEffectWidgetColorList::colorDeleted, this, &qtLayerEffect::widgetColorDeleted);
  connect(row, &qtEffectWidgetColorList::aboutToChange, this, &qtLayerEffect::aboutToChange);
  return row;
}

void qtLayerEffect::addDropdownWidget(const char* label, const GrowArray<GrowString>& names,
                                      int index, int32_t id) {
  // The combo box, not the row, is registered, because it is the sender that widgetChoiceChanged
  // looks up.
  auto* row = new qtEffectWidgetDropdown(this, label);
  addRow(row);
  QStringList entries;
  entries.reserve(names.count);
  for (int i = 0; i < names.count; ++i) entries.append(QString::fromUtf8(names[i].getCString()));
  row->comboBox->addItems(entries);
  // The index is set before the connection, so the initial value does not reach
  // widgetChoiceChanged.
  row->comboBox->setCurrentIndex(index);
  connect(row->comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(widgetChoiceChanged(int)));
  widgetIds.add(EffectWidgetId{row->comboBox, id});
}

void qtLayerEffect::addLineEditWidget(const char* label, const std::vector<int32_t>& ids,
                                      const std::vector<QString>& texts) {
  auto* row = new qtEffectWidgetInput(this, label, static_cast<int>(ids.size()));
  addRow(row);
  // One field per id. Texts may be shorter than ids, which leaves the remaining fields empty.
  // textEdited fires on user edits only, not on setText.
  for (int i = 0; i < row->fields.count && i < static_cast<int>(ids.size()); ++i) {
    QLineEdit* field = row->fields.data[i];
    if (i < static_cast<int>(texts.size())) field->setText(texts[static_cast<size_t>(i)]);
    connect(field, &QLineEdit::textEdited, this, &qtLayerEffect::widgetLineEditChanged);
    widgetIds.add(EffectWidgetId{field, ids[static_cast<size_t>(i)]});
  }
}

void qtLayerEffect::addNumberField(const char* label, int32_t id, const QString& text) {
  addLineEditWidget(label, {id}, {text});
}

void qtLayerEffect::addTextEditWidget(const QString& text, int32_t id) {
  auto* row = new qtEffectWidgetTextEdit(this, text.toUtf8().constData());
  addRow(row);
  // textChanged carries no text; widgetLineEditChanged reads the plain text from the sender
  // itself.
  connect(row->textEdit, &QPlainTextEdit::textChanged, this, &qtLayerEffect::widgetLineEditChanged);
  widgetIds.add(EffectWidgetId{row->textEdit, id});
}

qtEffectWidgetSlider* qtLayerEffect::addSliderWidget(const char* label, float value,
                                                     float minimum, float maximum) {
  auto* row = new qtEffectWidgetSlider(this, label);
  addRow(row);
  qtSlider* slider = row->slider;
  // The range and both limits are the same pair, with both limits switched on.
  slider->minimum = minimum;
  slider->maximum = maximum;
  slider->lowerLimit = minimum;
  slider->upperLimit = maximum;
  slider->lowerLimitOn = true;
  slider->upperLimitOn = true;
  slider->updateDisplay();
  // The value is set before the connections, so the initial value sends no sliderChanged to the
  // panel.
  slider->setValue(value);
  connect(row, &qtEffectWidgetSlider::editingStarted, this, &qtLayerEffect::aboutToChange);
  connect(row, &qtEffectWidgetSlider::sliderChanged, this, &qtLayerEffect::widgetSliderChanged);
  return row;
}

qtEffectWidgetCheckmark* qtLayerEffect::addCheckmarkWidget(const char* label, bool checked) {
  auto* row = new qtEffectWidgetCheckmark(this, label, checked);
  addRow(row);
  // Qt calls slots in connection order, so the announcement runs before widgetCheckToggled changes
  // the effect.
  connect(row, &qtEffectWidgetCheckmark::checkToggled, this, &qtLayerEffect::aboutToChange);
  connect(row, &qtEffectWidgetCheckmark::checkToggled, this, &qtLayerEffect::widgetCheckToggled);
  return row;
}

GrowArray<GrowString> qtLayerEffect::particleEmitterTypeNames() {
  GrowArray<GrowString> names;
  // The dropdown index is stored directly as pParticleType, so this order fixes the values: Field
  // 0, Stream 1, Burst 2.
  for (const char* name : {"Field", "Stream", "Burst"}) names.add(GrowString(name));
  return names;
}

void qtLayerEffect::addLabelRow(const char* text) { addRow(new qtEffectWidgetLabel(this, text)); }

void qtLayerEffect::addParticleSlider(const char* label, float value, float maximum, int32_t id) {
  // Range 0 to maximum; the row is registered so that widgetSliderChanged can find its field.
  qtEffectWidgetSlider* row = addSliderWidget(label, value, 0.0f, maximum);
  widgetIds.add(EffectWidgetId{row, id});
}

void qtLayerEffect::buildParticleForm() {
  auto* p = static_cast<ImageEffectParticles*>(imageEffect);
  auto number = [this](const char* label, int32_t id, const QString& text) {
    addNumberField(label, id, text);
  };
  // Blank label rows serve as spacers between the groups.
  addLabelRow(" ");
  addLabelRow("Particle Emitter");
  addDropdownWidget("     Type", particleEmitterTypeNames(), static_cast<int>(p->pParticleType),
                    kParticleType);
  // Integers are shown in base 10; floats go through numberText.
  number("     Particles Per Second", kParticlesPerSecond, QString::number(p->pNumParticles, 10));
  addParticleSlider("     Emission Randomness", p->pEmitterRandomness, 1.0f, kEmissionRandomness);
  number("     Start Time", kStartTime, numberText(p->pStartTime));
  number("     Lifetime (0 = Infinite)", kLifetime, numberText(p->pLifetime));
  number("     Random Seed", kRandomSeed, QString::number(p->pRandomSeed, 10));

  addLabelRow(" ");
  addLabelRow("Motion (Pixels per second)");
  number("     Speed", kMotionSpeed, numberText(p->pSpeed));
  number("     Speed Range (+-)", kMotionSpeedRange, numberText(p->pSpeedRange));
  number("     Direction Range (+-)", kDirectionRange, numberText(p->pDirectionRange));
  auto* dial = new qtEffectWidgetAngle(this, "     Direction", true);
  addRow(dial);
  dial->direction[0] = p->pDirection.x;
  // The dial holds y negated, and widgetAngleChanged negates it back when writing pDirection.
  dial->direction[1] = -p->pDirection.y;
  dial->update();
  connect(dial, &qtEffectWidgetAngle::editingStarted, this, &qtLayerEffect::aboutToChange);
  connect(dial, &qtEffectWidgetAngle::valueChanged, this, &qtLayerEffect::widgetAngleChanged);
  widgetIds.add(EffectWidgetId{dial, kDirection});

  addLabelRow(" ");
  addLabelRow("Rotation (Degrees per second)");
  number("     Speed", kRotationSpeed, numberText(p->pRotationSpeed));
  number("     Speed Range(+-)", kRotationSpeedRange, numberText(p->pRotationSpeedRange));
  number("     Start Range (+-)", kRotationStartRange, numberText(p->pRotationStartRange));

  addLabelRow(" ");
  addLabelRow("Scaling (Size per second)");
  number("     Speed", kScaleSpeed, numberText(p->pScaleSpeed));
  number("     Speed Range (+-)", kScaleSpeedRange, numberText(p->pScaleSpeedRange));
  number("     Start Range (+-)", kScaleStartRange, numberText(p->pScaleStartRange));

  addLabelRow(" ");
  addLabelRow("Wobble (Pixels per second)");
  number("     Wobble Width", kWobbleWidth, numberText(p->pWobbleWidth));
  number("     Wobble Speed", kWobbleSpeed, numberText(p->pWobbleSpeed));
  addParticleSlider("     Randomness", p->pWobbleRandomness, 1.0f, kWobbleRandomness);

  addLabelRow(" ");
  addLabelRow("Flicker (per second)");
  number("     On Time", kFlickerOnTime, numberText(p->pFlickerOnTime));
  number("     Off Time", kFlickerOffTime, numberText(p->pFlickerOffTime));
  addParticleSlider("     Randomness", p->pFlickerRandomness, 1.0f, kFlickerRandomness);

  addLabelRow(" ");
  addLabelRow("Opacity (per second)");
  addParticleSlider("     Start Level", p->pOpacityStartAmt, 1.0f, kOpacityStartLevel);
  // The start range goes up to 2, unlike the other particle sliders, which stop at 1.
  addParticleSlider("     Start Range", p->pOpacityStartAmtRange, 2.0f, kOpacityStartRange);
  number("     Speed", kOpacitySpeed, numberText(p->pOpacitySpeed));
  number("     Delay Time", kOpacityDelayTime, numberText(p->pOpacityDelayTime));
  number("     Delay Time Range (+-)", kOpacityDelayRange, numberText(p->pOpacityDelayRange));
  addLabelRow(" ");
  addLabelRow(" ");
}

void qtLayerEffect::buildTextForm() {
  auto* text = static_cast<ImageEffectText*>(imageEffect);
  GrowArray<LxRGBColor> colour;
  // The effect keeps its colour in 0..1 and the list in 0..255, with alpha forced to 255;
  // widgetColorsChanged converts back, so 128 returns as 128/255, about 0.502.
  colour.add(LxRGBColor(qb::colorTo255(text->color.r), qb::colorTo255(text->color.g),
                        qb::colorTo255(text->color.b), 255.0f));
  // A single swatch without add or menu buttons.
  qtEffectWidgetColorList* colourRow = addColorArrayWidget(colour, false);
  widgetIds.add(EffectWidgetId{colourRow, kTextColor});
  addTextEditWidget(QString::fromStdString(text->displayText), kDisplayText);
  addDropdownWidget("Alignment", text->alignmentNames, text->alignment, kAlignment);
  addDropdownWidget("Font", text->fontNames, text->fontIndex, kFont);
  addNumberField("Font Size", kFontSize, numberText(text->fontSize));
  addNumberField("Line Height", kLineHeight, numberText(text->lineHeight));
  qtEffectWidgetSlider* opacity = addSliderWidget("Opacity", text->opacity, 0.0f, 1.0f);
  widgetIds.add(EffectWidgetId{opacity, kTextOpacity});
  qtEffectWidgetCheckmark* antiAliasing =
      addCheckmarkWidget("Enable Anti-Aliasing", text->antiAliasing);
  widgetIds.add(EffectWidgetId{antiAliasing, kAntiAliasing});
}

void qtLayerEffect::buildLegacyPaletteForm() {
  auto* legacy = static_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect);
  // Row 0 is the main list, row 1 the checkmark (left unregistered, found by position in
  // widgetCheckToggled) and row 2 the remap list.
  addColorArrayWidget(legacy->mainColors, true);
  addCheckmarkWidget("Remap Colors", legacy->doRemap);
  qtEffectWidgetColorList* remap = addColorArrayWidget(legacy->remapColors, true);
  // Hidden while remapping is off; heldHidden keeps it hidden whenever visibility is recomputed.
  if (!legacy->doRemap) remap->hide();
}

qtEffectWidgetColorList* qtLayerEffect::legacyList(int which) const {
  // 0 selects the main list at position 0; any other value selects the remap list at position 2.
  const size_t index = which == 0 ? 0 : 2;
  if (panelWidgets.size() <= index) return nullptr;
  return static_cast<qtEffectWidgetColorList*>(panelWidgets[index]);
}

// Both lists go into the effect together; the callers check for three rows first.
void qtLayerEffect::copyLegacyLists() {
  auto* legacy = static_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect);
  legacy->mainColors = legacyList(0)->getColors();
  legacy->remapColors = legacyList(1)->getColors();
}

// ---------------------------------------------------------------------------
// Widget slots of the hand-built rows

void qtLayerEffect::widgetLineEditChanged() {
  std::printf("\nwidgetLineEditChanged");
  // Sent on every edit of a field, so each keystroke is announced.
  emit aboutToChange();
  const QObject* source = sender();
  const int32_t id = idOf(source);
  QString text;
  // Only a line edit yields text here; for the text box this stays empty, and its text is read
  // below.
  if (const auto* field = qobject_cast<const QLineEdit*>(source)) text = field->text();

  if (auto* effect = dynamic_cast<ImageEffectText*>(imageEffect)) {
    if (id == kFontSize || id == kLineHeight) {
      // What does not read as a number is 0; infinities and NaN store nothing.
      const double value = text.toDouble();
      if (std::isfinite(value)) (id == kFontSize ? effect->fontSize : effect->lineHeight) = float(value);
    } else if (id == kDisplayText) {
      std::printf("\nEFFECT_ID_TEXT_DISPLAY_TEXT");
      if (const auto* edit = qobject_cast<const QPlainTextEdit*>(source))
        effect->displayText = edit->toPlainText().toUtf8().toStdString();
    }
  }
  // Effects other than particles redraw here, the text effect included.
  auto* particles = dynamic_cast<ImageEffectParticles*>(imageEffect);
  if (!particles) {
    emit changedDrawing();
    return;
  }
  // An emptied particle field keeps the old value and asks for no redraw.
  if (text.isEmpty()) return;
  const double value = text.toDouble();
  if (std::isfinite(value)) {
    // Integer fields go through qb::saturatingInt; every other registered id goes to its float
    // field, and an unknown id changes nothing.
    if (id == kParticlesPerSecond) {
      particles->pNumParticles = qb::saturatingInt(value);
    } else if (id == kRandomSeed) {
      particles->pRandomSeed = qb::saturatingInt(value);
    } else if (float* field = particleFloatField(particles, id)) {
      *field = static_cast<float>(value);
    }
  }
  emit changedDrawing();
}

// The argument is ignored: the index is read from the sending combo box.
void qtLayerEffect::widgetChoiceChanged(int) {
  emit aboutToChange();
  const QObject* source = sender();
  if (const auto* box = qobject_cast<const QComboBox*>(source)) {
    const int index = box->currentIndex();
    switch (idOf(source)) {
      case kParticleType:
        if (auto* p = dynamic_cast<ImageEffectParticles*>(imageEffect))
          p->pParticleType = static_cast<uint32_t>(std::max(index, 0));
        break;
      case kAlignment:
        if (auto* t = dynamic_cast<ImageEffectText*>(imageEffect)) t->alignment = index;
        break;
      case kFont:
        if (auto* t = dynamic_cast<ImageEffectText*>(imageEffect)) t->fontIndex = index;
        break;
      default:
        break;
    }
  }
  emit changedDrawing();
}

// Sends no aboutToChange itself: the slider's editingStarted is connected to it when the row is
// made.
void qtLayerEffect::widgetSliderChanged() {
  const QObject* source = sender();
  const int32_t id = idOf(source);
  if (const auto* row = qobject_cast<const qtEffectWidgetSlider*>(source)) {
    const float value = row->slider->value;
    if (auto* p = dynamic_cast<ImageEffectParticles*>(imageEffect)) {
      // Looks the field up by the slider's id; a slider that is not registered writes nothing but
      // still asks for a redraw.
      if (float* field = particleSliderField(p, id)) *field = value;
    } else if (auto* t = dynamic_cast<ImageEffectText*>(imageEffect)) {
      if (id == kTextOpacity) t->opacity = value;
    }
  }
  emit changedDrawing();
}

void qtLayerEffect::widgetAngleChanged() {
  const QObject* source = sender();
  // Only the registered direction dial is handled; any other sender changes nothing and asks for
  // no redraw.
  if (idOf(source) != kDirection) return;
  auto* p = dynamic_cast<ImageEffectParticles*>(imageEffect);
  const auto* dial = qobject_cast<const qtEffectWidgetAngle*>(source);
  if (!p || !dial) return;
  p->pDirection.x = dial->direction[0];
  p->pDirection.y = -dial->direction[1];
  emit changedDrawing();
}

void qtLayerEffect::widgetCheckToggled() {
  const QObject* source = sender();
  // The anti-aliasing case falls through to the legacy check, which returns at once for a text
  // effect.
  if (idOf(source) == kAntiAliasing) {
    const auto* row = qobject_cast<const qtEffectWidgetCheckmark*>(source);
    if (auto* t = dynamic_cast<ImageEffectText*>(imageEffect); t && row) {
      t->antiAliasing = row->isChecked();
    }
    emit changedDrawing();
  }
  auto* legacy = dynamic_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect);
  if (!legacy || panelWidgets.size() < 3) return;
  // In the legacy form the checkmark is found by position rather than by id.
  legacy->doRemap = static_cast<qtEffectWidgetCheckmark*>(panelWidgets[1])->isChecked();
  // Turning remapping on takes the remap list's colours; turning it off leaves remapColors as they
  // were.
  if (legacy->doRemap) legacy->remapColors = legacyList(1)->getColors();
  // Visible only when the effect is not collapsed, matching what updateWidgetVisibility computes.
  legacyList(1)->setVisible(legacy->doRemap && !imageEffect->collapsed);
  emit mayNeedResize();
  emit changedDrawing();
}

void qtLayerEffect::widgetColorsChanged() {
  const QObject* source = sender();
  // The text colour list holds one swatch; its first colour, scaled back to 0..1 with opaque
  // alpha, becomes the text colour.
  if (idOf(source) == kTextColor) {
    const auto* row = qobject_cast<const qtEffectWidgetColorList*>(source);
    auto* t = dynamic_cast<ImageEffectText*>(imageEffect);
    if (row && t && row->colors.count > 0) {
      const float scale = 1.0f / 255.0f;
      const LxRGBColor& c = row->colors[0];
      t->color = DoubleColor(c.r * scale, c.g * scale, c.b * scale, 1.0);
    }
  }
  // Effects other than the legacy palette redraw without further copying.
  if (!dynamic_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect) || panelWidgets.size() < 3) {
    emit changedDrawing();
    return;
  }
  copyLegacyLists();
  emit changedDrawing();
}

bool qtLayerEffect::legacyListPair(const QObject* source, qtEffectWidgetColorList*& from,
                                   qtEffectWidgetColorList*& to) const {
  // Returns the list that sent the signal as from and the other legacy list as to; false when the
  // effect is not the legacy palette, the form is short, or the sender is neither list.
  if (!dynamic_cast<ImageEffectRestrictPaletteLegacy*>(imageEffect) || panelWidgets.size() < 3)
    return false;
  qtEffectWidgetColorList* first = legacyList(0);
  qtEffectWidgetColorList* second = legacyList(1);
  from = source == first ? first : source == second ? second : nullptr;
  if (!from) return false;
  to = from == first ? second : first;
  return true;
}

void qtLayerEffect::widgetColorAdded(int which) {
  qtEffectWidgetColorList* from = nullptr;
  qtEffectWidgetColorList* to = nullptr;
  if (!legacyListPair(sender(), from, to)) return;
  // Read after the sender has added the colour, so position which holds the new colour, which goes
  // to both arguments of addColor.
  const GrowArray<LxRGBColor> colors = from->getColors();
  if (which >= 0 && which < colors.count) to->addColor(colors[which], which, colors[which]);
  emit mayNeedResize();
  // The two lists are the same length again: the effect remaps with them.
  copyLegacyLists();
  emit changedDrawing();
}

void qtLayerEffect::widgetColorDeleted(int which) {
  qtEffectWidgetColorList* from = nullptr;
  qtEffectWidgetColorList* to = nullptr;
  if (!legacyListPair(sender(), from, to)) return;
  // The deletion is mirrored in the other list only while that list has more than its minimum, or
  // when its minimum is negative.
  if (to->minCount < 0 || to->colors.count > to->minCount) to->deleteColor(which);
  emit mayNeedResize();
  copyLegacyLists();
  emit changedDrawing();
}
