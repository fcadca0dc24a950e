#pragma once

#include <string>

#include "std_core/XmlNode.h"

class ImageByteBudget;
class ImageEffect;
class IntImage;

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
// Integers and choice indices are written as exact decimal integers in
// "float" elements, doubles as floats; colour-list
// colours on the 0..255 scale; an image parameter as an "image" element of
// base64 RGBA bytes (passed over when it has no pixels).
void writeEffectElement(const ImageEffect* effect, XmlNode& parent, int frame);

// Appends <image name=key format="rgba8" width=".." height=".." buffer="..">
// to parent: the image as 8-bit RGBA rows from the top, in base64. Nothing
// for an image without pixels.
void writeImageElement(XmlNode& parent, const std::string& key, const IntImage& image);

// A new effect, owned by the caller, from an element written by
// writeEffectElement (its own name is not looked at, so an
// "effectkeyframe" gives an effect whose keyframe 0 holds that keyframe).
// Null, with nothing printed, when "type" is missing, not a number or no
// class's id. The class gets setVersion("version", 1 when absent) before any
// value is stored and upgradeVersion() after; then keyframe 0's enabled flag
// ("enabled", default 1) and the collapsed flag ("collapsed", default 0).
// Values are stored in keyframe 0 by key (unknown keys passed over, a later
// child of a key wins, each store running the parameter's change callback);
// a child of the wrong element kind stores that reader's default. Integers
// and choice indices are clamped into their limits and choice list; a
// malformed "image" child clears the image parameter. "customimage" names a
// layer image file inside `folder` (a bare file name; anything else is
// ignored) copied into every image parameter; an effect without one does
// not read the file. With a budget, its pixel bytes are taken from it as
// readLayerImageFile says and stay taken (a picture that does not fit is not
// stored).
ImageEffect* readEffectElement(const XmlNode& element, const std::string& folder,
                               ImageByteBudget* budget = nullptr);

// The part of readEffectElement after the effect is made (and given its
// version): "customimage", the values by key, upgradeVersion(), the enabled
// and collapsed flags.
void readEffectValues(const XmlNode& element, const std::string& folder, ImageEffect& effect,
                      ImageByteBudget* budget = nullptr);
