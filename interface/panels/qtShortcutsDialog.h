#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QSize>
#include <map>
#include <string>

class QAction;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QResizeEvent;
class QShowEvent;

// The modal "Shortcut Editor": every menu command with its shortcut, a field
// in which the user presses a new one for the selected command, and buttons to
// reset it, clear it or reset all. Changes go to the commands' QActions at
// once; the caller's tables are copied and never changed. The caller works
// out what to store from the actions after exec.
class qtShortcutsDialog : public QDialog {
 public:
  // `commands` maps each menu text (UTF-8) to its action, `defaults` to its
  // built-in shortcut; both belong to the caller.
  qtShortcutsDialog(QWidget* parent, const std::map<std::string, QAction*>& commands,
                    const std::map<std::string, QKeySequence>& defaults);
  ~qtShortcutsDialog() override;

  // The initial size; its width is also the minimum width.
  QSize defaultSize{420, 600};
  QListWidget* commandList = nullptr;
  QPushButton* setToEmptyButton = nullptr;
  QPushButton* setToDefaultButton = nullptr;
  QPushButton* setAllToDefaultButton = nullptr;
  QLabel* instructionLabel = nullptr;
  QKeySequenceEdit* keySequenceEdit = nullptr;
  std::map<std::string, QAction*> commands;
  std::map<std::string, QKeySequence> defaultShortcuts;

  // Rebuilds the rows, keeping the current row.
  void refreshList();
  void layoutWidgets();
  // Shows the selected command's shortcut in the key field and focuses it.
  void selectionChanged();
  // Assigns the pressed sequence to the selected command, after a question;
  // a sequence that cannot be stored is refused with a message.
  void sequenceEntered();
  void setToDefaultClicked();
  void setToEmptyClicked();
  void setAllToDefaultClicked();

  // The command name kept with each row.
  static constexpr int kCommandRole = Qt::UserRole;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The command of the current row, or empty when there is none.
  std::string currentCommand() const;
  QAction* actionOf(const std::string& command) const;
  QKeySequence defaultOf(const std::string& command) const;
};
