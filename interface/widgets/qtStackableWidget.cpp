#include "interface/widgets/qtStackableWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "interface/widgets/NumericLineEdit.h"
#include "std_core/QbAssert.h"

namespace {

// Between a caption and the box under it, when the row is too narrow to
// have them side by side.
constexpr int kCaptionAboveGap = 2;

}  // namespace

void layoutCaptionAndCombo(QWidget* row, QLabel* caption, QComboBox* combo, int gap, int width,
                           bool stackWhenNarrow) {
  row->setFixedWidth(width);
  const int rowHeight = std::max(combo->height(), caption->height());
  caption->adjustSize();
  const int comboX = caption->width() + gap;
  // The box's size hint is the width that shows its longest choice whole,
  // with the arrow and the style sheet's padding.
  if (!stackWhenNarrow || width - comboX - 1 >= combo->sizeHint().width()) {
    caption->move(0, (rowHeight - caption->height()) / 2);
    combo->move(comboX, (rowHeight - combo->height()) / 2);
    combo->resize(width - comboX - 1, combo->height());
    row->setFixedHeight(rowHeight);
    return;
  }
  // Too narrow for both on one line: the box goes under the caption, across
  // the row, rather than cutting its choices short.
  caption->move(0, 0);
  combo->move(0, caption->height() + kCaptionAboveGap);
  combo->resize(std::max(width - 1, 0), combo->height());
  row->setFixedHeight(combo->y() + combo->height());
}

void layoutCaptionAndFields(QWidget* row, QLabel* caption, const GrowArray<QLineEdit*>& fields,
                            int gap, int maxFieldsWidth, int width) {
  QB_ASSERT(fields.count > 0);
  row->setFixedWidth(width);
  const int rowHeight = std::max(fields.data[0]->height(), caption->height());
  caption->adjustSize();
  caption->move(0, (rowHeight - caption->height()) / 2);

  const int n = fields.count;
  int fieldWidth = (width - caption->width() - n * gap) / n;
  if ((fieldWidth + gap) * n > maxFieldsWidth) fieldWidth = maxFieldsWidth / n - gap;
  for (int i = 0; i < n; ++i) {
    fields.data[i]->resize(fieldWidth, 26);
    fields.data[i]->move(width - (n - i) * fieldWidth - (n - i - 1) * gap, (rowHeight - 26) / 2);
  }
  row->setFixedHeight(rowHeight);
}

void qtStackableWidgetDropdown::layoutForWidth(int width) {
  QB_ASSERT(combo && label);
  layoutCaptionAndCombo(this, label, combo, gap, width);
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

void qtStackableWidgetInput::layoutForWidth(int width) {
  layoutCaptionAndFields(this, label, fields, gap, maxFieldsWidth, width);
}
