/*
 * Builds the callable step by moving each function in; the destructor runs the cleanup only when
 * one was given.
 */
#include "document/undo/UndoCommand.h"

#include <utility>

UndoCommandLambda::UndoCommandLambda(std::function<bool()> undoFn, std::function<bool()> redoFn,
                                     std::function<void()> cleanupFn)
    : undoFunction(std::move(undoFn)),
      redoFunction(std::move(redoFn)),
      cleanupFunction(std::move(cleanupFn)) {}

UndoCommandLambda::~UndoCommandLambda() noexcept {
  if (cleanupFunction) cleanupFunction();
}
