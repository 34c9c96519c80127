// The order ladder's tick handling and clicks, each against a baseline measured in the same run.
//
// - TickRatio: 1,000 ticks of rb2410 handled by the ladder against copying each tick and comparing
//   the five-level book with the cached one (goal: ratio <= 2); the counters give the redraw requests
//   of changing ticks and of identical ones (goal: none; the requests are coalesced by the 16 ms
//   timer, so at most 63 redraws a second reach the screen).
// - ClickWithSlowBackEnd: a left click on the bid column while the back end answers every command
//   after 2 s: the time the UI thread spends in the click (goal: under 1 ms).
//
// The panes live in offscreen windows. Time it in a Release tree (target dom_ladder_bench).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/frontend_tasks.h"
#include "broker/tick_map.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/ratio_timing.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace pui = platform::ui;
namespace dom = panes::chart::dom;
using bench_timing::median;
using bench_timing::microseconds;

QKTick tickAt(double last, int64_t second) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "rb2410");
  t.lastPrice = last;
  t.bidPrice1 = last - 1;
  t.askPrice1 = last + 1;
  t.bidVolume1 = 10;
  t.askVolume1 = 20;
  for (int i = 0; i < 4; ++i) {
    t.bidPrice[i] = last - 2 - i;
    t.askPrice[i] = last + 2 + i;
    t.bidVolume[i] = 11 + i;
    t.askVolume[i] = 21 + i;
  }
  t.receiveTimeSec = second;
  return t;
}

// The book a tick gives, as the baseline computes it.
dom::DomBook bookOf(const QKTick& t) {
  dom::DomBook b;
  b.askTick[0] = static_cast<int32_t>(dom::priceToTick(t.askPrice1, 1));
  b.bidTick[0] = static_cast<int32_t>(dom::priceToTick(t.bidPrice1, 1));
  b.askVolume[0] = t.askVolume1;
  b.bidVolume[0] = t.bidVolume1;
  for (int i = 0; i < 4; ++i) {
    b.askTick[i + 1] = static_cast<int32_t>(dom::priceToTick(t.askPrice[i], 1));
    b.bidTick[i + 1] = static_cast<int32_t>(dom::priceToTick(t.bidPrice[i], 1));
    b.askVolume[i + 1] = t.askVolume[i];
    b.bidVolume[i + 1] = t.bidVolume[i];
  }
  return b;
}

std::unique_ptr<tillerbay::ZRContract> rb2410() {
  auto c = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
  std::snprintf(c->exchange, sizeof c->exchange, "SHFE");
  std::snprintf(c->accountId, sizeof c->accountId, "A1");
  std::snprintf(c->userId, sizeof c->userId, "u1");
  c->minTick = 1;
  c->multiplier = 10;
  return c;
}

struct Host {
  Host() {
    pui::testing::StartOffscreen();
    static const pui::COLORREF black = 0;
    pui::RegisterClass(pui::WNDCLASS{"DomBenchHost", 0, nullptr, &black});
    window.create("DomBenchHost", u"host", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, 360, 640}, nullptr);
    dom::registerDomPaneType();
  }
  ~Host() { window.destroyWindow(); }
  dom::CDockingContractDOMWnd* pane(int id) {
    auto* p = dynamic_cast<dom::CDockingContractDOMWnd*>(
        ui::docking::createPaneByType(ui::docking::kDomPaneType, u"D", id, window.hwnd()));
    if (p == nullptr) return nullptr;
    pui::MoveWindow(p->hwnd(), 0, 0, 360, 640, false);
    pui::ShowWindow(p->hwnd(), pui::SW_SHOW);
    return p;
  }
  pui::Window window;
};

void BM_DomLadder_TickRatio(benchmark::State& state) {
  Host host;
  dom::CDockingContractDOMWnd* p = host.pane(5601);
  if (p == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  register_contract(frontendTickMaps[0], "rb2410");
  p->setContract(rb2410().get(), 0, -1);
  std::vector<QKTick> ticks;
  for (int i = 0; i < 1000; ++i) ticks.push_back(tickAt(3500 + (i / 10) % 5, 1719801000 + i));  // a change every 10th
  QKTick first = ticks.front();
  frontendTickMaps[0].publish(first);  // the contract has a tick (a plain contract's quotes are the tick's own)
  dom::DomBook cached;
  uint64_t sink = 0;
  std::vector<double> ours, raw;
  uint64_t changing = 0, identical = 0;
  for (auto _ : state) {
    const uint64_t before = p->tickRedrawRequests();
    ours.push_back(microseconds([&] {
      for (const QKTick& t : ticks) p->onTick(t);
    }));
    changing += p->tickRedrawRequests() - before;
    raw.push_back(microseconds([&] {
      for (const QKTick& t : ticks) {
        QKTick copy;
        std::memcpy(&copy, &t, sizeof copy);
        const dom::DomBook b = bookOf(copy);
        if (!(b == cached)) {
          cached = b;
          ++sink;
        }
      }
    }));
    const uint64_t same = p->tickRedrawRequests();
    QKTick again = ticks.back();
    for (int i = 0; i < 1000; ++i) {
      again.receiveTimeSec += 1;
      p->onTick(again);
    }
    identical += p->tickRedrawRequests() - same;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ladder_us_per_1000"] = median(ours);
  state.counters["copy_compare_us_per_1000"] = median(raw);
  state.counters["ratio"] = median(ours) / median(raw);
  state.counters["redraw_requests_per_1000"] = static_cast<double>(changing) / static_cast<double>(ours.size());
  state.counters["redraw_requests_identical"] = static_cast<double>(identical);
  p->destroyWindow();
}
BENCHMARK(BM_DomLadder_TickRatio)->Iterations(50)->Unit(benchmark::kMicrosecond);

// Answers every command 2 s late, on a thread of its own.
class SlowCommands : public ICommandTransport {
 public:
  std::future<QKResponse> sendCommand(const QKCommand&) override {
    return std::async(std::launch::async, [] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      QKResponse r{};
      return r;
    });
  }
  void sendCommand(const QKCommand& c, Completion completion) override {
    std::thread([f = sendCommand(c).share(), completion]() mutable { completion(f.get()); }).detach();
  }
  bool connect(const char*, int32_t) override { return true; }
  void disconnect() override {}
  bool isConnected() const override { return true; }
  bool authenticate(const char*) override { return true; }
  const char* token() const override { return ""; }
};

class QuietStream : public IStreamTransport {
 public:
  void subscribe(int32_t, const char*) override {}
  void unsubscribe(int32_t, const char*) override {}
  void unsubscribeAll(int32_t) override {}
  void setHandler(Handler) override {}
  void setReconnectHandler(std::function<void()>) override {}
  bool connect(const char*, int32_t) override { return true; }
  void disconnect() override {}
  bool isConnected() const override { return true; }
  bool authenticate(const char*) override { return true; }
};

void BM_DomLadder_ClickWithSlowBackEnd(benchmark::State& state) {
  Host host;
  auto proxy = std::make_unique<QKClientProxy>(std::make_unique<SlowCommands>(), std::make_unique<QuietStream>());
  installClientProxy(proxy.get());
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "A1");
  std::snprintf(account->user_id, sizeof account->user_id, "u1");
  tillerbay::frontendAccountList->push_back(std::move(account));
  auto s = std::make_shared<FutureStrategy>();
  s->id = 7;
  std::snprintf(s->account_id, sizeof s->account_id, "A1");
  s->status = kStrategyNormal;
  s->leg_count = 1;
  storeClientStrategy(7, s);
  dom::CDockingContractDOMWnd* p = host.pane(5602);
  if (p == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  register_contract(frontendTickMaps[0], "rb2410");
  QKTick t = tickAt(3500, 1719801000);
  frontendTickMaps[0].publish(t);
  p->setContract(rb2410().get(), 7, -1);
  p->onTick(t);
  const auto& c = p->columns();
  const int col = c.index(dom::DomColumn::Bid);
  const int row = static_cast<int>(p->ladder().topTick - p->ladder().centreTick) + 2;
  const float b = static_cast<float>(p->barHeight());
  const int y = static_cast<int>(2 * b + static_cast<float>((row - 1) * p->ladder().rowPx) + p->ladder().rowPx / 2.0f);
  const pui::LPARAM at = pui::MAKELPARAM((c.x[col] + c.x[col + 1]) / 2, y);
  std::vector<double> spent;
  pui::SendMessage(p->hwnd(), pui::WM_MOUSEMOVE, 0, at);  // the hover repaint is not the click's
  // One click first: the job pool starts its threads on its first job, once per program.
  pui::SendMessage(p->hwnd(), pui::WM_LBUTTONDOWN, 1, at);
  pui::SendMessage(p->hwnd(), pui::WM_LBUTTONUP, 0, at);
  for (auto _ : state) {
    spent.push_back(microseconds([&] {
      pui::SendMessage(p->hwnd(), pui::WM_LBUTTONDOWN, 1, at);
      pui::SendMessage(p->hwnd(), pui::WM_LBUTTONUP, 0, at);
    }));
  }
  state.counters["click_us_median"] = median(spent);
  state.counters["click_us_max"] = *std::max_element(spent.begin(), spent.end());
  qk_frontend_tasks::joinJobsOf(p->hwnd(), false);
  p->destroyWindow();
  installClientProxy(nullptr);
  proxy.reset();
  purgeClientStrategiesOfAccount("A1");
  tillerbay::frontendAccountList.reset();
}
BENCHMARK(BM_DomLadder_ClickWithSlowBackEnd)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
