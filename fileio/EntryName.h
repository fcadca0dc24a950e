#pragma once

#include <string>

// Names of files inside a work folder. Names read from a file (archive
// entries, layer images named by a document) come from other people: only a
// bare name may be joined to a folder.

// True for a name that stays in the folder it is joined to: not empty, not
// "." or "..", and free of '/', '\\' (which the path helpers turn into '/')
// and NUL.
bool isBareFileName(const std::string& name);

// folder + "/" + name, with no second '/' when the folder already ends in one.
std::string joinFolderAndName(const std::string& folder, const std::string& name);

// True when path, taken lexically (no link is followed), names something
// strictly inside folder.
bool pathStaysInside(const std::string& folder, const std::string& path);

// The path of the bare name inside folder, or empty when the name is not bare
// or the joined path would leave the folder.
std::string safeEntryPath(const std::string& folder, const std::string& name);
