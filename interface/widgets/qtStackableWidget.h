#pragma once

#include <QWidget>

#include "std_core/GrowArray.h"

class QComboBox;
class QLabel;
class QLineEdit;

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
