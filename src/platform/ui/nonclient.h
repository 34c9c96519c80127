#pragma once
// System move and resize of a top-level. The window system's own move (a window manager) is asked
// first; where there is none, the layer runs its own loop: the pointer is captured, the frame
// follows it through SetWindowPos within the WM_GETMINMAXINFO limits, between WM_ENTERSIZEMOVE and
// WM_EXITSIZEMOVE, until the button is released. UI thread only.

#include "platform/ui/types.h"

namespace platform::ui {

bool BeginSystemMove(HWND top);
bool BeginSystemResize(HWND top, int wmszEdge);  // WMSZ_LEFT ... WMSZ_BOTTOMRIGHT
bool InSizeMoveLoop();

}  // namespace platform::ui
