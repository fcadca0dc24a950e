/*
 * Builds a size dialog whose width, height and scale fields sit in `fieldArea`, above a grey info
 * line and a bottom-right row of OK, Cancel and, after a choice, Back. User typing (textEdited)
 * goes to fieldEdited, which recouples the other fields and refreshes the info text, while every
 * text change (textChanged) goes to updateOkButton. In mode 2 the fields are first swapped for two
 * choice buttons, and chooseProjectKind brings the fields back and deletes those buttons.
 * layoutWidgets runs after any change to what is shown or to the info text, and on resize and
 * show; it tells the two screens apart by whether `standardButton` is null.
 */
#include "interface/panels/qtSizeDialog.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/EffectMath.h"
#include "interface/widgets/NumberValidators.h"
#include "interface/widgets/StyleSheets.h"

namespace {

// A product for the info text, truncated toward zero; saturates instead of
// overflowing (NaN gives 0).
int64_t truncToInt64(double v) {
  // NaN is the only value unequal to itself.
  if (v != v) return 0;
  // The literal rounds to 2^63 in double, so every value the cast could not represent is caught
  // here or by the next test, and what passes is cast without overflow.
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// The cast selects QString::number's qlonglong overload, since int64_t need not be the same type
// as qlonglong.
QString decimal(int64_t v) { return QString::number(static_cast<qlonglong>(v)); }

// Property of an extra widget: its width before the dialog widened it.
constexpr const char* kNaturalWidth = "qbSizeDialogNaturalWidth";

// Six significant digits with trailing zeros dropped: 2.5 gives "2.5", 1/3 gives "0.333333".
QString scaleText(double v) { return QString::number(v, 'g', 6); }

}  // namespace

qtSizeDialog::qtSizeDialog(QWidget* parent, int width, int height, int mode, int maxSize,
                           float pixelScale)
    : QDialog(parent),
      initialWidth(width),
      initialHeight(height),
      initialScale(pixelScale),
      maxSize(maxSize),
      mode(mode) {
  // The rule is appended, so a style sheet already on the dialog keeps applying; the selector
  // gives the shared string to every QWidget inside the dialog.
  setStyleSheet(styleSheet() + QStringLiteral("QWidget {") + sharedStyleStrings[1] +
                QStringLiteral("}"));
  // Starts at dialogWidth x dialogHeight (500 x 250 by default); layoutWidgets works from whatever
  // size the dialog has later.
  resize(dialogWidth, dialogHeight);
  static const char* const titles[] = {"Save Size", "Save Size", "New Project", "Resize Project",
                                       "New Project"};
  // Titles are indexed by mode; a mode outside 0 to 4 leaves the title unset.
  if (mode >= 0 && mode <= 4) setWindowTitle(QString::fromLatin1(titles[mode]));

  okButton = makeButton(QStringLiteral("OK"), this);
  cancelButton = makeButton(QStringLiteral("Cancel"), this);
  backButton = makeButton(QStringLiteral("Back"), this);
  // Back only appears once a kind of project has been chosen in mode 2.
  backButton->hide();
  okButton->setDefault(true);

  fieldArea = new QWidget(this);
  // One bound for width, height and scale alike: maxSize when positive, else defaultMaxSize
  // (100000).
  const int L = limit();
  widthField = new QLineEdit(fieldArea);
  heightField = new QLineEdit(fieldArea);
  widthField->setValidator(createIntValidator(1, L, widthField));
  heightField->setValidator(createIntValidator(1, L, heightField));
  // For example, a 200 x 100 document at scale 2.5 shows 500 and 250 in modes 0 and 1, while modes
  // 2 to 4 show the size as passed.
  if (mode == 0 || mode == 1) {
    // The exported size: the document at its pixel scale, in single precision.
    widthField->setText(QString::number(qb::saturatingInt(static_cast<float>(width) * pixelScale)));
    heightField->setText(
        QString::number(qb::saturatingInt(static_cast<float>(height) * pixelScale)));
  } else {
    widthField->setText(QString::number(width));
    heightField->setText(QString::number(height));
  }
  scaleField = new QLineEdit(fieldArea);
  // Typed scales may have at most scaleDecimals (5) decimals; scaleText may write more, which
  // fieldAcceptable allows for.
  scaleField->setValidator(createDoubleValidator(0.0, L, scaleDecimals, scaleField));
  scaleField->setText(scaleText(pixelScale));

  const bool frameCaptions = mode == 0 || mode == 1;
  widthLabel = new QLabel(frameCaptions ? QStringLiteral("Frame Width:") : QStringLiteral("Width:"),
                          fieldArea);
  heightLabel = new QLabel(
      frameCaptions ? QStringLiteral("Frame Height:") : QStringLiteral("Height:"), fieldArea);
  scaleLabel = new QLabel(frameCaptions ? QStringLiteral("Pixel Scale:") : QStringLiteral("Scale:"),
                          fieldArea);
  // Labels take their text's size; layoutWidgets puts the fields one label height plus labelGap
  // below the top.
  for (QLabel* label : {widthLabel, heightLabel, scaleLabel}) label->adjustSize();
  // Hidden here, the scale field is skipped by the styling loop below, by updateOkButton and by
  // layoutWidgets, and getScale returns 1.
  if (mode == 4) {
    scaleField->hide();
    scaleLabel->hide();
  }

  for (QLineEdit* field : {widthField, heightField, scaleField}) {
    // Only shown fields get the style, fixed size and edit hook; in mode 2 the scale field is
    // still shown at this point, so it gets them before showModeChoice hides it.
    if (field->isHidden()) continue;
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    field->setFocusPolicy(Qt::StrongFocus);
    field->setStyleSheet(sharedStyleStrings[3]);
    field->setTextMargins(-2, -2, -2, -2);
    field->setFixedSize(fieldWidth, fieldHeight);
    // textEdited fires for the user's typing only, not for setText, so the texts fieldEdited
    // writes do not call it again.
    connect(field, &QLineEdit::textEdited, this, [this, field] { fieldEdited(field); });
  }
  // Also the texts the dialog sets itself (the coupling, the scale clamp).
  for (QLineEdit* field : {widthField, heightField, scaleField}) {
    connect(field, &QLineEdit::textChanged, this, [this] { updateOkButton(); });
  }

  // A child of the dialog rather than of fieldArea, so it is positioned in dialog coordinates.
  infoLabel = new QLabel(this);
  // Word wrap makes heightForWidth meaningful, which layoutWidgets uses to size the label.
  infoLabel->setWordWrap(true);
  infoLabel->setAlignment(Qt::AlignHCenter);
  infoLabel->setStyleSheet(QStringLiteral("color:#808080;"));

  // Runs once the fields hold their texts, since it reads them; in mode 2 the choice screen then
  // hides the fields, and OK's state and the layout are settled last.
  updateInfoText();
  if (mode == 2) showModeChoice();
  updateOkButton();
  layoutWidgets();
}

qtSizeDialog::~qtSizeDialog() = default;

QPushButton* qtSizeDialog::makeButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->adjustSize();
  // The button is captured so that one slot tells every button apart by pointer.
  connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button); });
  return button;
}

int qtSizeDialog::limit() const { return maxSize > 0 ? maxSize : defaultMaxSize; }

int qtSizeDialog::getWidth() const { return widthField->text().toInt(); }

int qtSizeDialog::getHeight() const { return heightField->text().toInt(); }

float qtSizeDialog::getScale() const {
  if (mode == 4 || (mode == 2 && !dynamic)) return 1.0f;
  return static_cast<float>(scaleField->text().toDouble());
}

void qtSizeDialog::showModeChoice() {
  // Each visit makes a fresh pair of choiceButtonSize (130) square buttons inside fieldArea;
  // chooseProjectKind deletes them again.
  standardButton = makeButton(QStringLiteral("Standard\n Pixel Art"), fieldArea);
  dynamicButton = makeButton(QStringLiteral("Dynamic-Res\n Pixel Art"), fieldArea);
  for (QPushButton* choice : {standardButton, dynamicButton}) {
    choice->setFixedSize(choiceButtonSize, choiceButtonSize);
    // Buttons added while the dialog is already visible (after Back) stay hidden until shown.
    choice->show();
  }
  // Leaves only the choice buttons and Cancel on screen.
  for (QWidget* w :
       std::initializer_list<QWidget*>{widthField, heightField, scaleField, widthLabel, heightLabel,
                                       scaleLabel, infoLabel, okButton, backButton}) {
    w->hide();
  }
}

void qtSizeDialog::buttonClicked(QPushButton* button) {
  if (button == okButton) {
    accept();
  } else if (button == cancelButton) {
    reject();
  } else if (button == backButton) {
    // showModeChoice does not relayout; layoutWidgets switches to the choice layout because
    // standardButton is set again.
    showModeChoice();
    layoutWidgets();
  } else if (button == standardButton || button == dynamicButton) {
    chooseProjectKind(button == dynamicButton);
  }
}

void qtSizeDialog::chooseProjectKind(bool dynamicRes) {
  for (QWidget* w : std::initializer_list<QWidget*>{backButton, widthField, heightField, widthLabel,
                                                    heightLabel, okButton}) {
    w->show();
  }
  // Set before the info text, which reads it through getScale and its mode 2 branches.
  dynamic = dynamicRes;
  // Standard keeps the scale field hidden, as showModeChoice left it, so getScale reports 1.
  if (dynamicRes) {
    scaleField->show();
    scaleLabel->show();
  }
  updateInfoText();
  infoLabel->show();
  // The clicked button is still handling its click.
  standardButton->deleteLater();
  dynamicButton->deleteLater();
  // Nulling these is what makes layoutWidgets lay out the fields again.
  standardButton = nullptr;
  dynamicButton = nullptr;
  // A push button of a dialog makes itself the default while it has the
  // focus and gives OK the default back when it loses it, which the choice
  // button, deleted while focused, never does. OK is made the default again
  // here, and the focus goes to the width field, ready for a size and Enter.
  okButton->setDefault(true);
  widthField->setFocus(Qt::OtherFocusReason);
  widthField->selectAll();
  // The set of shown fields has changed (the scale field only for Dynamic-Res), so OK is checked
  // again.
  updateOkButton();
  layoutWidgets();
}

bool qtSizeDialog::fieldAcceptable(const QLineEdit* field) const {
  // validate takes non-const references, hence the copy and the position.
  QString text = field->text();
  int position = 0;
  if (field->validator()->validate(text, position) == QValidator::Acceptable) return true;
  if (field != scaleField) return false;
  // A scale the dialog writes itself (six significant digits, from the aspect
  // coupling or the clamp) may carry more decimals than can be typed, which
  // the validator refuses outright; it counts by its value.
  const auto* range = static_cast<const QDoubleValidator*>(scaleField->validator());
  bool number = false;
  const double value = text.toDouble(&number);
  return number && value >= range->bottom() && value <= range->top();
}

void qtSizeDialog::updateOkButton() {
  bool acceptable = true;
  for (const QLineEdit* field : {widthField, heightField, scaleField}) {
    // Hidden fields do not count: the scale field in mode 4 or for a Standard project, and all
    // three on the choice screen, where OK is hidden anyway.
    if (!field->isHidden()) acceptable = acceptable && fieldAcceptable(field);
  }
  okButton->setEnabled(acceptable);
}

void qtSizeDialog::fieldEdited(QLineEdit* field) {
  // Width and height stay independent here; the scale is only lowered so that scale x width and
  // scale x height stay within maxSize. With maxSize 4000, width 1000, height 3000 and scale 2,
  // width gives 2000, not over, but height gives 6000, so the scale becomes 4000 / 3000, written
  // "1.33333".
  if (mode == 2 || mode == 3) {
    if (maxSize > 0) {
      const double w = getWidth();
      const double h = getHeight();
      const double s = scaleField->text().toDouble();
      const double M = maxSize;
      const bool widthOver = s * w > M;
      // The height is checked at the already lowered scale; a side of 0 is never over, so no
      // division by 0 happens, and a scale within both limits is left as typed.
      const double s1 = widthOver ? M / w : s;
      const bool heightOver = s1 * h > M;
      if (widthOver || heightOver) scaleField->setText(scaleText(heightOver ? M / h : s1));
    }
  } else {
    // The aspect ratio of the constructor's size, taken in double precision
    // so that whole multiples of the size come out whole. A side of 0 has no
    // ratio: the coupled numbers become 0.
    const double iw = initialWidth;
    const double ih = initialHeight;
    const bool ratio = initialWidth != 0 && initialHeight != 0;
    // From 200 x 100, typing width 500 sets height 250 and scale "2.5"; typing scale 3 instead
    // gives 600 x 300.
    if (field == widthField) {
      const double w = getWidth();
      heightField->setText(QString::number(ratio ? qb::saturatingInt(w * ih / iw) : 0));
      scaleField->setText(scaleText(ratio ? w / iw : 0.0));
    } else if (field == heightField) {
      const double h = getHeight();
      widthField->setText(QString::number(ratio ? qb::saturatingInt(h * iw / ih) : 0));
      scaleField->setText(scaleText(ratio ? h / ih : 0.0));
    } else {
      // No ratio test is needed here: a side of 0 simply yields 0.
      const double s = scaleField->text().toDouble();
      widthField->setText(QString::number(qb::saturatingInt(s * iw)));
      heightField->setText(QString::number(qb::saturatingInt(s * ih)));
    }
  }
  updateInfoText();
}

void qtSizeDialog::updateInfoText() {
  const int W = getWidth();
  const int H = getHeight();
  const float S = getScale();
  // The HD size is never shown below the pixelized size: scale 2.5 turns 320 into 800, while a
  // scale under 1 shows the field values unchanged.
  const double hdScale = std::max(static_cast<double>(S), 1.0);
  // Products go through int64, since a side and a scale each up to 100000 can reach 10^10, beyond
  // int.
  auto hd = [hdScale](int x) { return decimal(truncToInt64(hdScale * x)); };
  const QString size = QString::number(W) + QStringLiteral("x") + QString::number(H);
  QString maxPart;
  if (maxSize > 0) {
    // The maximum is called an HD size where the scale multiplies the fields (Dynamic-Res projects
    // and resizing), as in fieldEdited's clamp.
    const bool hdLimit = (mode == 2 && dynamic) || mode == 3;
    maxPart = (hdLimit ? QStringLiteral(" (max allowed HD size is ")
                       : QStringLiteral(" (max allowed size is ")) +
              QString::number(maxSize) + QStringLiteral(")");
  }

  QString text;
  if (mode == 2 && dynamic) {
    text = QStringLiteral("This will create a document with an underlying HD resolution of ") +
           hd(W) + QStringLiteral("x") + hd(H) +
           QStringLiteral(" and the pixelized resolution set to ") + size + maxPart +
           QStringLiteral(".");
  } else if (mode == 2 || mode == 4) {
    text = QStringLiteral("This will create a document with an underlying resolution of ") + size +
           QStringLiteral(" which you can dynamically resize smaller with the resolution slider") +
           maxPart + QStringLiteral(".");
  } else if (mode == 3) {
    // The present HD size, in single precision.
    const int64_t fromW = truncToInt64(initialScale * static_cast<float>(initialWidth));
    const int64_t fromH = truncToInt64(initialScale * static_cast<float>(initialHeight));
    text = QStringLiteral("This will resize your document from an underlying HD resolution of ") +
           decimal(fromW) + QStringLiteral("x") + decimal(fromH) + QStringLiteral(" to ") + hd(W) +
           QStringLiteral("x") + hd(H) + QStringLiteral(" with the pixelized resolution set to ") +
           size + maxPart + QStringLiteral(".");
  } else if (mode == 0 || mode == 1) {
    // The exact comparison holds only for a scale text that parses to exactly 1, such as a pixel
    // scale of 1 as passed in.
    const QString ending =
        S == 1.0f ? QStringLiteral(", which is the native pixelized resolution.")
                  : QStringLiteral(" which will appear pixelized to a resolution of ") +
                        QString::number(initialWidth) + QStringLiteral("x") +
                        QString::number(initialHeight) + QStringLiteral(".");
    text = (mode == 0 ? QStringLiteral("This will create frame images sized ")
                      : QStringLiteral("This will create frame images using only pixels from the "
                                       "selected layers based on a full document sized ")) +
           size + ending;
  }
  infoLabel->setText(text);
  // The wrapped text may take another number of lines.
  layoutWidgets();
}

void qtSizeDialog::layoutWidgets() {
  const int Wd = width();
  const int Hd = height();
  auto shown = [](const QWidget* w) { return w && !w->isHidden(); };

  // The choice screen is recognised by its buttons existing.
  const bool choosing = standardButton != nullptr;
  int areaWidth = 0;
  int areaHeight = 0;
  if (choosing) {
    // Cancel alone sits in the bottom-right corner, margin (20) from both edges.
    cancelButton->move(Wd - margin - cancelButton->width(), Hd - margin - cancelButton->height());
    standardButton->move(0, 0);
    dynamicButton->move(standardButton->width() + spacing, 0);
    areaWidth = dynamicButton->x() + dynamicButton->width();
    areaHeight = choiceButtonSize;
  } else {
    // OK takes the corner, with Cancel and then Back to its left, spacing (10) apart.
    okButton->move(Wd - margin - okButton->width(), Hd - margin - okButton->height());
    cancelButton->move(okButton->x() - spacing - cancelButton->width(), okButton->y());
    if (shown(backButton))
      backButton->move(cancelButton->x() - spacing - backButton->width(), okButton->y());

    const int y = widthLabel->height() + labelGap;
    widthLabel->move(0, 0);
    widthField->move(0, y);
    // With the default sizes the height column starts at 90 + 10 = 100.
    heightLabel->move(fieldWidth + spacing, 0);
    heightField->move(fieldWidth + spacing, y);
    int x = heightField->x() + heightField->width() + spacing;
    if (shown(scaleField) && shown(scaleLabel)) {
      scaleLabel->move(x, 0);
      scaleField->move(x, y);
      x += scaleField->width();
    }
    for (int i = 0; i < extraWidgets.count; ++i) {
      QWidget* extra = extraWidgets.data[i];
      x += spacing;
      // The width it takes for itself is kept from the first layout, so that
      // layouts after it do not widen it again.
      QVariant natural = extra->property(kNaturalWidth);
      if (!natural.isValid()) {
        extra->adjustSize();
        natural = extra->width();
        extra->setProperty(kNaturalWidth, natural);
      }
      // Each extra widget is its natural width plus extraWidthAdd (6) wide and as tall as a field.
      extra->setFixedSize(natural.toInt() + extraWidthAdd, fieldHeight);
      extra->move(x, y);
      x += extra->width();
    }
    areaWidth = x;
    areaHeight = y + fieldHeight;
  }

  // The info line spans the dialog less both margins, 460 at the default width 500, and is as tall
  // as its wrapped text needs.
  const int labelWidth = Wd - 2 * margin;
  infoLabel->setFixedWidth(labelWidth);
  infoLabel->setFixedHeight(infoLabel->heightForWidth(labelWidth));
  // Counted in so that the fields and the info line are centred as one block.
  if (!choosing && shown(infoLabel)) areaHeight += infoGap + infoLabel->height();

  fieldArea->resize(areaWidth, areaHeight);
  const int buttonRowY = choosing ? cancelButton->y() : okButton->y();
  // Centred across the dialog and in the space above the button row: a button row at y 200 and an
  // area 100 high put the area at y 50.
  fieldArea->move((Wd - areaWidth) / 2, (buttonRowY - areaHeight) / 2);
  // Placed in dialog coordinates at the bottom of the area, over the part of its height reserved
  // for the line.
  infoLabel->move(margin, fieldArea->y() + areaHeight - 1 - infoLabel->height());
  // Kept above fieldArea, whose rectangle covers it.
  infoLabel->raise();
}

// The info line and the centring both depend on the dialog's size.
void qtSizeDialog::resizeEvent(QResizeEvent*) { layoutWidgets(); }

// QDialog's own handling places the dialog over its parent window.
void qtSizeDialog::showEvent(QShowEvent* event) {
  // Laid out again at show, with the size the dialog has then.
  QDialog::showEvent(event);
  layoutWidgets();
}
