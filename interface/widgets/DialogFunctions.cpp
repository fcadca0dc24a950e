/*
 * Puts the program's modal dialogs on Qt. It provides a rich-text message box whose pressed button
 * maps back to its index, open and save file dialogs with filters built from extension lists, and
 * HTML escaping for message text. The save dialog subclasses QFileDialog and rewrites the typed
 * name on accept, using qb::nameForFormat, before the base accept goes on. Strings cross between
 * UTF-8 GrowString or std::string and QString at each entry point.
 */
#include "interface/widgets/DialogFunctions.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include "interface/widgets/StyleSheets.h"
#include "platform/ImageCodecs.h"
#include "std_core/StringFunctions.h"

namespace {

// Both conversions use UTF-8, so GrowString text round-trips through QString.
QString fromUtf8(const GrowString& s) { return QString::fromUtf8(s.getCString()); }

GrowString toGrowString(const QString& s) { return GrowString(s.toUtf8().constData()); }

// Qt's save dialog, which makes the typed name match the file's format when
// it is accepted, before it looks for a file of that name to ask about.
class FormatNameFileDialog : public QFileDialog {
 public:
  FormatNameFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter, const QString& extension,
                       const std::vector<std::string>& knownExtensions)
      : QFileDialog(parent, caption, directory, filter),
        extension(extension),
        knownExtensions(knownExtensions) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A typed folder is entered, not renamed.
    if (!knownExtensions.empty() && !files.isEmpty() && !QFileInfo(files.first()).isDir()) {
      // The selection is touched only when the name would change; an unchanged name goes straight
      // to the base accept.
      const QString named = qb::nameForFormat(files.first(), extension, knownExtensions);
      if (named != files.first()) {
        // selectFile leaves the name field alone while it has the focus.
        QWidget* typing = focusWidget();
        if (typing) typing->clearFocus();
        selectFile(named);
        // Gives back the focus that was taken away above.
        if (typing) typing->setFocus(Qt::OtherFocusReason);
      }
    }
    // The base accept runs after the rename, so its overwrite question and the selected file both
    // see the corrected name.
    QFileDialog::accept();
  }

 private:
  QString extension;
  std::vector<std::string> knownExtensions;
};

}  // namespace

int showMessageDialog(QWidget* parent, const GrowString& text, GrowArray<GrowString>& buttons) {
  QMessageBox box(parent);
  box.setStyleSheet(QStringLiteral("QWidget {font-weight: normal;") + sharedStyleStrings[1] +
                    QStringLiteral("}") + QStringLiteral("QLabel {margin:20px;}"));
  box.setTextFormat(Qt::RichText);
  box.setText(QStringLiteral("<p align='center'>") + fromUtf8(text) + QStringLiteral("</p>"));
  // `buttons` is a non-const reference, so the "OK" entry is added to the caller's own array.
  if (buttons.count == 0) buttons.insert(0, GrowString("OK"));
  box.setWindowTitle(QStringLiteral("Quillbeam"));

  // Keeps the added buttons in the order of `buttons`, so the clicked one maps back to its index.
  std::vector<QPushButton*> added;
  added.reserve(static_cast<size_t>(buttons.count));
  for (int i = 0; i < buttons.count; ++i) {
    added.push_back(box.addButton(fromUtf8(buttons.data[i]), QMessageBox::AcceptRole));
  }
  box.exec();

  const QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < added.size(); ++i) {
    if (added[i] == clicked) return static_cast<int>(i);
  }
  // -1 when clickedButton matches none of the added buttons.
  return -1;
}

int showQuestionDialog(QWidget* parent, const std::string& text,
                       const std::vector<std::string>& buttons) {
  GrowArray<GrowString> labels;
  // Each label is appended at the end, so the given order is kept.
  for (const std::string& b : buttons) labels.insert(labels.count, GrowString(b.c_str()));
  return showMessageDialog(parent, GrowString(text.c_str()), labels);
}

std::string openFileDialog(QWidget* parent, const std::string& caption, const std::string& folder,
                           const std::vector<std::string>& extensionLists) {
  const QString path = QFileDialog::getOpenFileName(parent, QString::fromStdString(caption),
                                                    QString::fromStdString(folder),
                                                    qb::openFileFilter(extensionLists));
  return path.toStdString();
}

GrowString saveFileDialog(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                          const GrowString& extension, const QString& filter,
                          const std::vector<std::string>& knownExtensions) {
  FormatNameFileDialog dialog(parent, fromUtf8(caption), fromUtf8(startPath),
                              filter.isEmpty() ? qb::saveFileFilter(extension) : filter,
                              fromUtf8(extension), knownExtensions);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's dialog on Linux keeps a bare name bare; the suffix is added before
  // the overwrite question, so that question is about the file really written.
  dialog.setDefaultSuffix(fromUtf8(extension));
  QString path;
  // A cancelled dialog or an empty selection leaves `path` empty, which becomes an empty
  // GrowString.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    path = dialog.selectedFiles().first();
  GrowString result = toGrowString(path);
  // Logs the chosen path to standard output, empty when the dialog was cancelled.
  std::printf("chose to save to file %s\n", result.getCString());
  return result;
}

std::string escapeForMessage(const std::string& text) {
  // Goes through QString to use toHtmlEscaped, then back to UTF-8.
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

GrowString escapeForMessage(const GrowString& text) {
  return toGrowString(fromUtf8(text).toHtmlEscaped());
}

namespace qb {

QString openFileFilter(const std::vector<std::string>& extensionLists) {
  // Every extension of every list joins one group: lists {"png jpg", "qbf"} give "File Types (
  // *.png *.jpg *.qbf)".
  QString filter = QStringLiteral("File Types (");
  for (const std::string& list : extensionLists) {
    std::string rest = list;
    for (std::string word = popFirstToken(rest, false); !word.empty();
         word = popFirstToken(rest, false)) {
      filter += QStringLiteral(" *.") + QString::fromStdString(word);
    }
  }
  return filter + QStringLiteral(")");
}

QString saveFileFilter(const GrowString& extension) {
  const QString ext = fromUtf8(extension);
  return ext + QStringLiteral(" files (*.") + ext + QStringLiteral(")");
}

QString nameForFormat(const QString& path, const QString& extension,
                      const std::vector<std::string>& knownExtensions) {
  // nameStart is the index just after the last slash, or 0 with none, so a dot in a folder name is
  // never taken for an extension.
  const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // No dot in the file name: "dir/art" with "png" gives "dir/art.png".
  if (dot < nameStart) return path + QLatin1Char('.') + extension;
  const QString typed = path.mid(dot + 1).toLower();
  const QString wanted = extension.toLower();
  // The dot is already present, so only the extension is appended.
  if (typed.isEmpty()) return path + extension;
  if (typed == wanted) return path;
  const ImageFileType type = imageTypeForExtension(wanted.toStdString());
  if (type != ImageFileType::Unknown && imageTypeForExtension(typed.toStdString()) == type)
    return path;
  // `typed` is lower case, so a known extension matches only when listed in lower case. A match
  // keeps the path up to and including the dot and puts `extension` after it.
  for (const std::string& known : knownExtensions) {
    if (typed == QString::fromStdString(known)) return path.left(dot + 1) + extension;
  }
  // An extension that is neither known nor of the same image type stays in the name, and a new one
  // is appended after it.
  return path + QLatin1Char('.') + extension;
}

}  // namespace qb
