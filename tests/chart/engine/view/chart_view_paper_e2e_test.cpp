// The chart view against the real back end on the simulated CTP, in one process: the replay plays
// twenty minutes of rb2410; the chart model is filled from what reached the front end (the folded
// one-minute bars and tick queue of the subscription, the proxy's latest tick, a trigger line added
// through the proxy, a strategy of the paper account in the strategy map), and the view shows candles,
// legend, last close, depth bars, the tick column, the trigger line and the strategy's label as kept.

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/engine/render/layer_compositor.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/strategy_trigger_line.h"
#include "core/trading_session.h"
#include "loopback_proxy.h"
#include "platform/os/clock.h"
#include "proxy_test_support.h"
#include "strategy/strategy_engine.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"
#include "view_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace tillerbay;
using proxy_test::waitUntil;
using chart_view_test::TestPane;

constexpr int kMinutes = 20;
constexpr int kLastTickHms = 91955;

std::int64_t chinaMidnight(std::int64_t now) { return (now + 28800) / 86400 * 86400 - 28800; }

// A chart window of rb2410: the subscription's ticks folded into 1-minute bars and queued for the
// depth column, the latest kept for the depth bars.
struct ChartWindow : ITickMarketDataHandler {
  explicit ChartWindow(std::int64_t d) : day(d) {}
  void onTick(const QKTick& tick) override {
    const int hms = tick.updateTime;
    const std::int64_t t = day + hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100;
    latest = tick;
    lastHms = hms;
    ++ticks;
    auto record = std::make_shared<chart::engine::DomTickRecord>();
    record->lastPrice = tick.lastPrice, record->bestBid = tick.bidPrice1, record->bestAsk = tick.askPrice1;
    record->volume = tick.volumeDelta;
    record->delta = tick.lastPrice >= tick.askPrice1 ? tick.volumeDelta : -tick.volumeDelta;
    record->time = static_cast<double>(t);
    record->marketData = tick;
    queue->push(record);
    if (isOutsideTradingSession(t, false, 1500, 2300, 28800)) return;
    const double p = tick.lastPrice;
    bars.mergeBarWithSession(t, p, p, p, p, tick.volumeDelta, false, 1500, 2300, 28800);
  }
  uintptr_t tickWindowHandle() const override { return 0x53; }

  std::int64_t day;
  ZROHLCDataSerial bars{"rb2410", 6, 0};
  std::shared_ptr<chart::engine::DomTickQueue> queue = std::make_shared<chart::engine::DomTickQueue>(4096);
  QKTick latest{};
  int ticks = 0, lastHms = 0;
};

struct PaperChartModel : chart::engine::ChartViewModel {
  const ChartWindow* window = nullptr;
  bool latestTick(QKTick* out) const override {
    *out = window->latest;
    return true;
  }
};

void pump(proxy_test::QueuePoster& ui, QKClientProxy& proxy) {
  for (auto& m : ui.drain()) {
    if (m.message == kTickWakeMessage) {
      if (m.wParam) proxy.ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
      else proxy.ticks().deliverToAllSubscribers();
    } else {
      proxy_test::QueuePoster::discard({m});
    }
  }
}

// Runs its function when it goes out of scope.
struct AtEnd {
  std::function<void()> run;
  ~AtEnd() { run(); }
};

class ChartViewPaperEndToEnd : public chart_view_test::ChartViewTest {};

TEST_F(ChartViewPaperEndToEnd, ChartViewShowsTheReplayedDay) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  const std::string data = (paper.root.path() / "data").string();
  const std::string generate = std::string("python3 ") + KS_SOURCE_DIR + "/scripts/gen_paper_ticks.py --quick-day 20240610 --out " + data +
                               " --minutes " + std::to_string(kMinutes) + " --step-ms 5000 > /dev/null";
  ASSERT_EQ(std::system(generate.c_str()), 0);
  {
    const std::string path = data + "/paperctp/ticks_20240610.csv";
    std::ifstream in(path);
    std::string kept;
    for (std::string line; std::getline(in, line);)
      if (line.find(",rb2410,") != std::string::npos) kept += line + "\n";
    in.close();
    std::ofstream(path, std::ios::trunc) << kept;
  }
  // The replay goes one line at a time; the test starts it and plays every next line.
  std::atomic<paperCTP::QKPaperMdApi*> replayLink{nullptr};
  AccountWorkerServices services = paper_backend::replayStartServices();
  services.startPaperReplay = [&replayLink](QKMdApi& link) {
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&link);
    if (!replay) return false;
    replay->setStepMode(true);
    replayLink.store(replay);
    return true;
  };
  installAccountWorkerServices(services);
  installCtpAccountWorkerFactory();
  installStrategyEngine();  // the account's worker runs the strategy engine, which keeps trigger lines

  proxy_test::QueuePoster ui;
  ChartWindow window(chinaMidnight(platform::os::wallClockMs() / 1000));
  auto proxy = proxy_test::installLoopbackProxy(29583, 29584);
  // However the test ends, the back end and the loopback are shut down before it returns, so that no
  // thread of this session runs on into the next test or into the process's exit.
  const AtEnd shutDown{[&] {
    if (proxy) proxy->StopAccount(kPaperAccountId, 4);
    backendShutdown();
    TransportFactory::shutdownLoopback();
    if (proxy) proxy->ticks().unsubscribeTicksForHandler(&window);
    proxy_test::uninstallLoopbackProxy();
    if (proxy) pump(ui, *proxy);
    proxy.reset();
    frontendAccountList.reset();
    resetFrontendContractTables();
    purgeClientStrategiesOfAccount(kPaperAccountId);
    resetClientTriggerLines();
  }};
  ASSERT_TRUE(proxy);
  resetFrontendContractTables();
  ASSERT_TRUE(proxy->ticks().subscribeContractCode(4, "rb2410", &window, window.tickWindowHandle(), kTickModeQueued));
  // The proxy's own four types and the window's key, applied by the stream server before the login.
  ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 5; }));
  std::string text;
  int32_t code = 0;
  ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
  // The replay starts once it delivers rb2410 (the market-data hub has passed the subscription on to
  // it), so that the day's first tick reaches the window. Then each line is played once the window
  // has the one before: the live path keeps only the latest tick of a contract while the stream is
  // behind (what a chart sees under load), and the picture is of every tick of the day.
  ASSERT_TRUE(waitUntil([&] {
    pump(ui, *proxy);
    if (paperCTP::QKPaperMdApi* replay = replayLink.load()) {
      const int state = replay->state.load();
      if (state == paperCTP::QKPaperMdApi::Idle && replay->subscribed("rb2410")) replay->startReplay();
      if (state == paperCTP::QKPaperMdApi::Paused && window.ticks >= replay->linesPlayed.load()) replay->startReplay();
    }
    return window.lastHms == kLastTickHms;
  }, 240s)) << window.ticks << " ticks, the last at " << window.lastHms << "; lines played "
             << (replayLink.load() ? replayLink.load()->linesPlayed.load() : -1) << ", state "
             << (replayLink.load() ? replayLink.load()->state.load() : -1);

  // A resting buy line through the proxy, over the last ten bars.
  ASSERT_GE(window.bars.count(), 10);
  const std::int32_t n = window.bars.count();
  StrategyTriggerLine line{};
  std::snprintf(line.account_id, sizeof line.account_id, "%s", kPaperAccountId);
  std::snprintf(line.contract, sizeof line.contract, "rb2410");
  line.x1 = window.bars.times[n - 10];
  line.x2 = window.bars.times[n - 3];
  line.y1 = line.y2 = window.bars.lows[n - 5];
  line.trigged_action = kTriggerActionRestBuy;
  line.trigged_position = 2;
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto account = std::make_unique<CTPAccount>();
  std::snprintf(account->id, sizeof account->id, "%s", kPaperAccountId);
  account->exchange_type = 4;
  tillerbay::frontendAccountList->push_back(std::move(account));
  std::snprintf(contract->accountId, sizeof contract->accountId, "%s", kPaperAccountId);
  contract->exchange_type = 4;
  const auto added = proxy->sendTriggerLineAdd(contract.get(), nullptr, &line);
  ASSERT_EQ(added.code, 0) << added.message;
  ASSERT_GT(line.id, 0);
  line.displayIndex = 1;

  // A strategy of the paper account on the contract.
  auto strategy = std::make_shared<FutureStrategy>();
  strategy->id = 880001;
  strategy->sequence = 12;
  std::snprintf(strategy->account_id, sizeof strategy->account_id, "%s", kPaperAccountId);
  std::snprintf(strategy->strategy_name, sizeof strategy->strategy_name, "A");
  std::snprintf(strategy->legs[0].contract, sizeof strategy->legs[0].contract, "rb2410");
  storeClientStrategy(strategy->id, strategy);
  withClientStrategy(strategy->id, [](FutureStrategy&, ClientStrategyAnnex& a) { a.floatProfitShown = -35.5; });

  window.bars.updateRange(0, n - 1);  // the chart model's part once its bars are in
  PaperChartModel model;
  model.window = &window;
  model.bars = &window.bars;
  model.lastCloseBars = &window.bars;
  model.contract = contract.get();
  model.accountId = kPaperAccountId;
  model.contractHasTick = true;
  model.dataSerialBegin = n - 1;
  model.domColumnOn = true;
  model.domQueue = window.queue;
  model.domMinVolume = 200;
  model.rightSpace2Enabled = true;
  model.m_right_space2 = 120;
  model.nearTimeSeries = &window.bars;
  model.triggerLines.push_back({std::make_shared<StrategyTriggerLine>(line)});
  int labels = 0;
  model.strategyOverlay = [&](const FutureStrategy& s, const ClientStrategyAnnex& a,
                              const chart::engine::StrategyDrawArgs& args) {
    char label[192];
    std::snprintf(label, sizeof label, "%d-%s %.2f", s.sequence, s.strategy_name, a.floatProfitShown);
    chart::engine::d2dDrawTextWithBackground(args.context, label, {args.dataRect.left + 10, args.dataRect.bottom - 30},
                                             chart::engine::strategyProfitColour(a.floatProfitShown), 0x000000,
                                             chart::engine::contextTextFormat(args.context, 1), 1, true);
    ++labels;
  };
  TestPane pane(&global, 960, 480, 1.0f);
  auto view = open(pane, &model);
  ASSERT_TRUE(view->plot);
  expectMatchesReference(pane.frame(), "chart_view_paper_day", 24, 120);
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(model.triggerLines[0].labelNumber, 1);
  EXPECT_GT(view->plot->subplots.front()->domDrawnTicks, 10);

  // A new tick: the realtime layer alone is drawn again.
  tillerbay::D3DLayerCompositor& layers = pane.layerCompositor();
  const auto background = layers.redraws("backgound_k"), realtime = layers.redraws("realtime_k");
  view->onRealtimeTick();
  pane.frame();
  EXPECT_EQ(layers.redraws("backgound_k"), background);
  EXPECT_EQ(layers.redraws("toolbar"), 1u);
  EXPECT_EQ(layers.redraws("realtime_k"), realtime + 1);

  view.reset();
}

}  // namespace
