#pragma once

#include <QWidget>

#include "std_core/GrowArray.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The layouts of the caption-and-control rows, shared by every row family
// that has them. Both fix the row's width first and its height last, at the
// taller of the control and the caption, reading the caption's height before
// resizing it to its text (so a caption never sized counts with Qt's default
// 30 pixels); halves truncate.
//
// Caption at the left, then the fields, right-aligned, 26 high: each takes
// (width - caption - n x gap) / n, but the fields with their gaps take no more
// than maxFieldsWidth. There is at least one field.
void layoutCaptionAndFields(QWidget* row, QLabel* caption, const GrowArray<QLineEdit*>& fields,
                            int gap, int maxFieldsWidth, int width);
// Caption at the left, the combo box `gap` to its right reaching to one pixel
// before the row's right edge. With stackWhenNarrow, a row where that leaves
// the box narrower than its size hint (its longest choice would be cut short)
// puts the box under the caption instead, 2 pixels below it and as wide as
// the row less one pixel, and is as tall as both.
void layoutCaptionAndCombo(QWidget* row, QLabel* caption, QComboBox* combo, int gap, int width,
                           bool stackWhenNarrow = false);

// A label-and-control line that a panel stacks with others: the owner calls
// layoutForWidth with the width to fill and stacks the rows by their heights.
class qtStackableWidget : public QWidget {
  Q_OBJECT

 public:
  explicit qtStackableWidget(QWidget* parent) : QWidget(parent) {}

  // Lays the row out for `width` and fixes its own width and height.
  virtual void layoutForWidth(int width) = 0;
};

// A label and a combo box. The owner sets `gap`, creates `combo` and `label`
// as children and connects the combo box's currentIndexChanged to choiceChanged.
class qtStackableWidgetDropdown : public qtStackableWidget {
  Q_OBJECT

 public:
  explicit qtStackableWidgetDropdown(QWidget* parent) : qtStackableWidget(parent) {}

  int gap = 0;  // between the label and the combo box
  QComboBox* combo = nullptr;
  QLabel* label = nullptr;

  void layoutForWidth(int width) override;

 signals:
  void choiceChanged();
};

// A label and one or more number fields at the row's right edge.
class qtStackableWidgetInput : public qtStackableWidget {
  Q_OBJECT

 public:
  // Makes max(1, fieldCount) number fields, then the label.
  qtStackableWidgetInput(QWidget* parent, const char* labelText, int fieldCount);

  int gap = 6;               // between fields
  int maxFieldsWidth = 130;  // the most the fields with their gaps may take
  GrowArray<QLineEdit*> fields;
  QLabel* label = nullptr;

  void layoutForWidth(int width) override;

 signals:
  void aboutToChange();
  // A field finished editing (Return or focus out); its index from 0.
  void inputChanged(int fieldIndex);
};
