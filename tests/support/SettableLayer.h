#pragma once
// A layer whose answers the test sets, standing where the document model's
// layer goes in an effect's apply record.

#include "effects/DocumentLayerBase.h"

namespace qbtest {

class SettableLayer : public DocumentLayerBase {
 public:
  Float3 origin, size, contentMin, contentMax;

  Float3 getImageOrigin() const override { return origin; }
  Float3 getImageSize() const override { return size; }
  Float3 getContentMin() const override { return contentMin; }
  Float3 getContentMax() const override { return contentMax; }
};

}  // namespace qbtest
