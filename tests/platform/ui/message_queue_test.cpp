/*
 * Drives the message queue of the UI thread: posts and sends from other threads, pre-translation,
 * the current message, timers, and nested loops with quit. Each test installs handlers on Recorder
 * windows, queues work, then pumps with PumpUntil or runs a loop itself, because posted messages
 * reach a handler while the UI thread is pumping. Handlers run on that thread, so plain locals are
 * enough for what they alone touch; values that a worker thread also reads or writes are atomic,
 * or read after the join. Handlers and hooks capture locals by reference, so no message may reach
 * them after the test body has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using QueueTest = UiTest;

TEST_F(QueueTest, PostsFromFourThreadsAreHandledOnTheUiThreadInOrderPerThread) {
    // The thread number goes in the upper bits of wParam and the post's number in the low 16, so
    // thread 2's post 5 arrives as 0x20005. Order is checked per thread, because posts of
    // different threads may interleave freely.
    Recorder& w = top(RECT{0, 0, 50, 50});
    constexpr int kThreads = 4, kPosts = 250;
    std::vector<int> nextSeq(kThreads, 0);
    int handled = 0;
    bool allOnUi = true, inOrder = true;
    w.handler = [&](UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m != WM_APP + 5) return false;
        allOnUi = allOnUi && IsUiThread();
        int t = static_cast<int>(wp >> 16), seq = static_cast<int>(wp & 0xFFFF);
        // One lost, doubled or overtaking post breaks the match with the next expected number and
        // leaves inOrder false for good.
        inOrder = inOrder && seq == nextSeq[static_cast<size_t>(t)];
        nextSeq[static_cast<size_t>(t)] = seq + 1;
        ++handled;
        return true;
    };
    std::vector<std::thread> threads;
    std::atomic<bool> allPosted{true};
    const HWND h = w.hwnd();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            EXPECT_FALSE(IsUiThread());
            for (int i = 0; i < kPosts; ++i)
                if (!PostMessage(h, WM_APP + 5, static_cast<WPARAM>(t) << 16 | static_cast<WPARAM>(i), 0)) allPosted = false;
        });
    // Joining before pumping means all 1000 posts have to fit in the queue with nobody taking them
    // out; a post that waited for the UI thread would hang here.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(allPosted);
    EXPECT_TRUE(uit::PumpUntil([&] { return handled == kThreads * kPosts; }));
    EXPECT_TRUE(allOnUi);
    EXPECT_TRUE(inOrder);
}

std::atomic<int> g_released{0};
// Takes ownership of the string whose address was posted as the LPARAM and frees it, in place of
// the handler that will not run.
void releaseNotice(WPARAM, LPARAM l) {
    delete reinterpret_cast<std::string*>(l);
    ++g_released;
}

TEST_F(QueueTest, PostsToADeadWindowFailAndPayloadsOfWindowsThatDiedFirstAreReleased) {
    SetPostedPayloadReleaser(0xC00, &releaseNotice);
    Recorder& w = top(RECT{0, 0, 50, 50});
    const HWND h = w.hwnd();
    // The string is handed over with the post. The window is destroyed before anything is pumped,
    // so the message is still queued when its target dies.
    ASSERT_TRUE(PostMessage(h, 0xC00, 0, reinterpret_cast<LPARAM>(new std::string("notice"))));
    ASSERT_TRUE(PostMessage(h, 0xC01, 0, 0));  // no releaser: simply dropped
    DestroyWindow(h);
    EXPECT_FALSE(PostMessage(h, 0xC00, 0, 0));
    // The payload is released exactly once, and the window's own count for the message stays 0, so
    // it was not delivered on the way.
    EXPECT_TRUE(uit::PumpUntil([] { return g_released == 1; }));
    EXPECT_EQ(w.count(0xC00), 0);
    SetPostedPayloadReleaser(0xC00, nullptr);
}

TEST_F(QueueTest, SendMessageFromAnotherThreadWaitsForTheAnswer) {
    Recorder& w = top(RECT{0, 0, 50, 50});
    w.handler = [](UINT m, WPARAM wp, LPARAM, LRESULT& r) {
        if (m != WM_USER + 9) return false;
        // The answer shows where the handler ran: twice wParam on the UI thread, -1 on another.
        r = IsUiThread() ? static_cast<LRESULT>(wp * 2) : -1;
        return true;
    };
    EXPECT_EQ(SendMessage(w.hwnd(), WM_USER + 9, 4, 0), 8);  // on the UI thread: direct
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    const HWND h = w.hwnd();
    std::thread t([&] {
        answer = SendMessage(h, WM_USER + 9, 21, 0);
        done = true;
    });
    // The UI thread has to pump while the other thread waits in SendMessage. Joining first would
    // deadlock, each thread waiting for the other.
    EXPECT_TRUE(uit::PumpUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(answer.load(), 42);
}

// Another thread posts, asks for a repaint and sends while the UI thread runs: only the hand-off
// orders what each carries with the code that reads it there.
TEST_F(QueueTest, SharedDataWhatAnotherThreadHandsOverArrivesWhole) {
    Recorder& w = top(RECT{0, 0, 50, 50});
    std::atomic<int> handled{0};
    std::vector<WPARAM> posted;  // UI thread only
    w.handler = [&](UINT m, WPARAM wp, LPARAM l, LRESULT& r) {
        if (m == WM_APP + 7) {
            // The sum proves that both parameters arrived together: post k carries k and 1000, so
            // k = 7 is stored as 1007. The vector is filled before the atomic count goes up.
            posted.push_back(wp + static_cast<WPARAM>(l));
            ++handled;
            return true;
        }
        if (m == WM_USER + 11) {
            r = static_cast<LRESULT>(wp) + 1;
            return true;
        }
        return false;
    };
    const HWND h = w.hwnd();
    // The paints counted so far are the baseline, so the wait below needs a further one.
    const int paintsBefore = w.count(WM_PAINT);
    constexpr int kPosts = 10000, kBurst = 50;
    std::atomic<bool> invalidated{false};
    std::atomic<LRESULT> sent{0};
    std::thread other([&] {
        // In bursts, each handled before the next: later posts of a burst find the UI thread awake.
        for (int i = 0; i < kPosts; i += kBurst) {
            for (int k = i; k < i + kBurst; ++k) EXPECT_TRUE(PostMessage(h, WM_APP + 7, static_cast<WPARAM>(k), 1000));
            while (handled.load() < i + kBurst) std::this_thread::yield();
        }
        const RECT part{2, 2, 20, 20};
        invalidated = InvalidateRect(h, &part, false);
        sent = SendMessage(h, WM_USER + 11, 41, 0);
    });
    // The send's answer and the repaint may come in either order, so both are waited for. 0 can
    // stand for no answer yet because the real one is 41 + 1 = 42.
    EXPECT_TRUE(uit::PumpUntil([&] { return sent.load() != 0 && w.count(WM_PAINT) > paintsBefore; }, 30000));
    other.join();
    std::vector<WPARAM> expected;
    for (int i = 0; i < kPosts; ++i) expected.push_back(static_cast<WPARAM>(1000 + i));
    EXPECT_EQ(posted, expected);
    EXPECT_TRUE(invalidated.load());
    EXPECT_EQ(sent.load(), 42);
}

// Returning true from a pre-translation step swallows the message, and the steps after it are not
// asked. The wParam picks the step that stops it: 1 the pane, 2 the frame, 3 the application hook,
// while 4 passes all three and is dispatched.
TEST_F(QueueTest, PreTranslationWalksFromTheTargetToTheRootThenTheApplicationHook) {
    Recorder& frame = top(RECT{0, 0, 100, 100});
    Recorder& pane = child(frame.hwnd(), RECT{0, 0, 50, 50});
    std::vector<std::string> order;
    pane.preTranslate = [&](MSG& m) {
        order.push_back("pane");
        return m.wParam == 1;
    };
    frame.preTranslate = [&](MSG& m) {
        order.push_back("frame");
        return m.wParam == 2;
    };
    SetAppPreTranslateHook([&](MSG& m) {
        order.push_back("app");
        return m.wParam == 3;
    });
    for (WPARAM w : {1, 2, 3, 4}) PostMessage(pane.hwnd(), WM_USER + 3, w, 0);
    // The number is copied during the handler because CurrentMessage is null again once the pump
    // has returned.
    const MSG* during = nullptr;
    UINT duringMessage = 0;
    pane.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER + 3) {
            during = CurrentMessage();
            duringMessage = during ? during->message : 0;
        }
        return false;
    };
    // The four messages leave 1 + 2 + 3 + 3 = 9 entries, and just the fourth reaches the pane's
    // handler.
    EXPECT_TRUE(uit::PumpUntil([&] { return pane.count(WM_USER + 3) == 1 && order.size() >= 9; }));
    // The hook is application-wide and captures this test's local vector, so it has to be removed
    // before the test ends.
    SetAppPreTranslateHook(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"pane", "pane", "frame", "pane", "frame", "app", "pane", "frame", "app"}));
    EXPECT_EQ(pane.last(WM_USER + 3)->wParam, 4u);
    EXPECT_EQ(duringMessage, WM_USER + 3);
    EXPECT_EQ(CurrentMessage(), nullptr);
    // Sent messages are not pre-translated.
    order.clear();
    // With wParam 1 the pane would have swallowed this message had it been posted.
    SendMessage(pane.hwnd(), WM_USER + 3, 1, 0);
    EXPECT_TRUE(order.empty());
}

TEST_F(QueueTest, EveryMessageAProcedureHandlesIsCurrentWhileItDoesSentAndPaintsIncluded) {
    Recorder& a = top(RECT{0, 0, 100, 100});
    Recorder& b = top(RECT{200, 0, 300, 100});
    struct Current {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        DWORD time;
    };
    std::vector<Current> inB;
    // Copies the fields while the message is current. With no current message it adds a zeroed
    // entry, so the vector still grows and the comparison fails on the window.
    auto note = [](std::vector<Current>& into) {
        const MSG* m = CurrentMessage();
        into.push_back(m ? Current{m->hwnd, m->message, m->wParam, m->time} : Current{nullptr, 0, 0, 0});
    };
    b.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER + 5 || m == WM_PAINT) note(inB);
        return false;
    };
    std::vector<Current> inA;
    // One queued message nests two more: the send runs b's handler at once, and UpdateWindow
    // paints b before returning. Noting before and after shows that a's message is restored when
    // they finish.
    a.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 4) return false;
        note(inA);
        SendMessage(b.hwnd(), WM_USER + 5, 7, 0);
        InvalidateRect(b.hwnd(), nullptr, false);
        UpdateWindow(b.hwnd());
        note(inA);
        return true;
    };
    PostMessage(a.hwnd(), WM_USER + 4, 0, 0);
    ASSERT_TRUE(uit::PumpUntil([&] { return inA.size() == 2; }));
    ASSERT_GE(inB.size(), 2u);
    EXPECT_EQ(inB[0].hwnd, b.hwnd());
    EXPECT_EQ(inB[0].message, WM_USER + 5u);
    EXPECT_EQ(inB[0].wParam, 7u);
    EXPECT_EQ(inB[0].time, inA[0].time) << "a sent message keeps the time of the queued one";
    EXPECT_EQ(inB[1].hwnd, b.hwnd()) << "a paint asked for inside another window's message is its own";
    EXPECT_EQ(inB[1].message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(inA[1].hwnd, a.hwnd()) << "the sender's message again after the send and the paint";
    EXPECT_EQ(inA[1].message, WM_USER + 4u);
    EXPECT_EQ(CurrentMessage(), nullptr);
    inB.clear();
    // The same send and paint from outside the pump, where no outer message exists: each must be
    // current for its handler and leave null behind.
    SendMessage(b.hwnd(), WM_USER + 5, 8, 0);
    InvalidateRect(b.hwnd(), nullptr, false);
    UpdateWindow(b.hwnd());
    ASSERT_GE(inB.size(), 2u);
    EXPECT_EQ(inB[0].hwnd, b.hwnd()) << "sent with no message handled";
    EXPECT_EQ(inB[1].message, static_cast<UINT>(WM_PAINT)) << "painted with no message handled";
    EXPECT_EQ(CurrentMessage(), nullptr);
}

TEST_F(QueueTest, TimersTickAtTheirRateAreReplacedByIdAndEndWithTheWindow) {
    Recorder& w = top(RECT{0, 0, 50, 50});
    // Id 0 is refused and answers 0; a nonzero id is answered with itself.
    EXPECT_EQ(SetTimer(w.hwnd(), 0, 16), 0u);
    EXPECT_EQ(SetTimer(w.hwnd(), 1, 16), 1u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(uit::PumpUntil([&] { return w.count(WM_TIMER) >= 10; }));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Ten ticks at 16 ms take 160 ms; 20 ms are allowed for early firing, so at least 140 are
    // required.
    EXPECT_GE(ms, 10 * 16 - 20);  // not faster than asked
    EXPECT_EQ(w.last(WM_TIMER)->wParam, 1u);
    // The same id again replaces the timer: a slow one now.
    SetTimer(w.hwnd(), 1, 100000);
    // Timer 2 brings the next ticks quickly. Had timer 1 kept its 16 ms rate beside the slow one,
    // its id could turn up among the last five messages.
    SetTimer(w.hwnd(), 2, 5);
    int before = w.count(WM_TIMER);
    EXPECT_TRUE(uit::PumpUntil([&] { return w.count(WM_TIMER) >= before + 5; }));
    for (size_t i = w.seen.size() - 5; i < w.seen.size(); ++i) {
        if (w.seen[i].message == WM_TIMER) {
            EXPECT_EQ(w.seen[i].wParam, 2u);
        }
    }
    // The second kill finds nothing. Timer 1 is left running on purpose, so that its failed kill
    // further down shows that destroying the window ended it.
    EXPECT_TRUE(KillTimer(w.hwnd(), 2));
    EXPECT_FALSE(KillTimer(w.hwnd(), 2));
    HWND h = w.hwnd();
    DestroyWindow(h);
    EXPECT_FALSE(KillTimer(h, 1));  // gone with the window
}

TEST_F(QueueTest, ANestedModalLoopEndsOnAPostedMessageWhileOuterTimersKeepFiring) {
    Recorder& frame = top(RECT{0, 0, 200, 200});
    Recorder& popup = top(RECT{50, 50, 150, 150}, WS_EX_TOPMOST);
    std::atomic<int> ticks{0};
    frame.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_TIMER) ++ticks;
        return false;
    };
    // A plain bool will do: the popup's handler sets it on the UI thread, the same thread whose
    // loop tests it. The tick count is atomic because the worker reads it.
    bool done = false;
    int result = 0;
    popup.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == 0x8105) {
            result = 2;
            done = true;
            return true;
        }
        return false;
    };
    SetTimer(frame.hwnd(), 1, 16);
    const HWND p = popup.hwnd();
    std::thread worker([&] {
        while (ticks < 5) std::this_thread::yield();  // the outer timer fires inside the nested loop
        PostMessage(p, 0x8105, 0, 0);
    });
    EXPECT_EQ(ModalLoopDepth(), 0);
    // The loop must dispatch both the frame's ticks, which let the worker go on to post, and the
    // popup's message, which sets the flag. Ending by the flag answers 0.
    EXPECT_EQ(RunModalLoop(done), 0);
    worker.join();
    EXPECT_EQ(result, 2);
    EXPECT_GE(ticks.load(), 5);
    KillTimer(frame.hwnd(), 1);
}

TEST_F(QueueTest, QuitEndsTheInnermostLoopAndEveryEnclosingOneOutToTheMessageLoop) {
    Recorder& w = top(RECT{0, 0, 50, 50});
    int innerResult = 1, middleResult = 1;
    // The first message queues the second and enters a loop, which dispatches it; that handler
    // asks to quit and enters a loop of its own. Both flags stay false, so the quit alone can end
    // the two loops: each answers -1, innermost first, and the message loop then returns the code
    // 7.
    w.handler = [&](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_USER + 1) {
            bool never = false;
            PostMessage(w.hwnd(), WM_USER + 2, 0, 0);
            middleResult = RunModalLoop(never);
            return true;
        }
        if (m == WM_USER + 2) {
            bool never = false;
            PostQuitMessage(7);
            innerResult = RunModalLoop(never);
            return true;
        }
        return false;
    };
    PostMessage(w.hwnd(), WM_USER + 1, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 7);
    EXPECT_EQ(innerResult, -1);
    EXPECT_EQ(middleResult, -1);
    // The outer loop uses up the request, so a loop started later is not ended by it.
    EXPECT_FALSE(IsQuitRequested());
}

}  // namespace
}  // namespace kestrune_ui_test
