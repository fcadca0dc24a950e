/*
 * Shows a tool message through a process-wide sink when one is set, and otherwise through the
 * modal dialog. The sink is a function-local static, so it exists from its first use.
 */
#include "interface/canvas/ToolMessage.h"

#include <utility>

#include "interface/widgets/DialogFunctions.h"

namespace {

ToolMessageSink& messageSink() {
  static ToolMessageSink sink;
  return sink;
}

}  // namespace

void showToolMessage(QWidget* parent, const GrowString& message, GrowArray<GrowString>& buttons) {
  if (buttons.count == 0) buttons.add(GrowString("OK"));
  if (messageSink()) {
    messageSink()(parent, message, buttons);
    return;
  }
  showMessageDialog(parent, message, buttons);
}

ToolMessageSink setToolMessageSink(ToolMessageSink sink) {
  // std::exchange stores the new sink and returns the previous one in a single step.
  return std::exchange(messageSink(), std::move(sink));
}
