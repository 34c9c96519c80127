/*
 * Carries out GDI-style drawing through QPainter onto a selected bitmap, an image, a painter
 * supplied by the caller, or nothing at all when the DC only measures. State lives in a plain
 * struct that SaveDC copies and RestoreDC puts back; a drawing call turns it into Qt pens, brushes
 * and clips when it needs them. Drawing calls go through a short-lived CallPainter, which sets up
 * the clip, smoothing and modes. For images the painter behind it stays open between calls, so
 * code that reads pixels from another DC must first end that DC's painter. Text is placed with the
 * resolved font's pixel metrics.
 */
#include "platform/gfx/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "platform/gfx/held_painters.h"
#include "platform/os/code_page.h"

namespace platform::gfx {
namespace {

enum class Target { Memory, Image, Native, Measuring };

// The part of a DC that SaveDC and RestoreDC handle as one value. The font handle stays null until
// it is needed, and the current path is not part of it.
struct DcState {
    HGDIOBJ pen, brush, font, bitmap;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int fillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT pos{};
    bool smooth = false;
    // Kept apart from the region because an empty region has a meaning of its own: with the flag
    // set it hides all drawing, while without the flag nothing is clipped.
    bool hasClip = false;
    QRegion clip;
};

QColor qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Takes 0xAARRGGBB with alpha in the top byte, unlike a COLORREF, which has red in the lowest byte
// and whose top byte is ignored by qcolor.
QColor qargb(uint32_t argb) {
    return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                  static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

QImage& qimage(Image& img) { return *static_cast<QImage*>(img.native()); }

const QFont& qfont(const ResolvedFont& f) { return *static_cast<const QFont*>(f.native()); }

// A negative count means the text ends at a zero; otherwise exactly n units are used and zeros
// among them do not end it. Null gives an empty view.
std::u16string_view view16(const char16_t* text, int n) {
    if (text == nullptr) return {};
    if (n < 0) return std::u16string_view(text);
    return std::u16string_view(text, static_cast<size_t>(n));
}

// The count is in bytes, not characters, so the converted string may be shorter than n. Callers
// have to use the size of the result from here on.
std::u16string fromGbk(const char* gbk, int n) {
    if (gbk == nullptr) return {};
    const size_t len = n < 0 ? std::strlen(gbk) : static_cast<size_t>(n);
    return platform::os::gbkToUtf16(std::string_view(gbk, len));
}

// Style lengths are pixels, but Qt counts dashes in pen widths, hence the division. A PS_DASH pen
// three pixels wide turns {18, 6} into {6, 2}. An empty result means a solid line.
QVector<qreal> dashPattern(const Pen& pen, int width) {
    std::vector<uint32_t> d;
    switch (pen.style) {
        case PS_DASH: d = {18, 6}; break;
        case PS_DOT: d = {3, 3}; break;
        case PS_DASHDOT: d = {9, 6, 3, 6}; break;
        case PS_DASHDOTDOT: d = {9, 3, 3, 3, 3, 3}; break;
        case PS_ALTERNATE: d = {1, 1}; break;
        case PS_USERSTYLE: d = pen.dashes; break;
        default: return {};
    }
    if (d.size() % 2 == 1) d.insert(d.end(), d.begin(), d.end());
    QVector<qreal> out;
    const qreal unit = std::max(1, width);
    for (uint32_t v : d) out << std::max<qreal>(v, 0.0) / unit;
    return out;
}

QPen toQPen(const HGDIOBJ& h, bool smooth) {
    const Pen* pen = GdiCast<Pen>(h);
    if (pen == nullptr || pen->style == PS_NULL) return QPen(Qt::NoPen);
    const int w = std::max(1, pen->width);
    QPen q(qcolor(pen->color));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transform. A smooth
    // one-pixel pen keeps a true width of 1 instead.
    q.setWidth(w == 1 && !smooth ? 0 : w);
    if (w == 1) {
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        // The cap and join stored in a pen count for geometric pens only; other wide pens get
        // round ends and corners.
        const DWORD cap = pen->geometric ? pen->endCap : PS_ENDCAP_ROUND;
        q.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
        const DWORD join = pen->geometric ? pen->join : PS_JOIN_ROUND;
        q.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    }
    const QVector<qreal> dashes = dashPattern(*pen, w);
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
    return q;
}

// A handle that is null, hollow or not a brush gives NoBrush, so shapes are left unfilled.
// FillRect tests the handle itself to tell a wrong object from a hollow brush.
QBrush toQBrush(const HGDIOBJ& h) {
    const Brush* b = GdiCast<Brush>(h);
    if (b == nullptr || b->hollow) return QBrush(Qt::NoBrush);
    return QBrush(qcolor(b->color));
}

int regionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// GDI rectangles exclude their right and bottom edges, and QRect is built here from a size, so
// left 10 and right 20 cover columns 10 to 19.
QRect qrect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

}  // namespace

// Holds what is drawn on, the current state with its saved copies, the path being recorded and the
// painter kept open on the surface. The image and the native painter are borrowed: they have to
// outlive the DC.
struct DC::Impl {
    Target target = Target::Measuring;
    Image* image = nullptr;       // Target::Image
    QPainter* native = nullptr;   // Target::Native
    QPoint origin;                // where this DC's (0, 0) lies in its surface image (a child window's offset)
    int width = 0, height = 0, dpi = 96;
    DcState s;
    std::vector<DcState> saved;
    bool inPath = false;
    QPainterPath path;

    // The image the DC draws on, or null (native painters on other devices, measuring DCs).
    QImage* surface() {
        // Worked out on each call, because selecting another bitmap into a memory DC changes the
        // surface. Callers have to expect null, for example from a memory DC with no bitmap.
        switch (target) {
            case Target::Memory: {
                Image* img = BitmapImage(s.bitmap);
                return img != nullptr ? &qimage(*img) : nullptr;
            }
            case Target::Image: return &qimage(*image);
            case Target::Native:
                return native->device() != nullptr && native->device()->devType() == QInternal::Image
                           ? static_cast<QImage*>(native->device())
                           : nullptr;
            case Target::Measuring: return nullptr;
        }
        return nullptr;
    }
    // A memory DC takes its size from the selected bitmap and counts as 1 by 1 without one. The
    // other kinds report the size given when they were made, which stays 0 by 0 for a measuring
    // DC.
    QSize size() {
        if (target == Target::Memory) {
            QImage* img = surface();
            return img != nullptr ? img->size() : QSize(1, 1);
        }
        return QSize(width, height);
    }
    const ResolvedFont& font() {
        // The system font is put into the state on first use, so measuring and drawing work before
        // any font is selected.
        if (!s.font) s.font = GetStockObject(SYSTEM_FONT);
        return *GdiCast<Font>(s.font)->resolved;
    }
    // Gives the clip operations a starting point: without a clip, the first intersection or
    // subtraction works on the whole surface.
    QRegion clipOrFull() { return s.hasClip ? s.clip : QRegion(QRect(QPoint(0, 0), size())); }

    // The painter kept on the surface image from the first drawing call until the DC is released, a
    // blit reads the image or someone else is to paint it (held_painters.h).
    QPainter held;
    QImage* heldOn = nullptr;
    HGDIOBJ heldFont;  // the font object last set on the kept painter (kept alive, so never mistaken)
    // Sets the selected font unless the kept painter has it already (only text calls set fonts).
    void setFontOn(QPainter& p) {
        const ResolvedFont& f = font();
        if (&p == &held && heldFont == s.font) return;
        p.setFont(qfont(f));
        if (&p == &held) heldFont = s.font;
    }
    ~Impl() { endHeld(); }
    // Does nothing when no painter is kept, so it can be called freely. The note is dropped first
    // because its callback points at this object, which is also why the destructor has to come
    // through here.
    void endHeld() {
        if (heldOn == nullptr) return;
        ForgetHeldPainter(heldOn);
        if (held.isActive()) held.end();
        heldOn = nullptr;
    }
    // Returns the painter already open when it is on the same image. Otherwise the old one is
    // ended, and so is another DC's painter on the new image, since Qt allows a single active
    // painter per image. Null means that painting could not begin.
    QPainter* holdOn(QImage* img) {
        if (heldOn == img && held.isActive()) return &held;
        endHeld();
        ReleaseHeldPainter(img);  // another DC's painter on the same pixels
        if (!held.begin(img)) return nullptr;
        heldOn = img;
        // A newly begun painter has Qt's default font, so the remembered one no longer applies and
        // the next text call must set its font again.
        heldFont.reset();
        // Lets other code close this painter when it needs the image. The next drawing call then
        // finds heldOn null and opens a new one.
        NoteHeldPainter(img, [this] {
            if (held.isActive()) held.end();
            heldOn = nullptr;
        });
        return &held;
    }
};

namespace {

// The painter of one drawing call: the native painter with its state saved for the call, or the
// painter the DC keeps on its image with what a call may change (composition, opacity, clip, hints)
// set back at the start of the next. Pens, brushes and fonts are set by each call that uses them.
// Carries the DC's clip and smoothing.
class CallPainter {
public:
    // Ends in one of three ways: the caller's painter with its state saved, the kept painter on an
    // image, or no painter. In the last case the object tests false, and drawing methods must
    // check that before using it.
    explicit CallPainter(DC::Impl& d) {
        if (d.target == Target::Native) {
            p_ = d.native;
            p_->save();
            saved_ = true;
            // The DC's clip narrows the one the painter came with, so drawing cannot leave the
            // area its owner allowed. The restore in the destructor brings the old clip back.
            if (d.s.hasClip) p_->setClipRegion(d.s.clip, Qt::IntersectClip);
        } else if (QImage* img = d.surface(); img != nullptr && !img->isNull()) {
            p_ = d.holdOn(img);
            if (p_ == nullptr) return;
            // The kept painter still has whatever the last call set, such as a blit's raster mode
            // or an image's opacity. Without these resets one call's settings would leak into the
            // next.
            p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p_->setOpacity(1.0);
            p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
            // Replaces instead of intersecting, because a clip from an earlier call may still be
            // set and could otherwise only shrink.
            if (d.s.hasClip) p_->setClipRegion(d.s.clip, Qt::ReplaceClip);
            else if (p_->hasClipping()) p_->setClipping(false);
        } else {
            return;
        }
        p_->setRenderHint(QPainter::Antialiasing, d.s.smooth);
        p_->setRenderHint(QPainter::TextAntialiasing, true);
    }
    ~CallPainter() {
        if (saved_) p_->restore();
    }
    CallPainter(const CallPainter&) = delete;
    CallPainter& operator=(const CallPainter&) = delete;
    explicit operator bool() const { return p_ != nullptr; }
    QPainter* operator->() { return p_; }
    QPainter& operator*() { return *p_; }

private:
    QPainter* p_ = nullptr;
    bool saved_ = false;
};

// The font is left out on purpose of this set: font() and SelectObject supply the system font
// where none has been chosen.
void setDefaults(DcState& s) {
    s.pen = GetStockObject(BLACK_PEN);
    s.brush = GetStockObject(WHITE_BRUSH);
}

}  // namespace

DC::DC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { setDefaults(impl_->s); }

DC::~DC() = default;

// The new DC has no bitmap, so drawing calls find no surface until one is selected. The reference
// DC contributes its DPI and nothing else.
std::unique_ptr<DC> DC::CreateCompatibleDC(const DC* ref) {
    auto impl = std::make_unique<Impl>();
    impl->target = Target::Memory;
    impl->dpi = ref != nullptr ? ref->impl_->dpi : 96;
    return std::unique_ptr<DC>(new DC(std::move(impl)));
}

std::unique_ptr<DC> DC::ForImage(Image& image, int dpi) {
    auto impl = std::make_unique<Impl>();
    impl->target = Target::Image;
    // The address is kept, not a copy: the image has to stay where it is for as long as the DC is
    // used. Its size is read once, here.
    impl->image = &image;
    impl->width = image.width();
    impl->height = image.height();
    impl->dpi = dpi;
    return std::unique_ptr<DC>(new DC(std::move(impl)));
}

std::unique_ptr<DC> DC::ForNativePainter(void* painter, int width, int height, int dpi) {
    // The painter must already be active, and it remains the caller's: the DC neither begins nor
    // ends it.
    if (painter == nullptr || !static_cast<QPainter*>(painter)->isActive()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->target = Target::Native;
    impl->native = static_cast<QPainter*>(painter);
    // Drawing passes through the painter's transform, but reading pixels does not. The translation
    // is therefore kept for GetPixel and for blits from this DC: with an offset of (40, 25), the
    // DC's (0, 0) is read at image pixel (40, 25).
    const QTransform t = impl->native->worldTransform();
    impl->origin = QPoint(static_cast<int>(std::lround(t.dx())), static_cast<int>(std::lround(t.dy())));
    impl->width = width;
    impl->height = height;
    impl->dpi = dpi;
    return std::unique_ptr<DC>(new DC(std::move(impl)));
}

std::unique_ptr<DC> DC::CreateMeasuringDC(int dpi) {
    auto impl = std::make_unique<Impl>();
    impl->target = Target::Measuring;
    impl->dpi = dpi;
    return std::unique_ptr<DC>(new DC(std::move(impl)));
}

HGDIOBJ CreateCompatibleBitmap(const DC&, int width, int height) { return CreateBitmap32(width, height, PixelFormat::Rgb32); }

DC& ScreenMeasuringDC() {
    // One DC shared by all callers and never released before exit, so a font or alignment selected
    // into it is still there for the next user.
    static std::unique_ptr<DC> dc = DC::CreateMeasuringDC(96);
    return *dc;
}

// ---- objects and state ---------------------------------------------------------------------------

HGDIOBJ DC::SelectObject(const HGDIOBJ& obj) {
    // The object's own kind decides which slot it goes to, and the object that was there is
    // returned so that the caller can put it back. A null handle changes nothing.
    if (!obj) return nullptr;
    DcState& s = impl_->s;
    HGDIOBJ previous;
    switch (obj->kind()) {
        case GdiKind::Pen: previous = s.pen; s.pen = obj; break;
        case GdiKind::Brush: previous = s.brush; s.brush = obj; break;
        // If no font has been chosen yet, the system font is reported as the previous one, so
        // selecting the returned handle restores the same look.
        case GdiKind::Font: previous = impl_->s.font ? s.font : GetStockObject(SYSTEM_FONT); s.font = obj; break;
        case GdiKind::Bitmap:
            // Only a memory DC draws on a selected bitmap; the other kinds refuse it and keep
            // their state.
            if (impl_->target != Target::Memory) return nullptr;
            previous = s.bitmap;
            s.bitmap = obj;
            break;
        // A region is not held as an object: its shape is copied into the clip, so there is no
        // previous handle to return.
        case GdiKind::Region: SelectClipRgn(obj); return nullptr;
    }
    return previous;
}

HGDIOBJ DC::GetCurrentObject(GdiKind kind) const {
    switch (kind) {
        case GdiKind::Pen: return impl_->s.pen;
        case GdiKind::Brush: return impl_->s.brush;
        case GdiKind::Font: return impl_->s.font ? impl_->s.font : GetStockObject(SYSTEM_FONT);
        case GdiKind::Bitmap: return impl_->s.bitmap;
        case GdiKind::Region: return nullptr;
    }
    return nullptr;
}

// The returned number is the level RestoreDC expects, starting at 1 for the first save.
int DC::SaveDC() {
    impl_->saved.push_back(impl_->s);
    return static_cast<int>(impl_->saved.size());
}

bool DC::RestoreDC(int level) {
    auto& saved = impl_->saved;
    const int count = static_cast<int>(saved.size());
    // Negative levels count back from the newest: with three saves, -1 becomes 3 and -3 becomes 1.
    // Restoring a level also drops it and all later ones, so after level 1 nothing remains saved.
    if (level < 0) level = count + 1 + level;
    if (level < 1 || level > count) return false;
    impl_->s = saved[static_cast<size_t>(level - 1)];
    saved.resize(static_cast<size_t>(level - 1));
    return true;
}

// The top byte of a COLORREF is cut off, so the getters return a plain 24-bit colour.
COLORREF DC::SetTextColor(COLORREF c) { return std::exchange(impl_->s.textColor, c & 0xFFFFFF); }
COLORREF DC::GetTextColor() const { return impl_->s.textColor; }
COLORREF DC::SetBkColor(COLORREF c) { return std::exchange(impl_->s.bkColor, c & 0xFFFFFF); }
COLORREF DC::GetBkColor() const { return impl_->s.bkColor; }
int DC::SetBkMode(int mode) {
    // An unknown mode returns 0 and leaves the current one in force; on success the previous mode
    // is returned.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(impl_->s.bkMode, mode);
}
int DC::GetBkMode() const { return impl_->s.bkMode; }
UINT DC::SetTextAlign(UINT align) { return std::exchange(impl_->s.textAlign, align); }
UINT DC::GetTextAlign() const { return impl_->s.textAlign; }
int DC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(impl_->s.fillMode, mode);
}
int DC::SetStretchBltMode(int mode) { return std::exchange(impl_->s.stretchMode, mode); }
void DC::SmoothShapes(bool on) { impl_->s.smooth = on; }
bool DC::SmoothShapesOn() const { return impl_->s.smooth; }

// ---- text ----------------------------------------------------------------------------------------

namespace {

// Draws one run with its cell top-left at (x, y): background first in OPAQUE mode.
void drawRun(DC::Impl& d, QPainter& p, const ResolvedFont& font, int x, int y, int width, const QString& text,
             int underline) {
    // The width matters for the background alone, which is why ExtTextOutW may pass 0 for
    // transparent text.
    const DcState& s = d.s;
    const FontMetricsPx& m = font.metrics();
    if (s.bkMode == OPAQUE) p.fillRect(QRect(x, y, width, m.height), qcolor(s.bkColor));
    d.setFontOn(p);
    p.setPen(qcolor(s.textColor));
    // Qt places text by its baseline while the caller gives the top of the cell, so the ascent is
    // added.
    p.drawText(QPointF(x, y + m.ascent), text);
    // An index of -1 means no underline. The line lies one pixel below the baseline and spans the
    // marked character, widened to whole pixels: from 10.4 to 17.2 it covers 10 to 18.
    if (underline >= 0 && underline < text.size()) {
        const QFontMetricsF fm(qfont(font));
        const double x0 = x + fm.horizontalAdvance(text.left(underline));
        const double x1 = x + fm.horizontalAdvance(text.left(underline + 1));
        p.fillRect(QRectF(std::floor(x0), y + m.ascent + 1, std::ceil(x1) - std::floor(x0), 1), qcolor(s.textColor));
    }
}

}  // namespace

bool DC::ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text, int n) {
    const std::u16string_view t = view16(text, n);
    const ResolvedFont& font = impl_->font();
    DcState& s = impl_->s;
    const FontMetricsPx& m = font.metrics();
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    // TA_CENTER contains the bit of TA_RIGHT, so masking with it isolates all horizontal choices.
    // TA_BASELINE serves in the same way for the vertical ones, as it contains TA_BOTTOM.
    const UINT h = s.textAlign & TA_CENTER;
    // The run's width places it (centred, right-aligned, the current position) and fills its background.
    const bool measured = updateCp || h != TA_LEFT || s.bkMode == OPAQUE;
    const int width = measured ? TextExtentPx(font, t) : 0;
    if (updateCp) {
        x = s.pos.x;
        y = s.pos.y;
    }
    int left = x;
    // For a run 30 pixels wide at x = 100, centring starts it at 85 and right alignment at 70.
    if (h == TA_CENTER) left = x - width / 2;
    else if (h == TA_RIGHT) left = x - width;
    int top = y;
    const UINT v = s.textAlign & TA_BASELINE;
    if (v == TA_BASELINE) top = y - m.ascent;
    else if (v == TA_BOTTOM) top = y - m.height;
    // Done before the painter is made, so the current position moves on a measuring DC as well.
    // Left-aligned text leaves it at the run's end, right-aligned text at its start.
    if (updateCp) s.pos.x = (h == TA_RIGHT) ? left : left + width;

    CallPainter p(*impl_);
    // Without a painter a measuring DC still reports success; on any other kind it means there is
    // nothing to draw on.
    if (!p) return impl_->target == Target::Measuring;
    // The rectangle is filled before the clip and the text, so it lies under both. It uses the
    // background colour whatever the background mode is, and it is filled even when the text is
    // empty.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0)
        p->fillRect(qrect(rect->left, rect->top, rect->right, rect->bottom), qcolor(s.bkColor));
    if (rect != nullptr && (options & ETO_CLIPPED) != 0)
        p->setClipRect(qrect(rect->left, rect->top, rect->right, rect->bottom), Qt::IntersectClip);
    if (!t.empty()) drawRun(*impl_, *p, font, left, top, width, qs(t), -1);
    return true;
}

bool DC::TextOutW(int x, int y, const char16_t* text, int n) { return ExtTextOutW(x, y, 0, nullptr, text, n); }

bool DC::TextOutA(int x, int y, const char* gbk, int n) {
    // The converted text has its own length in UTF-16 units, so that is passed on and not the byte
    // count n.
    const std::u16string t = fromGbk(gbk, n);
    return ExtTextOutW(x, y, 0, nullptr, t.data(), static_cast<int>(t.size()));
}

bool DC::ExtTextOutA(int x, int y, UINT options, const RECT* rect, const char* gbk, int n) {
    const std::u16string t = fromGbk(gbk, n);
    return ExtTextOutW(x, y, options, rect, t.data(), static_cast<int>(t.size()));
}

int DC::DrawTextW(const char16_t* text, int n, RECT* rect, UINT flags) {
    if (rect == nullptr) return 0;
    const ResolvedFont& font = impl_->font();
    // Placement works out line breaks, alignment and the size in one step. Drawing and DT_CALCRECT
    // both use its result, so a measured rectangle agrees with what is drawn.
    const DrawTextPlacement placed = PlaceDrawText(font, view16(text, n), *rect, flags);
    if ((flags & DT_CALCRECT) != 0) {
        *rect = placed.calcRect;
        return placed.height;
    }
    CallPainter p(*impl_);
    if (!p) return placed.height;
    // The rectangle clips the lines that reach outside it; lines wholly inside need no clip.
    const int cellHeight = font.metrics().height;
    // Setting a clip is skipped when no line's cell reaches outside the rectangle. One line that
    // sticks out is enough to clip the whole call.
    const auto inside = [&](const TextLinePlacement& l) {
        return l.x >= rect->left && l.x + l.width <= rect->right && l.y >= rect->top && l.y + cellHeight <= rect->bottom;
    };
    if ((flags & DT_NOCLIP) == 0 && !std::all_of(placed.lines.begin(), placed.lines.end(), inside))
        p->setClipRect(qrect(rect->left, rect->top, rect->right, rect->bottom), Qt::IntersectClip);
    for (const TextLinePlacement& l : placed.lines)
        if (!l.text.empty()) drawRun(*impl_, *p, font, l.x, l.y, l.width, qs(l.text), l.underline);
    return placed.height;
}

int DC::DrawTextA(const char* gbk, int n, RECT* rect, UINT flags) {
    const std::u16string t = fromGbk(gbk, n);
    return DrawTextW(t.data(), static_cast<int>(t.size()), rect, flags);
}

bool DC::GetTextExtentPoint32W(const char16_t* text, int n, SIZE* size) const {
    // Unlike the drawing calls, measuring does not take a negative count as "up to the zero"; it
    // fails.
    if (size == nullptr || text == nullptr || n < 0) return false;
    const ResolvedFont& font = impl_->font();
    *size = SIZE{TextExtentPx(font, view16(text, n)), font.metrics().height};
    return true;
}

bool DC::GetTextExtentPoint32A(const char* gbk, int n, SIZE* size) const {
    if (gbk == nullptr || n < 0) return false;
    const std::u16string t = fromGbk(gbk, n);
    return GetTextExtentPoint32W(t.data(), static_cast<int>(t.size()), size);
}

bool DC::GetTextExtentExPointW(const char16_t* text, int n, int maxExtent, int* fit, int* partial, SIZE* size) const {
    if (text == nullptr || n < 0) return false;
    const ResolvedFont& font = impl_->font();
    // Entry i is the width from the start through character i, so the last entry is the full
    // width. The caller's partial array must have room for all of them.
    const std::vector<int> ext = PartialExtentsPx(font, view16(text, n));
    if (partial != nullptr) std::copy(ext.begin(), ext.end(), partial);
    // Counts the leading characters that fit: with extents 8, 16, 25 and a limit of 20, the result
    // is 2.
    if (fit != nullptr) {
        int count = 0;
        while (count < n && ext[static_cast<size_t>(count)] <= maxExtent) ++count;
        *fit = count;
    }
    if (size != nullptr) *size = SIZE{ext.empty() ? 0 : ext.back(), font.metrics().height};
    return true;
}

bool DC::GetTextMetricsW(TEXTMETRICW* tm) const {
    if (tm == nullptr) return false;
    const ResolvedFont& font = impl_->font();
    const FontMetricsPx& m = font.metrics();
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.averageCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = font.desc().weight;
    tm->tmItalic = font.desc().italic ? 1 : 0;
    tm->tmCharSet = GB2312_CHARSET;
    return true;
}

// ---- lines and shapes ----------------------------------------------------------------------------

namespace {

// Smooth lines run through pixel centres; aliased shapes from pixel corner to pixel corner.
double offsetFor(bool smooth) { return smooth ? 0.5 : 0.0; }

// The on/off pattern of an aliased one-pixel pen, in pixels (empty: solid).
std::vector<uint32_t> stylePixels(const HGDIOBJ& h) {
    const Pen* pen = GdiCast<Pen>(h);
    if (pen == nullptr) return {};
    switch (pen->style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        case PS_ALTERNATE: return {1, 1};
        case PS_USERSTYLE: {
            std::vector<uint32_t> d = pen->dashes;
            // An odd list is repeated so that on and off keep alternating: {5, 2, 1} becomes {5,
            // 2, 1, 5, 2, 1}, and the second 5 is a gap.
            if (d.size() % 2 == 1) d.insert(d.end(), pen->dashes.begin(), pen->dashes.end());
            return d;
        }
        default: return {};
    }
}

// A one-pixel aliased GDI line from a to b: every pixel of the Bresenham walk but the last one. The
// style pattern runs on from `phase` (in pixels) so that a polyline's dashes continue at its corners.
void thinLine(QPainter& p, const QColor& colour, const std::vector<uint32_t>& pattern, uint64_t& phase, POINT a, POINT b) {
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // The longer axis gives the number of pixels, with the end point left out. Joined segments
    // thus do not paint their shared corner twice, and equal points paint nothing.
    const int steps = std::max(dx, dy);
    if (steps == 0) return;
    uint64_t period = 0;
    for (uint32_t v : pattern) period += v;
    // Allowed only under a plain translation, since under scaling or rotation the rectangle would
    // not match one-pixel points.
    if (period == 0 && (dx == 0 || dy == 0) && p.transform().type() <= QTransform::TxTranslate) {
        // A solid level or upright line covers a row or column of pixels: one rectangle, not a point
        // per pixel.
        const int x0 = dy == 0 ? (sx > 0 ? a.x : b.x + 1) : a.x;
        // Leaving out the end point shifts the start when walking backwards: from 5 to 2 the
        // pixels are 5, 4 and 3, so the rectangle starts at 2 + 1 with length 3.
        const int y0 = dx == 0 ? (sy > 0 ? a.y : b.y + 1) : a.y;
        p.fillRect(QRect(x0, y0, dy == 0 ? steps : 1, dx == 0 ? steps : 1), colour);
        phase += static_cast<uint64_t>(steps);
        return;
    }
    QVector<QPoint> pts;
    pts.reserve(steps);
    int x = a.x, y = a.y, err = (dx > dy ? dx : -dy) / 2;
    for (int i = 0; i < steps; ++i, ++phase) {
        bool on = true;
        if (period > 0) {
            // Finds the pattern entry this pixel falls in; even entries are drawn, odd ones are
            // gaps. For {9, 6, 3, 6} the period is 24, so phase 40 gives 16, which lies 1 pixel
            // into the third entry and is drawn.
            uint64_t at = phase % period;
            for (size_t k = 0; k < pattern.size(); ++k) {
                if (at < pattern[k]) { on = k % 2 == 0; break; }
                at -= pattern[k];
            }
        }
        if (on) pts.push_back(QPoint(x, y));
        // Both tests must see the error from before the step, since one step may move along both
        // axes. From (0, 0) to (3, 1) the walk visits (0, 0), (1, 0) and (2, 1).
        const int e = err;
        if (e > -dx) { err -= dy; x += sx; }
        if (e < dy) { err += dx; y += sy; }
    }
    QPen pen(colour);
    pen.setWidth(0);
    p.setPen(pen);
    p.drawPoints(pts.constData(), static_cast<int>(pts.size()));
}

// Pens that pass this test are walked pixel by pixel in thinLine; wider or smooth ones are stroked
// by Qt.
bool isThinAliased(const HGDIOBJ& h, bool smooth) {
    const Pen* pen = GdiCast<Pen>(h);
    return pen != nullptr && pen->style != PS_NULL && !smooth && pen->width <= 1;
}

void gdiLine(QPainter& p, const HGDIOBJ& pen, bool smooth, uint64_t& phase, POINT a, POINT b) {
    // A line between equal points paints nothing, whatever the pen. Without this test a wide pen
    // with round caps could leave a dot.
    if (a == b) return;
    const Pen* gp = GdiCast<Pen>(pen);
    if (gp == nullptr || gp->style == PS_NULL) return;
    if (isThinAliased(pen, smooth)) {
        thinLine(p, qcolor(gp->color), stylePixels(pen), phase, a, b);
        return;
    }
    const double o = offsetFor(smooth);
    p.setPen(toQPen(pen, smooth));
    p.drawLine(QPointF(a.x + o, a.y + o), QPointF(b.x + o, b.y + o));
}

// Shifts each point by half a pixel for smooth drawing, so that a one-pixel line covers one row
// fully instead of two rows by half.
QPolygonF polygonOf(const POINT* pts, int n, bool smooth) {
    const double o = offsetFor(smooth);
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i) poly << QPointF(pts[i].x + o, pts[i].y + o);
    return poly;
}

}  // namespace

bool DC::MoveToEx(int x, int y, POINT* old) {
    if (old != nullptr) *old = impl_->s.pos;
    impl_->s.pos = POINT{x, y};
    if (impl_->inPath) impl_->path.moveTo(x + offsetFor(impl_->s.smooth), y + offsetFor(impl_->s.smooth));
    return true;
}

bool DC::LineTo(int x, int y) {
    // The current position moves first, so it ends at the new point whether the line is drawn,
    // recorded in a path or has no surface to go on.
    const POINT from = impl_->s.pos;
    impl_->s.pos = POINT{x, y};
    if (impl_->inPath) {
        impl_->path.lineTo(x + offsetFor(impl_->s.smooth), y + offsetFor(impl_->s.smooth));
        return true;
    }
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    // A new count for this call, so the dash pattern starts afresh with each LineTo, unlike within
    // a Polyline.
    uint64_t phase = 0;
    gdiLine(*p, impl_->s.pen, impl_->s.smooth, phase, from, POINT{x, y});
    return true;
}

bool DC::Polyline(const POINT* pts, int n) {
    if (pts == nullptr || n < 2) return false;
    if (impl_->inPath) {
        const QPolygonF poly = polygonOf(pts, n, impl_->s.smooth);
        // The points form a new subpath of their own. The current position is neither used nor
        // moved, here or when drawing directly.
        impl_->path.moveTo(poly[0]);
        for (int i = 1; i < n; ++i) impl_->path.lineTo(poly[i]);
        return true;
    }
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    if (isThinAliased(impl_->s.pen, impl_->s.smooth)) {
        // One counter runs through all segments, so a dash that is cut by a corner goes on after
        // it.
        uint64_t phase = 0;
        for (int i = 1; i < n; ++i) gdiLine(*p, impl_->s.pen, false, phase, pts[i - 1], pts[i]);
    } else {
        // Wide or smooth: one stroke so that joins and dashes run on across the corners.
        p->setPen(toQPen(impl_->s.pen, impl_->s.smooth));
        p->setBrush(Qt::NoBrush);
        p->drawPolyline(polygonOf(pts, n, impl_->s.smooth));
    }
    return true;
}

bool DC::Polygon(const POINT* pts, int n) {
    if (pts == nullptr || n < 2) return false;
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    p->setPen(toQPen(impl_->s.pen, impl_->s.smooth));
    p->setBrush(toQBrush(impl_->s.brush));
    p->drawPolygon(polygonOf(pts, n, impl_->s.smooth), impl_->s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return true;
}

bool DC::Rectangle(int left, int top, int right, int bottom) {
    // Corners may come in either order; they are sorted so that the sizes below are not negative.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    const QPen pen = toQPen(impl_->s.pen, impl_->s.smooth);
    const QBrush brush = toQBrush(impl_->s.brush);
    if (pen.style() == Qt::NoPen) {
        // The null pen leaves out the last column and row.
        if (brush.style() != Qt::NoBrush && right - left > 1 && bottom - top > 1)
            p->fillRect(qrect(left, top, right - 1, bottom - 1), brush);
        return true;
    }
    // The brush fills just the inside, one pixel in from each edge, so that the border has its own
    // pixels. A rectangle two pixels wide or high has no inside.
    if (brush.style() != Qt::NoBrush && right - left > 2 && bottom - top > 2)
        p->fillRect(qrect(left + 1, top + 1, right - 1, bottom - 1), brush);
    // A plain one-pixel frame is made of four filled strips, which land on exact pixels: for left
    // 10 and right 20 the uprights are columns 10 and 19.
    if (pen.width() <= 1 && pen.style() == Qt::SolidLine && !impl_->s.smooth) {
        const QColor c = pen.color();
        p->fillRect(qrect(left, top, right, top + 1), c);
        p->fillRect(qrect(left, bottom - 1, right, bottom), c);
        p->fillRect(qrect(left, top, left + 1, bottom), c);
        p->fillRect(qrect(right - 1, top, right, bottom), c);
    } else {
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // The stroke runs through the outermost pixels, from left to right - 1, hence the size
        // less one. RoundRect and Ellipse use the same rule.
        p->drawRect(QRectF(left + offsetFor(impl_->s.smooth), top + offsetFor(impl_->s.smooth), right - left - 1, bottom - top - 1));
    }
    return true;
}

bool DC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    p->setPen(toQPen(impl_->s.pen, impl_->s.smooth));
    p->setBrush(toQBrush(impl_->s.brush));
    // The given width and height are those of the whole corner ellipse, while Qt expects radii, so
    // they are halved.
    p->drawRoundedRect(QRectF(left + offsetFor(impl_->s.smooth), top + offsetFor(impl_->s.smooth), right - left - 1, bottom - top - 1), width / 2.0, height / 2.0);
    return true;
}

bool DC::Ellipse(int left, int top, int right, int bottom) {
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    p->setPen(toQPen(impl_->s.pen, impl_->s.smooth));
    p->setBrush(toQBrush(impl_->s.brush));
    p->drawEllipse(QRectF(left + offsetFor(impl_->s.smooth), top + offsetFor(impl_->s.smooth), right - left - 1, bottom - top - 1));
    return true;
}

int DC::FillRect(const RECT& r, const HGDIOBJ& brush) {
    const QBrush b = toQBrush(brush);
    // Zero is returned for a handle that is not a brush and for nothing else. An empty rectangle,
    // a hollow brush or a DC without a surface still counts as success.
    if (GdiCast<Brush>(brush) == nullptr) return 0;
    if (IsRectEmpty(r) || b.style() == Qt::NoBrush) return 1;
    CallPainter p(*impl_);
    if (p) p->fillRect(qrect(r.left, r.top, r.right, r.bottom), b);
    return 1;
}

int DC::FrameRect(const RECT& r, const HGDIOBJ& brush) {
    const Brush* br = GdiCast<Brush>(brush);
    if (br == nullptr) return 0;
    if (IsRectEmpty(r) || br->hollow) return 1;
    CallPainter p(*impl_);
    if (!p) return 1;
    // The frame is one pixel thick and lies inside the rectangle, whatever pen is selected; the
    // brush supplies its colour.
    const QColor c = qcolor(br->color);
    p->fillRect(qrect(r.left, r.top, r.right, r.top + 1), c);
    p->fillRect(qrect(r.left, r.bottom - 1, r.right, r.bottom), c);
    p->fillRect(qrect(r.left, r.top, r.left + 1, r.bottom), c);
    p->fillRect(qrect(r.right - 1, r.top, r.right, r.bottom), c);
    return 1;
}

bool DC::FillRgn(const HGDIOBJ& rgn, const HGDIOBJ& brush) {
    const Region* r = GdiCast<Region>(rgn);
    if (r == nullptr || GdiCast<Brush>(brush) == nullptr) return false;
    CallPainter p(*impl_);
    if (!p) return true;
    const QBrush b = toQBrush(brush);
    // The region is stored as separate rectangles, so filling them one by one covers its exact
    // shape.
    for (const QRect& q : *static_cast<const QRegion*>(r->native())) p->fillRect(q, b);
    return true;
}

bool DC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    // A negative size extends to the left or upwards: x = 10 with w = -4 becomes x = 6 with w = 4.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    CallPainter p(*impl_);
    if (!p) return impl_->target == Target::Measuring;
    const QRect r(x, y, w, h);
    switch (rop) {
        case PATCOPY: p->fillRect(r, toQBrush(impl_->s.brush)); return true;
        case BLACKNESS: p->fillRect(r, Qt::black); return true;
        case WHITENESS: p->fillRect(r, Qt::white); return true;
        case DSTINVERT:
            // This mode inverts what is already there and ignores the source, so the white passed
            // to fillRect has no effect on the result. The mode itself lasts for this call only.
            p->setCompositionMode(QPainter::RasterOp_NotDestination);
            p->fillRect(r, Qt::white);
            return true;
        case PATINVERT:
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p->fillRect(r, toQBrush(impl_->s.brush));
            return true;
        default: return false;
    }
}

COLORREF DC::SetPixel(int x, int y, COLORREF c) {
    CallPainter p(*impl_);
    if (!p) return CLR_INVALID;
    // A one-pixel rectangle goes through the painter, so clip and origin apply. The colour is
    // returned even if the clip hid the pixel.
    p->fillRect(QRect(x, y, 1, 1), qcolor(c));
    return c & 0xFFFFFF;
}

bool DC::BeginPath() {
    impl_->inPath = true;
    // A path left from before is thrown away. From here MoveToEx, LineTo, Polyline and CloseFigure
    // add to the new one instead of drawing, until EndPath.
    impl_->path = QPainterPath();
    return true;
}

bool DC::EndPath() {
    // Ends recording but keeps the path, which StrokePath or FillPath then uses. Both refuse to
    // run while recording is still on.
    if (!impl_->inPath) return false;
    impl_->inPath = false;
    return true;
}

bool DC::CloseFigure() {
    if (!impl_->inPath) return false;
    impl_->path.closeSubpath();
    return true;
}

bool DC::StrokePath() {
    if (impl_->inPath) return false;
    CallPainter p(*impl_);
    if (p) {
        p->setPen(toQPen(impl_->s.pen, impl_->s.smooth));
        p->setBrush(Qt::NoBrush);
        p->drawPath(impl_->path);
    }
    // The path is used up even when there was no painter, so a StrokePath followed by a FillPath
    // fills nothing.
    impl_->path = QPainterPath();
    return true;
}

bool DC::FillPath() {
    if (impl_->inPath) return false;
    CallPainter p(*impl_);
    if (p) {
        // The fill rule is the one in force now, not the one set while recording. It is applied to
        // a copy, leaving the recorded path unchanged.
        QPainterPath path = impl_->path;
        path.setFillRule(impl_->s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        p->fillPath(path, toQBrush(impl_->s.brush));
    }
    impl_->path = QPainterPath();
    return true;
}

// ---- clipping ------------------------------------------------------------------------------------

int DC::IntersectClipRect(int left, int top, int right, int bottom) {
    // Repeated calls can only shrink the area. Growing it again takes SelectClipRgn or a
    // RestoreDC.
    impl_->s.clip = impl_->clipOrFull().intersected(qrect(left, top, right, bottom));
    impl_->s.hasClip = true;
    return regionKind(impl_->s.clip);
}

int DC::ExcludeClipRect(int left, int top, int right, int bottom) {
    impl_->s.clip = impl_->clipOrFull().subtracted(qrect(left, top, right, bottom));
    impl_->s.hasClip = true;
    return regionKind(impl_->s.clip);
}

int DC::SelectClipRgn(const HGDIOBJ& rgn) {
    // A null handle removes the clip altogether, which differs from selecting an empty region:
    // that hides all drawing.
    if (!rgn) {
        impl_->s.hasClip = false;
        impl_->s.clip = QRegion();
        return SIMPLEREGION;
    }
    const Region* r = GdiCast<Region>(rgn);
    if (r == nullptr) return RGN_ERROR;
    // The shape is copied, so the region object may be changed or released afterwards without
    // affecting the clip.
    impl_->s.clip = *static_cast<const QRegion*>(r->native());
    impl_->s.hasClip = true;
    return regionKind(impl_->s.clip);
}

int DC::GetClipBox(RECT* box) const {
    const QRegion r = impl_->clipOrFull();
    const QRect b = r.boundingRect();
    // Right and bottom are computed from the size because QRect's own right() and bottom() name
    // the last pixel inside, one less than GDI's exclusive edge.
    if (box != nullptr) *box = r.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return regionKind(r);
}

// ---- blits ---------------------------------------------------------------------------------------

namespace {

bool blit(DC::Impl& dst, DC::Impl& src, const QRect& to, const QRect& from, DWORD rop, bool smooth) {
    // The painter kept on the source is closed before its pixels are read. When a DC copies from
    // itself, its painter stays open and the branch below takes a copy instead.
    if (&src != &dst) src.endHeld();  // the source's drawing is done
    QImage* srcImg = src.surface();
    if (srcImg == nullptr || srcImg->isNull()) return false;
    QImage copy;
    const QImage* source = srcImg;
    // Moves from the DC's coordinates to those of its image, which differ when the DC began at an
    // offset.
    QRect sr = from.translated(src.origin);
    if (srcImg == dst.surface()) {  // the same pixels: copy first so the blit may overlap
        copy = srcImg->copy(sr);
        source = &copy;
        // The copy holds the source rectangle alone, so its pixels now start at (0, 0).
        sr = QRect(QPoint(0, 0), from.size());
    }
    CallPainter p(dst);
    if (!p) return false;
    // The raster operation becomes a Qt composition mode. A code not listed here returns false
    // before any pixel is changed.
    switch (rop) {
        case SRCCOPY: p->setCompositionMode(QPainter::CompositionMode_Source); break;
        case SRCPAINT: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case SRCAND: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case SRCINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        default: return false;
    }
    p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p->drawImage(to, *source, sr);
    return true;
}

}  // namespace

bool DC::BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, DWORD rop) {
    // An empty area counts as done, without looking at the source or the raster operation.
    if (w <= 0 || h <= 0) return true;
    return blit(*impl_, *src.impl_, QRect(x, y, w, h), QRect(sx, sy, w, h), rop, false);
}

bool DC::StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, DWORD rop) {
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
    // Smooth scaling is used when this DC, the destination, has HALFTONE set; other modes take the
    // nearest pixel.
    return blit(*impl_, *src.impl_, QRect(x, y, w, h), QRect(sx, sy, sw, sh), rop, impl_->s.stretchMode == HALFTONE);
}

bool DC::AlphaBlend(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, uint8_t constAlpha,
                    bool srcAlpha) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    if (src.impl_ != impl_) src.impl_->endHeld();
    QImage* srcImg = src.impl_->surface();
    if (srcImg == nullptr || srcImg->isNull()) return false;
    sx += src.impl_->origin.x();
    sy += src.impl_->origin.y();
    // The source rectangle must lie wholly inside the image once the origin is added; it is
    // refused, not cut. In an image 100 wide, sx = 90 with sw = 20 fails.
    if (sx < 0 || sy < 0 || sx + sw > srcImg->width() || sy + sh > srcImg->height()) return false;
    QImage source;
    if (!srcAlpha || srcImg->format() == QImage::Format_RGB32) {
        // Without per-pixel alpha the source counts as opaque whatever its alpha bytes hold.
        source = QImage(srcImg->constBits(), srcImg->width(), srcImg->height(), srcImg->bytesPerLine(),
                        QImage::Format_RGB32).copy(sx, sy, sw, sh);
    } else {
        // In both branches the pixels are copied out before the painter opens, so source and
        // destination may be the same image.
        source = srcImg->copy(sx, sy, sw, sh);
    }
    CallPainter p(*impl_);
    if (!p) return false;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The constant scales the whole source on top of its per-pixel alpha: 255 leaves it unchanged,
    // and 128 gives about half strength.
    p->setOpacity(constAlpha / 255.0);
    // Filtering is switched on only when the sizes differ, so an unscaled blend keeps its pixels
    // sharp.
    p->setRenderHint(QPainter::SmoothPixmapTransform, w != sw || h != sh);
    p->drawImage(QRect(x, y, w, h), source);
    return true;
}

// ---- the GDI+ subset -----------------------------------------------------------------------------

namespace {
// The width may be fractional here, unlike that of a GDI pen, and the colour carries alpha.
QPen gpPen(uint32_t argb, float width) {
    QPen pen(qargb(argb));
    pen.setWidthF(width);
    return pen;
}
}  // namespace

void DC::GpClear(uint32_t argb) {
    CallPainter p(*impl_);
    if (!p) return;
    // Source mode writes the colour with its alpha, so clearing to a transparent value really
    // empties the surface instead of blending to no effect. A clip still limits it.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(QPoint(0, 0), impl_->size()), qargb(argb));
}

void DC::GpFillEllipse(float x, float y, float w, float h, uint32_t argb) {
    CallPainter p(*impl_);
    if (!p) return;
    // The shapes of this group are smoothed whatever SmoothShapes says. Nothing needs to be
    // undone, as the next CallPainter sets the hint from the DC's state again.
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(qargb(argb));
    p->drawEllipse(QRectF(x, y, w, h));
}

void DC::GpDrawEllipse(float x, float y, float w, float h, uint32_t argb, float width) {
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    // The outline is centred on the given edge, so half its width falls outside the rectangle. No
    // half-pixel shift is added: coordinates are used as they come.
    p->setPen(gpPen(argb, width));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QRectF(x, y, w, h));
}

void DC::GpFillRoundRect(float x, float y, float w, float h, float radius, uint32_t argb) {
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(qargb(argb));
    p->drawRoundedRect(QRectF(x, y, w, h), radius, radius);
}

void DC::GpDrawRoundRect(float x, float y, float w, float h, float radius, uint32_t argb, float width) {
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(gpPen(argb, width));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(x, y, w, h), radius, radius);
}

void DC::GpFillRectangle(float x, float y, float w, float h, uint32_t argb) {
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    // With smoothing on, edges at fractional positions cover their pixels in part, so a rectangle
    // at x = 0.5 has a half-strength first column.
    p->fillRect(QRectF(x, y, w, h), qargb(argb));
}

void DC::GpDrawLine(float x0, float y0, float x1, float y1, uint32_t argb, float width) {
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(gpPen(argb, width));
    p->drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void DC::GpDrawPolyline(const GpPoint* pts, int n, uint32_t argb, float width, const float* dashes, int dashCount) {
    if (pts == nullptr || n < 2) return;
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    // Lines thinner than one pixel are widened to 1, which also keeps the dash division below away
    // from zero.
    QPen pen = gpPen(argb, std::max(1.0f, width));
    if (dashes != nullptr && dashCount >= 2) {
        // Qt counts dashes in pen widths.
        QList<qreal> pattern;
        // Dashes come in pixels: with a width of 2, a dash of 6 becomes 3. The lower bound keeps a
        // zero or negative length from reaching Qt.
        for (int i = 0; i < dashCount; ++i) pattern.append(std::max(0.01f, dashes[i]) / pen.widthF());
        pen.setDashPattern(pattern);
    }
    // Flat caps keep dashes at their stated length; square or round ones would grow into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    QPolygonF line;
    line.reserve(n);
    for (int i = 0; i < n; ++i) line.append(QPointF(pts[i].x, pts[i].y));
    p->drawPolyline(line);
}

void DC::GpFillPolygonVerticalGradient(const GpPoint* pts, int n, float y0, uint32_t argb0, float y1, uint32_t argb1) {
    if (pts == nullptr || n < 3) return;
    CallPainter p(*impl_);
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    // Equal heights would give a gradient of no length, so the end is moved down by one. Because
    // of the pad spread, points above y0 take the first colour and points below y1 the second.
    QLinearGradient gradient(QPointF(0, y0), QPointF(0, y1 == y0 ? y0 + 1 : y1));
    gradient.setColorAt(0, qargb(argb0));
    gradient.setColorAt(1, qargb(argb1));
    gradient.setSpread(QGradient::PadSpread);
    QPolygonF polygon;
    polygon.reserve(n);
    for (int i = 0; i < n; ++i) polygon.append(QPointF(pts[i].x, pts[i].y));
    p->setPen(Qt::NoPen);
    p->setBrush(QBrush(gradient));
    p->drawPolygon(polygon);
}

void DC::GpDrawImage(const Image& img, float x, float y, float w, float h, float opacity, Interpolation mode) {
    if (img.isNull() || w <= 0 || h <= 0) return;
    CallPainter p(*impl_);
    if (!p) return;
    // Opacity outside 0 to 1 is brought into range. It multiplies the image's own alpha, and the
    // result is blended over what is there.
    p->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    p->setRenderHint(QPainter::SmoothPixmapTransform, mode != Interpolation::NearestNeighbor);
    p->drawImage(QRectF(x, y, w, h), *static_cast<const QImage*>(img.native()));
}

// ---- reading back --------------------------------------------------------------------------------

COLORREF DC::GetPixel(int x, int y) const {
    QImage* img = impl_->surface();
    // The clip is kept in the DC's coordinates, so it has to be tested before the origin is added;
    // the bounds test then needs image coordinates.
    if (impl_->s.hasClip && !impl_->s.clip.contains(QPoint(x, y))) return CLR_INVALID;
    x += impl_->origin.x();
    y += impl_->origin.y();
    if (img == nullptr || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return CLR_INVALID;
    // Pixels are read as 32-bit 0xAARRGGBB values and put together again as a COLORREF. Alpha is
    // dropped, so in a premultiplied image the colour comes back already scaled by it.
    const uint32_t v = reinterpret_cast<const uint32_t*>(img->constScanLine(y))[x];
    return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

int DC::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY: return impl_->dpi;
        case HORZRES: return impl_->size().width();
        case VERTRES: return impl_->size().height();
        case BITSPIXEL: return 32;
        default: return 0;
    }
}

const Image* DC::SurfaceImage() const {
    // A DC over a caller's painter gives null, even when that painter works on an image. For a
    // memory DC the result changes with the selected bitmap, so it should not be kept across
    // SelectObject.
    if (impl_->target == Target::Memory) return BitmapImage(impl_->s.bitmap);
    return impl_->target == Target::Image ? impl_->image : nullptr;
}

Image* DC::SurfaceImage() {
    if (impl_->target == Target::Memory) return BitmapImage(impl_->s.bitmap);
    return impl_->target == Target::Image ? impl_->image : nullptr;
}

}  // namespace platform::gfx
