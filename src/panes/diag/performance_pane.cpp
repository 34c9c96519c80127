/*
 * Puts load on the trading front end and shows how it copes, in one pane with buttons, diagnostic
 * lines and counter tiles. A click is matched against the button rectangles of the last paint and
 * becomes a load test, a benchmark job that reports through notices, or a status report. In a load
 * test each thread works one strategy, found again by its id at every step, and adds to its own
 * counter, which painting reads. The threads use the pane's stop flag, mutex and counters, so they
 * must be joined before the counters are replaced or the pane is destroyed.
 */
#include "panes/diag/performance_pane.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "contract/strategy_contract.h"
#include "core/trace_print.h"
#include "db/async_db_writer.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/runtime/inbound_event.h"
#include "shared/runtime/throughput_bench.h"
#include "shared/records/exchange_type.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/docking/batch_render_stats.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::diag {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// "开始", "停止", "对象池基准", "Pool状态", "AsyncDB状态", "批渲染统计"
constexpr const char* kLabels[kPerfButtonCount] = {
    "\xBF\xAA\xCA\xBC", "\xCD\xA3\xD6\xB9", nullptr, "SPSC\xBB\xF9\xD7\xBC",
    "\xB6\xD4\xCF\xF3\xB3\xD8\xBB\xF9\xD7\xBC", "Worker\xBB\xF9\xD7\xBC", "Pool\xD7\xB4\xCC\xAC",
    "AsyncDB\xD7\xB4\xCC\xAC", "\xC5\xFA\xE4\xD6\xC8\xBE\xCD\xB3\xBC\xC6", nullptr};
// "批渲染:ON", "批渲染:OFF"
constexpr const char* kBatchOnLabel = "\xC5\xFA\xE4\xD6\xC8\xBE:ON";
// In these byte strings a hex escape takes in every hex digit that follows it. The colon ends the
// last escape here; a digit or a letter from A to F in its place would be read as part of the
// byte.
constexpr const char* kBatchOffLabel = "\xC5\xFA\xE4\xD6\xC8\xBE:OFF";
// A COLORREF holds blue in the high byte and red in the low one: 0x502822 is red 0x22, green 0x28,
// blue 0x50.
constexpr pui::COLORREF kGrey = 0x808080, kNavy = 0x502822, kLightGrey = 0xD3D3D3;
// "启动 duration=2.0s ..."
constexpr const char* kStarted = " \xC6\xF4\xB6\xAF duration=2.0s ...";


// Called from the posted benchmark jobs as well as from button actions, so it uses no pane state
// and fetches the services anew each time. Without a main window poster the text is dropped. Level
// 1 is one of the levels the output pane draws in white.
void postNotice(const std::string& text) {
    NoticeServices services = noticeServices();
    if (!services.postToMainWindow) return;
    auto notice = makeUiNotice(1, text.c_str());
    services.postToMainWindow(notice);
}

// A zero or negative duration gives 0 instead of a division by zero; 3000 items in 1.5 s give
// 2000.
double rate(uint64_t n, double seconds) { return seconds > 0 ? static_cast<double>(n) / seconds : 0.0; }

// The text is cut at 1023 bytes. The arguments go to snprintf as they are, so a std::string must
// be passed as c_str() and a 64-bit count cast to the type its %llu expects, as the callers do.
std::string format(const char* f, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// Sorting makes the answer independent of the order the proxy lists the accounts in. The order is
// that of strings, so "10" comes before "9"; with nobody logged in the result is empty.
std::string firstLoggedInAccount(QKClientProxy* proxy) {
    std::vector<std::string> ids = proxy->loggedInAccounts();
    std::sort(ids.begin(), ids.end());
    return ids.empty() ? std::string() : ids.front();
}

}  // namespace

// Client coordinates for a pane of the given width. The first three buttons stay where they are at
// any width; the later ones are 130 wide, 10 apart, and wrap, each placed from the one before it,
// so the order of the button indexes is also the order on screen.
std::array<pui::RECT, kPerfButtonCount> layoutPerformanceButtons(int width) {
    std::array<pui::RECT, kPerfButtonCount> r{};
    r[kStart] = {10, 10, 110, 42};
    r[kStop] = {120, 10, 220, 42};
    r[kCount] = {230, 10, 330, 42};
    // 490 is this button's right edge, 480, plus a margin of 10; a narrower pane starts the second
    // row with it.
    r[kSpsc] = width >= 490 ? pui::RECT{350, 10, 480, 42} : pui::RECT{10, 52, 140, 84};
    for (int i = kSpsc + 1; i < kPerfButtonCount; ++i) {
        const pui::RECT& prev = r[static_cast<size_t>(i - 1)];
        // The next button needs a gap of 10 and its width of 130, with 10 left free at the pane's
        // edge. At width 700, after a button ending at 480, 690 is not below 620 and the next one
        // spans 490 to 620; the one after would need 760, so it starts a new row at 10, 42 lower.
        if (width - 10 < prev.right + 140)
            r[static_cast<size_t>(i)] = {10, prev.top + 42, 140, prev.top + 74};
        else
            r[static_cast<size_t>(i)] = {prev.right + 10, prev.top, prev.right + 140, prev.bottom};
    }
    return r;
}

// Floods a worker of its own with tick events for the given time and counts what was accepted,
// refused and handled. Blocks the caller for that time plus the drain. The negated test also turns
// away NaN, and such a call returns the result untouched.
WorkerBenchmarkResult runWorkerBenchmark(double seconds) {
    WorkerBenchmarkResult out;
    if (!(seconds > 0)) return out;
    std::unique_ptr<utils::CountingWorker> worker(new utils::CountingWorker(0));
    worker->startRunLoop();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point now = start;
    while (now < deadline) {
        // Sixteen posts go out per look at the clock, so that reading the time weighs less in the
        // measured rate. The run may therefore pass the deadline by part of a batch, which is why
        // the real end time is taken below.
        for (int i = 0; i < 16; ++i) {
            InboundEvent event = makeInboundEvent(kInboundTick, worker->identity());
            if (worker->postInboundEvent(event, false))
                ++out.produced;
            else
                ++out.dropped;
        }
        now = Clock::now();
    }
    // Taken before the drain, so the reported duration covers the posting only and not the 100 ms
    // wait.
    const Clock::time_point end = Clock::now();
    // The run loop drains what is left; it is stopped once everything posted has been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker->stopRunLoop();
    // Read after the wait and the stop, so ticks still queued when posting ended count as consumed
    // too.
    out.consumed = worker->handledTicks();
    out.seconds = std::chrono::duration<double>(end - start).count();
    return out;
}

// Throughput is worked out from the consumed ticks, not the produced ones: 3000000 consumed in 2 s
// print as 1500000 tick/s, however many were dropped.
std::string ringBenchmarkNotice(uint64_t produced, uint64_t consumed, uint64_t dropped, double seconds) {
    return format("[SPSC\xBB\xF9\xD7\xBC] produced=%llu consumed=%llu dropped=%llu duration=%.3fs throughput=%.0f tick/s",
                  static_cast<unsigned long long>(produced), static_cast<unsigned long long>(consumed),
                  static_cast<unsigned long long>(dropped), seconds, rate(consumed, seconds));
}

// The rate counts allocations only; frees are listed but not added. A pool that grew during the
// run is marked as bad.
std::string poolBenchmarkNotice(uint64_t allocated, uint64_t freed, size_t peak, size_t finalCapacity, bool grew,
                                double seconds) {
    return format("[\xB6\xD4\xCF\xF3\xB3\xD8\xBB\xF9\xD7\xBC] allocated=%llu freed=%llu peak=%zu final_cap=%zu cap_grew=%s rate=%.0f emplace/s",
                  static_cast<unsigned long long>(allocated), static_cast<unsigned long long>(freed), peak,
                  finalCapacity, grew ? "YES(BAD)" : "NO(OK)", rate(allocated, seconds));
}

std::string workerBenchmarkNotice(const WorkerBenchmarkResult& r) {
    return format("[Worker\xBB\xF9\xD7\xBC] produced=%llu consumed=%llu dropped=%llu duration=%.3fs throughput=%.0f tick/s",
                  static_cast<unsigned long long>(r.produced), static_cast<unsigned long long>(r.consumed),
                  static_cast<unsigned long long>(r.dropped), r.seconds, rate(r.consumed, r.seconds));
}

// Gives two lines, the back end's writer first and then the UI's, whether or not the writers
// exist; a null writer gets a line saying so.
std::vector<std::string> asyncWriterNotices() {
    std::vector<std::string> out;
    // Each counter is loaded on its own while the writer may be working, so the four numbers need
    // not belong to the same instant.
    auto line = [](const char* head, AsyncDBWriter* w, const char* tail) {
        return format("%s pending=%zu processed=%llu dropped=%llu failed=%llu%s", head, w->pending(),
                      static_cast<unsigned long long>(w->processed.load()),
                      static_cast<unsigned long long>(w->dropped.load()),
                      static_cast<unsigned long long>(w->failed.load()), tail);
    };
    if (AsyncDBWriter* w = g_async_db_writer.load())
        // " (dropped/failed > 0 = 业务异常告警)"
        out.push_back(line("[AsyncDB\xD7\xB4\xCC\xAC-\xBA\xF3\xB6\xCB]", w,
                           " (dropped/failed > 0 = \xD2\xB5\xCE\xF1\xD2\xEC\xB3\xA3\xB8\xE6\xBE\xAF)"));
    else
        // "[AsyncDB状态] 后端 g_async_db_writer == nullptr (未初始化, 理论不应发生)"
        out.push_back("[AsyncDB\xD7\xB4\xCC\xAC] \xBA\xF3\xB6\xCB g_async_db_writer == nullptr "
                      "(\xCE\xB4\xB3\xF5\xCA\xBC\xBB\xAF, \xC0\xED\xC2\xDB\xB2\xBB\xD3\xA6\xB7\xA2\xC9\xFA)");
    if (AsyncDBWriter* w = g_ui_async_writer.load())
        out.push_back(line("[AsyncDB\xD7\xB4\xCC\xAC-UI]", w, ""));
    else
        out.push_back("[AsyncDB\xD7\xB4\xCC\xAC-UI] g_ui_async_writer == nullptr "
                      "(\xCE\xB4\xB3\xF5\xCA\xBC\xBB\xAF, \xC0\xED\xC2\xDB\xB2\xBB\xD3\xA6\xB7\xA2\xC9\xFA)");
    return out;
}

// Only a position of exactly 0 opens; for any other, long or short, the direction alone chooses
// between adding and reducing.
LoadTestCommand loadTestCommandFor(int32_t position, int direction) {
    if (position == 0) return LoadTestCommand::kOpen;
    return direction > 0 ? LoadTestCommand::kIncrease : LoadTestCommand::kDecrease;
}

// Expects the number of finished steps, counted from 1. Steps 1 to 10 run with direction 1, the
// tenth turns it to -1 for steps 11 to 20, and the twentieth turns it back. If every order fills
// before the next step, the position goes from 0 up to 10 and down to 0 again.
int loadTestDirectionAfter(int direction, int32_t iterations) { return iterations % 10 == 0 ? -direction : direction; }

// Picks strategies with status 1 on simulated accounts, ordered by sequence; equal sequences keep
// the order they were visited in. This is where the account type is checked: startLoadTestOn takes
// its list as given.
std::vector<std::shared_ptr<FutureStrategy>> loadTestStrategies() {
    std::vector<std::shared_ptr<FutureStrategy>> out;
    forEachClientFutureStrategy([&out](const FutureStrategy* s) {
        if (s == nullptr || s->status != 1) return;
        const CTPAccount* account = tillerbay::findAccountById(s->account_id);
        // Only simulated accounts take the load: a real broker account never gets these orders.
        if (account == nullptr || account->exchange_type != static_cast<int32_t>(ExchangeType::PaperCTP)) return;
        // The visitor gets a bare pointer, so the shared one is looked up by id to keep the
        // strategy alive in the list; one that can no longer be found is left out.
        if (std::shared_ptr<FutureStrategy> shared = getClientFutureStrategy(s->id)) out.push_back(std::move(shared));
    });
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
    return out;
}

CDockingPerformanceTestWnd::CDockingPerformanceTestWnd() { rememberFloatingGeometry = false; }

// The load threads run on this object's members, so they are stopped and joined before any member
// is destroyed.
CDockingPerformanceTestWnd::~CDockingPerformanceTestWnd() {
    stopLoadTest();
    qk_frontend_tasks::joinJobsOf(this, false);
}

// Closing is never refused, but it waits until the load threads have ended.
bool CDockingPerformanceTestWnd::mayClose() {
    stopLoadTest();
    return true;
}

std::vector<std::string> CDockingPerformanceTestWnd::diagnostics() const { return diagnostics_; }

void CDockingPerformanceTestWnd::refreshDiagnostics() {
    // Asked while painting, and waited for: the lines drawn are the back end's answer of this paint.
    diagnostics_.clear();
    // The old lines were cleared first, so without a proxy the pane shows none rather than stale
    // ones.
    if (QKClientProxy* proxy = clientProxy()) proxy->queryEngineDiagnostics(diagnostics_);
}

// Tests against the rectangles stored by the last paint, so what is hit is what was drawn. The
// repaint afterwards shows labels an action changed, such as the batch rendering one.
void CDockingPerformanceTestWnd::click(int x, int y) {
    for (int i = 0; i < kPerfButtonCount; ++i)
        if (pui::PtInRect(buttons_[static_cast<size_t>(i)], pui::POINT{x, y})) runAction(i);
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// Answers false when the thread count is not positive, a test is running, or there is no proxy or
// logged-in account.
bool CDockingPerformanceTestWnd::startLoadTest() {
    if (threadCount_ <= 0 || loadTestRunning()) return false;
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr || proxy->loggedInAccountCount() == 0) return false;
    return startLoadTestOn(loadTestStrategies());
}

bool CDockingPerformanceTestWnd::startLoadTestOn(const std::vector<std::shared_ptr<FutureStrategy>>& strategies) {
    // A second Start while threads still work is refused: joinable threads are never replaced.
    if (threadCount_ <= 0 || loadTestRunning()) return false;
    // This has to come before the counters are replaced, because each thread holds a pointer into
    // that array.
    joinLoadThreads();  // threads of an earlier run that ended by themselves
    strategies_.clear();
    for (const auto& s : strategies)
        if (s) strategies_.push_back(s);
    if (strategies_.empty()) return false;
    // stopLoadTest leaves the flag set; were it not cleared before the threads start, each would
    // end after its first step.
    loadTestStop_.store(false);
    // One strategy per thread: 8 threads wanted with 3 strategies makes 3 threads, and with 2
    // threads wanted the third strategy stays idle.
    const int n = std::min(threadCount_, static_cast<int>(strategies_.size()));
    counters_ = std::make_unique<ThreadCounter[]>(static_cast<size_t>(n));
    counterCount_ = n;
    const pui::HWND pane = hwnd();
    for (int i = 0; i < n; ++i) {
        ThreadCounter* c = &counters_[static_cast<size_t>(i)];
        c->threadIndex = i;
        const int64_t id = strategies_[static_cast<size_t>(i)]->id;
        // Counted before the thread exists, so that a thread which ends at once cannot take the
        // number below zero. If the thread cannot be created the count is taken back, and its tile
        // stays at 0.
        runningThreads_.fetch_add(1);
        try {
            workers_.emplace_back([this, i, id, c, pane] {
                loadTestBody(i, id, c, pane);
                runningThreads_.fetch_sub(1);
            });
        } catch (const std::system_error&) {
            runningThreads_.fetch_sub(1);
            TracePrint("[LoadTest] thread %d could not start\n", i);
        }
    }
    return true;
}

void CDockingPerformanceTestWnd::joinLoadThreads() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
}

// May be called with no test running. It must not run on a load thread, which would then join
// itself. The join happens after the mutex is released, since a waiting thread needs that mutex to
// wake up.
void CDockingPerformanceTestWnd::stopLoadTest() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // Set under the mutex so the change cannot fall between a thread's check of the flag and
        // its going to sleep; the notification would be missed and the thread would sleep out its
        // period.
        loadTestStop_.store(true);
    }
    stopSignal_.notify_all();
    joinLoadThreads();
}

// One thread's life: step, count, wait, repeat. The stop flag is looked at only after a step, so a
// started thread whose strategy exists makes at least one. The window handle is handed in, so the
// thread need not ask the pane for it.
void CDockingPerformanceTestWnd::loadTestBody(int index, int64_t strategyId, ThreadCounter* counter, pui::HWND pane) {
    // "线程 %d 开始工作\n", "线程 %d strategy %lld 已不存在, 停止工作\n", "线程 %d 接收到停止信号，停止工作\n"
    TracePrint("\xCF\xDF\xB3\xCC %d \xBF\xAA\xCA\xBC\xB9\xA4\xD7\xF7\n", index);
    if (!getClientFutureStrategy(strategyId)) {
        TracePrint("\xCF\xDF\xB3\xCC %d strategy %lld \xD2\xD1\xB2\xBB\xB4\xE6\xD4\xDA, \xCD\xA3\xD6\xB9\xB9\xA4\xD7\xF7\n", index, static_cast<long long>(strategyId));
        return;
    }
    int direction = 1;
    for (;;) {
        loadTestStep(strategyId, direction);
        const int32_t iterations = counter->iterations.fetch_add(1) + 1;
        counter->count.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(stopMutex_);
            // Sleeps one period between steps but wakes at once on a stop; the predicate sends
            // spurious wake-ups back to sleep.
            stopSignal_.wait_for(lock, std::chrono::milliseconds(loadTestPeriodMs), [this] { return loadTestStop_.load(); });
        }
        pui::InvalidateRect(pane, nullptr, true);
        if (loadTestStop_.load()) {
            TracePrint("\xCF\xDF\xB3\xCC %d \xBD\xD3\xCA\xD5\xB5\xBD\xCD\xA3\xD6\xB9\xD0\xC5\xBA\xC5\xA3\xAC\xCD\xA3\xD6\xB9\xB9\xA4\xD7\xF7\n",
                       index);
            return;
        }
        const bool present = getClientFutureStrategy(strategyId) != nullptr;
        direction = loadTestDirectionAfter(direction, iterations);
        if (!present) {
            TracePrint("\xCF\xDF\xB3\xCC %d strategy %lld \xD2\xD1\xB2\xBB\xB4\xE6\xD4\xDA, \xCD\xA3\xD6\xB9\xB9\xA4\xD7\xF7\n", index, static_cast<long long>(strategyId));
            return;
        }
    }
}

// Sends at most one order. The shared pointer is held to the end of the step, so the strategy
// stays valid for the calls below even if it is removed meanwhile.
void CDockingPerformanceTestWnd::loadTestStep(int64_t strategyId, int direction) {
    const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(strategyId);
    if (!strategy) return;
    const LoadTestCommand command = loadTestCommandFor(strategy->accumulate_quantity, direction);
    // A sink, when set, receives the chosen command in place of the proxy, and no order is sent.
    if (loadTestSink) {
        loadTestSink(*strategy, command, direction);
        return;
    }
    QKClientProxy* proxy = clientProxy();
    if (proxy == nullptr) return;
    // The contract made here belongs to this step and is freed when the step ends.
    std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(strategy.get()));
    // A failure is shown as an error notice with its sound, as the order ladder shows its commands'.
    auto onResult = [](int32_t code, const char* message, const char*) {
        if (!commandResultIsSuccess(code)) notifyCommandResult(code, message);
    };
    // Every command is for a quantity of 1. Only opening passes the direction on; for the other
    // two it is already spent in the choice of command.
    switch (command) {
        case LoadTestCommand::kOpen:
            proxy->sendStrategyOpenPositionExist(contract.get(), strategy.get(), direction, 1, onResult);
            break;
        case LoadTestCommand::kIncrease:
            proxy->sendStrategyIncreasePosition(contract.get(), strategy.get(), 1, onResult);
            break;
        case LoadTestCommand::kDecrease:
            proxy->sendStrategyDecreasePosition(contract.get(), strategy.get(), 1, onResult);
            break;
    }
}

void CDockingPerformanceTestWnd::runAction(int button) {
    switch (button) {
        case kStart:
            startLoadTest();
            break;
        case kStop:
            stopLoadTest();
            break;
        case kCount: {
            pui::POINT corner{buttons_[kCount].left, buttons_[kCount].bottom};
            pui::ClientToScreen(hwnd(), &corner);
            // The number is picked later, when the pane may be gone, so the callback holds a
            // reference to resolve and not the pane itself; a failed resolve drops the choice.
            const ui::docking::PaneRef ref = getPaneRef();
            ui::controls::CPopupNumSelectWnd::show(
                corner,
                [ref](int n) {
                    if (auto* p = dynamic_cast<CDockingPerformanceTestWnd*>(ref.resolve())) {
                        p->setThreadCount(n);
                        pui::InvalidateRect(p->hwnd(), nullptr, true);
                    }
                },
                kMaxLoadThreads);
            return;
        }
        case kSpsc:
            // The benchmark jobs are posted with no owner and touch nothing of the pane, so they
            // can finish after it closes. The start notice has its duration written out in
            // kStarted, so changing kProbeSeconds means changing that text as well.
            qk_frontend_tasks::post(nullptr, [] {
                postNotice(std::string("[SPSC\xBB\xF9\xD7\xBC]") + kStarted);
                const utils::RingBenchmarkResult r = utils::runRingBenchmark(kProbeSeconds);
                // Attempts that found the ring full are reported as dropped.
                postNotice(ringBenchmarkNotice(r.produced, r.consumed, r.fullAttempts, r.elapsedSeconds));
            });
            break;
        case kPoolBench:
            qk_frontend_tasks::post(nullptr, [] {
                postNotice(std::string("[\xB6\xD4\xCF\xF3\xB3\xD8\xBB\xF9\xD7\xBC]") + kStarted);
                const utils::PoolMapBenchmarkResult r = utils::runPoolMapBenchmark(kProbeSeconds);
                postNotice(poolBenchmarkNotice(static_cast<uint64_t>(r.created), static_cast<uint64_t>(r.recycled),
                                               static_cast<size_t>(r.peakSlotsInUse), static_cast<size_t>(r.capacity),
                                               r.capacityChanged != 0, r.elapsedSeconds));
            });
            break;
        case kWorkerBench:
            qk_frontend_tasks::post(nullptr, [] {
                postNotice(std::string("[Worker\xBB\xF9\xD7\xBC]") + kStarted);
                postNotice(workerBenchmarkNotice(runWorkerBenchmark(kProbeSeconds)));
            });
            break;
        case kPoolStatus:
            // The account id itself is not used; it only tells that somebody is logged in.
            // Otherwise the button does nothing.
            if (QKClientProxy* proxy = clientProxy(); proxy != nullptr && !firstLoggedInAccount(proxy).empty())
                qk_frontend_tasks::post(nullptr, [proxy] { proxy->requestPoolStatusLog(); });
            break;
        case kAsyncDb:
            for (const std::string& line : asyncWriterNotices()) postNotice(line);
            break;
        case kBatchStats:
            postNotice(ui::docking::batchRenderStatsNotice());
            break;
        case kBatchToggle:
            // Toggles first, and the notice is built from the value the toggle returns.
            postNotice(ui::docking::batchRenderToggleNotice(ui::docking::toggleBatchRendering()));
            break;
        default:
            break;
    }
}

void CDockingPerformanceTestWnd::paintButton(gfx::DC& dc, int i, const std::string& label, bool hot) {
    pui::RECT r = buttons_[static_cast<size_t>(i)];
    // The button's border is its fill colour: one fill draws both.
    dc.FillRect(r, gfx::CreateSolidBrush(hot ? kGrey : 0x000000));
    dc.SetTextColor(0xFFFFFF);
    dc.DrawTextA(label.c_str(), -1, &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

// Draws one tile per counter below y. The counters outlive the threads, so the last numbers stay
// visible after a stop until the next start.
void CDockingPerformanceTestWnd::paintTiles(gfx::DC& dc, const pui::RECT& client, int y) {
    const int width = pui::Width(client);
    // At width 650 there are 3 columns of 216. Counter 4 falls in row 1, column 1, and its tile
    // runs from 218 to 430 across and from y+82 to y+158 down. A pane narrower than 200 keeps one
    // column.
    const int columns = std::max(1, width / 200);
    const int w = width / columns;
    tileArea_ = pui::RECT{client.left, y, client.right, client.bottom};
    const gfx::HGDIOBJ navy = gfx::CreateSolidBrush(kNavy);
    for (int j = 0; j < counterCount_; ++j) {
        const int row = j / columns, column = j % columns;
        pui::RECT tile{client.left + column * w + 2, y + row * 80 + 2, client.left + column * w + w - 2, y + row * 80 + 78};
        dc.FillRect(tile, navy);
        const ThreadCounter& c = counters_[static_cast<size_t>(j)];
        // "线程%d"
        const std::string name = format("\xCF\xDF\xB3\xCC%d", c.threadIndex);
        const std::string count = format("%d", c.count.load());
        dc.SetTextColor(kLightGrey);
        pui::RECT line{tile.left, tile.top + 10, tile.right, tile.top + 40};
        dc.DrawTextA(name.c_str(), -1, &line, gfx::DT_CENTER | gfx::DT_SINGLELINE);
        dc.SetTextColor(0xFFFFFF);
        line = pui::RECT{tile.left, tile.top + 40, tile.right, tile.bottom};
        dc.DrawTextA(count.c_str(), -1, &line, gfx::DT_CENTER | gfx::DT_SINGLELINE);
    }
}

void CDockingPerformanceTestWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
    dc.FillRect(client, gfx::CreateSolidBrush(0x000000));
    buttons_ = layoutPerformanceButtons(pui::Width(client));
    dc.SetBkMode(gfx::TRANSPARENT);
    gfx::HGDIOBJ oldFont = dc.SelectObject(ui::docking::uiSlotFont(1));
    // Stays outside all buttons when there is no window to ask about, so nothing is drawn as hot.
    pui::POINT cursor{-1, -1};
    if (hwnd() != nullptr && pui::GetCursorPos(&cursor)) pui::ScreenToClient(hwnd(), &cursor);
    // A button is hot only if this window is the topmost one under the pointer, not when another
    // covers it. WindowFromPoint wants screen coordinates, hence the way back.
    const bool overPane = hwnd() != nullptr && pui::WindowFromPoint([&] {
                              pui::POINT s = cursor;
                              pui::ClientToScreen(hwnd(), &s);
                              return s;
                          }()) == hwnd();
    for (int i = 0; i < kPerfButtonCount; ++i) {
        std::string label;
        // These two labels change at run time and have null slots in kLabels. Another null slot
        // would need its own branch here, as a std::string cannot be made from null.
        if (i == kCount) label = format("%d", threadCount_);
        else if (i == kBatchToggle) label = ui::docking::batchRenderingOn() ? kBatchOnLabel : kBatchOffLabel;
        else label = kLabels[i];
        paintButton(dc, i, label, overPane && pui::PtInRect(buttons_[static_cast<size_t>(i)], cursor));
    }
    // Everything below follows the last button's row: with all buttons in one row the lines start
    // at 52, and two lines put the tiles at 136.
    int y = buttons_[kPerfButtonCount - 1].top + 42;
    dc.SetTextColor(0xFFFFFF);
    refreshDiagnostics();
    for (const std::string& line : diagnostics_) {
        dc.TextOutA(10, y, line.c_str(), static_cast<int>(line.size()));
        y += 42;
    }
    paintTiles(dc, client, y);
    // The previous font goes back in, so the DC does not keep the pane's font selected.
    if (oldFont) dc.SelectObject(oldFont);
}

pui::LRESULT CDockingPerformanceTestWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case kStrategyChangedMessage:
            // This message's lParam is a malloc block that the receiver owns. It is freed here and
            // the message ends here, so the base class never sees the dead pointer.
            std::free(reinterpret_cast<void*>(l));
            return 0;
        case pui::WM_LBUTTONDOWN:
            click(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
            break;
        case pui::WM_MOUSEMOVE:
            // No hover state is kept; paintGdi works it out from the pointer, so a move just asks
            // for a repaint, which also renews the diagnostic lines.
            pui::InvalidateRect(hwnd(), nullptr, true);
            break;
        default:
            break;
    }
    return CDockingWndZRBase::windowProc(m, w, l);
}

// Each call of the factory makes a separate pane, with load threads and counters of its own.
void registerPerformancePaneType() {
    ui::docking::registerPaneType(kPerformancePaneType, [] { return new CDockingPerformanceTestWnd; }, false, false);
}

}  // namespace panes::diag
