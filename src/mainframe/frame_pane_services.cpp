#include "mainframe/frame_pane_services.h"

#include <utility>

#include "mainframe/frame_messages.h"
#include "mainframe/main_frame_services.h"
#include "platform/os/code_page.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/link_groups.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

void installFramePaneBaseServices(std::function<platform::ui::HWND()> frameWindow, std::function<std::string()> rootDir,
                                  std::function<void(int delta)> guardEnable) {
  // On top of what the program installed before the frame (the UI-scale hook among them).
  ui::docking::PaneBaseServices s = ui::docking::paneBaseServices();
  s.mainFrameWindow = frameWindow;
  s.postToMainFrame = [frameWindow](std::function<void()> fn) { return postToUiThread(frameWindow(), std::move(fn)); };
  s.confirm = [frameWindow](ui::docking::CDockingWndZRBase*, const char* title, const char* text) {
    mainFrameServices().confirm(frameWindow(), platform::os::gbkToUtf16(title), platform::os::gbkToUtf16(text), false,
                               nullptr);
  };
  s.saveWorkspaceLayout = [frameWindow, rootDir](const std::string& key) {
    QKWorkspace* ws = QKWorkspaceList::instance().findByKey(key);
    return frameWindow() != nullptr && ws != nullptr && ui::docking::saveWorkspaceLayout(rootDir(), *ws);
  };
  s.reloadPaperCtpChartPanes = [] { return reloadPaperCtpChartPanes(); };
  s.guardMainFrameEnable = std::move(guardEnable);
  // A workspace being removed takes all of its panes down at once.
  s.closingAllPanes = [] {
    for (const auto& ws : QKWorkspaceList::instance().workspaces())
      if (ws->beingDeleted) return true;
    return false;
  };
  ui::docking::installPaneBaseServices(std::move(s));
  // The panes' group menus are the program's own popup menu, each group with the swatch of its colour.
  ui::docking::installLinkGroupMenuPresenter([](platform::ui::HWND /*owner: the active window owns the menu*/,
                                                const std::vector<ui::docking::LinkGroupMenuItem>& groups,
                                                platform::ui::POINT screen, std::function<void(platform::ui::UINT)> chosen) {
    std::vector<ui::controls::CPopupMenuWndItem> items;
    for (const ui::docking::LinkGroupMenuItem& g : groups) {
      ui::controls::CPopupMenuWndItem item(static_cast<int32_t>(g.id), g.gbkText.c_str(), g.checked);
      item.showColor = g.swatch;
      item.color = g.colour;
      items.push_back(item);
    }
    ui::controls::CPopupMenuWnd::show(screen, items, [chosen = std::move(chosen)](int id, char*) {
      if (id > 0) chosen(static_cast<platform::ui::UINT>(id));
    });
  });
}
