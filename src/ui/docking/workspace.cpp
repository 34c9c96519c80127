#include "ui/docking/workspace.h"

#include <algorithm>

#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_type_registry.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {

const void* workspaceOfHost(pui::HWND host) {
    auto* m = dynamic_cast<QKDockingManager*>(pui::Window::fromHandle(host));
    return m != nullptr ? QKWorkspaceList::instance().workspaceOfManager(m) : nullptr;
}

const void* workspaceOfPane(QKDockingPane* pane) { return QKWorkspaceList::instance().findPaneWorkspace(pane); }

}  // namespace

QKWorkspaceList::QKWorkspaceList() { setPaneWorkspaceLookups(&workspaceOfHost, &workspaceOfPane); }

QKWorkspaceList& QKWorkspaceList::instance() {
    static QKWorkspaceList list;
    return list;
}

void QKWorkspace::setVisible(bool show) {
    if (manager.hwnd() == nullptr) {
        visible = show;
        return;
    }
    if (show) {
        if (visible) return;
        visible = true;
        pui::ShowWindow(manager.hwnd(), pui::SW_SHOWNA);
        return;
    }
    visible = false;
    manager.setZoomedFrame(nullptr);
    pui::ShowWindow(manager.hwnd(), pui::SW_HIDE);
}

QKWorkspace* QKWorkspaceList::createWorkspace(const std::string& key, const std::u16string& title, pui::HWND host,
                                              int controlId) {
    if (key.empty() || findByKey(key) != nullptr) return nullptr;
    auto ws = std::make_unique<QKWorkspace>();
    ws->key = key;
    ws->title = title;
    ws->controlId = controlId;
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
    std::unique_ptr<QKWorkspace> owned = std::move(*it);
    workspaces_.erase(it);
    if (owned->manager.hwnd() != nullptr) owned->manager.destroyWindow();
}

void QKWorkspaceList::reorderWorkspaces(int from, int to) {
    const int n = static_cast<int>(workspaces_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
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
    if (auto* f = static_cast<QKDockingPaneFrame*>(pane->frame()); f != nullptr && f->manager() != nullptr) {
        m = static_cast<QKDockingManager*>(f->manager());
    } else {
        for (pui::HWND h = pui::GetParent(pane->hwnd()); h != nullptr && m == nullptr; h = pui::GetParent(h))
            m = dynamic_cast<QKDockingManager*>(pui::Window::fromHandle(h));
    }
    return m != nullptr ? workspaceOfManager(m) : nullptr;
}

}  // namespace ui::docking
