/*
 * Finds and creates the per-user data folder and its "Temp" folder, hands out randomly named work
 * folders, and deletes folders only inside "Temp". A process-wide list of live WorkFolderOwner
 * objects decides where makeWorkFolder records a folder: into the newest owner, or nowhere. Each
 * owner holds a lock file in the data folder. On release it leaves the list, removes its own
 * folders, removes "Temp" only when otherInstanceHoldsLock finds another held lock missing, and
 * only then unlocks.
 */
#include "interface/app/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "std_core/FileFunctions.h"

namespace {

QString fromUtf8(const GrowString& s) { return QString::fromUtf8(s.getCString()); }
GrowString toGrowString(const QString& s) { return GrowString(s.toUtf8().constData()); }

// The owner that makeWorkFolder records into: the newest one alive.
std::vector<WorkFolderOwner*>& liveOwners() {
  static std::vector<WorkFolderOwner*> owners;
  return owners;
}

// The added '/' keeps "/d/Temp2" from counting as inside "/d/Temp"; an empty folder, such as a
// failed canonical path, matches nothing.
bool isSameOrInside(const QString& path, const QString& folder) {
  return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// A new work folder under "Temp", not recorded anywhere.
GrowString makeUnrecordedWorkFolder() {
  const GrowString temp = getTempFolder();
  GrowString candidate;
  // Redraws while a directory of that name exists.
  do {
    candidate = temp + qb::drawWorkFolderName();
  } while (QFileInfo(fromUtf8(candidate)).isDir());
  QDir().mkpath(fromUtf8(candidate));
  return candidate + "/";
}

const char* const kLockPattern = "Instance_*.lock";

}  // namespace

GrowString getAppDataFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  QDir().mkpath(folder);
  return toGrowString(folder);
}

GrowString getTempFolder() {
  const GrowString temp = getAppDataFolder() + "/Temp/";
  QDir().mkpath(fromUtf8(temp));
  return temp;
}

GrowString makeWorkFolder() {
  std::vector<WorkFolderOwner*>& owners = liveOwners();
  // back() is the newest owner, since each constructor appends itself.
  if (!owners.empty()) return owners.back()->makeWorkFolder();
  return makeUnrecordedWorkFolder();
}

void removeFolder(const GrowString& path) {
  const QString given = fromUtf8(path);
  bool allowed = false;
  if (!given.isEmpty()) {
    const QString temp = QDir::cleanPath(fromUtf8(getTempFolder()));
    const QString tempResolved = QFileInfo(temp).canonicalFilePath();
    // A relative path is taken against the current directory before cleaning.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(given));
    // Both the cleaned and the link-resolved "Temp" are accepted, since a caller may name "Temp"
    // either way.
    allowed = isSameOrInside(clean, temp) || isSameOrInside(clean, tempResolved);
    // For "Temp" itself no parent check is made.
    if (allowed && clean != temp && clean != tempResolved) {
      // The folders on the way must not lead out of "Temp" through a link;
      // the last part itself may be a link, which is removed, not followed.
      const QString parentResolved = QFileInfo(QFileInfo(clean).path()).canonicalFilePath();
      allowed = isSameOrInside(parentResolved, tempResolved);
    }
    if (allowed) removeFile(toGrowString(clean));
  }
  // An empty path is refused here too, with the same line.
  if (!allowed) std::printf("refused to remove folder %s: not in the Temp folder\n", path.getCString());
}

WorkFolderOwner::WorkFolderOwner() {
  // The serial keeps lock names apart when one process makes several owners; the pid alone would
  // repeat.
  static int serial = 0;
  const QString name = QStringLiteral("Instance_%1_%2.lock")
                           .arg(QCoreApplication::applicationPid())
                           .arg(++serial);
  lockFilePath = getAppDataFolder() + "/" + toGrowString(name);
  lock = std::make_unique<QLockFile>(fromUtf8(lockFilePath));
  // Held for the instance's whole life, however long.
  lock->setStaleLockTime(0);
  lock->tryLock(0);
  liveOwners().push_back(this);
}

WorkFolderOwner::~WorkFolderOwner() { release(); }

GrowString WorkFolderOwner::makeWorkFolder() {
  GrowString folder = makeUnrecordedWorkFolder();
  workFolders.push_back(folder);
  return folder;
}

void WorkFolderOwner::release() {
  // Makes a second call, such as the destructor after an explicit release, do nothing.
  if (released) return;
  released = true;
  std::vector<WorkFolderOwner*>& owners = liveOwners();
  for (auto it = owners.begin(); it != owners.end(); ++it) {
    if (*it == this) {
      owners.erase(it);
      break;
    }
  }
  for (const GrowString& folder : workFolders) removeFolder(folder);
  workFolders.clear();
  // Runs while this owner's lock is still held, so another instance starting now still sees this
  // instance as live.
  if (!qb::otherInstanceHoldsLock(getAppDataFolder(), lockFilePath)) removeFolder(getTempFolder());
  lock->unlock();
}

namespace qb {

GrowString drawWorkFolderName() {
  GrowString name("TEMP_");
  // 26^10 possible names; rand() is not seeded here.
  for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + std::rand() % 26);
  return name;
}

bool otherInstanceHoldsLock(const GrowString& dataFolder, const GrowString& ownLock) {
  const QDir folder(fromUtf8(dataFolder));
  const QString own = QFileInfo(fromUtf8(ownLock)).absoluteFilePath();
  bool held = false;
  for (const QString& name : folder.entryList({QLatin1String(kLockPattern)}, QDir::Files)) {
    const QString path = folder.absoluteFilePath(name);
    if (path == own) continue;
    // Taking the lock succeeds only when its holder has gone (Qt clears a
    // lock whose process is dead); then it is let go again at once.
    QLockFile other(path);
    other.setStaleLockTime(0);
    if (other.tryLock(0)) {
      other.unlock();
    } else if (other.error() == QLockFile::LockFailedError) {
      held = true;
    }
  }
  return held;
}

}  // namespace qb
