/*
 * Runs each member step in turn, skipping null entries, and deletes every member on destruction.
 */
#include "document/undo/URcombinedCommands.h"

URcombinedCommands::~URcombinedCommands() {
  for (int i = 0; i < commands.count; ++i) delete commands[i];
}

bool URcombinedCommands::finish() {
  for (int i = 0; i < commands.count; ++i)
    if (commands[i]) commands[i]->finish();
  return true;
}

bool URcombinedCommands::undo() {
  // Reverse order, so a later step is undone before the earlier steps it built on.
  for (int i = commands.count - 1; i >= 0; --i)
    if (commands[i]) commands[i]->undo();
  return true;
}

bool URcombinedCommands::redo() {
  for (int i = 0; i < commands.count; ++i)
    if (commands[i]) commands[i]->redo();
  return true;
}
