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

}  // namespace qb
