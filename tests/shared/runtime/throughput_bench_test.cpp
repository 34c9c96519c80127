#include "shared/runtime/throughput_bench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "shared/records/qk_tick.h"

namespace {

TEST(ThroughputBench, ZeroOrNegativeSecondsReturnZerosAtOnce) {
    for (double seconds : {0.0, -1.0}) {
        const utils::PoolMapBenchmarkResult pool = utils::runPoolMapBenchmark(seconds);
        EXPECT_EQ(pool.created, 0);
        EXPECT_EQ(pool.recycled, 0);
        EXPECT_EQ(pool.peakSlotsInUse, 0);
        EXPECT_EQ(pool.capacity, 0);
        EXPECT_EQ(pool.elapsedSeconds, 0.0);
        const utils::RingBenchmarkResult ring = utils::runRingBenchmark(seconds);
        EXPECT_EQ(ring.produced, 0u);
        EXPECT_EQ(ring.consumed, 0u);
        EXPECT_EQ(ring.fullAttempts, 0u);
        EXPECT_EQ(ring.elapsedSeconds, 0.0);
    }
}

// A short run that a busy machine kept from churning past the live limit is run again (bounded at
// 30 s); every run must keep within the limit.
TEST(ThroughputBench, PoolChurnRecyclesAndKeepsAtMost1025LiveRecords) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    utils::PoolMapBenchmarkResult result;
    do {
        result = utils::runPoolMapBenchmark(0.02);
        EXPECT_LE(result.created - result.recycled, 1025);
        EXPECT_LE(result.peakSlotsInUse, 1025);
    } while (result.created <= 1025 && std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(result.capacity, 2048);
    EXPECT_EQ(result.capacityChanged, 0);
    EXPECT_GT(result.created, 1025);
    EXPECT_GT(result.recycled, 0);
    EXPECT_GT(result.elapsedSeconds, 0.0);
}

// On a busy machine the producer may not be scheduled at all within a short run: such a run proves
// nothing and is run again (every run must still consume what it produced).
TEST(ThroughputBench, RingConsumesEveryProducedTick) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    utils::RingBenchmarkResult result;
    do {
        result = utils::runRingBenchmark(0.02);
        EXPECT_EQ(result.produced, result.consumed);
        EXPECT_GT(result.elapsedSeconds, 0.0);
    } while (result.produced == 0 && std::chrono::steady_clock::now() < giveUp);
    EXPECT_GT(result.produced, 0u);
}

TEST(ThroughputBench, CountingWorkerCountsTicksAndStopsItsLoopOnDestruction) {
    std::unique_ptr<utils::CountingWorker> worker(new utils::CountingWorker(2));
    EXPECT_EQ(worker->exchangeType(), 2);
    QKTick tick;
    std::memset(&tick, 0, sizeof tick);
    worker->deliverTick(tick, 0);
    worker->deliverTick(tick, 1);
    EXPECT_EQ(worker->handledTicks(), 2u);
    worker->startRunLoop();
    EXPECT_TRUE(worker->running());
    worker.reset(); // joins the run loop
}

} // namespace
