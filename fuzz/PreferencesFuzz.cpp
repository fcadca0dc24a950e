// The preferences store: every getter answers the same after the store has
// saved the file (as the program does when it closes) and read it again.
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "std_core/Preferences.h"

namespace {

// What the getters answer, as text.
std::string answers(Preferences& prefs) {
  std::string out;
  const char* keys[] = {"Width", "Name", "Scale", "Flag", "Recent", "Item", "type"};
  for (const char* key : keys) {
    const GrowString k(key);
    out += std::to_string(prefs.getInt(k, 7, false)) + "|";
    out += std::to_string(prefs.getBool(k, true, false)) + "|";
    const float f = prefs.getFloat(k, 0.5f, false);
    char bits[sizeof f];
    std::memcpy(bits, &f, sizeof f);
    out.append(bits, sizeof f);
    out += "|";
    out += prefs.getString(k, GrowString("d"), false).getCString();
    out += "|";
    const GrowArray<GrowString> items = prefs.getStringArray(k, GrowArray<GrowString>(), false);
    for (int i = 0; i < items.count; ++i) out += std::string(items.data[i].getCString()) + ";";
    out += "\n";
  }
  return out;
}

}  // namespace

QB_FUZZ_HARNESS(preferences) {
  const std::string path = qbfuzz::scratchFile("Preferences.xml", data, size);
  std::string before;
  {
    Preferences prefs(GrowString(path.c_str()));
    before = answers(prefs);
  }  // saves
  Preferences reopened(GrowString(path.c_str()));
  QB_FUZZ_CHECK(answers(reopened) == before);
}
