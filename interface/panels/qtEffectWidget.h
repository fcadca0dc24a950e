#pragma once

#include <QComboBox>
#include <QRect>
#include <QWidget>

#include "std_core/GrowArray.h"

class LxParameter;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPaintEvent;
class QPlainTextEdit;
class qtImageButton;
class qtSlider;

// One row of an effect's panel: a caption and one control showing one value.
//
// Bound rows are built from an LxParameter of an effect keyframe: they take
// caption and value from it and, on every edit by the user, write the new
// value with the parameter's typed setter (which runs its change callback)
// and signal. Unbound rows are built from a caption and initial values, write
// nothing, and their holder reads the control when a signal arrives. Every
// row announces an edit (aboutToChange or editingStarted) while the old value
// is still in place, so that the holder can take its undo step then.
//
// The holder places the rows: layoutForWidth fixes a row's width and height.
// The base has no meta-object of its own (holders keep typed pointers).
class qtEffectWidget : public QWidget {
 public:
  explicit qtEffectWidget(QWidget* parent, LxParameter* parameter = nullptr)
      : QWidget(parent), parameter(parameter) {}

  // The bound parameter, not owned; null for unbound rows.
  LxParameter* parameter;

  // Fixes the row's width to `width`, places the children and fixes the height.
  virtual void layoutForWidth(int width) = 0;
  // Shows the parameter's value again; only the drop-down list has one to show.
  virtual void refreshFromParameter() {}
};

// An eye button and a caption to its right. A press on the caption toggles
// like the button. Bound to a TYPE_BOOL parameter.
class qtEffectWidgetCheckmark : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetCheckmark(QWidget* parent, const char* caption, bool checked);
  qtEffectWidgetCheckmark(QWidget* parent, LxParameter* parameter);

  int spacing = 4;  // between the button and the caption
  qtImageButton* checkButton = nullptr;  // down when checked
  QLabel* label = nullptr;

  // Sets the state (the other members of the button's group take the
  // opposite) and writes a bound parameter; no signal.
  void setChecked(bool on);
  bool isChecked() const;

  void layoutForWidth(int width) override;

 signals:
  void aboutToChange();
  void checkToggled();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void build(const QString& caption, bool checked);
  void buttonClicked();
};

// A caption alone: headings and spacers.
class qtEffectWidgetLabel : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetLabel(QWidget* parent, const char* text);

  QLabel* label = nullptr;

  void layoutForWidth(int width) override;
};

// A caption and a value slider. Bound to a TYPE_DOUBLE parameter, whose
// minimum and maximum become the slider's range and limits. The slider takes
// no focus and lets wheel turns through to the panel behind it.
class qtEffectWidgetSlider : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetSlider(QWidget* parent, const char* caption);
  qtEffectWidgetSlider(QWidget* parent, LxParameter* parameter);

  int spacing = 4;
  qtSlider* slider = nullptr;
  QLabel* label = nullptr;

  void layoutForWidth(int width) override;

 signals:
  void editingStarted();
  void sliderChanged();

 private:
  void build(const QString& caption);
};

// A caption and a round dial whose knob shows a direction: pressed and
// dragged, the knob follows the pointer. `direction` grows downward in y as
// on screen; a bound TYPE_POINT_2D parameter stores y upward. A unit-length
// dial keeps the direction at length 1 (parameters of display hint 5).
class qtEffectWidgetAngle : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetAngle(QWidget* parent, const char* caption, bool unitLength);
  qtEffectWidgetAngle(QWidget* parent, LxParameter* parameter);

  int dialSize = 60;
  int knobSize = 14;
  int dialGap = 10;  // between the caption and the dial
  QRect dialRect;    // in row coordinates; empty until the first layout
  float direction[2] = {0.0f, 0.0f};
  QLabel* label = nullptr;
  float knobRadius = 23.0f;  // (dialSize - knobSize) / 2
  bool unitLength = false;
  // Set by a press inside the dial, and kept: moves only arrive while the
  // pressing button is held.
  bool dragging = false;

  // Takes the direction from the dial's centre to (x, y), in row coordinates,
  // and writes a bound parameter; no signal.
  void setAngleFromPoint(float x, float y);

  void layoutForWidth(int width) override;

 signals:
  void editingStarted();
  void valueChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build(const QString& caption);
};

// A caption and number fields at the row's right edge. Bound to a TYPE_INT or
// TYPE_DOUBLE parameter: one field, whose finished edits are checked against
// the parameter's limits and written; a TYPE_STRING parameter is only shown.
// Unbound rows have the asked number of empty fields and never signal: their
// holders connect to the fields.
class qtEffectWidgetInput : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetInput(QWidget* parent, const char* caption, int fieldCount);
  qtEffectWidgetInput(QWidget* parent, LxParameter* parameter);
  ~qtEffectWidgetInput() override;

  int spacing = 6;           // between fields
  int maxFieldsWidth = 130;  // the most the fields with their gaps may take
  GrowArray<QLineEdit*> fields;
  QLabel* label = nullptr;

  void layoutForWidth(int width) override;

 signals:
  void aboutToChange();
  void inputChanged(int index);

 private:
  void build(const QString& caption, int fieldCount);
  void fieldEdited();
  void writeDouble(double value, bool showValue);
  void writeInt(int32_t value, bool showValue);
  void showParameterValue();
};

// A multi-line text box filling the row; read through the box's own signals.
class qtEffectWidgetTextEdit : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetTextEdit(QWidget* parent, const char* text);

  QPlainTextEdit* textEdit = nullptr;

  void layoutForWidth(int width) override;
};

// A caption and a drop-down list, under the caption when the row is too
// narrow to show the longest choice beside it. Bound to a TYPE_CHOICE
// parameter: the entry
// under the pointer of the open list is written as a preview (the holder
// redraws, records nothing); choosing an entry commits it, announced while the
// parameter holds the committed index again; closing the list without a
// choice puts the committed index back.
class qtEffectWidgetDropdown : public qtEffectWidget {
  Q_OBJECT

 public:
  qtEffectWidgetDropdown(QWidget* parent, const char* caption);
  qtEffectWidgetDropdown(QWidget* parent, LxParameter* parameter);

  int spacing = 10;
  int comboHeight = 26;
  int committedIndex = -1;  // the last index committed to the parameter
  QComboBox* comboBox = nullptr;
  QLabel* label = nullptr;

  // Writes a choice of the list to the parameter (bound rows).
  void commitChoice(int index);

  void layoutForWidth(int width) override;
  void refreshFromParameter() override;

 signals:
  void aboutToChange();
  void choiceChanged();
  void choicePreviewChanged();

 private:
  void build(const QString& caption);
  // The list closed: a preview that was not chosen is taken back.
  void popupClosed();
  void previewChoice(int index);
};
