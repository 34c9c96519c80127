// The message volume pane on the real back end with the paper CTP, in this process: the paper
// account's counts come from its worker, and an order sent through the proxy raises them in the pane.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/volumes/message_volume_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingMessageVolumeWnd;
using platform::ui::testing::PumpUntil;

class MessageVolumePanePaperTest : public SettingsUiTest {};

int32_t ordersOf(const CDockingMessageVolumeWnd* p, const std::string& contract) {
  for (const auto& r : p->rows())
    if (r.accountId == kPaperAccountId && r.contract == contract) return r.orderCount;
  return 0;
}

TEST_F(MessageVolumePanePaperTest, AnOrderRaisesThePaperAccountsMessageVolume) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29781, 29782));
  QKClientProxy* proxy = front.proxy.get();
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return proxy->isAccountLoggedIn(kPaperAccountId);
  }, 30000));

  panes::trading::registerMessageVolumePaneType();
  auto& host = top(RECT{0, 0, 520, 220});
  auto* p = static_cast<CDockingMessageVolumeWnd*>(
      createPaneByType(panes::trading::kMessageVolumePaneType, u"volumes", 1057, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->answersTaken() > 0;
  }, 60000));
  const int32_t before = ordersOf(p, "rb2410");

  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2410");
  std::snprintf(order.exchange, sizeof order.exchange, "SHFE");
  std::snprintf(order.accountId, sizeof order.accountId, "%s", kPaperAccountId);
  order.price = 3480;
  order.volume = 1;
  // The counter refuses an order of a contract it has no market of yet; this one is meant to be taken.
  ASSERT_TRUE(paper_trading_steps::awaitCounterMarket("rb2410")) << "the replay's first tick of rb2410 reached the paper counter";
  const QKResponse placed = proxy->insertOrder(order).get();
  ASSERT_EQ(placed.result, 0) << placed.message;
  EXPECT_TRUE(PumpUntil([&] {
    front.drainUi();
    return ordersOf(p, "rb2410") > before;
  }, 60000)) << "the order's push reached the pane";
  // A fresh query agrees with what the pushes built.
  const uint64_t answers = p->answersTaken();
  p->onDataChanged();
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return p->answersTaken() > answers;
  }, 60000));
  EXPECT_GT(ordersOf(p, "rb2410"), before);
  DestroyWindow(p->hwnd());
}

}  // namespace
