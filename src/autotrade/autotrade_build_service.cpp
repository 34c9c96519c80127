/*
 * Runs queued bar-series builds on one background thread and hands each result to the account
 * worker that asked for it. submit stamps a job with its worker's current token and queues it; run
 * takes the jobs one by one and builds outside the lock, and finish compares the token again
 * before it delivers. mutex_ guards the queue, the attached map, the stop flag and the two
 * replaceable functions. deliverMutex_ covers the hand-over and is taken before mutex_ where both
 * are held, so code holding mutex_ must not wait for it.
 */
#include "autotrade/autotrade_build_service.h"

#include <cstdio>
#include <cstring>

#include "autotrade/auto_trade_series_builder.h"
#include "backend/backend_bootstrap.h"
#include "core/trace_print_utf8.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_series_source.h"
#include "shared/runtime/account_worker.h"

namespace tillerbay {

std::unique_ptr<AutoTradeBarSeries> buildAutotradeJobSeries(const AutotradeBuildJob& job) {
    const int kind = seriesContractKind(job.exchangeKind);
    if (kind != 0) {
        // An exception from the download ends here, so the build below still runs on the bars
        // already on disk.
        try {
            if (const auto source = autoTradeSeriesSource()) {
                source->downloadBars(job.contract, kind, 16);
                source->downloadBars(job.contract, kind, job.periodType >= 6 ? 6 : 2);
            }
        } catch (...) {
            TracePrintUtf8("AutotradeBuildService: 下载失败(尽力而为, 继续用本地磁盘数据), contract=%s\n", job.contract);
        }
    }
    return buildAutoTradeSeries(job.contract, job.periodType, job.exchangeKind, job.beginDate, job.endDate);
}

void installAutotradeBuildServiceShutdown() {
    setBeforeWorkersStopStep([] { AutotradeBuildService::instance().stop(); });
}

AutotradeBuildService& AutotradeBuildService::instance() {
    static AutotradeBuildService service;
    return service;
}

AutotradeBuildService::AutotradeBuildService()
    : deliver_([](AccountWorker& worker, const InboundEvent& event) { return worker.postInboundEvent(event, true); }),
      build_(&buildAutotradeJobSeries) {}

AutotradeBuildService::~AutotradeBuildService() { stop(); }

void AutotradeBuildService::setDeliverForTest(Deliver deliver) {
    std::lock_guard<std::mutex> lock(mutex_);
    deliver_ = std::move(deliver);
}

void AutotradeBuildService::setBuildForTest(Build build) {
    std::lock_guard<std::mutex> lock(mutex_);
    build_ = std::move(build);
}

void AutotradeBuildService::start() {
    bool expected = false;
    // One caller alone wins the change from false to true; a second one assigning to a joinable
    // thread_ would terminate the process.
    if (!running_.compare_exchange_strong(expected, true)) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void AutotradeBuildService::stop() {
    bool expected = true;
    if (!running_.compare_exchange_strong(expected, false)) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under mutex_, so run cannot test its wait condition, miss the change and then sleep
        // through the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, hence the id check. The join lasts until run has worked off the
    // queue.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

void AutotradeBuildService::attachWorker(AccountWorker& worker) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Attaching again replaces the token: a job stamped 3 no longer matches once the same
        // address is attached as 4.
        attached_[&worker] = nextToken_++;
    }
    start();
}

void AutotradeBuildService::detachWorker(AccountWorker& worker) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        attached_.erase(&worker);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->worker == &worker) {
                it = queue_.erase(it);
                // Dropped jobs count as finished, which keeps the count comparable with
                // submitted().
                finished_.fetch_add(1);
            } else {
                ++it;
            }
        }
    }
    // A result being handed to this worker right now is through once the hand-over lock is free.
    std::lock_guard<std::mutex> wait(deliverMutex_);
}

bool AutotradeBuildService::submit(AutotradeBuildJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= kQueueCapacity) return false;
        if (job.worker != nullptr) {
            const auto it = attached_.find(job.worker);
            if (it == attached_.end()) return false;
            job.token = it->second;
        }
        // Terminates a text that fills the array, so that it can be read as a C string.
        job.contract[sizeof job.contract - 1] = '\0';
        queue_.push_back(job);
        submitted_.fetch_add(1);
    }
    wake_.notify_one();
    return true;
}

void AutotradeBuildService::finish(const AutotradeBuildJob& job, std::unique_ptr<AutoTradeBarSeries> series) {
    if (job.worker == nullptr) return;
    // Held from the token check until deliver returns. Without it a detach could complete in
    // between and the worker go away while it is being posted to.
    std::lock_guard<std::mutex> handOver(deliverMutex_);
    Deliver deliver;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = attached_.find(job.worker);
        if (it == attached_.end() || it->second != job.token) return;  // gone or replaced: destroyed
        // Copied so that the delivery runs without mutex_ and does not hold up submit.
        deliver = deliver_;
    }
    InboundEvent event{};
    event.type = kInboundAutotradeBuilt;
    event.identity = static_cast<int32_t>(job.worker->identity());
    event.handleOrId = static_cast<uint64_t>(job.autotradeId);
    // A failed build is delivered too, with flag 0 and a null payload.
    event.flagOrPrice = series ? 1 : 0;
    event.payload = reinterpret_cast<uintptr_t>(series.get());
    // Ownership passes only when the worker took the event; otherwise the unique_ptr destroys the
    // series on return.
    if (deliver(*job.worker, event)) {
        series.release();
        return;
    }
    TracePrintUtf8("AutotradeBuildService: AutotradeBuildOne 投递失败(队列满), autotradeId=%lld, 丢弃成品\n",
                   static_cast<long long>(job.autotradeId));
}

void AutotradeBuildService::run() {
    for (;;) {
        AutotradeBuildJob job;
        Build build;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            // Waking with an empty queue means stopping; jobs still queued at stop are built
            // first.
            if (queue_.empty()) break;
            job = queue_.front();
            queue_.pop_front();
            build = build_;
        }
        std::unique_ptr<AutoTradeBarSeries> series;
        // An exception leaving the thread function would terminate the process, so it becomes a
        // null series.
        try {
            series = build(job);
        } catch (...) {
            series = nullptr;
        }
        finish(job, std::move(series));
        finished_.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

}  // namespace tillerbay
