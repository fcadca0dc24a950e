#pragma once

#include <memory>
#include <vector>

#include "std_core/GrowString.h"

class QLockFile;

// The per-user application data folder and the work folders under its
// "Temp" folder. Paths are UTF-8; the data folder comes without a trailing
// "/", the "Temp" folder and every work folder with one.

// The platform's writable application-data location for the application
// name (QStandardPaths::AppDataLocation), created with every missing parent
// on each call.
GrowString getAppDataFolder();
// getAppDataFolder() + "/Temp/", created on each call.
GrowString getTempFolder();
// A new, empty folder "Temp/TEMP_" + ten letters a..z + "/" that did not
// exist before (a plain file of that name does not count), made through the
// running instance's WorkFolderOwner when there is one, so that it is
// removed at the instance's exit. Letters are drawn with rand().
GrowString makeWorkFolder();
// Deletes the folder and everything in it, but only when the path, made
// absolute and clean, is the "Temp" folder or lies inside it (the folders
// it passes through resolved, so a link cannot lead outside); any other
// path is refused with a console line and nothing is deleted. A link is
// removed itself, never what it points to.
void removeFolder(const GrowString& path);

// One running instance's claim on the shared "Temp" folder: a lock file in
// the data folder held for the owner's lifetime, and the work folders it
// made. When it goes, it removes its own work folders, and "Temp" as a
// whole only when no other live instance holds a lock (a lock left by a
// process that died does not count). While an owner exists, makeWorkFolder
// records into the newest one.
class WorkFolderOwner {
 public:
  WorkFolderOwner();
  ~WorkFolderOwner();
  WorkFolderOwner(const WorkFolderOwner&) = delete;
  WorkFolderOwner& operator=(const WorkFolderOwner&) = delete;

  // A new work folder, recorded as this owner's.
  GrowString makeWorkFolder();
  // Removes this owner's work folders and, when no other instance holds a
  // lock, the "Temp" folder; then releases the lock. Runs once (the
  // destructor calls it).
  void release();

  // This owner's lock file (absolute).
  const GrowString& lockPath() const { return lockFilePath; }

 private:
  GrowString lockFilePath;
  std::unique_ptr<QLockFile> lock;
  std::vector<GrowString> workFolders;
  bool released = false;
};

namespace qb {

// The name of a work folder: "TEMP_" then ten letters, each 'a' + rand() % 26.
GrowString drawWorkFolderName();

// True when another live instance holds an instance lock in the data
// folder; locks of dead processes are cleared on the way. `ownLock` is
// skipped.
bool otherInstanceHoldsLock(const GrowString& dataFolder, const GrowString& ownLock);

}  // namespace qb
