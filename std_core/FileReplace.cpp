#include "std_core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

// Creates a fresh, empty file ".<name>.<random>.partial.<ext>" in target's
// folder and returns true with its path in temporaryPath.
bool reservePartialNextTo(const std::string& target, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  if (name.empty()) return false;
  const size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || dot + 1 == name.size() ? std::string() : name.substr(dot);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Unpredictable enough to make a clash rare; O_EXCL settles the rest.
    const uint64_t tag =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
            2654435761u ^
        (static_cast<uint64_t>(getpid()) << 20) ^ counter.fetch_add(1);
    temporaryPath = folder + "." + name + "." + std::to_string(tag) + ".partial" + extension;
    const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool PathReplacement::begin(const std::string& path) {
  abandon();
  if (path.empty()) return false;
  const std::string target = resolvedTarget(path);
  std::string temporaryPath;
  if (!reservePartialNextTo(target, temporaryPath)) return false;
  target_ = target;
  temporaryPath_ = temporaryPath;
  return true;
}

bool PathReplacement::commit() {
  if (temporaryPath_.empty()) return false;
  const std::string temporaryPath = temporaryPath_;
  temporaryPath_.clear();
  struct stat written;
  bool ok = lstat(temporaryPath.c_str(), &written) == 0 && S_ISREG(written.st_mode);
  struct stat existing;
  if (ok && stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    // Not fatal: the new file then has the default permissions.
    static_cast<void>(chmod(temporaryPath.c_str(), existing.st_mode & 07777));
  }
  if (ok) ok = std::rename(temporaryPath.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporaryPath.c_str());
  return ok;
}

void PathReplacement::abandon() {
  if (temporaryPath_.empty()) return;
  unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

bool replaceFileAtPath(const std::string& path,
                       const std::function<bool(const std::string& temporaryPath)>& write) {
  PathReplacement replacement;
  if (!replacement.begin(path)) return false;
  if (!write(replacement.temporaryPath())) return false;  // the destructor cleans up
  return replacement.commit();
}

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
