#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "std_core/LxParameter.h"
#include "std_core/MultiData.h"

class QLabel;
class QPaintEvent;
class QResizeEvent;

// One row of a form: an item or a TYPE_INT parameter (exactly one is set), its
// label (none for buttons and section headers) and its other widgets, all Qt
// children of the form.
struct MultiDataWidgetRow {
  MultiData* data = nullptr;
  LxParameter* param = nullptr;
  QLabel* label = nullptr;
  std::vector<QWidget*> widgets;
};

// A form of labelled rows built from MultiData items: combo boxes, number
// fields, buttons, read-only texts and collapsible section headers. Every edit
// is written straight into its item (or parameter) and then announced. The
// items belong to the caller and must outlive the form.
class qtMultiDataWidget : public QWidget {
  Q_OBJECT

 public:
  // Builds the rows of `items` and lays them out. A form of parameters is made
  // with no items, then createFromData(params).
  qtMultiDataWidget(QWidget* parent, const std::vector<MultiData*>& items);

  std::vector<MultiDataWidgetRow> rows;

  // Appends one row per item that is not hidden, then lays the form out.
  void createFromData(const std::vector<MultiData*>& items);
  // Appends one row per parameter, each of which must be TYPE_INT.
  void createFromData(const std::vector<LxParameter*>& params);

  // Places the rows for the current width and sets the minimum size.
  void layoutWidgets();

  // True when a string of `a` equals one of `b`; false when either is empty.
  static bool haveCommonString(const std::vector<std::string>& a,
                               const std::vector<std::string>& b);

 signals:
  void dataEdited(MultiData* item);
  void paramEdited(LxParameter* param);

 public slots:
  void buttonIDPressed();
  void intWithLimitsEdited();
  void doubleWithLimitsEdited();
  void stringArrayIndexChanged(int index);
  void sectionHeaderToggled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The row whose widgets hold the sender of the running slot, or null.
  MultiDataWidgetRow* senderRow();
};

// The signals' arguments, for queued connections and signal spies.
Q_DECLARE_METATYPE(MultiData*)
Q_DECLARE_METATYPE(LxParameter*)

// Runs `content` in a modal dialog titled `title` with "Cancel" and "OK" below
// it; Escape and closing the window cancel. Returns 1 for OK, 0 otherwise.
// Afterwards `content` has no parent: the caller owns it and must delete it.
int runOkCancelDialog(const std::string& title, QWidget* content, QWidget* parent,
                      bool frameless);

// A form of the one item, or of the items, run by runOkCancelDialog with no
// title. Edits stay in the items whatever the result.
int runSingleMultiDataDialog(MultiData* item, QWidget* parent, bool frameless);
int runMultiDataDialog(const std::vector<MultiData*>& items, QWidget* parent);
