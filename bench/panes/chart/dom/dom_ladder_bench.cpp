// The order ladder's tick handling and clicks, each against a baseline measured in the same run.
//
// - TickRatio: 1,000 ticks of rb2410 handled by the ladder against copying each tick and comparing
//   the five-level book with the cached one (goal: ratio <= 2); the counters give the redraw requests
//   of changing ticks and of identical ones (goal: none; the requests are coalesced by the 16 ms
//   timer, so at most 63 redraws a second reach the screen).
// - ClickWithSlowBackEnd: a left click on the bid column while the back end answers every command
//   after 2 s: the time the UI thread spends in the click (goal: under 1 ms).
// - FrameRatio: a whole frame of the seven-column ladder with 60 rows at 1920 x 1080 (book, prices,
//   line summaries, bars and header) against the graphics layer's painter drawing the same cells,
//   frames, lines and texts one call each into an image of the same size (goal: ratio <= 1.2).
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
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "panes/chart/dom/dom_pane.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/image.h"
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
#include "transport/proxy/client_trigger_lines.h"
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

// What the ladder's frame holds, drawn one call per shape with the graphics layer's painter: per row
// a grid line, the bid and ask cells (fill and frame) and the price, the ten book volumes, the line
// summaries, the column-title and footer cells with their texts, and the header's boxes and texts.
class PlainLadderFrame {
 public:
  PlainLadderFrame(int width, int height, int rows, int rowPx, int bar)
      : image_(width, height, platform::gfx::PixelFormat::Argb32Premultiplied),
        ctx_(platform::gfx::DeviceContext::ForImage(image_)), width_(width), height_(height), rows_(rows),
        rowPx_(rowPx), bar_(bar) {
    format_ = platform::gfx::Factory::instance().CreateTextFormat(u"Segoe UI", 400, platform::gfx::FontStyle::Normal, 13);
  }
  void paint() {
    namespace gfx = platform::gfx;
    ctx_->BeginDraw();
    ctx_->Clear(gfx::ColorF{0, 0, 0, 1});
    auto brush = [&](float r, float g, float b) { return ctx_->CreateSolidColorBrush(gfx::ColorF{r, g, b, 1}); };
    const auto grid = brush(0.19f, 0.19f, 0.19f), bidCell = brush(0.59f, 0.05f, 0.05f), askCell = brush(0.07f, 0.43f, 0.13f),
               white = brush(1, 1, 1), title = brush(0.12f, 0.13f, 0.16f), footer = brush(0.25f, 0.28f, 0.47f);
    const float w = static_cast<float>(width_), colW = (w - 3) / 7;
    auto cell = [&](int col, float top, float bottom, const gfx::SolidColorBrush& b) {
      const gfx::RectF r{col * colW + 1, top + 1, (col + 1) * colW - 1, bottom - 1};
      ctx_->FillRectangle(r, b);
      ctx_->DrawRectangle(r, b, 1.0f);
      return r;
    };
    auto text = [&](const char16_t* t, const gfx::RectF& r) { ctx_->DrawText(t, *format_, r, *white); };
    const float area = 2.0f * static_cast<float>(bar_);
    for (int i = 0; i < rows_; ++i) {
      const float y = area + static_cast<float>(i * rowPx_);
      ctx_->DrawLine(gfx::PointF{0, y}, gfx::PointF{w, y}, *grid);
      cell(2, y, y + static_cast<float>(rowPx_), *bidCell);
      cell(3, y, y + static_cast<float>(rowPx_), *askCell);
      text(u"3500", cell(5, y, y + static_cast<float>(rowPx_), *title));
      if (i >= rows_ / 2 - 5 && i < rows_ / 2 + 5) text(u"12", gfx::RectF{2 * colW, y, 3 * colW, y + static_cast<float>(rowPx_)});
      if (i % 20 == 0) text(u"挂2-触1", cell(0, y + 2, y + static_cast<float>(rowPx_) - 2, *bidCell));
    }
    for (int c = 0; c < 6; ++c) ctx_->DrawLine(gfx::PointF{(c + 1) * colW, area}, gfx::PointF{(c + 1) * colW, static_cast<float>(height_)}, *grid);
    static const char16_t* const titles[] = {u"可撤", u"主卖", u"买价", u"卖价", u"主买", u"价格", u"持仓"};
    static const char16_t* const footers[] = {u"0|0", u"", u"市价买", u"市价卖", u"", u"自动", u"3"};
    const float b = static_cast<float>(bar_), h = static_cast<float>(height_);
    for (int c = 0; c < 7; ++c) {
      text(titles[c], cell(c, b, 2 * b, *title));
      text(footers[c], cell(c, h - b, h, *footer));
    }
    for (int i = 0; i < 7; ++i) text(i == 0 ? u"螺纹钢2410" : u"1", cell(i, 0, b, *footer));
    ctx_->EndDraw();
  }

 private:
  platform::gfx::Image image_;
  std::unique_ptr<platform::gfx::DeviceContext> ctx_;
  std::shared_ptr<platform::gfx::TextFormat> format_;
  int width_, height_, rows_, rowPx_, bar_;
};

void BM_DomLadder_FrameRatio(benchmark::State& state) {
  Host host;
  if (tillerbay::d3dGlobalContext() == nullptr && !tillerbay::createD3DGlobalContext()) {
    state.SkipWithError("no drawing context");
    return;
  }
  dom::CDockingContractDOMWnd* p = host.pane(5603);
  if (p == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  constexpr int kWidth = 1920, kHeight = 1080, kRows = 60;
  pui::MoveWindow(p->hwnd(), 0, 0, kWidth, kHeight, false);
  p->setLadderMode(2);
  for (int height = (kHeight - 3 * p->barHeight()) / kRows; p->ladder().total > kRows && height < 100; ++height)
    p->setRowHeight(height);  // the rows, with the margin rows above and below the area
  register_contract(frontendTickMaps[0], "rb2410");
  QKTick first = tickAt(3500, 1719801000);
  frontendTickMaps[0].publish(first);
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 77;
  std::snprintf(strategy->account_id, sizeof strategy->account_id, "A1");
  strategy->leg_count = 1;
  strategy->accumulate_quantity = 3;
  storeClientStrategy(strategy->id, strategy);
  for (int i = 0; i < 3; ++i) {
    auto line = std::make_shared<TriggerOrder>();
    line->id = 900 + i;
    line->strategy_id = strategy->id;
    std::snprintf(line->account_id, sizeof line->account_id, "A1");
    line->horizon_type = 1;
    line->trigged_action = i == 2 ? kTriggerActionBuy : kTriggerActionRestBuy;
    line->y1 = line->y2 = 3490 - 20 * (i / 2);
    line->trigged_position = 2;
    upsertClientTriggerLine(line);
  }
  p->setContract(rb2410().get(), strategy->id, -1);
  p->onTick(first);
  tillerbay::D3DPaneSurface surface(nullptr, tillerbay::d3dGlobalContext());
  surface.init(1.0f);
  surface.onSize(0, kWidth, kHeight, 1.0f);
  surface.compositor().registerLayer("ladder", 1, [p](tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF&, bool) {
    p->renderContent(ctx);
  });
  PlainLadderFrame plain(kWidth, kHeight, static_cast<int>(p->ladder().total), p->ladder().rowPx, p->barHeight());
  for (int i = 0; i < 2; ++i) {  // the first frame queues the labels' glyphs
    surface.compositor().markAllDirty();
    surface.renderFrame();
  }
  plain.paint();
  std::vector<double> ours, raw;
  for (auto _ : state) {
    surface.compositor().markAllDirty();
    ours.push_back(microseconds([&] { surface.renderFrame(); }));
    raw.push_back(microseconds([&] { plain.paint(); }));
  }
  state.counters["ladder_frame_us"] = median(ours);
  state.counters["plain_frame_us"] = median(raw);
  state.counters["ratio"] = median(ours) / median(raw);
  state.counters["rows"] = static_cast<double>(p->ladder().total);
  p->destroyWindow();
}
BENCHMARK(BM_DomLadder_FrameRatio)->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace
