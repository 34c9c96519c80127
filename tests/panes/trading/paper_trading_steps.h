#pragma once
// Steps the trading panes' end-to-end tests share on the paper CTP: the UI queue drained with its
// ticks delivered, the paper account's login (the UI queue drained so while it runs), a limit order
// on rb2410, and the wait for the stream subscriptions a pane makes to reach the back end.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "paper_front_end.h"
#include "paperctp/paper_process_state.h"
#include "platform/ui/testing.h"
#include "transport/proxy/ui_thread_poster.h"
#include "transport/stream_server.h"

namespace paper_trading_steps {

// Drains the UI queue as drainUi does, handing its tick wake-ups to the subscribers on the way.
inline void drainDeliveringTicks(settings_paper_test::PaperFrontEnd& front) {
  for (auto& m : front.ui.drain()) {
    if (m.message != kTickWakeMessage) {
      proxy_test::QueuePoster::discard({m});
    } else if (m.wParam != 0) {
      front.proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
    } else {
      front.proxy->ticks().deliverToAllSubscribers();
    }
  }
}

// Call with ASSERT_NO_FATAL_FAILURE. The replay starts with the login, so its first ticks can come
// while the login is awaited: their wake-up is handed on, as the UI thread would. Dropped, no other
// came, since the proxy posts the next one only once this one was delivered.
inline void logInPaperAccount(settings_paper_test::PaperFrontEnd& front) {
  QKClientProxy* proxy = front.proxy.get();
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] {
    drainDeliveringTicks(front);
    return proxy->isAccountLoggedIn(kPaperAccountId);
  }, 30000));
}

// A buy of rb2410 at the price for the paper account.
inline OrderRequest rb2410Buy(double price, int32_t volume) {
  OrderRequest order{};
  std::snprintf(order.contract, sizeof order.contract, "rb2410");
  std::snprintf(order.exchange, sizeof order.exchange, "SHFE");
  std::snprintf(order.accountId, sizeof order.accountId, "%s", kPaperAccountId);
  order.price = price;
  order.volume = volume;
  return order;
}

// The paper counter refuses an order of a contract it has no market of yet: an order the test means
// to work waits until the replay's first tick of the contract has reached the counter (the replay
// starts with the login and may not have played a line of it by the time the login is through).
inline bool awaitCounterMarket(const char* contract) {
  return platform::ui::testing::PumpUntil([&] {
    CThostFtdcDepthMarketDataField tick{};
    return paperCTP::findLastTick(contract, tick);
  }, 60000);
}

// The buy, answered by the back end once the counter has a market of rb2410.
inline QKResponse placeRb2410(QKClientProxy* proxy, double price, int32_t volume) {
  EXPECT_TRUE(awaitCounterMarket("rb2410")) << "the replay's first tick of rb2410 reached the paper counter";
  return proxy->insertOrder(rb2410Buy(price, volume)).get();
}

// A pane's pushes ride a stream subscription that travels on its own channel, so its snapshot
// request may pass it: a test acts once the back end counts more subscriptions than `before`.
inline bool awaitStreamSubscriptions(std::size_t before) {
  return platform::ui::testing::PumpUntil(
      [&] { return TransportFactory::streamServer()->subscriptionCount() > before; }, 30000);
}

}  // namespace paper_trading_steps
