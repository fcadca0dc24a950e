/*
 * Defines the shared canvas state with its starting values.
 */
#include "interface/canvas/CanvasGlobals.h"

int32_t gridLineSpacing = 1;
float gridLineAlpha = 0.5f;
int32_t tileMode = 0;
LxRGBColor currentPaintColor;
qtColorChooser* mainColorChooser = nullptr;
