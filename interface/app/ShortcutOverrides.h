#pragma once

#include <QKeySequence>

#include <map>
#include <string>
#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class QAction;
class QMenu;

// The user's keyboard shortcuts are kept as differences from the built-in
// ones, in the string-array setting "shortcutOverrides": one item per
// changed command, its menu text, then kShortcutSeparator and the new key
// sequence in Qt's portable text, or the menu text alone when the command's
// shortcut was removed. A command is known by its menu text alone (UTF-8,
// compared exactly).

extern const char* const kShortcutSeparator;  // "|-!-|"

// The command table: every action with a text of the menus and of their
// menus below them, walked as a stack (the last menu taken first, its direct
// child QMenus pushed after its actions), so that for equal texts the action
// visited last wins. `actions` maps the text to the action, `defaults` to the
// shortcut it has now. Menus without a Qt parent reached only through an
// action are not visited.
void collectCommandTable(const std::vector<QMenu*>& topMenus,
                         std::map<std::string, QAction*>& actions,
                         std::map<std::string, QKeySequence>& defaults);

// One stored item as read. The item is split at every separator, empty parts
// kept: the first part names the command, the second, read as native text,
// is its shortcut (none, or empty: no shortcut), further parts are ignored.
// A key text that names no key Qt can store (isStorableKeySequence) binds
// nothing: `binds` is false and the command keeps the binding it has.
struct ShortcutOverride {
  std::string command;  // UTF-8
  QKeySequence shortcut;
  bool binds = true;
};
ShortcutOverride readShortcutOverrideItem(const GrowString& item);

// Applies stored items in order (a later item for the same command wins),
// each read by readShortcutOverrideItem. Names not in the table change
// nothing, and neither do items that bind nothing.
void applyShortcutOverrideItems(const GrowArray<GrowString>& items,
                                const std::map<std::string, QAction*>& actions);

// The items to store, in table order: one for each command whose action's
// shortcut differs from its built-in one (commands without a built-in entry
// are left out).
GrowArray<GrowString> shortcutOverrideItems(const std::map<std::string, QAction*>& actions,
                                            const std::map<std::string, QKeySequence>& defaults);
