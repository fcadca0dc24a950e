#pragma once

#include <string>

#include "std_core/XmlNode.h"

class ImageEffect;

// One keyframe of one layer effect as an XML element, shared by documents and
// layer-effect presets:
//
//   <effect enabled="1" type="3" name="Outline" version="1" keyframe="0" collapsed="0">
//     one value element (fileio/ValueElements.h) per parameter, named by its key
//   </effect>
//
// "effectkeyframe" in place of "effect" for a keyframe after frame 0. Effects
// that keep their settings in plain fields (Restrict Color Palette Legacy,
// Particles, Text) write those fields under fixed keys instead, the same in
// every element of the effect.

// Appends the element for the keyframe in force at `frame` to parent: named
// "effect" when frame < 1, else "effectkeyframe"; "keyframe" holds `frame`.
// Integers, choice indices and doubles are written as floats; colour-list
// colours on the 0..255 scale; an image parameter as an "image" element of
// base64 RGBA bytes (passed over when it has no pixels).
void writeEffectElement(const ImageEffect* effect, XmlNode& parent, int frame);
