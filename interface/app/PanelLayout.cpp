/*
 * Places the main window's panels as plain rectangles computed from sizes alone. The chooser's
 * height grows with its palette. computePanelLayout stacks the right-hand column top to bottom,
 * each panel starting on the row after the previous one's last. It then splits the left side
 * between the canvas and, when shown, the timeline. The timeline rectangles are filled even when
 * it is hidden.
 */
#include "interface/app/PanelLayout.h"

#include "interface/widgets/qtColorChooser.h"

int chooserHeightForPalette(int chooserWidth, int margin, int gap, int swatchSize,
                            int paletteCount) {
  // K columns (at least one, so a chooser narrower than a swatch divides by
  // nothing); the add button takes one place after the swatches.
  const int columns = qtColorChooser::swatchesPerRow(chooserWidth, swatchSize, gap, margin);
  // Rounds up: 20 swatches plus the add button in 15 columns need (21 + 14) / 15 = 2 rows, giving
  // 190 + 30 + 3 = 223.
  const int rows = (paletteCount + 1 + columns - 1) / columns;
  // Only a negative palette count gives no row.
  if (rows < 1) return 190;
  return 190 + rows * swatchSize + (rows - 1) * gap;
}

PanelLayoutResult computePanelLayout(const PanelLayoutInput& in) {
  const int W = in.container.width();
  const int H = in.container.height();
  const int T = in.toolsBarHeight;
  const int Pw = in.columnWidth;
  // Three pixels stay free right of the column: W 1000 with Pw 270 puts X at 727.
  const int X = W - Pw - 3;
  const int D = in.panelDividerWidth;
  PanelLayoutResult out;
  out.tools = QRect(0, 0, W, T);
  const int chooserHeight =
      chooserHeightForPalette(Pw, in.chooserMargin, in.chooserGap, in.swatchSize, in.paletteCount);
  out.chooser = QRect(X, T, Pw, chooserHeight);
  out.layers = QRect(X, T + chooserHeight, Pw, in.layersHeight);
  const int layersBottom = out.layers.top() + in.layersHeight - 1;
  out.layersDivider = QRect(X, layersBottom + 1, Pw, in.layersDividerHeight);
  // The tab widget starts on the row after the layers divider and runs to row H - 1.
  const int tabTop = layersBottom + in.layersDividerHeight + 1;
  out.tabWidget = QRect(X, tabTop, Pw, H - tabTop);
  out.panelDivider = QRect(X - D, T, D, H - T);
  out.timelineShown = in.showTimeline;
  const int canvasHeight =
      in.showTimeline ? H - T - in.timelineHeight - in.timelineDividerHeight : H - T;
  out.canvas = QRect(0, T, X - D, canvasHeight);
  const int canvasBottom = T + canvasHeight - 1;
  // Its last row is T + canvasHeight - 1 + divider + timelineHeight, which works out to H - 1.
  out.timeline =
      QRect(0, canvasBottom + in.timelineDividerHeight + 1, X - D, in.timelineHeight);
  out.timelineDivider = QRect(0, canvasBottom, X - D, in.timelineDividerHeight);
  return out;
}

void welcomeButtonPositions(const QRect& canvas, QSize newButton, QSize openButton,
                            QPoint& newPosition, QPoint& openPosition) {
  const int left = canvas.x();
  const int right = canvas.x() + canvas.width() - 1;
  const int top = canvas.y();
  const int bottom = canvas.y() + canvas.height() - 1;
  // A canvas at x 0 and 727 wide has right edge 726 and centre column 363.
  const int cx = (left + right) / 2;
  const int cy = (top + bottom) / 2;
  newPosition = QPoint(cx - newButton.width() - 4, cy - newButton.height() / 2);
  openPosition = QPoint(cx + 4, cy - openButton.height() / 2);
}
