// The quadrant job answers the pane only by a posted message: the pane's window gets the result, and a
// result whose window is gone is freed (the leak check of the sanitized build would fail otherwise).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "formula/quadrant/rotation_job.h"
#include "platform/ui/ui_fixture.h"

namespace kestrune_ui_test {

using namespace tillerbay;

namespace {
class QuadrantPanePosts : public UiTest {};
}  // namespace

TEST_F(QuadrantPanePosts, TheResultReachesThePaneAndAnUndeliveredOneIsFreed) {
    registerRrgResultReleaser();
    Recorder& pane = top(RECT{0, 0, 60, 40});
    std::unique_ptr<RrgResult> result;
    pane.handler = [&](UINT m, WPARAM, LPARAM l, LRESULT&) {
        if (m != kRrgResultMessage) return false;
        result.reset(reinterpret_cast<RrgResult*>(l));
        return true;
    };
    const HWND h = pane.hwnd();
    std::thread job([h] { runRrgJob(h, "nobody"); });
    job.join();
    ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return result != nullptr; }));
    EXPECT_EQ(result->message, "自选列表查询失败");  // no client proxy in this test

    // Posted while the window lived, dispatched after it died; then posted to the dead window.
    runRrgJob(h, "nobody");
    DestroyWindow(h);
    platform::ui::testing::PumpFor(1);
    runRrgJob(h, "nobody");
}

}  // namespace kestrune_ui_test
