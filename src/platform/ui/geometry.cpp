/*
 * Keeps each window's outer rectangle, frame inset, z-order and shown state in its WindowRecord
 * and pushes changes to the toolkit host through the apply functions. SetWindowPos is the centre:
 * MoveWindow, the deferred batch and the maximize and restore steps of ShowWindow all go through
 * it, and it calls ShowWindow in turn for its show and hide flags. Window procedures run in the
 * middle of these operations and may destroy the window, so a record pointer has to be looked up
 * again after a message is sent. The hit tests and coordinate conversions work from the same
 * records.
 */
#include "platform/ui/geometry.h"

#include <algorithm>
#include <vector>

#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitor_watch.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

using namespace detail;

namespace {

// Offers the procedure the whole window as (0, 0, width, height) and stores what it cuts off each
// side as the inset. For a 300x200 window, a result of {8, 30, 292, 192} gives inset {8, 30, 8,
// 8}.
void recalcFrame(WindowRecord& rec) {
    NCCALCSIZE_PARAMS nc;
    nc.rgrc[0] = RECT{0, 0, Width(rec.rect), Height(rec.rect)};
    callWindowProc(rec, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&nc.rgrc[0]));
    // The procedure may have destroyed the window, so the result goes to a freshly looked up
    // record or is dropped.
    if (WindowRecord* live = lookup(rec.handle)) {
        live->inset = RECT{nc.rgrc[0].left, nc.rgrc[0].top, Width(live->rect) - nc.rgrc[0].right,
                           Height(live->rect) - nc.rgrc[0].bottom};
    }
}

// Children are kept front first. With [A, B, C], placing C after A gives [A, C, B]; an `after`
// that is not a sibling leaves the child at the front.
void placeChild(WindowRecord& rec, HWND after) {
    WindowRecord* p = lookup(rec.parent);
    if (!p) return;
    auto& sib = p->children;
    // Erase before taking any iterator: it keeps the handle in the list once, and erasing later
    // would invalidate `pos`.
    sib.erase(std::remove(sib.begin(), sib.end(), rec.handle), sib.end());
    auto pos = sib.begin();
    if (after == HWND_BOTTOM) {
        pos = sib.end();
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find(sib.begin(), sib.end(), after);
        if (it != sib.end()) pos = it + 1;
    }
    sib.insert(pos, rec.handle);
    applyStacking(rec);
}

bool inRegion(const WindowRecord& rec, POINT screen) {
    RECT wr = windowRectOnScreen(rec);
    if (!PtInRect(wr, screen)) return false;
    // No rectangles means no shaping, so the whole window counts as hit.
    if (rec.region.empty()) return true;
    // Region rectangles are relative to the window's corner: with the window at (100, 50), screen
    // point (130, 60) is tested as (30, 10).
    POINT local{screen.x - wr.left, screen.y - wr.top};
    for (const RECT& r : rec.region)
        if (PtInRect(r, local)) return true;
    return false;
}

bool clientContains(const WindowRecord& rec, POINT screen) {
    POINT o = clientOriginOnScreen(rec);
    RECT c{o.x, o.y, o.x + Width(rec.rect) - rec.inset.left - rec.inset.right,
           o.y + Height(rec.rect) - rec.inset.top - rec.inset.bottom};
    return PtInRect(c, screen);
}

}  // namespace

namespace detail {

// The deepest window of `rec`'s tree under a screen point, asking WM_NCHITTEST when `askNc`; null
// when the point falls through (HTTRANSPARENT).
HWND hitTree(WindowRecord& rec, POINT screen, bool askNc) {
    // A point on the frame skips the children, since they live inside the client area.
    if (clientContains(rec, screen)) {
        // Iterates over a copy because WM_NCHITTEST handlers run during the walk and may change
        // the child list.
        auto children = rec.children;
        for (HWND c : children) {
            WindowRecord* cr = lookup(c);
            // A disabled child is passed over, so the point goes to a sibling behind it or to the
            // parent.
            if (!cr || !(cr->style & WS_VISIBLE) || !cr->enabled || (cr->exStyle & WS_EX_TRANSPARENT)) continue;
            if (!inRegion(*cr, screen)) continue;
            // Null from a child means it was transparent at this point; the search goes on with
            // the next sibling and finally the parent itself.
            if (HWND hit = hitTree(*cr, screen, askNc)) return hit;
        }
    }
    if (askNc) {
        LRESULT ht = callWindowProc(rec, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (ht == HTTRANSPARENT) return nullptr;
    }
    return rec.handle;
}

// The top-level of ours under a screen point (visible, not cloaked, not click-through), front first.
HWND topLevelAt(POINT screen, HWND skip) {
    for (HWND h : std::vector<HWND>(topLevels())) {
        if (h == skip) continue;
        WindowRecord* r = lookup(h);
        if (!r || !(r->style & WS_VISIBLE) || r->minimized || r->cloaked || (r->exStyle & WS_EX_TRANSPARENT)) continue;
        if (inRegion(*r, screen)) return h;
    }
    return nullptr;
}

}  // namespace detail

// For a child, x and y are relative to the parent's client area. Returns false for an unknown
// window or one destroyed before WM_WINDOWPOSCHANGED goes out.
bool SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT swp) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    WINDOWPOS wp;
    wp.hwnd = h;
    wp.hwndInsertAfter = after;
    // Values the flags exclude are filled from the current rect, so the handler sees a complete
    // position; negative sizes become 0.
    wp.x = (swp & SWP_NOMOVE) ? rec->rect.left : x;
    wp.y = (swp & SWP_NOMOVE) ? rec->rect.top : y;
    wp.cx = (swp & SWP_NOSIZE) ? Width(rec->rect) : std::max(0, cx);
    wp.cy = (swp & SWP_NOSIZE) ? Height(rec->rect) : std::max(0, cy);
    wp.flags = swp;
    if (!(swp & SWP_NOSENDCHANGING)) {
        callWindowProc(*rec, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(rec = lookup(h))) return false;
    }
    // Compared after WM_WINDOWPOSCHANGING, so the handler's adjustments count, and before
    // rec->rect is overwritten, which would make both false.
    const bool moved = wp.x != rec->rect.left || wp.y != rec->rect.top;
    const bool sized = wp.cx != Width(rec->rect) || wp.cy != Height(rec->rect);
    rec->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    bool clientSized = sized;
    if (sized || (swp & SWP_FRAMECHANGED)) {
        const RECT oldInset = rec->inset;
        recalcFrame(*rec);
        if (!(rec = lookup(h))) return false;
        // A new frame that moves the client edges resizes the client area: WM_SIZE follows.
        clientSized = clientSized || oldInset.left != rec->inset.left || oldInset.top != rec->inset.top ||
                      oldInset.right != rec->inset.right || oldInset.bottom != rec->inset.bottom;
    }
    if (!(swp & SWP_NOZORDER)) {
        if (isTopLevel(*rec)) {
            // HWND_TOP leaves the top-most style as it is; only the two top-most values change it
            // and pass it on to the native window.
            if (after == HWND_TOPMOST) rec->exStyle |= WS_EX_TOPMOST;
            if (after == HWND_NOTOPMOST) rec->exStyle &= ~WS_EX_TOPMOST;
            if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) applyFlags(*rec);
            zInsert(*rec, after);
            if (after == HWND_TOP || after == HWND_TOPMOST) raiseNative(*rec);
        } else {
            placeChild(*rec, after);
        }
    }
    applyGeometry(*rec);
    // applyGeometry adds the parent's inset to a child's rect, so after a frame change the child
    // hosts would stay at the old offset without this pass.
    if (isTopLevel(*rec)) {
        // Children keep their place relative to the client area: only their hosts follow.
        for (HWND c : rec->children)
            if (WindowRecord* cr = lookup(c)) applyGeometry(*cr);
    }
    // Showing wins if both flags are set. With neither, activation also requires that the z-order
    // was part of the request, so a plain move or resize does not activate.
    if (swp & SWP_SHOWWINDOW) {
        ShowWindow(h, (swp & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (swp & SWP_HIDEWINDOW) {
        ShowWindow(h, SW_HIDE);
    } else if (!(swp & SWP_NOACTIVATE) && isTopLevel(*rec) && (rec->style & WS_VISIBLE) &&
               !(rec->exStyle & WS_EX_NOACTIVATE) && !(swp & SWP_NOZORDER)) {
        SetActiveWindow(h);
    }
    if (!(rec = lookup(h))) return false;
    // The flags report what really changed. If only the frame changed, `sized` is false and sets
    // SWP_NOSIZE, then `clientSized` clears it again so the handler still learns of the new client
    // size.
    if (!moved) wp.flags |= SWP_NOMOVE;
    if (!sized) wp.flags |= SWP_NOSIZE;
    if (clientSized) wp.flags &= ~SWP_NOSIZE;
    wp.hwndInsertAfter = after;
    callWindowProc(*rec, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // The new position was already in effect when the handler destroyed the window, hence true
    // here and false at the earlier exits.
    if (!(rec = lookup(h))) return true;
    if (sized && !(swp & SWP_NOREDRAW)) updateHost(*rec, nullptr, true);
    if (moved && isTopLevel(*rec)) checkDpiChange(h);
    return true;
}

// The null `after` is ignored because of SWP_NOZORDER; without `repaint`, the invalidation after a
// resize is left out.
bool MoveWindow(HWND h, int x, int y, int cx, int cy, bool repaint) {
    return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
// Owned through the HDWP handle: freed by EndDeferWindowPos, or by DeferWindowPos when it fails.
struct DeferBatch {
    std::vector<WINDOWPOS> items;
};
}  // namespace

HDWP BeginDeferWindowPos(int n) {
    auto* b = new DeferBatch;
    // The count is only a capacity hint; more windows may be added, and a negative value counts as
    // 0.
    b->items.reserve(static_cast<size_t>(std::max(0, n)));
    return reinterpret_cast<HDWP>(b);
}

HDWP DeferWindowPos(HDWP d, HWND h, HWND after, int x, int y, int cx, int cy, UINT swp) {
    if (!d) return nullptr;
    auto* b = reinterpret_cast<DeferBatch*>(d);
    // After a null return the old handle points to freed memory, so callers must continue with the
    // returned value and not end the batch.
    if (!lookup(h)) {
        delete b;  // the window system ends the whole batch on a bad window
        return nullptr;
    }
    b->items.push_back(WINDOWPOS{h, after, x, y, cx, cy, swp});
    return d;
}

bool EndDeferWindowPos(HDWP d) {
    if (!d) return false;
    auto* b = reinterpret_cast<DeferBatch*>(d);
    bool ok = true;
    // Applied one by one in the order added. The call stands left of `&&`, so one failure makes
    // the result false but the remaining windows are still placed.
    for (const WINDOWPOS& wp : b->items)
        ok = SetWindowPos(wp.hwnd, wp.hwndInsertAfter, wp.x, wp.y, wp.cx, wp.cy, wp.flags) && ok;
    delete b;
    return ok;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
bool ShowWindow(HWND h, int sw) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    const bool wasVisible = rec->style & WS_VISIBLE;
    const bool top = isTopLevel(*rec);
    if (sw == SW_HIDE) {
        if (!wasVisible) return false;
        callWindowProc(*rec, WM_SHOWWINDOW, FALSE, 0);
        if (!(rec = lookup(h))) return true;
        rec->style &= ~WS_VISIBLE;
        applyVisibility(*rec, false);
        // A hidden window must not stay active or keep the focus, and that includes focus held by
        // one of its descendants.
        if (top && GetActiveWindow() == h) SetActiveWindow(nullptr);
        HWND focus = GetFocus();
        if (focus && (focus == h || isDescendant(h, focus))) SetFocus(nullptr);
        return true;
    }
    if (sw == SW_MAXIMIZE || sw == SW_SHOWMAXIMIZED) {
        // Skipped when already maximized; otherwise restoreRect would be overwritten with the
        // maximized rectangle and the earlier position lost.
        if (top && !rec->maximized) {
            rec->restoreRect = rec->rect;
            rec->maximized = true;
            MONITORINFOEXW mi;
            GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
            SetWindowPos(h, nullptr, mi.rcWork.left, mi.rcWork.top, Width(mi.rcWork), Height(mi.rcWork),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            if (!(rec = lookup(h))) return wasVisible;
        }
    } else if (sw == SW_RESTORE || sw == SW_SHOWNORMAL) {
        if (rec->maximized) {
            rec->maximized = false;
            RECT r = rec->restoreRect;
            SetWindowPos(h, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
            if (!(rec = lookup(h))) return wasVisible;
        }
        rec->minimized = false;
    } else if (sw == SW_MINIMIZE || sw == SW_SHOWMINIMIZED || sw == SW_SHOWMINNOACTIVE) {
        // Minimizing leaves rect and WS_VISIBLE alone; the top-level hit tests check this flag
        // separately.
        rec->minimized = true;
    }
    if (!wasVisible) {
        // The message goes out before the style bit is set, so the handler still finds the window
        // hidden.
        callWindowProc(*rec, WM_SHOWWINDOW, TRUE, 0);
        if (!(rec = lookup(h))) return false;
        rec->style |= WS_VISIBLE;
    }
    const bool activate = top && !(rec->exStyle & WS_EX_NOACTIVATE) &&
                          (sw == SW_SHOW || sw == SW_SHOWNORMAL || sw == SW_RESTORE || sw == SW_MAXIMIZE ||
                           sw == SW_SHOWMAXIMIZED);
    // `activate` must reach the host before it is shown, because a top-level shown without it is
    // marked not to take activation from the window system.
    applyVisibility(*rec, activate);
    if (activate) {
        zInsert(*rec, HWND_TOP);
        SetActiveWindow(h);
    }
    return wasVisible;
}

bool IsWindowVisible(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec && visibleChain(*rec);
}

bool IsZoomed(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec && rec->maximized;
}

bool IsIconic(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec && rec->minimized;
}

bool GetWindowRect(HWND h, RECT* r) {
    WindowRecord* rec = lookup(h);
    if (!rec || !r) return false;
    *r = windowRectOnScreen(*rec);
    return true;
}

// A frame larger than the window gives an empty area, not a negative one: width 10 with insets 8
// and 8 yields 0.
bool GetClientRect(HWND h, RECT* r) {
    WindowRecord* rec = lookup(h);
    if (!rec || !r) return false;
    *r = RECT{0, 0, std::max(0, Width(rec->rect) - rec->inset.left - rec->inset.right),
              std::max(0, Height(rec->rect) - rec->inset.top - rec->inset.bottom)};
    return true;
}

bool ClientToScreen(HWND h, POINT* p) {
    WindowRecord* rec = lookup(h);
    if (!rec || !p) return false;
    POINT o = clientOriginOnScreen(*rec);
    p->x += o.x;
    p->y += o.y;
    return true;
}

bool ScreenToClient(HWND h, POINT* p) {
    WindowRecord* rec = lookup(h);
    if (!rec || !p) return false;
    POINT o = clientOriginOnScreen(*rec);
    p->x -= o.x;
    p->y -= o.y;
    return true;
}

// Shifts the points by the difference of the two client origins, a null window counting as origin
// (0, 0). The result packs dx in the low word and dy in the high word: origins (110, 140) and
// (100, 150) give 10 and -10, or 0xFFF6000A. Zero is returned both for an unknown window and for
// equal origins.
int MapWindowPoints(HWND from, HWND to, POINT* pts, int n) {
    POINT a{}, b{};
    if (from) {
        WindowRecord* r = lookup(from);
        if (!r) return 0;
        a = clientOriginOnScreen(*r);
    }
    if (to) {
        WindowRecord* r = lookup(to);
        if (!r) return 0;
        b = clientOriginOnScreen(*r);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (int i = 0; i < n; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return static_cast<int>(static_cast<uint16_t>(dx)) | (static_cast<int>(static_cast<uint16_t>(dy)) << 16);
}

HWND WindowFromPoint(POINT screen) {
    std::vector<HWND> skip;
    // Works on a copy because hitTree sends messages whose handlers may reorder or destroy
    // top-levels.
    for (HWND h : std::vector<HWND>(topLevels())) {
        WindowRecord* r = lookup(h);
        if (!r || !(r->style & WS_VISIBLE) || r->minimized || r->cloaked || (r->exStyle & WS_EX_TRANSPARENT)) continue;
        if (!inRegion(*r, screen)) continue;
        // When the whole tree lets the point through, the next top-level behind it is tried.
        if (HWND hit = hitTree(*r, screen, true)) return hit;
    }
    return nullptr;
}

// Looks at direct children only, front first, and sends no WM_NCHITTEST. Outside the client area
// the result is null; inside it with no matching child, it is the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT cwp) {
    WindowRecord* rec = lookup(parent);
    if (!rec) return nullptr;
    RECT cr;
    GetClientRect(parent, &cr);
    if (!PtInRect(cr, client)) return nullptr;
    // inRegion takes screen coordinates, so the client point is converted once before the loop.
    POINT screen = client;
    ClientToScreen(parent, &screen);
    for (HWND c : rec->children) {
        WindowRecord* r = lookup(c);
        if (!r) continue;
        if ((cwp & CWP_SKIPINVISIBLE) && !(r->style & WS_VISIBLE)) continue;
        if ((cwp & CWP_SKIPDISABLED) && !r->enabled) continue;
        if ((cwp & CWP_SKIPTRANSPARENT) && (r->exStyle & WS_EX_TRANSPARENT)) continue;
        if (inRegion(*r, screen)) return c;
    }
    return parent;
}

bool SetWindowRgn(HWND h, const Region* rgn, bool redraw) {
    WindowRecord* rec = lookup(h);
    if (!rec) return false;
    rec->region.clear();
    // The rectangles are copied, so the caller's array need not outlive the call. A null or empty
    // region removes the shape, for the host mask and for inRegion alike.
    if (rgn && rgn->rects && rgn->count > 0) rec->region.assign(rgn->rects, rgn->rects + rgn->count);
    applyMask(*rec, rec->region.empty() ? nullptr : rec->region.data(), static_cast<int>(rec->region.size()));
    if (redraw) updateHost(*rec, nullptr, true);
    return true;
}

}  // namespace platform::ui
