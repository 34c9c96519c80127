// The order pane on the real back end with the paper CTP, in this process: orders placed through the
// proxy (302) show in the pane as the worker pushes them, a filled one as all traded, and a double
// click on the resting one cancels it through the back end; a cancel the back end refuses shows as
// a notice with the answer's text.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "../chart/notice_capture.h"
#include "backend/worker/worker_events.h"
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

class OrderPanePaperTest : public SettingsUiTest {
 protected:
  // The order pane, shown, once its subscription to orders reached the back end; null when it is not.
  CDockingCTPOrderWnd* openPane() {
    panes::trading::registerOrderPaneType();
    const std::size_t subscriptions = TransportFactory::streamServer()->subscriptionCount();
    auto& host = top(RECT{0, 0, 900, 220});
    auto* p = static_cast<CDockingCTPOrderWnd*>(
        createPaneByType(panes::trading::kOrderPaneType, u"orders", 1016, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, 900, 220, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    EXPECT_TRUE(paper_trading_steps::awaitStreamSubscriptions(subscriptions))
        << "the pane's subscription to orders reached the back end";
    return p;
  }
  // A double click on the row (from 1), as the user gives it.
  static void doubleClickRow(CDockingCTPOrderWnd* p, int row) {
    const RECT cell = p->table().cellRect(row, 2);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->table().hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONDBLCLK, 0x0001, at);
  }
};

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

  CDockingCTPOrderWnd* p = openPane();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(HasFailure());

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
  doubleClickRow(p, row);
  EXPECT_TRUE(PumpUntil([&] {
    front.drainUi();
    return statusOf(p, 3200) == 5;
  }, 60000)) << "the resting order is cancelled, status " << statusOf(p, 3200);
  EXPECT_EQ(statusOf(p, 3800), 4);
  DestroyWindow(p->hwnd());
}

// The order ends at the back end (cancelled here from elsewhere) while its row still shows it working:
// a cancel from that row is refused (301), and the answer shows as a notice once the job that awaited
// it posts it back.
TEST_F(OrderPanePaperTest, ACancelOfAnOrderThatEndedMeanwhileIsANoticeWithTheAnswersText) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29797, 29798));
  QKClientProxy* proxy = front.proxy.get();
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));
  CDockingCTPOrderWnd* p = openPane();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(HasFailure());
  const QKResponse placed = paper_trading_steps::placeRb2410(proxy, 3200, 1);  // below the market: rests
  ASSERT_EQ(placed.result, 0) << placed.message;
  ASSERT_TRUE(PumpUntil([&] {
    front.drainUi();
    return statusOf(p, 3200) == 2;
  }, 60000)) << "status " << statusOf(p, 3200);
  OrderDisplayRow shown{};
  const int row = rowOf(p, 3200, &shown);

  // The order's pushes come on the stream thread; the pane shows them only once its UI thread takes
  // in their batch, which this test holds back.
  struct Watch {
    std::promise<void> cancelled;
    std::atomic<bool> seen{false};
  };
  auto watch = std::make_shared<Watch>();
  const auto key = reinterpret_cast<TypedSub::Key>(watch.get());
  proxy->setOrderListener(key, [watch](const QKOrderUpdate& u) {
    if (u.order.LimitPrice == 3200 && u.order.status == 5 && !watch->seen.exchange(true)) watch->cancelled.set_value();
  });
  const std::string ref(shown.order.OrderRef, strnlen(shown.order.OrderRef, sizeof shown.order.OrderRef));
  const QKResponse cancel = proxy->cancelOrder(ref.c_str(), "rb2410", "SHFE", kPaperAccountId).get();
  ASSERT_EQ(cancel.result, 0) << cancel.message;
  ASSERT_EQ(watch->cancelled.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the back end cancelled the order";
  proxy->listeners().unsubscribeAll(key);
  ASSERT_EQ(statusOf(p, 3200), 2) << "the row still shows the order working";

  chart_pane_test::NoticeCapture notices;
  doubleClickRow(p, row);
  EXPECT_TRUE(notices.texts.empty()) << "the answer is not awaited on the UI thread";
  EXPECT_TRUE(PumpUntil([&] {
    front.drainUi();
    return !notices.texts.empty() && statusOf(p, 3200) == 5;
  }, 60000)) << "the refusal is shown, status " << statusOf(p, 3200);
  // It names the order and says why.
  const std::string sysId(shown.order.OrderSysID, strnlen(shown.order.OrderSysID, sizeof shown.order.OrderSysID));
  EXPECT_EQ(notices.texts, std::vector<std::string>{"撤单未成 " + std::string(kPaperAccountId) + " rb2410 报单编号[" + sysId +
                                                    "] ref[" + ref + "]: 撤单失败: 无 OrderSysID(交易所未受理或已终态) ref=" + ref});
  EXPECT_EQ(notices.levels, std::vector<int32_t>{3});
  DestroyWindow(p->hwnd());
}

// An order placed once the account is logged in but before the replay's first tick: the counter has no
// market of the contract to check it against and refuses it, and the refusal reaches the trader in
// words that name the contract and why, instead of a placed order that is never heard of again.
TEST_F(OrderPanePaperTest, AnOrderBeforeTheReplaysFirstTickIsRefusedInWordsThatReachTheTrader) {
  settings_paper_test::PaperFrontEnd front;
  ASSERT_NO_FATAL_FAILURE(front.boot(29799, 29800));
  std::atomic<paperCTP::QKPaperMdApi*> replay{nullptr};
  installAccountWorkerServices(paper_backend::steppedReplayServices(replay, 0, false));  // held back
  installCtpAccountWorkerFactory();
  QKClientProxy* proxy = front.proxy.get();
  ASSERT_NO_FATAL_FAILURE(paper_trading_steps::logInPaperAccount(front));
  ASSERT_NE(replay.load(), nullptr);
  ASSERT_EQ(replay.load()->linesPlayed.load(), 0);

  CDockingCTPOrderWnd* p = openPane();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(HasFailure());
  const QKResponse placed = proxy->insertOrder(paper_trading_steps::rb2410Buy(3200, 1)).get();
  ASSERT_EQ(placed.result, 0) << placed.message;
  // The answer names the order's reference; the refusal that follows names it too.
  const std::string answer(placed.message, strnlen(placed.message, sizeof placed.message));
  const std::string ref = answer.substr(answer.find("ref=") + 4);
  const std::string refusal = "**报单被拒 rb2410 ref[" + ref + "] [-1] CTP:该合约没有行情数据:rb2410";
  std::vector<std::string> notices;
  const bool said = PumpUntil([&] {
    for (auto& m : front.ui.drain()) {
      if (m.message == kUiNoticeMessageCode)
        notices.push_back(acpToUtf8(static_cast<tillerbay::UiNotice*>(m.lParam)->text));
      proxy_test::QueuePoster::discard({m});
    }
    return std::find(notices.begin(), notices.end(), refusal) != notices.end();
  }, 60000);
  std::string all;
  for (const auto& t : notices) all += t + "\n";
  EXPECT_TRUE(said) << "notices seen:\n" << all;
  EXPECT_EQ(statusOf(p, 3200), -1) << "a refused order is no working order";
  DestroyWindow(p->hwnd());
}

}  // namespace
