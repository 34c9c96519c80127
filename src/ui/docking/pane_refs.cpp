/*
 * Finds live panes by filtering livePanes() on pane type and owning workspace, and then closes
 * them, floats them, switches their timers or reaches their saved state. What counts as "current"
 * is decided in currentWorkspace(), which the scope test, the id allocation and the manager lookup
 * build on. The collecting functions share one template and differ in their filter. Popup state
 * access holds a PaneRef and resolves it at each use, so it does not depend on the pane still
 * being there.
 */
#include "ui/docking/pane_refs.h"

#include "platform/ui/geometry.h"
#include "platform/ui/layered.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_ids.h"
#include "ui/docking/workspace.h"

namespace ui::docking {

namespace pui = platform::ui;

// The active pane outranks the list's own choice, but a pane in a hidden workspace does not steer
// commands there. Callers test for null, since list.current is handed on as it is.
QKWorkspace* currentWorkspace() {
    auto& list = QKWorkspaceList::instance();
    if (QKDockingPane* active = activeDockingPane()) {
        QKWorkspace* ws = list.findPaneWorkspace(active);
        if (ws != nullptr && ws->visible) return ws;
    }
    return list.current;
}

// Scopes other than 1 act alike: the pane's workspace is compared with the current one.
bool isPaneInCurrentWorkspace(QKDockingPane* pane, int scope) {
    auto& list = QKWorkspaceList::instance();
    if (scope == 1 || list.workspaces().empty()) return true;
    QKWorkspace* ws = list.findPaneWorkspace(pane);
    return ws == nullptr || ws == currentWorkspace();
}

// The first match in livePanes() order decides. The cast comes after the match, so a matching pane
// that is no CDockingWndZRBase ends the search with null.
CDockingWndZRBase* findPaneByType(int paneType) {
    for (QKDockingPane* p : livePanes())
        if (p->paneType() == paneType && isPaneInCurrentWorkspace(p, 0)) return dynamic_cast<CDockingWndZRBase*>(p);
    return nullptr;
}

namespace {
// Replaces the contents of `out` rather than adding to them. The filter sees the plain
// QKDockingPane; a pane that passes but is no CDockingWndZRBase is left out.
template <typename Keep>
void collect(std::vector<CDockingWndZRBase*>& out, Keep keep) {
    out.clear();
    for (QKDockingPane* p : livePanes())
        if (keep(p))
            if (auto* b = dynamic_cast<CDockingWndZRBase*>(p)) out.push_back(b);
}
}  // namespace

void collectPanesOfType(int paneType, std::vector<CDockingWndZRBase*>& out, int scope) {
    collect(out, [&](QKDockingPane* p) { return p->paneType() == paneType && isPaneInCurrentWorkspace(p, scope); });
}

// Compares strictly, unlike isPaneInCurrentWorkspace: a pane in no workspace matches only a null
// ws, not the current workspace.
void collectPanesOfTypeInWorkspace(int paneType, const QKWorkspace* ws, std::vector<CDockingWndZRBase*>& out) {
    auto& list = QKWorkspaceList::instance();
    collect(out, [&](QKDockingPane* p) { return p->paneType() == paneType && list.findPaneWorkspace(p) == ws; });
}

void collectAllPanes(std::vector<CDockingWndZRBase*>& out) {
    collect(out, [](QKDockingPane*) { return true; });
}

void collectWorkspacePanes(const QKWorkspace* ws, std::vector<CDockingWndZRBase*>& out) {
    auto& list = QKWorkspaceList::instance();
    collect(out, [&](QKDockingPane* p) { return list.findPaneWorkspace(p) == ws; });
}

// The result 0 means failure, and createPaneByType refuses that id too.
uint32_t allocatePaneId(int paneType, bool reuse) {
    QKWorkspace* ws = currentWorkspace();
    if (ws == nullptr) return 0;
    if (reuse) {
        const auto& list = ws->paneIds.inactive;
        // Searched from the back, so the last entry of the type wins: with (5, 12), (7, 12), (9,
        // 14) in the list, type 12 gets id 7. The entry stays in the list, so asking again before
        // it is removed gives the same id.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->second == paneType) return static_cast<uint32_t>(it->first);
    }
    return nextPaneId(ws->paneIds);
}

// A manager without a window counts as none, so a caller may use the result's hwnd() without
// testing it.
QKDockingManager* currentDockingManager() {
    QKWorkspace* ws = currentWorkspace();
    if (ws == nullptr || ws->manager.hwnd() == nullptr) return nullptr;
    return &ws->manager;
}

// Tries three routes in order: the floating frame found for the pane, the pane's docking frame,
// then the pane itself. The first two only post a message, so the pane still exists when this
// returns; the last asks canClose() and closes at once.
void requestClosePane(CDockingWndZRBase* pane) {
    if (pane == nullptr || pane->hwnd() == nullptr) return;
    if (pui::HWND frame = soleFloatingFrameOf(pane)) {
        pui::PostMessage(frame, pui::WM_CLOSE, 0, 0);
        return;
    }
    if (auto* frame = dynamic_cast<QKDockingPaneFrame*>(pane->frame()); frame != nullptr && frame->hwnd() != nullptr) {
        pui::PostMessage(frame->hwnd(), kClosePaneMessage, 0, reinterpret_cast<pui::LPARAM>(pane));
        return;
    }
    if (pane->canClose()) pane->closePane();
}

void floatPaneInCurrentWorkspace(CDockingWndZRBase* pane, const pui::RECT& screenRect) {
    if (pane == nullptr || pane->hwnd() == nullptr) return;
    QKDockingManager* manager = currentDockingManager();
    const FloatingFrameLookup& l = floatingFrameLookup();
    if (manager == nullptr || !l.floatPane) return;
    pui::RECT r = screenRect;
    const pui::HWND parent = pui::GetParent(manager->hwnd());
    // Without the service mainFrame is null, and any parent window then counts as a separate one.
    const pui::HWND mainFrame = paneBaseServices().mainFrameWindow ? paneBaseServices().mainFrameWindow() : nullptr;
    if (parent != nullptr && parent != mainFrame && r.right > r.left &&
        r.bottom > r.top) {
        // The workspace floats out on its own: centre the pane on its window.
        pui::RECT pr;
        pui::GetWindowRect(parent, &pr);
        // Only the place changes, not the size. With a parent from x = 100 to 900 and a pane 300
        // wide, left becomes 500 - 150 = 350 and right 650. An empty rectangle skips this and goes
        // to floatPane unchanged.
        const int w = r.right - r.left, h = r.bottom - r.top;
        r.left = (pr.left + pr.right) / 2 - w / 2;
        r.top = (pr.top + pr.bottom) / 2 - h / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    const pui::HWND frame = l.floatPane(manager, pane, r);
    if (frame == nullptr || !pui::IsWindow(frame)) return;
    // Cloaked until the pane's next paint, which uncloaks it: the frame never shows unpainted.
    pane->uncloakAtNextPaint();
    const int cloak = 1;
    pui::DwmSetWindowAttribute(frame, pui::DWMWA_CLOAK, &cloak, sizeof cloak);
    // Shown without activation, so the focus stays where the user has it. The cloak must be set
    // before this call, or the empty frame would flash up.
    pui::ShowWindow(frame, pui::SW_SHOWNOACTIVATE);
    // Asks for the paint that lifts the cloak; without one the frame would stay invisible.
    pui::InvalidateRect(pane->hwnd(), nullptr, false);
}

void setWorkspacePaneTimers(const QKWorkspace* ws, bool start) {
    // Needed because collecting for a null workspace would gather the panes that belong to none.
    if (ws == nullptr) return;
    std::vector<CDockingWndZRBase*> panes;
    collectWorkspacePanes(ws, panes);
    for (CDockingWndZRBase* p : panes) {
        if (p->hwnd() == nullptr) continue;
        if (start)
            p->startRefreshTimer();
        else
            p->stopRefreshTimer();
    }
}

// The three functions capture the PaneRef, not the pointer, and may be called after the pane is
// gone. Once it resolves to null, loading gives an empty object, saving reports false, and a
// checkpoint reports true because nothing is left to write.
void makeLinkedStateAccessor(CDockingWndZRBase* pane, PopupStateAccess& out, const std::string& key,
                             const std::string& variant) {
    const PaneRef ref = pane != nullptr ? pane->getPaneRef() : PaneRef{};
    PopupStateAccess base;
    base.load = [ref]() -> Json::Value {
        CDockingWndZRBase* p = ref.resolve();
        return p != nullptr ? p->readStateSection("state", "popups") : Json::Value(Json::objectValue);
    };
    base.save = [ref](const Json::Value& value) {
        CDockingWndZRBase* p = ref.resolve();
        return p != nullptr && p->writeStateSection("state", value, "popups");
    };
    base.checkpoint = [ref] {
        CDockingWndZRBase* p = ref.resolve();
        return p == nullptr || p->checkpointWindowState();
    };
    // The inner scope selects `key`, the outer one `variant`. A save runs back the same way: the
    // variant goes into the key's object, that into the popups object, which base.save then writes
    // as a whole.
    out = PopupStateAccess::scoped(PopupStateAccess::scoped(base, key), variant);
}

}  // namespace ui::docking
