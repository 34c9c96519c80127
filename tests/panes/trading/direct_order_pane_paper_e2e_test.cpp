// The direct order pane on the real back end with the paper CTP, in this process: bound to rb2410 it
// shows the replayed depth; a buy of 1 at the best ask and a buy of 2 at the fifth bid, picked from
// the depth and submitted, show in the order pane as the worker pushes them; an order the back end
// refuses shows as a notice with the answer's text.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../chart/notice_capture.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/direct/direct_order_pane.h"
#include "panes/trading/orders/order_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPOrderWnd;
using panes::trading::CDockingCTPTradeDirectlyWnd;
using platform::ui::testing::PumpUntil;
namespace pt = panes::trading;

class DirectOrderPanePaperTest : public SettingsUiTest {
 protected:
  void TearDown() override {
    tillerbay::frontendAccountList.reset();
    SettingsUiTest::TearDown();
  }
  // The paper account in the front end's account list.
  static void listPaperAccount() {
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
    account->exchange_type = 4;
    tillerbay::frontendAccountList->push_back(std::move(account));
  }
  // Binds the pane to rb2410 before the login, so that the replay, which starts with it, plays into
  // the pane, logs the paper account in and chooses it; call with ASSERT_NO_FATAL_FAILURE.
  static void bindLogInAndAwaitDepth(settings_paper_test::PaperFrontEnd& front, CDockingCTPTradeDirectlyWnd* p) {
    tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
    rb.exchange_type = 4;
    std::snprintf(rb.exchange, sizeof rb.exchange, "SHFE");
    rb.minTick = 1;
    p->openForContract(rb);
    EXPECT_EQ(p->accountId(), "") << "nothing logged in yet";
    ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));
    p->chooseAccount(kPaperAccountId);
    ASSERT_TRUE(PumpUntil([&] {
      paper_trading_steps::drainDeliveringTicks(front);
      const panes::trading::DirectOrderDepth d = p->depth();
      return d.tickTime != 0 && panes::trading::depthLevelHasPrice(d.prices[4]) && d.prices[4] > 0 &&
             panes::trading::depthLevelHasPrice(d.prices[9]) && d.prices[9] > 0;
    }, 60000)) << "the replayed depth reaches the pane: time " << p->depth().tickTime << ", ask 1 " << p->depth().prices[4]
                 << ", bid 1 " << p->depth().prices[5] << ", bid 5 " << p->depth().prices[9];
  }
  // A press on the cell's centre, drawn as it is now.
  static void press(CDockingCTPTradeDirectlyWnd* p, const RECT& cell) {
    const POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(at.x, at.y));
  }
};

// The newest order at that limit price for that volume (the replay moves on, so the second pick's
// price can be the first one's).
std::optional<QKOrderData> orderAt(CDockingCTPOrderWnd* p, double price, int volume) {
  for (const auto& r : p->displayRows())
    if (r.order.LimitPrice == price && r.order.VolumeTotalOriginal == volume) return r.order;
  return std::nullopt;
}

int32_t statusAt(CDockingCTPOrderWnd* p, double price, int volume) {
  const std::optional<QKOrderData> o = orderAt(p, price, volume);
  return o.has_value() ? o->status : -1;
}

// "price:status:volume" of every row, for a failure's message.
std::string listed(CDockingCTPOrderWnd* p) {
  std::string out;
  for (const auto& r : p->displayRows())
    out += std::to_string(r.order.LimitPrice) + ":" + std::to_string(r.order.status) + ":" +
           std::to_string(r.order.VolumeTotalOriginal) + " ";
  return out;
}

TEST_F(DirectOrderPanePaperTest, OrdersPickedFromTheDepthAndSubmittedShowInTheOrderPane) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29941, 29942));
  listPaperAccount();

  panes::trading::registerOrderPaneType();
  panes::trading::registerDirectOrderPaneType();
  const std::size_t subscriptions = TransportFactory::streamServer()->subscriptionCount();
  auto& host = top(RECT{0, 0, 900, 600});
  auto* orders = static_cast<CDockingCTPOrderWnd*>(
      createPaneByType(panes::trading::kOrderPaneType, u"orders", 1016, host.hwnd()));
  auto* p = static_cast<CDockingCTPTradeDirectlyWnd*>(
      createPaneByType(panes::trading::kDirectOrderPaneType, u"direct", 1035, host.hwnd()));
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(p, nullptr);
  MoveWindow(orders->hwnd(), 0, 380, 900, 220, false);
  MoveWindow(p->hwnd(), 0, 0, 800, 370, false);
  ShowWindow(orders->hwnd(), SW_SHOW);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_TRUE(paper_trading_steps::awaitStreamSubscriptions(subscriptions));

  ASSERT_NO_FATAL_FAILURE(bindLogInAndAwaitDepth(front, p));

  // The market moves on while the orders travel, so each may rest or fill; both show as sent.
  const auto pickAndSubmit = [&](std::array<RECT, pt::kDepthRows> pt::DirectOrderHits::*cells, int level, int quantity) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    const pt::DirectOrderHits h = p->hits();
    press(p, (h.*cells)[static_cast<std::size_t>(level)]);
    p->chooseQuantity(quantity);
    press(p, h.submit);
    return p->price();
  };
  const auto shows = [&](double price, int volume) {
    return PumpUntil([&] {
      paper_trading_steps::drainDeliveringTicks(front);
      const std::optional<QKOrderData> o = orderAt(orders, price, volume);
      // Working (1 to 3, partly filled included) or filled (4).
      return o.has_value() && o->status >= 1 && o->status <= 4;
    }, 60000);
  };
  const double bought = pickAndSubmit(&pt::DirectOrderHits::priceCells, 4, 1);  // 卖一: a buy at the best ask
  EXPECT_EQ(p->side(), 1);
  EXPECT_TRUE(shows(bought, 1)) << "the buy of 1 at " << bought << ", status " << statusAt(orders, bought, 1);
  // A second buy, at the fifth bid: a sell there could meet the first buy and be refused as a trade
  // with itself.
  const double resting = pickAndSubmit(&pt::DirectOrderHits::priceCells, 9, 2);  // 买五
  EXPECT_EQ(p->side(), 1);
  EXPECT_TRUE(shows(resting, 2)) << "the buy of 2 at " << resting << ", status " << statusAt(orders, resting, 2)
                                 << "; listed " << listed(orders);
  EXPECT_TRUE(p->mayClose());
  DestroyWindow(p->hwnd());
  DestroyWindow(orders->hwnd());
}

// A sell while a buy of the account rests on the contract could trade with it: the back end refuses
// it (302), and the refusal shows as a notice naming the sell and the order in the way once the job
// that awaited it posts it back.
TEST_F(DirectOrderPanePaperTest, AnOrderTheBackEndRefusesIsANoticeWithTheAnswersText) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29943, 29944));
  listPaperAccount();
  panes::trading::registerDirectOrderPaneType();
  auto& host = top(RECT{0, 0, 800, 370});
  auto* p = static_cast<CDockingCTPTradeDirectlyWnd*>(
      createPaneByType(panes::trading::kDirectOrderPaneType, u"direct", 1035, host.hwnd()));
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 800, 370, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_NO_FATAL_FAILURE(bindLogInAndAwaitDepth(front, p));
  const QKResponse resting = paper_trading_steps::placeRb2410(front.proxy.get(), 3200, 1);  // below the market
  ASSERT_EQ(resting.result, 0) << resting.message;

  chart_pane_test::NoticeCapture notices;
  InvalidateRect(p->hwnd(), nullptr, false);
  UpdateWindow(p->hwnd());
  press(p, p->hits().volumeCells[5]);  // 买一: a sell at the best bid
  ASSERT_EQ(p->side(), -1);
  press(p, p->hits().submit);
  EXPECT_TRUE(notices.texts.empty()) << "the answer is not awaited on the UI thread";
  EXPECT_TRUE(PumpUntil([&] {
    paper_trading_steps::drainDeliveringTicks(front);
    return !notices.texts.empty();
  }, 60000)) << "the refusal is shown";
  // Said as what was refused and why: the sell named, and that an order of the other direction is
  // still working on the contract.
  ASSERT_EQ(notices.texts.size(), 1u);
  EXPECT_NE(notices.texts[0].find("CTP下单 rb2410 卖开 1手 价格"), std::string::npos) << notices.texts[0];
  EXPECT_NE(notices.texts[0].find("未发送: 反向订单在飞, 防自成交拦截"), std::string::npos) << notices.texts[0];
  EXPECT_EQ(notices.levels, std::vector<int32_t>{3});
  DestroyWindow(p->hwnd());
}

}  // namespace
