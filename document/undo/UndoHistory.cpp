/*
 * Undo moves the top step to the redo list, and redo pushes it back through pushCommand, so the
 * cap and count rules apply to redone steps too. changeCount tracks distance from the saved state,
 * and savedStep_ with savedStateReachable_ catches changes the count alone misses.
 */
#include "document/undo/UndoHistory.h"

UndoHistory::~UndoHistory() {
  clear();
  delete openGroup;
}

void UndoHistory::deleteStep(UndoCommand* step) {
  // The address may be reused by a later step, which must not pass for the
  // saved state.
  if (step && step == savedStep_) savedStateReachable_ = false;
  delete step;
}

void UndoHistory::discardRedoList() {
  for (int i = 0; i < redoList.count; ++i) deleteStep(redoList[i]);
  redoList.clear();
}

void UndoHistory::addCommand(UndoCommand* step) {
  if (groupDepth >= 1 && openGroup) {
    openGroup->commands.add(step);
    // Inside a group, finish's answer is ignored and the step stays in the group.
    step->finish();
    return;
  }
  discardRedoList();
  if (step->finish()) {
    pushCommand(step);
  } else {
    delete step;
  }
}

void UndoHistory::pushCommand(UndoCommand* step) {
  if (undoList.count >= kMaxUndoSteps) {
    UndoCommand* oldest = undoList[0];
    undoList.removeAt(0);
    // An empty list can no longer be reached by undoing.
    if (!savedStep_) savedStateReachable_ = false;
    deleteStep(oldest);
  }
  undoList.add(step);
  // For example, after redo's increment the count is -1, with one step still to redo and three now
  // undoable: the count becomes 4, then 5.
  if (changeCount < 0 && redoList.count > 0) changeCount = redoList.count + undoList.count;
  ++changeCount;
}

void UndoHistory::beginGroup() {
  ++groupDepth;
  if (!openGroup) openGroup = new URcombinedCommands();
}

void UndoHistory::endGroup() {
  if (groupDepth > 0) --groupDepth;
  if (groupDepth != 0 || !openGroup) return;
  URcombinedCommands* group = openGroup;
  openGroup = nullptr;
  discardRedoList();
  pushCommand(group);
}

void UndoHistory::clear() {
  for (int i = 0; i < undoList.count; ++i) deleteStep(undoList[i]);
  undoList.clear();
  discardRedoList();
}

bool UndoHistory::undo() {
  if (undoList.count == 0) return false;
  // The count drops even when the step's undo fails and the step is deleted.
  --changeCount;
  UndoCommand* step = undoList[undoList.count - 1];
  --undoList.count;
  if (step->undo()) {
    redoList.add(step);
  } else {
    deleteStep(step);
  }
  return true;
}

bool UndoHistory::redo() {
  if (redoList.count == 0) return false;
  ++changeCount;
  UndoCommand* step = redoList[redoList.count - 1];
  --redoList.count;
  if (step->redo()) {
    pushCommand(step);
  } else {
    deleteStep(step);
  }
  return true;
}

void UndoHistory::markSaved() {
  changeCount = 0;
  savedStep_ = topStep();
  savedStateReachable_ = true;
}

bool UndoHistory::hasUnsavedChanges() const {
  return changeCount != 0 || !savedStateReachable_ || topStep() != savedStep_;
}
