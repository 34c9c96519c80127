#include "mainframe/frame_pane_services.h"

#include <utility>

#include "mainframe/frame_messages.h"
#include "mainframe/main_frame_services.h"
#include "platform/os/code_page.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

void installFramePaneBaseServices(std::function<platform::ui::HWND()> frameWindow, std::function<std::string()> rootDir) {
  // On top of what the program installed before the frame (the UI-scale hook among them).
  ui::docking::PaneBaseServices s = ui::docking::paneBaseServices();
  s.mainFrameWindow = frameWindow;
  s.postToMainFrame = [frameWindow](std::function<void()> fn) { return postToUiThread(frameWindow(), std::move(fn)); };
  s.confirm = [frameWindow](ui::docking::CDockingWndZRBase*, const char* title, const char* text) {
    mainFrameServices().confirm(frameWindow(), platform::os::gbkToUtf16(title), platform::os::gbkToUtf16(text), false);
  };
  s.saveWorkspaceLayout = [frameWindow, rootDir](const std::string& key) {
    QKWorkspace* ws = QKWorkspaceList::instance().findByKey(key);
    return frameWindow() != nullptr && ws != nullptr && ui::docking::saveWorkspaceLayout(rootDir(), *ws);
  };
  s.reloadPaperCtpChartPanes = [] { return reloadPaperCtpChartPanes(); };
  // A workspace being removed takes all of its panes down at once.
  s.closingAllPanes = [] {
    for (const auto& ws : QKWorkspaceList::instance().workspaces())
      if (ws->beingDeleted) return true;
    return false;
  };
  ui::docking::installPaneBaseServices(std::move(s));
}
