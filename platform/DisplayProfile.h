#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qb {

// The ICC profile of the main display's colour space, as the display provider
// gives it: by default the X11 reader below. On X11 a colour manager publishes
// the profile as the _ICC_PROFILE property of the root window of the default
// screen; Wayland sessions, the offscreen platform and untagged screens have
// none, and then this is empty.
std::vector<uint8_t> readDisplayProfile();

// Where readDisplayProfile takes the display's bytes from. The default reads
// X11; tests install their own. Set it on the user-interface thread while no
// colour profile is being set up.
using DisplayProfileProvider = std::function<std::vector<uint8_t>()>;

// Installs provider; an empty function restores the X11 reader.
void setDisplayProfileProvider(DisplayProfileProvider provider);

// The _ICC_PROFILE property of the default screen's root window on the X
// display displayName (the DISPLAY variable when null); empty when there is no
// X display or no such property.
std::vector<uint8_t> readX11DisplayProfile(const char* displayName = nullptr);

}  // namespace qb
