#include "interface/canvas/CanvasGlobals.h"

int32_t gridLineSpacing = 1;
float gridLineAlpha = 0.5f;
int32_t tileMode = 0;
LxRGBColor currentPaintColor(0.0f, 0.0f, 0.0f, 255.0f);
qtColorChooser* mainColorChooser = nullptr;
