/*
 * Builds the rows of an effect panel: a check mark, a caption, a slider, a direction dial, number
 * fields, a text box and a drop-down list. Each row can be built from a caption alone, in which
 * case it only reports its signals, or bound to an LxParameter, in which case it reads its
 * starting value from the parameter and writes every change back. Before a bound row changes its
 * parameter it emits aboutToChange, except on the slider and dial paths. The panel calls
 * layoutForWidth to place the row's caption and control and to fix the row's width and height.
 */
#include "interface/panels/qtEffectWidget.h"

#include <QAbstractItemView>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "effects/EffectMath.h"
#include "interface/widgets/MouseWheelWidgetAdjustmentGuard.h"
#include "interface/widgets/NumberValidators.h"
#include "interface/widgets/NumericLineEdit.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "interface/widgets/qtStackableWidget.h"
#include "std_core/LxParameter.h"
#include "std_core/QbAssert.h"

namespace {

QLabel* makeCaption(QWidget* row, const QString& text) {
  auto* label = new QLabel(text, row);
  label->setStyleSheet(QStringLiteral("background:transparent;"));
  return label;
}

QString labelOf(const LxParameter* parameter) {
  return QString::fromStdString(parameter->label);
}

// Keeps wheel turns over an unfocused control for the panel behind it.
void guardWheel(QWidget* control) {
  control->setFocusPolicy(Qt::NoFocus);
  control->installEventFilter(new MouseWheelWidgetAdjustmentGuard(control));
}

// A combo box that reports when its list closes, chosen or not. Qt closes
// the list before it reports the entry chosen there.
class ClosingComboBox : public QComboBox {
 public:
  explicit ClosingComboBox(QWidget* parent) : QComboBox(parent) {}
  std::function<void()> onPopupHidden;

  // Also called when the box is hidden or goes away, with the list closed
  // (the row's parameter may be gone by then): only a list that was open
  // reports.
  void hidePopup() override {
    // Read before the base call, which hides the list, so that afterwards the state can no longer
    // be seen.
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen && onPopupHidden) onPopupHidden();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Check mark

qtEffectWidgetCheckmark::qtEffectWidgetCheckmark(QWidget* parent, const char* caption,
                                                 bool checked)
    : qtEffectWidget(parent) {
  build(QString::fromUtf8(caption), checked);
}

qtEffectWidgetCheckmark::qtEffectWidgetCheckmark(QWidget* parent, LxParameter* parameter)
    : qtEffectWidget(parent, parameter) {
  build(labelOf(parameter), parameter->getBoolVal());
}

// The unbound constructor has no parameter, so `parameter` is already null there and the swap
// below makes no difference to it.
void qtEffectWidgetCheckmark::build(const QString& caption, bool checked) {
  checkButton = new qtImageButton(this, QStringLiteral(":/img/button_layer_visible_up.png"),
                                  QStringLiteral(":/img/button_layer_visible_down.png"), true, 1);
  label = makeCaption(this, caption);
  // The initial state as setChecked sets it, without writing the parameter.
  LxParameter* bound = parameter;
  parameter = nullptr;
  setChecked(checked);
  parameter = bound;
  connect(checkButton, &qtImageButton::buttonClicked, this,
          &qtEffectWidgetCheckmark::buttonClicked);
}

bool qtEffectWidgetCheckmark::isChecked() const { return checkButton->down == 1; }

// Buttons in the check button's group act as opposites: checking this button releases every other
// member, and unchecking it presses them. A bound row also writes the new state to its parameter.
void qtEffectWidgetCheckmark::setChecked(bool on) {
  checkButton->down = on ? 1 : 0;
  checkButton->update();
  for (int i = 0; i < checkButton->group.count; ++i) {
    qtImageButton* member = checkButton->group.data[i];
    if (member == checkButton) continue;
    member->down = on ? 0 : 1;
    member->update();
  }
  if (parameter) parameter->setBoolVal(on);
}

// The button has already flipped its own `down` state by the time this runs, so isChecked reads
// the new value. aboutToChange is emitted only when there is a parameter to change, but
// checkToggled is emitted either way.
void qtEffectWidgetCheckmark::buttonClicked() {
  if (parameter) {
    emit aboutToChange();
    parameter->setBoolVal(isChecked());
  }
  emit checkToggled();
}

// A press on the caption toggles the row in the same way as a press on the button. Presses
// anywhere else are ignored so that they reach the parent. Here setChecked writes the parameter
// itself, after aboutToChange.
void qtEffectWidgetCheckmark::mousePressEvent(QMouseEvent* event) {
  if (!label->geometry().contains(event->localPos().toPoint())) {
    event->ignore();
    return;
  }
  emit aboutToChange();
  setChecked(!isChecked());
  emit checkToggled();
  event->accept();
}

// Centres the button and the caption in a row as tall as the taller of the two. A caption that
// ends past `width` widens the row, e.g. width 100 with the caption's right edge at 130 gives a
// row 130 wide.
void qtEffectWidgetCheckmark::layoutForWidth(int width) {
  setFixedWidth(width);
  const int rowHeight = std::max(checkButton->height(), label->height());
  checkButton->move(0, (rowHeight - checkButton->height()) / 2);
  label->adjustSize();
  label->move(checkButton->width() + spacing, (rowHeight - label->height()) / 2);
  const int captionRight = label->geometry().right();
  if (captionRight > width) setFixedWidth(captionRight);
  setFixedHeight(rowHeight);
}

// ---------------------------------------------------------------------------
// Label

qtEffectWidgetLabel::qtEffectWidgetLabel(QWidget* parent, const char* text)
    : qtEffectWidget(parent) {
  label = makeCaption(this, QString::fromUtf8(text));
}

// The caption sits at x 0, centred in a row as tall as the label was before adjustSize.
void qtEffectWidgetLabel::layoutForWidth(int width) {
  setFixedWidth(width);
  const int rowHeight = label->height();
  label->adjustSize();
  label->move(0, (rowHeight - label->height()) / 2);
  setFixedHeight(rowHeight);
}

// ---------------------------------------------------------------------------
// Slider

qtEffectWidgetSlider::qtEffectWidgetSlider(QWidget* parent, const char* caption)
    : qtEffectWidget(parent) {
  // Unbound, the slider's signals are passed straight on and nothing is stored.
  build(QString::fromUtf8(caption));
  connect(slider, &qtSlider::sliderChanged, this, &qtEffectWidgetSlider::sliderChanged);
  connect(slider, &qtSlider::editingStarted, this, &qtEffectWidgetSlider::editingStarted);
}

qtEffectWidgetSlider::qtEffectWidgetSlider(QWidget* parent, LxParameter* parameter)
    : qtEffectWidget(parent, parameter) {
  QB_ASSERT(parameter->myType == LxParameter::TYPE_DOUBLE);
  build(labelOf(parameter));
  // The parameter's minimum and maximum are taken whether or not they are set.
  const DoubleValData& data = parameter->getDoubleValData();
  slider->minimum = static_cast<float>(data.min);
  slider->maximum = static_cast<float>(data.max);
  slider->lowerLimit = slider->minimum;
  slider->upperLimit = slider->maximum;
  slider->lowerLimitOn = true;
  slider->upperLimitOn = true;
  slider->updateDisplay();
  slider->setValue(static_cast<float>(data.value));
  // Each slider change is written to the parameter before the row emits sliderChanged, so
  // listeners read the new value.
  connect(slider, &qtSlider::sliderChanged, this, [this]() {
    this->parameter->setDoubleVal(slider->value);
    emit sliderChanged();
  });
  connect(slider, &qtSlider::editingStarted, this, &qtEffectWidgetSlider::editingStarted);
}

void qtEffectWidgetSlider::build(const QString& caption) {
  slider = new qtSlider(this);
  guardWheel(slider);
  label = makeCaption(this, caption);
}

// The slider takes all of the width right of the caption. For example, width 200, a 60-wide
// caption and spacing 5 put the slider at x 65 with a width of 135.
void qtEffectWidgetSlider::layoutForWidth(int width) {
  setFixedWidth(width);
  const int rowHeight = std::max(slider->height(), label->height());
  label->adjustSize();
  label->move(0, (rowHeight - label->height()) / 2);
  const int sliderX = label->width() + spacing;
  slider->move(sliderX, (rowHeight - slider->height()) / 2);
  // A row narrower than its caption (a panel before its first real layout)
  // leaves the slider no room rather than a negative size.
  slider->setSize(std::max(0, width - sliderX), slider->height());
  setFixedHeight(rowHeight);
}

// ---------------------------------------------------------------------------
// Direction dial

qtEffectWidgetAngle::qtEffectWidgetAngle(QWidget* parent, const char* caption, bool unitLength)
    : qtEffectWidget(parent), unitLength(unitLength) {
  build(QString::fromUtf8(caption));
}

qtEffectWidgetAngle::qtEffectWidgetAngle(QWidget* parent, LxParameter* parameter)
    : qtEffectWidget(parent, parameter) {
  build(labelOf(parameter));
  // `direction` uses screen axes, with y pointing down, while the parameter keeps y pointing up.
  // That is why y is negated here and negated again when the value is written back.
  const Point2DValData point = parameter->getPoint2DVal();
  direction[0] = point.x;
  direction[1] = -point.y;
  unitLength = parameter->displayHint == 5;
  // A unit-length dial stores only a direction, so the stored point is scaled to length 1. A zero
  // point cannot be scaled and stays (0, 0).
  if (unitLength) {
    const float length = std::hypot(direction[0], direction[1]);
    if (length > 0.0f) {
      direction[0] /= length;
      direction[1] /= length;
    }
  }
}

void qtEffectWidgetAngle::build(const QString& caption) {
  // The farthest the knob's centre may travel from the dial's centre while the knob stays inside
  // the dial. For example, a 40-pixel dial with a 10-pixel knob gives 15.
  knobRadius = (dialSize - knobSize) / 2.0f;
  label = makeCaption(this, caption);
}

// Turns a point in widget coordinates into `direction`, measured from the dial's centre. A unit
// dial keeps only the angle, and a press exactly on the centre leaves the old direction in place.
// A free dial scales the offset by knobRadius and clips it to the unit circle. With knobRadius 15,
// an offset of (6, 8) becomes about (0.4, 0.53), while (30, 0) becomes (2, 0) and is clipped to
// (1, 0). The centre itself gives (0, 0).
void qtEffectWidgetAngle::setAngleFromPoint(float x, float y) {
  const float mx = static_cast<float>((dialRect.left() + dialRect.right()) / 2);
  const float my = static_cast<float>((dialRect.top() + dialRect.bottom()) / 2);
  const float dx = x - mx;
  const float dy = y - my;
  const float length = std::hypot(dx, dy);
  if (unitLength) {
    if (length > 0.0f) {
      direction[0] = dx / length;
      direction[1] = dy / length;
    }
  } else if (length > 0.0f) {
    float vx = dx / knobRadius;
    float vy = dy / knobRadius;
    const float vLength = std::hypot(vx, vy);
    if (vLength > 1.0f) {
      vx /= vLength;
      vy /= vLength;
    }
    direction[0] = vx;
    direction[1] = vy;
  } else {
    direction[0] = 0.0f;
    direction[1] = 0.0f;
  }
  if (parameter) parameter->setPoint2DVal(direction[0], -direction[1]);
  update();
}

// A press outside the dial is ignored so that the panel behind it gets it. A press inside moves
// the knob at once and starts a drag.
void qtEffectWidgetAngle::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->localPos().toPoint();
  if (!dialRect.contains(p)) {
    event->ignore();
    return;
  }
  emit editingStarted();
  setAngleFromPoint(static_cast<float>(p.x() - 2), static_cast<float>(p.y() - 2));
  emit valueChanged();
  dragging = true;
}

// Moves only follow a drag that began with a press inside the dial.
void qtEffectWidgetAngle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging) {
    event->ignore();
    return;
  }
  const QPoint p = event->localPos().toPoint();
  setAngleFromPoint(static_cast<float>(p.x() - 2), static_cast<float>(p.y() - 2));
  emit valueChanged();
  event->accept();
}

// Draws the dial as a disc, then draws the knob at the centre plus direction × knobRadius. A unit
// direction therefore puts the knob on the knob's travel circle.
void qtEffectWidgetAngle::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x3C, 0x3C, 0x3C));
  painter.drawEllipse(dialRect);
  const float mx = static_cast<float>((dialRect.left() + dialRect.right()) / 2);
  const float my = static_cast<float>((dialRect.top() + dialRect.bottom()) / 2);
  const float half = knobSize / 2.0f;
  painter.setBrush(QColor(0x4F, 0x9C, 0xCC));
  painter.drawEllipse(QRectF(mx + direction[0] * knobRadius + 0.5f - half,
                             my + direction[1] * knobRadius + 0.5f - half, knobSize, knobSize));
}

// The dial sits dialGap right of the caption, at the top of a row as tall as the taller of the
// caption and the dial.
void qtEffectWidgetAngle::layoutForWidth(int width) {
  setFixedWidth(width);
  const int rowHeight = std::max(label->height(), dialSize);
  label->adjustSize();
  label->move(0, (rowHeight - label->height()) / 2);
  dialRect = QRect(label->geometry().right() + dialGap, 0, dialSize, dialSize);
  setFixedHeight(rowHeight);
  update();
}

// ---------------------------------------------------------------------------
// Number fields

qtEffectWidgetInput::qtEffectWidgetInput(QWidget* parent, const char* caption, int fieldCount)
    : qtEffectWidget(parent) {
  build(QString::fromUtf8(caption), fieldCount);
}

qtEffectWidgetInput::qtEffectWidgetInput(QWidget* parent, LxParameter* parameter)
    : qtEffectWidget(parent, parameter) {
  // A bound row always has exactly one field.
  build(labelOf(parameter), 1);
  showParameterValue();
  // Only integer and double parameters are written back. A string parameter is shown but never
  // stored from the field.
  if (parameter->myType == LxParameter::TYPE_INT || parameter->myType == LxParameter::TYPE_DOUBLE) {
    connect(fields.data[0], &QLineEdit::editingFinished, this, &qtEffectWidgetInput::fieldEdited);
  }
}

qtEffectWidgetInput::~qtEffectWidgetInput() { fields.clear(); }

void qtEffectWidgetInput::build(const QString& caption, int fieldCount) {
  // A count of zero or less still makes one field.
  const int count = std::max(1, fieldCount);
  for (int i = 0; i < count; ++i) fields.add(createNumericLineEdit(this));
  label = makeCaption(this, caption);
}

// Puts the parameter's present value back into the first field. Doubles are shown with 6
// significant digits, e.g. 0.1234567 becomes "0.123457". Other types leave the text as it is.
void qtEffectWidgetInput::showParameterValue() {
  QLineEdit* field = fields.data[0];
  switch (parameter->myType) {
    case LxParameter::TYPE_INT:
      field->setText(QString::number(parameter->getIntVal(), 10));
      break;
    case LxParameter::TYPE_DOUBLE:
      field->setText(QString::number(parameter->getDoubleVal(), 'g', 6));
      break;
    case LxParameter::TYPE_STRING:
      field->setText(QString::fromStdString(parameter->getStringVal()));
      break;
    default:
      break;
  }
}

// `showValue` is set when the stored value differs from the typed text, so the field shows what
// was actually kept.
void qtEffectWidgetInput::writeDouble(double value, bool showValue) {
  emit aboutToChange();
  parameter->setDoubleVal(value);
  if (showValue) fields.data[0]->setText(QString::number(value, 'g', 6));
  emit inputChanged(0);
}

void qtEffectWidgetInput::writeInt(int32_t value, bool showValue) {
  emit aboutToChange();
  parameter->setIntVal(value);
  if (showValue) fields.data[0]->setText(QString::number(value, 10));
  emit inputChanged(0);
}

// A finished edit: acceptable text is written unless it repeats the value;
// other text that reads as a finite number is brought within the limits,
// written and shown; anything else puts the present value back.
void qtEffectWidgetInput::fieldEdited() {
  QString text = fields.data[0]->text();
  bool reads = false;
  const double number = text.toDouble(&reads);
  // QString::toDouble reads "inf" and "nan"; neither is a value to store.
  if (!reads || !std::isfinite(number)) {
    showParameterValue();
    return;
  }
  // The field takes any text; the limits are checked here, with validators of
  // the '.' notation the text is read in.
  int position = 0;
  // The validators are built fresh for each edit from the parameter's present limits. A missing
  // limit becomes infinity, or the int32 range for integers.
  std::unique_ptr<QValidator> validator;
  if (parameter->myType == LxParameter::TYPE_DOUBLE) {
    const DoubleValData& data = parameter->getDoubleValData();
    validator.reset(createDoubleValidator(data.hasMin ? data.min : -HUGE_VAL,
                                          data.hasMax ? data.max : HUGE_VAL, 1000, nullptr));
  } else {
    const IntValData& data = parameter->getIntValData();
    validator.reset(createIntValidator(data.hasMin ? data.min : INT32_MIN,
                                       data.hasMax ? data.max : INT32_MAX, nullptr));
  }
  const bool acceptable = validator->validate(text, position) == QValidator::Acceptable;

  if (parameter->myType == LxParameter::TYPE_DOUBLE) {
    const DoubleValData& data = parameter->getDoubleValData();
    if (acceptable) {
      // An acceptable text that equals the stored value writes nothing and emits nothing.
      if (number != data.value) writeDouble(number, false);
      return;
    }
    // For example, with limits 0 to 1, a text of "1.5" that the validator does not accept is
    // stored and shown as 1.
    double value = number;
    if (data.hasMin && !(value >= data.min)) value = data.min;
    if (data.hasMax && value > data.max) value = data.max;
    writeDouble(value, true);
    return;
  }

  const IntValData& data = parameter->getIntValData();
  if (acceptable) {
    // Acceptable integer text is read again as an integer, not taken from the double.
    const int32_t value = text.toInt(nullptr, 10);
    if (value != data.value) writeInt(value, false);
    return;
  }
  // Text that is not acceptable, such as a value past the limits, is first brought into int32
  // range by qb::saturatingInt, then clamped to the parameter's own limits.
  int32_t value = qb::saturatingInt(number);
  if (data.hasMin && value < data.min) value = data.min;
  if (data.hasMax && value > data.max) value = data.max;
  writeInt(value, true);
}

void qtEffectWidgetInput::layoutForWidth(int width) {
  layoutCaptionAndFields(this, label, fields, spacing, maxFieldsWidth, width);
}

// ---------------------------------------------------------------------------
// Text box

qtEffectWidgetTextEdit::qtEffectWidgetTextEdit(QWidget* parent, const char* text)
    : qtEffectWidget(parent) {
  textEdit = new QPlainTextEdit(QString::fromUtf8(text), this);
  textEdit->setStyleSheet(sharedStyleStrings[2]);
}

// The text box fills the row's width at a fixed height of 78.
void qtEffectWidgetTextEdit::layoutForWidth(int width) {
  setFixedWidth(width);
  textEdit->resize(width, 78);
  textEdit->move(0, 0);
  setFixedHeight(78);
}

// ---------------------------------------------------------------------------
// Drop-down list

qtEffectWidgetDropdown::qtEffectWidgetDropdown(QWidget* parent, const char* caption)
    : qtEffectWidget(parent) {
  // Unbound, every change of index is passed on as choiceChanged.
  build(QString::fromUtf8(caption));
  connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &qtEffectWidgetDropdown::choiceChanged);
}

qtEffectWidgetDropdown::qtEffectWidgetDropdown(QWidget* parent, LxParameter* parameter)
    : qtEffectWidget(parent, parameter) {
  build(labelOf(parameter));
  const ChoiceValData& data = parameter->getChoiceValData();
  for (const std::string& choice : data.choices) comboBox->addItem(QString::fromStdString(choice));
  // The choices and the index are set before any connection exists, so filling the list neither
  // writes the parameter nor emits anything.
  comboBox->setCurrentIndex(data.index);
  committedIndex = data.index;
  // Moving over entries in the open list writes each one to the parameter as a preview. Only a
  // real change of index commits, and closing the list without a choice restores the committed
  // entry.
  connect(comboBox, qOverload<int>(&QComboBox::highlighted), this,
          &qtEffectWidgetDropdown::previewChoice);
  connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &qtEffectWidgetDropdown::commitChoice);
  // The cast holds because build always creates a ClosingComboBox.
  static_cast<ClosingComboBox*>(comboBox)->onPopupHidden = [this]() { popupClosed(); };
}

void qtEffectWidgetDropdown::build(const QString& caption) {
  comboBox = new ClosingComboBox(this);
  comboBox->setStyleSheet(getComboBoxStyleSheet());
  comboBox->setFixedHeight(comboHeight);
  guardWheel(comboBox);
  label = makeCaption(this, caption);
}

void qtEffectWidgetDropdown::previewChoice(int index) {
  parameter->setChoiceValIndex(index);
  emit choicePreviewChanged();
}

void qtEffectWidgetDropdown::popupClosed() {
  // If the preview already left the committed index in place, nothing is written or emitted.
  if (parameter->getChoiceValIndex() == committedIndex) return;
  parameter->setChoiceValIndex(committedIndex);
  emit choicePreviewChanged();
}

// The committed index is put back before aboutToChange, so listeners see the value from before the
// change and not the last preview. Only then is the new index written. Because Qt closes the list
// first, popupClosed has usually restored it already.
void qtEffectWidgetDropdown::commitChoice(int index) {
  if (!parameter) return;
  parameter->setChoiceValIndex(committedIndex);
  emit aboutToChange();
  parameter->setChoiceValIndex(index);
  emit choiceChanged();
  committedIndex = index;
}

// When the parameter's index differs from the box's, setCurrentIndex fires currentIndexChanged.
// That runs commitChoice, which emits aboutToChange and choiceChanged.
void qtEffectWidgetDropdown::refreshFromParameter() {
  if (parameter && comboBox) comboBox->setCurrentIndex(parameter->getChoiceValIndex());
}

void qtEffectWidgetDropdown::layoutForWidth(int width) {
  // Effect panels are narrow: a list that would not show its choices whole
  // beside the caption goes under it.
  layoutCaptionAndCombo(this, label, comboBox, spacing, width, true);
}
