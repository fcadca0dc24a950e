#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "support/PrivateXServer.h"

namespace {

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
  qbtest::PrivateXServer server;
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
