#pragma once
// The performance test pane (pane type 50): buttons that run two-second probes of the trading path's
// building blocks on front-end jobs (tick ring, pool with index, counting account worker), show the
// engine diagnostics and the two asynchronous database writers' counters. Results go out as notices
// (message 0xC00) to the main window. The engine diagnostics are fetched on a job into a cache the
// paint reads; no command is sent from a paint. Floats alone, never saved in layouts. UI thread,
// except the jobs.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ui/docking/docking_pane_base.h"

namespace panes::diag {

constexpr int kPerformancePaneType = 50;
constexpr double kProbeSeconds = 2.0;

enum PerfButton { kStart, kStop, kCount, kSpsc, kPoolBench, kWorkerBench, kPoolStatus, kAsyncDb, kPerfButtonCount };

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

class CDockingPerformanceTestWnd : public ui::docking::CDockingWndZRBase {
public:
    CDockingPerformanceTestWnd();
    ~CDockingPerformanceTestWnd() override;

    const char* className() const override { return "CDockingPerformanceTestWnd"; }
    bool saveInLayout() override { return false; }
    void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

    // Runs the actions of every button holding the point (client coordinates).
    void click(int x, int y);
    std::vector<std::string> diagnostics() const;
    const std::array<platform::ui::RECT, kPerfButtonCount>& buttons() const { return buttons_; }
    int threadCount() const { return threadCount_; }

private:
    void runAction(int button);
    void refreshDiagnostics();

    int threadCount_ = 1;
    std::array<platform::ui::RECT, kPerfButtonCount> buttons_{};
    mutable std::mutex diagMutex_;
    std::vector<std::string> diagnostics_;
};

// Registers pane type 50 (not dockable) with the pane type registry.
void registerPerformancePaneType();

}  // namespace panes::diag
