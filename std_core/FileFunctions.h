#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class GrowString;

// A FILE* that is closed when it goes. Closing through it ignores errors:
// where they matter, release() and fclose the stream by hand.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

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

// Removes the path when it exists and is not a folder (a symbolic link is
// removed itself, whatever it points to); does nothing otherwise. Errors are
// ignored.
void removeFileIfNotDirectory(const std::string& path);

// The whole of an open regular file, read from its start wherever the stream
// stood (it is left after what was read). Null, with size untouched, when the
// file is empty or not a regular file; otherwise size is the number of bytes
// read, fewer than the length only when a read failed.
std::unique_ptr<uint8_t[]> readWholeFile(FILE* file, size_t& size);
