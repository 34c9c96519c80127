#pragma once
// AutotradeBuildService: the one process-wide thread that builds the bar series of auto-trades away
// from the account workers. The managers of the workers hand it jobs; it completes the contract's
// bar cache from the data service (best effort), builds the series from local bars and hands it to
// the job's worker as inbound event 10, which takes its ownership.
//
// A worker is attached before its jobs are submitted and detached before it goes; every job carries
// the token its worker had when it was submitted, and a result for a worker detached or attached
// anew since is destroyed instead of posted. Jobs run strictly in submission order, one at a time;
// the queue holds at most kQueueCapacity jobs and refuses more.
//
// Submit, attach and detach are safe from every thread; stop joins the thread (never call it from
// the service's own thread).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "shared/runtime/inbound_event.h"

class AccountWorker;

namespace tillerbay {

class AutoTradeBarSeries;

struct AutotradeBuildJob {
    AccountWorker* worker = nullptr;  // not owned; null builds and destroys
    std::uint64_t token = 0;          // stamped by submit
    std::int64_t autotradeId = 0;
    char contract[64] = {};
    std::int32_t periodType = 0;
    std::int32_t exchangeKind = 0;
    std::int32_t beginDate = 0;
    std::int32_t endDate = 0;
};

class AutotradeBuildService {
public:
    static constexpr std::size_t kQueueCapacity = 4096;

    // Hands a built result to a worker; true when the worker took it. The default posts inbound
    // event 10 to the worker's ring, retried while the ring is full.
    using Deliver = std::function<bool(AccountWorker& worker, const InboundEvent& event)>;
    // Builds the series of a job (never null); the default downloads and then builds from local bars.
    using Build = std::function<std::unique_ptr<AutoTradeBarSeries>(const AutotradeBuildJob& job)>;

    static AutotradeBuildService& instance();

    AutotradeBuildService();
    ~AutotradeBuildService();
    AutotradeBuildService(const AutotradeBuildService&) = delete;
    AutotradeBuildService& operator=(const AutotradeBuildService&) = delete;

    // Starts the thread once (later calls do nothing).
    void start();
    // Stops the thread after the jobs queued so far and joins it; the queue is emptied.
    void stop();
    bool running() const noexcept { return running_.load(); }

    // Attaching starts the thread when it does not run yet.
    void attachWorker(AccountWorker& worker);
    void detachWorker(AccountWorker& worker);
    // False, with the job left out, when the queue is full or the worker is not attached.
    bool submit(AutotradeBuildJob job);

    std::uint64_t submitted() const noexcept { return submitted_.load(); }
    std::uint64_t finished() const noexcept { return finished_.load(); }

    void setDeliverForTest(Deliver deliver);
    void setBuildForTest(Build build);

private:
    void run();
    void finish(const AutotradeBuildJob& job, std::unique_ptr<AutoTradeBarSeries> series);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<AutotradeBuildJob> queue_;
    std::unordered_map<AccountWorker*, std::uint64_t> attached_;
    std::uint64_t nextToken_ = 1;
    std::mutex deliverMutex_;  // held while a result is handed over; detach waits for it
    std::atomic<bool> running_{false};
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::uint64_t> submitted_{0};
    std::atomic<std::uint64_t> finished_{0};
    Deliver deliver_;
    Build build_;
};

// Makes the back end's shut-down join the service before its workers go.
void installAutotradeBuildServiceShutdown();

// The default job body: the best-effort download of day bars and 1-minute (period 6 or more) or
// 5-second bars, then buildAutoTradeSeries.
std::unique_ptr<AutoTradeBarSeries> buildAutotradeJobSeries(const AutotradeBuildJob& job);

}  // namespace tillerbay
