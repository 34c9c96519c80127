/*
 * Turns range, page and position into rectangles for painting, and mouse input back into
 * positions. Painting, hit testing and dragging each compute the geometry afresh, so they agree
 * with the current size and range. User moves end in scrollTo(), which reports them, while
 * setRange() and setPosition() stay silent. A press lasts from button down, under mouse capture,
 * until button up or loss of the capture; on the arrows and the track a timer repeats the step
 * meanwhile.
 */
#include "ui/docking/scroll_bar.h"

#include <algorithm>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/scroll_glyphs.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

namespace {

constexpr const char* kScrollBarClass = "QKScrollBar";

// The last position that still shows a full page: maximum 99 with page 10 gives 90. A page larger
// than the range gives the minimum.
int32_t maxPositionOf(int32_t minimum, int32_t maximum, int32_t page) {
    return std::max(minimum, maximum - page + 1);
}

int alongOf(POINT p, bool horizontal) { return horizontal ? p.x : p.y; }

}  // namespace

QKScrollBarGeometry scrollBarGeometry(const RECT& c, bool horizontal, int32_t minimum, int32_t maximum,
                                      int32_t page, int32_t position) noexcept {
    QKScrollBarGeometry g;
    const int along = horizontal ? c.right - c.left : c.bottom - c.top;
    const int across = horizontal ? c.bottom - c.top : c.right - c.left;
    // Arrows are as long as the bar is thick, unless two of them do not fit: a bar 17 thick and
    // 100 long gets arrows of 17, one only 20 long gets 10 each and an empty track.
    const int a = along < 2 * across ? along / 2 : across;
    g.arrowLength = a;
    if (horizontal) {
        g.firstArrow = {c.left, c.top, c.left + a, c.bottom};
        g.secondArrow = {c.right - a, c.top, c.right, c.bottom};
        g.track = {c.left + a, c.top, c.right - a, c.bottom};
        g.trackStart = g.track.left;
        g.trackExtent = g.track.right - g.track.left;
    } else {
        g.firstArrow = {c.left, c.top, c.right, c.top + a};
        g.secondArrow = {c.left, c.bottom - a, c.right, c.bottom};
        g.track = {c.left, c.top + a, c.right, c.bottom - a};
        g.trackStart = g.track.top;
        g.trackExtent = g.track.bottom - g.track.top;
    }
    // Counted in 64 bits, since the number of positions can exceed the 32-bit range.
    const int64_t r = static_cast<int64_t>(maximum) - minimum + 1;
    const int t = g.trackExtent;
    // With everything visible or no room on the track there is no thumb; the arrows and the track
    // are already filled in.
    if (page >= r || t <= 0) return g;
    const int m = std::min(a, t);
    // Proportional to the visible share, but at least an arrow's length and at most the track.
    // Range 0 to 99, page 10 and a track of 66 give 6, raised to 17.
    const int length = static_cast<int>(std::max<int64_t>(static_cast<int64_t>(page) * t / r, m));
    const int64_t span = static_cast<int64_t>(maxPositionOf(minimum, maximum, page)) - minimum;
    // Spreads the positions over the room the thumb leaves free. With track 66, thumb 17 and span
    // 90, position 45 gives 49 * 45 / 90 = 24, and position 90 gives 49, where the thumb touches
    // the track's end.
    const int offset =
        span <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(t - length) * (static_cast<int64_t>(position) - minimum) / span);
    g.hasThumb = true;
    g.thumbLength = length;
    g.thumb = g.track;
    if (horizontal) {
        g.thumb.left = g.trackStart + offset;
        g.thumb.right = g.thumb.left + length;
    } else {
        g.thumb.top = g.trackStart + offset;
        g.thumb.bottom = g.thumb.top + length;
    }
    return g;
}

int scrollBarHitTest(const QKScrollBarGeometry& g, bool horizontal, POINT p) noexcept {
    if (pui::PtInRect(g.firstArrow, p)) return kScrollFirstArrow;
    if (pui::PtInRect(g.secondArrow, p)) return kScrollSecondArrow;
    // Tested before the track, because the thumb lies inside it.
    if (g.hasThumb && pui::PtInRect(g.thumb, p)) return kScrollThumb;
    // A track without a thumb answers none, so clicks on it do nothing.
    if (!pui::PtInRect(g.track, p) || !g.hasThumb) return kScrollNone;
    const int leading = horizontal ? g.thumb.left : g.thumb.top;
    return alongOf(p, horizontal) < leading ? kScrollTrackBefore : kScrollTrackAfter;
}

QKScrollBar::~QKScrollBar() = default;

bool QKScrollBar::create(bool horizontal, pui::HWND parent, pui::UINT controlId) {
    horizontal_ = horizontal ? 1 : 0;
    // The window class is shared by all bars and registered by the first one created.
    if (!pui::IsClassRegistered(kScrollBarClass))
        pui::RegisterClass(pui::WNDCLASS{kScrollBarClass, 0, pui::LoadCursor(pui::IDC_ARROW), nullptr});
    return Window::create(kScrollBarClass, u"", pui::WS_CHILD | pui::WS_CLIPSIBLINGS, 0, RECT{0, 0, 1, 1}, parent,
                          controlId);
}

int32_t QKScrollBar::maxPosition() const { return maxPositionOf(minimum_, maximum_, page_); }

void QKScrollBar::invalidate() {
    if (hwnd()) pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKScrollBar::setRange(int32_t maximum, int32_t page) {
    const int32_t newMax = std::max(maximum, 0), newPage = std::max(page, 1);
    const bool changed = minimum_ != 0 || maximum_ != newMax || page_ != newPage;
    minimum_ = 0;
    maximum_ = newMax;
    page_ = newPage;
    const int64_t top = static_cast<int64_t>(maximum_) - page_ + 1;
    // Pulls the position back into the new range without calling onScroll: at position 90 with
    // maximum 99, a page growing from 10 to 40 moves it to 60. An owner that mirrors the position
    // must read it again.
    position_ = top < 0 ? 0 : static_cast<int32_t>(std::clamp<int64_t>(position_, 0, top));
    // With an unchanged range the position was already in bounds and has not moved, so no repaint
    // is needed.
    if (changed) invalidate();
}

void QKScrollBar::setPosition(int32_t value) {
    const int32_t v = std::clamp(value, minimum_, maxPosition());
    if (v == position_) return;
    position_ = v;
    invalidate();
}

void QKScrollBar::scrollTo(int32_t value) {
    const int32_t v = std::clamp(value, minimum_, maxPosition());
    if (v == position_) return;
    position_ = v;
    invalidate();
    // Called last, so the handler already sees the new position. If it passes the same value back
    // through setPosition, that returns early and no loop arises.
    if (onScroll) onScroll(v);
}

// Before the window exists the rectangle is empty, which gives empty parts and no thumb.
QKScrollBarGeometry QKScrollBar::geometry() const {
    RECT rc{};
    if (hwnd()) pui::GetClientRect(hwnd(), &rc);
    return scrollBarGeometry(rc, horizontal(), minimum_, maximum_, page_, position_);
}

void QKScrollBar::stepFor(int part) {
    // Saturating steps: a position near the 32-bit limits never wraps.
    const int64_t p = position_;
    int64_t target = p;
    switch (part) {
        case kScrollFirstArrow: target = p - 1; break;
        case kScrollTrackBefore: target = p - page_; break;
        case kScrollTrackAfter: target = p + page_; break;
        case kScrollSecondArrow: target = p + 1; break;
        // The thumb and kScrollNone have no step.
        default: return;
    }
    // Narrowed only after clamping; scrollTo then applies the real bounds, so a page of 10 back
    // from position 5 lands on 0.
    scrollTo(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

void QKScrollBar::onButtonDown(POINT p) {
    const QKScrollBarGeometry g = geometry();
    const int part = scrollBarHitTest(g, horizontal(), p);
    if (part == kScrollNone) return;
    pressedPart_ = part;
    // With the capture, moves and the button's release arrive even when the pointer is outside the
    // bar.
    pui::SetCapture(hwnd());
    if (part == kScrollThumb) {
        // Distance from the thumb's leading edge to the pointer, kept so the thumb does not jump
        // under it: thumb at 41, press at 47, offset 6.
        grabOffset_ = alongOf(p, horizontal()) - (horizontal() ? g.thumb.left : g.thumb.top);
        invalidate();
        return;
    }
    // The first step comes at once; the timer only adds the repeats.
    stepFor(part);
    pui::SetTimer(hwnd(), kRepeatTimer, kFirstRepeatMs);
    invalidate();
}

void QKScrollBar::onMouseMove(POINT p) {
    // Leave tracking ends with each WM_MOUSELEAVE, which clears the flag, so the next move asks
    // for it again.
    if (!leaveTracked_) {
        pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
        if (pui::TrackMouseEvent(&tme)) leaveTracked_ = 1;
    }
    const QKScrollBarGeometry g = geometry();
    if (pressedPart_ == kScrollThumb && pui::GetCapture() == hwnd()) {
        const int64_t free = static_cast<int64_t>(g.trackExtent) - g.thumbLength;
        // A thumb that fills the track cannot be dragged, and `free` is a divisor below.
        if (!g.hasThumb || free <= 0) return;
        const int64_t range = static_cast<int64_t>(maxPosition()) - minimum_;
        if (range <= 0) return;
        const int64_t d = static_cast<int64_t>(alongOf(p, horizontal())) - g.trackStart - grabOffset_;
        // The reverse of the offset in scrollBarGeometry, rounded by adding half the divisor. With
        // track start 17, grab offset 6, free 49 and range 90, a pointer at 48 gives d = 25 and
        // (2250 + 24) / 49 = 46. Beyond the track's ends scrollTo clamps.
        const int64_t target = minimum_ + (range * d + free / 2) / free;
        scrollTo(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
        return;
    }
    // Not reached during a thumb drag, so the highlight stays put until button up computes it
    // again.
    const int hot = scrollBarHitTest(g, horizontal(), p);
    if (hot != hotPart_) {
        hotPart_ = hot;
        invalidate();
    }
}

void QKScrollBar::onTimer() {
    if (pressedPart_ == kScrollNone || pressedPart_ == kScrollThumb || pui::GetCapture() != hwnd()) {
        pui::KillTimer(hwnd(), kRepeatTimer);
        return;
    }
    POINT cursor{};
    pui::GetCursorPos(&cursor);
    pui::ScreenToClient(hwnd(), &cursor);
    // Steps only while the pointer is over the pressed part. The timer keeps running, so coming
    // back resumes the repeat, and paging on the track halts once the thumb arrives under the
    // pointer.
    if (scrollBarHitTest(geometry(), horizontal(), cursor) == pressedPart_) stepFor(pressedPart_);
    // Setting the same timer id again replaces the first, longer delay with the repeat interval.
    pui::SetTimer(hwnd(), kRepeatTimer, kRepeatMs);
}

void QKScrollBar::paint() {
    pui::PaintScope ps(hwnd());
    RECT rc{};
    pui::GetClientRect(hwnd(), &rc);
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    BufferedPaint buffer(ps.dc(), rc);
    gfx::DC* dc = &buffer.dc();
    // Fetched at each paint, so a theme change needs no more than an invalidate.
    const ThemePalette& t = QKThemeManager::instance().current();
    // Fills the whole client area first; the arrows and the thumb are drawn over it.
    dc->FillRect(rc, getThemeSolidBrush(t.scrollTrack));
    const QKScrollBarGeometry g = geometry();
    drawScrollArrowButton(*dc, g.firstArrow, horizontal(), hotPart_ == kScrollFirstArrow,
                          pressedPart_ == kScrollFirstArrow, true);
    drawScrollArrowButton(*dc, g.secondArrow, horizontal(), hotPart_ == kScrollSecondArrow,
                          pressedPart_ == kScrollSecondArrow, false);
    if (g.hasThumb) drawScrollThumb(*dc, g.thumb, hotPart_ == kScrollThumb, pressedPart_ == kScrollThumb);
}

pui::LRESULT QKScrollBar::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    // Meaningful for the button and move messages only; the others ignore it or read `l` in their
    // own way.
    const POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
    switch (m) {
        case pui::WM_CREATE: {
            const pui::LRESULT r = defWindowProc(m, w, l);
            // A result of -1 means the window is not created, so it is not registered with the
            // theme manager.
            if (r != -1) QKThemeManager::instance().registerWindow(hwnd());
            return r;
        }
        case pui::WM_DESTROY:
            pui::KillTimer(hwnd(), kRepeatTimer);
            QKThemeManager::instance().unregisterWindow(hwnd());
            return defWindowProc(m, w, l);
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_ERASEBKGND:
            // Claims the background as erased, since paint() covers the whole area; erasing first
            // would flicker.
            return 1;
        case pui::WM_LBUTTONDOWN:
            onButtonDown(pt);
            return 0;
        case pui::WM_MOUSEMOVE:
            onMouseMove(pt);
            return 0;
        case pui::WM_MOUSELEAVE:
            leaveTracked_ = 0;
            if (hotPart_ != kScrollNone) {
                hotPart_ = kScrollNone;
                invalidate();
            }
            return 0;
        case pui::WM_LBUTTONUP:
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED, whose handler then finds the press already over.
            pressedPart_ = kScrollNone;
            pui::KillTimer(hwnd(), kRepeatTimer);
            if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
            hotPart_ = scrollBarHitTest(geometry(), horizontal(), pt);
            invalidate();
            return 0;
        case pui::WM_CAPTURECHANGED:
            // `l` is the window that gains the capture. If it is the bar itself, the press that
            // has just begun must go on; otherwise the press ends without a button up.
            if (reinterpret_cast<pui::HWND>(l) != hwnd()) {
                pressedPart_ = kScrollNone;
                pui::KillTimer(hwnd(), kRepeatTimer);
                invalidate();
            }
            return defWindowProc(m, w, l);
        case pui::WM_TIMER:
            if (w == kRepeatTimer) {
                onTimer();
                return 0;
            }
            return defWindowProc(m, w, l);
        case kThemeChangedMessage:
            invalidate();
            return 0;
        default:
            return defWindowProc(m, w, l);
    }
}

}  // namespace ui::docking
