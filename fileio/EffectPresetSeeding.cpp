#include "fileio/EffectPresetSeeding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fileio/ConsoleLine.h"
#include "std_core/FileFunctions.h"
#include "std_core/Preferences.h"

namespace {

constexpr const char* kVersionKey = "FXPresetsVersion";

// rw-r--r--: presets are parsed at every import, so nobody but their owner
// may change them; the owner still overwrites them from the program.
constexpr QFileDevice::Permissions kCopiedPresetPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

}  // namespace

void seedEffectPresets(Preferences& preferences, const std::string& presetsFolder,
                       const QString& builtInFolder) {
  const QString folder = QString::fromUtf8(presetsFolder.c_str());
  const bool folderExists = QDir(folder).exists();
  if (preferences.getInt(kVersionKey, 0, false) >= 1 && folderExists) return;
  ensureDirectoryExists(presetsFolder);

  QString source = builtInFolder;
  if (!source.endsWith('/')) source += '/';
  const QStringList names = QDir(source).entryList();
  for (const QString& name : names) {
    const QString destination = folder + name;
    // A folder there makes the copy fail and stays untouched.
    const QFileInfo existing(destination);
    if (existing.exists() && !existing.isDir()) continue;
    printConsoleLine("copying in preset %s\n", destination.toUtf8().constData());
    if (QFile::copy(source + name, destination))
      QFile::setPermissions(destination, kCopiedPresetPermissions);
  }
  preferences.setInt(kVersionKey, 1, true);
}
