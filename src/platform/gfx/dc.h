#pragma once
// The GDI-like device context (HDC) that the self-drawn windows paint through.
//
// A DC draws on one of: a memory bitmap selected into it (CreateCompatibleDC + SelectObject), an image
// the caller owns (ForImage), or the painter the window layer has begun on a window's back buffer
// during WM_PAINT (ForNativePainter). A measuring DC (CreateMeasuringDC, what GetDC outside a paint
// gives) measures text and draws nothing.
//
// GDI's rules at the pixel are kept: lines leave out their end pixel, Rectangle / Ellipse / FillRect
// cover left … right−1 and top … bottom−1, a Rectangle with the null pen fills one pixel less on the
// right and bottom, text is placed by its cell top (or baseline / bottom by the text alignment) and
// fills its cell with the background colour in OPAQUE mode. Everything is aliased unless
// SmoothShapes is on (the GDI+ subset). Narrow texts are GBK (code page 936).
// UI thread only; one DC per thread at a time on a given surface.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/gfx/image.h"
#include "platform/gfx/win_types.h"

namespace platform::gfx {

// Background modes, text alignment, ExtTextOut options, fill modes, stretch modes.
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
                      TA_BOTTOM = 8, TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
inline constexpr int ALTERNATE = 1, WINDING = 2;
inline constexpr int BLACKONWHITE = 1, COLORONCOLOR = 3, HALFTONE = 4;
// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                       PATCOPY = 0x00F00021, PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                       WHITENESS = 0x00FF0062;
// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, LOGPIXELSX = 88, LOGPIXELSY = 90;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct TEXTMETRICW {
    int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
    uint8_t tmItalic = 0, tmCharSet = 0;
};

enum class Interpolation { NearestNeighbor, Linear, HighQualityBicubic };

// A point of the GDI+ subset.
struct GpPoint {
    float x = 0, y = 0;
};

class DC {
public:
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    static std::unique_ptr<DC> CreateCompatibleDC(const DC* ref);
    static std::unique_ptr<DC> ForImage(Image& image, int dpi = 96);
    // `painter` is the toolkit painter (a QPainter*) active on a window's back buffer; its state is
    // restored when the DC is destroyed. `width` × `height` is the client area, `dpi` the window's.
    static std::unique_ptr<DC> ForNativePainter(void* painter, int width, int height, int dpi);
    static std::unique_ptr<DC> CreateMeasuringDC(int dpi = 96);

    // Objects and state.
    HGDIOBJ SelectObject(const HGDIOBJ& obj);  // the previous object of that kind; regions: the kind
    HGDIOBJ GetCurrentObject(GdiKind kind) const;
    int SaveDC();                              // the new level, from 1
    bool RestoreDC(int level);                 // -1: the last saved state
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const;
    int SetPolyFillMode(int mode);
    int SetStretchBltMode(int mode);
    void SmoothShapes(bool on);  // the GDI+ subset: anti-aliased shapes and lines
    bool SmoothShapesOn() const;

    // Text.
    bool TextOutA(int x, int y, const char* gbk, int n);
    bool TextOutW(int x, int y, const char16_t* text, int n);
    bool ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text, int n);
    bool ExtTextOutA(int x, int y, UINT options, const RECT* rect, const char* gbk, int n);
    int DrawTextW(const char16_t* text, int n, RECT* rect, UINT flags);  // n = -1: up to the terminator
    int DrawTextA(const char* gbk, int n, RECT* rect, UINT flags);
    bool GetTextExtentPoint32W(const char16_t* text, int n, SIZE* size) const;
    bool GetTextExtentPoint32A(const char* gbk, int n, SIZE* size) const;
    bool GetTextExtentPointW(const char16_t* text, int n, SIZE* size) const { return GetTextExtentPoint32W(text, n, size); }
    bool GetTextExtentExPointW(const char16_t* text, int n, int maxExtent, int* fit, int* partial, SIZE* size) const;
    bool GetTextMetricsW(TEXTMETRICW* tm) const;

    // Lines and shapes.
    bool MoveToEx(int x, int y, POINT* old);
    bool LineTo(int x, int y);
    bool Polyline(const POINT* pts, int n);
    bool Polygon(const POINT* pts, int n);
    bool Rectangle(int left, int top, int right, int bottom);
    bool RoundRect(int left, int top, int right, int bottom, int width, int height);
    bool Ellipse(int left, int top, int right, int bottom);
    int FillRect(const RECT& r, const HGDIOBJ& brush);
    int FrameRect(const RECT& r, const HGDIOBJ& brush);
    bool FillRgn(const HGDIOBJ& rgn, const HGDIOBJ& brush);
    bool PatBlt(int x, int y, int w, int h, DWORD rop);
    COLORREF SetPixel(int x, int y, COLORREF c);
    bool BeginPath();
    bool EndPath();
    bool StrokePath();
    bool FillPath();
    bool CloseFigure();

    // Clipping, in device pixels of this DC.
    int IntersectClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int SelectClipRgn(const HGDIOBJ& rgn);  // null: no clip
    int GetClipBox(RECT* box) const;

    // Blits. The source DC may be this DC (overlapping copies are safe).
    bool BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, DWORD rop);
    // AlphaBlend with AC_SRC_OVER: constant alpha, and the source's premultiplied alpha when srcAlpha.
    bool AlphaBlend(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, uint8_t constAlpha,
                    bool srcAlpha);

    // The GDI+ subset (always anti-aliased; colours as ARGB 0xAARRGGBB; float coordinates).
    void GpClear(uint32_t argb);
    void GpFillEllipse(float x, float y, float w, float h, uint32_t argb);
    void GpDrawEllipse(float x, float y, float w, float h, uint32_t argb, float width);
    void GpFillRoundRect(float x, float y, float w, float h, float radius, uint32_t argb);
    void GpDrawRoundRect(float x, float y, float w, float h, float radius, uint32_t argb, float width);
    void GpFillRectangle(float x, float y, float w, float h, uint32_t argb);
    void GpDrawLine(float x0, float y0, float x1, float y1, uint32_t argb, float width);
    void GpDrawImage(const Image& img, float x, float y, float w, float h, float opacity, Interpolation mode);
    // Connected lines through the points; `dashes` (on, off, ... in pixels, scaled by nothing) when
    // given. Fewer than two points draw nothing.
    void GpDrawPolyline(const GpPoint* pts, int n, uint32_t argb, float width, const float* dashes = nullptr,
                        int dashCount = 0);
    // The polygon filled with a vertical linear gradient: argb0 at y0, argb1 at y1, padded beyond.
    void GpFillPolygonVerticalGradient(const GpPoint* pts, int n, float y0, uint32_t argb0, float y1, uint32_t argb1);

    // Reading back.
    COLORREF GetPixel(int x, int y) const;  // CLR_INVALID outside the surface or without one
    int GetDeviceCaps(int index) const;
    const Image* SurfaceImage() const;      // the pixels this DC draws on, when it can tell
    Image* SurfaceImage();

    struct Impl;  // opaque; defined with the drawing code

private:
    explicit DC(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A bitmap for `dc`'s surface: RGB32, alpha ignored.
HGDIOBJ CreateCompatibleBitmap(const DC& dc, int width, int height);

// GetDC(null)-like: a measuring DC shared by the UI thread, for text extents.
DC& ScreenMeasuringDC();

}  // namespace platform::gfx
