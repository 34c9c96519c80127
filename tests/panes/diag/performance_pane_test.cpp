// The performance test pane: its button layout by width, the probe result lines, the counting
// worker probe, the pane built by its type (not dockable, never in layouts, clicks on its buttons),
// the load test (its strategies, commands, threads and tiles), the batch-rendering switch and its
// picture.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "docking_fixture.h"
#include "gfx_test_support.h"

#include "contract/frontend_account_list.h"
#include "panes/diag/performance_pane.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/docking/batch_render_stats.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::diag;

TEST(PerformancePaneLayout, WrapsButtonsByWidth) {
    const auto wide = layoutPerformanceButtons(1200);
    EXPECT_EQ(wide[kSpsc].left, 350);
    EXPECT_EQ(wide[kSpsc].top, 10);
    EXPECT_EQ(wide[kPoolBench].left, 490);  // 10 right of the previous one, same row
    EXPECT_EQ(wide[kAsyncDb].top, 10);
    // The button would end at 350 + 130 = 480, past the limit of 480 - 10 = 470, so it opens the
    // second row at the left margin, 10 + 42 = 52 down.
    const auto narrow = layoutPerformanceButtons(480);
    EXPECT_EQ(narrow[kSpsc].left, 10);
    EXPECT_EQ(narrow[kSpsc].top, 52);
    // Together with left and top this fixes the button size at 130 x 32. The step of 140 to the
    // next button is that width plus the gap of 10.
    EXPECT_EQ(narrow[kSpsc].right, 140);
    EXPECT_EQ(narrow[kSpsc].bottom, 84);
    EXPECT_EQ(narrow[kPoolBench].left, 150);
    EXPECT_EQ(narrow[kPoolBench].top, 52);
    // 480 − 10 < 290 + 140: a new row 42 lower
    EXPECT_EQ(narrow[kWorkerBench].left, 290);
    // After a button from 290 to 420 the next would run from 430 to 560, past 470, so it starts
    // the third row at 52 + 42 = 94.
    EXPECT_EQ(narrow[kPoolStatus].left, 10);
    EXPECT_EQ(narrow[kPoolStatus].top, 94);
}

TEST(PerformancePaneNotices, FormatsResultsAndAZeroDuration) {
    // The throughput counts what was consumed, not what was produced: 8 / 2.0 = 4.
    EXPECT_EQ(ringBenchmarkNotice(10, 8, 2, 2.0),
              "[SPSC\xBB\xF9\xD7\xBC] produced=10 consumed=8 dropped=2 duration=2.000s throughput=4 tick/s");
    // A duration of zero gives a rate of 0 instead of a division by zero; the pool notice below
    // keeps the same rule.
    EXPECT_NE(ringBenchmarkNotice(1, 1, 0, 0.0).find("throughput=0 tick/s"), std::string::npos);
    // Unlike the ring's throughput, this rate is taken from the first count: 4 / 1.0 = 4, where
    // the second would have given 3.
    EXPECT_NE(poolBenchmarkNotice(4, 3, 2, 2048, false, 1.0).find("peak=2 final_cap=2048 cap_grew=NO(OK) rate=4 "),
              std::string::npos);
    EXPECT_NE(poolBenchmarkNotice(4, 3, 2, 2048, true, 0.0).find("cap_grew=YES(BAD) rate=0 "), std::string::npos);
    // Filled by position as produced, consumed, dropped and seconds. Reordering the fields of the
    // struct would change these values without a compile error.
    WorkerBenchmarkResult r{6, 6, 1, 3.0};
    EXPECT_NE(workerBenchmarkNotice(r).find("produced=6 consumed=6 dropped=1 duration=3.000s throughput=2"),
              std::string::npos);
    const auto writers = asyncWriterNotices();
    ASSERT_EQ(writers.size(), 2u);
    EXPECT_NE(writers[0].find("[AsyncDB"), std::string::npos);
    EXPECT_NE(writers[1].find("-UI]"), std::string::npos);
}

TEST(PerformancePaneWorker, ProbeCountsWhatItPosted) {
    // A duration of zero or less posts nothing and returns zero counts, so a caller need not check
    // it beforehand.
    const WorkerBenchmarkResult none = runWorkerBenchmark(0.0);
    EXPECT_EQ(none.produced + none.consumed + none.dropped, 0u);
    EXPECT_EQ(runWorkerBenchmark(-1.0).produced, 0u);
    const WorkerBenchmarkResult r = runWorkerBenchmark(0.02);
    EXPECT_GT(r.produced + r.dropped, 0u);
    EXPECT_EQ((r.produced + r.dropped) % 16, 0u);  // whole batches between clock reads
    // Not an equality: items that were accepted but not yet handled when the run ends count as
    // produced only.
    EXPECT_LE(r.consumed, r.produced);
    EXPECT_GT(r.seconds, 0.0);
}

// Pumps messages between the checks so that work posted to this thread goes on while it waits; a
// plain sleep would hold it up. The condition is tested first, so one already met returns without
// pumping, and one never met fails after ten seconds. The steady clock keeps that limit unaffected
// by changes of the system time.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        PumpMessageTimeout(5);
    }
    return true;
}

class PerformancePaneTest : public DockingTest {
protected:
    // Registers the type on each call, so registering it again has to be harmless. The host stands
    // at screen 0,0, which the picture test relies on. Returns null if the pane cannot be built,
    // and callers assert on that.
    CDockingPerformanceTestWnd* make(int width, int height) {
        registerPerformancePaneType();
        auto& host = top(RECT{0, 0, width, height});
        auto* p = static_cast<CDockingPerformanceTestWnd*>(
            createPaneByType(kPerformancePaneType, u"Perf", 1050, host.hwnd()));
        if (p == nullptr) return nullptr;
        MoveWindow(p->hwnd(), 0, 0, width, height, false);
        ShowWindow(p->hwnd(), SW_SHOW);
        return p;
    }
};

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
    // Paints at once, without the message loop. The button rectangles are computed by the paint,
    // so they may not be read for this width before it.
    UpdateWindow(p->hwnd());
    EXPECT_EQ(p->buttons()[kSpsc].top, 52);  // laid out by the paint at this width
    p->click(5, 5);                          // on no button: nothing happens
    p->click(250, 20);                       // the count button opens the number picker
    EXPECT_EQ(p->threadCount(), 1);
    // The picker is found through the mouse capture it takes when it opens. If some other window
    // holds the capture, the cast gives null and the assertion stops the test.
    auto* picker = dynamic_cast<ui::controls::CPopupNumSelectWnd*>(Window::fromHandle(GetCapture()));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->lastNumber, kMaxLoadThreads);
    // The cells count from 0 and the numbers from 1, so index 6 is the cell for 7.
    const RECT seven = picker->cellRects[6];
    SendMessage(picker->hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(seven.left + 1, seven.top + 1));
    EXPECT_EQ(p->threadCount(), 7);
    EXPECT_TRUE(p->diagnostics().empty());   // no client proxy: nothing fetched
    p->destroyWindow();
}

// A back end that answers every command at once, its diagnostics with two lines; it counts them.
class AnsweringTransport : public proxy_test::FakeCommandTransport {
public:
    using FakeCommandTransport::sendCommand;
    // The promise is local, but the future shares its state, so the answer stays readable after
    // the return. As the value is set before that, a caller waiting on it never blocks.
    std::future<QKResponse> sendCommand(const QKCommand& command) override {
        std::promise<QKResponse> answer;
        // Zeroed first, so a command other than the diagnostics one is answered with an empty body
        // of length 0.
        QKResponse r{};
        r.requestId = command.requestId;
        if (command.code == 900) {
            ++diagnosticsAsked;
            const char text[] = "IF2406:  2\nrb2410:  1\n";
            // Copies the 22 characters without the terminating zero; the length field alone tells
            // the reader where the body ends.
            std::memcpy(r.body, text, sizeof text - 1);
            r.bodyLength = static_cast<int32_t>(sizeof text - 1);
        }
        answer.set_value(r);
        return answer.get_future();
    }
    std::atomic<int> diagnosticsAsked{0};
};

// Each paint asks the back end for the engine diagnostics and draws that answer, with nothing pumped
// in between.
TEST_F(PerformancePaneTest, EachPaintDrawsTheDiagnosticsItAskedFor) {
    registerPerformancePaneType();
    proxy_test::QueuePoster ui;
    auto transport = std::make_unique<AnsweringTransport>();
    // Taken before the transport is moved into the proxy, which owns it from then on. The pointer
    // is good for as long as the proxy lives.
    AnsweringTransport* answering = transport.get();
    auto proxy = std::make_unique<QKClientProxy>(std::move(transport), std::make_unique<proxy_test::FakeStreamTransport>());
    // Installs a plain pointer while the test keeps ownership. It has to be taken out again before
    // the proxy goes out of scope, which is why the test ends by installing null.
    installClientProxy(proxy.get());
    QKAccountListUpdate login{};
    std::strcpy(login.accountId, "DIAG1");
    login.kind = 1;
    proxy->onAccountListUpdate(login);
    auto& host = top(RECT{0, 0, 600, 400});
    auto* p = static_cast<CDockingPerformanceTestWnd*>(createPaneByType(kPerformancePaneType, u"Perf", 1051, host.hwnd()));
    ASSERT_NE(p, nullptr);
    MoveWindow(p->hwnd(), 0, 0, 600, 300, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    // The second round shows that the answer is fetched anew and not kept from the first. The
    // counter is compared with its value just before, because showing the window may already have
    // caused a paint.
    for (int paint = 1; paint <= 2; ++paint) {
        const int before = answering->diagnosticsAsked.load();
        InvalidateRect(p->hwnd(), nullptr, false);
        UpdateWindow(p->hwnd());
        EXPECT_EQ(answering->diagnosticsAsked.load(), before + 1) << paint;
        // The body is split at its line ends, and the last \n does not leave an empty third line.
        EXPECT_EQ(p->diagnostics(), (std::vector<std::string>{"IF2406:  2", "rb2410:  1"})) << paint;
    }
    p->destroyWindow();
    installClientProxy(nullptr);
}

TEST(PerformancePaneLoadTest, FlatStrategyOpensThenTurnsEveryTenIterations) {
    // A model position: an open or increase adds a lot, a decrease takes one.
    int32_t position = 0;
    int direction = 1;
    std::string seen;
    // Steps 1 to 10 open once and then increase up to 10 lots, steps 11 to 20 take them all off,
    // and step 21 finds the position at 0 and opens again.
    for (int32_t iteration = 1; iteration <= 25; ++iteration) {
        const LoadTestCommand c = loadTestCommandFor(position, direction);
        seen += c == LoadTestCommand::kOpen ? 'O' : c == LoadTestCommand::kIncrease ? '+' : '-';
        position += c == LoadTestCommand::kDecrease ? -1 : 1;
        // Turned only after the step was carried out, so the tenth step still adds a lot and the
        // eleventh is the first to take one off.
        direction = loadTestDirectionAfter(direction, iteration);
    }
    EXPECT_EQ(seen, "O+++++++++----------O++++");  // flat again after ten decreases: an open
}

// Client strategies on accounts of the front end's list; removed again at the end.
class LoadTestStrategies {
public:
    LoadTestStrategies() {
        // The list is shared by the whole process and is created only if there is none. It stays
        // in place afterwards; the destructor takes out just the accounts added here.
        if (!tillerbay::frontendAccountList)
            tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    }
    ~LoadTestStrategies() {
        // accounts_ also holds names that only a strategy used, such as LTNOLIST. Without them a
        // strategy of an unlisted account would stay in the shared map and could turn up in a
        // later test.
        for (const std::string& a : accounts_) purgeClientStrategiesOfAccount(a.c_str());
        auto& list = *tillerbay::frontendAccountList;
        std::erase_if(list, [this](const auto& a) { return accounts_.count(a->id) != 0; });
    }
    void account(const char* id, int kind) {
        auto a = std::make_unique<CTPAccount>();
        // An id longer than the field would be cut here while accounts_ kept the full one, and the
        // destructor would no longer find the account. Keep the ids short.
        std::snprintf(a->id, sizeof a->id, "%s", id);
        a->exchange_type = kind;
        tillerbay::frontendAccountList->push_back(std::move(a));
        accounts_.insert(id);
    }
    void strategy(int64_t id, const char* account, int32_t status, int32_t sequence) {
        auto s = std::make_shared<FutureStrategy>();
        s->id = id;
        std::snprintf(s->account_id, sizeof s->account_id, "%s", account);
        s->status = status;
        s->sequence = sequence;
        storeClientStrategy(id, s);
        accounts_.insert(account);
    }

private:
    std::set<std::string> accounts_;
};

std::vector<int64_t> idsOf(const std::vector<std::shared_ptr<FutureStrategy>>& v) {
    std::vector<int64_t> out;
    for (const auto& s : v) out.push_back(s->id);
    return out;
}

// Three strategies pass the filter, with the sequences 10, 20 and 30, so the order is 71002,
// 71006, 71001: neither by id nor in the order they were stored.
TEST(PerformancePaneLoadTest, DrivesOnlyRunningStrategiesOfSimulatedAccountsInSequenceOrder) {
    LoadTestStrategies fixture;
    fixture.account("LTPAPER", 4);
    fixture.account("LTREAL", 0);
    fixture.strategy(71001, "LTPAPER", 1, 30);
    fixture.strategy(71002, "LTPAPER", 1, 10);
    fixture.strategy(71003, "LTPAPER", 2, 5);   // not running
    fixture.strategy(71004, "LTREAL", 1, 1);    // a real broker account
    fixture.strategy(71005, "LTNOLIST", 1, 2);  // an account the front end does not list
    fixture.strategy(71006, "LTPAPER", 1, 20);
    EXPECT_EQ(idsOf(loadTestStrategies()), (std::vector<int64_t>{71002, 71006, 71001}));
}

TEST_F(PerformancePaneTest, LoadTestStartsOneThreadPerStrategyAndRefusesASecondStart) {
    LoadTestStrategies fixture;
    for (const char* a : {"LTP1", "LTP2", "LTP3"}) fixture.account(a, 4);
    fixture.strategy(72001, "LTP1", 1, 3);
    fixture.strategy(72002, "LTP2", 1, 1);
    fixture.strategy(72003, "LTP3", 1, 2);
    CDockingPerformanceTestWnd* p = make(600, 400);
    ASSERT_NE(p, nullptr);
    // The sink runs on the load threads, several at a time, so each access to the map needs this
    // lock.
    std::mutex m;
    std::map<int64_t, std::string> commands;
    // Only records and never changes the strategy, so its position stays flat and each step is an
    // open, even after the direction has turned. It refers to locals of this test, so the run must
    // be stopped before they go out of scope.
    p->loadTestSink = [&](const FutureStrategy& s, LoadTestCommand c, int) {
        std::lock_guard<std::mutex> lock(m);
        commands[s.id] += c == LoadTestCommand::kOpen ? 'O' : c == LoadTestCommand::kIncrease ? '+' : '-';
        // Takes the strategy away in the middle of the run, during its second step. Its own thread
        // has to notice that and end with a count of 2.
        if (s.id == 72003 && commands[s.id].size() == 2) purgeClientStrategiesOfAccount("LTP3");
    };
    p->loadTestPeriodMs = 1;
    p->setThreadCount(5);
    const auto strategies = loadTestStrategies();
    ASSERT_TRUE(p->startLoadTestOn(strategies));
    ASSERT_EQ(p->counterCount(), 3);  // five asked for, three strategies
    EXPECT_FALSE(p->startLoadTestOn(strategies));  // a run is working
    EXPECT_FALSE(p->startLoadTest());               // without a client proxy, never
    // Threads in sequence order: 72002, 72003, 72001.
    ASSERT_TRUE(waitFor([&] { return p->counter(0).count.load() >= 12 && p->counter(2).count.load() >= 12; }));
    // The thread whose strategy went away ended after its second step; the others go on.
    EXPECT_EQ(p->counter(1).count.load(), 2);
    // Stopped before the lock is taken: with m held here, a load thread waiting for it inside the
    // sink could not finish its step.
    p->stopLoadTest();
    EXPECT_FALSE(p->loadTestRunning());
    std::lock_guard<std::mutex> lock(m);
    // Bound in sequence order; flat strategies open, then increase; the direction turned after ten.
    EXPECT_EQ(commands[72002].substr(0, 12), "OOOOOOOOOOOO");  // the model strategy never gains a lot
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[72003], "OO");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->counter(i).threadIndex, i);
    p->destroyWindow();
}

TEST_F(PerformancePaneTest, BatchToggleTwiceReturnsWithZeroedStatistics) {
    CDockingPerformanceTestWnd* p = make(1200, 300);
    ASSERT_NE(p, nullptr);
    UpdateWindow(p->hwnd());
    const bool before = ui::docking::batchRenderingOn();
    // 120 primitives in 8 draws give the ratio 120 / 8 = 15.0 expected in the notice.
    ui::docking::recordBatchRenderFrame(120, 8, 3.5);
    // The literal is split because a hex escape takes in all hex digits that follow it: written in
    // one piece, the D and the digits after it would become part of the escape. The same holds for
    // the 0 in the later check.
    EXPECT_NE(ui::docking::batchRenderStatsNotice().find("120\xA1\xFA" "D2D8 "), std::string::npos);
    EXPECT_NE(ui::docking::batchRenderStatsNotice().find("15.0x"), std::string::npos);
    const RECT toggle = p->buttons()[kBatchToggle];
    p->click(toggle.left + 5, toggle.top + 5);
    EXPECT_NE(ui::docking::batchRenderingOn(), before);
    p->click(toggle.left + 5, toggle.top + 5);
    EXPECT_EQ(ui::docking::batchRenderingOn(), before);
    // The frame recorded above was counted, so zeros here show that switching cleared the
    // statistics. With no draws the ratio is given as 0.0 and not divided.
    EXPECT_EQ(ui::docking::batchRenderStats().sampledFrames, 0u);
    EXPECT_EQ(ui::docking::batchRenderStats().lastPrimitives, 0u);
    EXPECT_NE(ui::docking::batchRenderStatsNotice().find("D2D0 \xBA\xCF\xB2\xA2" "0.0x"), std::string::npos);
    // A strategy-changed notice hands its text over; the pane frees it.
    char* text = static_cast<char*>(std::malloc(8));
    std::strcpy(text, "72001");
    // The text comes from malloc because the receiver releases it; after this call the pointer
    // must not be used again.
    SendMessage(p->hwnd(), kStrategyChangedMessage, 0, reinterpret_cast<LPARAM>(text));
    p->destroyWindow();
}

TEST_F(PerformancePaneTest, MatchesItsReferencePicture) {
    LoadTestStrategies fixture;
    for (const char* a : {"LTS1", "LTS2", "LTS3", "LTS4"}) fixture.account(a, 4);
    // Gives strategies 73001 to 73004 to LTS1 to LTS4 with the sequences 0 to 3, so the tiles
    // always come in the same order.
    for (int i = 0; i < 4; ++i) fixture.strategy(73001 + i, ("LTS" + std::to_string(i + 1)).c_str(), 1, i);
    SetCursorPos(2000, 2000);  // no button hovered
    CDockingPerformanceTestWnd* p = make(640, 300);
    ASSERT_NE(p, nullptr);
    // Each strategy goes away at its first step: every tile shows one command.
    p->loadTestSink = [](const FutureStrategy& s, LoadTestCommand, int) {
        // Each thread ends after one step whatever its speed, which makes the counts in the
        // picture independent of timing.
        purgeClientStrategiesOfAccount(s.account_id);
    };
    p->loadTestPeriodMs = 1;
    p->setThreadCount(4);
    ASSERT_TRUE(p->startLoadTestOn(loadTestStrategies()));
    // The run has to count as over by itself once each thread has lost its strategy, without
    // stopLoadTest being called first.
    ASSERT_TRUE(waitFor([&] { return !p->loadTestRunning(); }));
    p->stopLoadTest();
    // Lets the last updates from the threads arrive and be painted before the desktop is captured.
    PumpFor(20);
    UpdateWindow(p->hwnd());
    const std::string shotPath = uit::OutputPath("performance_pane_actual.png");
    ASSERT_TRUE(SaveDesktopPng(shotPath.c_str(), RECT{0, 0, 640, 300}));
    auto shot = platform::gfx::Image::loadPng(shotPath);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, "performance_pane", 40, 600);
    std::filesystem::remove(shotPath);
    p->destroyWindow();
}

}  // namespace
