#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class MultiData;
class ProgressDisplay;
class QDialog;
class QWidget;

// Every question, message, file dialog and modal form the main window puts
// to the user goes through one object of this kind, owned by the window.
// This one runs the program's real dialogs; tests install one that answers
// from a script and records what was asked.
class AppPrompts {
 public:
  virtual ~AppPrompts();

  // showMessageDialog: the index of the pressed button.
  virtual int message(QWidget* parent, const GrowString& text, GrowArray<GrowString>& buttons);
  // showQuestionDialog: the index of the pressed button.
  virtual int question(QWidget* parent, const std::string& text,
                       const std::vector<std::string>& buttons);
  // openFileDialog: the chosen path, empty on cancel.
  virtual std::string openFile(QWidget* parent, const std::string& caption,
                               const std::string& folder,
                               const std::vector<std::string>& extensionLists);
  // saveFileDialog: the chosen path, empty on cancel.
  virtual GrowString saveFile(QWidget* parent, const GrowString& caption,
                              const GrowString& startPath, const GrowString& extension,
                              const QString& filter = QString(),
                              const std::vector<std::string>& knownExtensions = {});
  // runOkCancelDialog: 1 for OK, 0 for Cancel.
  virtual int okCancel(const std::string& title, QWidget* content, QWidget* parent,
                       bool frameless);
  // runSingleMultiDataDialog: 1 for OK, 0 for Cancel.
  virtual int singleMultiData(MultiData* item, QWidget* parent, bool frameless);
  // QDialog::exec of a dialog the window built (size dialog, shortcut editor).
  virtual int execDialog(QDialog* dialog);
  // The progress of a long job of `steps` steps (a ProgressDialogDisplay).
  virtual std::unique_ptr<ProgressDisplay> progress(QWidget* parent, const QString& label,
                                                    int steps);
};
