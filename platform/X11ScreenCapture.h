#pragma once

#include "std_core/IntImage.h"

typedef struct _XDisplay Display;
struct _XImage;
typedef struct _XImage XImage;

// Screen captures on X11 for the time-lapse recorder, with the mouse cursor
// drawn in (screen grabs do not hold it).
//
// Each X11ScreenCapture has its own Xlib connection, used only by the thread
// that made the object; Xlib allows that once XInitThreads ran before any
// other Xlib call (main does it). It touches no Qt GUI object, so it may run
// off the user-interface thread. Coordinates are device pixels.
//
// Native Wayland sessions offer no general capture, and under XWayland only X
// clients show: capture then fails.
class X11ScreenCapture {
 public:
  // Opens a connection to displayName (the DISPLAY variable when null).
  explicit X11ScreenCapture(const char* displayName = nullptr);
  ~X11ScreenCapture();
  X11ScreenCapture(const X11ScreenCapture&) = delete;
  X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

  bool isOpen() const { return display_ != nullptr; }

  // Fills image (8-bit RGB, recreated only when the size changes) with the
  // program's largest window, frame included, when cropToWindow is set and
  // one is on screen, else with the whole screen, and draws the cursor in at
  // its hot spot. False when no screen image could be had, or an X request
  // failed on the way; the image is then unchanged.
  bool capture(IntImage& image, bool cropToWindow);

  // The screen rectangle of the program's largest viewable top-level window
  // (the one with the greatest width + height, the topmost on ties), clipped
  // to the screen; false when there is none.
  bool findLargestOwnWindow(IntImage::Bounds& bounds);

 private:
  Display* display_ = nullptr;
  bool hasXFixes_ = false;
  unsigned long pidAtom_ = 0;
  IntImage cursor_;
};

namespace qb {

// Makes Xlib safe for connections used by several threads, and for one
// connection per thread beside Qt's. Must be the program's first Xlib call:
// first thing in main.
void initXlibThreads();

// Installs, once, an Xlib error handler that swallows the errors of capture
// connections (they fail the capture in progress) and hands every other
// error to the handler that was installed before. Xlib's own handler ends
// the program, and a window can vanish between listing it and asking for its
// geometry. Call on the user-interface thread before a capture thread
// starts; later calls do nothing.
void installScreenCaptureErrorHandler();

// Converts a 32-bit TrueColor ZPixmap XImage into an 8-bit RGB image of its
// size (recreated only when the size changes), reading the channels through
// the image's red, green and blue masks and its byte order. False, with the
// image unchanged, for any other layout. Rows in parallel.
bool convertXImageToRGB(const XImage& ximage, IntImage& image);

// The pixels of an XFixes cursor image as 8-bit RGBA of width x height:
// pixels are premultiplied ARGB, one per unsigned long, the pixel in its low
// 32 bits (the rest is sign-extended on 64-bit systems). Colour samples are
// divided by alpha / 255 and truncated (at most 255); alpha 0 stays 0.
void convertCursorImage(int width, int height, const unsigned long* pixels, IntImage& image);

}  // namespace qb
