// Posted messages per second from 4 threads to the UI thread, and the cost of routing one mouse
// move through 3 levels of child windows (hit test, WM_SETCURSOR, WM_MOUSEMOVE), offscreen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

using namespace platform::ui;

// Drives windows that count the messages reaching them, either posted by worker threads or sent as
// synthetic mouse moves to nested children. start() must run before a window is created, because
// it registers the class name they use. The counters are plain integers, so windowProc has to run
// on the thread that reads them.
class Counter : public Window {
public:
    long long moves = 0, posts = 0;
    LRESULT windowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_MOUSEMOVE) ++moves;
        if (m == WM_APP + 1) ++posts;
        return defWindowProc(m, w, l);
    }
};

void start() {
    platform::ui::testing::StartOffscreen();
    // The static initialiser registers the class once, however many benchmarks call start().
    static bool registered = RegisterClass(WNDCLASS{"KsBench", 0, nullptr, nullptr});
    (void)registered;
}

void PostFromFourThreads(benchmark::State& state) {
    start();
    Counter w;
    w.create("KsBench", u"", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 100, 100}, nullptr);
    constexpr int kThreads = 4, kEach = 10000;
    for (auto _ : state) {
        // posts keeps growing across iterations, so the goal is relative: 40,000 in the first
        // iteration, 80,000 in the second.
        const long long target = w.posts + kThreads * kEach;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([h = w.hwnd()] {
                for (int i = 0; i < kEach; ++i) PostMessage(h, WM_APP + 1, static_cast<WPARAM>(i), 0);
            });
        while (w.posts < target) PumpMessageTimeout(1);
        // Joined only after pumping has reached the target, so messages are consumed while the
        // threads still post.
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kThreads * kEach);
}
BENCHMARK(PostFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void MouseMoveThroughThreeLevels(benchmark::State& state) {
    start();
    Counter frame;
    frame.create("KsBench", u"", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 400, 400}, nullptr);
    std::vector<std::unique_ptr<Counter>> levels;
    HWND parent = frame.hwnd();
    for (int i = 0; i < 3; ++i) {
        levels.push_back(std::make_unique<Counter>());
        // Siblings beside each level make the hit test walk more than one child.
        for (int s = 0; s < 4; ++s) {
            auto sib = std::make_unique<Counter>();
            sib->create("KsBench", u"", WS_CHILD | WS_VISIBLE, 0, RECT{300 - i * 90, s * 20, 340 - i * 90, s * 20 + 10}, parent);
            levels.push_back(std::move(sib));
        }
        // The level was pushed before its four siblings, so it sits five from the end: index 0,
        // then 5, then 10.
        Counter& c = *levels[levels.size() - 5];
        c.create("KsBench", u"", WS_CHILD | WS_VISIBLE, 0, RECT{10, 10, 260 - i * 60, 260 - i * 60}, parent);
        parent = c.hwnd();
    }
    Counter* deepest = levels[levels.size() - 5].get();
    int x = 0;
    for (auto _ : state) {
        // The x offset cycles through 0 to 7, so successive moves differ. Three nested offsets of
        // 10 turn frame point (40, 40) into (10, 10) in the deepest child.
        platform::ui::testing::MouseMove(POINT{40 + (x & 7), 40});
        ++x;
    }
    benchmark::DoNotOptimize(deepest->moves);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MouseMoveThroughThreeLevels)->Unit(benchmark::kMicrosecond);

}  // namespace
