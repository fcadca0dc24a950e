#include "interface/panels/LayerDropTarget.h"

#include <QLabel>

#include <algorithm>

#include "document/DocumentLayersManager.h"
#include "document/LayerTree.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/widgets/qtImageButton.h"

namespace {

// Levels below the layer (0 without children). Bounded by the tree's depth,
// which drops keep within a layer path's reach.
int subtreeHeight(const DocumentLayer* layer) {
  int height = 0;
  for (int i = 0; i < layer->children.count; ++i) {
    height = std::max(height, 1 + subtreeHeight(layer->children[i]));
  }
  return height;
}

}  // namespace

LayerDropTarget findLayerDropTarget(const GrowArray<LayerRow>& rows, DocumentLayer* master,
                                    DocumentLayer* dragged, QPoint pointer,
                                    const LayerDropMetrics& metrics) {
  LayerDropTarget result;
  const int step = metrics.indentStep;
  const int upperIndex = findShownRow(rows, pointer - QPoint(0, metrics.rowHeight / 2));
  if (upperIndex < 0) return result;
  result.kind = LayerDropTarget::Refused;
  // Without a current layer in the tree nothing is dragged.
  if (!dragged) return result;

  DocumentLayer* const D = dragged;
  const LayerRow& upper = rows[upperIndex];
  DocumentLayer* const U = upper.layer;
  const int upperDepth = upper.indexPath.count;
  // The row shown next: below a collapsed layer, the first row that is not
  // its descendant (rows are in depth-first order).
  const LayerRow* lower = nullptr;
  if (U->hasChildren() && U->collapsed) {
    for (int j = upperIndex + 1; j < rows.count && !lower; ++j) {
      if (rows[j].indexPath.count <= upperDepth) lower = &rows[j];
    }
  } else if (upperIndex + 1 < rows.count) {
    lower = &rows[upperIndex + 1];
  }
  DocumentLayer* const L = lower ? lower->layer : nullptr;
  const int lowerDepth = lower ? lower->indexPath.count : 0;
  const int nameX = upper.rowWidget->x() + upper.nameLabel->x();
  const int baseWidth = upper.rowWidget->x() + upper.visibilityButton->x() - nameX - 1;

  const bool forcedInto = U == master ||
                          (L && findParentLayer(master, L) == U && findParentLayer(master, D) != U) ||
                          (L == D && lowerDepth == upperDepth);
  bool into = (pointer.x() > nameX + step || forcedInto) && U != D;
  // Already U's first child: the place into U is its own, so the drop goes
  // after U instead.
  const bool afterAtLevel = into && U != master && U->children.count > 0 && U->children[0] == D;
  if (afterAtLevel) into = false;

  int x = nameX;
  int width = baseWidth;
  DocumentLayer* parent = nullptr;
  DocumentLayer* after = nullptr;
  if (into) {
    parent = U;
    after = U;
    x = nameX + step;
    width = baseWidth - step;
  } else {
    int k = 0;
    if (!afterAtLevel && !(lower && lowerDepth >= upperDepth)) {
      // Left of the name the drop climbs out of U's parents, one level per
      // indent step, down to the next row's level (or the top level).
      k = U == D ? 1 : 0;
      x = nameX - step * k;
      width = baseWidth + step * k;
      const int kmax = std::max(lower ? upperDepth - lowerDepth : upperDepth - 1, k);
      while (x > pointer.x() && k < kmax) {
        ++k;
        x -= step;
        width += step;
      }
    }
    const GrowArray<DocumentLayer*> chain = findLayerAncestors(master, U);
    const int n = chain.count;
    if (k >= 1 && k < n) {
      parent = chain[n - 1 - k];
      after = chain[n - k];
    } else {
      parent = U == master ? master : (n > 0 ? chain[n - 1] : nullptr);
      after = U;
    }
  }

  if (!parent || parent == D || after == D || isDescendantOf(D, parent)) return result;
  if (after == parent && parent->children.count > 0 && parent->children[0] == D) return result;
  // Over the middle third of the dragged row.
  const int above = findShownRow(rows, pointer - QPoint(0, metrics.rowHeight / 3));
  const int below = findShownRow(rows, pointer + QPoint(0, metrics.rowHeight / 3));
  if (above >= 0 && above == below && rows[above].layer == D) return result;
  // Deeper than a layer path reaches, undo steps and files could not find
  // the moved layers again.
  const int parentDepth = parent == master ? 0 : getLayerIndexPath(master, parent).count;
  if (parentDepth + 1 + subtreeHeight(D) > DocumentLayersManager::kMaxLayerDepth) return result;

  result.kind = LayerDropTarget::Drop;
  result.parent = parent;
  result.after = after;
  const QRect upperRect = upper.rowWidget->geometry();
  result.indicator = QRect(x, upperRect.y() + upperRect.height() - 3, width, metrics.indicatorHeight);
  return result;
}
