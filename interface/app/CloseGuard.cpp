/*
 * Keeps no state of its own: the caller's guard flag carries the refusal from one close event to
 * the next.
 */
#include "interface/app/CloseGuard.h"

bool decideClose(bool& guard, bool spontaneous, const std::function<int()>& ask) {
  if (guard) {
    guard = false;
    return false;
  }
  if (!spontaneous) guard = true;
  if (ask() == 0) {
    guard = false;
    return false;
  }
  return true;
}
