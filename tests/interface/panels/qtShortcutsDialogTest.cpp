/*
 * Tests the shortcut editor dialog through its public widgets. A fixture gives five QActions to a
 * parent widget, records each one's starting shortcut as its default, and opens the dialog over
 * them. Tests act as a user would: they select rows, set the key field and emit editingFinished,
 * then check the actions' shortcuts, the row texts and any question asked. Every question is a
 * modal message box, so each trigger runs through answered(), whose timer finds the box and clicks
 * a button while the box's own event loop runs. Expected texts use native key names, so they match
 * on every platform.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interface/panels/qtShortcutsDialog.h"

namespace {

// Turns a portable key string such as "Ctrl+C" into the platform's display text. The dialog shows
// this form in its rows and questions, so the expected strings are built with it.
QString native(const char* portable) {
  return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

// Each test gets a fresh parent widget, fresh maps and a dialog that is already shown and exposed
// before the test body runs.
class ShortcutEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Byte order puts upper case first: "Zoom In" before "export frames".
    add("Copy", "Ctrl+C");
    add("Paste", "Ctrl+V");
    add("Save Project As...", "Ctrl+Shift+S");
    // An empty string gives an empty QKeySequence, so Zoom In starts with no shortcut and has none
    // as its default. Its row therefore has no bracketed part.
    add("Zoom In", "");
    add("export frames", "Ctrl+E");
    // The dialog is built only after every add, so it lists all five commands.
    dialog = std::make_unique<qtShortcutsDialog>(&mainWindow, commands, defaults);
    dialog->show();
    // A failed ASSERT in SetUp stops the test before its body runs. Waiting for exposure makes the
    // focus and modal-widget lookups act on a dialog that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }

  void add(const char* name, const char* shortcut) {
    // mainWindow owns the action and frees it with the fixture. The maps only point at it.
    auto* action = new QAction(QString::fromLatin1(name), &mainWindow);
    action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    commands[name] = action;
    // The default is read back from the action after it is set, so it is exactly what the action
    // reports: the empty sequence for "".
    defaults[name] = action->shortcut();
  }

  // Collects the visible text of every row in list order, such as "Copy [Ctrl+C]", so that whole
  // labels can be compared.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (int i = 0; i < dialog->commandList->count(); ++i)
      texts.push_back(dialog->commandList->item(i)->text().toStdString());
    return texts;
  }

  // Changing the current row loads that command's shortcut into the key field, as the first test
  // checks.
  void select(int row) { dialog->commandList->setCurrentRow(row); }

  // Presses `keys` in the key field as the user would have, answering the
  // question with `answer`; returns the question's text and buttons.
  std::string enter(const char* keys, const char* answer) {
    // Emitting editingFinished runs the dialog's handler just as the end of a typed sequence
    // would.
    dialog->keySequenceEdit->setKeySequence(QKeySequence(QString::fromLatin1(keys)));
    return answered([this] { emit dialog->keySequenceEdit->editingFinished(); }, answer);
  }

  // Runs `action`; a question it asks is answered with `answer`. Returns the
  // question (text, then " | " and each button), empty when none was asked.
  std::string answered(const std::function<void()>& action, const char* answer) {
    // Stays empty when no message box appears; tests compare that case with "".
    std::string asked;
    // Looks for the question every 10 ms while `action` runs; a question that
    // should not come is still answered, so the test cannot hang.
    QTimer look;
    look.setInterval(10);
    // The lambda captures the timer and asked by reference. Both outlive every timeout, because
    // the timer is stopped before answered returns.
    QObject::connect(&look, &QTimer::timeout, [&] {
      // The timer fires inside the message box's modal event loop, so the active modal widget is
      // the box while a question is open. With no modal widget, or one that is not a QMessageBox,
      // the callback waits for the next tick.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Stopping the timer first means each question is read and answered exactly once.
      look.stop();
      asked = box->text().toStdString();
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        asked += " | " + b->text().toStdString();
        if (b->text() == answer) chosen = b;
      }
      // With no button of that exact text, the last button is pressed, such as Cancel in "Reassign
      // | Cancel". An unexpected question is still closed that way.
      if (!chosen) chosen = box->buttons().last();
      chosen->click();
    });
    look.start();
    action();
    // Stops the timer after a call that asked nothing, so it does not fire later.
    look.stop();
    return asked;
  }

  QString shortcutOf(const char* name) {
    // Reads the action itself rather than the row, so the change the dialog made to the command is
    // checked directly.
    return commands[name]->shortcut().toString(QKeySequence::NativeText);
  }

  QWidget mainWindow;
  std::map<std::string, QAction*> commands;
  std::map<std::string, QKeySequence> defaults;
  std::unique_ptr<qtShortcutsDialog> dialog;
};

// Questions are rich text in a centred paragraph, so expected texts are wrapped the same way.
std::string question(const std::string& text) { return "<p align='center'>" + text + "</p>"; }

}  // namespace

TEST_F(ShortcutEditor, ListsEveryCommandWithItsShortcut) {
  EXPECT_EQ(dialog->windowTitle(), "Shortcut Editor");
  EXPECT_EQ(dialog->size(), QSize(420, 600));
  EXPECT_EQ(dialog->minimumWidth(), 420);
  EXPECT_EQ(dialog->keySequenceEdit->size(), QSize(90, 20));
  // A row reads "name [shortcut]" only when the shortcut is not empty. Zoom In shows its bare
  // name.
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "Copy [" + native("Ctrl+C").toStdString() + "]",
                        "Paste [" + native("Ctrl+V").toStdString() + "]",
                        "Save Project As... [" + native("Ctrl+Shift+S").toStdString() + "]",
                        "Zoom In",
                        "export frames [" + native("Ctrl+E").toStdString() + "]",
                    }));
  EXPECT_EQ(dialog->instructionLabel->text(),
            "Select a command and press the shortcut you would like to assign, or use the "
            "buttons below to modify it.");

  // Selecting a row shows its shortcut in the key field and focuses it.
  select(1);
  EXPECT_EQ(dialog->keySequenceEdit->keySequence(), QKeySequence("Ctrl+V"));
  select(3);
  EXPECT_TRUE(dialog->keySequenceEdit->keySequence().isEmpty());
}

TEST_F(ShortcutEditor, EmptyNamesAndMissingActionsAreLeftOut) {
  commands[""] = new QAction(&mainWindow);
  commands["Ghost"] = nullptr;
  qtShortcutsDialog other(&mainWindow, commands, defaults);
  // Of the seven map entries, the empty name and the null action are skipped, which leaves the
  // five from SetUp.
  EXPECT_EQ(other.commandList->count(), 5);
}

TEST_F(ShortcutEditor, TakenShortcutIsReassignedOnlyWhenAsked) {
  select(1);  // Paste
  const std::string text = "Shortcut " + native("Ctrl+C").toStdString() +
                           " is already assigned to Copy.\nReassign to Paste?";
  // Cancel changes neither action, but the key field keeps the sequence that was entered.
  EXPECT_EQ(enter("Ctrl+C", "Cancel"), question(text) + " | Reassign | Cancel");
  EXPECT_EQ(shortcutOf("Copy"), native("Ctrl+C"));
  EXPECT_EQ(shortcutOf("Paste"), native("Ctrl+V"));
  EXPECT_EQ(dialog->keySequenceEdit->keySequence(), QKeySequence("Ctrl+C"));

  // Answering Reassign moves the shortcut: Copy is emptied, Paste takes Ctrl+C, and both rows are
  // rewritten.
  EXPECT_EQ(enter("Ctrl+C", "Reassign"), question(text) + " | Reassign | Cancel");
  EXPECT_TRUE(commands["Copy"]->shortcut().isEmpty());
  EXPECT_EQ(shortcutOf("Paste"), native("Ctrl+C"));
  EXPECT_EQ(rows()[0], "Copy");
  EXPECT_EQ(rows()[1], "Paste [" + native("Ctrl+C").toStdString() + "]");
  // The row stays current and the key field shows the new shortcut.
  EXPECT_EQ(dialog->commandList->currentRow(), 1);
  EXPECT_EQ(dialog->keySequenceEdit->keySequence(), QKeySequence("Ctrl+C"));
}

TEST_F(ShortcutEditor, FreeOrOwnShortcutAsksToAssign) {
  select(3);  // Zoom In
  const std::string free = "Assign shortcut " + native("Ctrl+=").toStdString() + " to Zoom In?";
  // A free sequence asks "Assign" instead of "Reassign". Cancel keeps Zoom In empty.
  EXPECT_EQ(enter("Ctrl+=", "Cancel"), question(free) + " | Assign | Cancel");
  EXPECT_TRUE(commands["Zoom In"]->shortcut().isEmpty());
  EXPECT_EQ(enter("Ctrl+=", "Assign"), question(free) + " | Assign | Cancel");
  EXPECT_EQ(shortcutOf("Zoom In"), native("Ctrl+="));
  EXPECT_EQ(rows()[3], "Zoom In [" + native("Ctrl+=").toStdString() + "]");

  // A command's own shortcut is no conflict.
  select(1);
  EXPECT_EQ(enter("Ctrl+V", "Assign"),
            question("Assign shortcut " + native("Ctrl+V").toStdString() + " to Paste?") +
                " | Assign | Cancel");
  EXPECT_EQ(shortcutOf("Paste"), native("Ctrl+V"));
}

TEST_F(ShortcutEditor, SequencesThatCannotBeStoredAreRefused) {
  select(1);  // Paste
  // A key Qt has no name for, as a key press can give it, and key text Qt
  // cannot read.
  const QKeySequence unnamed(0x01100010);
  // Built from text with the NativeText format. The other sequence comes from a raw key code.
  const QKeySequence unread(QStringLiteral("Foo, Bar"), QKeySequence::NativeText);
  for (const QKeySequence& sequence : {unnamed, unread}) {
    dialog->keySequenceEdit->setKeySequence(sequence);
    // The sequence text is HTML-escaped because the question is rich text.
    const std::string text = "Shortcut " +
                             sequence.toString(QKeySequence::NativeText).toHtmlEscaped().toStdString() +
                             " names no key that can be stored.\nPaste keeps its shortcut.";
    EXPECT_EQ(answered([this] { emit dialog->keySequenceEdit->editingFinished(); }, "OK"),
              question(text) + " | OK");
    EXPECT_EQ(shortcutOf("Paste"), native("Ctrl+V"));
    // After the refusal the key field shows Paste's stored shortcut again.
    EXPECT_EQ(dialog->keySequenceEdit->keySequence(), QKeySequence("Ctrl+V"));
  }
}

TEST_F(ShortcutEditor, NothingToEnterWithoutSelectionOrSequence) {
  dialog->commandList->setCurrentRow(-1);
  dialog->commandList->clearSelection();
  // With no current row and no selection, entering a sequence asks nothing and changes nothing.
  EXPECT_EQ(enter("Ctrl+K", "Assign"), "");
  select(0);
  dialog->keySequenceEdit->clear();
  // A selected row with an empty key field asks nothing either.
  EXPECT_EQ(answered([this] { emit dialog->keySequenceEdit->editingFinished(); }, "Assign"), "");
  EXPECT_EQ(shortcutOf("Copy"), native("Ctrl+C"));
  // The per-command buttons need a row as well.
  dialog->commandList->setCurrentRow(-1);
  EXPECT_EQ(answered([this] { dialog->setToEmptyButton->click(); }, "Cancel"), "");
  EXPECT_EQ(answered([this] { dialog->setToDefaultButton->click(); }, "Cancel"), "");
  EXPECT_EQ(shortcutOf("Copy"), native("Ctrl+C"));
}

TEST_F(ShortcutEditor, DefaultEmptyAndResetAll) {
  // Paste takes Copy's shortcut outside the dialog's questions.
  commands["Copy"]->setShortcut(QKeySequence());
  commands["Paste"]->setShortcut(QKeySequence("Ctrl+C"));
  commands["Zoom In"]->setShortcut(QKeySequence("Ctrl+Z"));

  select(0);  // Copy: its default is taken by Paste, and is set without a question
  // Set To Default asks nothing even though Paste holds Ctrl+C, so Copy and Paste both end with
  // Ctrl+C.
  EXPECT_EQ(answered([this] { dialog->setToDefaultButton->click(); }, "Cancel"), "");
  EXPECT_EQ(shortcutOf("Copy"), native("Ctrl+C"));
  EXPECT_EQ(shortcutOf("Paste"), native("Ctrl+C"));
  EXPECT_EQ(dialog->keySequenceEdit->keySequence(), QKeySequence("Ctrl+C"));

  select(4);  // export frames
  EXPECT_EQ(answered([this] { dialog->setToEmptyButton->click(); }, "Cancel"), "");
  EXPECT_TRUE(commands["export frames"]->shortcut().isEmpty());
  EXPECT_EQ(rows()[4], "export frames");

  // Set To Default on a command without a default empties it.
  select(3);
  EXPECT_EQ(answered([this] { dialog->setToDefaultButton->click(); }, "Cancel"), "");
  EXPECT_TRUE(commands["Zoom In"]->shortcut().isEmpty());

  const std::string resetQuestion =
      question(
          "This will reset ALL shortcuts to their default settings. Would you like to "
          "continue?") +
      " | Reset All | Cancel";
  // Cancel resets nothing, so export frames stays empty.
  EXPECT_EQ(answered([this] { dialog->setAllToDefaultButton->click(); }, "Cancel"), resetQuestion);
  EXPECT_TRUE(commands["export frames"]->shortcut().isEmpty());

  EXPECT_EQ(answered([this] { dialog->setAllToDefaultButton->click(); }, "Reset All"),
            resetQuestion);
  // Reset All gives every action its recorded default. On a failure the command's name is printed.
  for (const auto& [name, action] : commands) {
    EXPECT_EQ(action->shortcut(), defaults[name]) << name;
  }
  // Zoom In is still current and its default is empty, so the key field is empty.
  EXPECT_TRUE(dialog->keySequenceEdit->keySequence().isEmpty());
}

TEST_F(ShortcutEditor, KeyTextsAreShownAsTyped) {
  // A key whose text is markup in a rich-text question.
  select(3);
  const std::string asked = enter("Ctrl+<", "Assign");
  // "<" must appear escaped as "&lt;" in the rich-text question, while the stored shortcut keeps
  // the plain key.
  EXPECT_NE(asked.find("Ctrl+&lt;"), std::string::npos) << asked;
  EXPECT_EQ(commands["Zoom In"]->shortcut(), QKeySequence("Ctrl+<"));
}

TEST_F(ShortcutEditor, Layout) {
  dialog->resize(500, 640);
  QApplication::processEvents();
  const int W = 500;
  const int H = 640;
  QLabel* label = dialog->instructionLabel;
  // B is solved from the bottom margin. The label sits at B-48, the key field 5 below it, the
  // button rows 30 below that and then the button height plus 10. The last button therefore ends
  // at B-3+labelHeight+2*buttonHeight, which this formula makes H-20. For example, a 40-pixel
  // label and 30-pixel buttons give B = 640+3-40-20-60 = 523 and a list 455 high.
  const int B = H + 3 - label->height() - 20 - 2 * dialog->setToDefaultButton->height();
  EXPECT_EQ(label->width(), W - 60);
  EXPECT_EQ(dialog->commandList->geometry(), QRect(5, 0, W - 10, B - 68));
  EXPECT_EQ(label->pos(), QPoint(W / 2 - label->width() / 2, B - 48));
  const int keyY = label->y() + label->height() + 5;
  // The 90-pixel key field is centred: 500/2-45 = 205.
  EXPECT_EQ(dialog->keySequenceEdit->pos(), QPoint(W / 2 - 45, keyY));
  QPushButton* empty = dialog->setToEmptyButton;
  QPushButton* byDefault = dialog->setToDefaultButton;
  // The two per-command buttons and their 10-pixel gap are centred as one pair.
  const int pair = empty->width() + byDefault->width() + 10;
  EXPECT_EQ(empty->pos(), QPoint(W / 2 - pair / 2, keyY + 30));
  EXPECT_EQ(byDefault->pos(), QPoint(empty->x() + empty->width() + 10, keyY + 30));
  QPushButton* all = dialog->setAllToDefaultButton;
  EXPECT_GE(all->width(), pair);
  // Reset All is centred on its own row, 10 below the pair.
  EXPECT_EQ(all->pos(), QPoint(W / 2 - all->width() / 2, keyY + 30 + byDefault->height() + 10));
  // Buttons of one height leave 20 pixels below the last.
  EXPECT_EQ(H - (all->y() + all->height()), 20);
}
