/*
 * Implements GDI-style pens, brushes, fonts, bitmaps and regions as reference-counted objects. The
 * creation functions normalise their arguments and fill an object; the functions that take a
 * handle cast it to the wanted type with GdiCast, which gives null for an empty handle or another
 * kind, and report failure from that. Fonts resolve their metrics when they are made, so creating
 * one needs Qt's GUI application object. Regions wrap a QRegion and convert between its rectangles
 * and RECT, whose right and bottom edges are exclusive.
 */
#include "platform/gfx/gdi_objects.h"

#include <algorithm>
#include <mutex>

#include <QRegion>

namespace platform::gfx {
namespace {

// Stops at the terminator or after the array's 32 characters, so a name that fills the whole array
// is read without running past it.
std::u16string faceOf(const LOGFONTW& lf) {
    std::u16string face;
    for (char16_t c : lf.lfFaceName) {
        if (c == 0) break;
        face.push_back(c);
    }
    return face;
}

HGDIOBJ makeBrush(COLORREF color, bool hollow) {
    auto b = std::make_shared<Brush>();
    // Keeps the three colour bytes and drops the top byte, so that colours differing only there
    // compare equal.
    b->color = color & 0xFFFFFF;
    b->hollow = hollow;
    return b;
}

// The remaining fields keep their zero defaults, which also terminates the copied name; the face
// must therefore be shorter than 32 characters.
LOGFONTW stockFont(const char16_t* face, int height) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    std::u16string_view f(face);
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return lf;
}

}  // namespace

Font::Font(const LOGFONTW& lf) : GdiObject(GdiKind::Font), logFont(lf) {
    FontDesc d;
    d.face = faceOf(lf);
    d.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    d.italic = lf.lfItalic != 0;
    d.underline = lf.lfUnderline != 0;
    d.strikeOut = lf.lfStrikeOut != 0;
    // Comes after face, weight and italic are set, because a positive height is converted by
    // measuring a probe font with those three. A height of -16 needs no probe and gives 16 pixels.
    d.pixelSize = EmPixelsForLogHeight(d.face, lf.lfHeight, d.weight, d.italic);
    resolved = std::make_shared<const ResolvedFont>(d);
}

// Holds the QRegion so that the header needs no Qt include.
struct Region::Impl {
    QRegion region;
};

Region::Region() : GdiObject(GdiKind::Region), impl_(std::make_unique<Impl>()) {}
// Each Region has its own Impl, so changing a copy leaves the source as it was.
Region::Region(const Region& other) : GdiObject(GdiKind::Region), impl_(std::make_unique<Impl>(*other.impl_)) {}
Region::~Region() = default;
Region& Region::operator=(const Region& other) {
    impl_->region = other.impl_->region;
    return *this;
}

void Region::setRect(const RECT& r) {
    // An empty rectangle is mapped to an empty QRegion explicitly, so that negative sizes never
    // reach Qt.
    impl_->region = IsRectEmpty(r) ? QRegion() : QRegion(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Each result is computed in full before it is assigned, so this region may also be `a` or `b`. An
// unknown mode returns before anything is changed.
int Region::combine(const Region& a, const Region& b, int mode) {
    switch (mode) {
        case RGN_AND: impl_->region = a.impl_->region.intersected(b.impl_->region); break;
        case RGN_OR: impl_->region = a.impl_->region.united(b.impl_->region); break;
        case RGN_XOR: impl_->region = a.impl_->region.xored(b.impl_->region); break;
        case RGN_DIFF: impl_->region = a.impl_->region.subtracted(b.impl_->region); break;
        case RGN_COPY: impl_->region = a.impl_->region; break;
        default: return RGN_ERROR;
    }
    return kind();
}

void Region::offset(int dx, int dy) { impl_->region.translate(dx, dy); }

int Region::kind() const {
    if (impl_->region.isEmpty()) return NULLREGION;
    return impl_->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::box() const {
    const QRect b = impl_->region.boundingRect();
    if (b.isEmpty()) return RECT{};
    // QRect::right() is left + width - 1, while RECT wants the edge one past the last pixel, so
    // the edges are built from the size: left 0 and width 10 give right 10, not 9. rects() does
    // the same.
    return RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

bool Region::contains(POINT p) const { return impl_->region.contains(QPoint(p.x, p.y)); }

std::vector<RECT> Region::rects() const {
    std::vector<RECT> out;
    for (const QRect& r : impl_->region) out.push_back(RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    return out;
}

void* Region::native() { return &impl_->region; }
const void* Region::native() const { return &impl_->region; }

HGDIOBJ CreatePen(int style, int width, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->style = style & PS_STYLE_MASK;
    // A user style needs a dash list, which this call does not take, so it becomes solid, as do
    // the values above PS_ALTERNATE.
    if (p->style == PS_USERSTYLE || p->style > PS_ALTERNATE) p->style = PS_SOLID;
    p->width = std::max(0, width);
    p->color = color & 0xFFFFFF;
    // Wide pens of the dashed styles draw solid, as GDI draws them.
    if (p->width > 1 && p->style >= PS_DASH && p->style <= PS_DASHDOTDOT) p->style = PS_SOLID;
    return p;
}

HGDIOBJ ExtCreatePen(DWORD style, int width, COLORREF color, const uint32_t* dashes, int n) {
    auto p = std::make_shared<Pen>();
    p->style = static_cast<int>(style & PS_STYLE_MASK);
    p->geometric = (style & PS_GEOMETRIC) != 0;
    p->endCap = style & PS_ENDCAP_MASK;
    p->join = style & PS_JOIN_MASK;
    // Cosmetic pens are one pixel wide whatever width is passed; for a geometric pen negative
    // widths become 0.
    p->width = p->geometric ? std::max(0, width) : 1;
    p->color = color & 0xFFFFFF;
    if (p->style == PS_USERSTYLE) {
        if (dashes == nullptr || n <= 0) return nullptr;
        p->dashes.assign(dashes, dashes + n);
        // A pattern of zeros alone has no length to advance along a line, so it is refused like a
        // missing one. Single zero entries are accepted.
        if (std::all_of(p->dashes.begin(), p->dashes.end(), [](uint32_t d) { return d == 0; })) return nullptr;
    }
    return p;
}

HGDIOBJ CreateSolidBrush(COLORREF color) { return makeBrush(color, false); }

// Hands out shared objects: repeated calls with one id return the same object. Ids in range that
// have no object, such as 9, return the null handle left in their slot.
HGDIOBJ GetStockObject(int id) {
    static std::once_flag once;
    static HGDIOBJ stock[18];
    // The table is filled once, even if several threads make the first call together. The fonts
    // below are not covered by this.
    std::call_once(once, [] {
        stock[WHITE_BRUSH] = makeBrush(RGB(255, 255, 255), false);
        stock[LTGRAY_BRUSH] = makeBrush(RGB(192, 192, 192), false);
        stock[GRAY_BRUSH] = makeBrush(RGB(128, 128, 128), false);
        stock[DKGRAY_BRUSH] = makeBrush(RGB(64, 64, 64), false);
        stock[BLACK_BRUSH] = makeBrush(RGB(0, 0, 0), false);
        stock[NULL_BRUSH] = makeBrush(0, true);
        stock[WHITE_PEN] = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        stock[BLACK_PEN] = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        stock[NULL_PEN] = CreatePen(PS_NULL, 1, 0);
    });
    if (id < 0 || id >= 18) return nullptr;
    if (id == SYSTEM_FONT || id == DEFAULT_GUI_FONT) {
        // Fonts need the GUI application object, so they are made on first request (UI thread).
        static HGDIOBJ systemFont, guiFont;
        HGDIOBJ& slot = id == SYSTEM_FONT ? systemFont : guiFont;
        // Negative heights are em sizes, so these are fonts of 16 and 12 pixels.
        if (!slot) slot = CreateFontIndirectW(stockFont(u"SimSun", id == SYSTEM_FONT ? -16 : -12));
        return slot;
    }
    return stock[id];
}

HGDIOBJ CreateFontIndirectW(const LOGFONTW& lf) { return std::make_shared<Font>(lf); }

HGDIOBJ CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                    DWORD quality, DWORD pitchAndFamily, const char16_t* face) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic != 0;
    lf.lfUnderline = underline != 0;
    lf.lfStrikeOut = strikeOut != 0;
    lf.lfCharSet = static_cast<uint8_t>(charSet);
    lf.lfOutPrecision = static_cast<uint8_t>(outPrecision);
    lf.lfClipPrecision = static_cast<uint8_t>(clipPrecision);
    lf.lfQuality = static_cast<uint8_t>(quality);
    lf.lfPitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    if (face != nullptr)
        for (int i = 0; i < 31 && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(lf);
}

// Gives back the description the font was made from, not the resolved one: a height of 0 or a face
// that was mapped elsewhere reads back unchanged.
bool GetObjectLogFont(const HGDIOBJ& font, LOGFONTW* out) {
    const Font* f = GdiCast<Font>(font);
    if (f == nullptr || out == nullptr) return false;
    *out = f->logFont;
    return true;
}

HGDIOBJ CreateBitmap32(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_shared<GdiBitmap>(std::make_shared<Image>(width, height, format));
}

HGDIOBJ CreateDIBSection32(int width, int height, void** bits) {
    HGDIOBJ bmp = CreateBitmap32(width, height, PixelFormat::Argb32Premultiplied);
    // On failure *bits is set to null as well, so the caller's pointer does not keep an old value.
    // The pixels belong to the bitmap, which must be kept while they are written.
    if (bits != nullptr) *bits = bmp ? BitmapImage(bmp)->bits() : nullptr;
    return bmp;
}

// The pointer is borrowed from the bitmap; the caller must hold the handle while using it.
Image* BitmapImage(const HGDIOBJ& bitmap) {
    GdiBitmap* b = GdiCast<GdiBitmap>(bitmap);
    return b != nullptr ? b->image.get() : nullptr;
}

HGDIOBJ CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_shared<Region>();
    // Corners may come in either order: left 10 and right 0 give the span 0 to 10. Equal edges
    // make an empty region.
    r->setRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return r;
}

HGDIOBJ CreateRectRgnIndirect(const RECT& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

int CombineRgn(const HGDIOBJ& dst, const HGDIOBJ& a, const HGDIOBJ& b, int mode) {
    Region* d = GdiCast<Region>(dst);
    const Region* ra = GdiCast<Region>(a);
    const Region* rb = GdiCast<Region>(b);
    if (d == nullptr || ra == nullptr || (mode != RGN_COPY && rb == nullptr)) return RGN_ERROR;
    // RGN_COPY ignores its second source, so `b` may be null there and `a` merely fills the
    // reference parameter. The other modes were refused above without a `b`.
    return d->combine(*ra, rb != nullptr ? *rb : *ra, mode);
}

int OffsetRgn(const HGDIOBJ& rgn, int dx, int dy) {
    Region* r = GdiCast<Region>(rgn);
    if (r == nullptr) return RGN_ERROR;
    r->offset(dx, dy);
    return r->kind();
}

bool PtInRegion(const HGDIOBJ& rgn, int x, int y) {
    const Region* r = GdiCast<Region>(rgn);
    return r != nullptr && r->contains(POINT{x, y});
}

int GetRgnBox(const HGDIOBJ& rgn, RECT* box) {
    const Region* r = GdiCast<Region>(rgn);
    if (r == nullptr) return RGN_ERROR;
    // An empty region writes an all-zero rectangle and returns NULLREGION, so the caller can tell
    // it from RGN_ERROR, which leaves *box untouched.
    if (box != nullptr) *box = r->box();
    return r->kind();
}

// Clears the caller's own handle, which is why it is taken by reference. Other holders keep the
// object alive, stock objects among them, since their table still refers to them.
bool DeleteObject(HGDIOBJ& obj) {
    const bool had = obj != nullptr;
    obj.reset();
    return had;
}

}  // namespace platform::gfx
