#pragma once
// Another X client on the session's display, for clipboard tests: it owns
// the clipboard with data of its own, or asks this program's clipboard for a
// target. Each works on a display connection and thread of its own while
// this program's event loop runs.

#include <atomic>
#include <string>
#include <thread>

// Runs the event loop for a while, so that Qt answers or notices another
// client's selection traffic.
void spinEventLoop(int milliseconds);

// Owns CLIPBOARD from construction to destruction and serves `bytes` under
// one target (and the list of targets).
class ForeignClipboardOwner {
 public:
  ForeignClipboardOwner(std::string targetName, std::string bytes);
  ~ForeignClipboardOwner();
  ForeignClipboardOwner(const ForeignClipboardOwner&) = delete;
  ForeignClipboardOwner& operator=(const ForeignClipboardOwner&) = delete;
  bool owning() const { return owning_; }

 private:
  void run();

  std::string target_;
  std::string bytes_;
  std::thread thread_;
  std::atomic<bool> owning_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> stop_{false};
};

// The clipboard's content as the target, asked for by another client; empty
// when nothing came within two seconds.
std::string readClipboardAs(const char* targetName);
