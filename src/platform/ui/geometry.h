#pragma once
// Position, size, z-order, visibility and hit testing. The layer keeps the z-order of our own
// top-levels itself (front first, the top-most band ahead of the rest); children stack in their
// parent in the order SetWindowPos gives them. UI thread only.

#include "platform/ui/types.h"

namespace platform::ui {

bool SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT swp);
bool MoveWindow(HWND h, int x, int y, int cx, int cy, bool repaint);
HDWP BeginDeferWindowPos(int n);
HDWP DeferWindowPos(HDWP d, HWND h, HWND after, int x, int y, int cx, int cy, UINT swp);
bool EndDeferWindowPos(HDWP d);

bool ShowWindow(HWND h, int sw);
bool IsWindowVisible(HWND h);  // the window and every ancestor shown
bool IsZoomed(HWND h);
bool IsIconic(HWND h);

bool GetWindowRect(HWND h, RECT* r);  // screen coordinates
bool GetClientRect(HWND h, RECT* r);  // (0, 0, width, height) of the client area
bool ClientToScreen(HWND h, POINT* p);
bool ScreenToClient(HWND h, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* pts, int n);  // null: the screen

// The deepest visible, enabled window under a screen point; skips click-through (WS_EX_TRANSPARENT)
// windows and those answering HTTRANSPARENT.
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT cwp);

// A window region in window coordinates made of rectangles (null: no region).
struct Region {
    const RECT* rects = nullptr;
    int count = 0;
};
bool SetWindowRgn(HWND h, const Region* rgn, bool redraw);

}  // namespace platform::ui
