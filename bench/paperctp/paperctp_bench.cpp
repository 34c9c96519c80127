// Throughput of the paper CTP: orders matched at entry, a resting order entered and cancelled, ticks through resting-order matching with
// 1,000 resting orders, ticks into the matcher, and the replay of the sample day at full speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"

using namespace paperCTP;

namespace {

// A logged-in trader object in a scratch folder, with rb2410 (SHFE, tick 1, x10) known and ticked.
class Session {
 public:
  explicit Session(RunningMode mode = BACKTEST_MODE) {
    folder_ = std::filesystem::temp_directory_path() /
              ("paperctp_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    resetPaperProcessState();
    std::filesystem::create_directories("data");
    std::filesystem::copy_file(std::string(KS_QUICK_SAMPLE_DIR) + "/instrument_list_0.csv",
                               "data/instrument_list_0.csv");
    setInjectionTimings({0, 0, 1});
    QKPaperMdApi::injectInstruments();
    localRunningMode.store(mode);
    setInitialBalance(1e15);
    api = static_cast<CPaperTraderApi*>(createPaperTraderApi(""));
    api->Init();
    CThostFtdcReqAuthenticateField auth{};
    std::strcpy(auth.BrokerID, "9999");
    std::strcpy(auth.UserID, "BENCH");
    api->ReqAuthenticate(&auth, 1);
    CThostFtdcReqUserLoginField login{};
    std::strcpy(login.BrokerID, "9999");
    std::strcpy(login.UserID, "BENCH");
    api->ReqUserLogin(&login, 2);
    api->handleTick(tick(3500, 0));
  }
  ~Session() {
    api->Release();
    resetPaperProcessState();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  static CThostFtdcDepthMarketDataField tick(double last, int volume) {
    CThostFtdcDepthMarketDataField t{};
    std::strcpy(t.InstrumentID, "rb2410");
    std::strcpy(t.UpdateTime, "10:00:00");
    t.LastPrice = last;
    t.PreSettlementPrice = 3500;
    t.BidPrice1 = last - 1;
    t.BidVolume1 = 20;
    t.AskPrice1 = last + 1;
    t.AskVolume1 = 20;
    t.BidPrice2 = last - 2;
    t.BidVolume2 = 30;
    t.AskPrice2 = last + 2;
    t.AskVolume2 = 30;
    t.BidPrice3 = t.BidPrice4 = t.BidPrice5 = t.AskPrice3 = t.AskPrice4 = t.AskPrice5 = 1.7976931348623157e308;
    t.Volume = volume;
    return t;
  }
  CThostFtdcInputOrderField order(char direction, double price) const {
    CThostFtdcInputOrderField o{};
    std::strcpy(o.BrokerID, "9999");
    std::strcpy(o.InvestorID, "BENCH");
    std::strcpy(o.InstrumentID, "rb2410");
    std::strcpy(o.ExchangeID, "SHFE");
    o.Direction = direction;
    o.CombOffsetFlag[0] = '0';
    o.CombHedgeFlag[0] = '1';
    o.OrderPriceType = '2';
    o.LimitPrice = price;
    o.VolumeTotalOriginal = 1;
    o.TimeCondition = '3';
    o.ContingentCondition = '1';
    return o;
  }
  // Lets the dispatch thread catch up so the bounded callback queue never refuses.
  void settle() {
    while (api->refusedCallbacks() == 0) {
      CThostFtdcQryInvestorField q{};
      std::strcpy(q.BrokerID, "9999");
      std::strcpy(q.InvestorID, "BENCH");
      if (api->ReqQryInvestor(&q, 0) == 0) break;
    }
  }

  CPaperTraderApi* api = nullptr;

 private:
  std::filesystem::path folder_, previous_;
};

void BM_OrdersMatchedAtEntry(benchmark::State& state) {
  Session s;
  CThostFtdcInputOrderField o = s.order('0', 3501);  // crosses the ask: filled at once
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.api->ReqOrderInsert(&o, 0));
    if (state.iterations() % 4096 == 0) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrdersMatchedAtEntry)->Unit(benchmark::kMicrosecond);

// The paper CTP's share of an order click and its cancel: a one-lot buy that rests below the book
// (its freeze, its reports and its rows), then its cancel (the freeze given back, the rows again).
void BM_RestingOrderEnteredAndCancelled(benchmark::State& state) {
  Session s;
  CThostFtdcInputOrderField o = s.order('0', 3400);
  CThostFtdcInputOrderActionField cancel{};
  std::strcpy(cancel.BrokerID, "9999");
  std::strcpy(cancel.InvestorID, "BENCH");
  std::strcpy(cancel.InstrumentID, "rb2410");
  std::strcpy(cancel.ExchangeID, "SHFE");
  cancel.ActionFlag = '0';
  cancel.FrontID = s.api->frontId();
  cancel.SessionID = s.api->sessionId();
  int ref = 0;
  for (auto _ : state) {
    std::snprintf(o.OrderRef, sizeof o.OrderRef, "%d", ++ref);
    std::memcpy(cancel.OrderRef, o.OrderRef, sizeof cancel.OrderRef);
    benchmark::DoNotOptimize(s.api->ReqOrderInsert(&o, 0));
    benchmark::DoNotOptimize(s.api->ReqOrderAction(&cancel, 0));
    if (ref % 256 == 0) s.settle();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestingOrderEnteredAndCancelled)->Unit(benchmark::kMicrosecond);

// Ticks per second of the last run with no resting order, by running mode: the reference the run
// with resting orders is reported against.
double referenceTicksPerSecond[2] = {0, 0};

// Ticks on a contract with a position (marked on every tick) and with range(0) resting orders, in
// back-test (range(1) 1) or real-time mode (0). The resting orders sit on ten price levels below and
// ten above the market: each tick could fill none of them. "vs_no_resting" is the rate against the
// same bench with no resting order, run just before in the same mode.
void BM_TicksThroughRestingOrders(benchmark::State& state) {
  const int resting = static_cast<int>(state.range(0));
  const auto mode = static_cast<RunningMode>(state.range(1));
  Session s(mode);
  CThostFtdcInputOrderField open = s.order('0', 3501);  // crosses the ask: a position to mark
  s.api->ReqOrderInsert(&open, 0);
  for (int i = 0; i < resting; ++i) {
    CThostFtdcInputOrderField o = i % 2 == 0 ? s.order('0', 3400 - i % 10) : s.order('1', 3600 + i % 10);
    s.api->ReqOrderInsert(&o, 0);
    if (i % 256 == 0) s.settle();
  }
  s.settle();
  int volume = 0;
  int step = 0;
  // The ticks are also timed in runs of kRun: on a shared machine a run that kept its processor
  // throughout gives the matcher's own rate (best_ticks_per_s), the whole loop the rate with the
  // machine's interruptions in it (ticks_per_s).
  constexpr int kRun = 4096;
  using Clock = std::chrono::steady_clock;
  std::vector<double> runSeconds;
  runSeconds.reserve(4096);
  const auto start = Clock::now();
  auto runStart = start;
  int inRun = 0;
  for (auto _ : state) {
    volume += 7;
    s.api->handleTick(Session::tick(3500 + (++step % 5), volume));
    if (++inRun == kRun) {
      const auto now = Clock::now();
      runSeconds.push_back(std::chrono::duration<double>(now - runStart).count());
      runStart = now;
      inRun = 0;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double rate = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
  state.SetItemsProcessed(state.iterations());
  state.counters["ticks_per_s"] = rate;
  if (!runSeconds.empty()) {
    std::sort(runSeconds.begin(), runSeconds.end());
    state.counters["best_ticks_per_s"] = kRun / runSeconds.front();
    state.counters["median_ticks_per_s"] = kRun / runSeconds[runSeconds.size() / 2];
    state.counters["runs"] = static_cast<double>(runSeconds.size());
  }
  if (resting == 0) referenceTicksPerSecond[mode] = rate;
  else if (referenceTicksPerSecond[mode] > 0) state.counters["vs_no_resting"] = rate / referenceTicksPerSecond[mode];
}
BENCHMARK(BM_TicksThroughRestingOrders)
    ->ArgNames({"resting", "backtest"})
    ->Args({0, 1})
    ->Args({1000, 1})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);

void BM_TicksIntoEveryTrader(benchmark::State& state) {
  Session s;
  int volume = 0, step = 0;
  for (auto _ : state) {
    volume += 7;
    deliverTickToTraders(Session::tick(3500 + (++step % 5), volume));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TicksIntoEveryTrader)->Unit(benchmark::kMicrosecond);

void BM_ReplayFullSpeed(benchmark::State& state) {
  Session s;
  QKPaperMdApi md;
  const std::string day = std::string(KS_QUICK_SAMPLE_DIR) + "/paperctp/ticks_20240610.csv";
  md.setSource(day.c_str(), nullptr);
  int64_t lines = 0;
  for (auto _ : state) {
    md.startReplay();
    while (md.state.load() != QKPaperMdApi::Finished) std::this_thread::yield();
    lines += md.linesPlayed.load();
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReplayFullSpeed)->Unit(benchmark::kMillisecond);

}  // namespace
