#pragma once

#include <QPoint>
#include <QRect>

#include "std_core/GrowArray.h"

class DocumentLayer;
struct LayerRow;

// Where a dragged layer would land for a pointer over the layers panel's rows.
struct LayerDropTarget {
  enum Kind {
    NoUpperRow,  // no row above the pointer's gap: the drag shows nothing
    Refused,     // a place the dragged layer cannot go
    Drop,        // insert into `parent` after `after` (`after` == `parent`: first child)
  };
  Kind kind = NoUpperRow;
  DocumentLayer* parent = nullptr;
  DocumentLayer* after = nullptr;
  QRect indicator;  // row-container coordinates
};

// The row geometry the drop rules read, in row-container coordinates.
struct LayerDropMetrics {
  int rowHeight = 26;
  int indentStep = 13;
  int indicatorHeight = 6;
};

// The drop place for the current layer `dragged` (null: nothing may move)
// with the pointer at `pointer` (row-container coordinates), read from the
// shown rows of the panel. The gap below the row 13 pixels above the pointer
// is the candidate; the pointer's x chooses "into the upper row's layer",
// "after it" or, left of its name, "after one of its ancestors" (one level
// per indent step). Places inside the dragged subtree, the dragged layer's
// own place, the middle third of its row and places that would put a moved
// layer deeper than a layer path can name are refused.
LayerDropTarget findLayerDropTarget(const GrowArray<LayerRow>& rows, DocumentLayer* master,
                                    DocumentLayer* dragged, QPoint pointer,
                                    const LayerDropMetrics& metrics);
