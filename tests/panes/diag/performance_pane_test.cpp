// The performance test pane: its button layout by width, the probe result lines, the counting
// worker probe, and the pane built by its type (not dockable, never in layouts, clicks on its buttons).

#include <gtest/gtest.h>

#include <string>

#include "docking_fixture.h"

#include "panes/diag/performance_pane.h"
#include "platform/ui/window.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::diag;

TEST(PerformancePaneLayout, WrapsButtonsByWidth) {
    const auto wide = layoutPerformanceButtons(1200);
    EXPECT_EQ(wide[kSpsc].left, 350);
    EXPECT_EQ(wide[kSpsc].top, 10);
    EXPECT_EQ(wide[kPoolBench].left, 490);  // 10 right of the previous one, same row
    EXPECT_EQ(wide[kAsyncDb].top, 10);
    const auto narrow = layoutPerformanceButtons(480);
    EXPECT_EQ(narrow[kSpsc].left, 10);
    EXPECT_EQ(narrow[kSpsc].top, 52);
    EXPECT_EQ(narrow[kSpsc].right, 140);
    EXPECT_EQ(narrow[kSpsc].bottom, 84);
    EXPECT_EQ(narrow[kPoolBench].left, 150);
    EXPECT_EQ(narrow[kPoolBench].top, 52);
    // 480 − 10 < 290 + 140: a new row 42 lower
    EXPECT_EQ(narrow[kWorkerBench].left, 290);
    EXPECT_EQ(narrow[kPoolStatus].left, 10);
    EXPECT_EQ(narrow[kPoolStatus].top, 94);
}

TEST(PerformancePaneNotices, FormatsResultsAndAZeroDuration) {
    EXPECT_EQ(ringBenchmarkNotice(10, 8, 2, 2.0),
              "[SPSC\xBB\xF9\xD7\xBC] produced=10 consumed=8 dropped=2 duration=2.000s throughput=4 tick/s");
    EXPECT_NE(ringBenchmarkNotice(1, 1, 0, 0.0).find("throughput=0 tick/s"), std::string::npos);
    EXPECT_NE(poolBenchmarkNotice(4, 3, 2, 2048, false, 1.0).find("peak=2 final_cap=2048 cap_grew=NO(OK) rate=4 "),
              std::string::npos);
    EXPECT_NE(poolBenchmarkNotice(4, 3, 2, 2048, true, 0.0).find("cap_grew=YES(BAD) rate=0 "), std::string::npos);
    WorkerBenchmarkResult r{6, 6, 1, 3.0};
    EXPECT_NE(workerBenchmarkNotice(r).find("produced=6 consumed=6 dropped=1 duration=3.000s throughput=2"),
              std::string::npos);
    const auto writers = asyncWriterNotices();
    ASSERT_EQ(writers.size(), 2u);
    EXPECT_NE(writers[0].find("[AsyncDB"), std::string::npos);
    EXPECT_NE(writers[1].find("-UI]"), std::string::npos);
}

TEST(PerformancePaneWorker, ProbeCountsWhatItPosted) {
    const WorkerBenchmarkResult none = runWorkerBenchmark(0.0);
    EXPECT_EQ(none.produced + none.consumed + none.dropped, 0u);
    EXPECT_EQ(runWorkerBenchmark(-1.0).produced, 0u);
    const WorkerBenchmarkResult r = runWorkerBenchmark(0.02);
    EXPECT_GT(r.produced + r.dropped, 0u);
    EXPECT_EQ((r.produced + r.dropped) % 16, 0u);  // whole batches between clock reads
    EXPECT_LE(r.consumed, r.produced);
    EXPECT_GT(r.seconds, 0.0);
}

class PerformancePaneTest : public DockingTest {};

TEST_F(PerformancePaneTest, IsBuiltByItsTypeAndTakesClicks) {
    registerPerformancePaneType();
    auto& host = top(RECT{0, 0, 600, 400});
    auto* p = static_cast<CDockingPerformanceTestWnd*>(
        createPaneByType(kPerformancePaneType, u"Perf", 1050, host.hwnd()));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->className(), "CDockingPerformanceTestWnd");
    EXPECT_FALSE(p->saveInLayout());
    EXPECT_FALSE(p->dockable());
    MoveWindow(p->hwnd(), 0, 0, 480, 300, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    EXPECT_EQ(p->buttons()[kSpsc].top, 52);  // laid out by the paint at this width
    p->click(5, 5);                          // on no button: nothing happens
    p->click(250, 20);                       // the count button shows the thread count
    EXPECT_EQ(p->threadCount(), 1);
    EXPECT_TRUE(p->diagnostics().empty());   // no client proxy: nothing fetched
    p->destroyWindow();
}

}  // namespace
