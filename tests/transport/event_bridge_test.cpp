// The event bridge: every attached worker's ring drained in turn, each worker listed once, and a
// worker that leaves (or a cleared list) no longer read and its event sink detached.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "transport/event_bridge.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;

std::unique_ptr<StreamEvent> keyed(const char* key, int seq) {
  auto e = std::make_unique<StreamEvent>();
  std::memset(e.get(), 0, sizeof(StreamEvent));
  e->type = 2;
  std::snprintf(e->key, sizeof e->key, "%s", key);
  e->recordCount = seq;
  return e;
}

struct Published {
  std::mutex mutex;
  std::vector<std::pair<std::string, int>> events;
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return events.size();
  }
};

TEST(LoopbackEventBridgeTest, DrainsEveryWorkerInTurnAndInOrder) {
  Published published;
  auto ownA = std::make_unique<AnsweringWorker>();
  auto ownB = std::make_unique<AnsweringWorker>();
  AnsweringWorker& a = *ownA;
  AnsweringWorker& b = *ownB;
  LoopbackEventBridge bridge;  // goes before the workers it reads
  a.setEventSinkAttached(true);
  b.setEventSinkAttached(true);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(a.pushOutboundEvent(*keyed("A", i), true));
    ASSERT_TRUE(b.pushOutboundEvent(*keyed("B", i), true));
  }
  bridge.add_worker(&a);
  bridge.add_worker(&b);
  bridge.add_worker(&a);  // listed once
  EXPECT_EQ(bridge.workerCount(), 2u);
  EXPECT_FALSE(LoopbackEventBridge().start(nullptr));
  ASSERT_TRUE(bridge.start([&](const StreamEvent& e) {
    std::lock_guard<std::mutex> lock(published.mutex);
    published.events.emplace_back(e.key, e.recordCount);
  }));
  ASSERT_TRUE(waitUntil([&] { return published.count() == 400; }));
  std::lock_guard<std::mutex> lock(published.mutex);
  // The first pass takes 64 of A, then 64 of B: neither waits for the other's ring to empty.
  EXPECT_EQ(published.events[63].first, "A");
  EXPECT_EQ(published.events[64].first, "B");
  EXPECT_EQ(published.events[128].first, "A");
  std::map<std::string, int> next;
  for (const auto& [key, seq] : published.events) EXPECT_EQ(seq, next[key]++) << key;
  EXPECT_EQ(bridge.drainedFrom(&a), 200u);
}

TEST(LoopbackEventBridgeTest, RemovedAndClearedWorkersAreDetached) {
  Published published;
  LoopbackEventBridge bridge;
  bridge.stop();  // never started: nothing happens
  auto ownA = std::make_unique<AnsweringWorker>();
  auto ownB = std::make_unique<AnsweringWorker>();
  AnsweringWorker& a = *ownA;
  AnsweringWorker& b = *ownB;
  bridge.add_worker(&a);
  bridge.add_worker(&b);
  a.setEventSinkAttached(true);
  b.setEventSinkAttached(true);
  ASSERT_TRUE(bridge.start([&](const StreamEvent& e) {
    std::lock_guard<std::mutex> lock(published.mutex);
    published.events.emplace_back(e.key, e.recordCount);
  }));
  bridge.remove_worker(&a);
  EXPECT_FALSE(a.eventSinkAttached());
  EXPECT_EQ(bridge.workerCount(), 1u);
  // A blocking push of a detached worker fails at once instead of waiting for a drain.
  for (int i = 0; i < 1024; ++i) a.pushOutboundEvent(*keyed("A", i), true);
  EXPECT_FALSE(a.pushOutboundEvent(*keyed("A", 2000), false));
  b.pushOutboundEvent(*keyed("B", 0), true);
  ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));
  bridge.clear_workers();
  EXPECT_FALSE(b.eventSinkAttached());
  EXPECT_EQ(bridge.workerCount(), 0u);
  bridge.stop();
  std::lock_guard<std::mutex> lock(published.mutex);
  EXPECT_EQ(published.events.size(), 1u);
  EXPECT_EQ(published.events[0].first, "B");
}

TEST(LoopbackEventBridgeTest, APublisherThatCallsBackIntoTheBridgeDoesNotDeadlock) {
  auto own = std::make_unique<AnsweringWorker>();
  AnsweringWorker& a = *own;
  LoopbackEventBridge bridge;
  a.setEventSinkAttached(true);
  ASSERT_TRUE(a.pushOutboundEvent(*keyed("A", 1), true));
  bridge.add_worker(&a);
  std::atomic<int> reached{0};
  // The publisher waits for another thread that needs the bridge (as a publisher that removes a
  // leaving worker would); the wait is bounded only so that a fault fails instead of hanging.
  ASSERT_TRUE(bridge.start([&](const StreamEvent&) {
    auto call = std::async(std::launch::async, [&] { bridge.remove_worker(&a); });
    if (call.wait_for(std::chrono::seconds(30)) == std::future_status::ready) reached = 1;
    else reached = -1;
  }));
  ASSERT_TRUE(waitUntil([&] { return reached.load() != 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(reached.load(), 1) << "the bridge's mutex was held while it published";
  EXPECT_EQ(bridge.workerCount(), 0u);
  bridge.stop();
}

}  // namespace
