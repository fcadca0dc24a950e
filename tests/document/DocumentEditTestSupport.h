#pragma once
// Helpers of the document edit tests: undo round trips and solid layers.

#include <gtest/gtest.h>

#include <string>

#include "document/AppDocument.h"
#include "support/DocumentDump.h"
#include "tests/document/render/RenderTestSupport.h"

namespace qbtest {

// One undo gives `before` back and one redo `after`, twice over.
inline void expectUndoRedo(AppDocument& doc, const std::string& before, const std::string& after) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(doc.history.undo());
    EXPECT_TRUE(sameDump(before, dumpDocument(doc)));
    ASSERT_TRUE(doc.history.redo());
    EXPECT_TRUE(sameDump(after, dumpDocument(doc)));
  }
}

// A document-size bitmap layer of one colour, put in at the top.
inline DocumentLayer* addSolidLayer(AppDocument& doc, const Samples& rgba) {
  DocumentLayer* layer = bitmapLayer(filledImage(doc.width, doc.height, RGBA, D8, rgba), "L");
  doc.addLayer(layer, GrowString("0"));
  return layer;
}

}  // namespace qbtest
