#include "platform/X11ScreenCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ParallelFor.h"
#include "std_core/BoundsIntersection.h"
#include "std_core/ImageLimits.h"

namespace {

// The capture connection of this thread and whether one of its requests
// failed since the last capture began. Only the thread that owns a capture
// connection uses it, so Xlib calls the error handler on that thread.
thread_local Display* tlsCaptureDisplay = nullptr;
thread_local bool tlsCaptureFailed = false;

XErrorHandler previousErrorHandler = nullptr;

int captureErrorHandler(Display* display, XErrorEvent* event) {
  if (display && display == tlsCaptureDisplay) {
    tlsCaptureFailed = true;
    return 0;
  }
  return previousErrorHandler ? previousErrorHandler(display, event) : 0;
}

// A channel of a TrueColor pixel: its mask's lowest bit and width.
struct Channel {
  int shift = 0;
  int bits = 0;
  uint32_t mask = 0;
};

Channel channelOf(unsigned long mask) {
  Channel c;
  c.mask = uint32_t(mask);
  if (!c.mask) return c;
  while (!((c.mask >> c.shift) & 1u)) ++c.shift;
  while (c.shift + c.bits < 32 && ((c.mask >> (c.shift + c.bits)) & 1u)) ++c.bits;
  return c;
}

// The channel's value scaled to 0..255: v x 255 / (2^bits - 1), rounded.
inline uint8_t channelValue(uint32_t pixel, const Channel& c) {
  const uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.bits == 8) return uint8_t(v);
  const uint32_t top = (c.bits >= 32) ? 0xFFFFFFFFu : ((1u << c.bits) - 1u);
  return uint8_t((uint64_t(v) * 255u + top / 2) / top);
}

// The screen rectangle of window w's outer edge (border included), in root
// coordinates: top-level windows are children of the root.
IntImage::Bounds outerBounds(const XWindowAttributes& attributes) {
  IntImage::Bounds b;
  b.x = attributes.x;
  b.y = attributes.y;
  b.width = attributes.width + 2 * attributes.border_width;
  b.height = attributes.height + 2 * attributes.border_width;
  return b;
}

}  // namespace

namespace qb {

void initXlibThreads() { XInitThreads(); }

void installScreenCaptureErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousErrorHandler = XSetErrorHandler(captureErrorHandler);
}

bool convertXImageToRGB(const XImage& ximage, IntImage& image) {
  if (ximage.format != ZPixmap || ximage.bits_per_pixel != 32 || !ximage.data ||
      !imageSizeAllowed(ximage.width, ximage.height) ||
      int64_t(ximage.bytes_per_line) < int64_t(ximage.width) * 4)
    return false;
  const Channel red = channelOf(ximage.red_mask);
  const Channel green = channelOf(ximage.green_mask);
  const Channel blue = channelOf(ximage.blue_mask);
  if (!red.bits || !green.bits || !blue.bits) return false;

  image.recreate(ximage.width, ximage.height, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
  if (!image.data) return false;
  const bool swap = ximage.byte_order != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst
                                                                                     : MSBFirst);
  const bool bytes = red.bits == 8 && green.bits == 8 && blue.bits == 8 && !swap;
  const int width = ximage.width;
  qb::parallelForRows(ximage.height, [&](int y) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(ximage.data) +
                        size_t(y) * size_t(ximage.bytes_per_line);
    uint8_t* out = image.data + image.sampleOffset(0, y);
    if (bytes && red.shift == 16 && green.shift == 8 && blue.shift == 0) {
      // The usual 24-bit visual, bytes B, G, R, X: constant offsets let the
      // compiler turn the loop into byte shuffles.
      for (int x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      return;
    }
    if (bytes) {
      // Any other 24-bit visual: each channel is one byte of the word.
      for (int x = 0; x < width; ++x, in += 4, out += 3) {
        uint32_t p;
        std::memcpy(&p, in, 4);
        out[0] = uint8_t(p >> red.shift);
        out[1] = uint8_t(p >> green.shift);
        out[2] = uint8_t(p >> blue.shift);
      }
      return;
    }
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      uint32_t p;
      std::memcpy(&p, in, 4);
      if (swap) p = __builtin_bswap32(p);
      out[0] = channelValue(p, red);
      out[1] = channelValue(p, green);
      out[2] = channelValue(p, blue);
    }
  });
  return true;
}

void convertCursorImage(int width, int height, const unsigned long* pixels, IntImage& image) {
  if (!pixels || !imageSizeAllowed(width, height)) {
    image.freePixels();
    return;
  }
  image.recreate(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  if (!image.data) return;
  const size_t count = size_t(width) * size_t(height);
  uint8_t* out = image.data;
  for (size_t i = 0; i < count; ++i, out += 4) {
    const uint32_t p = uint32_t(pixels[i]);
    const uint32_t a = p >> 24;
    const uint32_t rgb[3] = {(p >> 16) & 255u, (p >> 8) & 255u, p & 255u};
    for (int k = 0; k < 3; ++k) {
      // c / (a / 255), truncated: c x 255 / a in integers is the same value
      // (both truncate the exact quotient).
      out[k] = a == 0 ? uint8_t(rgb[k]) : uint8_t(std::min(255u, rgb[k] * 255u / a));
    }
    out[3] = uint8_t(a);
  }
}

}  // namespace qb

X11ScreenCapture::X11ScreenCapture(const char* displayName) {
  display_ = XOpenDisplay(displayName);
  if (!display_) return;
  tlsCaptureDisplay = display_;
  int eventBase = 0, errorBase = 0;
  hasXFixes_ = XFixesQueryExtension(display_, &eventBase, &errorBase) == True;
  // Only-if-exists: without the atom no window carries a process id.
  pidAtom_ = XInternAtom(display_, "_NET_WM_PID", True);
}

X11ScreenCapture::~X11ScreenCapture() {
  if (!display_) return;
  if (tlsCaptureDisplay == display_) tlsCaptureDisplay = nullptr;
  XCloseDisplay(display_);
}

namespace {

// Whether window carries this process's id in _NET_WM_PID.
bool ownedByThisProcess(Display* display, Window window, Atom pidAtom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool owned = false;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count == 1) {
    // Format 32 properties arrive as longs.
    owned = *reinterpret_cast<const long*>(data) == long(getpid());
  }
  if (data) XFree(data);
  return owned;
}

// The window or, as a reparenting window manager wraps each client in a
// frame, one of its children belongs to this process.
bool holdsThisProcess(Display* display, Window window, Atom pidAtom) {
  if (ownedByThisProcess(display, window, pidAtom)) return true;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool owned = false;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !owned; ++i)
      owned = ownedByThisProcess(display, children[i], pidAtom);
  }
  if (children) XFree(children);
  return owned;
}

}  // namespace

bool X11ScreenCapture::findLargestOwnWindow(IntImage::Bounds& bounds) {
  if (!display_ || pidAtom_ == None) return false;
  const Window rootWindow = DefaultRootWindow(display_);
  const int screen = DefaultScreen(display_);
  const IntImage::Bounds screenBounds{0, 0, DisplayWidth(display_, screen),
                                      DisplayHeight(display_, screen)};
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, rootWindow, &root, &parent, &children, &count)) return false;
  bool found = false;
  int64_t best = -1;
  // Children come bottom to top: walk from the top so the topmost wins ties.
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    const IntImage::Bounds outer = outerBounds(attributes);
    const int64_t size = int64_t(outer.width) + outer.height;
    if (size <= best || !holdsThisProcess(display_, children[i], pidAtom_)) continue;
    const IntImage::Bounds visible = qb::intersectBounds(outer, screenBounds);
    if (visible.width < 1) continue;
    best = size;
    bounds = visible;
    found = true;
  }
  if (children) XFree(children);
  return found;
}

bool X11ScreenCapture::capture(IntImage& image, bool cropToWindow) {
  if (!display_) return false;
  tlsCaptureDisplay = display_;
  tlsCaptureFailed = false;

  const int screen = DefaultScreen(display_);
  IntImage::Bounds area{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  if (cropToWindow) {
    IntImage::Bounds window;
    if (findLargestOwnWindow(window)) area = window;
  }
  if (tlsCaptureFailed || area.width < 1 || area.height < 1) return false;

  XImage* shot = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                           unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
  if (!shot) return false;
  const bool converted = !tlsCaptureFailed && qb::convertXImageToRGB(*shot, image);
  XDestroyImage(shot);
  if (!converted) return false;

  // The cursor, at its hot spot, in the captured area's coordinates: the
  // origin of the clipped rectangle serves the crop and the cursor alike.
  if (hasXFixes_) {
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(display_)) {
      qb::convertCursorImage(cursor->width, cursor->height, cursor->pixels, cursor_);
      if (cursor_.data)
        image.drawImage(cursor_, cursor->x - cursor->xhot - area.x,
                        cursor->y - cursor->yhot - area.y, 0);
      XFree(cursor);
    }
  }
  return true;
}
