#pragma once

#include <QRect>
#include <QSize>

// Where the main window's panels go, from the container's size and the sizes
// the panels keep themselves (column width, layers height, timeline height).
// All in container coordinates, in integers: a rectangle's last column is
// left + width - 1, its last row top + height - 1.
struct PanelLayoutInput {
  QSize container;          // W x H
  int toolsBarHeight = 60;  // T
  int columnWidth = 270;    // the docked chooser's width, Pw
  // The chooser's palette-strip metrics and palette size.
  int chooserMargin = 5;
  int chooserGap = 3;
  int swatchSize = 15;
  int paletteCount = 0;
  int layersHeight = 170;
  int layersDividerHeight = 6;
  int panelDividerWidth = 6;  // D
  int timelineHeight = 130;
  int timelineDividerHeight = 6;
  bool showTimeline = true;
};

struct PanelLayoutResult {
  QRect tools;
  QRect chooser;
  QRect layers;
  QRect layersDivider;
  QRect tabWidget;
  QRect panelDivider;
  QRect canvas;
  QRect timeline;         // meaningful when the timeline is shown
  QRect timelineDivider;  // likewise
  bool timelineShown = true;
};

// The docked chooser's height: 190 plus its palette strip, Q rows of swatches
// (one place more than the palette for the add button) with the gap between
// rows: 190 + Q x Z + (Q - 1) x S, or 190 when Q < 1.
int chooserHeightForPalette(int chooserWidth, int margin, int gap, int swatchSize,
                            int paletteCount);

// The layout before the dividers enforce their minima: the column at
// X = W - Pw - 3 right of the panel divider (chooser, layers, layers divider,
// tab widget down to the bottom), the canvas left of the divider under the
// tools strip, and the timeline below the canvas behind its divider so that
// its last row is the container's last row.
PanelLayoutResult computePanelLayout(const PanelLayoutInput& in);

// The welcome buttons' top-left corners about the canvas centre
// ((left + right) / 2, (top + bottom) / 2 in integers): facing edges 8 apart,
// both centred on it vertically (half a height truncated).
void welcomeButtonPositions(const QRect& canvas, QSize newButton, QSize openButton,
                            QPoint& newPosition, QPoint& openPosition);
