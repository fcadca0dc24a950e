/*
 * Converts between the menus' live shortcuts and the stored list of changed ones. The defaults are
 * whatever shortcuts the actions have when collectCommandTable runs, so it must run before any
 * item is applied, or user keys would be recorded as built-in. Applying reads each item into a
 * ShortcutOverride and sets it on the action of that name; storing compares each action's current
 * shortcut with its default and writes only the differences.
 */
#include "interface/app/ShortcutOverrides.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

#include "interface/widgets/StorableKeySequence.h"

const char* const kShortcutSeparator = "|-!-|";

void collectCommandTable(const std::vector<QMenu*>& topMenus,
                         std::map<std::string, QAction*>& actions,
                         std::map<std::string, QKeySequence>& defaults) {
  std::vector<QMenu*> stack = topMenus;
  while (!stack.empty()) {
    QMenu* menu = stack.back();
    stack.pop_back();
    if (menu == nullptr) continue;
    for (QAction* action : menu->actions()) {
      const std::string text = action->text().toUtf8().toStdString();
      // Separators and other actions without text cannot be named by an item, so they stay out of
      // both maps.
      if (text.empty()) continue;
      actions[text] = action;
      defaults[text] = action->shortcut();
    }
    // Only direct children are pushed; deeper menus are reached when their own parent is popped.
    for (QMenu* child : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
      stack.push_back(child);
  }
}

ShortcutOverride readShortcutOverrideItem(const GrowString& item) {
  const QStringList parts =
      QString::fromUtf8(item.getCString())
          .split(QString::fromLatin1(kShortcutSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
  // binds starts true, so an item with no key text applies an empty sequence and clears the
  // command's shortcut.
  ShortcutOverride read;
  // split returns at least one part even for an empty item, so parts[0] always exists; an empty
  // command matches no table entry, because the table skips empty texts.
  read.command = parts[0].toUtf8().toStdString();
  // No key text, or none at all, removes the shortcut. Text that names no
  // key Qt can store ("Foo, Bar") would bind nothing a key press reaches,
  // and stored again it would read as some other key.
  if (parts.size() >= 2 && !parts[1].isEmpty()) {
    read.shortcut = QKeySequence(parts[1], QKeySequence::NativeText);
    read.binds = isStorableKeySequence(read.shortcut);
  }
  return read;
}

void applyShortcutOverrideItems(const GrowArray<GrowString>& items,
                                const std::map<std::string, QAction*>& actions) {
  for (int i = 0; i < items.count; ++i) {
    const ShortcutOverride read = readShortcutOverrideItem(items[i]);
    if (!read.binds) continue;
    const auto found = actions.find(read.command);
    if (found == actions.end() || found->second == nullptr) continue;
    found->second->setShortcut(read.shortcut);
  }
}

GrowArray<GrowString> shortcutOverrideItems(const std::map<std::string, QAction*>& actions,
                                            const std::map<std::string, QKeySequence>& defaults) {
  GrowArray<GrowString> items;
  for (const auto& [name, action] : actions) {
    const auto builtIn = defaults.find(name);
    if (builtIn == defaults.end() || action == nullptr) continue;
    const QKeySequence current = action->shortcut();
    // A shortcut changed and then changed back equals its default again and leaves no item.
    if (current == builtIn->second) continue;
    std::string item = name;
    // An empty current shortcut is stored as the bare name, which readShortcutOverrideItem reads
    // back as a removal.
    if (!current.isEmpty()) {
      item += kShortcutSeparator;
      item += current.toString(QKeySequence::PortableText).toUtf8().toStdString();
    }
    items.add(GrowString(item.c_str()));
  }
  return items;
}
