// The "系统" menu's commands of the panes the program builds, in the running workstation as the program
// wires it: each opens its pane floating, centred over the frame, live on the back end; a second use
// brings the same pane forward.

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "mainframe/caption_bar.h"
#include "mainframe/main_frame.h"
#include "ui/controls/popup_menu_clicks.h"
#include "panes/chart/formula/formula_manager_pane.h"
#include "panes/settings/accounts/change_password_pane.h"
#include "panes/settings/replay/local_replay_pane.h"
#include "panes/settings/triggerlines/trigger_line_config_pane.h"
#include "panes/settings/triggerlines/trigger_line_list_pane.h"
#include "platform/ui/geometry.h"
#include "program_fixture.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"

namespace program_wiring_test {
namespace {

using namespace platform::ui;
namespace uit = platform::ui::testing;
using ui::docking::CDockingWndZRBase;

// Opens the "系统" menu from its caption button and clicks the command's item, as the user does;
// false when the menu did not open or does not show the command.
bool chooseInSystemMenu(CMainFrame& frame, int command) {
  const CaptionItem* system = frame.captionBar().find(kSystemMenuItem);
  if (system == nullptr) return false;
  POINT at{frame.captionBar().origin.x + (system->rect.left + system->rect.right) / 2,
           frame.captionBar().origin.y + (system->rect.top + system->rect.bottom) / 2};
  ClientToScreen(frame.hwnd(), &at);
  uit::Click(1, at);
  const ui::controls::CPopupMenuWnd* menu = ui::controls::CPopupMenuWnd::currentMenu;
  return menu != nullptr && menu->tag == kSystemMenuItem && popup_menu_test::clickOpenMenuItem(command);
}

size_t panesOfType(int type) {
  std::vector<CDockingWndZRBase*> panes;
  ui::docking::collectPanesOfType(type, panes, 1);  // every workspace
  return panes.size();
}

TEST_F(ProgramWiringTest, TheSystemMenuOpensTheFormulaManagerAndTheChangePasswordPane) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  struct Case {
    int command;
    int paneType;
    const char16_t* title;
    int width, height;
  };
  // The password pane's float is as high as its buttons need (its least float), more than the menu's 334.
  for (const Case& c : {Case{10882, 55, u"公式管理", 720, 480}, Case{10880, 58, u"修改密码", 340, 366}}) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(chooseInSystemMenu(*frame, c.command));
    ASSERT_TRUE(uit::PumpUntil([&] { return ui::docking::findPaneByType(c.paneType) != nullptr; }, 10000))
        << "the menu's item opened its pane";
    CDockingWndZRBase* pane = ui::docking::findPaneByType(c.paneType);
    EXPECT_EQ(pane->title(), c.title);
    EXPECT_TRUE(IsWindowVisible(pane->hwnd()));
    const HWND floating = ui::docking::soleFloatingFrameOf(pane);
    ASSERT_NE(floating, nullptr) << "it floats in a frame of its own";
    RECT r{}, client{};
    GetWindowRect(floating, &r);
    GetClientRect(mainWindow(), &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(mainWindow(), &centre);
    const float s = currentUiScale();
    EXPECT_EQ(r.right - r.left, static_cast<int>(c.width * s + 0.5f));
    EXPECT_EQ(r.bottom - r.top, static_cast<int>(c.height * s + 0.5f));
    EXPECT_LE(std::abs((r.left + r.right) / 2 - centre.x), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) / 2 - centre.y), 1);

    frame->executeCommand(c.command);
    EXPECT_EQ(panesOfType(c.paneType), 1u) << "a second use brings the same pane forward";
    EXPECT_EQ(ui::docking::findPaneByType(c.paneType), pane);
  }

  // Both are live on the back end: the manager lists the signed-in user's stored formulas (the system
  // ones at least), and the password pane offers the logged-in simulated account.
  auto* manager = dynamic_cast<panes::chart_formula::CDockingIndicatorManagerWnd*>(ui::docking::findPaneByType(55));
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(uit::PumpUntil([&] { return !manager->formulas.empty(); }, 10000)) << manager->listFailure;
  EXPECT_TRUE(manager->listFailure.empty()) << manager->listFailure;
  auto* password = dynamic_cast<panes::settings::CDockingChangePasswordWnd*>(ui::docking::findPaneByType(58));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->accountIds(), std::vector<std::string>{kPaperAccountId});
}

// "模拟回测" opens the local replay pane, which finds the simulated account's replay; the frame gives it
// the reload of the paper charts; the trigger-line panes are built.
TEST_F(ProgramWiringTest, TheSystemMenuOpensTheLocalReplayPaneOnThePaperReplay) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(chooseInSystemMenu(*frame, 10895));
  ASSERT_TRUE(uit::PumpUntil([] { return ui::docking::findPaneByType(panes::settings::kLocalReplayPaneType) != nullptr; },
                             10000));
  auto* replay = dynamic_cast<panes::settings::CDockingPaperCtpReplayWnd*>(
      ui::docking::findPaneByType(panes::settings::kLocalReplayPaneType));
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->title(), u"模拟回测");
  const auto* floating = dynamic_cast<ui::docking::QKDockingMiniFrame*>(
      platform::ui::Window::fromHandle(ui::docking::floatingFrameLookup().frameOf(replay)));
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->simpleCaption) << "the floating caption mode is off";
  EXPECT_FALSE(floating->helpInSimpleCaption);
  EXPECT_TRUE(uit::PumpUntil(
      [&] {
        replay->poll();
        return replay->progressAvailable();
      },
      30000))
      << replay->statusLine();
  EXPECT_TRUE(static_cast<bool>(ui::docking::paneBaseServices().reloadPaperCtpChartPanes));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kTriggerLineListType));
  EXPECT_TRUE(ui::docking::paneTypeBuilt(panes::settings::kTriggerLineConfigType));
}

}  // namespace
}  // namespace program_wiring_test
