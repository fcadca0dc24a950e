/*
 * Keeps one heap-allocated prototype per effect class in a lazily built static registry, and makes
 * effects for stored type ids by copying the matching prototype. The first call of registry(),
 * through any of the four functions below, constructs the prototypes in a fixed order; later calls
 * read the same const list. A lookup compares each prototype's getTypeId() with the stored id, and
 * makeEffectForStoredType copies the found prototype with copyEffect and then hands it the stored
 * version.
 */
#include "effects/EffectRegistry.h"

#include "effects/ImageEffect9Slice.h"
#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectAnimateTransform.h"
#include "effects/ImageEffectAutoColor2.h"
#include "effects/ImageEffectAutoColorLegacy.h"
#include "effects/ImageEffectAutoGradation.h"
#include "effects/ImageEffectAutoshade.h"
#include "effects/ImageEffectColorAdjustments.h"
#include "effects/ImageEffectColorKey.h"
#include "effects/ImageEffectColorize.h"
#include "effects/ImageEffectDither2.h"
#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectGradient.h"
#include "effects/ImageEffectGroundShadow.h"
#include "effects/ImageEffectMirror.h"
#include "effects/ImageEffectNoise.h"
#include "effects/ImageEffectOutline.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRemapColorMulti.h"
#include "effects/ImageEffectRemapColorSingleLegacy.h"
#include "effects/ImageEffectRemapPalette.h"
#include "effects/ImageEffectRepeat.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectRestrictPaletteToleranceLegacy.h"
#include "effects/ImageEffectShadow.h"
#include "effects/ImageEffectText.h"

namespace {

// Owns the prototypes. A function-local static: static initialisers of other
// files may not have run before main (the installed-font list the Text
// prototype reads is itself a function-local static, built during this
// constructor and so destroyed after this destructor).
struct Registry {
  // Owned pointers, each allocated with new in the constructor and deleted only by the destructor.
  GrowArray<ImageEffect*> prototypes;

  // Each class is constructed with false, and its position in this sequence is its index in
  // prototypes.
  Registry() {
    // The order is part of what the panels and the tests rely on.
    prototypes.add(new ImageEffectAutoColor2(false));
    prototypes.add(new ImageEffectAutoGradation(false));
    prototypes.add(new ImageEffectAlphaFullOrNone(false));
    prototypes.add(new ImageEffectAnimateTransform(false));
    prototypes.add(new ImageEffectAutoshade(false));
    prototypes.add(new ImageEffectColorAdjustments(false));
    prototypes.add(new ImageEffectColorKey(false));
    prototypes.add(new ImageEffectColorize(false));
    prototypes.add(new ImageEffectDither2(false));
    prototypes.add(new ImageEffectShadow(false));
    prototypes.add(new ImageEffectGlow(false));
    prototypes.add(new ImageEffectGradient(false));
    prototypes.add(new ImageEffectGroundShadow(false));
    prototypes.add(new ImageEffectMirror(false));
    prototypes.add(new ImageEffect9Slice(false));
    prototypes.add(new ImageEffectNoise(false));
    prototypes.add(new ImageEffectOutline(false));
    prototypes.add(new ImageEffectParticles(false));
    prototypes.add(new ImageEffectRemapColorMulti(false));
    prototypes.add(new ImageEffectRemapPalette(false));
    prototypes.add(new ImageEffectRepeat(false));
    prototypes.add(new ImageEffectText(false));
    // The legacy classes come after the current ones; they have prototypes so that stored type ids
    // naming them still resolve.
    prototypes.add(new ImageEffectAutoColorLegacy(false));
    prototypes.add(new ImageEffectRemapColorSingleLegacy(false));
    prototypes.add(new ImageEffectRestrictPaletteLegacy(false));
    prototypes.add(new ImageEffectRestrictPaletteToleranceLegacy(false));
  }

  ~Registry() {
    // Copying is deleted below, so no second Registry can delete these same pointers.
    for (int i = 0; i < prototypes.count; ++i) delete prototypes[i];
  }

  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
};

// Constructed on the first call and destroyed at program exit, in reverse order of construction
// relative to other function-local statics.
const Registry& registry() {
  static const Registry instance;
  return instance;
}

}  // namespace

// The reference is discarded; the call only forces construction at a moment main chooses.
void initEffectRegistry() { registry(); }

// The reference stays valid until the registry is destroyed at exit.
const GrowArray<ImageEffect*>& effectRegistry() { return registry().prototypes; }

const ImageEffect* findEffectPrototype(int typeId) {
  const GrowArray<ImageEffect*>& prototypes = effectRegistry();
  const ImageEffect* found = nullptr;
  // The whole list is walked; type ids are unique, so at most one matches.
  for (int i = 0; i < prototypes.count; ++i)
    if (prototypes[i]->getTypeId() == typeId) found = prototypes[i];
  // Null when no prototype matched; with duplicate ids the last one in the list would win.
  return found;
}

ImageEffect* makeEffectForStoredType(int typeId, int storedVersion) {
  const ImageEffect* prototype = findEffectPrototype(typeId);
  // Unknown ids stop here, before anything is allocated.
  if (!prototype) return nullptr;
  ImageEffect* effect = copyEffect(*prototype);
  // The copy already holds the prototype's default keyframes, version and collapsed flag; the
  // stored version overrides the version so that the class can rebuild or re-flag its parameters
  // before values are read in.
  effect->setVersion(storedVersion);
  return effect;
}
