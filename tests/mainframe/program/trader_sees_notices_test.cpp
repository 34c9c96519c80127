// What the workstation, as the program wires it on the paper CTP, tells a trader when a command has
// nothing to show: the investor-service site without a browser, the option overview's product choice
// without option products, the account group pane without a trading account to group.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "frame_notices.h"
#include "mainframe/main_frame.h"
#include "options/overview/overview_pane.h"
#include "panes/trading/groups/account_group_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/shell.h"
#include "program_fixture.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/docking/pane_refs.h"

namespace program_wiring_test {
namespace {

namespace uit = platform::ui::testing;

// Each test starts the whole program, runs a main frame command by its id and then reads what the
// trader would be told. For the first two that is the frame's last notice, for the account group
// pane its own status text.
class TraderSeesNotices : public ProgramWiringTest {
 protected:
  void TearDown() override {
    // An opener installed by a test captures that test's locals by reference, and those are gone
    // once the body returns. The empty one goes in before the base teardown, so nothing that runs
    // there can reach them.
    platform::ui::SetWebOpenerForTest({});
    ProgramWiringTest::TearDown();
  }
};

TEST_F(TraderSeesNotices, TheMarginMonitorCentreOpensInTheBrowserOrSaysThereIsNone) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  std::vector<std::u16string> opened;
  // Captured by reference: flipping it further down changes the installed opener's answer without
  // installing another.
  bool browser = true;
  platform::ui::SetWebOpenerForTest([&](std::u16string_view url) {
    opened.emplace_back(url);
    return browser;
  });
  // Compared by address, so the check holds whether or not start-up had already posted a notice.
  const tillerbay::UiNotice* before = frame->lastNotice();
  frame->executeCommand(10878);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(platform::os::utf16ToUtf8(opened[0]), appSettings().investorServiceUrl);
  EXPECT_EQ(frame->lastNotice(), before) << "opened: nothing to tell";

  browser = false;
  frame->executeCommand(10878);
  // The second command asks the opener again, and only its false answer leads to the notice.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_NE(lastNoticeText(*frame).find("没有可用的浏览器"), std::string::npos) << lastNoticeText(*frame);
}

TEST_F(TraderSeesNotices, TheOptionOverviewsProductChoiceSaysWhyItOffersNothing) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  frame->executeCommand(10888);  // 期权 > 波动率分析
  std::vector<ui::docking::CDockingWndZRBase*> panes;
  ui::docking::collectAllPanes(panes);
  CDockingOptionUnderlyingOverviewWnd* overview = nullptr;
  for (auto* p : panes)
    if (auto* o = dynamic_cast<CDockingOptionUnderlyingOverviewWnd*>(p)) overview = o;
  ASSERT_NE(overview, nullptr);
  overview->openProductPicker();  // the "选择产品" tab
  // The lambda rereads the last notice on every pass, so an earlier, unrelated notice neither
  // satisfies nor spoils the wait.
  EXPECT_TRUE(uit::PumpUntil([&] { return lastNoticeText(*frame).find("没有期权产品") != std::string::npos; }, 10000))
      << "the paper exchange lists no option: " << lastNoticeText(*frame);
}

TEST_F(TraderSeesNotices, TheAccountGroupPaneSaysWhyItListsNoAccount) {
  ASSERT_TRUE(start());
  CMainFrame* frame = CMainFrame::instance();
  ASSERT_NE(frame, nullptr);
  frame->executeCommand(10872);  // 系统 > 多账户下单
  auto* groups = dynamic_cast<panes::trading::CDockingAccountGroupSettingWnd*>(
      ui::docking::findPaneByType(panes::trading::kAccountGroupPaneType));
  ASSERT_NE(groups, nullptr);
  // The candidate list could also be empty before any answer has arrived, so the emptiness check
  // below means something only after the first one is taken.
  ASSERT_TRUE(uit::PumpUntil([&] { return groups->answersTaken() >= 1; }, 10000));
  EXPECT_TRUE(groups->candidates().empty()) << "the simulated account takes no part in copy trading";
  EXPECT_NE(platform::os::gbkToUtf8(groups->status()).find("没有可加入账号组的交易账户"), std::string::npos)
      << platform::os::gbkToUtf8(groups->status());
}

}  // namespace
}  // namespace program_wiring_test
