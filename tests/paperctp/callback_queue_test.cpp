// The callback queue of a trader object: order, a throwing callback, the bound, and draining at stop.
#include <atomic>
#include <future>
#include <thread>

#include "paperctp/callback_queue.h"
#include <gtest/gtest.h>

using namespace paperCTP;

namespace {

class CountingSpi : public CThostFtdcTraderSpi {
 public:
  std::atomic<int> orders{0};
  std::atomic<int> lastRef{0};
  std::atomic<bool> orderedOk{true};
  std::promise<void> blocked;
  std::shared_future<void> release;
  bool blockFirst = false;
  void OnRtnOrder(CThostFtdcOrderField* o) override {
    if (blockFirst && orders.load() == 0) {
      blocked.set_value();
      release.wait();
    }
    const int ref = std::atoi(o->OrderRef);
    if (ref != lastRef.load() + 1) orderedOk.store(false);
    lastRef.store(ref);
    ++orders;
    if (ref == 2) throw std::runtime_error("a callback that throws");
  }
};

CallbackMessage orderMessage(int ref) {
  CThostFtdcOrderField o{};
  std::snprintf(o.OrderRef, sizeof o.OrderRef, "%d", ref);
  return CallbackMessage::notice(CallbackKind::OnRtnOrder, o);
}

TEST(CallbackQueue, DeliversInOrderPastAThrowingCallbackAndDrainsAtStop) {
  CountingSpi spi;
  {
    LocalCallbackQueue queue;
    queue.registerSpi(&spi);
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(queue.push(orderMessage(i)));
    queue.stop();  // everything queued before the stop is still delivered
    EXPECT_EQ(queue.callbackFailures(), 1u);
  }
  EXPECT_EQ(spi.orders.load(), 100);
  EXPECT_TRUE(spi.orderedOk.load());
}

TEST(CallbackQueue, RefusesAnswersBeyondItsBoundButNeverAReport) {
  CountingSpi spi;
  std::promise<void> go;
  spi.release = go.get_future().share();
  spi.blockFirst = true;
  LocalCallbackQueue queue;
  queue.registerSpi(&spi);
  ASSERT_TRUE(queue.push(orderMessage(1)));
  spi.blocked.get_future().wait();  // the dispatch thread is inside the first callback
  for (std::size_t i = 0; i < kCallbackQueueCapacity; ++i) ASSERT_TRUE(queue.push(orderMessage(static_cast<int>(i) + 2)));
  // An answer beyond the bound is refused and counted.
  CThostFtdcInvestorField investor{};
  CThostFtdcRspInfoField ok{};
  EXPECT_FALSE(queue.push(CallbackMessage::response(CallbackKind::OnRspQryInvestor, &investor, ok, 1, true)));
  EXPECT_EQ(queue.refusedCount(), 1u);
  // A report of a booked change waits for room instead and is delivered once the queue drains.
  auto late = std::async(std::launch::async,
                         [&] { return queue.push(orderMessage(static_cast<int>(kCallbackQueueCapacity) + 2)); });
  while (queue.reportWaits() == 0) std::this_thread::yield();
  go.set_value();
  EXPECT_TRUE(late.get());
  queue.stop();
  EXPECT_EQ(queue.refusedCount(), 1u);
  EXPECT_EQ(spi.orders.load(), static_cast<int>(kCallbackQueueCapacity) + 2);
  EXPECT_TRUE(spi.orderedOk.load());
}

}  // namespace
