/*
 * Writes or destroys a workspace's panes as a group, over a list collected before the first one is
 * touched; the teardown raises a process-wide flag for as long as it runs.
 */
#include "ui/docking/workspace_panes.h"

#include <vector>

#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"

namespace ui::docking {

bool& workspacesTearingDown() {
    static bool tearingDown = false;
    return tearingDown;
}

bool checkpointWorkspacePanes(const QKWorkspace& ws) {
    std::vector<CDockingWndZRBase*> panes;
    collectWorkspacePanes(&ws, panes);
    for (CDockingWndZRBase* p : panes) p->saveWindowState();
    bool ok = true;
    // The call stands left of &&, so one failed pane does not keep the rest from being written.
    for (CDockingWndZRBase* p : panes) ok = p->checkpointWindowState() && ok;
    return ok;
}

void teardownWorkspacePanes(QKWorkspace& ws) {
    workspacesTearingDown() = true;
    std::vector<CDockingWndZRBase*> panes;
    collectWorkspacePanes(&ws, panes);
    for (CDockingWndZRBase* p : panes) {
        if (p->hwnd() == nullptr) continue;
        if (!ws.beingDeleted) {
            p->saveWindowState();
            p->checkpointWindowState();
        }
        p->bumpStateRevision();
        (void)p->mayClose();
        p->unsubscribe();
        p->markClosing();
        p->destroyWindow();
    }
    ws.manager.destroyAllPanes();
    workspacesTearingDown() = false;
}

}  // namespace ui::docking
