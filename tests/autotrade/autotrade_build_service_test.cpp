// The build service: jobs run in submission order on its thread, each result reaches its worker as
// inbound event 10 with the series' ownership, a result for a worker detached or attached anew is
// destroyed, a refused hand-over drops the result, and the bounded queue refuses what does not fit.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "autotrade/autotrade_build_service.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/runtime/account_worker.h"
#include "support/poll_for.h"

using tillerbay::AutoTradeBarSeries;
using tillerbay::AutotradeBuildJob;
using tillerbay::AutotradeBuildService;

namespace {

struct CountedSeries : AutoTradeBarSeries {
    static inline std::atomic<int> alive{0};
    std::int64_t id;
    explicit CountedSeries(std::int64_t i) : id(i) { ++alive; }
    ~CountedSeries() override { --alive; }
    std::int32_t barCount() const override { return 0; }
    void mergeBar(std::int64_t, double, double, double, double, double) override {}
    void mergeBarWithSession(std::int64_t, double, double, double, double, double, bool, int, int, int) override {}
};

struct AutoTradeSeriesService : ::testing::Test {
    AutotradeBuildService service;
    AccountWorker first{4}, second{4};
    std::mutex m;
    std::vector<std::pair<AccountWorker*, std::int64_t>> delivered;  // guarded by m
    std::vector<std::int64_t> built;                                   // guarded by m
    bool refuse = false;
    // Jobs wait here until the test opens the gate.
    std::mutex gateMutex;
    std::condition_variable gateWake;
    bool gateOpen = true;
    std::atomic<int> entered{0};  // jobs that reached the build

    AutoTradeSeriesService() {
        service.setBuildForTest([this](const AutotradeBuildJob& job) {
            ++entered;
            {
                std::unique_lock<std::mutex> lock(gateMutex);
                gateWake.wait(lock, [this] { return gateOpen; });
            }
            std::lock_guard<std::mutex> lock(m);
            built.push_back(job.autotradeId);
            return std::make_unique<CountedSeries>(job.autotradeId);
        });
        service.setDeliverForTest([this](AccountWorker& w, const InboundEvent& e) {
            EXPECT_EQ(e.type, kInboundAutotradeBuilt);
            EXPECT_EQ(e.flagOrPrice, 1u);
            if (refuse) return false;
            std::lock_guard<std::mutex> lock(m);
            delivered.emplace_back(&w, static_cast<std::int64_t>(e.handleOrId));
            delete static_cast<AutoTradeBarSeries*>(e.payloadPointer());  // the receiver owns it
            return true;
        });
    }
    ~AutoTradeSeriesService() override { service.stop(); }
    AutotradeBuildJob job(AccountWorker* w, std::int64_t id) {
        AutotradeBuildJob j;
        j.worker = w;
        j.autotradeId = id;
        std::snprintf(j.contract, sizeof j.contract, "rb2410");
        j.periodType = 6;
        return j;
    }
    void closeGate() {
        std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = false;
    }
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            gateOpen = true;
        }
        gateWake.notify_all();
    }
    bool finishedAll() { return pollFor([&] { return service.finished() == service.submitted(); }); }
};

TEST_F(AutoTradeSeriesService, JobsRunInOrderAndReachTheirWorkers) {
    service.attachWorker(first);
    service.attachWorker(second);
    EXPECT_TRUE(service.running()) << "the first attach starts the thread";
    ASSERT_TRUE(service.submit(job(&first, 1)));
    ASSERT_TRUE(service.submit(job(&second, 2)));
    ASSERT_TRUE(service.submit(job(&first, 3)));
    ASSERT_TRUE(finishedAll());
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(built, (std::vector<std::int64_t>{1, 2, 3}));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0], std::make_pair(&first, std::int64_t{1}));
    EXPECT_EQ(delivered[1], std::make_pair(&second, std::int64_t{2}));
    EXPECT_EQ(delivered[2], std::make_pair(&first, std::int64_t{3}));
    EXPECT_EQ(CountedSeries::alive.load(), 0);
}

TEST_F(AutoTradeSeriesService, AResultForAWorkerGoneOrReplacedIsDestroyed) {
    service.attachWorker(first);
    service.attachWorker(second);
    closeGate();
    ASSERT_TRUE(service.submit(job(&first, 1)));   // being built while its worker goes
    ASSERT_TRUE(service.submit(job(&second, 2)));  // its worker is attached anew meanwhile
    ASSERT_TRUE(service.submit(job(&first, 3)));   // still queued when its worker goes
    ASSERT_TRUE(pollFor([&] { return entered.load() == 1; }));
    service.detachWorker(first);
    service.attachWorker(second);
    openGate();
    ASSERT_TRUE(finishedAll());
    EXPECT_EQ(CountedSeries::alive.load(), 0);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(built.size(), 2u) << "the queued job of the detached worker is not built";
    EXPECT_FALSE(service.submit(job(&first, 4))) << "a detached worker gets no jobs";
}

TEST_F(AutoTradeSeriesService, ARefusedHandOverDropsTheResultAndStillCountsTheJob) {
    service.attachWorker(first);
    refuse = true;
    ASSERT_TRUE(service.submit(job(&first, 1)));
    ASSERT_TRUE(finishedAll());
    EXPECT_EQ(service.finished(), 1u);
    EXPECT_EQ(CountedSeries::alive.load(), 0);
}

TEST_F(AutoTradeSeriesService, TheQueueRefusesJobsBeyondItsCapacity) {
    service.attachWorker(first);
    closeGate();
    ASSERT_TRUE(service.submit(job(&first, 0)));
    ASSERT_TRUE(pollFor([&] { return entered.load() == 1; })) << "the first job is being built";
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < AutotradeBuildService::kQueueCapacity + 2; ++i)
        if (service.submit(job(&first, static_cast<std::int64_t>(i + 1)))) ++accepted;
    EXPECT_EQ(accepted, AutotradeBuildService::kQueueCapacity) << "the last two are refused";
    openGate();
    ASSERT_TRUE(finishedAll());
    EXPECT_EQ(CountedSeries::alive.load(), 0);
}

}  // namespace
