#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace qb {

// Replaces the file at path with what write puts into the FILE* it is given,
// without ever leaving a partly written file behind: the text goes to a new
// file in the same folder, which is flushed, synced and closed, and only then
// renamed over path. When path is a symbolic link the file it points to is
// replaced. An existing file keeps its permission bits; a new one gets the
// usual 0666 less the umask. False, with the old file untouched and the
// temporary file removed, when the file cannot be made, write returns false,
// or any write, flush, sync, close or the rename fails.
bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write);

// The same replacement for a file written piece by piece over a longer time
// (an export of many frames): begin() makes the temporary file, file() takes
// the writes, commit() finishes it and renames it over the path. Dropping the
// object, or abandon(), before a successful commit removes the temporary file
// and leaves the old one untouched.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  // Abandons any earlier file; false when the temporary file cannot be made.
  bool begin(const std::string& path);
  // The open temporary file; null before begin() and after commit or abandon.
  FILE* file() const { return file_; }
  // Flushes, syncs, closes and renames; false, with the temporary file
  // removed, when any of them or an earlier write failed, or nothing is open.
  bool commit();
  void abandon();

 private:
  FILE* file_ = nullptr;
  std::string target_;
  std::string temporaryPath_;
};

// The same rule for writers that take a path rather than a FILE* (image and
// movie encoders): begin() reserves a temporary sibling of the target, named
// ".<name>.<random>.partial.<ext>" so that a writer choosing the file type by
// extension still sees the target's; the writer writes that path; commit()
// renames it over the target. Dropping the object, or abandon(), before a
// successful commit removes the temporary file (whatever the writer left
// there) and leaves the old file untouched.
class PathReplacement {
 public:
  PathReplacement() = default;
  PathReplacement(const PathReplacement&) = delete;
  PathReplacement& operator=(const PathReplacement&) = delete;
  ~PathReplacement() { abandon(); }

  // Abandons any earlier file; false when the folder does not take the
  // temporary file (missing, not writable) or the path names no file.
  bool begin(const std::string& path);
  // The path the writer writes; empty before begin() and after commit or
  // abandon.
  const std::string& temporaryPath() const { return temporaryPath_; }
  // Gives the written file an existing target's permission bits and renames
  // it over the target; false, with the temporary file removed, when nothing
  // was begun, the writer left no regular file, or the rename fails.
  bool commit();
  void abandon();

 private:
  std::string target_;
  std::string temporaryPath_;
};

// Replaces the file at path with what write puts at the path it is given,
// through a PathReplacement: false, with the old file untouched and nothing
// left behind, when the temporary file cannot be made, write returns false or
// the rename fails.
bool replaceFileAtPath(const std::string& path,
                       const std::function<bool(const std::string& temporaryPath)>& write);

}  // namespace qb
