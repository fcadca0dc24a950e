// The "shortcutOverrides" items, one per piece of the input between NUL
// bytes: each reads as the command before its first separator, with no
// shortcut when it has no key text; a shortcut it binds is one that can be
// stored, and stored as the editor stores it, it reads back as the same
// binding and stores as the same text. The items kept in the preferences
// file read back byte for byte after a save and a fresh start, to the same
// bindings.
#include <QString>

#include <vector>

#include "fuzz/FuzzTarget.h"
#include "interface/app/ShortcutOverrides.h"
#include "interface/widgets/StorableKeySequence.h"
#include "std_core/Preferences.h"

namespace {

bool sameBinding(const ShortcutOverride& a, const ShortcutOverride& b) {
  return a.command == b.command && a.shortcut == b.shortcut && a.binds == b.binds;
}

// The item as the editor stores a command's binding.
std::string storedItem(const ShortcutOverride& read) {
  std::string item = read.command;
  if (!read.shortcut.isEmpty()) {
    item += kShortcutSeparator;
    item += read.shortcut.toString(QKeySequence::PortableText).toUtf8().toStdString();
  }
  return item;
}

}  // namespace

QB_FUZZ_HARNESS(shortcutoverrides) {
  const std::vector<std::string> pieces = qbfuzz::piecesBetweenNuls(data, size);
  GrowArray<GrowString> items;
  std::vector<ShortcutOverride> bindings;
  for (const std::string& piece : pieces) {
    items.add(GrowString(piece.c_str()));
    const ShortcutOverride read = readShortcutOverrideItem(items[items.count - 1]);
    bindings.push_back(read);

    const size_t separator = piece.find(kShortcutSeparator);
    QB_FUZZ_CHECK(read.command ==
                  QString::fromUtf8(piece.substr(0, separator).c_str()).toUtf8().toStdString());
    const std::string rest =
        separator == std::string::npos ? std::string() : piece.substr(separator + 5);
    if (rest.empty() || rest.compare(0, 5, kShortcutSeparator) == 0) {
      // No key text: the command's shortcut is removed.
      QB_FUZZ_CHECK(read.binds && read.shortcut.isEmpty());
      continue;
    }
    if (!read.binds) continue;  // the command keeps what it has
    QB_FUZZ_CHECK(isStorableKeySequence(read.shortcut));
    const std::string stored = storedItem(read);
    const ShortcutOverride again = readShortcutOverrideItem(GrowString(stored.c_str()));
    QB_FUZZ_CHECK(sameBinding(again, read));
    QB_FUZZ_CHECK(storedItem(again) == stored);
  }

  const std::string path = qbfuzz::scratchFile("Preferences.xml", nullptr, 0);
  {
    Preferences prefs(GrowString(path.c_str()));
    prefs.setStringArray(GrowString("shortcutOverrides"), items, true);
  }
  Preferences restarted(GrowString(path.c_str()));
  const GrowArray<GrowString> back =
      restarted.getStringArray(GrowString("shortcutOverrides"), GrowArray<GrowString>(), false);
  QB_FUZZ_CHECK(back.count == items.count);
  for (int i = 0; i < back.count; ++i) {
    QB_FUZZ_CHECK(std::string(back[i].getCString()) == items[i].getCString());
    QB_FUZZ_CHECK(sameBinding(readShortcutOverrideItem(back[i]), bindings[size_t(i)]));
  }
}
