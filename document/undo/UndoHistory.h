#pragma once

#include <cstdint>

#include "document/undo/URcombinedCommands.h"
#include "document/undo/UndoCommand.h"
#include "std_core/GrowArray.h"

// A document's undo and redo lists, the group being gathered for one user
// action and the count of unsaved changes. Owns every step it holds.
class UndoHistory {
 public:
  static constexpr int kMaxUndoSteps = 20;

  GrowArray<UndoCommand*> undoList;  // oldest first; the last is undone next
  GrowArray<UndoCommand*> redoList;  // the last is redone next
  int32_t changeCount = 0;           // 0: as created, read or last saved
  URcombinedCommands* openGroup = nullptr;
  int32_t groupDepth = 0;

  UndoHistory() = default;
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;
  // Deletes every step and an open group.
  ~UndoHistory();

  // Records a step; the history owns it from now on. Inside a group it joins
  // the group and is finished there (lists and count untouched). Outside, the
  // redo list is discarded first, then the step is finished and pushed when
  // finish says so (deleted otherwise).
  void addCommand(UndoCommand* step);
  // Puts a finished step on top of the undo list: drops the oldest when 20
  // are held, then the count rule (a negative count with a non-empty redo
  // list becomes redo + undo counts) and + 1.
  void pushCommand(UndoCommand* step);
  // Groups nest; the end that brings the depth back to 0 discards the redo
  // list and pushes the group, even an empty one (without calling its
  // finish). An end without a begin does nothing.
  void beginGroup();
  void endGroup();
  // Deletes every step of both lists; count, open group and depth stay.
  void clear();

  // The Undo command: count - 1, the last undo step undone and moved to the
  // redo list (deleted when its undo fails). False when there is none.
  bool undo();
  // The Redo command: count + 1, the last redo step redone and pushed
  // (deleted when its redo fails). False when there is none.
  bool redo();

  // The document was just saved: the count becomes 0 and the step on top of
  // the undo list (or "none") is remembered as the saved state.
  void markSaved();
  // Whether the document differs from what was created, read or saved: the
  // count is not 0, or the top of the undo list is not the remembered step.
  // A remembered step that has been deleted never matches again, nor does a
  // remembered empty list once the cap has dropped a step.
  bool hasUnsavedChanges() const;

 private:
  UndoCommand* topStep() const { return undoList.count > 0 ? undoList[undoList.count - 1] : nullptr; }
  void deleteStep(UndoCommand* step);
  void discardRedoList();

  UndoCommand* savedStep_ = nullptr;  // null: the empty undo list
  bool savedStateReachable_ = true;
};
