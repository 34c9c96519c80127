// The multi-account balance pane on the real back end with the paper CTP, in this process: the
// logged-in paper account gets its column, and its funds arrive once the pane asks its worker to
// publish them.

#include <gtest/gtest.h>

#include <string>

#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/multibalance/multi_balance_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingMultiAccountBalanceWnd;
using platform::ui::testing::PumpUntil;

class MultiBalancePanePaperTest : public SettingsUiTest {};

TEST_F(MultiBalancePanePaperTest, ThePaperAccountsColumnFillsWithItsWorkersFunds) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29865, 29866));
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));

  panes::trading::registerMultiAccountBalancePaneType();
  auto& host = top(RECT{0, 0, 560, 520});
  auto* p = static_cast<CDockingMultiAccountBalanceWnd*>(
      createPaneByType(panes::trading::kMultiAccountBalancePaneType, u"balances", 1052, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->accounts() == std::vector<std::string>{kPaperAccountId} && p->valueText(16, 1) != "--";
  }, 60000)) << "the paper account's available funds";
  EXPECT_FALSE(p->totalShown()) << "one account: no total column";
  EXPECT_NE(p->valueText(5, 1), "--");
  DestroyWindow(p->hwnd());
}

}  // namespace
