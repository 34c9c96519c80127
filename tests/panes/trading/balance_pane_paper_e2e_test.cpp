// The account balance pane on the real back end with the paper CTP, in this process: with the paper
// account the only one logged in, the pane shows its funds as the back end pushes them, and an order
// that freezes funds reaches the pane as a fresh push.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/balance/balance_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"
#include "shared/records/ctp_account.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPAccountBalanceWnd;
using platform::ui::testing::PumpUntil;

class BalancePanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    tillerbay::frontendAccountList.reset();
    SettingsUiTest::TearDown();
  }
};

std::string valueOf(const CDockingCTPAccountBalanceWnd* p, const char* label) {
  for (const panes::trading::BalanceItem& i : p->currentItems())
    if (std::string(acpToUtf8(i.label.c_str())) == label) return i.value;
  return {};
}

TEST_F(BalancePanePaperTest, ThePaperAccountsFundsFollowTheBackEndsPushes) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29861, 29862));
  QKClientProxy* proxy = front.proxy.get();
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  std::snprintf(account->investor_id, sizeof account->investor_id, "%s", "PAPERCTP");
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));

  panes::trading::registerBalancePaneType();
  auto& host = top(RECT{0, 0, 560, 260});
  auto* p = static_cast<CDockingCTPAccountBalanceWnd*>(
      createPaneByType(panes::trading::kBalancePaneType, u"balance", 1014, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));

  // The sole logged-in account is shown, and its funds arrive with the worker's first push.
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->shownAccount() == kPaperAccountId && valueOf(p, "可用资金") != "-";
  }, 60000));
  EXPECT_EQ(p->currentItems().front().value, "PAPERCTP");
  EXPECT_TRUE(IsRectEmpty(p->pickerRect()));

  const uint64_t before = p->updatesTaken();
  const QKResponse placed = paper_trading_steps::placeRb2410(proxy, 3480, 1);
  ASSERT_EQ(placed.result, 0) << placed.message;
  EXPECT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->updatesTaken() > before;
  }, 60000)) << "the order's funds push reached the pane";
  EXPECT_NE(valueOf(p, "可用资金"), "-");
  DestroyWindow(p->hwnd());
}

}  // namespace
