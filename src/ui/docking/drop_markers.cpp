/*
 * Computes where the markers of a docking drag lie and shows them in layered overlay windows.
 * DropMarkerSet creates each window on first need, stores the marker rectangles in it in client
 * pixels, keeps the same rectangles in screen pixels for its callers, and only then places the
 * window. Placing repaints at once from the stored rectangles, so they have to be written first.
 * Hiding keeps a window for the next show; the set's destructor destroys them.
 */
#include "ui/docking/drop_markers.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layered.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/drop_marker_icons.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

namespace {

constexpr const char* kMarkerClass = "QKDropMarkerWnd";
constexpr const char* kPreviewClass = "QKDropPreviewWnd";
// Pixels painted in exactly this colour vanish from the marker windows, so no visible part of a
// marker may use it.
constexpr pui::COLORREF kMarkerKey = pui::RGB(255, 0, 255);
// WS_EX_TRANSPARENT together with WS_EX_LAYERED lets the mouse reach the windows below,
// WS_EX_NOACTIVATE keeps the activation where it is, and WS_EX_TOOLWINDOW keeps the overlays off
// the taskbar.
constexpr pui::DWORD kOverlayExStyle = pui::WS_EX_NOACTIVATE | pui::WS_EX_LAYERED | pui::WS_EX_TOPMOST |
                                       pui::WS_EX_TOOLWINDOW | pui::WS_EX_TRANSPARENT;

RECT offsetRect(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

RECT unionRect(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void placeOnTop(pui::HWND h, const RECT& r) {
    pui::SetWindowPos(h, pui::HWND_TOPMOST, r.left, r.top, pui::Width(r), pui::Height(r),
                      pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
    // A window already at this place would not be repainted by SetWindowPos alone. UpdateWindow
    // then paints now instead of when the message queue runs empty, which matters while a drag
    // floods it with mouse moves.
    pui::InvalidateRect(h, nullptr, false);
    pui::UpdateWindow(h);
}

}  // namespace

// At 144 DPI a length of 32 becomes 48; at 120 DPI a length of 2 gives 2.5 and rounds to 3. A
// reported DPI of 0 counts as 96.
int systemScaled(int length96) {
    unsigned dpi = pui::GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    return std::max(1, static_cast<int>(std::lround(length96 * static_cast<double>(dpi) / 96.0)));
}

// ---- marker window ---------------------------------------------------------------------------------

bool QKDropMarkerWnd::create(int kind, pui::HWND parent) {
    kind_ = kind;
    if (!pui::IsClassRegistered(kMarkerClass)) pui::RegisterClass(pui::WNDCLASS{kMarkerClass, 0, nullptr, nullptr});
    // The window starts hidden and one pixel large; its real place comes with the first
    // placeOnTop.
    if (!Window::create(kMarkerClass, u"", pui::WS_POPUP, kOverlayExStyle, RECT{0, 0, 1, 1}, parent)) return false;
    // Colour-keyed pixels are fully transparent and the rest is drawn at 220 of 255, about 86 %
    // opaque. A layered window shows nothing until these attributes are set.
    pui::SetLayeredWindowAttributes(hwnd(), kMarkerKey, 220, pui::LWA_COLORKEY | pui::LWA_ALPHA);
    return true;
}

// Layers are painted back to front: key colour, plate, icons, hot border. Changing that order
// would hide the icons or the border.
void QKDropMarkerWnd::paint() {
    pui::PaintScope ps(hwnd());
    gfx::DC& dc = ps.dc();
    RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    dc.FillRect(rc, getThemeSolidBrush(kMarkerKey));
    const gfx::HPEN pen = getThemePen(1, pui::RGB(206, 208, 220));
    const gfx::HBRUSH brush = getThemeSolidBrush(pui::RGB(244, 244, 247));
    const gfx::HGDIOBJ oldPen = dc.SelectObject(pen);
    const gfx::HGDIOBJ oldBrush = dc.SelectObject(brush);
    // The same length as the gap g in showFrameMarkers, so the plate of the cross reaches exactly
    // to the window's edges.
    const int in = systemScaled(4);
    if (kind_ == 0) {
        // The cross: the union of the left and right markers and that of the top and bottom ones.
        RECT h = unionRect(markers[0], markers[2]), v = unionRect(markers[1], markers[3]);
        pui::InflateRect(h, in, in);
        pui::InflateRect(v, in, in);
        // The twelve corners run clockwise from the top left of the vertical bar. One polygon
        // gives a single outline, where two rectangles would draw border lines through the middle.
        const POINT cross[12] = {{v.left, v.top},     {v.right, v.top},     {v.right, h.top},   {h.right, h.top},
                                 {h.right, h.bottom}, {v.right, h.bottom},  {v.right, v.bottom}, {v.left, v.bottom},
                                 {v.left, h.bottom},  {h.left, h.bottom},   {h.left, h.top},    {v.left, h.top}};
        dc.Polygon(cross, 12);
    } else {
        for (int i = 0; i < 5; ++i) {
            // An empty rectangle has to be skipped before inflating, which would turn it into a
            // small visible plate at the window's corner.
            if (pui::IsRectEmpty(markers[i])) continue;
            RECT r = markers[i];
            pui::InflateRect(r, in, in);
            dc.Rectangle(r.left, r.top, r.right, r.bottom);
        }
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    for (int i = 0; i < 5; ++i)
        if (!pui::IsRectEmpty(markers[i])) drawDropMarkerIcon(dc, markers[i].left, markers[i].top, pui::Width(markers[i]), i);
    // -1 means no hot marker; any index outside 0 to 4, or one whose marker is empty, draws no
    // border.
    if (hotMarker >= 0 && hotMarker < 5 && !pui::IsRectEmpty(markers[hotMarker])) {
        const RECT& r = markers[hotMarker];
        const int t = std::max(1, systemScaled(2));
        const gfx::HBRUSH hot = getThemeSolidBrush(QKThemeManager::instance().current().focusHighlight);
        // The four strips lie inside the marker's rectangle, over the icon's outermost pixels, so
        // the border never spills onto the plate.
        dc.FillRect(RECT{r.left, r.top, r.right, r.top + t}, hot);
        dc.FillRect(RECT{r.left, r.bottom - t, r.right, r.bottom}, hot);
        dc.FillRect(RECT{r.left, r.top, r.left + t, r.bottom}, hot);
        dc.FillRect(RECT{r.right - t, r.top, r.right, r.bottom}, hot);
    }
}

pui::LRESULT QKDropMarkerWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_ERASEBKGND:
            // Reported as erased because paint covers the whole client area itself; a separate
            // erase would flicker.
            return 1;
        default:
            return defWindowProc(m, w, l);
    }
}

// ---- preview window --------------------------------------------------------------------------------

bool QKDropPreviewWnd::create(pui::HWND parent) {
    if (!pui::IsClassRegistered(kPreviewClass)) pui::RegisterClass(pui::WNDCLASS{kPreviewClass, 0, nullptr, nullptr});
    if (!Window::create(kPreviewClass, u"", pui::WS_POPUP, kOverlayExStyle, RECT{0, 0, 1, 1}, parent)) return false;
    // The whole window is shown at 90 of 255, about 35 % opaque. Without LWA_COLORKEY the colour
    // argument is ignored.
    pui::SetLayeredWindowAttributes(hwnd(), 0, 90, pui::LWA_ALPHA);
    return true;
}

pui::LRESULT QKDropPreviewWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_PAINT: {
            pui::PaintScope ps(hwnd());
            RECT rc;
            pui::GetClientRect(hwnd(), &rc);
            // The colour is looked up at each paint, so the preview takes the theme that is
            // current then.
            ps.dc().FillRect(rc, getThemeSolidBrush(QKThemeManager::instance().current().focusHighlight));
            return 0;
        }
        case pui::WM_ERASEBKGND:
            return 1;
        default:
            return defWindowProc(m, w, l);
    }
}

// ---- the set of one drag ---------------------------------------------------------------------------

DropMarkerSet::~DropMarkerSet() {
    // The windows go while their objects still exist, so messages sent during destruction still
    // find a live windowProc. Parts never created are null and skipped.
    for (pui::Window* w : {static_cast<pui::Window*>(frame_.get()), static_cast<pui::Window*>(edge_.get()),
                           static_cast<pui::Window*>(preview_.get())})
        if (w != nullptr && w->hwnd() != nullptr) w->destroyWindow();
}

void DropMarkerSet::showFrameMarkers(const RECT& fr) {
    if (!frame_) {
        frame_ = std::make_unique<QKDropMarkerWnd>();
        if (!frame_->create(0, host_)) {
            // Dropping the object lets the next call try the creation again; the shown flag and
            // the screen rectangles stay as they were.
            frame_.reset();
            return;
        }
    }
    const int b = systemScaled(2), s = systemScaled(32), g = systemScaled(4);
    // At 96 DPI b = 2, s = 32 and g = 4, so the window is 8 + 96 + 4 = 108 pixels square. The
    // middle marker spans 38 to 70, centred on 54.
    const int e = 2 * g + 3 * s + 2 * b;
    const int left = (fr.left + fr.right) / 2 - e / 2, top = (fr.top + fr.bottom) / 2 - e / 2;
    // The order left, top, right, bottom, middle is fixed: paint joins 0 with 2 and 1 with 3 into
    // the cross, and the index also selects the icon.
    const POINT corners[5] = {{g, g + s + b}, {g + s + b, g}, {g + 2 * s + 2 * b, g + s + b}, {g + s + b, g + 2 * s + 2 * b},
                              {g + s + b, g + s + b}};
    for (int i = 0; i < 5; ++i) {
        frame_->markers[i] = RECT{corners[i].x, corners[i].y, corners[i].x + s, corners[i].y + s};
        // Holds only because the window is placed at this same left and top below.
        frameRects[i] = offsetRect(frame_->markers[i], left, top);
    }
    placeOnTop(frame_->hwnd(), RECT{left, top, left + e, top + e});
    frameShown = true;
}

void DropMarkerSet::showEdgeMarkers(const RECT& area) {
    if (!edge_) {
        edge_ = std::make_unique<QKDropMarkerWnd>();
        if (!edge_->create(1, host_)) {
            edge_.reset();
            return;
        }
    }
    // The window covers the whole area, so markers are laid out from its top-left corner. In an
    // area 400 pixels wide at 96 DPI the right marker spans 358 to 390.
    const int m = systemScaled(10), s = systemScaled(32), half = s / 2;
    const int W = pui::Width(area), H = pui::Height(area);
    edge_->markers[0] = RECT{m, H / 2 - half, m + s, H / 2 + half};
    edge_->markers[1] = RECT{W / 2 - half, m, W / 2 + half, m + s};
    edge_->markers[2] = RECT{W - m - s, H / 2 - half, W - m, H / 2 + half};
    edge_->markers[3] = RECT{W / 2 - half, H - m - s, W / 2 + half, H - m};
    edge_->markers[4] = RECT{};
    for (int i = 0; i < 4; ++i) edgeRects[i] = offsetRect(edge_->markers[i], area.left, area.top);
    placeOnTop(edge_->hwnd(), area);
    edgeShown = true;
}

// Returns null when the window cannot be created, and a later call tries again. A new preview is
// still hidden and one pixel large; the caller gives it its rectangle and shows it.
QKDropPreviewWnd* DropMarkerSet::ensurePreview() {
    if (!preview_) {
        preview_ = std::make_unique<QKDropPreviewWnd>();
        if (!preview_->create(host_)) preview_.reset();
    }
    return preview_.get();
}

// HWND_TOPMOST puts a window in front of the other top-most ones, so this has to follow each
// placing of the preview. Hidden marker windows are left out.
void DropMarkerSet::raiseMarkers() {
    // The edge markers first, so the cross ends in front of them too.
    for (QKDropMarkerWnd* w : {edgeShown ? edge_.get() : nullptr, frameShown ? frame_.get() : nullptr})
        if (w != nullptr && w->hwnd() != nullptr)
            pui::SetWindowPos(w->hwnd(), pui::HWND_TOPMOST, 0, 0, 0, 0, pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOACTIVATE);
}

// frameRects keeps its last values, so it describes something on screen only while frameShown is
// true. The same holds for edgeRects and edgeShown.
void DropMarkerSet::hideFrameMarkers() {
    if (frame_ && frame_->hwnd() != nullptr) pui::ShowWindow(frame_->hwnd(), pui::SW_HIDE);
    frameShown = false;
}

void DropMarkerSet::hideEdgeMarkers() {
    if (edge_ && edge_->hwnd() != nullptr) pui::ShowWindow(edge_->hwnd(), pui::SW_HIDE);
    edgeShown = false;
}

void DropMarkerSet::hidePreview() {
    if (preview_ && preview_->hwnd() != nullptr) pui::ShowWindow(preview_->hwnd(), pui::SW_HIDE);
}

void DropMarkerSet::hideAll() {
    hideFrameMarkers();
    hideEdgeMarkers();
    hidePreview();
}

void DropMarkerSet::setHot(int kind, int index) {
    QKDropMarkerWnd* w = kind == 0 ? frame_.get() : edge_.get();
    // An unchanged index returns here, so calling this on every mouse move costs no repaint. The
    // index survives hiding; -1 clears it.
    if (w == nullptr || w->hotMarker == index) return;
    w->hotMarker = index;
    if (w->hwnd() != nullptr) {
        pui::InvalidateRect(w->hwnd(), nullptr, false);
        pui::UpdateWindow(w->hwnd());
    }
}

}  // namespace ui::docking
