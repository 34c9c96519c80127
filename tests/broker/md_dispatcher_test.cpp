/*
 * Exercises the market data dispatcher, whose thread applies posted control commands and hands
 * queued ticks to subscribed workers and a sink. Commands change a table of contract slots; the
 * first subscriber of a contract causes one subscribe call on the primary link, and an unsubscribe
 * is held back for 30 seconds. The tests replace link and clock with their own, then wait for
 * commands or ticks to be processed before they look at the state. Workers are held by raw
 * pointer, so each must be removed, or the dispatcher stopped, before it is deleted.
 */
#include "broker/md_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "broker/tick_map.h"
#include "platform/os/debug_output.h"
#include "support/poll_for.h"

namespace {

// Kind 6 keeps these tests away from the kinds real links use.
constexpr uint8_t kKind = 6;

// Written from the link callbacks on the dispatcher thread and read by the test, hence the lock.
// Reads return a copy, so comparisons run without holding it.
struct LinkLog {
  std::mutex m;
  std::vector<std::string> calls;
  void add(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    calls.push_back(s);
  }
  std::vector<std::string> get() {
    std::lock_guard<std::mutex> lock(m);
    return calls;
  }
};

struct DispatcherTest : ::testing::Test {
  std::unique_ptr<MdDispatcher> d = std::make_unique<MdDispatcher>();
  LinkLog link;
  // Time moves only when a test adds to it, so the 30 second grace period takes no real waiting.
  // It is atomic because the dispatcher thread reads it.
  std::atomic<uint32_t> clockMs{100000};
  std::atomic<int> sunk{0};
  // Serves only as an identity to compare; it points to no object and must never be dereferenced.
  // Link traffic goes through the two callbacks given at binding, logged as + for subscribe and -
  // for unsubscribe.
  QKMdApi* fakeAdapter = reinterpret_cast<QKMdApi*>(0x1000);

  void SetUp() override {
    d->setClockForTest([this] { return clockMs.load(); });
    d->start(kKind, [this](const QKTick&) { sunk.fetch_add(1); });
    ASSERT_TRUE(d->try_bind_primary(
        fakeAdapter, [this](const char* c) { link.add(std::string("+") + c); },
        [this](const char* c) { link.add(std::string("-") + c); }));
  }
  // The callbacks use link, clockMs and sunk, which are destroyed before d because they are
  // declared after it. The thread must therefore end here and not in d's destructor.
  void TearDown() override { d->stop(); }

  // Posts and waits until the dispatcher thread has applied the command (and everything posted
  // before it): what it changed is the test's to read from then on.
  void post(MdControlCommand c) {
    // The flag is shared, so it outlives this function if the wait times out while the command is
    // still queued. The acquire load makes what the dispatcher wrote before setting the flag
    // visible to the test.
    auto applied = std::make_shared<std::atomic<uint8_t>>(0);
    c.applied = applied;
    d->post(c);
    d->wake();
    ASSERT_TRUE(pollFor([&] { return applied->load(std::memory_order_acquire) != 0; })) << "the command is applied";
  }
  // Used where no applied flag can be awaited, such as after a clock change. An empty command
  // queue only shows that commands were taken, so a further pause follows.
  void settle() {
    d->wake();
    for (int i = 0; i < 2000 && d->pendingCommandCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One more loop pass so the taken commands have been applied.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  void pushTick(const char* code) {
    QKTick* t = d->producerSlot();
    // Queue cells are reused, so old contents have to be cleared before the tick is filled in. The
    // tick is handed over only by the commit.
    std::memset(t, 0, sizeof *t);
    std::snprintf(t->instrumentId, sizeof t->instrumentId, "%s", code);
    t->lastPrice = t->bidPrice1 = t->askPrice1 = 1;
    d->producerCommit(t);
  }
  // Gives up silently after about two seconds; a stuck dispatcher then shows in the checks that
  // follow.
  void waitDrained() {
    for (int i = 0; i < 2000 && d->ticksDispatched() != d->ticksQueued(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(DispatcherTest, FirstSubscriberSubscribesOnceAndDuplicatesChangeNothing) {
  AccountWorker* w1 = new AccountWorker(kKind);
  AccountWorker* w2 = new AccountWorker(kKind);
  post(MdControlCommand::addSubscriber(w1));
  post(MdControlCommand::addSubscriber(w2));
  post(MdControlCommand::subscribe("rb2410", w1));
  post(MdControlCommand::subscribe("rb2410", w2));
  post(MdControlCommand::subscribe("rb2410", w1));  // same worker again: nothing
  EXPECT_EQ(link.get(), std::vector<std::string>{"+rb2410"});
  // The slot is read without a lock, which works because post returns only after the dispatcher
  // has applied the command.
  const DispatcherSlot* s = d->findSlot("rb2410");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->subscriberCount, 2);
  post(MdControlCommand::unsubscribe("rb2410", w1));
  post(MdControlCommand::unsubscribe("rb2410", w1));  // not held any more: nothing
  EXPECT_EQ(s->subscriberCount, 1);
  // Both workers are still in the subscriber table, so the thread must end before they are
  // deleted.
  d->stop();
  delete w1;
  delete w2;
}

TEST_F(DispatcherTest, GracePeriodKeepsTheLinkSubscriptionAndExpiresAfter30s) {
  platform::os::DebugCapture capture;
  post(MdControlCommand::subscribe("ag2412"));
  post(MdControlCommand::unsubscribe("ag2412"));
  // The last subscriber has gone, but the link still holds the contract until the grace period
  // runs out.
  EXPECT_EQ(d->pendingUnsubscribeCount(), 1u);
  clockMs += 10000;
  post(MdControlCommand::subscribe("ag2412"));  // back within 30 s: no call either way
  EXPECT_EQ(link.get(), std::vector<std::string>{"+ag2412"});
  EXPECT_TRUE(capture.contains("[DIAG-SDK-KEEP]"));
  EXPECT_EQ(d->pendingUnsubscribeCount(), 0u);

  post(MdControlCommand::unsubscribe("ag2412"));
  // The second unsubscribe came at 110000 ms. At 139000 only 29 s have passed and the link keeps
  // the contract; at 141000 it is 31 s and the unsubscribe goes out.
  clockMs += 29000;
  settle();
  EXPECT_EQ(link.get().size(), 1u) << "not yet expired";
  clockMs += 2000;
  settle();
  EXPECT_EQ(link.get(), (std::vector<std::string>{"+ag2412", "-ag2412"}));
}

TEST_F(DispatcherTest, RemovedWorkerUnsubscribesItsOnlyContractsAtOnce) {
  AccountWorker* w1 = new AccountWorker(kKind);
  AccountWorker* w2 = new AccountWorker(kKind);
  post(MdControlCommand::addSubscriber(w1));
  post(MdControlCommand::addSubscriber(w2));
  post(MdControlCommand::subscribe("a", w1));
  post(MdControlCommand::subscribe("b", w1));
  post(MdControlCommand::subscribe("b", w2));
  post(MdControlCommand::removeSubscriber(w1));
  // Contract a had w1 alone and is unsubscribed without a grace period; b stays because w2 still
  // holds it.
  EXPECT_EQ(link.get(), (std::vector<std::string>{"+a", "+b", "-a"}));
  // The count is the highest used position plus one, not the number of workers: w1 left position 0
  // empty while w2 sits at position 1. Removing w2 as well brings it to 0.
  EXPECT_EQ(d->subscriberTableCount(), 2u) << "a hole stays below the last used position";
  post(MdControlCommand::removeSubscriber(w2));
  EXPECT_EQ(d->subscriberTableCount(), 0u);
  d->stop();
  delete w1;
  delete w2;
}

TEST_F(DispatcherTest, ARemovedWorkerGetsNoFurtherTicksOnceTheWaitReturns) {
  AccountWorker* w = new AccountWorker(kKind);
  post(MdControlCommand::addSubscriber(w));
  post(MdControlCommand::subscribe("pb2410", w));
  // Once this returns true the dispatcher no longer uses the worker, so it may be deleted while
  // the thread keeps running. The tick pushed afterwards shows that none reaches it.
  ASSERT_TRUE(d->removeSubscriberAndWait(w));
  EXPECT_EQ(d->subscriberTableCount(), 0u);
  pushTick("pb2410");
  waitDrained();
  EXPECT_EQ(w->inboundEnqueued(), 0u);
  delete w;
  d->stop();
  AccountWorker* idle = new AccountWorker(kKind);
  EXPECT_TRUE(d->removeSubscriberAndWait(idle)) << "a stopped dispatcher dispatches nothing";
  delete idle;
}

// While ticks flow, the loops that spin make the wake-up calls owed to the sleeping ones. Workers
// are taken off and destroyed in the middle of it: once the wait returns no thread touches them
// (the sanitizer sees any touch), and every tick posted to a worker still subscribed is handled.
TEST(MdDispatcherWakes, IdleLoopsWakeSleepersAndNeverTouchARemovedWorker) {
  // Uses the shared dispatcher of the kind instead of a private one, so the relayed wake counter
  // may not start at zero and is compared with a baseline.
  MdDispatcher& d = mdDispatcher(kKind);
  d.start(kKind, nullptr);
  // A budget of 2 beside eight workers leaves loops sleeping that need waking, and the 60 second
  // spin time outlasts the test's normal run. Both settings are static and are put back at the
  // end.
  AccountWorker::setSpinBudget(2);
  AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
  std::vector<std::unique_ptr<AccountWorker>> workers;
  auto add = [&] {
    workers.push_back(std::make_unique<AccountWorker>(kKind));
    // The run loop starts before the worker is subscribed, so a consumer is in place when the
    // first tick arrives.
    workers.back()->startRunLoop();
    d.post(MdControlCommand::addSubscriber(workers.back().get()));
    d.post(MdControlCommand::subscribe("ni2410", workers.back().get()));
    d.wake();
  };
  for (int i = 0; i < 8; ++i) add();
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    while (!stop.load()) {
      QKTick* t = d.producerSlot();
      std::memset(t, 0, sizeof *t);
      std::snprintf(t->instrumentId, sizeof t->instrumentId, "ni2410");
      d.producerCommit(t);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const uint64_t relayed0 = d.relayedWakeCalls();
  for (int round = 0; round < 24; ++round) {
    // Removal must be confirmed before erase destroys the worker, as ticks keep flowing. Each
    // round retires the oldest of eight and adds a new one, so 24 rounds replace the whole set
    // three times.
    ASSERT_TRUE(d.removeSubscriberAndWait(workers.front().get()));
    workers.erase(workers.begin());
    add();
  }
  // Polled while the producer still runs, because wake calls arise only as ticks arrive.
  EXPECT_TRUE(pollFor([&] { return d.relayedWakeCalls() > relayed0; })) << "no idle loop made an owed call";
  stop.store(true);
  producer.join();
  // Workers come off the dispatcher before their loops stop. After that nothing more is enqueued,
  // so handled and enqueued counts can be compared exactly.
  for (auto& w : workers) ASSERT_TRUE(d.removeSubscriberAndWait(w.get()));
  for (auto& w : workers) {
    w->stopRunLoop();
    EXPECT_EQ(w->ticksHandled(), w->inboundEnqueued());
  }
  d.stop();
  AccountWorker::setSpinBudget(0);
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
}

TEST_F(DispatcherTest, TicksReachSubscribedWorkersOfTheKindAndEveryTickTheSink) {
  AccountWorker* mine = new AccountWorker(kKind);
  AccountWorker* other = new AccountWorker(0);  // wrong kind: never fed
  AccountWorker* idle = new AccountWorker(kKind);
  post(MdControlCommand::addSubscriber(mine));
  post(MdControlCommand::addSubscriber(other));
  post(MdControlCommand::addSubscriber(idle));
  post(MdControlCommand::subscribe("cu2410", mine));
  // Subscribing does not override the kind check: this worker holds the contract but has kind 0,
  // so it receives nothing.
  post(MdControlCommand::subscribe("cu2410", other));
  pushTick("cu2410");
  pushTick("zn2410");  // no slot: sink only
  pushTick("");        // empty code: neither
  waitDrained();
  d->stop();
  EXPECT_EQ(mine->inboundEnqueued(), 1u);
  EXPECT_EQ(other->inboundEnqueued(), 0u);
  EXPECT_EQ(idle->inboundEnqueued(), 0u);
  // The ticks for cu2410 and zn2410 count; the one with an empty code is skipped even by the sink.
  EXPECT_EQ(sunk.load(), 2);
  delete mine;
  delete other;
  delete idle;
}

TEST_F(DispatcherTest, AStartOfARunningDispatcherKeepsItsSink) {
  std::atomic<int> other{0};
  d->start(kKind, [&](const QKTick&) { other.fetch_add(1); });  // already running
  pushTick("zn2410");
  waitDrained();
  d->stop();
  EXPECT_EQ(sunk.load(), 1) << "the running thread's sink was replaced under it";
  EXPECT_EQ(other.load(), 0);
  // Once stopped, a start takes the new sink.
  d->start(kKind, [&](const QKTick&) { other.fetch_add(1); });
  pushTick("zn2410");
  waitDrained();
  // The new sink refers to the local counter, so the thread has to end before this test returns,
  // earlier than TearDown.
  d->stop();
  EXPECT_EQ(other.load(), 1);
}

TEST_F(DispatcherTest, SetPrimaryReplaysActiveSubscriptionsAndDropsPendingUnsubscribes) {
  post(MdControlCommand::subscribe("x1"));
  post(MdControlCommand::subscribe("x2"));
  post(MdControlCommand::unsubscribe("x2"));  // pending in grace
  LinkLog second;
  QKMdApi* next = reinterpret_cast<QKMdApi*>(0x2000);
  EXPECT_FALSE(d->try_bind_primary(next, nullptr, nullptr)) << "a primary is bound already";
  // The replacement goes through only if the caller names the current primary, so a caller with an
  // outdated view cannot displace it.
  EXPECT_FALSE(d->try_replace_primary(next, fakeAdapter, nullptr, nullptr)) << "old is not the primary";
  ASSERT_TRUE(d->try_replace_primary(
      fakeAdapter, next, [&](const char* c) { second.add(std::string("+") + c); },
      [&](const char* c) { second.add(std::string("-") + c); }));
  // The replay onto the new link happens on the dispatcher thread, so the log is complete only
  // after a pass.
  settle();
  EXPECT_EQ(d->primary(), next);
  // x2 had no subscriber left, so it is not replayed. The new link never held it, and its pending
  // unsubscribe is dropped with no call.
  EXPECT_EQ(second.get(), std::vector<std::string>{"+x1"});
  EXPECT_EQ(d->pendingUnsubscribeCount(), 0u);
  EXPECT_TRUE(d->clear_primary(next));
  EXPECT_EQ(d->primary(), nullptr);
}

TEST_F(DispatcherTest, SlotTableIsBoundedAt4096Contracts) {
  d->stop();  // apply synchronously through the stop drain
  auto fresh = std::make_unique<MdDispatcher>();
  // The codes k0 to k4096 are 4097 contracts for 4096 slots. They queue up unapplied until start
  // and stop work them off, so k4095 takes the last slot and k4096 is refused with a message.
  for (int i = 0; i < 4097; ++i) fresh->post(MdControlCommand::subscribe(("k" + std::to_string(i)).c_str()));
  platform::os::DebugCapture capture;
  fresh->start(kKind, nullptr);
  fresh->stop();
  EXPECT_EQ(fresh->slotCount(), DISP_MAX_SLOTS);
  EXPECT_TRUE(capture.contains("DISP_MAX_SLOTS exhausted"));
  EXPECT_EQ(fresh->findSlot("k4096"), nullptr);
  EXPECT_NE(fresh->findSlot("k4095"), nullptr);
}

TEST(MdDispatcherProducer, FullQueueSendsTicksToTheTickMapOnlyAndOverwritesNothing) {
  auto d = std::make_unique<MdDispatcher>();  // not started: nothing is consumed
  QKTick* first = nullptr;
  for (std::size_t i = 0; i < kMdQueueCells; ++i) {
    QKTick* t = d->producerSlot();
    if (i == 0) first = t;
    std::memset(t, 0, sizeof *t);
    // Numbers the ticks, so the oldest one carries 0 and an overwrite by the later -1 would show.
    t->volume = static_cast<int32_t>(i);
    d->producerCommit(t);
  }
  // With the queue full the producer still gets a usable buffer, but outside the queue. Committing
  // it counts as a drop and leaves the queued total unchanged.
  QKTick* extra = d->producerSlot();
  EXPECT_NE(extra, first) << "the oldest queued tick must not be overwritten";
  extra->volume = -1;
  d->producerCommit(extra);
  EXPECT_EQ(d->queueFullDrops(), 1u);
  EXPECT_EQ(first->volume, 0);
  EXPECT_EQ(d->ticksQueued(), kMdQueueCells);
}

TEST(MdDispatcherControl, BacklogIsReportedAtPowersOfTwo) {
  auto d = std::make_unique<MdDispatcher>();
  platform::os::DebugCapture capture;
  // The dispatcher is not started, so the backlog grows by one with each post. Twelve powers of
  // two lie between 1 and 2048, yet just two lines are expected: small backlogs go unreported.
  for (int i = 0; i < 2048; ++i) d->post(MdControlCommand::subscribe("z"));
  int lines = 0;
  for (auto& t : capture.texts())
    if (t.find("[MD-CMDQ]") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 2);
}

TEST(MdDispatcherKey, HashMatchesTheWordMix) {
  // The key is 32 bytes, hashed as four 8-byte words. The six letters fit into the first word and
  // the rest must be zero, since leftover bytes after the code would give the same contract
  // another hash.
  char key[32] = {};
  std::memcpy(key, "rb2410", 6);
  uint64_t w0 = 0;
  std::memcpy(&w0, key, 8);
  uint64_t h = w0;  // the other words are zero
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  EXPECT_EQ(mdSlotKeyHash(key), h);
}

}  // namespace
