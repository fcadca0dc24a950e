#include "std_core/FileFunctions.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <system_error>

#include "std_core/GrowString.h"
#include "std_core/StringFunctions.h"

namespace fs = std::filesystem;

void removeFile(const std::string& path) {
  // remove_all works recursively; an empty path must never reach it.
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove_all(fs::path(path), ignored);
}

void removeFile(const GrowString& path) { removeFile(std::string(path.getCString())); }

void removeFile(const char* path) { removeFile(std::string(path ? path : "")); }

void ensureDirectoryExists(const std::string& path) {
  std::error_code ignored;
  if (fs::is_directory(fs::path(path), ignored)) return;
  const std::string folder = getDirectoryFromPath(path);
  if (folder.empty()) return;
  fs::create_directories(fs::path(folder), ignored);
}

void removeFileIfNotDirectory(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(fs::path(path), error);
  if (error || !fs::exists(status) || fs::is_directory(status)) return;
  fs::remove(fs::path(path), error);
}

std::unique_ptr<uint8_t[]> readWholeFile(FILE* file, size_t& size) {
  // Only a regular file has a length: the end of a folder or a device can
  // lie anywhere. Its length is what seeking to its end would tell.
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(info.st_size)]);
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  size = std::fread(bytes.get(), 1, size_t(info.st_size), file);
  return bytes;
}
