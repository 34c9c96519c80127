#pragma once
// The performance test pane (pane type 50): buttons that run two-second probes of the trading path's
// building blocks on front-end jobs (tick ring, pool with index, counting account worker), show the
// engine diagnostics, the two asynchronous database writers' counters and the chart compositor's
// batch-rendering statistics, switch batch rendering, and run a load test: up to 100 threads, each
// driving one running strategy of a simulated (paper CTP) account with a position command every
// second, shown as a counter tile per thread. Results go out as notices (message 0xC00) to the main
// window. Each paint asks the back end for the engine diagnostics of the first logged-in account and
// draws its answer. Floats alone, never saved in layouts. UI thread, except the jobs and the load threads
// (which touch only their own atomic counter, the stop flag and the client proxy).

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "shared/strategy_model/future_strategy.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::diag {

constexpr int kPerformancePaneType = 50;
constexpr double kProbeSeconds = 2.0;

constexpr int kMaxLoadThreads = 100;
// Sent by the main frame with a strategy id as heap text (malloc); the receiver frees it.
constexpr platform::ui::UINT kStrategyChangedMessage = 0xB00;

enum PerfButton {
    kStart,
    kStop,
    kCount,
    kSpsc,
    kPoolBench,
    kWorkerBench,
    kPoolStatus,
    kAsyncDb,
    kBatchStats,
    kBatchToggle,
    kPerfButtonCount
};

// The button rectangles for a client width: the first row fixed, the SPSC button on the first row
// when the width is at least 490, each further button 130 × 32 wrapping to a new row 42 lower.
std::array<platform::ui::RECT, kPerfButtonCount> layoutPerformanceButtons(int clientWidth);

struct WorkerBenchmarkResult {
    uint64_t produced = 0;
    uint64_t consumed = 0;
    uint64_t dropped = 0;
    double seconds = 0.0;
};
// Posts tick descriptors to a counting worker for `seconds`, reading the clock every 16 posts, then
// gives its run loop 100 ms to drain and stops it. All zero when seconds <= 0.
WorkerBenchmarkResult runWorkerBenchmark(double seconds);

// The result lines of the probes (GBK).
std::string ringBenchmarkNotice(uint64_t produced, uint64_t consumed, uint64_t dropped, double seconds);
std::string poolBenchmarkNotice(uint64_t allocated, uint64_t freed, size_t peak, size_t finalCapacity,
                                bool capacityGrew, double seconds);
std::string workerBenchmarkNotice(const WorkerBenchmarkResult& r);
// The two writers' lines of the database-writer button.
std::vector<std::string> asyncWriterNotices();

// One load-test thread's counter: written by its thread only, read by the paint.
struct ThreadCounter {
    std::atomic<int32_t> count{0};
    int32_t threadIndex = 0;
    std::atomic<int32_t> iterations{0};
};

// The position command a load-test step sends: open on a flat strategy, else increase while the
// direction is +1 and decrease while it is -1.
enum class LoadTestCommand { kOpen, kIncrease, kDecrease };
LoadTestCommand loadTestCommandFor(int32_t position, int direction);
// The direction after an iteration: it turns whenever the iteration count is a multiple of 10.
int loadTestDirectionAfter(int direction, int32_t iterations);

// The load test's strategies: the running ones (status 1) of the client strategy map whose account is
// a simulated (paper CTP) one, in ascending sequence order.
std::vector<std::shared_ptr<FutureStrategy>> loadTestStrategies();

class CDockingPerformanceTestWnd : public ui::docking::CDockingWndZRBase {
public:
    CDockingPerformanceTestWnd();
    ~CDockingPerformanceTestWnd() override;

    const char* className() const override { return "CDockingPerformanceTestWnd"; }
    bool saveInLayout() override { return false; }
    // Stops and joins the load threads.
    bool mayClose() override;
    void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

    // Runs the actions of every button holding the point (client coordinates).
    void click(int x, int y);
    // The engine diagnostics' lines the last paint drew.
    std::vector<std::string> diagnostics() const;
    const std::array<platform::ui::RECT, kPerfButtonCount>& buttons() const { return buttons_; }
    int threadCount() const { return threadCount_; }
    void setThreadCount(int n) { threadCount_ = n; }

    // Start: refused (false) while threads of a run are still working, without the client proxy or a
    // logged-in account, or with no running strategy of a simulated account.
    bool startLoadTest();
    // Starts min(thread count, strategies) threads on the strategies given; false while a run works.
    bool startLoadTestOn(const std::vector<std::shared_ptr<FutureStrategy>>& strategies);
    // Stop: raises the stop flag and joins every thread.
    void stopLoadTest();
    bool loadTestRunning() const { return runningThreads_.load() > 0; }
    int counterCount() const { return counterCount_; }
    const ThreadCounter& counter(int i) const { return counters_[static_cast<size_t>(i)]; }
    const platform::ui::RECT& tileArea() const { return tileArea_; }

    // Where a load-test step's command goes (default: the client proxy), and the pause between steps.
    std::function<void(const FutureStrategy&, LoadTestCommand, int direction)> loadTestSink;
    int loadTestPeriodMs = 1000;

private:
    void runAction(int button);
    void refreshDiagnostics();
    void loadTestBody(int index, int64_t strategyId, ThreadCounter* counter, platform::ui::HWND pane);
    void loadTestStep(int64_t strategyId, int direction);
    void joinLoadThreads();
    void paintButton(platform::gfx::DC& dc, int i, const std::string& label, bool hot);
    void paintTiles(platform::gfx::DC& dc, const platform::ui::RECT& client, int y);

    int threadCount_ = 1;
    std::vector<std::shared_ptr<FutureStrategy>> strategies_;
    std::vector<std::thread> workers_;
    std::unique_ptr<ThreadCounter[]> counters_;
    int counterCount_ = 0;
    std::atomic<int> runningThreads_{0};
    std::atomic<bool> loadTestStop_{false};
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    platform::ui::RECT tileArea_{0, 0, 0, 0};
    std::array<platform::ui::RECT, kPerfButtonCount> buttons_{};
    std::vector<std::string> diagnostics_;  // what the last paint fetched
};

// Registers pane type 50 (not dockable) with the pane type registry.
void registerPerformancePaneType();

}  // namespace panes::diag
