#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The ICC profile of the main display's colour space. On X11 a colour manager
// publishes it as the _ICC_PROFILE property of the root window of the default
// screen. Wayland sessions, the offscreen platform and untagged screens have
// none; the built-in sRGB profile then stands in for the display, as is the
// custom on Linux, so conversions to and from the display stay correct.
// Never empty.
std::vector<uint8_t> getDisplayProfileData();

namespace qb {

// Where getDisplayProfileData takes the display's bytes from before the sRGB
// fallback. The default reads X11; tests install their own. Set it on the
// user-interface thread while no colour profile is being set up.
using DisplayProfileProvider = std::function<std::vector<uint8_t>()>;

// Installs provider; an empty function restores the X11 reader.
void setDisplayProfileProvider(DisplayProfileProvider provider);

// The _ICC_PROFILE property of the default screen's root window on the X
// display displayName (the DISPLAY variable when null); empty when there is no
// X display or no such property.
std::vector<uint8_t> readX11DisplayProfile(const char* displayName = nullptr);

}  // namespace qb
