/*
 * Lets the user edit the keyboard shortcuts of a map of named QActions, changing the actions in
 * place. refreshList lists every named action with its current shortcut in brackets and keeps the
 * command name in each item's data, because the shown text carries that suffix. Selecting a row
 * loads its shortcut into the key editor; finishing an entry there checks that the sequence can be
 * stored, looks for another command holding it, asks for confirmation and assigns it. Three
 * buttons reset the selected command to its default, clear it, or reset every command after a
 * confirmation.
 */
#include "interface/panels/qtShortcutsDialog.h"

#include <QAction>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/StorableKeySequence.h"

namespace {

QString nativeText(const QKeySequence& sequence) {
  return sequence.toString(QKeySequence::NativeText);
}

// Key texts and command names shown in a rich-text question.
std::string shown(const QString& text) { return escapeForMessage(text.toStdString()); }
std::string shown(const std::string& text) { return escapeForMessage(text); }

}  // namespace

qtShortcutsDialog::qtShortcutsDialog(QWidget* parent,
                                     const std::map<std::string, QAction*>& commands,
                                     const std::map<std::string, QKeySequence>& defaults)
    : QDialog(parent), commands(commands), defaultShortcuts(defaults) {
  // The starting width is also the minimum, so the centred layout never gets narrower than it was
  // designed for.
  resize(defaultSize);
  setMinimumWidth(defaultSize.width());
  setWindowTitle(QStringLiteral("Shortcut Editor"));

  commandList = new QListWidget(this);
  connect(commandList, &QListWidget::itemSelectionChanged, this,
          &qtShortcutsDialog::selectionChanged);

  const QString sheet =
      styleSheet() +
      QStringLiteral("QScrollBar {background:none; background-color: transparent;}") +
      QStringLiteral("QListWidget {border:none;}") +
      QStringLiteral("QKeySequenceEdit {border:none;}") +
      QStringLiteral(
          "QLineEdit {border:none; qproperty-alignment: AlignCenter; "
          "background-color: transparent; color:#808080; }");
  commandList->verticalScrollBar()->setStyleSheet(sheet);
  commandList->setStyleSheet(sheet);

  keySequenceEdit = new QKeySequenceEdit(this);
  keySequenceEdit->setStyleSheet(sheet);
  keySequenceEdit->setFixedSize(90, 20);
  // Centring the editor's inner layout puts the captured keys in the middle of its fixed 90 by 20
  // box.
  if (QLayout* inner = keySequenceEdit->layout()) inner->setAlignment(Qt::AlignCenter);
  connect(keySequenceEdit, &QKeySequenceEdit::editingFinished, this,
          &qtShortcutsDialog::sequenceEntered);

  setAllToDefaultButton = new QPushButton(QStringLiteral("Set All To Default"), this);
  setToDefaultButton = new QPushButton(QStringLiteral("Set To Default"), this);
  setToEmptyButton = new QPushButton(QStringLiteral("Set To Empty"), this);
  for (QPushButton* b : {setAllToDefaultButton, setToDefaultButton, setToEmptyButton})
    b->adjustSize();
  connect(setAllToDefaultButton, &QPushButton::clicked, this,
          &qtShortcutsDialog::setAllToDefaultClicked);
  connect(setToDefaultButton, &QPushButton::clicked, this, &qtShortcutsDialog::setToDefaultClicked);
  connect(setToEmptyButton, &QPushButton::clicked, this, &qtShortcutsDialog::setToEmptyClicked);

  instructionLabel = new QLabel(
      QStringLiteral("Select a command and press the shortcut you would like to assign, or use "
                     "the buttons below to modify it."),
      this);
  instructionLabel->setWordWrap(true);
  instructionLabel->setAlignment(Qt::AlignHCenter);
  instructionLabel->setStyleSheet(QStringLiteral("color:#808080;"));

  refreshList();
  layoutWidgets();
}

qtShortcutsDialog::~qtShortcutsDialog() = default;

QAction* qtShortcutsDialog::actionOf(const std::string& command) const {
  const auto found = commands.find(command);
  return found == commands.end() ? nullptr : found->second;
}

QKeySequence qtShortcutsDialog::defaultOf(const std::string& command) const {
  const auto found = defaultShortcuts.find(command);
  return found == defaultShortcuts.end() ? QKeySequence() : found->second;
}

std::string qtShortcutsDialog::currentCommand() const {
  const QListWidgetItem* item = commandList->currentItem();
  if (!item) return std::string();
  // The command name comes from the item's data, not its text, which may end in " [shortcut]".
  return item->data(kCommandRole).toString().toStdString();
}

void qtShortcutsDialog::refreshList() {
  // The current row number is restored after the rebuild. Items follow the map's key order, so the
  // same command stays selected as long as the set of listed names is unchanged.
  const int row = commandList->currentRow();
  commandList->clear();
  for (const auto& [name, action] : commands) {
    // Entries with an empty name or a null action are not listed, so they cannot be selected or
    // edited here.
    if (name.empty() || !action) continue;
    QString text = QString::fromStdString(name);
    const QKeySequence shortcut = action->shortcut();
    if (!shortcut.isEmpty())
      text += QStringLiteral(" [") + nativeText(shortcut) + QStringLiteral("]");
    auto* item = new QListWidgetItem(text, commandList);
    item->setData(kCommandRole, QString::fromStdString(name));
  }
  commandList->setCurrentRow(row);
}

void qtShortcutsDialog::layoutWidgets() {
  const int W = width();
  const int H = height();
  instructionLabel->setFixedWidth(W - 60);
  instructionLabel->setFixedHeight(instructionLabel->heightForWidth(W - 60));
  // B is the height left above the label, the editor and two button heights. The list takes B -
  // 68, and the label starts 20 pixels below the list.
  const int B = H + 3 - instructionLabel->height() - keySequenceEdit->height() -
                2 * setToDefaultButton->height();

  commandList->setGeometry(5, 0, W - 10, B - 68);
  instructionLabel->move(W / 2 - instructionLabel->width() / 2, B - 48);
  const int keyY = instructionLabel->y() + instructionLabel->height() + 5;
  keySequenceEdit->move(W / 2 - keySequenceEdit->width() / 2, keyY);

  // The Empty and Default buttons are centred as a pair with a 10-pixel gap. Example: widths 100
  // and 110 give a pair width of 220, which starts at W/2 - 110.
  const int pairWidth = setToEmptyButton->width() + setToDefaultButton->width() + 10;
  const int pairLeft = W / 2 - pairWidth / 2;
  const int pairY = keyY + keySequenceEdit->height() + 10;
  setToEmptyButton->move(pairLeft, pairY);
  setToDefaultButton->move(pairLeft + setToEmptyButton->width() + 10, pairY);

  // The reset-all button is made at least as wide as the pair above it and centred under it.
  setAllToDefaultButton->setMinimumWidth(pairWidth);
  setAllToDefaultButton->resize(std::max(setAllToDefaultButton->width(), pairWidth),
                                setAllToDefaultButton->height());
  setAllToDefaultButton->move(W / 2 - setAllToDefaultButton->width() / 2,
                              pairY + setToDefaultButton->height() + 10);
}

void qtShortcutsDialog::selectionChanged() {
  const std::string command = currentCommand();
  QAction* action = actionOf(command);
  if (!action) return;
  keySequenceEdit->setKeySequence(action->shortcut());
  // Focus moves to the editor, so the next keys pressed are captured as the new shortcut.
  keySequenceEdit->setFocus(Qt::OtherFocusReason);
}

void qtShortcutsDialog::sequenceEntered() {
  const QList<QListWidgetItem*> selected = commandList->selectedItems();
  const QKeySequence sequence = keySequenceEdit->keySequence();
  // No selection or an empty entry (for example, the editor cleared by reset-all) changes nothing.
  if (selected.isEmpty() || sequence.isEmpty()) return;
  const std::string command = selected.first()->data(kCommandRole).toString().toStdString();
  QAction* action = actionOf(command);
  if (!action) return;
  const QString keys = nativeText(sequence);

  // A key Qt has no name for would be stored as text that reads back as no
  // key, or another one: the command keeps its shortcut.
  if (!isStorableKeySequence(sequence)) {
    showQuestionDialog(this,
                       "Shortcut " + shown(keys) + " names no key that can be stored.\n" +
                           shown(command) + " keeps its shortcut.",
                       {"OK"});
    keySequenceEdit->setKeySequence(action->shortcut());
    return;
  }

  // Only the first other command in name order that holds the same sequence is considered.
  // Answering with anything other than 1 moves the shortcut to the selected command; answering 1
  // leaves both unchanged. Either way the general assignment question is skipped.
  for (const auto& [other, otherAction] : commands) {
    if (!otherAction || otherAction == action) continue;
    const QKeySequence taken = otherAction->shortcut();
    if (taken.isEmpty() || taken != sequence) continue;
    const int answer =
        showQuestionDialog(this,
                           "Shortcut " + shown(keys) + " is already assigned to " + shown(other) +
                               ".\n" + "Reassign to " + shown(command) + "?",
                           {"Reassign", "Cancel"});
    if (answer != 1) {
      otherAction->setShortcut(QKeySequence());
      action->setShortcut(sequence);
      refreshList();
    }
    return;
  }

  const int answer = showQuestionDialog(
      this, "Assign shortcut " + shown(keys) + " to " + shown(command) + "?", {"Assign", "Cancel"});
  // As above, an answer of 1 keeps the old shortcut; any other answer assigns the new one.
  if (answer != 1) {
    action->setShortcut(sequence);
    refreshList();
  }
}

void qtShortcutsDialog::setToDefaultClicked() {
  const std::string command = currentCommand();
  QAction* action = actionOf(command);
  if (!action) return;
  // A command with no default gets an empty sequence, the same as Set To Empty.
  action->setShortcut(defaultOf(command));
  refreshList();
}

void qtShortcutsDialog::setToEmptyClicked() {
  QAction* action = actionOf(currentCommand());
  if (!action) return;
  action->setShortcut(QKeySequence());
  refreshList();
}

void qtShortcutsDialog::setAllToDefaultClicked() {
  const int answer = showQuestionDialog(
      this, "This will reset ALL shortcuts to their default settings. Would you like to continue?",
      {"Reset All", "Cancel"});
  // An answer of 1 leaves every shortcut as it is.
  if (answer == 1) return;
  for (const auto& [name, action] : commands) {
    if (action) action->setShortcut(defaultOf(name));
  }
  refreshList();
  // Clearing the editor drops a sequence that no longer matches the selected command's reset
  // shortcut.
  keySequenceEdit->clear();
}

void qtShortcutsDialog::resizeEvent(QResizeEvent*) { layoutWidgets(); }

// The layout runs again when the dialog is shown, since its size may have changed since
// construction.
void qtShortcutsDialog::showEvent(QShowEvent*) { layoutWidgets(); }
