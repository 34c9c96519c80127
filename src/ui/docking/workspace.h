#pragma once
// Workspaces: named layouts with unique keys, each embedding one docking manager. The process-wide
// list keeps them in tab order. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/docking/docking_manager.h"

namespace ui::docking {

class QKDockingMiniFrame;
class QKDockingPane;

struct PaneIdPool {
    int highWater = 1005;
    std::vector<std::pair<int, int>> inactive;  // (pane id, pane type)
};

class QKWorkspace {
public:
    bool beingDeleted = false;
    PaneIdPool paneIds;
    std::string key;
    std::u16string title;
    QKDockingManager manager;
    int controlId = 0;
    bool layoutLoaded = false;
    bool visible = false;
    int floating = 0;                       // 1 while floated out into a frame of its own
    QKDockingMiniFrame* floatFrame = nullptr;  // that frame
    std::vector<FloatingFrame*> hiddenFloats;  // floats hidden with the workspace

    // Set by the main frame: the floated-out workspace's frame was closed, is dragged by its caption,
    // was dropped (screen points).
    std::function<void(QKWorkspace&)> onFloatClosed;
    std::function<void(QKWorkspace&, platform::ui::POINT)> onFloatDragged;
    std::function<void(QKWorkspace&, platform::ui::POINT)> onFloatDropped;

    // A floated-out workspace stays visible. Hiding hides the workspace's floats too (and remembers
    // them); showing shows them again.
    void setVisible(bool show);
    // Moves the workspace into a floating frame of its own at `rect` (screen). The manager window is
    // made again inside it, empty: the caller saves the layout before and loads it after. False, with
    // the manager window made again hidden in the owner, when the frame cannot be made.
    bool floatOut(platform::ui::HWND owner, const platform::ui::RECT& rect);
};

class QKWorkspaceList {
public:
    static QKWorkspaceList& instance();

    // Null for an empty or taken key, or when the manager window cannot be made.
    QKWorkspace* createWorkspace(const std::string& key, const std::u16string& title, platform::ui::HWND host,
                                 int controlId);
    QKWorkspace* findByKey(const std::string& key) const;
    void removeWorkspace(QKWorkspace* ws);
    void reorderWorkspaces(int from, int to);
    QKWorkspace* findPaneWorkspace(QKDockingPane* pane) const;
    QKWorkspace* workspaceOfManager(const QKDockingManager* m) const;

    const std::vector<std::unique_ptr<QKWorkspace>>& workspaces() const { return workspaces_; }
    QKWorkspace* current = nullptr;
    int nextControlId = 31233;

private:
    QKWorkspaceList();
    std::vector<std::unique_ptr<QKWorkspace>> workspaces_;
};

}  // namespace ui::docking
