#include "std_core/FileFunctions.h"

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
