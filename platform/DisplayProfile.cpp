#include "platform/DisplayProfile.h"

#include <X11/Xlib.h>

#include <utility>

namespace {

qb::DisplayProfileProvider& provider() {
  static qb::DisplayProfileProvider current;
  return current;
}

}  // namespace

namespace qb {

void setDisplayProfileProvider(DisplayProfileProvider newProvider) {
  provider() = std::move(newProvider);
}

std::vector<uint8_t> readX11DisplayProfile(const char* displayName) {
  std::vector<uint8_t> bytes;
  Display* display = XOpenDisplay(displayName);
  if (!display) return bytes;
  // Only-if-exists: a server where nobody ever set a profile has no such atom.
  const Atom atom = XInternAtom(display, "_ICC_PROFILE", True);
  if (atom != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units; 16 MiB is far beyond any display profile.
    const long maxLength = (16L << 20) / 4;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, maxLength, False,
                           AnyPropertyType, &type, &format, &count, &bytesAfter,
                           &data) == Success &&
        data && format == 8 && bytesAfter == 0) {
      bytes.assign(data, data + count);
    }
    if (data) XFree(data);
  }
  XCloseDisplay(display);
  return bytes;
}

std::vector<uint8_t> readDisplayProfile() {
  return provider() ? provider()() : readX11DisplayProfile();
}

}  // namespace qb
