#pragma once
// Mouse, keyboard, focus, activation, enabling and cursors. The layer routes input itself, with the
// window system's rules: the capture window gets every mouse message; otherwise the deepest visible,
// enabled window under the pointer that does not answer HTTRANSPARENT. WM_SETCURSOR comes before
// every mouse move and press. WM_MOUSELEAVE / WM_MOUSEHOVER only after TrackMouseEvent, once per
// request. Double clicks only for classes with CS_DBLCLKS, within the double-click time and a
// 4-pixel square in the same window. The wheel goes to the focus window (unhandled: its parent).
// Keys go to the focus window (or the active top-level); GetKeyState answers as of the message being
// handled. A click never moves the focus by itself: windows call SetFocus. UI thread only, except
// GetAsyncKeyState.

#include <cstddef>
#include <cstdint>

#include "platform/ui/types.h"

namespace platform::ui {

// ---- mouse ----
HWND SetCapture(HWND h);   // returns the previous capture; WM_CAPTURECHANGED to the window losing it
bool ReleaseCapture();
HWND GetCapture();
bool TrackMouseEvent(TRACKMOUSEEVENT* tme);
bool GetCursorPos(POINT* p);   // the last pointer position the layer saw
bool SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
// Whether the press at the screen point turns into a drag: the window holds the capture until the
// pointer leaves the SM_CXDRAG × SM_CYDRAG square centred on it (true) or a button is released
// (false). The moves and the release seen meanwhile do not reach the window.
bool DragDetect(HWND h, POINT screen);

// ---- keyboard ----
int16_t GetKeyState(int vk);       // high bit: down; low bit: toggled
int16_t GetAsyncKeyState(int vk);  // the tracked state now

// ---- focus and activation ----
HWND SetFocus(HWND h);             // WM_KILLFOCUS(new) to the old, WM_SETFOCUS(old) to the new
HWND GetFocus();
HWND SetActiveWindow(HWND h);      // WM_NCACTIVATE + WM_ACTIVATE to the old and the new top-level
HWND GetActiveWindow();
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND h);
bool EnableWindow(HWND h, bool enable);   // returns whether it was disabled; WM_ENABLE
bool IsWindowEnabled(HWND h);
void MessageBeep(UINT type);

// ---- cursors ----
HCURSOR LoadCursor(int idc);
HCURSOR SetCursor(HCURSOR c);      // applied to the top-level under the pointer or holding the capture
HCURSOR GetCursor();
// A cursor of a PNG image with its hotspot in image pixels; null for bytes that are not a PNG.
HCURSOR CreateCursorFromPng(const uint8_t* bytes, size_t size, int hotX, int hotY);

}  // namespace platform::ui
