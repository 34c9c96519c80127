#include "panes/diag/performance_pane.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "db/async_db_writer.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gdi_text_layout.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/runtime/inbound_event.h"
#include "shared/runtime/throughput_bench.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::diag {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// "开始", "停止", "对象池基准", "Pool状态", "AsyncDB状态"
constexpr const char* kLabels[kPerfButtonCount] = {
    "\xBF\xAA\xCA\xBC", "\xCD\xA3\xD6\xB9", nullptr, "SPSC\xBB\xF9\xD7\xBC",
    "\xB6\xD4\xCF\xF3\xB3\xD8\xBB\xF9\xD7\xBC", "Worker\xBB\xF9\xD7\xBC", "Pool\xD7\xB4\xCC\xAC",
    "AsyncDB\xD7\xB4\xCC\xAC"};
// "启动 duration=2.0s ..."
constexpr const char* kStarted = " \xC6\xF4\xB6\xAF duration=2.0s ...";

// Posted by the diagnostics job: the UI thread repaints from the new cache.
constexpr pui::UINT kDiagnosticsArrived = 0x8050;

void postNotice(const std::string& text) {
    NoticeServices services = noticeServices();
    if (!services.postToMainWindow) return;
    auto notice = makeUiNotice(1, text.c_str());
    services.postToMainWindow(notice);
}

double rate(uint64_t n, double seconds) { return seconds > 0 ? static_cast<double>(n) / seconds : 0.0; }

std::string format(const char* f, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

std::string firstLoggedInAccount(QKClientProxy* proxy) {
    std::vector<std::string> ids = proxy->loggedInAccounts();
    std::sort(ids.begin(), ids.end());
    return ids.empty() ? std::string() : ids.front();
}

}  // namespace

std::array<pui::RECT, kPerfButtonCount> layoutPerformanceButtons(int width) {
    std::array<pui::RECT, kPerfButtonCount> r{};
    r[kStart] = {10, 10, 110, 42};
    r[kStop] = {120, 10, 220, 42};
    r[kCount] = {230, 10, 330, 42};
    r[kSpsc] = width >= 490 ? pui::RECT{350, 10, 480, 42} : pui::RECT{10, 52, 140, 84};
    for (int i = kSpsc + 1; i < kPerfButtonCount; ++i) {
        const pui::RECT& prev = r[static_cast<size_t>(i - 1)];
        if (width - 10 < prev.right + 140)
            r[static_cast<size_t>(i)] = {10, prev.top + 42, 140, prev.top + 74};
        else
            r[static_cast<size_t>(i)] = {prev.right + 10, prev.top, prev.right + 140, prev.bottom};
    }
    return r;
}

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
        for (int i = 0; i < 16; ++i) {
            InboundEvent event = makeInboundEvent(kInboundTick, worker->identity());
            if (worker->postInboundEvent(event, false))
                ++out.produced;
            else
                ++out.dropped;
        }
        now = Clock::now();
    }
    const Clock::time_point end = Clock::now();
    // The run loop drains what is left; it is stopped once everything posted has been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker->stopRunLoop();
    out.consumed = worker->handledTicks();
    out.seconds = std::chrono::duration<double>(end - start).count();
    return out;
}

std::string ringBenchmarkNotice(uint64_t produced, uint64_t consumed, uint64_t dropped, double seconds) {
    return format("[SPSC\xBB\xF9\xD7\xBC] produced=%llu consumed=%llu dropped=%llu duration=%.3fs throughput=%.0f tick/s",
                  static_cast<unsigned long long>(produced), static_cast<unsigned long long>(consumed),
                  static_cast<unsigned long long>(dropped), seconds, rate(consumed, seconds));
}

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

std::vector<std::string> asyncWriterNotices() {
    std::vector<std::string> out;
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

CDockingPerformanceTestWnd::CDockingPerformanceTestWnd() { rememberFloatingGeometry = false; }
CDockingPerformanceTestWnd::~CDockingPerformanceTestWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

std::vector<std::string> CDockingPerformanceTestWnd::diagnostics() const {
    std::lock_guard<std::mutex> lock(diagMutex_);
    return diagnostics_;
}

void CDockingPerformanceTestWnd::refreshDiagnostics() {
    // The answer is fetched on a job; the paint draws the last one.
    qk_frontend_tasks::post(this, [this] {
        QKClientProxy* proxy = clientProxy();
        if (proxy == nullptr || firstLoggedInAccount(proxy).empty()) return;
        std::vector<std::string> body;
        proxy->queryEngineDiagnostics(body);
        std::vector<std::string> lines;
        for (const std::string& part : body) {
            size_t start = 0;
            while (start <= part.size()) {
                size_t end = part.find('\n', start);
                if (end == std::string::npos) end = part.size();
                if (end > start) lines.push_back(part.substr(start, end - start));
                start = end + 1;
            }
        }
        {
            std::lock_guard<std::mutex> lock(diagMutex_);
            diagnostics_ = std::move(lines);
        }
        if (pui::HWND h = hwnd()) pui::PostMessage(h, kDiagnosticsArrived, 0, 0);
    });
}

void CDockingPerformanceTestWnd::click(int x, int y) {
    for (int i = 0; i < kPerfButtonCount; ++i)
        if (pui::PtInRect(buttons_[static_cast<size_t>(i)], pui::POINT{x, y})) runAction(i);
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingPerformanceTestWnd::runAction(int button) {
    switch (button) {
        case kSpsc:
            qk_frontend_tasks::post(nullptr, [] {
                postNotice(std::string("[SPSC\xBB\xF9\xD7\xBC]") + kStarted);
                const utils::RingBenchmarkResult r = utils::runRingBenchmark(kProbeSeconds);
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
            if (QKClientProxy* proxy = clientProxy(); proxy != nullptr && !firstLoggedInAccount(proxy).empty())
                qk_frontend_tasks::post(nullptr, [proxy] { proxy->requestPoolStatusLog(); });
            break;
        case kAsyncDb:
            for (const std::string& line : asyncWriterNotices()) postNotice(line);
            break;
        default:
            break;
    }
    refreshDiagnostics();
}

void CDockingPerformanceTestWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
    const gfx::HGDIOBJ black = gfx::CreateSolidBrush(0x000000);
    dc.FillRect(client, black);
    buttons_ = layoutPerformanceButtons(pui::Width(client));
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(0xFFFFFF);
    const gfx::HGDIOBJ frame = gfx::CreateSolidBrush(0x808080);
    for (int i = 0; i < kPerfButtonCount; ++i) {
        pui::RECT r = buttons_[static_cast<size_t>(i)];
        dc.FrameRect(r, frame);
        const std::string label = i == kCount ? format("%d", threadCount_) : kLabels[i];
        dc.DrawTextA(label.c_str(), -1, &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    int y = buttons_[kPerfButtonCount - 1].top + 42;
    for (const std::string& line : diagnostics()) {
        dc.TextOutA(10, y, line.c_str(), static_cast<int>(line.size()));
        y += 42;
    }
}

pui::LRESULT CDockingPerformanceTestWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    if (m == kDiagnosticsArrived) {
        pui::InvalidateRect(hwnd(), nullptr, true);
        return 0;
    }
    if (m == pui::WM_LBUTTONDOWN) click(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
    return CDockingWndZRBase::windowProc(m, w, l);
}

void registerPerformancePaneType() {
    ui::docking::registerPaneType(kPerformancePaneType, [] { return new CDockingPerformanceTestWnd; }, false, false);
}

}  // namespace panes::diag
