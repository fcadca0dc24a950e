/*
 * Acts as a window manager would on the session's display, through a separate Xlib connection that
 * each call opens from DISPLAY and closes before it returns, so the two calls share no state and
 * need no order. One sends a WM_DELETE_WINDOW client message to a given window. The other walks
 * the root window's children and reads the title of each viewable one, trying the UTF-8
 * _NET_WM_NAME property first and WM_NAME second.
 */
#include "session/WindowManagerPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

bool askWindowToClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = Window(window);
  // The message is WM_PROTOCOLS with the WM_DELETE_WINDOW atom in data.l[0] and the timestamp in
  // data.l[1], as a close button sends it.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask and no propagation, the event goes to the client that created the
  // window. The nonzero status only says the event was sent, not that the window acted on it.
  const Status sent = XSendEvent(display, Window(window), False, NoEventMask, &event);
  // Pushes the queued request to the server before the connection closes.
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

namespace {

std::string titleOf(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Reads up to 1024 32-bit units (4096 bytes) and accepts the result only if it really came back
  // as 8-bit UTF8_STRING data.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      type == utf8 && format == 8 && data != nullptr)
    title.assign(reinterpret_cast<const char*>(data), count);
  // Xlib may allocate data even when the type check failed, so it is freed on every path.
  if (data != nullptr) XFree(data);
  // WM_NAME is read only when _NET_WM_NAME is missing or empty.
  if (!title.empty()) return title;
  XTextProperty text;
  if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

}  // namespace

std::vector<std::string> shownWindowTitles() {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return titles;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // XQueryTree lists the root's children from the bottom of the stack to the top, which gives the
  // order of the result.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Unmapped windows and windows whose attributes cannot be read are skipped; untitled ones
      // are dropped below.
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
          attributes.map_state != IsViewable)
        continue;
      const std::string title = titleOf(display, children[i]);
      if (!title.empty()) titles.push_back(title);
    }
  }
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return titles;
}
