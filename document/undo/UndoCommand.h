#pragma once

#include <functional>

// One undoable step. The history calls finish exactly once when the step is
// added (a step comparing before and after works out the difference there),
// then undo and redo as the user asks. A step owns whatever it holds that is
// not (or no longer) part of the document and deletes it in its destructor.
class UndoCommand {
 public:
  virtual ~UndoCommand() = default;
  // True when the step is to be recorded.
  virtual bool finish() = 0;
  // Takes the document back; false makes the history delete the step.
  virtual bool undo() = 0;
  // Applies the edit again; false makes the history delete the step.
  virtual bool redo() = 0;

 protected:
  UndoCommand() = default;
  UndoCommand(const UndoCommand&) = delete;
  UndoCommand& operator=(const UndoCommand&) = delete;
};

// A step of three callables, for state that lives outside the layer tree.
// An empty undo or redo function succeeds. The cleanup runs first in the
// destructor and must not throw.
class UndoCommandLambda : public UndoCommand {
 public:
  std::function<bool()> undoFunction;
  std::function<bool()> redoFunction;
  std::function<void()> cleanupFunction;

  UndoCommandLambda() = default;
  UndoCommandLambda(std::function<bool()> undoFn, std::function<bool()> redoFn,
                    std::function<void()> cleanupFn = {});
  ~UndoCommandLambda() noexcept override;

  bool finish() override { return true; }
  bool undo() override { return undoFunction ? undoFunction() : true; }
  bool redo() override { return redoFunction ? redoFunction() : true; }
};
