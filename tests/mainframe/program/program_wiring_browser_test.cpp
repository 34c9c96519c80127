// The embedded browser pane as the program wires it: its pane type is the pane's own and the program
// puts the browser engine in; a pane made in the running workstation takes the paper account, the only
// one logged in, and starts its browser on that account's profile.

#include <gtest/gtest.h>

#include "mainframe/main_frame.h"
#include "panes/settings/browser/browser_pane.h"
#include "platform/ui/browser_view.h"
#include "program_fixture.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using panes::settings::CDockingWebViewWnd;

TEST_F(ProgramWiringTest, TheBrowserPaneTypeMakesTheBrowserPaneOnTheInstalledEngine) {
  ASSERT_TRUE(start());
  ASSERT_NE(CMainFrame::instance(), nullptr);
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kBrowserPaneType));
  EXPECT_NE(platform::ui::InstalledBrowserEngine(), nullptr);
  auto* p = dynamic_cast<CDockingWebViewWnd*>(
      ui::docking::createPaneByType(panes::settings::kBrowserPaneType, u"browser", 1069, CMainFrame::instance()->hwnd()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->account(), kPaperAccountId);
  EXPECT_TRUE(p->starting()) << p->statusText();
  p->destroyWindow();  // before the start answers: no engine page is made
}

}  // namespace
}  // namespace program_wiring_test
