#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/XmlNode.h"

class ImageEffect;

// A layer-effect preset (".qbfx"): the effect stack of one layer without any
// pixels, as a folder archive whose only record is "Document.xml":
//
//   <document version="7">
//     <layereffects>
//       one <effect ...> per effect, in the layer's order, keyframe "0"
//     </layereffects>
//   </document>

// The top-level element of a preset's "Document.xml": each effect written by
// writeEffectElement for frame 0 (the values in force at frame 0).
XmlNode effectPresetDocument(const GrowArray<ImageEffect*>& effects, int formatVersion);

// Saves the elements as "Document.xml" in workFolder (which must hold nothing
// else) and, only when that worked, packs workFolder into the archive at
// path. False when either step fails; the file at path is then as it was.
bool writeEffectPresetArchive(const std::vector<XmlNode>& elements, const std::string& workFolder,
                              const std::string& path);

// The effects of a preset's top-level elements, read leniently: the first
// top-level "document" (its version not looked at), its first
// "layereffects", and in that every child named exactly "effect", read by
// readEffectElement with images named in it taken from folder (and, with a
// budget, from it). Elements of unknown types are dropped; the rest keep
// their file order.
std::vector<std::unique_ptr<ImageEffect>> readEffectPresetElements(
    const std::vector<XmlNode>& elements, const std::string& folder,
    ImageByteBudget* budget = nullptr);

// Unpacks the preset at path into workFolder and reads its "Document.xml".
// The pictures its effects name are held within imageByteBudget bytes, as a
// project's images are (readDocumentFile): each effect that keeps one counts
// its pixels, the same file named by several effects once for each. Empty
// when the file cannot be unpacked or read, holds no effect of a known type,
// or its pictures do not fit the budget.
std::vector<std::unique_ptr<ImageEffect>> readEffectPresetFile(
    const std::string& path, const std::string& workFolder,
    uint64_t imageByteBudget = defaultImageByteBudget());

// One preset listed in a presets folder: its file name and its label.
struct EffectPresetEntry {
  std::string fileName;
  std::string label;  // the file name before its last "."
};

// The presets directly in folder: entries of any kind whose names are not
// empty, do not begin with "." and end in the extension "qbfx" (case
// included), in ascending byte order of the names. Empty when the folder
// cannot be listed.
std::vector<EffectPresetEntry> listEffectPresets(const std::string& folder);
