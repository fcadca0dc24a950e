#pragma once

class QWidget;

// The grid appearance command: a modal "Grid Appearance" form of the pixel
// grid's "Line Spacing" and "Opacity (0-100)". Every finished edit is applied
// to gridLineSpacing and gridLineAlpha at once and repaints `canvas`; Cancel
// (or closing) puts the values back as they were. Returns 1 for OK, 0
// otherwise.
int runGridAppearanceDialog(QWidget* mainWindow, QWidget* canvas);
