#include "interface/app/ShortcutOverrides.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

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
      if (text.empty()) continue;
      actions[text] = action;
      defaults[text] = action->shortcut();
    }
    for (QMenu* child : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
      stack.push_back(child);
  }
}

void applyShortcutOverrideItems(const GrowArray<GrowString>& items,
                                const std::map<std::string, QAction*>& actions) {
  const QString separator = QString::fromLatin1(kShortcutSeparator);
  for (int i = 0; i < items.count; ++i) {
    const QStringList parts = QString::fromUtf8(items[i].getCString())
                                  .split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    const auto found = actions.find(parts[0].toUtf8().toStdString());
    if (found == actions.end() || found->second == nullptr) continue;
    const QKeySequence sequence =
        parts.size() >= 2 ? QKeySequence(parts[1], QKeySequence::NativeText) : QKeySequence();
    found->second->setShortcut(sequence);
  }
}

GrowArray<GrowString> shortcutOverrideItems(const std::map<std::string, QAction*>& actions,
                                            const std::map<std::string, QKeySequence>& defaults) {
  GrowArray<GrowString> items;
  for (const auto& [name, action] : actions) {
    const auto builtIn = defaults.find(name);
    if (builtIn == defaults.end() || action == nullptr) continue;
    const QKeySequence current = action->shortcut();
    if (current == builtIn->second) continue;
    std::string item = name;
    if (!current.isEmpty()) {
      item += kShortcutSeparator;
      item += current.toString(QKeySequence::PortableText).toUtf8().toStdString();
    }
    items.add(GrowString(item.c_str()));
  }
  return items;
}
