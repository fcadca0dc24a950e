#pragma once

class QApplication;
class QPalette;

// The application's identity and look: reverse-domain name, "fusion" style and
// the dark palette every window uses.
extern const char* const kApplicationIdentifier;

// The dark palette, built on top of the palette the "fusion" style gives.
QPalette makeDarkPalette(const QPalette& fusionPalette);

// Sets the "fusion" style and the dark palette on the application.
void applyApplicationLook(QApplication& app);
