#include "std_core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace qb {
namespace {

// The file that opening path for writing would write: the target of a
// symbolic link, or path itself when it does not exist yet.
std::string resolvedTarget(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target = resolved;
  free(resolved);
  return target;
}

// Creates a fresh file next to target and returns its descriptor, or -1.
int createTemporaryNextTo(const std::string& target, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath =
        target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool FileReplacement::begin(const std::string& path) {
  abandon();
  if (path.empty()) return false;
  const std::string target = resolvedTarget(path);

  std::string temporaryPath;
  const int fd = createTemporaryNextTo(target, temporaryPath);
  if (fd < 0) return false;

  struct stat existing;
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    // Not fatal: the new file then has the default permissions.
    static_cast<void>(fchmod(fd, existing.st_mode & 07777));
  }

  FILE* file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    unlink(temporaryPath.c_str());
    return false;
  }
  file_ = file;
  target_ = target;
  temporaryPath_ = temporaryPath;
  return true;
}

bool FileReplacement::commit() {
  if (!file_) return false;
  FILE* file = file_;
  file_ = nullptr;
  bool ok = std::fflush(file) == 0;
  ok = !std::ferror(file) && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporaryPath_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporaryPath_.c_str());
  return ok;
}

void FileReplacement::abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temporaryPath_.c_str());
}

bool replaceFile(const std::string& path, const std::function<bool(FILE*)>& write) {
  FileReplacement replacement;
  if (!replacement.begin(path)) return false;
  if (!write(replacement.file())) return false;  // the destructor removes the temporary file
  return replacement.commit();
}

}  // namespace qb
