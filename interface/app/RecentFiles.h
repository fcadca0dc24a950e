#pragma once

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

// The list of recently opened or saved projects: full paths, newest first.

// The most entries the list keeps.
constexpr int kMaxRecentFiles = 10;

// Puts path at the front of the list: every equal entry goes, then the
// oldest entries until fewer than kMaxRecentFiles remain, then the path is
// inserted at 0 and every empty entry removed. An empty path therefore adds
// nothing but still drops the oldest of a full list.
void addRecentEntry(GrowArray<GrowString>& list, const GrowString& path);

// The text of a path in the "Open Recent" menu. Paths shorter than 30 bytes
// and paths with fewer than two separators ("/", or "\" when there is no
// "/") are shown whole. Otherwise the first component stays, then
// "<sep>...<sep>", then the path's tail: leading components after the first
// are dropped while the first component and the tail together hold 31 bytes
// or more and the tail still has a separator. "/Users/name/Documents/
// Projects/art/file.qbf" is shown as "/.../Projects/art/file.qbf"; the "..."
// stands even when nothing was dropped.
GrowString recentFileLabel(const GrowString& path);
