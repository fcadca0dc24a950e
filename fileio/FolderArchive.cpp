#include "fileio/FolderArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "fileio/EntryName.h"
#include "std_core/FileFunctions.h"
#include "std_core/FileReplace.h"
#include "std_core/LittleEndian.h"
#include "std_core/StringFunctions.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTag[4] = {'F', 'I', 'L', 'E'};
constexpr char kNestedExtension[] = "zpk";
constexpr size_t kBlockSize = 64 * 1024;
// The longest name a Linux file system stores (NAME_MAX).
constexpr uint32_t kMaxNameLength = 255;
// Nested archives deeper than this are removed without being expanded.
constexpr int kMaxNesting = 32;
constexpr uint64_t kMaxStoredLength = UINT32_MAX;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// read() without giving up on a signal; -1 on an error, 0 at the end.
ssize_t readSome(int fd, uint8_t* buffer, size_t count) {
  for (;;) {
    const ssize_t got = read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t put = write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= size_t(put);
  }
  return true;
}

std::string withoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// --- Packing ---------------------------------------------------------------

enum class EntryKind { Folder, RegularFile };

// The names of the folder's entries of one kind, in listing order. The kind
// is the entry's own (a link is a link, whatever it points to). False when
// the folder cannot be listed.
bool listEntries(const std::string& folder, EntryKind kind, std::vector<std::string>& names) {
  std::error_code error;
  fs::directory_iterator it(fs::path(folder), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (statusError) continue;
    const std::string name = it->path().filename().string();
    if (kind == EntryKind::Folder ? fs::is_directory(status)
                                  : fs::is_regular_file(status) && name != ".DS_Store")
      names.push_back(name);
  }
  return !error;
}

// Appends one record per non-empty file to out. The data length is written
// as 0 first and patched once the bytes are copied, so no size is needed in
// advance; the size is checked all the same, since a file of 4 GiB or more
// would wrap the 32-bit length and corrupt every later record.
bool writeRecords(const std::string& folder, const std::vector<std::string>& names, FILE* out) {
  std::vector<uint8_t> buffer(kBlockSize);
  for (const std::string& name : names) {
    Descriptor in(open(joinFolderAndName(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (in.get() < 0 || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (uint64_t(info.st_size) > kMaxStoredLength) return false;
    ssize_t got = readSome(in.get(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) continue;  // empty files are not stored

    std::string head(kTag, sizeof kTag);
    uint8_t word[4];
    qb::putUint32LE(word, uint32_t(name.size()));
    head.append(reinterpret_cast<const char*>(word), 4).append(name);
    const off_t recordAt = ftello(out);
    if (recordAt < 0) return false;
    const off_t lengthAt = recordAt + off_t(head.size());
    qb::putUint32LE(word, 0);
    head.append(reinterpret_cast<const char*>(word), 4);
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size()) return false;

    uint64_t length = 0;
    while (got > 0) {
      length += uint64_t(got);
      if (length > kMaxStoredLength) return false;
      if (std::fwrite(buffer.data(), 1, size_t(got), out) != size_t(got)) return false;
      got = readSome(in.get(), buffer.data(), buffer.size());
    }
    if (got < 0) return false;
    qb::putUint32LE(word, uint32_t(length));
    if (fseeko(out, lengthAt, SEEK_SET) != 0 || std::fwrite(word, 1, 4, out) != 4 ||
        fseeko(out, 0, SEEK_END) != 0)
      return false;
  }
  return true;
}

// A nested archive is a passing file of the folder being packed: written in
// place, never through a link.
bool writeNestedArchive(const std::string& path, const std::function<bool(FILE*)>& write) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  UniqueFile out(fdopen(fd, "wb"));
  if (!out) {
    close(fd);
    return false;
  }
  bool ok = write(out.get());
  ok = std::fflush(out.get()) == 0 && ok;
  ok = !std::ferror(out.get()) && ok;
  return std::fclose(out.release()) == 0 && ok;
}

bool pack(const std::string& folder, const std::string& archivePath, bool atomic) {
  std::vector<std::string> subfolders;
  if (!listEntries(folder, EntryKind::Folder, subfolders)) return false;

  bool ok = true;
  std::vector<std::string> nested;
  for (const std::string& name : subfolders) {
    nested.push_back(joinFolderAndName(folder, name + "." + kNestedExtension));
    if (!pack(joinFolderAndName(folder, name), nested.back(), false)) {
      ok = false;
      break;
    }
  }
  std::vector<std::string> files;
  if (ok) ok = listEntries(folder, EntryKind::RegularFile, files);
  if (ok) {
    const auto write = [&](FILE* out) { return writeRecords(folder, files, out); };
    ok = atomic ? qb::replaceFile(archivePath, write) : writeNestedArchive(archivePath, write);
  }
  // The folder is left as it was, whatever happened.
  for (const std::string& path : nested) removeFileIfNotDirectory(path);
  return ok;
}

// --- Unpacking -------------------------------------------------------------

// The archive being read, with the count of bytes it has left.
class ArchiveReader {
 public:
  // Only a regular file is read: its length bounds every length it holds.
  bool open(const std::string& path, bool followLink) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return false;
    }
    file_.reset(fdopen(fd, "rb"));
    if (!file_) {
      close(fd);
      return false;
    }
    left_ = uint64_t(info.st_size);
    return true;
  }

  uint64_t left() const { return left_; }

  // Up to count bytes; fewer only at the end.
  size_t readSome(void* buffer, size_t count) {
    const size_t wanted = size_t(std::min<uint64_t>(count, left_));
    const size_t got = std::fread(buffer, 1, wanted, file_.get());
    left_ = got < wanted ? 0 : left_ - got;
    return got;
  }

  bool readExactly(void* buffer, size_t count) { return readSome(buffer, count) == count; }

  bool readUint32(uint32_t& value) {
    uint8_t bytes[4];
    if (!readExactly(bytes, 4)) return false;
    value = qb::getUint32LE(bytes);
    return true;
  }

  void skip(uint64_t count) {
    count = std::min(count, left_);
    if (fseeko(file_.get(), off_t(count), SEEK_CUR) != 0) count = left_;
    left_ -= count;
  }

 private:
  UniqueFile file_;
  uint64_t left_ = 0;
};

// Creates the folder that is to hold the entries, with its parents, and
// checks that it is a real folder: entries are never written through a link.
bool prepareFolder(const std::string& folder) {
  std::error_code ignored;
  fs::create_directories(fs::path(folder), ignored);
  struct stat info;
  return lstat(withoutTrailingSlashes(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates or truncates the entry file; -1 when it cannot be made, also when a
// link, a folder or anything but a regular file is in the way.
int createEntryFile(const std::string& path) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info;
  // Truncating an empty file is no mere no-op: it makes ext4 write the file
  // back when it is closed.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (info.st_size > 0 && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

struct NestedArchive {
  std::string path;       // the ".zpk" entry
  std::string subfolder;  // where it expands; empty when its name would leave the folder
};

// True when every byte of the archive, and of the nested archives expanded
// from it, belonged to a whole record.
bool unpack(const std::string& archivePath, const std::string& folder, int depth) {
  ArchiveReader archive;
  if (!archive.open(archivePath, depth == 0)) return false;

  bool whole = true;
  enum class FolderState { NotYet, Ready, Unusable } folderState = FolderState::NotYet;
  std::vector<NestedArchive> nested;
  std::vector<uint8_t> buffer(kBlockSize);
  for (;;) {
    char tag[4];
    const size_t tagBytes = archive.readSome(tag, 4);
    if (tagBytes < 4) {
      // Only an end between two records is a clean one.
      whole = whole && tagBytes == 0;
      break;
    }
    if (std::memcmp(tag, kTag, 4) != 0) {
      whole = false;
      continue;  // resynchronise in steps of 4 bytes
    }

    uint32_t nameLength = 0;
    if (!archive.readUint32(nameLength) || nameLength > archive.left()) {
      whole = false;
      break;
    }
    // A name too long for any file system is not read into memory.
    std::string name;
    if (nameLength <= kMaxNameLength) {
      name.resize(nameLength);
      archive.readExactly(name.data(), nameLength);
    } else {
      archive.skip(nameLength);
    }
    uint32_t dataLength = 0;
    // A length cut short leaves an empty file: only the name survived.
    if (!archive.readUint32(dataLength)) {
      dataLength = 0;
      whole = false;
    }
    // The data is cut: the file keeps the bytes that are there.
    if (dataLength > archive.left()) whole = false;

    const std::string path =
        nameLength <= kMaxNameLength ? safeEntryPath(folder, name) : std::string();
    if (!path.empty() && folderState == FolderState::NotYet)
      folderState = prepareFolder(folder) ? FolderState::Ready : FolderState::Unusable;
    const int fd = !path.empty() && folderState == FolderState::Ready ? createEntryFile(path) : -1;
    if (fd < 0) {
      archive.skip(dataLength);
      continue;
    }
    {
      Descriptor out(fd);
      bool writing = true;
      for (uint64_t remaining = dataLength; remaining > 0;) {
        const size_t got =
            archive.readSome(buffer.data(), size_t(std::min<uint64_t>(remaining, kBlockSize)));
        if (got == 0) break;
        // A failed write still passes over the rest of the data.
        writing = writing && writeAll(out.get(), buffer.data(), got);
        remaining -= got;
      }
    }
    // Remembered by their exact extension; "x.zpk" expands into "x". A name
    // whose folder would not be bare (".zpk", "...zpk") is only removed.
    if (getFileExtension(name) == kNestedExtension)
      nested.push_back({path, safeEntryPath(folder, name.substr(0, name.rfind('.')))});
  }
  archive = ArchiveReader();

  for (const NestedArchive& entry : nested) {
    if (!entry.subfolder.empty() && depth < kMaxNesting)
      whole = unpack(entry.path, entry.subfolder, depth + 1) && whole;
    removeFileIfNotDirectory(entry.path);
  }
  return whole;
}

}  // namespace

bool packFolderArchive(const std::string& folder, const std::string& archivePath) {
  return pack(withoutTrailingSlashes(folder), archivePath, true);
}

bool unpackFolderArchive(const std::string& archivePath, const std::string& folder) {
  return unpack(archivePath, withoutTrailingSlashes(folder), 0);
}
