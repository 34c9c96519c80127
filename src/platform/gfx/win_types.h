#pragma once
// The Win32 value types and colour helpers that drawing code is written against: COLORREF
// (0x00BBGGRR), POINT, SIZE, RECT (right and bottom exclusive) and the integer aliases. Plain values,
// shared by the device-context and render-target façades and by the window layer above them.

#include <cstdint>

namespace platform::gfx {

using UINT = uint32_t;
using DWORD = uint32_t;
using BOOL = int;
using BYTE = uint8_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000Cu);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct POINT {
    int32_t x = 0, y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};
struct SIZE {
    int32_t cx = 0, cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};
struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

inline constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// a × b / c rounded half away from zero, -1 when c is 0 (the Win32 rule).
int MulDiv(int a, int b, int c);

inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool IntersectRect(RECT* out, const RECT& a, const RECT& b);  // false (and an empty out) when disjoint
bool UnionRect(RECT* out, const RECT& a, const RECT& b);
bool PtInRect(const RECT& r, POINT p);  // right and bottom excluded
inline void OffsetRect(RECT& r, int dx, int dy) { r.left += dx; r.right += dx; r.top += dy; r.bottom += dy; }
inline void InflateRect(RECT& r, int dx, int dy) { r.left -= dx; r.right += dx; r.top -= dy; r.bottom += dy; }

}  // namespace platform::gfx
