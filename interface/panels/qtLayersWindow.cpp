/*
 * Shows the document's layer tree as a scrolling list of rows, one per layer, with a bar of add,
 * duplicate and delete buttons below it. rebuildRows matches the row records to the tree,
 * updateRowLabels and updateRowStates fill them in, and layoutWidgets places them, hiding rows
 * under collapsed layers. Mouse handlers share pressPos, rowDragArmed and the pending-drop trio: a
 * press selects and arms, each move recomputes the drop target, and the release performs the move
 * as one undo command. Every tree edit ends in rebuildRows and layoutWidgets, followed by
 * layerChanged and changedDrawing so the owner can refresh the other panels.
 */
#include "interface/panels/qtLayersWindow.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "document/undo/LayerUndoRecording.h"
#include "document/undo/UndoCommandReorderLayers.h"
#include "interface/panels/LayerDropTarget.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtCustomScrollArea.h"
#include "interface/widgets/qtImageButton.h"

namespace {

// The vertical distance a press must travel before a drag starts.
constexpr int kDragThreshold = 5;

// The pixel extent is size minus origin, truncated to int: a size of (1920, 1080) at origin (0, 0)
// reads "1920x1080". Layer types other than bitmap and vector get an empty label.
QString sizeText(const DocumentLayer* layer) {
  switch (layer->getLayerType()) {
    case DocumentLayer::TYPE_BITMAP: {
      const Float3 size = layer->getImageSize();
      const Float3 origin = layer->getImageOrigin();
      return QString::number(static_cast<int>(size.x - origin.x)) + QLatin1Char('x') +
             QString::number(static_cast<int>(size.y - origin.y));
    }
    case DocumentLayer::TYPE_VECTOR:
      return QStringLiteral("Vector");
    default:
      return QString();
  }
}

// Sets a toggle's state without a signal; the other members of its group
// take the opposite state.
void setToggleDown(qtImageButton* button, bool down) {
  // For example, setting a grouped button down (1) sets every other member of its group up (0).
  // Only buttons whose state differs are repainted.
  const int value = down ? 1 : 0;
  for (int i = 0; i < button->group.count; ++i) {
    qtImageButton* member = button->group[i];
    if (member != button && member->down != 1 - value) {
      member->down = 1 - value;
      member->update();
    }
  }
  if (button->down != value) {
    button->down = value;
    button->update();
  }
}

// Image paths are built from the name: "copy" uses ":/img/button_layer_copy_up.png" and
// ":/img/button_layer_copy_down.png".
qtImageButton* createBarButton(QWidget* parent, const char* name, const char* tooltip) {
  const QString base = QStringLiteral(":/img/button_layer_") + QLatin1String(name);
  auto* button = new qtImageButton(parent, base + QStringLiteral("_up.png"),
                                   base + QStringLiteral("_down.png"), true, 0);
  button->setToolTip(QString::fromUtf8(tooltip));
  return button;
}

}  // namespace

qtLayersWindow::qtLayersWindow(QWidget* parent)
    : QWidget(parent),
      currentRowStyle(QStringLiteral("background-color:rgba(79, 156, 204, 255);border-radius:2px")),
      ancestorRowStyle(QStringLiteral("background-color:rgba(79, 156, 204, 75);border-radius:2px")),
      rowStyle(QStringLiteral("background:none;border-image:url(:/img/layer_editor_layer_bg.png) "
                              "8 8 8 8;border:4px transparent;")),
      labelStyle(QStringLiteral("background:none;border-image:none;")),
      dropIndicatorStyle(QStringLiteral("background-color:rgba(255, 255, 255, 255);border-radius:2px")),
      buttonBarStyle(QStringLiteral("background-color:rgba(48, 48, 48, 255);border-radius:3px;")) {
  scrollHolder = new QWidget(this);
  scrollHolder->setStyleSheet(sharedStyleStrings[0]);
  // The scroll area covers the panel except the button bar; its viewport resizes call back into
  // layoutWidgets so the rows follow the new width.
  scrollArea = new qtCustomScrollArea(scrollHolder);
  scrollArea->setFrameShape(QFrame::NoFrame);
  connect(scrollArea, &qtCustomScrollArea::resizedViewport, this,
          &qtLayersWindow::scrollAreaAdjustedSize);
  // Created without a parent: setWidget hands it to the scroll area, which then owns it and
  // scrolls it.
  rowContainer = new QWidget();
  scrollArea->setWidget(rowContainer);
  scrollArea->setWidgetResizable(true);

  // The rename field lives in the row container, so it scrolls with the row it covers. Return
  // commits the name, and editingFinished (which Qt also emits on focus loss) closes the field.
  renameEdit = new QLineEdit(QString(), rowContainer);
  renameEdit->setStyleSheet(sharedStyleStrings[3]);
  renameEdit->setTextMargins(2, 0, 2, 0);
  renameEdit->hide();
  connect(renameEdit, &QLineEdit::returnPressed, this, &qtLayersWindow::lineEditReturnPressed);
  connect(renameEdit, &QLineEdit::editingFinished, this, &qtLayersWindow::abortLineEdit);

  buttonBar = new QWidget(this);
  buttonBar->setStyleSheet(buttonBarStyle);
  duplicateButton = createBarButton(this, "copy", "Duplicate the selected layer.");
  deleteButton = createBarButton(this, "delete", "Delete the selected layer.");
  addHiLayerButton = createBarButton(
      this, "add", "Add a new image layer at the highest document resolution.");
  addLowLayerButton = createBarButton(
      this, "add_px", "Add a new image layer at the current pixelized resolution.");
  addVecLayerButton = createBarButton(this, "add_vec", "Add a new vector layer.");
  connect(duplicateButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::duplicateLayerButtonClicked);
  connect(deleteButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::deleteLayerButtonClicked);
  connect(addHiLayerButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::addHiLayerButtonClicked);
  connect(addLowLayerButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::addLowLayerButtonClicked);
  connect(addVecLayerButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::addVecLayerButtonClicked);

  setStyleSheet(sharedStyleStrings[1]);
  // Places the button bar at once; there are no rows yet, because the document is set later.
  layoutWidgets();
}

// The row widgets go with the Qt parent tree; the records with the array.
qtLayersWindow::~qtLayersWindow() = default;

LayerRow qtLayersWindow::createRow() {
  LayerRow row;
  row.rowWidget = new QWidget(rowContainer);
  row.nameLabel = new QLabel(row.rowWidget);
  row.nameLabel->setStyleSheet(labelStyle);
  row.sizeLabel = new QLabel(row.rowWidget);
  row.sizeLabel->setStyleSheet(labelStyle);
  // The effect is parented to the label, so it is deleted with it.
  auto* fade = new QGraphicsOpacityEffect(row.sizeLabel);
  fade->setOpacity(0.5);
  row.sizeLabel->setGraphicsEffect(fade);
  row.visibilityButton =
      new qtImageButton(row.rowWidget, QStringLiteral(":/img/button_layer_visible_up.png"),
                        QStringLiteral(":/img/button_layer_visible_down.png"), true, 1);
  row.collapseButton =
      new qtImageButton(row.rowWidget, QStringLiteral(":/img/button_layer_collapse_up.png"),
                        QStringLiteral(":/img/button_layer_collapse_down.png"), true, 1);
  connect(row.visibilityButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::visibilityButtonClicked);
  connect(row.collapseButton, &qtImageButton::buttonClicked, this,
          &qtLayersWindow::collapseButtonClicked);
  return row;
}

void qtLayersWindow::rebuildRows() {
  // Layers come in display order: the master, then the tree depth first. With no document the list
  // is empty, so every row is deleted.
  const GrowArray<DocumentLayer*> layers =
      document ? collectLayerAndDescendants(&document->master) : GrowArray<DocumentLayer*>();
  // The rows that stay are pointed at their new layers; only the difference
  // in count is built or deleted.
  while (rows.count > layers.count) {
    // Surplus rows are deleted from the end; deleting the row widget also deletes its labels and
    // buttons.
    delete rows[rows.count - 1].rowWidget;
    rows.removeAt(rows.count - 1);
  }
  while (rows.count < layers.count) rows.add(createRow());
  // Without a document only the deletion above applies; no row has a layer to read.
  if (!document) return;
  for (int i = 0; i < rows.count; ++i) {
    LayerRow& row = rows[i];
    row.layer = layers[i];
    // The index path's count sets the row's indent in layoutWidgets and the drop metrics in
    // mouseMoveEvent.
    row.indexPath = getLayerIndexPath(&document->master, layers[i]);
    row.rowWidget->show();
  }
  updateRowLabels();
  updateRowStates();
}

void qtLayersWindow::layoutWidgets(bool) {
  const int W = rowContainer->width();
  int y = topMargin;
  // Rows are depth-first, so the rows below a collapsed layer follow it directly. hideDepthIndent
  // holds that layer's indent, and each following row with a deeper indent is hidden. Example: a
  // collapsed layer at indent 13 hides rows at 26 and 39 until a row at 13 or less appears, which
  // resets it.
  int hideDepthIndent = -1;
  for (int i = 0; i < rows.count; ++i) {
    LayerRow& row = rows[i];
    const int indent = indentStep * row.indexPath.count;
    if (hideDepthIndent != -1 && indent > hideDepthIndent) {
      row.rowWidget->hide();
      continue;
    }
    // Only a collapsed layer that has children starts a hidden run; any other shown row ends the
    // run.
    hideDepthIndent = row.layer->hasChildren() && row.layer->collapsed ? indent : -1;
    row.rowWidget->show();
    row.rowWidget->setGeometry(0, y, W, rowHeight);

    QLabel* name = row.nameLabel;
    QLabel* size = row.sizeLabel;
    qtImageButton* eye = row.visibilityButton;
    qtImageButton* collapse = row.collapseButton;
    name->adjustSize();
    size->adjustSize();
    const int nameX = nameOffset + indent;
    // The visibility button sits at the right edge and the size label just left of it. The name
    // starts after the indent, with the collapse button to its left.
    const int eyeX = W - eye->width() - visibilityMargin;
    const int sizeX = eyeX - size->width() - labelGap;
    name->move(nameX, (rowHeight - name->height()) / 2);
    eye->move(eyeX, (rowHeight - eye->height()) / 2);
    collapse->move(nameX - collapse->width() - labelGap, (rowHeight - collapse->height()) / 2);
    size->move(sizeX, (rowHeight - size->height()) / 2);
    const int nameLastColumn = nameX + name->width() - 1;
    // The size label shows only if it clears the name by labelGap. Example: W = 200 and a 20-pixel
    // eye put eyeX at 175; a 60-wide size label puts sizeX at 111. A name at x 23 that is 100 wide
    // ends at column 122. Since 111 - 4 < 122, the size is hidden; since 122 + 4 <= 175, the name
    // is not cut.
    size->setVisible(sizeX - labelGap >= nameLastColumn);
    // A name that would reach the visibility button is narrowed to end labelGap before it.
    if (nameLastColumn + labelGap > eyeX) name->resize(eyeX - (labelGap + nameX), name->height());
    y += row.rowWidget->height();
  }
  // A fixed height makes the scroll area scroll over exactly the shown rows plus the bottom
  // margin.
  rowContainer->setFixedHeight(y + bottomMargin);

  const int P = width();
  const int Q = height();
  // The bar is as tall as the delete button plus barInset above and below. The scroll area takes
  // the rest of the panel's height.
  const int H = deleteButton->height() + 2 * barInset;
  scrollHolder->setGeometry(0, 0, P, Q);
  scrollArea->setGeometry(0, 0, P, Q - H);
  buttonBar->setGeometry(0, Q - H, P, H);
  const int buttonY = Q - H + barInset;
  int x = P - barInset;
  // Buttons are placed right to left, 2 pixels apart: delete at the right edge and duplicate
  // leftmost.
  for (qtImageButton* button :
       {deleteButton, addHiLayerButton, addLowLayerButton, addVecLayerButton, duplicateButton}) {
    x -= button->width();
    button->move(x, buttonY);
    x -= 2;
  }
}

void qtLayersWindow::updateRowToggles(LayerRow& row) {
  DocumentLayer* layer = row.layer;
  // Visibility is taken at the layer's own current frame, so keyed visibility shows as it is at
  // that frame.
  setToggleDown(row.visibilityButton, layer->visibilityInForce(layer->currentFrame));
  const bool folded = layer->hasChildren() && layer->collapsed;
  // Down means expanded, so a layer without children also shows down; its button is hidden anyway.
  setToggleDown(row.collapseButton, !folded);
  row.collapseButton->setVisible(layer->hasChildren());
}

void qtLayersWindow::updateRowLabels() {
  for (int i = 0; i < rows.count; ++i) {
    LayerRow& row = rows[i];
    row.nameLabel->setText(QString::fromUtf8(row.layer->name.getCString()));
    row.nameLabel->adjustSize();
    row.sizeLabel->setText(sizeText(row.layer));
    row.sizeLabel->adjustSize();
    updateRowToggles(row);
  }
}

// With no document the rows are left as they are; rebuildRows has already emptied them in that
// case.
void qtLayersWindow::updateRowStates() {
  if (!document) return;
  DocumentLayer* current = document->currentLayerInTree();
  // The layers holding the current layer, the master first.
  const GrowArray<DocumentLayer*> holders =
      current ? findLayerAncestors(&document->master, current) : GrowArray<DocumentLayer*>();
  for (int i = 0; i < rows.count; ++i) {
    LayerRow& row = rows[i];
    const QString* style = &rowStyle;
    if (row.layer == current) {
      style = &currentRowStyle;
    } else if (row.layer != &document->master) {
      // The loop starts at 1 to skip the master, which holds every layer and would otherwise
      // always be highlighted.
      for (int j = 1; j < holders.count; ++j) {
        if (holders[j] == row.layer) style = &ancestorRowStyle;
      }
    }
    // A new style sheet repolishes the row: only when it changes.
    if (row.rowWidget->styleSheet() != *style) row.rowWidget->setStyleSheet(*style);
    updateRowToggles(row);
  }
}

int findShownRow(const GrowArray<LayerRow>& rows, QPoint containerPoint) {
  for (int i = 0; i < rows.count; ++i) {
    const QWidget* row = rows[i].rowWidget;
    // Hidden rows under a collapsed layer keep their old geometry, so they are skipped; otherwise
    // they could catch clicks meant for the rows shown in their place.
    if (!row->isHidden() && row->geometry().contains(containerPoint)) return i;
  }
  return -1;
}

int qtLayersWindow::rowAt(QPoint containerPoint) const { return findShownRow(rows, containerPoint); }

QPoint qtLayersWindow::toRowContainer(QPoint panelPoint) const {
  // Mapping through global coordinates takes the scroll offset into account: a point on the panel
  // lands on the scrolled row under it.
  return rowContainer->mapFromGlobal(mapToGlobal(panelPoint));
}

void qtLayersWindow::scrollAreaAdjustedSize() { layoutWidgets(); }

void qtLayersWindow::widgetsMayNeedResize() { layoutWidgets(); }

void qtLayersWindow::lineEditReturnPressed() {
  // A rebuild may have shortened the rows or moved another layer to renameRow; in either case the
  // typed name is dropped rather than given to the wrong layer.
  if (!document || renameRow < 0 || renameRow >= rows.count) return;
  if (rows[renameRow].layer != renameLayer) return;
  const QString text = renameEdit->text();
  // An empty name is refused; the layer keeps its old one.
  if (text.isEmpty()) return;
  renameLayer->name = text.toUtf8().constData();
  updateRowLabels();
  layoutWidgets();
}

void qtLayersWindow::abortLineEdit() {
  renameEdit->hide();
  renameRow = -1;
  renameLayer = nullptr;
}

void qtLayersWindow::effectAboutToChange() {
  if (document) pushLayerEffectsUndo(document);
}

void qtLayersWindow::collapseButtonClicked() {
  if (!document) return;
  for (int i = 0; i < rows.count; ++i) {
    if (rows[i].collapseButton == sender()) {
      // The button has already toggled when this runs: up (0) now means collapsed. The layout then
      // hides or shows the rows below.
      rows[i].layer->collapsed = rows[i].collapseButton->down == 0;
      layoutWidgets();
      break;
    }
  }
  rowDragArmed = false;
}

void qtLayersWindow::visibilityButtonClicked() {
  if (!document) return;
  for (int i = 0; i < rows.count; ++i) {
    if (rows[i].visibilityButton != sender()) continue;
    DocumentLayer* layer = rows[i].layer;
    // The undo step is taken before the change. The change applies to the visibility key in force
    // at the current frame; with no such key (negative), nothing changes.
    document->pushLayerVisibilityUndo(layer);
    const int key = layer->visibilityKeyInForce(layer->currentFrame);
    if (key >= 0) layer->frames[key].visible = rows[i].visibilityButton->down == 1;
    break;
  }
  // Cached renders depend on visibility, so they are dropped before the redraw is requested.
  document->dropRenderCache();
  // Disarming the drag stops mouse moves after a toggle click from starting a drag.
  rowDragArmed = false;
  emit changedDrawing();
}

void qtLayersWindow::finishTreeCommand(bool succeeded) {
  // A refused command (for example, deleting when nothing can be deleted) leaves the rows and
  // signals untouched.
  if (!succeeded) return;
  rebuildRows();
  layoutWidgets();
  update();
  emit layerChanged();
  emit changedDrawing();
}

void qtLayersWindow::deleteLayerButtonClicked() {
  if (document) finishTreeCommand(document->deleteCurrentLayer());
}

void qtLayersWindow::addHiLayerButtonClicked() {
  if (document) finishTreeCommand(document->addNewBitmapLayer(false));
}

void qtLayersWindow::addVecLayerButtonClicked() {
  if (document) finishTreeCommand(document->addNewVectorLayer(newVectorLayerColor));
}

void qtLayersWindow::addLowLayerButtonClicked() {
  if (document) finishTreeCommand(document->addNewBitmapLayer(true));
}

void qtLayersWindow::duplicateLayerButtonClicked() {
  if (document) finishTreeCommand(document->duplicateCurrentLayer());
}

void qtLayersWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->pos();
  const int hit = rowAt(toRowContainer(point));
  // The press point is recorded even on a miss. A later move measures the drag threshold from it.
  pressPos = point;
  if (hit < 0 || !document) return;
  DocumentLayer* layer = rows[hit].layer;
  // Selecting another layer closes any open rename field, so the field cannot rename a layer the
  // user has left.
  if (layer != document->currentLayerInTree()) {
    renameEdit->hide();
    document->setCurrentLayer(layer);
    updateRowStates();
    emit layerChanged();
  }
  // Row 0 is the master, which has no preview.
  if (hit != 0) emit currentLayerPreviewDrawRequest();
  rowDragArmed = true;
  update();
}

void qtLayersWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const int hit = rowAt(toRowContainer(event->pos()));
  // The master's name cannot be edited.
  if (hit <= 0 || !document) return;
  const LayerRow& row = rows[hit];
  const int nameX = row.nameLabel->x();
  // The field covers the row from 4 pixels left of the name up to the visibility button, 2 pixels
  // in from top and bottom.
  renameEdit->setGeometry(row.rowWidget->x() + nameX - 4, row.rowWidget->y() + 2,
                          row.visibilityButton->x() - nameX, rowHeight - 4);
  renameEdit->setText(QString::fromUtf8(row.layer->name.getCString()));
  renameEdit->raise();
  renameEdit->selectAll();
  renameEdit->show();
  renameEdit->setFocus(Qt::OtherFocusReason);
  // Both the row and its layer are kept, so lineEditReturnPressed can tell when a rebuild has
  // moved the row.
  renameRow = hit;
  renameLayer = row.layer;
}

void qtLayersWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && renameEdit->isVisible()) {
    renameEdit->hide();
    renameRow = -1;
    renameLayer = nullptr;
    event->accept();
    return;
  }
  // Ignored keys go to the parent widget, so shortcuts keep working while the panel has focus.
  event->ignore();
}

void qtLayersWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!document) return;
  emit changedDrawing();
  // The indicator is created on the first move after a press and deleted on release. Its presence
  // is what tells mouseReleaseEvent that a drag happened.
  if (!dropIndicator) {
    dropIndicator = new QWidget(rowContainer);
    dropIndicator->setStyleSheet(dropIndicatorStyle);
  }
  const QPoint point = event->pos();
  bool insideThreshold = false;
  // Until the pointer leaves the press by kDragThreshold vertically, no drop is shown. Example: a
  // press at y 100 stays inside up to y 104; at y 105 pressPos becomes (-1, -1) and the threshold
  // is no longer checked.
  if (pressPos != QPoint(-1, -1)) {
    if (std::abs(point.y() - pressPos.y()) >= kDragThreshold) {
      pressPos = QPoint(-1, -1);
    } else {
      insideThreshold = true;
    }
  }
  const LayerDropTarget target = findLayerDropTarget(
      rows, &document->master, document->currentLayerInTree(), toRowContainer(point),
      LayerDropMetrics{rowHeight, indentStep, bottomMargin});
  // Off the rows the last pending drop stays; a release performs it.
  if (target.kind == LayerDropTarget::NoUpperRow || insideThreshold || !rowDragArmed) {
    dropIndicator->hide();
    return;
  }
  // A refused target clears the pending drop, so releasing there moves nothing.
  if (target.kind == LayerDropTarget::Refused) {
    dropIndicator->hide();
    clearPendingDrop();
    return;
  }
  dropIndicator->setGeometry(target.indicator);
  dropIndicator->show();
  dropIndicator->raise();
  // The dragged layer is always the current one, which the press selected.
  dragLayer = document->currentLayerInTree();
  dropParent = target.parent;
  dropAfter = target.after;
}

void qtLayersWindow::clearPendingDrop() {
  dragLayer = nullptr;
  dropParent = nullptr;
  dropAfter = nullptr;
}

void qtLayersWindow::mouseReleaseEvent(QMouseEvent*) {
  if (!dropIndicator) {
    if (document) emit changedDrawing();
    return;
  }
  // Every release after a move deletes the indicator. The drop is performed only when all three
  // pending pointers are set.
  delete dropIndicator;
  dropIndicator = nullptr;
  if (!dragLayer || !dropParent || !dropAfter) {
    if (document) emit changedDrawing();
    return;
  }
  if (!document) {
    clearPendingDrop();
    return;
  }
  // The reorder undo command is recorded before the tree is changed, so it can capture the order
  // as it was.
  document->history.addCommand(new UndoCommandReorderLayers(document));
  DocumentLayer* master = &document->master;
  // The drop pointers were taken at the last move, so they are checked against the tree as it is
  // now.
  const bool parentInTree = dropParent == master || isDescendantOf(master, dropParent);
  // The tree may have changed since the last move (a shortcut during the
  // drag): a layer is never put inside itself.
  const bool movable = dragLayer != master && isDescendantOf(master, dragLayer) &&
                       dropParent != dragLayer && !isDescendantOf(dragLayer, dropParent);
  if (parentInTree && movable) {
    // The layer is removed before the index is looked up. Removing a sibling ahead of dropAfter
    // shifts its index, and the lookup must see the shifted one.
    document->removeLayer(dragLayer);
    int index = 0;
    // dropAfter equal to dropParent means the first child, index 0. Otherwise the layer goes right
    // after dropAfter; if dropAfter is no longer a child, index 0 is used.
    if (dropAfter != dropParent) {
      for (int i = 0; i < dropParent->children.count; ++i) {
        if (dropParent->children[i] == dropAfter) {
          index = i + 1;
          break;
        }
      }
    }
    dropParent->insertChild(dragLayer, index);
  }
  // Expanding the parent keeps the dropped layer's row visible.
  dropParent->collapsed = false;
  rebuildRows();
  layoutWidgets();
  emit layerChanged();
  emit changedDrawing();
  clearPendingDrop();
  emit changedDrawing();
}

void qtLayersWindow::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  // A plain QWidget subclass draws its style-sheet background only when painted through the style,
  // as here.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void qtLayersWindow::resizeEvent(QResizeEvent*) { layoutWidgets(); }
