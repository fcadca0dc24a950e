#pragma once

class QApplication;
class QIcon;
class QPalette;

// The application's identity and look: reverse-domain name, "fusion" style and
// the dark palette every window uses.
extern const char* const kApplicationIdentifier;

// The dark palette, built on top of the palette the "fusion" style gives.
QPalette makeDarkPalette(const QPalette& fusionPalette);

// The program's icon at the sizes of the compiled-in images (16 to 256).
QIcon applicationIcon();

// Names the program's desktop entry, sets its window icon, the "fusion"
// style and the dark palette on the application.
void applyApplicationLook(QApplication& app);
