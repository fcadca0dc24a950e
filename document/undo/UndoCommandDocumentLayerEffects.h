#pragma once

#include "document/undo/UndoCommand.h"
#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class AppDocument;

// A layer's effect list, opacity and its mask-to-parent and
// effects-to-children switches, exchanged with the layer's on every undo and
// redo. The layer is looked up by path each time.
class UndoCommandDocumentLayerEffects : public UndoCommand {
 public:
  GrowString layerPath;
  AppDocument* document = nullptr;
  GrowArray<ImageEffect*> effects;  // owned
  bool parentMasked = false;
  bool fxToChildren = true;
  float opacity = 1.0f;

  // Copies of the effects and the values of the layer at the path; nothing
  // when there is no layer there.
  UndoCommandDocumentLayerEffects(const GrowString& path, AppDocument* document);
  ~UndoCommandDocumentLayerEffects() override;

  bool finish() override { return true; }
  // Nothing when no layer is at the path, or when there was none when the
  // step was made (the step holds nothing to give). The layer becomes
  // current; the opacity it gets is clamped to 0..1.
  bool undo() override;
  bool redo() override { return undo(); }

 private:
  bool captured_ = false;
};
