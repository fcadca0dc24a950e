// The folder archive reader: whatever the records say, everything unpacked
// lies inside the target folder and nothing is a link; what was unpacked
// packs again, and that archive unpacks to the same files.
#include <filesystem>
#include <map>
#include <string>

#include "fileio/FolderArchive.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

// Every regular file under root by its relative path, with its bytes; none
// when root is missing (an archive without records makes no folder). Checks
// on the way that nothing is a link or something other than a file or folder.
std::map<std::string, std::string> listTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status();
    QB_FUZZ_CHECK(!fs::is_symlink(status));
    QB_FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
    if (fs::is_regular_file(status))
      files[fs::relative(it->path(), root).string()] = qbfuzz::fileBytes(it->path().string());
  }
  QB_FUZZ_CHECK(!ec);
  return files;
}

// The files a pack keeps: empty files and ".DS_Store" are left out.
std::map<std::string, std::string> packable(std::map<std::string, std::string> files) {
  for (auto it = files.begin(); it != files.end();) {
    if (it->second.empty() || fs::path(it->first).filename() == ".DS_Store")
      it = files.erase(it);
    else
      ++it;
  }
  return files;
}

}  // namespace

QB_FUZZ_HARNESS(archive) {
  const fs::path archive = qbfuzz::scratchFile("in.zpk", data, size);
  const fs::path work = archive.parent_path() / "work";
  const fs::path first = work / "first";
  const fs::path second = work / "second";
  fs::remove_all(work);
  fs::create_directories(work);

  unpackFolderArchive(archive.string(), first.string());
  // Only the target folder may have appeared next to the archive.
  for (const fs::directory_entry& entry : fs::directory_iterator(work))
    QB_FUZZ_CHECK(entry.path() == first);
  for (const fs::directory_entry& entry : fs::directory_iterator(archive.parent_path()))
    QB_FUZZ_CHECK(entry.path() == archive || entry.path() == work);
  if (!fs::exists(first)) return;

  const std::map<std::string, std::string> unpacked = packable(listTree(first));
  const fs::path repacked = work / "again.zpk";
  QB_FUZZ_CHECK(packFolderArchive(first.string(), repacked.string()));
  unpackFolderArchive(repacked.string(), second.string());
  QB_FUZZ_CHECK(packable(listTree(second)) == unpacked);
  fs::remove_all(work);
}
