#pragma once

#include <string>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

// The extensions (without the dot, lower case) of the files the window opens,
// each list fresh on every call.
// Project files, both read the same way; the first is the one saving writes.
GrowArray<GrowString> getDocumentExtensions();  // "qbf", "vqd"
// Raster images.
GrowArray<GrowString> getImageExtensions();  // "jpg", "jpeg", "png", "tif", "tiff", "gif"
// Vector images.
GrowArray<GrowString> getSvgExtensions();  // "svg"

// What a path names, by its extension: the text after the last "." anywhere
// in the path (so a dotted folder above an extensionless file gives a text
// that matches nothing), compared without regard to case.
enum class OpenedFileKind { Unknown, Project, Image, Gif, Svg };
OpenedFileKind openedFileKind(const std::string& path);

// True when the list holds the extension, compared without regard to case.
bool extensionListHolds(const GrowArray<GrowString>& list, const std::string& extension);
