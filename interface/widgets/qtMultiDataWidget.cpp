/*
 * Builds a form of rows, each an optional label with its controls, from MultiData items or from
 * integer parameters. layoutWidgets stacks the rows, lines the controls up to the right of the
 * widest label and hides the rows of collapsed sections. The slots find the row of the sending
 * widget, store the new value in the item or the parameter, and then emit dataEdited or
 * paramEdited. The free functions put such a form into a modal OK/Cancel dialog and return 1 when
 * it is accepted.
 */
#include "interface/widgets/qtMultiDataWidget.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "interface/widgets/NumberValidators.h"
#include "interface/widgets/NumericLineEdit.h"
#include "std_core/LxParameter.h"

namespace {

// What a row shows, by the item's alternative; parameter rows are integer fields.
enum RowKind {
  kChoice = 0,
  kInt = 1,
  kDouble = 2,
  kButton = 3,
  kText = 4,
  kHeader = 5,
  kNothing = 6,
};

RowKind kindOf(const MultiDataWidgetRow& row) {
  if (row.param) return kInt;
  // The alternative index of `value` is cast straight to a RowKind, so the enum order must match
  // the order of value's alternatives. Parameter rows have no data and are treated as integer
  // fields.
  return static_cast<RowKind>(row.data->value.index());
}

QLineEdit* makeNumberField(QWidget* form, const QString& text) {
  auto* edit = new QLineEdit(form);
  auto* increment = new qtLineEditIncrementFilter(edit);
  increment->step = 1.0;
  edit->installEventFilter(increment);
  edit->setText(text);
  return edit;
}

QLabel* makeLabel(QWidget* form, const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text), form);
  // Sized now, because layoutWidgets reads the label widths to place the column of controls.
  label->adjustSize();
  return label;
}

}  // namespace

qtMultiDataWidget::qtMultiDataWidget(QWidget* parent, const std::vector<MultiData*>& items)
    : QWidget(parent) {
  // Registers the pointer types carried by dataEdited and paramEdited, so they can also be used in
  // queued connections.
  qRegisterMetaType<MultiData*>("MultiData*");
  qRegisterMetaType<LxParameter*>("LxParameter*");
  createFromData(items);
}

void qtMultiDataWidget::createFromData(const std::vector<MultiData*>& items) {
  for (MultiData* item : items) {
    // A hidden item gets no row at all, so no layout pass can show it.
    if (item->hidden) continue;
    MultiDataWidgetRow row;
    row.data = item;
    const int kind = static_cast<int>(item->value.index());
    // Buttons and section headers show the item's name on their own widgets, so they get no label.
    if (kind != kButton && kind != kHeader) row.label = makeLabel(this, item->name);

    if (auto* choice = std::get_if<MultiDataStringArray>(&item->value)) {
      auto* combo = new QComboBox(this);
      for (const std::string& entry : choice->choices) combo->addItem(QString::fromStdString(entry));
      combo->setCurrentIndex(choice->index);
      // activated, unlike currentIndexChanged, also reports choosing the shown entry.
      connect(combo, QOverload<int>::of(&QComboBox::activated), this,
              &qtMultiDataWidget::stringArrayIndexChanged);
      row.widgets.push_back(combo);
    } else if (auto* number = std::get_if<MultiDataIntWithLimits>(&item->value)) {
      QLineEdit* edit = makeNumberField(this, QString::number(number->value));
      // The field only accepts integers within the item's limits.
      edit->setValidator(createIntValidator(number->min, number->max, edit));
      connect(edit, &QLineEdit::editingFinished, this, &qtMultiDataWidget::intWithLimitsEdited);
      row.widgets.push_back(edit);
    } else if (auto* real = std::get_if<MultiDataDoubleWithLimits>(&item->value)) {
      // Shown with at most 6 significant digits; the validator allows 3 decimals within the
      // limits.
      QLineEdit* edit = makeNumberField(this, QString::number(real->value, 'g', 6));
      edit->setValidator(createDoubleValidator(real->min, real->max, 3, edit));
      connect(edit, &QLineEdit::editingFinished, this, &qtMultiDataWidget::doubleWithLimitsEdited);
      row.widgets.push_back(edit);
    } else if (std::holds_alternative<MultiDataButton>(item->value)) {
      auto* button = new QPushButton(QString::fromStdString(item->name), this);
      // The action fires on press, not on click.
      connect(button, &QPushButton::pressed, this, &qtMultiDataWidget::buttonIDPressed);
      row.widgets.push_back(button);
    } else if (auto* text = std::get_if<std::string>(&item->value)) {
      auto* shown = new QLabel(QString::fromStdString(*text), this);
      shown->setWordWrap(true);
      row.widgets.push_back(shown);
    } else if (auto* header = std::get_if<MultiDataSectionHeader>(&item->value)) {
      auto* arrow = new QToolButton(this);
      arrow->setArrowType(header->expanded ? Qt::DownArrow : Qt::RightArrow);
      arrow->setStyleSheet(QStringLiteral("QToolButton { border: 0px; }"));
      auto* title = new QPushButton(QString::fromStdString(item->name), this);
      title->setFlat(true);
      title->setStyleSheet(QStringLiteral("QPushButton { border: none; border-image: none; }"));
      connect(arrow, &QToolButton::pressed, this, &qtMultiDataWidget::sectionHeaderToggled);
      connect(title, &QPushButton::pressed, this, &qtMultiDataWidget::sectionHeaderToggled);
      arrow->raise();  // the title button overlaps it
      row.widgets.push_back(arrow);
      row.widgets.push_back(title);
    }
    // Every item that is not hidden becomes a row, including kinds that get no controls.
    rows.push_back(row);
  }
  layoutWidgets();
}

void qtMultiDataWidget::createFromData(const std::vector<LxParameter*>& params) {
  for (LxParameter* param : params) {
    const IntValData& number = param->getIntValData();  // asserts TYPE_INT
    MultiDataWidgetRow row;
    row.param = param;
    row.label = makeLabel(this, param->name);
    QLineEdit* edit = makeNumberField(this, QString::number(number.value));
    // A missing bound becomes the end of the int range.
    edit->setValidator(createIntValidator(number.hasMin ? number.min : INT_MIN,
                                          number.hasMax ? number.max : INT_MAX, edit));
    connect(edit, &QLineEdit::editingFinished, this, &qtMultiDataWidget::intWithLimitsEdited);
    row.widgets.push_back(edit);
    rows.push_back(row);
  }
  layoutWidgets();
}

bool qtMultiDataWidget::haveCommonString(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  // True as soon as any string of `a` also appears in `b`.
  for (const std::string& s : a) {
    if (std::find(b.begin(), b.end(), s) != b.end()) return true;
  }
  return false;
}

void qtMultiDataWidget::layoutWidgets() {
  // The first pass finds the control column and the names of the collapsed sections; the second
  // places and shows the rows.
  const int W = width();
  int controlsX = 0;
  std::vector<std::string> collapsed;
  for (const MultiDataWidgetRow& row : rows) {
    // Controls start 15 pixels to the right of the widest label of any row, including rows hidden
    // below, so the column does not move when sections open or close.
    if (row.label) controlsX = std::max(controlsX, row.label->width() + 15);
    if (!row.data) continue;
    if (auto* header = std::get_if<MultiDataSectionHeader>(&row.data->value)) {
      if (!header->expanded) collapsed.push_back(header->sectionName);
    }
  }

  int y = 0;
  int minWidth = 200;
  bool previousWasButton = false;
  for (const MultiDataWidgetRow& row : rows) {
    // Parameter rows have no sections and are never hidden; an item row is hidden when any of its
    // sections is collapsed.
    const bool hidden = row.data && haveCommonString(row.data->sections, collapsed);
    if (hidden) {
      if (row.label) row.label->hide();
      for (QWidget* w : row.widgets) w->hide();
      continue;
    }

    const RowKind kind = kindOf(row);
    int labelOffset = 0;
    if (row.label) {
      // Centres the label in a 24-pixel row: a label 16 pixels high gets an offset of 4.
      labelOffset = (24 - row.label->height()) / 2;
      row.label->move(10, y + labelOffset);
      row.label->show();
    }
    int rowHeight = 24;
    switch (kind) {
      case kHeader: {
        // widgets[0] is the arrow and widgets[1] the title, in the order createFromData added
        // them.
        auto* arrow = static_cast<QToolButton*>(row.widgets[0]);
        QWidget* title = row.widgets[1];
        const auto& header = std::get<MultiDataSectionHeader>(row.data->value);
        arrow->setArrowType(header.expanded ? Qt::DownArrow : Qt::RightArrow);
        arrow->adjustSize();
        arrow->move(10, y + 3);
        title->adjustSize();
        // The title starts just inside the arrow's area; the arrow was raised above it at
        // creation.
        title->move(14, y - 2);
        break;
      }
      case kChoice: {
        QWidget* combo = row.widgets[0];
        combo->adjustSize();
        combo->setGeometry(controlsX, y, combo->width(), 26);
        rowHeight = 26;
        break;
      }
      case kInt:
      case kDouble:
        // The field reaches to 10 pixels from the right edge, but is never narrower than 50. For
        // example, W = 300 and controlsX = 90 give a width of 200.
        row.widgets[0]->setGeometry(controlsX, y, std::max(50, W - controlsX - 10), 24);
        break;
      case kButton: {
        // Only the first button of a run gets 10 extra pixels above it.
        if (!previousWasButton) y += 10;
        QWidget* button = row.widgets[0];
        const int buttonWidth = std::max(100, button->sizeHint().width());
        // Centred and at least 100 wide: with W = 300 and a width of 100, x is 100.
        button->setGeometry((W - buttonWidth) / 2, y, buttonWidth, 30);
        rowHeight = 40;
        break;
      }
      case kText: {
        auto* text = static_cast<QLabel*>(row.widgets[0]);
        const int textWidth = std::max(0, W - controlsX - 10);
        // The height is the wrapped text's height at this width; the row is at least 24 high.
        text->setGeometry(controlsX, y + labelOffset, textWidth, text->heightForWidth(textWidth));
        rowHeight = std::max(24, labelOffset + text->height());
        break;
      }
      case kNothing:
        break;
    }
    for (QWidget* w : row.widgets) w->show();
    previousWasButton = kind == kButton;

    // Only the last control, or the label when there is none, widens the form's minimum width.
    const QWidget* last = row.widgets.empty() ? row.label : row.widgets.back();
    if (last) minWidth = std::max(minWidth, last->x() + last->width() + 10);
    // Rows are 5 pixels apart; hidden rows take no space.
    y += rowHeight + 5;
  }
  // The minimum height is the bottom of the last row plus its gap, and the minimum width never
  // drops below 200.
  setMinimumSize(minWidth, y);
}

MultiDataWidgetRow* qtMultiDataWidget::senderRow() {
  const QObject* from = sender();
  for (MultiDataWidgetRow& row : rows) {
    // Finds the row holding the widget that sent the signal; returns null when the sender belongs
    // to no row.
    if (std::find(row.widgets.begin(), row.widgets.end(), from) != row.widgets.end()) return &row;
  }
  return nullptr;
}

void qtMultiDataWidget::buttonIDPressed() {
  MultiDataWidgetRow* row = senderRow();
  if (!row || !row->data) return;
  if (auto* button = std::get_if<MultiDataButton>(&row->data->value)) {
    // The button's action runs before dataEdited is emitted.
    if (button->action) button->action();
  }
  emit dataEdited(row->data);
}

void qtMultiDataWidget::intWithLimitsEdited() {
  MultiDataWidgetRow* row = senderRow();
  if (!row) return;
  const int value = static_cast<QLineEdit*>(row->widgets[0])->text().toInt();
  if (row->param) {
    // Parameter rows report paramEdited only, and never dataEdited.
    row->param->setIntVal(value);  // runs the parameter's change callback
    emit paramEdited(row->param);
    return;
  }
  // An item row stores the value in its variant before reporting.
  if (auto* number = std::get_if<MultiDataIntWithLimits>(&row->data->value)) number->value = value;
  emit dataEdited(row->data);
}

void qtMultiDataWidget::doubleWithLimitsEdited() {
  MultiDataWidgetRow* row = senderRow();
  if (!row || !row->data) return;
  const double value = static_cast<QLineEdit*>(row->widgets[0])->text().toDouble();
  if (auto* real = std::get_if<MultiDataDoubleWithLimits>(&row->data->value)) real->value = value;
  emit dataEdited(row->data);
}

void qtMultiDataWidget::stringArrayIndexChanged(int index) {
  MultiDataWidgetRow* row = senderRow();
  if (!row || !row->data) return;
  // `index` comes from QComboBox::activated, the entry the user chose.
  if (auto* choice = std::get_if<MultiDataStringArray>(&row->data->value)) choice->index = index;
  emit dataEdited(row->data);
}

void qtMultiDataWidget::sectionHeaderToggled() {
  MultiDataWidgetRow* row = senderRow();
  if (!row || !row->data) return;
  std::fputs("\nsectionHeaderToggled", stdout);
  std::fflush(stdout);
  if (auto* header = std::get_if<MultiDataSectionHeader>(&row->data->value)) {
    // The state is flipped and the rows are laid out again, so the section's rows appear or
    // disappear before listeners hear of the change.
    header->expanded = !header->expanded;
  }
  layoutWidgets();
  emit dataEdited(row->data);
}

void qtMultiDataWidget::paintEvent(QPaintEvent*) {
  // Lets a style sheet's background show on the form.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void qtMultiDataWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Field widths and button centres depend on the width, so every resize needs a fresh layout.
  layoutWidgets();
}

int runOkCancelDialog(const std::string& title, QWidget* content, QWidget* parent,
                      bool frameless) {
  auto* dialog = new QDialog(parent);
  // Drops the context-help button from the title bar and, on request, the frame as well.
  Qt::WindowFlags flags = dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint;
  if (frameless) flags |= Qt::FramelessWindowHint;
  dialog->setWindowFlags(flags);
  dialog->setWindowTitle(QString::fromStdString(title));

  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 30, 20, 30);
  layout->addWidget(content);
  auto* buttons = new QHBoxLayout();
  auto* spacer = new QWidget(dialog);
  // The expanding spacer pushes Cancel and OK to the right.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  // Return in a field commits the field; it must not press a button as well.
  cancel->setAutoDefault(false);
  ok->setAutoDefault(false);
  buttons->addWidget(spacer);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  layout->setAlignment(buttons, Qt::AlignRight);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

  // Runs modally until OK, Cancel or closing ends the dialog.
  const int result = dialog->exec();
  // The layout made `content` a child of the dialog; detaching it first keeps it alive when the
  // dialog is deleted, so the caller still owns it.
  content->setParent(nullptr);
  delete dialog;
  // 1 for OK and 0 for Cancel or any other way of closing.
  return result == QDialog::Accepted ? 1 : 0;
}

namespace {

int runFormDialog(const std::vector<MultiData*>& items, QWidget* parent, bool frameless) {
  auto* form = new qtMultiDataWidget(parent, items);
  // The constructor laid the form out at its default size. Calling layoutWidgets directly places
  // the controls for the new, minimum width while the form is still hidden.
  form->resize(form->minimumSize());
  form->layoutWidgets();
  // The form's dialog has an empty title; the caller deletes the form after the dialog returns.
  const int result = runOkCancelDialog(std::string(), form, parent, frameless);
  delete form;
  return result;
}

}  // namespace

int runSingleMultiDataDialog(MultiData* item, QWidget* parent, bool frameless) {
  // A form with a single item; only this variant can be frameless.
  return runFormDialog({item}, parent, frameless);
}

int runMultiDataDialog(const std::vector<MultiData*>& items, QWidget* parent) {
  return runFormDialog(items, parent, false);
}
