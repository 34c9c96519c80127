#pragma once
// Workspaces: named layouts with unique keys, each embedding one docking manager. The process-wide
// list keeps them in tab order. UI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/docking/docking_manager.h"

namespace ui::docking {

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

    void setVisible(bool show);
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
