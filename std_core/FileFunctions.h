#pragma once

#include <string>

class GrowString;

// Removes the file or folder (with everything in it) at the path. A symbolic
// link is removed itself, never followed. An empty path is refused; errors are
// ignored.
void removeFile(const std::string& path);
void removeFile(const GrowString& path);
// Raw text would be ambiguous between the two forms above.
void removeFile(const char* path);

// When the path is not an existing folder, creates the folder that
// getDirectoryFromPath names, with every missing parent: so a file path gets
// its folder and a folder path itself. Errors are ignored.
void ensureDirectoryExists(const std::string& path);
