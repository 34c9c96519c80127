/*
 * Runs one docking drag at a time over the shared state g_drag. A pane drag turns into a frame
 * drag, either with the floating frame the pane is alone in or with a new one made for it. Each
 * move resolves the cursor to a drop target, places the markers and records which marker is hit.
 * The end of the drag copies that record, clears the state and moves the frame's layout tree to
 * the receiver, so it acts on the hit found by the last updateFrameDrag and does not look at the
 * cursor again.
 */
#include "ui/docking/dock_drag.h"

#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/drop_markers.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/workspace.h"

namespace ui::docking {

namespace pui = platform::ui;
using pui::POINT;
using pui::RECT;

namespace {

DockDragState g_drag;

// A place that can take a drop. `top` is matched against the desktop's window order, while
// `window` gives the rectangle to test and the start of the child search. For a floating frame the
// two are the same window.
struct DropHost {
    pui::HWND top;
    pui::HWND window;
    QKDockingManager* manager;
};

// Adds the manager's own area and then its floating frames. A manager without a window or a parent
// still contributes its floats.
void collectDropHosts(QKDockingManager* m, std::vector<DropHost>& out) {
    if (m == nullptr) return;
    if (m->hwnd() != nullptr)
        if (pui::HWND parent = pui::GetParent(m->hwnd()))
            out.push_back(DropHost{pui::GetAncestor(parent, pui::GA_ROOT), m->hwnd(), m});
    for (FloatingFrame* f : m->floats())
        if (f->frameWindow() != nullptr) out.push_back(DropHost{f->frameWindow(), f->frameWindow(), f->hostedManager()});
}

RECT windowRect(pui::HWND h) {
    RECT r{};
    pui::GetWindowRect(h, &r);
    return r;
}

RECT clientOnScreen(pui::HWND h) {
    RECT r{};
    pui::GetClientRect(h, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    pui::ClientToScreen(h, &tl);
    pui::ClientToScreen(h, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// The part of `r` a drop at `position` takes with `share`; position 4 takes all of it.
RECT cut(RECT r, int position, float share) {
    // The fraction is dropped: 801 pixels at 0.5 give 400. Right and bottom parts are measured
    // back from the far edge, so they stay flush with it.
    const int w = static_cast<int>(pui::Width(r) * share), h = static_cast<int>(pui::Height(r) * share);
    switch (position) {
        case 0: r.right = r.left + w; break;
        case 1: r.bottom = r.top + h; break;
        case 2: r.left = r.right - w; break;
        case 3: r.top = r.bottom - h; break;
        default: break;
    }
    return r;
}

}  // namespace

bool& dockDragActive() {
    static bool active = false;
    return active;
}

const DockDragState& dockDrag() { return g_drag; }

void beginPaneDrag(QKDockingPane* pane, POINT screen) {
    if (dockDragActive() || pane == nullptr || pane->hwnd() == nullptr) return;
    auto* frame = static_cast<QKDockingPaneFrame*>(pane->frame());
    if (frame == nullptr || frame->manager() == nullptr) return;
    auto* m = static_cast<QKDockingManager*>(frame->manager());
    // A zoom ends before the tree changes, so the frames it hid are shown and back at their own
    // rectangles.
    m->setZoomedFrame(nullptr);
    FloatingFrame* mini = m->miniFrame();
    if (mini != nullptr && mini->singlePane() == pane) {
        beginFrameDrag(mini, screen);
        return;
    }
    // Floats belong to the workspace's manager, so a pane pulled out of a floating frame with
    // several panes is floated by that frame's owner and not by its inner manager.
    QKDockingManager* workspaceManager = mini != nullptr && mini->owningManager() != nullptr ? mini->owningManager() : m;
    int w = pane->floatWidth(), h = pane->floatHeight();
    // Without a remembered size the pane's present client size is used, but at least 200 by 120: a
    // client of 150 by 300 gives 200 by 300.
    if (w <= 0 || h <= 0) {
        RECT client;
        pui::GetClientRect(pane->hwnd(), &client);
        w = std::max(200, pui::Width(client));
        h = std::max(120, pui::Height(client));
    }
    // Puts the cursor at the middle of the width and a little below the top edge. If
    // systemScaled(28) is 28, a width of 400 and a cursor at 500,300 give left 300 and top 286.
    const int left = screen.x - w / 2, top = screen.y - systemScaled(28) / 2;
    if (FloatingFrame* floated = workspaceManager->floatPane(pane, RECT{left, top, left + w, top + h}, true))
        beginFrameDrag(floated, screen);
}

void beginFrameDrag(FloatingFrame* frame, POINT screen) {
    if (dockDragActive() || frame == nullptr || frame->frameWindow() == nullptr) return;
    dockDragActive() = true;
    const RECT wr = windowRect(frame->frameWindow());
    g_drag = DockDragState{};
    g_drag.frame = frame;
    // Cursor position relative to the window's corner: a window at 100,50 grabbed at 160,60 gives
    // 60,10.
    g_drag.grabOffset = POINT{screen.x - wr.left, screen.y - wr.top};
    // Decided once at the start; updateFrameDrag reads this flag on each move instead of walking
    // the panes again.
    g_drag.allDockable =
        frame->hostedManager() == nullptr || QKDockingManager::allPanesDockable(frame->hostedManager()->root());
    QKDockingManager* owning = frame->owningManager();
    // Freed in endFrameDrag, so a drag begun here has to be ended there, also when it is
    // cancelled.
    g_drag.markers = new DropMarkerSet(owning != nullptr && owning->hwnd() != nullptr ? pui::GetParent(owning->hwnd()) : nullptr);
    frame->setBeingDragged(true);
    // The style and the capture last for the drag; endFrameDrag takes both back.
    pui::ModifyStyleEx(frame->frameWindow(), 0, pui::WS_EX_TRANSPARENT);
    pui::SetCapture(frame->frameWindow());
}

// Walks the top-level windows from the front, so the foremost host under the point decides. An
// empty result means that no docking area was found there.
DropTarget findDropTarget(POINT pt) {
    std::vector<DropHost> hosts;
    const auto& workspaces = QKWorkspaceList::instance().workspaces();
    if (workspaces.empty()) {
        if (g_drag.frame != nullptr) collectDropHosts(g_drag.frame->owningManager(), hosts);
    } else {
        for (const auto& ws : workspaces)
            if (ws->visible) collectDropHosts(&ws->manager, hosts);
    }
    const pui::HWND dragged = g_drag.frame != nullptr ? g_drag.frame->frameWindow() : nullptr;
    for (pui::HWND h = pui::GetTopWindow(nullptr); h != nullptr; h = pui::GetWindow(h, pui::GW_HWNDNEXT)) {
        // The dragged frame follows the cursor and would otherwise be found as its own target.
        if (h == dragged || !pui::IsWindowVisible(h)) continue;
        bool isHost = false;
        for (const DropHost& e : hosts) {
            if (e.top != h) continue;
            isHost = true;
            // Several managers can share one top-level window, so a miss here goes on to the next
            // host in the list.
            if (!pui::PtInRect(windowRect(e.window), pt)) continue;
            pui::HWND deepest = e.window;
            // ChildWindowFromPointEx looks at direct children only, hence the descent level by
            // level. The point is converted anew each time because every window has its own client
            // origin.
            for (;;) {
                POINT c = pt;
                pui::ScreenToClient(deepest, &c);
                const pui::HWND child =
                    pui::ChildWindowFromPointEx(deepest, c, pui::CWP_SKIPTRANSPARENT | pui::CWP_SKIPINVISIBLE);
                if (child == nullptr || child == deepest) break;
                deepest = child;
            }
            DropTarget t{nullptr, e.manager};
            // Climbs back from the deepest child to the host window, itself included, and takes
            // the first pane frame met.
            for (pui::HWND w = deepest; w != nullptr; w = w == e.window ? nullptr : pui::GetParent(w))
                if (auto* f = dynamic_cast<QKDockingPaneFrame*>(pui::Window::fromHandle(w))) {
                    t.frame = f;
                    break;
                }
            // A frame whose active pane is missing or may not dock offers no cross, but the
            // manager is kept so its edge markers still work.
            if (t.frame != nullptr && (t.frame->activePane() == nullptr || !t.frame->activePane()->dockable()))
                t.frame = nullptr;
            return t;
        }
        // The point is on a host window but outside its docking area. The search stops here so
        // that a host lying behind it is not picked through it.
        if (isHost && pui::PtInRect(windowRect(h), pt)) return {};
    }
    return {};
}

void updateFrameDrag(POINT pt) {
    DropMarkerSet* set = g_drag.markers;
    if (set == nullptr) return;
    const DropTarget t = findDropTarget(pt);
    // With a pane that may not dock, the stored hit is cleared as well, so releasing the button
    // leaves the frame floating.
    if (!g_drag.allDockable) {
        set->hideAll();
        g_drag.targetFrame = nullptr;
        g_drag.targetManager = nullptr;
        g_drag.frameMarkerHit = g_drag.edgeMarkerHit = false;
        g_drag.position = 4;
        return;
    }
    if (t.frame != g_drag.targetFrame) {
        if (t.frame != nullptr) set->showFrameMarkers(windowRect(t.frame->hwnd()));
        else set->hideFrameMarkers();
    }
    // An empty layout offers no edge marker (and has no frame to offer the cross on).
    if (t.manager == nullptr || t.manager->root() == nullptr) set->hideEdgeMarkers();
    else if (t.manager != g_drag.targetManager || !set->edgeShown) set->showEdgeMarkers(clientOnScreen(t.manager->hwnd()));
    // Stored only after the comparisons above, which need the previous target to tell whether the
    // markers have to move.
    g_drag.targetFrame = t.frame;
    g_drag.targetManager = t.manager;
    g_drag.frameMarkerHit = g_drag.edgeMarkerHit = false;
    g_drag.position = 4;
    // The cross is tested before the edge markers and wins where they overlap, so at most one of
    // the two hit flags is set. The marker's index is the drop position.
    for (int i = 0; set->frameShown && i < 5 && !g_drag.frameMarkerHit; ++i)
        if (pui::PtInRect(set->frameRects[i], pt)) {
            g_drag.frameMarkerHit = true;
            g_drag.position = i;
        }
    for (int i = 0; !g_drag.frameMarkerHit && set->edgeShown && i < 4 && !g_drag.edgeMarkerHit; ++i)
        if (pui::PtInRect(set->edgeRects[i], pt)) {
            g_drag.edgeMarkerHit = true;
            g_drag.position = i;
        }
    set->setHot(0, g_drag.frameMarkerHit ? g_drag.position : -1);
    set->setHot(1, g_drag.edgeMarkerHit ? g_drag.position : -1);
    if (!g_drag.frameMarkerHit && !g_drag.edgeMarkerHit) {
        set->hidePreview();
        return;
    }
    // The shares are the ones endFrameDrag passes to insertSubtree, so the preview matches the
    // drop. The right edge of an area 1000 wide shows a strip of 300.
    const RECT r = g_drag.frameMarkerHit ? cut(windowRect(t.frame->hwnd()), g_drag.position, 0.5f)
                                         : cut(clientOnScreen(t.manager->hwnd()), g_drag.position, 0.3f);
    // If there is no preview window, the recorded hit still stands and the drop works.
    if (QKDropPreviewWnd* p = set->ensurePreview()) {
        pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, r.left, r.top, pui::Width(r), pui::Height(r),
                          pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
        pui::InvalidateRect(p->hwnd(), nullptr, false);
        pui::UpdateWindow(p->hwnd());
        // The preview has just been put on top and would cover the markers.
        set->raiseMarkers();
    }
}

void endFrameDrag(bool apply) {
    // The state is copied and cleared before any window is touched, because releasing the capture
    // sends messages and a handler must then find no drag running.
    const DockDragState s = g_drag;
    dockDragActive() = false;
    g_drag = DockDragState{};
    if (s.markers != nullptr) {
        s.markers->hideAll();
        delete s.markers;  // destroys the marker and preview windows
    }
    FloatingFrame* frame = s.frame;
    if (frame == nullptr || frame->frameWindow() == nullptr) return;
    // When another window has taken the capture in the meantime, it keeps it.
    if (pui::GetCapture() == frame->frameWindow()) pui::ReleaseCapture();
    pui::ModifyStyleEx(frame->frameWindow(), pui::WS_EX_TRANSPARENT, 0);
    frame->setBeingDragged(false);
    if (!apply || (!s.frameMarkerHit && !s.edgeMarkerHit)) return;
    QKDockingManager* receiver = nullptr;
    if (s.frameMarkerHit && s.targetFrame != nullptr) receiver = static_cast<QKDockingManager*>(s.targetFrame->manager());
    else if (s.edgeMarkerHit) receiver = s.targetManager;
    QKDockingManager* source = frame->hostedManager();
    // Panes going into a main docking area remember the floating client size for the next time
    // they are floated. This comes before takeTree, after which collectPanes would find nothing.
    if (receiver != nullptr && receiver->miniFrame() == nullptr) {
        RECT client;
        pui::GetClientRect(frame->frameWindow(), &client);
        for (QKDockingPane* p : source->collectPanes()) p->setFloatSize(pui::Width(client), pui::Height(client));
    }
    DockNodePtr tree = source->takeTree();  // the emptied frame closes itself
    if (s.frameMarkerHit && receiver != nullptr) receiver->insertSubtree(std::move(tree), s.targetFrame, s.position, 0.5f);
    else if (s.edgeMarkerHit && receiver != nullptr) receiver->insertSubtree(std::move(tree), nullptr, s.position, 0.3f);
    else source->insertOrSetRoot(std::move(tree));
}

}  // namespace ui::docking
