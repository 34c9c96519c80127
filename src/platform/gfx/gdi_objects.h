#pragma once
// GDI objects: pens, brushes, fonts, bitmaps and regions, handed around as shared handles (HGDIOBJ).
// Pens, brushes and fonts never change once made; a bitmap's pixels change when a DC draws into it;
// a region changes only through CombineRgn / SetRectRgn / OffsetRgn. DeleteObject only drops the
// handle: an object selected into a DC lives as long as that DC needs it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/image.h"
#include "platform/gfx/win_types.h"

namespace platform::gfx {

// Pen styles and flags.
inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                     PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF;
inline constexpr DWORD PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00;
inline constexpr DWORD PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
inline constexpr DWORD PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                     NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
                     SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;

// Font weights, charsets and qualities the drawing code names.
inline constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
                     FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
inline constexpr uint8_t DEFAULT_CHARSET = 1, GB2312_CHARSET = 134, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;

// CombineRgn modes and region kinds.
inline constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

struct LOGFONTW {
    int32_t lfHeight = 0;  // < 0: em height; > 0: cell height; 0: default
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0, lfOrientation = 0;
    int32_t lfWeight = 0;  // 0 = FW_NORMAL
    uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
    uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

class GdiObject {
public:
    explicit GdiObject(GdiKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiKind kind() const { return kind_; }

private:
    GdiKind kind_;
};

using HGDIOBJ = std::shared_ptr<GdiObject>;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;

class Pen final : public GdiObject {
public:
    Pen() : GdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;       // PS_SOLID … PS_ALTERNATE
    int width = 1;              // pixels; 0 draws as 1
    COLORREF color = 0;
    bool geometric = false;
    DWORD endCap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
    std::vector<uint32_t> dashes;  // PS_USERSTYLE: on, off, … in pixels
};

class Brush final : public GdiObject {
public:
    Brush() : GdiObject(GdiKind::Brush) {}
    COLORREF color = 0;
    bool hollow = false;  // NULL_BRUSH
};

class Font final : public GdiObject {
public:
    explicit Font(const LOGFONTW& lf);
    LOGFONTW logFont;
    std::shared_ptr<const ResolvedFont> resolved;
};

class GdiBitmap final : public GdiObject {
public:
    explicit GdiBitmap(std::shared_ptr<Image> img) : GdiObject(GdiKind::Bitmap), image(std::move(img)) {}
    std::shared_ptr<Image> image;
};

class Region final : public GdiObject {
public:
    Region();
    Region(const Region& other);
    ~Region() override;
    Region& operator=(const Region& other);

    void setRect(const RECT& r);
    int combine(const Region& a, const Region& b, int mode);  // the region kind, RGN_ERROR for a bad mode
    void offset(int dx, int dy);
    int kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    RECT box() const;
    bool contains(POINT p) const;
    std::vector<RECT> rects() const;  // disjoint rectangles covering the region

    void* native();  // the toolkit region (a QRegion*), for this layer's drawing code
    const void* native() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

HGDIOBJ CreatePen(int style, int width, COLORREF color);
// PS_GEOMETRIC | PS_USERSTYLE with a solid brush colour; `dashes` in pixels. Cosmetic user styles
// are drawn the same way.
HGDIOBJ ExtCreatePen(DWORD style, int width, COLORREF color, const uint32_t* dashes, int n);
HGDIOBJ CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int id);  // null for an unknown id
HGDIOBJ CreateFontIndirectW(const LOGFONTW& lf);
HGDIOBJ CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                    DWORD quality, DWORD pitchAndFamily, const char16_t* face);
bool GetObjectLogFont(const HGDIOBJ& font, LOGFONTW* out);
HGDIOBJ CreateBitmap32(int width, int height, PixelFormat format);  // a memory bitmap of its own pixels
// A top-down premultiplied BGRA bitmap whose pixels the caller may write through *bits.
HGDIOBJ CreateDIBSection32(int width, int height, void** bits);
Image* BitmapImage(const HGDIOBJ& bitmap);  // null for non-bitmaps
HGDIOBJ CreateRectRgn(int left, int top, int right, int bottom);
HGDIOBJ CreateRectRgnIndirect(const RECT& r);
int CombineRgn(const HGDIOBJ& dst, const HGDIOBJ& a, const HGDIOBJ& b, int mode);
int OffsetRgn(const HGDIOBJ& rgn, int dx, int dy);
bool PtInRegion(const HGDIOBJ& rgn, int x, int y);
int GetRgnBox(const HGDIOBJ& rgn, RECT* box);
bool DeleteObject(HGDIOBJ& obj);  // drops the handle; true when it held an object

template <class T>
T* GdiCast(const HGDIOBJ& h) {
    return dynamic_cast<T*>(h.get());
}

}  // namespace platform::gfx
