#include "mainframe/frame_pane_services.h"

#include <string>

#include "mainframe/frame_messages.h"
#include "mainframe/main_frame.h"
#include "mainframe/main_frame_services.h"
#include "platform/os/code_page.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/workspace.h"
#include "ui/docking/workspace_layout_file.h"

namespace {

namespace pui = platform::ui;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

pui::HWND frameWindow() {
  CMainFrame* frame = CMainFrame::instance();
  return frame != nullptr ? frame->hwnd() : nullptr;
}

}  // namespace

void installFramePaneBaseServices() {
  ui::docking::PaneBaseServices s;
  s.mainFrameWindow = frameWindow;
  s.postToMainFrame = [](std::function<void()> fn) { return postToUiThread(frameWindow(), std::move(fn)); };
  s.confirm = [](ui::docking::CDockingWndZRBase*, const char* title, const char* text) {
    mainFrameServices().confirm(frameWindow(), platform::os::gbkToUtf16(title), platform::os::gbkToUtf16(text), false);
  };
  s.saveWorkspaceLayout = [](const std::string& key) {
    CMainFrame* frame = CMainFrame::instance();
    QKWorkspace* ws = QKWorkspaceList::instance().findByKey(key);
    return frame != nullptr && ws != nullptr && ui::docking::saveWorkspaceLayout(frame->rootDir(), *ws);
  };
  // A workspace being removed takes all of its panes down at once.
  s.closingAllPanes = [] {
    for (const auto& ws : QKWorkspaceList::instance().workspaces())
      if (ws->beingDeleted) return true;
    return false;
  };
  ui::docking::installPaneBaseServices(std::move(s));
}
