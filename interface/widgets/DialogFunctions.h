#pragma once

#include <QString>

#include <string>
#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class QWidget;

// The program's modal dialogs. Message texts are rich text: any text that comes
// from outside the program (file names from disk, archives or drops, text read
// from files) must pass through escapeForMessage before it is put into a
// message, so that it shows as typed and cannot inject markup.

// Shows `text` centred in a modal box titled "Quillbeam" with one button per
// entry of `buttons`, in order, and returns the index of the pressed one. An
// empty `buttons` gets "OK" appended first. With one button Escape presses it;
// with several the box stays open until one of them is pressed.
int showMessageDialog(QWidget* parent, const GrowString& text, GrowArray<GrowString>& buttons);

// showMessageDialog on copies of the text and the buttons; `buttons` is never changed.
int showQuestionDialog(QWidget* parent, const std::string& text,
                       const std::vector<std::string>& buttons);

// The platform's open-file dialog with a filter of every blank-separated
// extension of `extensionLists`. Returns the chosen path (UTF-8), empty on cancel.
std::string openFileDialog(QWidget* parent, const std::string& caption, const std::string& folder,
                           const std::vector<std::string>& extensionLists);

// The save-file dialog for files of `extension`, opening at `startPath` (a
// folder or a proposed file path), with one filter: `filter`, or when empty
// saveFileFilter(extension). A name typed without an extension gets
// "." + extension before the dialog asks about overwriting ("Art" becomes
// "Art.qbf"). A name with an extension of its own keeps it, unless
// `knownExtensions` lists the extensions of other formats: the name is then
// made to match the format as qb::nameForFormat says, also before the
// overwrite question, and shown so in the dialog. Returns the path (UTF-8),
// empty on cancel, and logs the choice to the console.
GrowString saveFileDialog(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                          const GrowString& extension, const QString& filter = QString(),
                          const std::vector<std::string>& knownExtensions = {});

// `text` (UTF-8) with the characters that rich text treats as markup (<, >, &, ")
// replaced by entities.
std::string escapeForMessage(const std::string& text);
GrowString escapeForMessage(const GrowString& text);

namespace qb {

// The filter of openFileDialog: "File Types (" then " *." and each extension, then ")".
QString openFileFilter(const std::vector<std::string>& extensionLists);

// The filter of saveFileDialog: extension + " files (*." + extension + ")".
QString saveFileFilter(const GrowString& extension);

// The path of a file of `extension` saved under the typed `path`, whose
// folder part is never changed. The file name keeps its extension when that
// is `extension` or another spelling of the same image type ("jpeg" for
// "jpg", "tif" for "tiff"), compared without regard to case; an extension
// listed in `knownExtensions` (lower case) is replaced by `extension`; any
// other name, with no extension or one the program does not know, gets
// "." + extension appended ("art." becomes "art.png", not "art..png").
QString nameForFormat(const QString& path, const QString& extension,
                      const std::vector<std::string>& knownExtensions);

}  // namespace qb
