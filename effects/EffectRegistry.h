#pragma once

#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"

// One prototype of each of the 26 effect classes, in a fixed order, each made
// with its keyframe 0 disabled (Mirror's constructor enables its own). Built
// once, on the main thread, by the first call of any function here (main
// calls initEffectRegistry before the application object exists: the Text
// prototype asks for the installed fonts); never changed afterwards. The
// prototypes are deleted at exit.
//
// Stored documents and presets name an effect by its type id; the registry
// turns that id back into an effect of the right class.

// Builds the registry if it is not built yet.
void initEffectRegistry();

// The prototypes, read by index below their count. Read-only: make effects
// from them with makeEffectForStoredType or copyEffect.
const GrowArray<ImageEffect*>& effectRegistry();

// The prototype whose getTypeId() is typeId; null when no class has that id
// (15, ids outside 1..27, anything from a damaged file).
const ImageEffect* findEffectPrototype(int typeId);

// A new effect for a stored effect of that type id and version, owned by the
// caller: a copy of the prototype (copyEffect) given setVersion(storedVersion)
// before any value is filled in, so that classes rebuild or re-flag their
// parameters for older versions. The reader then fills the stored values by
// key, calls upgradeVersion() and sets the enabled and collapsed flags from
// the file. Null for an unknown type id. The version is handed on unchanged,
// however large or negative.
ImageEffect* makeEffectForStoredType(int typeId, int storedVersion);
