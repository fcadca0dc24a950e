#pragma once

// The style sheet of the tool manager and of every tool: widgets laid over
// the canvas that paint nothing but their own overlay.
inline constexpr const char* kTransparentBackgroundStyle = "background-color: rgba(0,0,0,0);";
