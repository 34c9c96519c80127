#pragma once
// Monitors, work areas, per-monitor DPI and system metrics. One toolkit unit is one device pixel:
// windows scale themselves by their monitor's DPI (GetDpiForWindow), and hear of a change through
// WM_DPICHANGED (wParam = dpi | dpi << 16, lParam = a suggested RECT* in screen coordinates) sent to
// the top-level, with WM_DPICHANGED_BEFOREPARENT before it and WM_DPICHANGED_AFTERPARENT after it to
// every descendant. KESTRUNE_MONITOR_DPI="name:dpi,..." overrides the DPI the system reports.

#include "platform/ui/types.h"

namespace platform::ui {

constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
constexpr int MDT_EFFECTIVE_DPI = 0;

HMONITOR MonitorFromPoint(POINT p, DWORD flags);
HMONITOR MonitorFromRect(const RECT* r, DWORD flags);
HMONITOR MonitorFromWindow(HWND h, DWORD flags);
bool GetMonitorInfoW(HMONITOR m, MONITORINFOEXW* info);  // no monitor at all: (0, 0, 1280, 800)
int MonitorCount();
HMONITOR MonitorAt(int index);  // 0-based; null past the end

UINT GetDpiForWindow(HWND h);
UINT GetDpiForSystem();
HRESULT GetDpiForMonitor(HMONITOR m, int mdt, UINT* x, UINT* y);

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CYVSCROLL = 20,
              SM_CXHSCROLL = 21, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
              SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CXDRAG = 68, SM_CYDRAG = 69,
              SM_CXPADDEDBORDER = 92, SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77,
              SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80;
int GetSystemMetrics(int sm);
int GetSystemMetricsForDpi(int sm, UINT dpi);

constexpr UINT SPI_GETWORKAREA = 0x0030, SPI_GETWHEELSCROLLLINES = 0x0068, SPI_GETNONCLIENTMETRICS = 0x0029,
               SPI_GETWHEELSCROLLCHARS = 0x006C;
// The non-client metrics as far as the program reads them: the message font's height, as a LOGFONT
// gives it (negative: the character height in pixels at the DPI asked for).
struct NONCLIENTMETRICSW {
    int32_t lfMessageFontHeight = 0;
};
// SPI_GETWORKAREA: RECT*; SPI_GETWHEELSCROLLLINES / CHARS: UINT*; SPI_GETNONCLIENTMETRICS:
// NONCLIENTMETRICSW* (the toolkit's application font stands in for the message font; false before the
// toolkit starts).
bool SystemParametersInfoW(UINT spi, UINT param, void* out, UINT winIni);
bool SystemParametersInfoForDpi(UINT spi, UINT param, void* out, UINT winIni, UINT dpi);


}  // namespace platform::ui
