/*
 * Plays a second X client on the session's display, each side with its own connection and thread
 * while this program's Qt loop keeps running. ForeignClipboardOwner's thread takes CLIPBOARD with
 * a hidden 1x1 window and answers SelectionRequest events until the destructor sets stop_ and
 * joins it. The constructor returns only once that thread has either won ownership or failed.
 * readClipboardAs requests a conversion from a worker thread while the calling thread keeps
 * processing Qt events, so that Qt can answer if this program owns the clipboard.
 */
#include "session/X11ClipboardPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

void spinEventLoop(int milliseconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

ForeignClipboardOwner::ForeignClipboardOwner(std::string targetName, std::string bytes)
    : target_(std::move(targetName)), bytes_(std::move(bytes)) {
  // Starts after target_ and bytes_ are initialised, because run() reads both.
  thread_ = std::thread([this]() { run(); });
  while (!owning_ && !failed_) std::this_thread::yield();
  // Gives Qt time to receive the SelectionClear for its lost ownership before the test reads the
  // clipboard.
  spinEventLoop(200);  // Qt learns that it no longer owns the clipboard
}

ForeignClipboardOwner::~ForeignClipboardOwner() {
  // run() checks stop_ at least every 2 ms, then destroys its window and closes its display; when
  // run() failed early it has already returned, and join still waits for it.
  stop_ = true;
  thread_.join();
}

void ForeignClipboardOwner::run() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    failed_ = true;
    return;
  }
  // The window is never mapped; it only has to exist so that it can own the selection.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom targets = XInternAtom(d, "TARGETS", False);
  const Atom type = XInternAtom(d, target_.c_str(), False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  // XSync makes the ownership request reach the server before XGetSelectionOwner confirms that it
  // took effect.
  XSync(d, False);
  owning_ = XGetSelectionOwner(d, clipboard) == w;
  failed_ = !owning_;
  // Drains every pending event, then sleeps 2 ms, so no request waits longer than about that.
  while (!stop_) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      reply.xselection.property = None;
      // A requestor that names no property gets the reply stored under the target's atom instead.
      const Atom property = r.property != None ? r.property : r.target;
      // TARGETS is answered with a format-32 atom list of TARGETS itself and the one served type.
      if (r.target == targets) {
        const Atom list[2] = {targets, type};
        XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 2);
        reply.xselection.property = property;
      } else if (r.target == type) {
        XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes_.data()),
                        int(bytes_.size()));
        // Any other target keeps property None in the reply, which tells the requestor the
        // conversion was refused.
        reply.xselection.property = property;
      }
      XSendEvent(d, r.requestor, False, 0, &reply);
      XFlush(d);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

std::string readClipboardAs(const char* targetName) {
  std::string result;
  // result and done are shared with the reader by reference; result is read only after join.
  std::atomic<bool> done{false};
  std::thread reader([&]() {
    Display* d = XOpenDisplay(nullptr);
    if (d != nullptr) {
      const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
      const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
      const Atom target = XInternAtom(d, targetName, False);
      const Atom property = XInternAtom(d, "QB_TEST_CLIPBOARD", False);
      // Asks the current CLIPBOARD owner to store the data in QB_TEST_CLIPBOARD on this client's
      // own window.
      XConvertSelection(d, clipboard, target, property, w, CurrentTime);
      XFlush(d);
      QElapsedTimer t;
      t.start();
      // Events other than SelectionNotify are ignored for up to two seconds; after that, result
      // stays empty.
      while (t.elapsed() < 2000) {
        if (XPending(d) == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionNotify) continue;
        if (e.xselection.property != None) {
          Atom type = None;
          int format = 0;
          unsigned long items = 0, after = 0;
          unsigned char* data = nullptr;
          // Deletes the property as it reads, up to 1 << 24 units; a format-8 reply of 5 items
          // gives 5 bytes.
          if (XGetWindowProperty(d, w, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                                 &items, &after, &data) == Success &&
              data != nullptr) {
            result.assign(reinterpret_cast<const char*>(data), items * size_t(format / 8));
            XFree(data);
          }
        }
        // Stops at the first SelectionNotify, so a refused conversion ends the wait at once with
        // an empty result.
        break;
      }
      XDestroyWindow(d, w);
      XCloseDisplay(d);
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  reader.join();
  return result;
}

