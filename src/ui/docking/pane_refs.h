#pragma once
// Finding and addressing panes: lookups of live pane bases by type and workspace, pane ids of the
// current workspace with reuse of closed panes' ids, the close request through the right frame,
// floating a pane in the current workspace, the refresh timers of a workspace, and the state access
// a popup pane keeps inside the pane that opened it. UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/types.h"
#include "ui/docking/popup_state_access.h"

namespace ui::docking {

class CDockingWndZRBase;
class QKDockingManager;
class QKDockingPane;
class QKWorkspace;

// The workspace of the active pane when it lies in a visible one, else the list's current one.
QKWorkspace* currentWorkspace();
// Scope 1, no workspaces at all, or a pane in none: true; otherwise whether it is the current one.
bool isPaneInCurrentWorkspace(QKDockingPane* pane, int scope);

CDockingWndZRBase* findPaneByType(int paneType);
void collectPanesOfType(int paneType, std::vector<CDockingWndZRBase*>& out, int scope);
void collectPanesOfTypeInWorkspace(int paneType, const QKWorkspace* workspace, std::vector<CDockingWndZRBase*>& out);
void collectAllPanes(std::vector<CDockingWndZRBase*>& out);
void collectWorkspacePanes(const QKWorkspace* workspace, std::vector<CDockingWndZRBase*>& out);

// A pane id in the current workspace (a closed pane's of that type with reuse), or 0.
uint32_t allocatePaneId(int paneType, bool reuse);
QKDockingManager* currentDockingManager();
void requestClosePane(CDockingWndZRBase* pane);
void floatPaneInCurrentWorkspace(CDockingWndZRBase* pane, const platform::ui::RECT& screenRect);
void setWorkspacePaneTimers(const QKWorkspace* workspace, bool start);

// The access of a popup pane living at "state"."popups".<key>.<variant> of the pane.
void makeLinkedStateAccessor(CDockingWndZRBase* pane, PopupStateAccess& out, const std::string& key,
                             const std::string& variant);

}  // namespace ui::docking
