// The query and the library tasks answer the pane only by posted messages: the pane's window gets
// its progress and results, and a payload whose window is gone is freed (the leak check of the
// sanitized build would fail otherwise).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/code_page.h"
#include "formula/pattern/pattern_query.h"
#include "formula/pattern/pattern_tasks.h"
#include "pattern_scratch.h"
#include "platform/ui/ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using namespace tillerbay;

class PatternTasksPosts : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = patternScratchFolder("posts");
        klineRoot = std::make_unique<ScopedKlineRoot>(root.string());
        setPatternDataRoot(root.string());
        registerPatternQueryReleaser();
        registerPatternTaskReleasers();
    }
    void TearDown() override {
        setPatternDataRoot("");
        UiTest::TearDown();
    }

    std::filesystem::path root;
    std::unique_ptr<ScopedKlineRoot> klineRoot;
};

// The cache keeps the series it served in memory by contract whatever its root, so the contract
// here is one no other test caches.

}  // namespace

TEST_F(PatternTasksPosts, ResultsReachThePaneAndUndeliveredOnesAreFreed) {
    Recorder& pane = top(RECT{0, 0, 60, 40});
    std::unique_ptr<PatternQueryResult> query;
    std::unique_ptr<LibraryTaskResult> task;
    pane.handler = [&](UINT m, WPARAM, LPARAM l, LRESULT&) {
        if (m == kPatternQueryMessage) query.reset(reinterpret_cast<PatternQueryResult*>(l));
        if (m == kPatternTaskResultMessage) task.reset(reinterpret_cast<LibraryTaskResult*>(l));
        return m == kPatternQueryMessage || m == kPatternTaskResultMessage;
    };
    const HWND h = pane.hwnd();
    std::thread job([h] {
        runPatternQuery(h, "rb2497", "rb", 0.0, 5, 30, 0);
        runPatternLibraryTask(h, kPatternTaskStatistics, "rb", {}, 0.0);
    });
    job.join();
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return query && task; }));
    EXPECT_EQ(query->contract, "rb2497");
    EXPECT_EQ(query->layers[1].text, utf8ToAcpString("1分: 无数据(先在历史数据页下载)"));
    EXPECT_EQ(task->message, utf8ToAcpString("统计已刷新"));
    EXPECT_EQ(task->statusLines.size(), 4u);

    // Posted while the window lived, dispatched after it died; then posted to the dead window.
    runPatternQuery(h, "rb2497", "rb", 0.0, 5, 30, 0);
    runPatternLibraryTask(h, kPatternTaskScan, "rb", {"rb2497"}, 0.0);
    DestroyWindow(h);
    platform::ui::testing::PumpFor(1);
    runPatternQuery(h, "rb2497", "rb", 0.0, 5, 30, 0);
    runPatternLibraryTask(h, kPatternTaskStatistics, "rb", {"rb2497"}, 0.0);
}

}  // namespace kestrune_ui_test
