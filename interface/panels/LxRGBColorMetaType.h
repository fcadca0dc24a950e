#pragma once
// LxRGBColor as a Qt meta-type, so that signals carrying a colour (the colour
// picker requests of the panels) can be queued, inspected and recorded.

#include <QMetaType>

#include "std_core/LxRGBColor.h"

Q_DECLARE_METATYPE(LxRGBColor)
