#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

class AppDocument;
class DocumentLayer;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class qtCustomScrollArea;
class qtImageButton;

// One row of the layers panel. The widgets belong to rowWidget (a child of
// the panel's row container); layer belongs to the document.
struct LayerRow {
  QWidget* rowWidget = nullptr;
  QLabel* nameLabel = nullptr;
  QLabel* sizeLabel = nullptr;          // drawn at half opacity
  qtImageButton* visibilityButton = nullptr;  // down: visible at the layer's current frame
  qtImageButton* collapseButton = nullptr;    // down: expanded; shown for layers with children
  DocumentLayer* layer = nullptr;
  GrowArray<int> indexPath;  // child indices from the master; its count is the row's depth
};

// The first shown row whose rectangle (in the row container) holds the
// point; -1 when none.
int findShownRow(const GrowArray<LayerRow>& rows, QPoint containerPoint);

// The docked layers panel: one row per layer of the document (the master,
// then the tree depth first, child 0 first), indented by depth, with the
// layer's name, its size or kind, a visibility toggle and a collapse toggle;
// below, a bar of duplicate, add and delete buttons. A press selects a layer,
// a double click renames it in place and a drag moves it within the tree.
// It never calls other panels: it announces what it changed with its signals.
class qtLayersWindow : public QWidget {
  Q_OBJECT

 public:
  explicit qtLayersWindow(QWidget* parent);
  ~qtLayersWindow() override;

  // Metrics (pixels).
  int32_t visibilityMargin = 5;  // visibility button to the row's right edge
  int32_t nameOffset = 10;       // name x of a depth-0 row
  int32_t topMargin = 5;         // y of the first row
  int32_t barInset = 3;          // around the bottom buttons
  int32_t labelGap = 4;          // collapse button to name; size label to visibility button
  int32_t rowHeight = 26;
  int32_t indentStep = 13;       // per depth level
  int32_t bottomMargin = 6;      // below the last row; also the drop indicator's height

  QString currentRowStyle;
  QString ancestorRowStyle;
  QString rowStyle;
  QString labelStyle;
  QString dropIndicatorStyle;
  QString buttonBarStyle;

  // The document shown; null when none. Set by the owner, followed by
  // rebuildRows and layoutWidgets.
  AppDocument* document = nullptr;
  QWidget* dropIndicator = nullptr;  // exists only during a drag
  GrowArray<LayerRow> rows;          // display order
  QWidget* scrollHolder = nullptr;
  qtCustomScrollArea* scrollArea = nullptr;
  QWidget* rowContainer = nullptr;   // parent of the rows, the rename field and the indicator
  QWidget* buttonBar = nullptr;
  qtImageButton* duplicateButton = nullptr;
  qtImageButton* deleteButton = nullptr;
  qtImageButton* addHiLayerButton = nullptr;
  qtImageButton* addLowLayerButton = nullptr;
  qtImageButton* addVecLayerButton = nullptr;
  QLineEdit* renameEdit = nullptr;
  int32_t renameRow = -1;  // the row being renamed, -1 when none
  // A press on a row arms a drag; a toggle click disarms it, so that a drag
  // cannot start from a toggle.
  bool rowDragArmed = true;
  // The pending drop of a drag: all null, or all set.
  DocumentLayer* dragLayer = nullptr;
  DocumentLayer* dropParent = nullptr;
  DocumentLayer* dropAfter = nullptr;  // dropParent itself: insert as the first child
  QPoint pressPos{-1, -1};  // panel coordinates; (-1, -1) once a drag has started
  // Given to layers made by the add-vector button.
  LxRGBColor newVectorLayerColor{0.0f, 0.0f, 0.0f, 255.0f};
  // The layer the rename field was opened for: a rebuild may have put
  // another layer at renameRow since.
  DocumentLayer* renameLayer = nullptr;

  // Brings the rows in line with the document's tree (keeping the row
  // widgets it has), then their labels and states.
  void rebuildRows();
  // Places the rows, hiding those below collapsed layers, and the button bar.
  void layoutWidgets(bool unused = true);
  // Names, size labels and toggle states of every row.
  void updateRowLabels();
  // Row styles (current, ancestor of current, other) and toggle states.
  void updateRowStates();
  // The first shown row containing a point of the row container; -1 if none.
  int rowAt(QPoint containerPoint) const;

 signals:
  void layerChanged();
  void layerVisibilityChanged();
  void changedDrawing();
  void currentLayerPreviewDrawRequest();

 public slots:
  void scrollAreaAdjustedSize();
  void lineEditReturnPressed();
  void abortLineEdit();
  void effectAboutToChange();
  void collapseButtonClicked();
  void visibilityButtonClicked();
  void widgetsMayNeedResize();
  void deleteLayerButtonClicked();
  void addHiLayerButtonClicked();
  void addVecLayerButtonClicked();
  void addLowLayerButtonClicked();
  void duplicateLayerButtonClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  LayerRow createRow();
  void updateRowToggles(LayerRow& row);
  // A panel point in row-container coordinates (through global coordinates).
  QPoint toRowContainer(QPoint panelPoint) const;
  // After a bottom-bar command: when it succeeded, rows rebuilt and the news
  // announced.
  void finishTreeCommand(bool succeeded);
  void clearPendingDrop();
};
