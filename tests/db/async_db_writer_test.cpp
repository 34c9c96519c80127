/*
 * Exercises the background database writer, which takes small requests from a bounded ring and
 * closures from a bounded task queue, and the two-thread executor for queries. Most tests park the
 * writer's thread inside a task, fill the queues while nothing is drained, then let go and stop
 * the writer. Because stop() runs what is pending and ends the thread, the counters and the list
 * of dispatched requests are final afterwards. Handlers of the tests' own stand between the writer
 * and a database, so none is needed. The last test covers the global instances and their start and
 * stop functions.
 */
#include "db/async_db_writer.h"

#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the test handler saw, in dispatch order (written on the writer thread, read after stop()).
struct Seen {
    uint16_t type;
    // Kept as an address for comparison only. The tests pass pointers to plain ints here, so it
    // must not be dereferenced.
    const void* strategy;
    int32_t generation;
};
std::mutex gSeenMutex;
std::vector<Seen> gSeen;

// Notes the request and then frees its payload, which is the handler's duty for a request it
// receives. Type 777 is this file's way of asking for the Expired outcome; other types report
// Done.
DbWriteOutcome recordingHandler(DbWriteRequest& r) {
    std::lock_guard<std::mutex> lock(gSeenMutex);
    gSeen.push_back({r.type, r.strategy, r.strategyGeneration});
    r.releasePayload();
    return r.type == 777 ? DbWriteOutcome::Expired : DbWriteOutcome::Done;
}

// The payload is released before the throw, since nothing after the throw would run.
DbWriteOutcome throwingHandler(DbWriteRequest& r) {
    r.releasePayload();
    throw std::runtime_error("boom");
}

// Holds the writer's thread inside a task until released. The task shares its state, so it may
// still be leaving after the hold is gone.
class WriterHold {
public:
    // Returns only after the writer's thread has entered the task, so whatever is posted next
    // stays queued until release(). The writer must have been started, or the wait would not end.
    explicit WriterHold(AsyncDBWriter& writer) : state_(std::make_shared<State>()) {
        writer.postTask([state = state_] {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->entered = true;
            state->cv.notify_all();
            // Waiting gives up the mutex, which lets the constructor see entered and lets
            // release() set its flag. The predicate also covers a release that comes before the
            // wait begins.
            state->cv.wait(lock, [&] { return state->released; });
        });
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->cv.wait(lock, [this] { return state_->entered; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->released = true;
        state_->cv.notify_all();
    }
    // Releasing a second time does no harm. Doing it here means that a failed ASSERT, which leaves
    // the test early, does not keep the writer's thread stuck.
    ~WriterHold() { release(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool entered = false;
        bool released = false;
    };
    std::shared_ptr<State> state_;
};

// Takes an untyped pointer so that a test can use the address of any variable as a strategy's
// identity.
DbWriteRequest request(uint16_t type, const void* strategy = nullptr, int32_t generation = 0) {
    DbWriteRequest r;
    r.type = type;
    r.strategy = static_cast<const FutureStrategy*>(strategy);
    r.strategyGeneration = generation;
    return r;
}

class AsyncDbWriterTest : public testing::Test {
protected:
    // The record is global and would otherwise carry over requests from the test before.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(gSeenMutex);
        gSeen.clear();
    }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(gSeenMutex);
        return gSeen;
    }
    // Owned by the fixture, so it outlives the writers, which are local to the test bodies and
    // hold only a plain pointer to it.
    std::unique_ptr<DbRequestRing> ring = std::make_unique<DbRequestRing>();
};

}  // namespace

TEST_F(AsyncDbWriterTest, FullRingRefusesThe4097thPostAndAcceptsAgainAfterDraining) {
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&recordingHandler);
    writer.start();
    {
        WriterHold hold(writer);
        // With the writer held, no cell is freed during the loop, so exactly kDbRingCapacity posts
        // fit and the next one is refused and counted.
        for (size_t i = 0; i < kDbRingCapacity; ++i) ASSERT_TRUE(writer.postRequest(request(999))) << i;
        EXPECT_FALSE(writer.postRequest(request(999)));
        EXPECT_EQ(writer.ev_dropped.load(), 1u);
        hold.release();
        // The writer drains; a post succeeds again once a cell is free.
        while (!ring->empty()) std::this_thread::yield();
        EXPECT_TRUE(writer.postRequest(request(999)));
    }
    writer.stop();
    // The extra one is the post made after draining; the refused request does not reach the
    // handler.
    EXPECT_EQ(seen().size(), kDbRingCapacity + 1);
    EXPECT_EQ(writer.ev_processed.load(), kDbRingCapacity + 1);
    // One dropped request is enough to mark the line.
    EXPECT_NE(writer.heartbeatLine().find(" [ABNORMAL]"), std::string::npos);
}

TEST_F(AsyncDbWriterTest, PostsAreRefusedWithoutHandlerRingOrAfterStop) {
    AsyncDBWriter noHandler(ring.get());
    noHandler.start();
    // The ring has room, yet the post is refused because nobody could dispatch the request.
    EXPECT_FALSE(noHandler.postRequest(request(100)));
    EXPECT_EQ(noHandler.ev_dropped.load(), 1u);
    noHandler.stop();

    AsyncDBWriter noRing(nullptr);
    noRing.setRingHandler(&recordingHandler);
    noRing.start();
    EXPECT_FALSE(noRing.postRequest(request(100)));
    EXPECT_EQ(noRing.ev_dropped.load(), 1u);
    noRing.stop();
    // A closed writer refuses without counting.
    EXPECT_FALSE(noRing.postRequest(request(100)));
    EXPECT_EQ(noRing.ev_dropped.load(), 1u);
    std::atomic<int> ran{0};
    // After stop() a task is discarded without running, and pending() stays at 0.
    noRing.postTask([&] { ++ran; });
    EXPECT_EQ(noRing.pending(), 0u);
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(AsyncDbWriterTest, CoalescesStatusUpdatesOfOneObjectAndGeneration) {
    int a = 0, b = 0;
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&recordingHandler);
    writer.start();
    {
        // Holding the writer keeps the duplicates queued together. Otherwise some could be
        // dispatched before the next one arrived, and the counts would vary.
        WriterHold hold(writer);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.postRequest(request(100, &a, 5)));
        ASSERT_TRUE(writer.postRequest(request(100, &b, 5)));   // another strategy
        ASSERT_TRUE(writer.postRequest(request(100, &a, 6)));   // same pointer, new generation
        ASSERT_TRUE(writer.postRequest(request(111, &a, 6)));   // another code
        ASSERT_TRUE(writer.postRequest(request(130, &a, 6)));   // never coalesced
        ASSERT_TRUE(writer.postRequest(request(130, &a, 6)));
        ASSERT_TRUE(writer.postRequest(request(201, &a, 0)));   // trigger-line code, null line twice
        ASSERT_TRUE(writer.postRequest(request(201, &a, 0)));
    }
    writer.stop();
    const std::vector<Seen> s = seen();
    // 10 -> 1 for (a, 5); 201 pair -> 1; the rest kept, in posting order.
    ASSERT_EQ(s.size(), 7u);
    // 17 requests are posted. Nine of the ten for (a, 5) and one of the 201 pair are skipped,
    // which makes 10 and leaves 7.
    EXPECT_EQ(writer.ev_deduped.load(), 10u);
    EXPECT_EQ(s[0].type, 100);
    EXPECT_EQ(s[0].strategy, &a);
    EXPECT_EQ(s[0].generation, 5);
    EXPECT_EQ(s[1].strategy, &b);
    EXPECT_EQ(s[2].generation, 6);
    EXPECT_EQ(s[3].type, 111);
    EXPECT_EQ(s[4].type, 130);
    EXPECT_EQ(s[5].type, 130);
    EXPECT_EQ(s[6].type, 201);
}

TEST_F(AsyncDbWriterTest, SkippedRequestsFreeTheirPayloads) {
    // Static because the deleter below captures nothing and so cannot reach a local variable. It
    // is reset on the next line in case the test is repeated in one process.
    static std::atomic<int> freed{0};
    freed = 0;
    int a = 0;
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&recordingHandler);
    writer.start();
    {
        WriterHold hold(writer);
        for (int i = 0; i < 3; ++i) {
            DbWriteRequest r = request(100, &a, 1);
            r.payload = new int(i);
            r.payloadDeleter = [](void* p) { delete static_cast<int*>(p); ++freed; };
            ASSERT_TRUE(writer.postRequest(r));
        }
    }
    writer.stop();
    // One payload is freed by the handler and two by the writer when it skips their requests, so
    // coalescing does not leak.
    EXPECT_EQ(freed.load(), 3);
    EXPECT_EQ(seen().size(), 1u);
}

TEST_F(AsyncDbWriterTest, The8193rdQueuedTaskIsDropped) {
    AsyncDBWriter writer(nullptr);
    writer.start();
    std::atomic<int> ran{0};
    {
        WriterHold hold(writer);
        // The hold task has already left the queue, so the whole capacity is available to this
        // loop.
        for (size_t i = 0; i < kDbTaskQueueCapacity; ++i) writer.postTask([&] { ++ran; });
        EXPECT_EQ(writer.pending(), kDbTaskQueueCapacity);
        writer.postTask([&] { ++ran; });
        EXPECT_EQ(writer.dropped.load(), 1u);
        writer.postTask(nullptr);  // ignored
        EXPECT_EQ(writer.dropped.load(), 1u);
    }
    writer.stop();
    EXPECT_EQ(ran.load(), static_cast<int>(kDbTaskQueueCapacity));
    EXPECT_EQ(writer.processed.load(), kDbTaskQueueCapacity + 1);  // the hold task counts too
}

TEST_F(AsyncDbWriterTest, StopRunsEverythingPendingAndIsIdempotent) {
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&recordingHandler);
    writer.start();
    std::atomic<int> ran{0};
    {
        WriterHold hold(writer);
        for (int i = 0; i < 100; ++i) writer.postTask([&] { ++ran; });
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.postRequest(request(999)));
        // The hold must end before stop() is called: stop() waits for the writer's thread, and the
        // hold's destructor would run only after it.
        hold.release();
        // Two threads stop the writer at once. Both calls must return, and the work must still be
        // run once.
        std::thread other([&] { writer.stop(); });
        writer.stop();
        other.join();
    }
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(seen().size(), 10u);
    writer.stop();  // third call: nothing
    EXPECT_EQ(writer.ev_processed.load(), 10u);
}

TEST_F(AsyncDbWriterTest, CountsExpiredAndThrowingRequestsAndTasks) {
    {
        AsyncDBWriter writer(ring.get());
        writer.setRingHandler(&recordingHandler);
        writer.start();
        ASSERT_TRUE(writer.postRequest(request(777)));
        writer.postTask([] { throw std::runtime_error("task failed"); });
        // An int is not a std::exception, so this checks that the writer also survives and counts
        // exceptions of other types.
        writer.postTask([] { throw 42; });
        writer.stop();
        EXPECT_EQ(writer.gen_expired.load(), 1u);
        EXPECT_EQ(writer.failed.load(), 2u);
    }
    // Capturing starts before the writer does, so the message from its thread cannot be missed.
    platform::os::DebugCapture capture;
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&throwingHandler);
    writer.start();
    ASSERT_TRUE(writer.postRequest(request(140)));
    writer.stop();
    EXPECT_EQ(writer.failed.load(), 1u);
    EXPECT_EQ(writer.ev_processed.load(), 0u);
    EXPECT_TRUE(capture.contains("[AsyncDBWriter] event dispatch threw: boom (type=140)"));
}

TEST_F(AsyncDbWriterTest, HeartbeatLineWithZeroCountersHasNoSuffix) {
    AsyncDBWriter writer(ring.get());
    // The literals are split before 60s because a hex escape takes in as many hex digits as
    // follow, and would swallow the 6 and the 0.
    EXPECT_EQ(writer.heartbeatLine(),
              "[AsyncDBWriter \xD0\xC4\xCC\xF8" "60s] pending=0 processed=0 dropped=0 failed=0 deduped=0 | "
              "ev_processed=0 ev_dropped=0 ev_deduped=0 ev_unrouted=0 gen_expired=0");
    writer.gen_expired = 2;
    // The tail is 24 characters long: 13 for "gen_expired=2" and 11 for the suffix with its
    // leading space.
    EXPECT_EQ(writer.heartbeatLine().substr(writer.heartbeatLine().size() - 24), "gen_expired=2 [ABNORMAL]");
    AsyncQueryExecutor executor;
    EXPECT_EQ(executor.heartbeatLine(),
              "[AsyncQueryExecutor \xD0\xC4\xCC\xF8" "60s] pending=0 processed=0 dropped=0 failed=0");
}

TEST_F(AsyncDbWriterTest, ManyProducersLoseNothing) {
    AsyncDBWriter writer(ring.get());
    writer.setRingHandler(&recordingHandler);
    writer.start();
    constexpr int kProducers = 4;
    constexpr int kEach = 5000;
    std::atomic<int> refused{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                // A full ring is expected with this many posts, so a refused request is tried
                // again until it is accepted. Each refusal is counted, to be compared with
                // ev_dropped at the end.
                while (!writer.postRequest(request(static_cast<uint16_t>(500 + p)))) {
                    ++refused;
                    std::this_thread::yield();
                }
            }
        });
    }
    for (auto& t : producers) t.join();
    writer.stop();
    const std::vector<Seen> s = seen();
    ASSERT_EQ(s.size(), static_cast<size_t>(kProducers * kEach));
    int perProducer[kProducers] = {};
    // The type carries the producer's number: 502 belongs to producer 2.
    for (const Seen& x : s) ++perProducer[x.type - 500];
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(perProducer[p], kEach);
    EXPECT_EQ(writer.ev_dropped.load(), static_cast<uint64_t>(refused.load()));
}

TEST_F(AsyncDbWriterTest, QueryExecutorRunsJobsOnTwoThreadsAndStopsOnce) {
    AsyncQueryExecutor executor;
    EXPECT_FALSE(executor.post([] {}));  // not running
    executor.start();
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(executor.post([&] { ++ran; }));
    EXPECT_TRUE(executor.post([] { throw std::runtime_error("x"); }));
    while (executor.processed.load() + executor.failed.load() < 51) std::this_thread::yield();
    // By now all 51 outcomes are in, 50 processed and 1 failed, so the expected counts do not
    // depend on what stop() does with queued jobs.
    executor.stop();
    executor.stop();
    EXPECT_EQ(ran.load(), 50);
    EXPECT_EQ(executor.failed.load(), 1u);
}

TEST_F(AsyncDbWriterTest, QueryExecutorStoppedFromOneOfItsOwnJobs) {
    // Declared outside the executor's scope because the job still writes to it after its own
    // stop() call has returned.
    std::atomic<bool> stopped{false};
    {
        AsyncQueryExecutor executor;
        executor.start();
        // A thread cannot join itself, so stop() called from a job must return without waiting for
        // the thread that runs it.
        ASSERT_TRUE(executor.post([&] {
            executor.stop();
            stopped = true;
        }));
        while (!stopped.load()) std::this_thread::yield();
        EXPECT_FALSE(executor.post([] {})) << "stopped";
        executor.start();  // and started again
        std::atomic<int> ran{0};
        // ran is destroyed before the executor, so the loop below waits for the increment, the
        // job's last use of it.
        EXPECT_TRUE(executor.post([&] { ++ran; }));
        while (ran.load() == 0) std::this_thread::yield();
    }  // the destructor joins every thread, the one that stopped it included
    EXPECT_TRUE(stopped.load());
}

TEST_F(AsyncDbWriterTest, GlobalSlotsStartOnceAndDestroyCleanly) {
    startAsyncDbWriters();
    AsyncDBWriter* engine = g_async_db_writer.load();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(g_ui_async_writer.load(), nullptr);
    EXPECT_TRUE(engine->hasRing());
    EXPECT_FALSE(g_ui_async_writer.load()->hasRing());
    startAsyncDbWriters();
    // The same pointer shows that a second start keeps the running writer instead of replacing it.
    EXPECT_EQ(g_async_db_writer.load(), engine);
    EXPECT_FALSE(postAsyncDBItem(request(999)));  // no handler installed yet
    engine->setRingHandler(&recordingHandler);
    EXPECT_TRUE(postAsyncDBItem(request(999)));
    stopUiDbWriter();
    stopBackendDbWriter();
    stopBackendDbWriter();
    EXPECT_EQ(g_async_db_writer.load(), nullptr);
    EXPECT_EQ(g_ui_async_writer.load(), nullptr);
    EXPECT_FALSE(postAsyncDBItem(request(999)));
    // Of the three posts only the middle one got through: the first had no handler, and the last
    // came after the writer was gone.
    EXPECT_EQ(seen().size(), 1u);
    startAsyncQueryExecutor();
    EXPECT_NE(g_async_query_executor.load(), nullptr);
    destroyAsyncQueryExecutor();
    destroyAsyncQueryExecutor();
    EXPECT_EQ(g_async_query_executor.load(), nullptr);
}
