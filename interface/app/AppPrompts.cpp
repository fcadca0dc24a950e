/*
 * Every member hands its arguments unchanged to one dialog helper, to QDialog::exec, or to a new
 * ProgressDialogDisplay, and returns that result as it comes. No member keeps state, so calls may
 * come in any order, and a subclass that overrides one member replaces only that prompt.
 */
#include "interface/app/AppPrompts.h"

#include <QDialog>

#include "interface/app/ProgressDisplay.h"
#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/qtMultiDataWidget.h"

AppPrompts::~AppPrompts() = default;

int AppPrompts::message(QWidget* parent, const GrowString& text, GrowArray<GrowString>& buttons) {
  // buttons is passed on by non-const reference, exactly as received.
  return showMessageDialog(parent, text, buttons);
}

int AppPrompts::question(QWidget* parent, const std::string& text,
                         const std::vector<std::string>& buttons) {
  return showQuestionDialog(parent, text, buttons);
}

std::string AppPrompts::openFile(QWidget* parent, const std::string& caption,
                                 const std::string& folder,
                                 const std::vector<std::string>& extensionLists) {
  return openFileDialog(parent, caption, folder, extensionLists);
}

GrowString AppPrompts::saveFile(QWidget* parent, const GrowString& caption,
                                const GrowString& startPath, const GrowString& extension,
                                const QString& filter,
                                const std::vector<std::string>& knownExtensions) {
  return saveFileDialog(parent, caption, startPath, extension, filter, knownExtensions);
}

int AppPrompts::okCancel(const std::string& title, QWidget* content, QWidget* parent,
                         bool frameless) {
  return runOkCancelDialog(title, content, parent, frameless);
}

int AppPrompts::singleMultiData(MultiData* item, QWidget* parent, bool frameless) {
  return runSingleMultiDataDialog(item, parent, frameless);
}

// The dialog must not be null; exec blocks until the dialog closes and its result code is returned
// unchanged.
int AppPrompts::execDialog(QDialog* dialog) { return dialog->exec(); }

// The caller owns the returned display; label and steps go to its constructor as given.
std::unique_ptr<ProgressDisplay> AppPrompts::progress(QWidget* parent, const QString& label,
                                                      int steps) {
  return std::make_unique<ProgressDialogDisplay>(parent, label, steps);
}
