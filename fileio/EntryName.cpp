#include "fileio/EntryName.h"

#include <filesystem>

namespace fs = std::filesystem;

bool isBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string joinFolderAndName(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool pathStaysInside(const std::string& folder, const std::string& path) {
  const fs::path base = fs::path(folder).lexically_normal();
  const fs::path relative = fs::path(path).lexically_normal().lexically_relative(base);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

std::string safeEntryPath(const std::string& folder, const std::string& name) {
  if (!isBareFileName(name)) return std::string();
  std::string path = joinFolderAndName(folder, name);
  if (!pathStaysInside(folder, path)) return std::string();
  return path;
}
