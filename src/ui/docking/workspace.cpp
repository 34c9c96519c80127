/*
 * Owns the workspaces and moves them between two homes: a manager window inside a given host, or
 * one inside a floating frame of its own. The list holds each workspace through a unique_ptr, so
 * its address survives reordering, which the raw pointers handed out and the callbacks set in
 * floatOut rely on. floatFrame is a plain pointer that the frame's onGone clears. Lookups first
 * find a docking manager, replace it by the owner of its floating frame if there is one, and then
 * match it by address.
 */
#include "ui/docking/workspace.h"

#include <algorithm>

#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_type_registry.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {

// A manager inside a floating frame stands for the manager that owns the frame.
QKDockingManager* owningManager(QKDockingManager* m) {
    if (m != nullptr && m->miniFrame() != nullptr && m->miniFrame()->owningManager() != nullptr)
        return m->miniFrame()->owningManager();
    return m;
}

const void* workspaceOfHost(pui::HWND host) {
    QKDockingManager* m = owningManager(dynamic_cast<QKDockingManager*>(pui::Window::fromHandle(host)));
    return m != nullptr ? QKWorkspaceList::instance().workspaceOfManager(m) : nullptr;
}

const void* workspaceOfPane(QKDockingPane* pane) { return QKWorkspaceList::instance().findPaneWorkspace(pane); }

}  // namespace

QKWorkspaceList::QKWorkspaceList() {
    // The two lookups call instance(), so they must not run before this constructor has returned.
    setPaneWorkspaceLookups(&workspaceOfHost, &workspaceOfPane);
    installFloatingFrames();
}

QKWorkspaceList& QKWorkspaceList::instance() {
    static QKWorkspaceList list;
    return list;
}

void QKWorkspace::setVisible(bool show) {
    if (floating != 0) return;
    if (manager.hwnd() == nullptr) {
        visible = show;
        return;
    }
    const std::vector<FloatingFrame*>& floats = manager.floats();
    if (show) {
        if (visible) return;
        visible = true;
        pui::ShowWindow(manager.hwnd(), pui::SW_SHOWNA);
        // The list search comes first because a remembered float may have been destroyed
        // meanwhile: its pointer is compared, but not followed unless the manager still lists it.
        for (FloatingFrame* f : hiddenFloats)
            if (std::find(floats.begin(), floats.end(), f) != floats.end() && f->frameWindow() != nullptr)
                pui::ShowWindow(f->frameWindow(), pui::SW_SHOWNA);
        hiddenFloats.clear();
        return;
    }
    // Unlike showing, hiding has no early return: a second call picks up floats that became
    // visible since the first, hence the duplicate test below.
    visible = false;
    manager.setZoomedFrame(nullptr);
    for (FloatingFrame* f : floats)
        if (f->frameWindow() != nullptr && pui::IsWindowVisible(f->frameWindow())) {
            if (std::find(hiddenFloats.begin(), hiddenFloats.end(), f) == hiddenFloats.end()) hiddenFloats.push_back(f);
            pui::ShowWindow(f->frameWindow(), pui::SW_HIDE);
        }
    pui::ShowWindow(manager.hwnd(), pui::SW_HIDE);
}

bool QKWorkspace::floatOut(pui::HWND owner, const pui::RECT& rect) {
    if (floating != 0) return true;
    if (owner == nullptr || !pui::IsWindow(owner)) return false;
    // The old window goes first because the same manager gets a new one inside the frame.
    if (manager.hwnd() != nullptr) manager.destroyWindow();
    auto* frame = new QKDockingMiniFrame;
    bool ok = frame->createForWorkspace(owner, &manager, rect, title);
    if (!ok) delete frame;
    else if (!manager.createWindow(frame->hwnd(), controlId)) {
        frame->destroyWindow();
        ok = false;
    }
    if (!ok) {
        if (manager.createWindow(owner, controlId)) pui::ShowWindow(manager.hwnd(), pui::SW_HIDE);
        visible = false;
        return false;
    }
    // The callbacks look up onFloatClosed and its siblings when they run, so those may be set
    // after floating out. They hold `this`, so the workspace must live at least as long as they
    // can be called.
    frame->onClosed = [this] {
        if (onFloatClosed) onFloatClosed(*this);
    };
    frame->onDragged = [this](pui::POINT p) {
        if (onFloatDragged) onFloatDragged(*this, p);
    };
    frame->onDropped = [this](pui::POINT p) {
        if (onFloatDropped) onFloatDropped(*this, p);
    };
    // A frame destroyed with its owner (the main frame) leaves no dangling pointer behind.
    frame->onGone = [this, frame] {
        // The comparison keeps a late call from an earlier frame from clearing the pointer to a
        // newer one.
        if (floatFrame == frame) floatFrame = nullptr;
    };
    frame->recalcLayout();
    frame->fitHostedManager();
    floatFrame = frame;
    floating = 1;
    visible = true;
    hiddenFloats.clear();
    return true;
}

QKWorkspace* QKWorkspaceList::createWorkspace(const std::string& key, const std::u16string& title, pui::HWND host,
                                              int controlId) {
    if (key.empty() || findByKey(key) != nullptr) return nullptr;
    auto ws = std::make_unique<QKWorkspace>();
    ws->key = key;
    ws->title = title;
    ws->controlId = controlId;
    // The window is made before the workspace joins the list, so a failure leaves the list as it
    // was.
    if (!ws->manager.createWindow(host, controlId)) return nullptr;
    pui::ShowWindow(ws->manager.hwnd(), pui::SW_HIDE);
    ws->visible = false;
    workspaces_.push_back(std::move(ws));
    return workspaces_.back().get();
}

QKWorkspace* QKWorkspaceList::findByKey(const std::string& key) const {
    for (const auto& ws : workspaces_)
        if (ws->key == key) return ws.get();
    return nullptr;
}

void QKWorkspaceList::removeWorkspace(QKWorkspace* ws) {
    if (ws == nullptr) return;
    auto it = std::find_if(workspaces_.begin(), workspaces_.end(), [&](const auto& p) { return p.get() == ws; });
    if (it == workspaces_.end()) return;
    if (current == ws) current = nullptr;
    // Ownership leaves the list first, so lookups made while the windows are destroyed no longer
    // find this workspace, yet the object lives to the end of the function for callbacks that
    // refer to it. floatFrame is tested only after the manager window is gone, since onGone may
    // have cleared it by then.
    std::unique_ptr<QKWorkspace> owned = std::move(*it);
    workspaces_.erase(it);
    if (owned->manager.hwnd() != nullptr) owned->manager.destroyWindow();
    if (owned->floatFrame != nullptr && owned->floatFrame->hwnd() != nullptr) owned->floatFrame->destroyWindow();
}

void QKWorkspaceList::reorderWorkspaces(int from, int to) {
    const int n = static_cast<int>(workspaces_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    // `to` is the final index: moving 0 to 2 in A, B, C, D gives B, C, A, D.
    auto moving = std::move(workspaces_[from]);
    workspaces_.erase(workspaces_.begin() + from);
    workspaces_.insert(workspaces_.begin() + to, std::move(moving));
}

QKWorkspace* QKWorkspaceList::workspaceOfManager(const QKDockingManager* m) const {
    for (const auto& ws : workspaces_)
        if (&ws->manager == m) return ws.get();
    return nullptr;
}

QKWorkspace* QKWorkspaceList::findPaneWorkspace(QKDockingPane* pane) const {
    if (pane == nullptr) return nullptr;
    QKDockingManager* m = nullptr;
    // A pane in a frame gets its manager from that frame; otherwise the parent chain is climbed to
    // the nearest window that is a docking manager.
    if (auto* f = static_cast<QKDockingPaneFrame*>(pane->frame()); f != nullptr && f->manager() != nullptr) {
        m = static_cast<QKDockingManager*>(f->manager());
    } else {
        for (pui::HWND h = pui::GetParent(pane->hwnd()); h != nullptr && m == nullptr; h = pui::GetParent(h))
            m = dynamic_cast<QKDockingManager*>(pui::Window::fromHandle(h));
    }
    m = owningManager(m);
    return m != nullptr ? workspaceOfManager(m) : nullptr;
}

}  // namespace ui::docking
