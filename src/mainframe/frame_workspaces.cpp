#include "mainframe/frame_workspaces.h"

#include "ui/controls/popup_wnd.h"
#include "ui/docking/dock_drag.h"
#include "ui/docking/workspace.h"

using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

bool workspaceFloats(const QKWorkspace& ws) { return ws.floating != 0; }

std::vector<std::u16string> workspaceTitles() {
  std::vector<std::u16string> titles;
  for (const auto& ws : QKWorkspaceList::instance().workspaces()) titles.push_back(ws->title);
  return titles;
}

int workspaceIndexOf(const QKWorkspace* ws) {
  const auto& list = QKWorkspaceList::instance().workspaces();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == ws) return static_cast<int>(i);
  return -1;
}

bool workspaceMovesBlocked() { return ui::docking::dockDragActive() || ui::controls::openPopupCount() > 0; }

bool workspaceCloseBlocked() { return ui::docking::dockDragActive(); }
