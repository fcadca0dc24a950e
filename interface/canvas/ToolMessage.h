#pragma once

#include <functional>

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class QWidget;

// The canvas tools' refusal box: `message` centred in a modal box titled
// "Quillbeam" over `parent`, one button per entry of `buttons` (an empty list
// first gets "OK", in the caller's list). Which button closed it is not
// reported. The tools' own texts need no escaping; text from outside must go
// through escapeForMessage first.
void showToolMessage(QWidget* parent, const GrowString& message, GrowArray<GrowString>& buttons);

// Where showToolMessage sends its messages instead of the modal box while a
// sink is set (tests); it receives the list with "OK" already added. Returns
// the sink that was set before; an empty sink restores the box.
using ToolMessageSink =
    std::function<void(QWidget* parent, const GrowString& message, const GrowArray<GrowString>& buttons)>;
ToolMessageSink setToolMessageSink(ToolMessageSink sink);
