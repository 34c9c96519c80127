// The main frame's operations on the workspace list: switch, add, clone, rename, close, reorder and the
// two menus of the tab bar. Every change of the list saves the workspace catalogue and repaints the
// frame; a refused operation changes nothing.

#include <filesystem>

#include "app/json_files.h"
#include "app/ui_scale.h"
#include "mainframe/frame_workspaces.h"
#include "mainframe/main_frame.h"
#include "mainframe/pane_openers.h"
#include "mainframe/frame_messages.h"
#include "mainframe/frame_metrics.h"
#include "mainframe/workspace_drag_tracker.h"
#include "mainframe/workspace_names.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/styles.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_catalog.h"
#include "ui/docking/workspace_layout_file.h"
#include "ui/docking/workspace_panes.h"

namespace pui = platform::ui;
using pui::POINT;
using pui::RECT;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

namespace {

QKWorkspace* workspaceAt(int index) {
  const auto& list = QKWorkspaceList::instance().workspaces();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}


static_assert(kMaxWorkspaces == 16);
constexpr const char16_t* kLimitText = u"工作区最多 16 个，请关闭不需要的工作区后再新增。";

QKWorkspace* firstOtherDockedWorkspace(const QKWorkspace* ws) {
  for (const auto& other : QKWorkspaceList::instance().workspaces())
    if (other.get() != ws && !workspaceFloats(*other)) return other.get();
  return nullptr;
}

// Whether switching, floating or docking must wait; the frame tells the user why.
bool movesRefused(CMainFrame& frame) {
  const char* why = workspaceMoveRefusal();
  if (why != nullptr) frame.showNotice(2, why);
  return why != nullptr;
}

}  // namespace

void CMainFrame::selectWorkspace(int index) {
  QKWorkspace* ws = workspaceAt(index);
  if (ws == nullptr) return;
  auto& list = QKWorkspaceList::instance();
  if (workspaceFloats(*ws)) {
    if (ws->floatFrame != nullptr && ws->floatFrame->hwnd() != nullptr) {
      pui::SetWindowPos(ws->floatFrame->hwnd(), pui::HWND_TOP, 0, 0, 0, 0, pui::SWP_NOMOVE | pui::SWP_NOSIZE);
      pui::SetForegroundWindow(ws->floatFrame->hwnd());
    }
    return;
  }
  if (list.current == ws || movesRefused(*this)) return;
  if (!ws->layoutLoaded) {
    ui::docking::loadWorkspaceLayout(root_, *ws);
    if (!workspaceFloats(*ws)) {
      ws->setVisible(false);
      ui::docking::setWorkspacePaneTimers(ws, false);
    }
  }
  layoutWorkspaceHosts();
  QKWorkspace* previous = list.current;
  if (previous != nullptr) {
    if (previous->layoutLoaded) ui::docking::saveWorkspaceLayout(root_, *previous);
    previous->setVisible(false);
  }
  list.current = ws;
  ws->setVisible(true);
  if (previous != nullptr) ui::docking::setWorkspacePaneTimers(previous, false);
  ui::docking::setWorkspacePaneTimers(ws, true);
  mainFrameServices().saveWorkspaceCatalog();
  layoutWorkspaceHosts();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::finishWorkspaceAdd(QKWorkspace* ws) {
  installWorkspaceCallbacks(*ws);
  ui::docking::loadWorkspaceLayout(root_, *ws);
  ws->setVisible(false);
  ui::docking::setWorkspacePaneTimers(ws, false);
  layoutWorkspaceHosts();
  selectWorkspace(workspaceIndexOf(ws));
}

void CMainFrame::addWorkspace() {
  auto& list = QKWorkspaceList::instance();
  if (static_cast<int>(list.workspaces().size()) >= kMaxWorkspaces) {
    showError(kLimitText);
    return;
  }
  const std::string key = mainFrameServices().makeWorkspaceKey();
  const std::u16string title = newWorkspaceTitle(workspaceTitles());
  pui::MONITORINFOEXW info{};
  pui::GetMonitorInfoW(pui::MonitorFromWindow(hwnd(), pui::MONITOR_DEFAULTTOPRIMARY), &info);
  const Json::Value layout = ui::docking::buildDefaultLayout(info.rcMonitor.right - info.rcMonitor.left,
                                                             info.rcMonitor.bottom - info.rcMonitor.top);
  if (!isValidWorkspaceKey(key) || !writeJsonFileAtomic(ui::docking::layoutFilePath(root_, key), layout)) {
    showError(u"配置保存失败，未新增工作区。请检查目录和磁盘权限。");
    return;
  }
  QKWorkspace* ws = list.createWorkspace(key, title, hwnd(), list.nextControlId++);
  if (ws != nullptr) finishWorkspaceAdd(ws);
}

void CMainFrame::cloneWorkspace(int index) {
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* source = workspaceAt(index);
  if (source == nullptr) return;
  if (static_cast<int>(list.workspaces().size()) >= kMaxWorkspaces) {
    showError(kLimitText);
    return;
  }
  // The title is settled before any file is written: a copy that could not be named leaves nothing behind.
  const auto title = cloneWorkspaceTitle(source->title, workspaceTitles());
  if (!title) {
    showError(u"没有可用的副本名字，未创建副本。请先重命名或关闭已有的副本。", u"复制工作区");
    return;
  }
  if (source->layoutLoaded && !ui::docking::saveWorkspaceLayout(root_, *source)) {
    showError(u"源工作区保存失败，未创建副本。请检查目录和磁盘权限。", u"复制工作区");
    return;
  }
  const std::string key = mainFrameServices().makeWorkspaceKey();
  if (!mainFrameServices().duplicateWorkspaceFiles(source->key, key)) {
    showError(u"配置文件复制失败，未创建副本。请检查目录和磁盘权限。", u"复制工作区");
    return;
  }
  QKWorkspace* ws = list.createWorkspace(key, *title, hwnd(), list.nextControlId++);
  if (ws != nullptr) finishWorkspaceAdd(ws);
}

bool CMainFrame::renameWorkspace(int index, const std::u16string& title) {
  QKWorkspace* ws = workspaceAt(index);
  if (ws == nullptr) return false;
  if (title == ws->title) return true;
  std::u16string error;
  if (!validateWorkspaceName(title, index, workspaceTitles(), &error)) {
    showError(error);
    return false;
  }
  ws->title = title;
  if (ws->floatFrame != nullptr) ws->floatFrame->setWorkspaceTitle(title);
  mainFrameServices().saveWorkspaceCatalog();
  pui::InvalidateRect(hwnd(), nullptr, false);
  return true;
}

void CMainFrame::confirmCloseWorkspace(int index) {
  QKWorkspace* ws = workspaceAt(index);
  if (ws == nullptr || QKWorkspaceList::instance().workspaces().size() < 2) return;
  const std::u16string text = u"确定关闭工作区「" + ws->title +
                              u"」?\n其中的窗口会关闭, 该区的布局、图表绑定与图表设置文件一并删除, 不可恢复。";
  const std::string key = ws->key;
  mainFrameServices().confirm(hwnd(), u"关闭工作区", text, true, [key] {
    if (CMainFrame* f = CMainFrame::instance()) f->closeWorkspace(key);
  });
}

void CMainFrame::closeWorkspace(const std::string& keyGiven) {
  // A copy: the caller's key may be the workspace's own, which goes with it below.
  const std::string key = keyGiven;
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* ws = list.findByKey(key);
  if (ws == nullptr || list.workspaces().size() < 2 || workspaceCloseBlocked()) return;
  if (list.current == ws) {
    QKWorkspace* next = firstOtherDockedWorkspace(ws);
    if (next != nullptr) {
      selectWorkspace(workspaceIndexOf(next));
    } else {
      ws->setVisible(false);
      list.current = nullptr;
    }
    if (list.current == ws) return;
  }
  ws->beingDeleted = true;
  ui::docking::teardownWorkspacePanes(*ws);  // being deleted: no state is written
  if (ws->floatFrame != nullptr) {
    ws->floatFrame->onClosed = nullptr;  // closed with its workspace: nothing to dock back
    if (ws->floatFrame->hwnd() != nullptr) ws->floatFrame->destroyWindow();
    ws->floatFrame = nullptr;
  }
  list.removeWorkspace(ws);
  mainFrameServices().deleteWorkspaceFiles(key);
  mainFrameServices().saveWorkspaceCatalog();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::moveWorkspaceTo(int from, int insertIndex) {
  auto& list = QKWorkspaceList::instance();
  const int count = static_cast<int>(list.workspaces().size());
  if (from < 0 || from >= count || insertIndex < 0 || insertIndex > count) return;
  const int target = from < insertIndex ? insertIndex - 1 : insertIndex;
  if (target == from) return;
  list.reorderWorkspaces(from, target);
  mainFrameServices().saveWorkspaceCatalog();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::moveWorkspaceBy(int index, int delta) {
  auto& list = QKWorkspaceList::instance();
  const int count = static_cast<int>(list.workspaces().size());
  const int target = index + delta;
  if (index < 0 || index >= count || target < 0 || target >= count || target == index) return;
  list.reorderWorkspaces(index, target);
  mainFrameServices().saveWorkspaceCatalog();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

namespace {

ui::controls::CPopupMenuWndItem menuItem(int id, const char16_t* text, bool enabled = true, bool ticked = false) {
  ui::controls::CPopupMenuWndItem item(id, platform::os::utf16ToGbk(text).c_str(), ticked);
  item.disabled = !enabled;
  return item;
}

// The index of the workspace of that key now (the list may change while a menu is open), or -1.
int indexOfKey(const std::string& key) {
  const auto& list = QKWorkspaceList::instance().workspaces();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->key == key) return static_cast<int>(i);
  return -1;
}

// A client rectangle of the frame in screen coordinates.
RECT onScreen(pui::HWND frame, RECT r) {
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  pui::ClientToScreen(frame, &tl);
  pui::ClientToScreen(frame, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

}  // namespace

void CMainFrame::showWorkspaceTabMenu(int index, POINT client) {
  QKWorkspace* ws = workspaceAt(index);
  if (ws == nullptr) return;
  const UiScaleScope scale(hwnd());  // the menu is laid out at the frame's scale
  const int count = static_cast<int>(QKWorkspaceList::instance().workspaces().size());
  // The themed menu opens under the tab (at the click for a tab not shown).
  RECT anchor{client.x, client.y, client.x + 1, client.y + 1};
  for (const TabRect& t : tabBar_.visibleTabs())
    if (t.index == index) anchor = t.tab;
  anchor = onScreen(hwnd(), anchor);
  std::vector<ui::controls::CPopupMenuWndItem> items{
      menuItem(1, u"重命名"), menuItem(2, u"克隆"), menuItem(3, u"关闭", count >= 2),
      ui::controls::CPopupMenuWndItem(-1, "-", false),
      workspaceFloats(*ws) ? menuItem(7, u"收回主窗口") : menuItem(6, u"浮出为独立窗口"),
      ui::controls::CPopupMenuWndItem(-1, "-", false),
      menuItem(4, u"左移", index > 0), menuItem(5, u"右移", index < count - 1)};
  const pui::HWND frame = hwnd();
  const std::string key = ws->key;
  ui::controls::CPopupMenuWnd::show(
      POINT{anchor.left, anchor.bottom}, items,
      [this, frame, key](int chosen, char*) {
        if (!pui::IsWindow(frame)) return;
        const int at = indexOfKey(key);
        QKWorkspace* target = workspaceAt(at);
        if (target == nullptr) return;
        switch (chosen) {
          case 1: tabBar_.beginRename(hwnd(), at, target->title); break;
          case 2: cloneWorkspace(at); break;
          case 3: confirmCloseWorkspace(at); break;
          case 4: moveWorkspaceBy(at, -1); break;
          case 5: moveWorkspaceBy(at, +1); break;
          case 6: floatWorkspace(at, nullptr); break;
          case 7: dockWorkspace(target, -1); break;
          default: break;
        }
      },
      0, 0, {}, &anchor);
}

void CMainFrame::showWorkspaceListMenu(POINT client) {
  const UiScaleScope scale(hwnd());
  const auto& list = QKWorkspaceList::instance();
  std::vector<ui::controls::CPopupMenuWndItem> items;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < list.workspaces().size(); ++i) {
    const auto& ws = *list.workspaces()[i];
    if (workspaceFloats(ws)) continue;
    items.push_back(menuItem(100 + static_cast<int>(keys.size()), ws.title.c_str(), true, list.current == &ws));
    keys.push_back(ws.key);
  }
  if (items.empty()) return;
  // Under the "»" button (at the click when it is not shown).
  RECT anchor = tabBar_.listButtonRect();
  if (pui::IsRectEmpty(anchor)) anchor = RECT{client.x, client.y, client.x + 1, client.y + 1};
  anchor = onScreen(hwnd(), anchor);
  const pui::HWND frame = hwnd();
  ui::controls::CPopupMenuWnd::show(
      POINT{anchor.left, anchor.bottom}, items,
      [this, frame, keys](int chosen, char*) {
        if (!pui::IsWindow(frame) || chosen < 100 || chosen - 100 >= static_cast<int>(keys.size())) return;
        const int at = indexOfKey(keys[static_cast<std::size_t>(chosen - 100)]);
        if (at >= 0) selectWorkspace(at);
      },
      0, 0, {}, &anchor);
}

void CMainFrame::installWorkspaceCallbacks(QKWorkspace& ws) {
  const pui::HWND frame = hwnd();
  ws.onFloatClosed = [frame](QKWorkspace& closed) {
    const std::string key = closed.key;
    // Later, on the UI thread: the floating window is still in the middle of closing.
    postToUiThread(frame, [key] {
      CMainFrame* f = CMainFrame::instance();
      QKWorkspace* w = QKWorkspaceList::instance().findByKey(key);
      if (f != nullptr && w != nullptr) f->dockWorkspace(w, -1);
    });
  };
  ws.onFloatDragged = [this](QKWorkspace&, POINT screen) {
    POINT p = screen;
    pui::ScreenToClient(hwnd(), &p);
    const bool over = rectContains(tabBar_.stripRect(), p);
    tabBar_.dropHighlight = over;
    tabBar_.insertionIndex = over ? tabBar_.insertionIndexAt(p.x) : -1;
    pui::InvalidateRect(hwnd(), nullptr, false);
  };
  ws.onFloatDropped = [this](QKWorkspace& dropped, POINT screen) { dropFloatingWorkspace(&dropped, screen); };
}

void CMainFrame::floatWorkspace(int index, const POINT* screen) {
  auto& list = QKWorkspaceList::instance();
  QKWorkspace* ws = workspaceAt(index);
  if (ws == nullptr || workspaceFloats(*ws) || movesRefused(*this)) return;
  if (ws->layoutLoaded && !ui::docking::saveWorkspaceLayout(root_, *ws)) {
    showError(u"保存失败，未执行浮出。请检查目录和磁盘权限。");
    return;
  }
  if (list.current == ws) {
    QKWorkspace* next = firstOtherDockedWorkspace(ws);
    ws->setVisible(false);
    list.current = next;
    if (next != nullptr) {
      if (!next->layoutLoaded) ui::docking::loadWorkspaceLayout(root_, *next);
      next->setVisible(true);
      ui::docking::setWorkspacePaneTimers(next, true);
    }
  }
  ui::docking::teardownWorkspacePanes(*ws);
  RECT rect = ui::docking::defaultFloatRect(hwnd());
  if (screen != nullptr) {
    const float s = frameUiScale();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    rect = RECT{screen->x - scaledLength(40, s), screen->y - scaledLength(10, s), 0, 0};
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    pui::MONITORINFOEXW info{};
    pui::GetMonitorInfoW(pui::MonitorFromPoint(*screen, pui::MONITOR_DEFAULTTONEAREST), &info);
    const RECT& work = info.rcWork;
    if (rect.right > work.right) rect = RECT{work.right - w, rect.top, work.right, rect.bottom};
    if (rect.bottom > work.bottom) rect = RECT{rect.left, work.bottom - h, rect.right, work.bottom};
    if (rect.left < work.left) rect = RECT{work.left, rect.top, work.left + w, rect.bottom};
    if (rect.top < work.top) rect = RECT{rect.left, work.top, rect.right, work.top + h};
  }
  rect = fitFloatRect(hwnd(), rect);
  if (ws->floatOut(hwnd(), rect)) {
    ui::docking::loadWorkspaceLayout(root_, *ws);
    if (ws->floatFrame != nullptr && ws->floatFrame->hwnd() != nullptr) {
      ws->floatFrame->recalcLayout();
      ws->floatFrame->fitHostedManager();
      pui::ShowWindow(ws->floatFrame->hwnd(), pui::SW_SHOWNOACTIVATE);
    }
    mainFrameServices().saveWorkspaceCatalog();
    layoutWorkspaceHosts();
    pui::InvalidateRect(hwnd(), nullptr, false);
    return;
  }
  ui::docking::loadWorkspaceLayout(root_, *ws);
  ws->setVisible(false);
  layoutWorkspaceHosts();
  selectWorkspace(workspaceIndexOf(ws));
}

void CMainFrame::dockWorkspace(QKWorkspace* ws, int insertIndex) {
  if (ws == nullptr || workspaceIndexOf(ws) < 0 || !workspaceFloats(*ws) || movesRefused(*this)) return;
  if (ws->layoutLoaded && !ui::docking::saveWorkspaceLayout(root_, *ws)) {
    showError(u"保存失败，未执行停回。请检查目录和磁盘权限。");
    return;
  }
  ui::docking::teardownWorkspacePanes(*ws);
  if (ws->manager.hwnd() != nullptr) ws->manager.destroyWindow();
  if (ws->floatFrame != nullptr) {
    ws->floatFrame->onClosed = nullptr;  // this is no close by the user: nothing to dock back again
    ws->floatFrame->onDragged = nullptr;
    ws->floatFrame->onDropped = nullptr;
    if (ws->floatFrame->hwnd() != nullptr) ws->floatFrame->destroyWindow();
  }
  ws->floatFrame = nullptr;
  ws->floating = 0;
  ws->visible = false;
  if (!ws->manager.createWindow(hwnd(), ws->controlId)) return;
  pui::ShowWindow(ws->manager.hwnd(), pui::SW_HIDE);
  ui::docking::loadWorkspaceLayout(root_, *ws);
  ws->setVisible(false);
  layoutWorkspaceHosts();
  selectWorkspace(workspaceIndexOf(ws));
  if (insertIndex >= 0) moveWorkspaceTo(workspaceIndexOf(ws), insertIndex);
  mainFrameServices().saveWorkspaceCatalog();
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CMainFrame::dropFloatingWorkspace(QKWorkspace* ws, POINT screen) {
  POINT p = screen;
  pui::ScreenToClient(hwnd(), &p);
  tabBar_.dropHighlight = false;
  tabBar_.insertionIndex = -1;
  pui::InvalidateRect(hwnd(), nullptr, false);
  const RECT strip = tabBar_.stripRect();
  if (ws == nullptr || strip.right <= strip.left || !rectContains(strip, p)) return;
  const int at = tabBar_.insertionIndexAt(p.x);
  const std::string key = ws->key;
  // Docked later: the floating window's own drag has not ended yet.
  postToUiThread(hwnd(), [key, at] {
    CMainFrame* f = CMainFrame::instance();
    QKWorkspace* w = QKWorkspaceList::instance().findByKey(key);
    if (f != nullptr && w != nullptr) f->dockWorkspace(w, at);
  });
}
