// The order pane on the real back end with the paper CTP, in this process: orders placed through the
// proxy (302) show in the pane as the worker pushes them, a filled one as all traded, and a double
// click on the resting one cancels it through the back end.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "paper_front_end.h"
#include "paper_trading_steps.h"
#include "panes/trading/orders/order_pane.h"
#include "platform/ui/testing.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingCTPOrderWnd;
using panes::trading::OrderDisplayRow;
using platform::ui::testing::PumpUntil;

class OrderPanePaperTest : public SettingsUiTest {};

// The row of the order at that limit price and its place in the table (from 1), or 0.
int rowOf(CDockingCTPOrderWnd* p, double price, OrderDisplayRow* out = nullptr) {
  const auto rows = p->displayRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].order.LimitPrice == price) {
      if (out != nullptr) *out = rows[i];
      return static_cast<int>(i) + 1;
    }
  return 0;
}

int32_t statusOf(CDockingCTPOrderWnd* p, double price) {
  OrderDisplayRow r{};
  return rowOf(p, price, &r) > 0 ? r.order.status : -1;
}

TEST_F(OrderPanePaperTest, PlacedOrdersShowFillAndARestingOneIsCancelledByADoubleClick) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29791, 29792));
  QKClientProxy* proxy = front.proxy.get();
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));

  panes::trading::registerOrderPaneType();
  const std::size_t subscriptions = TransportFactory::streamServer()->subscriptionCount();
  auto& host = top(RECT{0, 0, 900, 220});
  auto* p = static_cast<CDockingCTPOrderWnd*>(
      createPaneByType(panes::trading::kOrderPaneType, u"orders", 1016, host.hwnd()));
  ASSERT_NE(p, nullptr);
  MoveWindow(p->hwnd(), 0, 0, 900, 220, false);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_TRUE(paper_trading_steps::awaitStreamSubscriptions(subscriptions))
      << "the pane's subscription to orders reached the back end";

  const auto place = [&](double price) {
    const QKResponse placed = paper_trading_steps::placeRb2410(proxy, price, 1);
    EXPECT_EQ(placed.result, 0) << placed.message;
  };
  place(3200);  // below the market: rests
  place(3800);  // above the best ask: fills
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return statusOf(p, 3200) == 2 && statusOf(p, 3800) == 4;
  }, 60000)) << "resting " << statusOf(p, 3200) << ", filled " << statusOf(p, 3800);

  const int row = rowOf(p, 3200);
  ASSERT_GT(row, 0);
  const RECT cell = p->table().cellRect(row, 2);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  SendMessage(p->table().hwnd(), WM_LBUTTONDBLCLK, 0x0001, at);
  EXPECT_TRUE(PumpUntil([&] {
    front.drainUi();
    return statusOf(p, 3200) == 5;
  }, 60000)) << "the resting order is cancelled, status " << statusOf(p, 3200);
  EXPECT_EQ(statusOf(p, 3800), 4);
  DestroyWindow(p->hwnd());
}

}  // namespace
