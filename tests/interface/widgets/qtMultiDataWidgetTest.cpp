/*
 * Tests drive qtMultiDataWidget, a form that builds one row per visible MultiData or LxParameter
 * item. They check row construction, row geometry, which edits emit dataEdited or paramEdited, and
 * the modal OK/Cancel dialog helpers. Small helpers build limited integer and double items and
 * fetch a row's first widget as a line edit. Dialog tests hand whenModal a callback that inspects
 * and closes the dialog, so the run call that follows can return. Tests that depend on real
 * visibility or popups show a parent window and wait for it to be exposed first.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/LxParameter.h"
#include "std_core/StringFunctions.h"
#include "support/ModalDialogs.h"

using qbtest::whenModal;

namespace {

// Builds an item whose value is an integer with limits, given as value, min, max; the name becomes
// the row's label text, as the dialog test shows for "Gradation Steps".
MultiData intItem(const std::string& name, int value, int min, int max) {
  MultiData item(name, false);
  item.value = MultiDataIntWithLimits{value, min, max};
  return item;
}

// The double counterpart of intItem; the field later refuses text outside min..max, as the locale
// test shows for 12 against a maximum of 10.
MultiData doubleItem(const std::string& name, double value, double min, double max) {
  MultiData item(name, false);
  item.value = MultiDataDoubleWithLimits{value, min, max};
  return item;
}

// Types `text` over the field's content and presses Return.
void typeAndReturn(QLineEdit* edit, const QString& text) {
  // Selecting first makes the typed keys replace the old text, so typing "5" over "3" leaves "5".
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// Number rows put their QLineEdit first in widgets; qobject_cast yields null when that widget has
// another type.
QLineEdit* fieldOf(const qtMultiDataWidget& form, size_t row) {
  return qobject_cast<QLineEdit*>(form.rows.at(row).widgets.at(0));
}

}  // namespace

// True only when some string occurs in both vectors; an empty vector on either side shares
// nothing, so both empty cases give false.
TEST(MultiDataForm, HaveCommonString) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(qtMultiDataWidget::haveCommonString(V{"a", "Advanced"}, V{"Advanced"}));
  EXPECT_FALSE(qtMultiDataWidget::haveCommonString(V{"a"}, V{"b", "c"}));
  EXPECT_FALSE(qtMultiDataWidget::haveCommonString(V{}, V{"a"}));
  EXPECT_FALSE(qtMultiDataWidget::haveCommonString(V{"a"}, V{}));
}

// The header row has no label, only an arrow tool button and a title push button; Radius joins the
// "Advanced" section through its sections list, while Mode belongs to no section and stays shown.
TEST(MultiDataForm, CollapsedSectionHidesItsRowsUntilTheHeaderIsPressed) {
  MultiData header("Advanced", false);
  header.value = MultiDataSectionHeader{"", "Advanced", false};
  MultiData radius = intItem("Radius", 4, 0, 10);
  addUnique(radius.sections, "Advanced");
  MultiData mode("Mode", false);
  mode.value = MultiDataStringArray{{"Soft", "Hard"}, 1};

  // The window is shown because isVisible is false for any widget with a hidden ancestor, which
  // would make the visibility checks meaningless.
  QWidget window;
  window.resize(300, 200);
  auto* form = new qtMultiDataWidget(&window, {&header, &radius, &mode});
  form->resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(form->rows.size(), 3u);
  auto* arrow = qobject_cast<QToolButton*>(form->rows[0].widgets.at(0));
  auto* title = qobject_cast<QPushButton*>(form->rows[0].widgets.at(1));
  ASSERT_TRUE(arrow && title);
  EXPECT_EQ(form->rows[0].label, nullptr);
  EXPECT_EQ(title->text(), "Advanced");
  EXPECT_EQ(arrow->arrowType(), Qt::RightArrow);
  QLineEdit* field = fieldOf(*form, 1);
  QWidget* combo = form->rows[2].widgets.at(0);

  // Collapsed: the header's 24 + 5 and the combo box's 26 + 5.
  EXPECT_FALSE(field->isVisible());
  EXPECT_FALSE(form->rows[1].label->isVisible());
  EXPECT_EQ(form->minimumHeight(), 60);
  EXPECT_EQ(combo->y(), 29);
  EXPECT_EQ(arrow->pos(), QPoint(10, 3));
  EXPECT_EQ(title->pos(), QPoint(14, -2));

  QSignalSpy edited(form, &qtMultiDataWidget::dataEdited);
  QWidget* pressed[] = {arrow, title};
  const bool expandedAfter[] = {true, false};
  for (int i = 0; i < 2; ++i) {
    // Each toggle prints "\nsectionHeaderToggled"; capturing per click checks that it appears once
    // per press.
    testing::internal::CaptureStdout();
    QTest::mouseClick(pressed[i], Qt::LeftButton, Qt::NoModifier, QPoint(4, 6));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nsectionHeaderToggled");
    ASSERT_EQ(edited.count(), i + 1);
    // Each press reports the header item itself, not the rows it hides.
    EXPECT_EQ(edited.at(i).at(0).value<MultiData*>(), &header);
    EXPECT_EQ(std::get<MultiDataSectionHeader>(header.value).expanded, expandedAfter[i]);
    EXPECT_EQ(arrow->arrowType(), expandedAfter[i] ? Qt::DownArrow : Qt::RightArrow);
    EXPECT_EQ(field->isVisible(), expandedAfter[i]);
    // Expanding adds the Radius row's 24 + 5 pixels: 60 + 29 = 89, and the combo box moves down by
    // the same 29, from 29 to 58.
    EXPECT_EQ(form->minimumHeight(), expandedAfter[i] ? 89 : 60);
    EXPECT_EQ(combo->y(), expandedAfter[i] ? 58 : 29);
  }
}

// Both a.hidden and B's constructor flag keep an item out of the form; neither case, nor an empty
// list, creates any child widget, and the minimum stays 200 wide and 0 high.
TEST(MultiDataForm, HiddenItemsGetNoRows) {
  MultiData a = intItem("A", 1, 0, 5);
  MultiData b("B", true);
  a.hidden = true;
  QWidget window;
  qtMultiDataWidget hiddenOnly(&window, {&a, &b});
  qtMultiDataWidget empty(&window, {});
  for (const qtMultiDataWidget* form : {&hiddenOnly, &empty}) {
    EXPECT_TRUE(form->rows.empty());
    EXPECT_EQ(form->minimumSize(), QSize(200, 0));
    EXPECT_TRUE(form->findChildren<QWidget*>().isEmpty());
  }
}

// Index 1 is already current, yet choosing it must still emit dataEdited, so two choices give two
// signals though only the second changes the index.
TEST(MultiDataForm, ChoosingTheShownEntryAgainStillReports) {
  MultiData mode("Mode", false);
  mode.value = MultiDataStringArray{{"Soft", "Hard", "Outline"}, 1};
  QWidget window;
  auto* form = new qtMultiDataWidget(&window, {&mode});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* combo = qobject_cast<QComboBox*>(form->rows.at(0).widgets.at(0));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->height(), 26);

  QSignalSpy edited(form, &qtMultiDataWidget::dataEdited);
  for (int choice : {1, 2}) {
    // The popup is opened and its view confirmed with Return, as a user would; each round waits
    // until the popup has closed.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    view->setCurrentIndex(view->model()->index(choice, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    EXPECT_EQ(std::get<MultiDataStringArray>(mode.value).index, choice);
  }
  EXPECT_EQ(edited.count(), 2);
}

// Rows go down in 5-pixel steps; a button row gets 10 pixels more above it
// unless it follows a button row; a label is centred on the row's 24 pixels.
TEST(MultiDataForm, RowPlacement) {
  int pressedCount = 0;
  MultiData width = intItem("Width", 16, 1, 64);
  MultiData reset("Reset", false);
  reset.value = MultiDataButton{"", 7, [&]() { ++pressedCount; }};
  MultiData apply("Apply", false);
  apply.value = MultiDataButton{};
  MultiData note("A longer note", false);
  note.value = std::string("Read-only text");
  MultiData plain("Plain", false);
  plain.value = std::monostate{};
  QWidget window;
  // The same reset item appears twice, so rows 0 and 3 share one MultiData and both report &reset.
  auto* form = new qtMultiDataWidget(&window, {&reset, &width, &apply, &reset, &note, &plain});
  form->resize(320, 300);
  form->layoutWidgets();  // a hidden widget gets its resize event only when shown

  const auto& rows = form->rows;
  ASSERT_EQ(rows.size(), 6u);
  // Controls start 15 pixels right of the widest label, here "A longer note".
  const int controlsX = rows[4].label->width() + 15;  // the widest label
  EXPECT_EQ(rows[0].widgets[0]->y(), 10);              // a first button follows no button row
  EXPECT_EQ(rows[0].widgets[0]->height(), 30);
  EXPECT_GE(rows[0].widgets[0]->width(), 100);
  EXPECT_EQ(rows[0].widgets[0]->x(), (320 - rows[0].widgets[0]->width()) / 2);
  EXPECT_EQ(rows[1].widgets[0]->geometry(), QRect(controlsX, 55, 320 - controlsX - 10, 24));
  EXPECT_EQ(rows[1].label->pos(), QPoint(10, 55 + (24 - rows[1].label->height()) / 2));
  // The expected tops trace as 10 + 30 + 15 = 55, 55 + 24 + 5 = 84 plus 10 before Apply = 94, then
  // 94 + 30 + 15 = 139 and 139 + 30 + 15 = 184.
  EXPECT_EQ(rows[2].widgets[0]->y(), 84 + 10);
  EXPECT_EQ(rows[3].widgets[0]->y(), 139);  // directly after a button: no extra space
  const int textY = 184 + (24 - rows[4].label->height()) / 2;
  EXPECT_EQ(rows[4].widgets[0]->pos(), QPoint(controlsX, textY));
  EXPECT_EQ(rows[4].widgets[0]->width(), 320 - controlsX - 10);
  // The text row is as tall as its widget reaches below the row top, but never less than 24.
  const int textRow = std::max(24, textY - 184 + rows[4].widgets[0]->height());
  EXPECT_EQ(rows[5].label->y(), 184 + textRow + 5 + (24 - rows[5].label->height()) / 2);
  EXPECT_EQ(form->minimumHeight(), 184 + textRow + 5 + 24 + 5);
  EXPECT_EQ(form->minimumWidth(), 320);  // the fields end 10 pixels before the edge

  // Narrow: number fields keep 50 pixels. (The fields make the minimum width
  // the laid-out width, so it is lowered first.)
  form->setMinimumSize(0, 0);
  // With 20 pixels left for the control, a number field would get 10 after the right margin; it
  // keeps 50, so the minimum width becomes controlsX + 50 + 10, though never below 200.
  form->resize(controlsX + 20, 300);
  form->layoutWidgets();
  EXPECT_EQ(rows[1].widgets[0]->width(), 50);
  EXPECT_EQ(form->minimumWidth(), std::max(200, controlsX + 60));

  QSignalSpy edited(form, &qtMultiDataWidget::dataEdited);
  // Emitting pressed directly skips mouse handling; row 3 is the second copy of reset, so its
  // action runs.
  emit static_cast<QPushButton*>(rows[3].widgets[0])->pressed();
  EXPECT_EQ(pressedCount, 1);
  emit static_cast<QPushButton*>(rows[2].widgets[0])->pressed();  // no action: still reported
  ASSERT_EQ(edited.count(), 2);
  EXPECT_EQ(edited.at(0).at(0).value<MultiData*>(), &reset);
  EXPECT_EQ(edited.at(1).at(0).value<MultiData*>(), &apply);
}

// Only text the validator accepts is committed; numbers read the same under
// any locale.
TEST(MultiDataForm, NumberFieldsCommitOnlyAcceptableText) {
  const QLocale before;
  // The German locale uses a comma as decimal separator and a dot for grouping, so the cases show
  // the fields ignore the default locale: "1,5" and "1.000" are refused and "0.25" is shown with a
  // dot.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  MultiData steps = intItem("Steps", 3, 3, 32);
  MultiData amount = doubleItem("Amount", 0.25, 0.0, 10.0);
  QWidget window;
  auto* form = new qtMultiDataWidget(&window, {&steps, &amount});
  QLineEdit* intField = fieldOf(*form, 0);
  QLineEdit* doubleField = fieldOf(*form, 1);
  EXPECT_EQ(intField->text(), "3");
  EXPECT_EQ(doubleField->text(), "0.25");
  QSignalSpy edited(form, &qtMultiDataWidget::dataEdited);

  // "40" exceeds 32, "2" is below 3, "1.000" is no plain integer and "12" exceeds 10; only "17"
  // and "1.5" lie within limits and parse.
  const struct {
    QLineEdit* field;
    const char* typed;
    bool committed;
  } cases[] = {
      {intField, "40", false},  {intField, "2", false},     {intField, "1.000", false},
      {intField, "17", true},   {doubleField, "1,5", false}, {doubleField, "12", false},
      {doubleField, "1.5", true},
  };
  for (const auto& c : cases) {
    // Taking the count before each case isolates that case's effect on the spy.
    const int count = edited.count();
    c.field->setText(c.typed);
    QTest::keyClick(c.field, Qt::Key_Return);
    EXPECT_EQ(edited.count() - count, c.committed ? 1 : 0) << c.typed;
  }
  EXPECT_EQ(std::get<MultiDataIntWithLimits>(steps.value).value, 17);
  EXPECT_EQ(std::get<MultiDataDoubleWithLimits>(amount.value).value, 1.5);

  // The increment filter steps within the limits.
  intField->setText("32");
  // Down from 32 gives 31 and writes it to the item at once, without Return.
  QTest::keyClick(intField, Qt::Key_Down);
  EXPECT_EQ(std::get<MultiDataIntWithLimits>(steps.value).value, 31);
  // The default locale is global, so it is put back for later tests.
  QLocale::setDefault(before);
}

// Parameter rows set param and leave data null, take the label from the first constructor
// argument, and turn the IntValData flags into validator bounds, with an unset bound widened to
// INT_MIN or INT_MAX.
TEST(MultiDataForm, ParameterRowsStoreRunTheCallbackOnceAndReport) {
  int changes = 0;
  LxParameter spacing("spacing", "Grid Spacing");
  spacing.value = IntValData{8, true, false, 2, 0};
  spacing.myType = LxParameter::TYPE_INT;
  spacing.onChange = [&]() { ++changes; };
  LxParameter offset("offset");
  offset.value = IntValData{0, false, true, 0, 100};
  offset.myType = LxParameter::TYPE_INT;

  QWidget window;
  auto* form = new qtMultiDataWidget(&window, {});
  form->createFromData(std::vector<LxParameter*>{&spacing, &offset});
  ASSERT_EQ(form->rows.size(), 2u);
  EXPECT_EQ(form->rows[0].param, &spacing);
  EXPECT_EQ(form->rows[0].data, nullptr);
  EXPECT_EQ(form->rows[0].label->text(), "spacing");
  EXPECT_EQ(fieldOf(*form, 0)->text(), "8");
  const auto* first = qobject_cast<const QIntValidator*>(fieldOf(*form, 0)->validator());
  const auto* second = qobject_cast<const QIntValidator*>(fieldOf(*form, 1)->validator());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bottom(), 2);
  EXPECT_EQ(first->top(), INT_MAX);
  EXPECT_EQ(second->bottom(), INT_MIN);
  EXPECT_EQ(second->top(), 100);

  QSignalSpy params(form, &qtMultiDataWidget::paramEdited);
  QSignalSpy data(form, &qtMultiDataWidget::dataEdited);
  // Committing 12 stores it, runs onChange once and emits paramEdited with the parameter, never
  // dataEdited.
  typeAndReturn(fieldOf(*form, 0), "12");
  EXPECT_EQ(spacing.getIntVal(), 12);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(params.count(), 1);
  EXPECT_EQ(params.at(0).at(0).value<LxParameter*>(), &spacing);
  EXPECT_EQ(data.count(), 0);
}

// EXPECT_DEATH runs the block in a child process, which must die with output containing "myType ==
// TYPE_INT" when handed a double parameter.
TEST(MultiDataFormDeathTest, ParameterRowsTakeOnlyIntegers) {
  LxParameter amount("amount");
  amount.value = DoubleValData{};
  amount.myType = LxParameter::TYPE_DOUBLE;
  EXPECT_DEATH(
      {
        qtMultiDataWidget form(nullptr, {});
        form.createFromData(std::vector<LxParameter*>{&amount});
      },
      "myType == TYPE_INT");
}

// The content is reparented into the dialog, with Cancel and OK laid out below it; after the call
// it is hidden and has no parent, so the test deletes it itself.
TEST(OkCancelDialog, ContentOutlivesTheDialogWithoutParent) {
  QWidget owner;
  auto* content = new QLabel("Content", &owner);
  bool checked = false;
  // The callback receives the modal widget and must close the dialog, here with OK, for the run
  // call to return.
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(content->parentWidget(), dialog);
    const auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    EXPECT_EQ(buttons[1]->text(), "OK");
    // Neither button is auto-default, so Return inside the content presses neither OK nor Cancel.
    for (QPushButton* b : buttons) EXPECT_FALSE(b->autoDefault());
    EXPECT_GT(buttons[0]->y(), content->y());
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_EQ(dialog->layout()->contentsMargins(), QMargins(20, 30, 20, 30));
    checked = true;
    buttons[1]->click();
  });
  EXPECT_EQ(runOkCancelDialog("Options", content, &owner, true), 1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(content->parent(), nullptr);
  EXPECT_FALSE(content->isVisible());
  // No dialog is left as a child of the owner once the call returns.
  EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty());
  delete content;
}

// Return commits the field and leaves the dialog open; the item keeps the
// last committed value whatever closes the dialog.
TEST(OkCancelDialog, SingleItemDialogResults) {
  enum Close { kOk, kCancel, kEscape };
  const struct {
    Close close;
    int result;
  } cases[] = {{kOk, 1}, {kCancel, 0}, {kEscape, 0}};
  // Each case gets a fresh item and owner, so a value committed in one case cannot leak into the
  // next.
  for (const auto& c : cases) {
    MultiData steps = intItem("Gradation Steps", 3, 3, 32);
    QWidget owner;
    bool openAfterReturn = false;
    whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->windowTitle().isEmpty());
      EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
      auto* form = dialog->findChild<qtMultiDataWidget*>();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->rows.at(0).label->text(), "Gradation Steps");
      QLineEdit* field = fieldOf(*form, 0);
      EXPECT_EQ(field->text(), "3");
      typeAndReturn(field, "5");
      // Processing events lets any close that Return might trigger take effect before visibility
      // is read.
      QApplication::processEvents();
      openAfterReturn = dialog->isVisible();
      // setText alone does not commit, and 40 is above 32 anyway, so the item keeps 5.
      field->setText("40");  // out of range: never committed
      const auto buttons = dialog->findChildren<QPushButton*>();
      if (c.close == kOk) buttons.at(1)->click();
      if (c.close == kCancel) buttons.at(0)->click();
      if (c.close == kEscape) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // OK returns 1, Cancel and Escape return 0, and the item holds 5 in all three.
    EXPECT_EQ(runSingleMultiDataDialog(&steps, &owner, true), c.result);
    EXPECT_TRUE(openAfterReturn);
    EXPECT_EQ(std::get<MultiDataIntWithLimits>(steps.value).value, 5);
    EXPECT_TRUE(owner.findChildren<QWidget*>().isEmpty());
  }
}

// With several items and no parent the dialog is framed and has one row per item; reject makes the
// call return 0.
TEST(OkCancelDialog, MultiItemDialogIsFramed) {
  MultiData steps = intItem("Steps", 3, 3, 32);
  MultiData note("Note", false);
  note.value = std::string("text");
  int rows = 0;
  bool framed = false;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    framed = !(dialog->windowFlags() & Qt::FramelessWindowHint);
    rows = static_cast<int>(dialog->findChild<qtMultiDataWidget*>()->rows.size());
    dialog->reject();
  });
  EXPECT_EQ(runMultiDataDialog({&steps, &note}, nullptr), 0);
  EXPECT_TRUE(framed);
  EXPECT_EQ(rows, 2);
}
