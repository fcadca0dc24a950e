#pragma once

#include <string>
#include <vector>

#include "std_core/IntImage.h"
#include "std_core/XmlNode.h"

// The layer-effect presets the program ships with. Their files under
// resources/presets/ are made from this table by the quillbeam_make_presets
// tool (and a test checks that they still match it):
//
//   quillbeam_make_presets resources/presets

// The file names of the presets, in the table's order.
std::vector<std::string> builtInEffectPresetNames();

// The top-level "document" element of the preset of that file name (an
// empty element named "" for a name not in the table).
XmlNode builtInEffectPresetDocument(const std::string& fileName);

// The 16 x 16 brick patterns of the dither presets: 8-bit RGBA, each pixel
// opaque black or fully transparent.
IntImage brickPattern(bool large);

// Writes every preset file into folder (made when missing). False when one
// could not be written.
bool writeBuiltInEffectPresets(const std::string& folder);
