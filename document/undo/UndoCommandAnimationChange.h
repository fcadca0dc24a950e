#pragma once

#include <cstdint>

#include "document/FrameImageData.h"
#include "document/LayerFrame.h"
#include "document/undo/UndoCommand.h"
#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"

class AppDocument;
class DocumentLayer;

// A snapshot of every layer's frame records and effects and of the current
// frame. The records share their frame images with the layers; finish sets
// apart, per layer, the images only the snapshot references (ownedImages,
// which the step owns) and those only the layer references
// (documentImages). Undo and redo exchange records, effects and the current
// frame with the document and the two image lists with each other.
class UndoCommandAnimationChange : public UndoCommand {
 public:
  GrowArray<DocumentLayer*> layers;  // every layer, the master first
  GrowArray<GrowArray<LayerFrame>> frames;
  GrowArray<GrowArray<ImageEffect*>> effects;  // owned copies
  GrowArray<bool> perFrameImages;
  GrowArray<FrameImageData*> ownedImages;  // owned
  GrowArray<FrameImageData*> documentImages;
  int32_t currentFrame = 0;
  AppDocument* document = nullptr;

  explicit UndoCommandAnimationChange(AppDocument* document);
  ~UndoCommandAnimationChange() override;

  bool finish() override;
  bool undo() override;
  bool redo() override { return undo(); }
};
