#pragma once
// Layered windows (colour key, constant alpha, per-pixel alpha) and cloaking. The layer keeps the
// layered window's image itself, so a colour key and per-pixel alpha hold on every platform; where
// the display has no compositor the constant alpha is shown opaque. A cloaked window is left out
// of what is shown (and of hit testing) until it is uncloaked. UI thread only.

#include "platform/ui/types.h"

namespace platform::gfx {
class Image;
}

namespace platform::ui {

// LWA_COLORKEY: pixels of `key` become transparent; LWA_ALPHA: the whole window at `alpha`/255.
// False unless the window has WS_EX_LAYERED.
bool SetLayeredWindowAttributes(HWND h, COLORREF key, uint8_t alpha, DWORD lwa);
bool GetLayeredWindowAttributes(HWND h, COLORREF* key, uint8_t* alpha, DWORD* lwa);
// Per-pixel alpha: `src` (premultiplied ARGB) becomes the window's picture, at `dst` (screen; null:
// where it is) with `size` (null: the image's), shown at `constAlpha`. False unless WS_EX_LAYERED.
bool UpdateLayeredWindow(HWND h, const POINT* dst, const SIZE* size, const gfx::Image& src, uint8_t constAlpha);

// DWMWA_CLOAK (value: a BOOL) is honoured; the corner preference and other attributes are accepted
// and have no effect here.
HRESULT DwmSetWindowAttribute(HWND h, DWORD attr, const void* value, DWORD size);
bool IsWindowCloaked(HWND h);

}  // namespace platform::ui
