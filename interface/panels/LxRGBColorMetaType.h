#pragma once

#include <QMetaType>

#include "std_core/LxRGBColor.h"

// LxRGBColor as a signal argument of the panels (requestColorPicker and the
// like), so that queued connections and signal spies can hold it. A panel that
// emits it also calls qRegisterMetaType<LxRGBColor>() once.
Q_DECLARE_METATYPE(LxRGBColor)
