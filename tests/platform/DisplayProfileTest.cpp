#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"

extern char** environ;

namespace {

// A private X server for one test: Xvfb tells the display number it chose
// through a pipe once it accepts connections. -noreset keeps the root
// window's properties when the last client leaves.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                          "-screen", "0", "64x64x24", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes the number and the line break separately, and exits when the
    // second write finds the pipe closed: read up to the line break.
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c == '\n' && !number.empty()) name_ = ":" + number;
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Empty when no server could be started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

void setRootProperty(const std::string& display, const std::vector<uint8_t>* bytes) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  const Atom atom = XInternAtom(x, "_ICC_PROFILE", False);
  if (bytes)
    XChangeProperty(x, DefaultRootWindow(x), atom, XA_CARDINAL, 8, PropModeReplace,
                    bytes->data(), int(bytes->size()));
  else
    XDeleteProperty(x, DefaultRootWindow(x), atom);
  XSync(x, False);
  XCloseDisplay(x);
}

}  // namespace

TEST(DisplayProfile, ReadsTheRootWindowsIccProfile) {
  PrivateXServer server;
  if (server.name().empty()) GTEST_SKIP() << "Xvfb could not be started";

  // A fresh server has no such property.
  EXPECT_TRUE(qb::readX11DisplayProfile(server.name().c_str()).empty());

  const std::vector<uint8_t> profile = getAdobeRGBProfileData();
  setRootProperty(server.name(), &profile);
  EXPECT_EQ(qb::readX11DisplayProfile(server.name().c_str()), profile);

  setRootProperty(server.name(), nullptr);
  EXPECT_TRUE(qb::readX11DisplayProfile(server.name().c_str()).empty());
}

TEST(DisplayProfile, NoDisplayGivesNothing) {
  EXPECT_TRUE(qb::readX11DisplayProfile("unix:/nonexistent/socket:99").empty());
}

// The reader passes on what the provider has, nothing included: standing in
// for a missing profile is the colour manager's business.
TEST(DisplayProfile, ProviderReplacesTheSourceAndNothingStaysNothing) {
  const std::vector<uint8_t> injected = {1, 2, 3};
  qb::setDisplayProfileProvider([&] { return injected; });
  EXPECT_EQ(qb::readDisplayProfile(), injected);
  qb::setDisplayProfileProvider([] { return std::vector<uint8_t>(); });
  EXPECT_TRUE(qb::readDisplayProfile().empty());
  qb::setDisplayProfileProvider({});
}
