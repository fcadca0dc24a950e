#include "interface/widgets/qtStackableWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "interface/widgets/NumericLineEdit.h"
#include "std_core/QbAssert.h"

void qtStackableWidgetDropdown::layoutForWidth(int width) {
  QB_ASSERT(combo && label);
  setFixedWidth(width);
  const int rowHeight = std::max(combo->height(), label->height());
  label->adjustSize();
  label->move(0, (rowHeight - label->height()) / 2);
  const int comboX = label->width() + gap;
  combo->move(comboX, (rowHeight - combo->height()) / 2);
  combo->resize(width - comboX - 1, combo->height());
  setFixedHeight(rowHeight);
}

qtStackableWidgetInput::qtStackableWidgetInput(QWidget* parent, const char* labelText,
                                               int fieldCount)
    : qtStackableWidget(parent) {
  const int count = std::max(1, fieldCount);
  for (int i = 0; i < count; ++i) {
    QLineEdit* field = createNumericLineEdit(this);
    connect(field, &QLineEdit::editingFinished, this, [this, i]() { emit inputChanged(i); });
    fields.add(field);
  }
  label = new QLabel(QString::fromUtf8(labelText), this);
  label->setStyleSheet(QStringLiteral("background:transparent;"));
}

// The fields share what the label leaves, (width - label - n x gap) / n each,
// but take no more than maxFieldsWidth together with their gaps; they end at
// the row's right edge with `gap` pixels between them.
void qtStackableWidgetInput::layoutForWidth(int width) {
  setFixedWidth(width);
  const int rowHeight = std::max(fields.data[0]->height(), label->height());
  label->adjustSize();
  label->move(0, (rowHeight - label->height()) / 2);

  const int n = fields.count;
  int fieldWidth = (width - label->width() - n * gap) / n;
  if ((fieldWidth + gap) * n > maxFieldsWidth) fieldWidth = maxFieldsWidth / n - gap;
  for (int i = 0; i < n; ++i) {
    fields.data[i]->resize(fieldWidth, 26);
    fields.data[i]->move(width - (n - i) * fieldWidth - (n - i - 1) * gap, (rowHeight - 26) / 2);
  }
  setFixedHeight(rowHeight);
}
