/*
 * Hands a paint handler its surface and device context, and turns invalidate, redraw, scroll and
 * measuring requests into calls on the window's host. A request starts from a handle, which is
 * checked against the window table; a dead one gives false, null or 0. Painting runs the other
 * way: currentPaint() supplies the frame that PaintScope copies, and dc() builds a painter over
 * its image on first use.
 */
#include "platform/ui/paint.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRegion>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/gfx/dc.h"

#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/monitors.h"
#include "platform/ui/queue_start.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

using namespace detail;

namespace {
// The clip of a paint's painter: its update region (the dirty rectangle when it is one rectangle).
QRegion updateClip(const RECT& dirty, const std::vector<RECT>& rects) {
    // An empty list falls back to the dirty rectangle too. Right and bottom are exclusive, so
    // 10,20,110,70 becomes 100 wide and 50 high.
    if (rects.size() <= 1) return QRegion(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top);
    QRegion clip;
    for (const RECT& r : rects) clip += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return clip;
}
}  // namespace

PaintScope::PaintScope(HWND h) : hwnd_(h) {
    // Without a current paint for h nothing is copied: bits stays null, valid() is false and dc()
    // gives the measuring context.
    if (const PaintFrame* f = currentPaint(h)) {
        surface_.bits = f->bits;
        surface_.width = f->width;
        surface_.height = f->height;
        surface_.strideBytes = f->stride;
        surface_.dirty = f->dirty;
        surface_.dpi = f->dpi;
        erase_ = f->erase;
        image_ = f->image;
        origin_ = f->origin;
        rects_ = f->rects;
    }
}

// Members are destroyed after this body, so dc_ has to be dropped by hand while its painter still
// exists. If dc() built nothing, both are null and nothing happens.
PaintScope::~PaintScope() {
    dc_.reset();  // restores the painter's state before the painter ends
    delete static_cast<QPainter*>(painter_);
}

void PaintScope::showWhole() {
    if (valid()) showWholeFrame(hwnd_);
}

gfx::DC& PaintScope::dc() {
    if (dc_) return *dc_;
    if (!image_) return gfx::ScreenMeasuringDC();
    auto* p = new QPainter(static_cast<QImage*>(image_));
    painter_ = p;
    // The clip is in client coordinates, so the translation has to come first. With an origin of
    // 8,30, client pixel 0,0 lands on image pixel 8,30 and the clip moves with it.
    p->translate(origin_.x, origin_.y);
    p->setClipRegion(updateClip(surface_.dirty, rects_));
    dc_ = gfx::DC::ForNativePainter(p, surface_.width, surface_.height, surface_.dpi);
    return *dc_;
}

bool InvalidateRect(HWND h, const RECT* r, bool erase) {
    if (!isLive(h)) return false;
    bool whole = r == nullptr;
    // The call may be queued until the caller's rectangle is gone, so its value is captured; the
    // flag keeps null apart from an empty rectangle. The window can die meanwhile, hence the
    // lookup on the UI thread.
    RECT copy = r ? *r : RECT{};
    runOnUiThread([h, whole, copy, erase] {
        if (WindowRecord* rec = lookup(h)) updateHost(*rec, whole ? nullptr : &copy, erase);
    });
    return true;
}

bool ValidateRect(HWND h, const RECT*) {
    // The toolkit keeps no separate update region we could take back; a validated window simply
    // repaints what it is asked to, which draws the same pixels.
    return isLive(h);
}

bool RedrawWindow(HWND h, const RECT* r, UINT rdw) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    if (rdw & (RDW_INVALIDATE | RDW_FRAME | RDW_INTERNALPAINT)) {
        updateHost(*rec, r, (rdw & RDW_ERASE) != 0);
        if (rdw & RDW_ALLCHILDREN) {
            std::vector<HWND> tree(rec->children);
            // The list grows while it is walked, so deeper descendants are reached too. An index
            // survives the reallocation insert() may cause; an iterator would not. Descendants are
            // updated whole, whatever r was.
            for (size_t i = 0; i < tree.size(); ++i) {
                if (WindowRecord* c = lookup(tree[i])) {
                    updateHost(*c, nullptr, (rdw & RDW_ERASE) != 0);
                    tree.insert(tree.end(), c->children.begin(), c->children.end());
                }
            }
        }
    }
    if (rdw & (RDW_UPDATENOW | RDW_ERASENOW)) {
        // Looked up again in case the window went away during the updates; the repaint is then
        // skipped.
        if ((rec = lookup(h))) repaintHost(*rec, r);
    }
    return true;
}

bool UpdateWindow(HWND h) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    repaintHost(*rec, nullptr);
    return true;
}

bool ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, UINT sw) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    RECT area;
    GetClientRect(h, &area);
    if (scroll) area = *scroll;
    if (clip) {
        // Intersects the two: scroll 0,0,200,100 with clip 50,0,300,80 leaves 50,0,200,80.
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    scrollHost(*rec, dx, dy, &area);
    if (sw & SW_SCROLLCHILDREN) {
        // Walks a copy, since SetWindowPos can run window code that changes the child list. With
        // dy -15 a child at 10,40 goes to 10,25; the flags make the null and the zero size be
        // ignored.
        for (HWND c : std::vector<HWND>(rec->children)) {
            RECT r;
            if (WindowRecord* cr = lookup(c)) {
                r = cr->rect;
                SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    if ((rec = lookup(h)) && (sw & SW_ERASE)) rec->eraseNext = true;
    return true;
}

bool GetUpdateRect(HWND h, RECT* r, bool) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    return hostUpdatePending(*rec, r);
}

HDC GetDC(HWND h) {
    if (!lookup(h)) return nullptr;
    // One measuring DC per DPI, kept for the program's life (they hold no window state).
    static std::map<UINT, std::unique_ptr<gfx::DC>> byDpi;
    const UINT dpi = GetDpiForWindow(h);
    // Windows of equal DPI share one context, so state that one caller leaves on it is there for
    // the next.
    auto& dc = byDpi[dpi];
    if (!dc) dc = gfx::DC::CreateMeasuringDC(static_cast<int>(dpi));
    return dc.get();
}

// Frees nothing: the map in GetDC owns the contexts.
int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

int PaintCount(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec ? rec->paintCount : 0;
}

}  // namespace platform::ui
