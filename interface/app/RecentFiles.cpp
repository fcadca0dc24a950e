/*
 * Keeps the recent-projects list and shortens long paths for its menu; addRecentEntry edits the
 * list in place, while recentFileLabel only reads the path it is given.
 */
#include "interface/app/RecentFiles.h"

#include <string>

void addRecentEntry(GrowArray<GrowString>& list, const GrowString& path) {
  // Equal entries go first, so re-adding a path already in a full list moves it to the front and
  // costs no other entry.
  list.removeAll(path);
  while (list.count >= kMaxRecentFiles) list.removeAt(list.count - 1);
  list.insert(0, path);
  list.removeAll(GrowString(""));
}

GrowString recentFileLabel(const GrowString& path) {
  const std::string whole = path.getCString();
  if (whole.size() < 30) return path;
  const char separator = whole.find('/') != std::string::npos ? '/' : '\\';
  const size_t first = whole.find(separator);
  if (first == std::string::npos || whole.find(separator, first + 1) == std::string::npos)
    return path;
  const std::string head = whole.substr(0, first);
  std::string rest = whole.substr(first + 1);
  // Each pass drops one leading component of the tail; a tail with no separator left is kept whole
  // however long, so the label can still be 31 bytes or more.
  while (head.size() + rest.size() >= 31 && !rest.empty()) {
    const size_t next = rest.find(separator);
    if (next == std::string::npos) break;
    rest.erase(0, next + 1);
  }
  const std::string sep(1, separator);
  return GrowString((head + sep + "..." + sep + rest).c_str());
}
