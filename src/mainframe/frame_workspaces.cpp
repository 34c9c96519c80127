/*
 * Answers the frame's questions about the workspace list by reading it and the state of drags and
 * popups; nothing is stored here.
 */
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

// The index holds only until the list is reordered or shortened.
int workspaceIndexOf(const QKWorkspace* ws) {
  const auto& list = QKWorkspaceList::instance().workspaces();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == ws) return static_cast<int>(i);
  return -1;
}

const char* workspaceMoveRefusal() {
  // The drag is tested first, so its text wins when a popup is open as well.
  if (ui::docking::dockDragActive()) return "停靠拖动尚未结束, 工作区暂不能切换、浮出或停回";
  if (ui::controls::inputHoldingPopupOpen()) return "请先关闭打开的对话框, 再切换、浮出或停回工作区";
  return nullptr;
}

bool workspaceMovesBlocked() { return workspaceMoveRefusal() != nullptr; }

bool workspaceCloseBlocked() { return ui::docking::dockDragActive(); }
