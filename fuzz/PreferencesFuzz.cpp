// The preferences store, read from the input as a file: every getter answers
// the same after the store has saved the file (as the program does when it
// closes) and read it again. Then values taken from the input (the pieces
// between its NUL bytes as strings and string-array items, its first bytes as
// an int, a bool and a float) are set in a fresh store: after a save and a
// fresh start every one reads back as it was set, strings and items byte for
// byte, and saving again gives the same file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "std_core/NumberText.h"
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

std::vector<std::string> texts(const GrowArray<GrowString>& array) {
  std::vector<std::string> out;
  for (int i = 0; i < array.count; ++i) out.emplace_back(array.data[i].getCString());
  return out;
}

void checkStoredValues(const uint8_t* data, size_t size) {
  const std::vector<std::string> pieces = qbfuzz::piecesBetweenNuls(data, size);
  GrowArray<GrowString> items;
  for (const std::string& piece : pieces) items.add(GrowString(piece.c_str()));
  int32_t number = 0;
  float real = 0.0f;
  std::memcpy(&number, data, std::min(size, sizeof number));
  std::memcpy(&real, data, std::min(size, sizeof real));
  if (!std::isfinite(real)) real = 0.0f;

  const std::string path = qbfuzz::scratchFile("Stored.xml", nullptr, 0);
  {
    Preferences prefs(GrowString(path.c_str()));
    prefs.setString(GrowString("Name"), GrowString(pieces[0].c_str()), false);
    prefs.setString(GrowString("Last"), GrowString(pieces.back().c_str()), false);
    prefs.setStringArray(GrowString("RecentLoadedFiles"), items, false);
    prefs.setInt(GrowString("Width"), number, false);
    prefs.setBool(GrowString("Flag"), (number & 1) != 0, false);
    prefs.setFloat(GrowString("Scale"), real, false);
  }  // saves
  const std::string once = qbfuzz::fileBytes(path);
  {
    Preferences prefs(GrowString(path.c_str()));
    QB_FUZZ_CHECK(pieces[0] ==
                  prefs.getString(GrowString("Name"), GrowString("?"), false).getCString());
    QB_FUZZ_CHECK(pieces.back() ==
                  prefs.getString(GrowString("Last"), GrowString("?"), false).getCString());
    QB_FUZZ_CHECK(texts(prefs.getStringArray(GrowString("RecentLoadedFiles"),
                                             GrowArray<GrowString>(), false)) == pieces);
    QB_FUZZ_CHECK(prefs.getInt(GrowString("Width"), ~number, false) == number);
    const bool flag = (number & 1) != 0;
    QB_FUZZ_CHECK(prefs.getBool(GrowString("Flag"), !flag, false) == flag);
    // Six decimals: within half a unit of the last one, and the float's own rounding.
    const float scale = prefs.getFloat(GrowString("Scale"), real + 1.0f, false);
    QB_FUZZ_CHECK(std::fabs(double(scale) - double(real)) <=
                  5e-7 + std::fabs(double(real)) * 1e-7);
  }  // saves again
  QB_FUZZ_CHECK(qbfuzz::fileBytes(path) == once);
}

}  // namespace

QB_FUZZ_HARNESS(preferences) {
  const std::string path = qbfuzz::scratchFile("Preferences.xml", data, size);
  std::string before;
  {
    Preferences prefs(GrowString(path.c_str()));
    before = answers(prefs);
  }  // saves
  {
    Preferences reopened(GrowString(path.c_str()));
    QB_FUZZ_CHECK(answers(reopened) == before);
  }
  checkStoredValues(data, size);
}
