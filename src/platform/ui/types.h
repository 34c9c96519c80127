#pragma once
// The plain types of the window layer: integer aliases, opaque handles and the small records that
// window procedures receive. No toolkit type appears here; pane code and platform/gfx include it.
//
// Handles are opaque numbers, never pointers: an HWND holds (generation << 32) | slot, so a handle of
// a destroyed window is recognised as dead from any thread and is never dereferenced.

#include <cstdint>

#include "platform/gfx/win_types.h"

namespace platform::gfx {
class DC;
}

namespace platform::ui {

// The plain value types are the graphics layer's, so drawing and window code share them.
using gfx::BOOL;
using gfx::BYTE;
using gfx::COLORREF;  // 0x00BBGGRR
using gfx::DWORD;
using gfx::HRESULT;
using gfx::POINT;
using gfx::RECT;
using gfx::SIZE;
using gfx::UINT;
using gfx::E_FAIL;
using gfx::E_INVALIDARG;
using gfx::S_OK;
using gfx::GetBValue;
using gfx::GetGValue;
using gfx::GetRValue;
using gfx::InflateRect;
using gfx::IntersectRect;
using gfx::IsRectEmpty;
using gfx::MulDiv;
using gfx::OffsetRect;
using gfx::PtInRect;
using gfx::RGB;
using gfx::UnionRect;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WORD = uint16_t;
// A device context: during WM_ERASEBKGND and WM_NCPAINT, wParam carries one.
using HDC = gfx::DC*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct HWND__;
using HWND = HWND__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;  // screen index + 1
struct HCURSOR__;
using HCURSOR = HCURSOR__*;    // an IDC_* number (32512 ...)
struct HMENU__;
using HMENU = HMENU__*;
struct HDWP__;
using HDWP = HDWP__*;


struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct WINDOWPOS {
    HWND hwnd = nullptr, hwndInsertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    UINT id = 0;
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const char16_t* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct MONITORINFOEXW {
    RECT rcMonitor, rcWork;
    DWORD dwFlags = 0;
    char16_t szDevice[32] = {};
};

struct TRACKMOUSEEVENT {
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// Rectangle helpers that window code uses everywhere.
inline int32_t Width(const RECT& r) { return r.right - r.left; }
inline int32_t Height(const RECT& r) { return r.bottom - r.top; }

// Packing of coordinates and words in wParam / lParam, as window procedures read them.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }
constexpr int GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// The class name of the layer's browser view (browser_view.h).
inline constexpr char kBrowserViewClass[] = "KsWebView";

}  // namespace platform::ui
