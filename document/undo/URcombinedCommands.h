#pragma once

#include "document/undo/UndoCommand.h"
#include "std_core/GrowArray.h"

// Steps recorded as one: finished and redone in the order they were added,
// undone in reverse. Owns its members. The history gathers a group's steps in
// one; a caller may also fill one and add it as a single step.
class URcombinedCommands : public UndoCommand {
 public:
  GrowArray<UndoCommand*> commands;

  URcombinedCommands() = default;
  ~URcombinedCommands() override;
  // Each member's result is ignored; these always return true.
  bool finish() override;
  bool undo() override;
  bool redo() override;
};
