// The chart model's shared parts against their bare references, each pair timed alternately in one
// run and reported as a ratio:
// - RingPush/Ratio: 7,200 ticks made and pushed into the intraday tick queue (64-byte records with
//   their reference counts, the queue's exclusive lock) against the same number of plain shared
//   records stored into a bare ring of shared pointers (goal <= 1.5).
// - IngestSameBar/Ratio: ticks inside the current bar through ZRContractStatistics::ingestTick (the
//   quote read, the base and display bars, the tick held back for the six period series the model
//   loads, the drawing decision) against a bare merge of the same ticks into two series (goal <= 1.5);
//   the p99 of one call, lock held throughout, is reported. The ticks share one second, as ticks
//   often do, so the base bar key is worked out once; the period series take them when next read.
// - Resample/Ratio: a fifteen-minute line put onto 100,000 minute bars by resampleToDisplayBars
//   against a plain loop over vectors (goal <= 1.5).
// - IndicatorList/Ratio: five indicators after a new bar at 100,000 bars through
//   calculateIndicatorList against the same five formulas' own incremental runs (goal <= 1.2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "support/ratio_timing.h"
#include "chart/engine/plot/dom_tick_queue.h"
#include "broker/tick_map.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "db/zr_formula.h"

namespace {

using chart::engine::DomTickQueue;
using chart::engine::kIntradayTickCapacity;

struct PlainTick {
  double lastPrice = 0, bestBid = 0, bestAsk = 0;
  int32_t volume = 0, delta = 0;
  double time = 0;
  QKTick marketData{};
};

void RingPushRatio(benchmark::State& state) {
  DomTickQueue queue(kIntradayTickCapacity);
  std::vector<std::shared_ptr<const PlainTick>> bare(static_cast<size_t>(kIntradayTickCapacity));
  size_t bareTail = 0;
  std::vector<double> subject, reference;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kIntradayTickCapacity; ++i) {
        auto r = chart::model::makeDomTick();
        r->lastPrice = 3500 + i;
        queue.push(std::move(r));
      }
    }));
    reference.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kIntradayTickCapacity; ++i) {
        auto r = std::make_shared<PlainTick>();
        r->lastPrice = 3500 + i;
        bare[bareTail] = std::move(r);
        bareTail = (bareTail + 1) % bare.size();
      }
    }));
    benchmark::DoNotOptimize(queue.count);
    benchmark::DoNotOptimize(bare.data());
  }
  state.counters["queue_us"] = bench_timing::median(subject);
  state.counters["bare_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
}
BENCHMARK(RingPushRatio)->Name("RingPush/Ratio")->Iterations(40)->Unit(benchmark::kMicrosecond);

using chart::model::ZRContractStatistics;
using tillerbay::ZROHLCDataSerial;

int32_t minuteKey(int32_t i) {
  // Minute bars from 2024-05-06 09:01 China time on, one a minute (the session is not consulted here).
  return static_cast<int32_t>(makeTimeAtZone(2024, 5, 6, 9, 1, 0, 28800)) + 60 * i;
}

std::unique_ptr<ZROHLCDataSerial> bars(int32_t n, int32_t period = 6) {
  auto series = std::make_unique<ZROHLCDataSerial>("bench", period, n);
  for (int32_t i = 0; i < n; ++i) {
    const double c = 3500 + 20 * std::sin(i * 0.01);
    series->setBar(i, minuteKey(i), c, c + 2, c - 2, c, 10 + i % 7);
  }
  series->updateRange();
  return series;
}

QKTick tickAt(const char* code, double price, int64_t time) {
  QKTick tick;
  std::memset(&tick, 0, sizeof tick);
  std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "%s", code);
  tick.lastPrice = price;
  tick.bidPrice1 = price - 1;
  tick.askPrice1 = price + 1;
  tick.volumeDelta = 1;
  tick.receiveTimeSec = time;
  tick.exchangeType = 1;
  return tick;
}

void IngestSameBarRatio(benchmark::State& state) {
  constexpr int32_t kTicks = 2000;
  const char* code = "bench2410";
  QKTick quote = tickAt(code, 3500, 0);
  register_contract(frontendTickMaps[1], code);
  frontendTickMaps[1].publish(quote);
  tillerbay::ZRContract contract(code, 2);
  contract.exchange_type = 1;
  contract.minTick = 1;
  ZRContractStatistics model(nullptr);
  model.setShownContract(&contract);
  model.session.isOpenctpSim = true;
  model.baseSeries = bars(1000);
  model.displaySeries = bars(1000);
  model.series5s = bars(1000, 2);
  model.series1m = bars(1000);
  model.series5m.reset(model.series1m->resampleToPeriod(8));
  model.series15m.reset(model.series1m->resampleToPeriod(10));
  model.series30m.reset(model.series1m->resampleToPeriod(11));
  model.seriesDay.reset(model.series1m->resampleToPeriod(16));
  chart::engine::D2DXYChartView view(nullptr, nullptr);
  view.plot = std::make_unique<chart::engine::ZRCombinedDomainXYPlot>();
  model.chartView = &view;
  auto base = bars(1000), display = bars(1000);
  const int64_t inBar = minuteKey(999) - 30;  // inside the last bar
  std::vector<double> subject, reference, calls;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kTicks; ++i) {
        const QKTick tick = tickAt(code, 3500, inBar);
        if (i % 64 == 0) {
          calls.push_back(bench_timing::microseconds([&] { model.ingestTick(tick); }));
        } else {
          model.ingestTick(tick);
        }
      }
    }));
    reference.push_back(bench_timing::microseconds([&] {
      for (int32_t i = 0; i < kTicks; ++i) {
        const QKTick tick = tickAt(code, 3500, inBar);
        base->mergeBar(tick.receiveTimeSec, tick.lastPrice, tick.lastPrice, tick.lastPrice, tick.lastPrice, 1);
        display->mergeBar(tick.receiveTimeSec, tick.lastPrice, tick.lastPrice, tick.lastPrice, tick.lastPrice, 1);
      }
    }));
    benchmark::DoNotOptimize(model.pendingFlags.exchange(0));
  }
  std::sort(calls.begin(), calls.end());
  state.counters["ingest_us"] = bench_timing::median(subject);
  state.counters["bare_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
  state.counters["p99_call_us"] = calls.empty() ? 0 : calls[calls.size() * 99 / 100];
}
BENCHMARK(IngestSameBarRatio)->Name("IngestSameBar/Ratio")->Iterations(30)->Unit(benchmark::kMicrosecond);

// The same walk as resampleToDisplayBars over plain vectors.
void plainResample(const std::vector<int32_t>& srcTimes, const std::vector<double>& srcValues,
                   const std::vector<int32_t>& barTimes, std::vector<double>& out) {
  const auto n = static_cast<int32_t>(barTimes.size());
  out.assign(barTimes.size(), std::nan(""));
  int32_t b = -1, k = 0;
  double c = std::nan("");
  const auto points = static_cast<int32_t>(srcTimes.size());
  for (int32_t j = 0; j < points; ++j) {
    if (j + 1 < points)
      while (k < n && barTimes[static_cast<size_t>(k)] < srcTimes[static_cast<size_t>(j + 1)]) ++k;
    int32_t d = (j + 1 == points ? n : k) - 1;
    if (d < 0) continue;
    d = std::min(d, n - 1);
    const double v = srcValues[static_cast<size_t>(j)];
    if (std::isnan(v)) {
      b = d;
      c = v;
      continue;
    }
    out[static_cast<size_t>(d)] = v;
    if (b >= 0 && !std::isnan(c) && b < d)
      for (int32_t l = b + 1; l < d; ++l) out[static_cast<size_t>(l)] = c + static_cast<double>(l - b) / (d - b) * (v - c);
    b = d;
    c = v;
  }
}

void ResampleRatio(benchmark::State& state) {
  constexpr int32_t kBars = 100000;
  auto minute = bars(kBars);
  const int32_t points = kBars / 15;
  tillerbay::ZRXYDataSeries source("line", 10, points);
  std::vector<int32_t> srcTimes, barTimes(minute->times, minute->times + kBars);
  std::vector<double> srcValues, out;
  for (int32_t j = 0; j < points; ++j) {
    source.times[j] = minute->times[j * 15];
    source.values[j] = 3500 + j % 13;
    srcTimes.push_back(source.times[j]);
    srcValues.push_back(source.values[j]);
  }
  ZRContractStatistics model(nullptr);
  std::vector<double> subject, reference;
  for (auto _ : state) {
    subject.push_back(bench_timing::microseconds([&] {
      benchmark::DoNotOptimize(model.resampleToDisplayBars(&source, minute.get(), true));
    }));
    reference.push_back(bench_timing::microseconds([&] { plainResample(srcTimes, srcValues, barTimes, out); }));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["resample_us"] = bench_timing::median(subject);
  state.counters["plain_us"] = bench_timing::median(reference);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(reference);
}
BENCHMARK(ResampleRatio)->Name("Resample/Ratio")->Iterations(30)->Unit(benchmark::kMicrosecond);

const char* const kFiveFormulas[5][2] = {
    {"MA5", "A:MA(C,5);"}, {"MA20", "A:MA(C,20);"}, {"EMA12", "A:EMA(C,12);"},
    {"HHV", "A:HHV(H,30);"}, {"MID", "A:(H+L)/2;"},
};

void IndicatorListRatio(benchmark::State& state) {
  constexpr int32_t kBars = 100000;
  ZRContractStatistics model(nullptr);
  model.displaySeries = bars(kBars);
  auto own = bars(kBars);
  std::vector<std::unique_ptr<ZRFormula>> listed, reference;
  std::vector<ZRFormula*> formulas;
  for (const auto& f : kFiveFormulas) {
    listed.push_back(std::make_unique<ZRFormula>(f[0], f[1], ""));
    listed.back()->setType(1);
    formulas.push_back(listed.back().get());
    reference.push_back(std::make_unique<ZRFormula>(f[0], f[1], ""));
    reference.back()->setType(1);
    reference.back()->bars = own.get();
    reference.back()->run();
  }
  model.calculateIndicatorList(model.displaySeries.get(), formulas, true, false);
  int32_t next = kBars;
  std::vector<double> subject, plain;
  for (auto _ : state) {
    const double price = 3500 + next % 11;
    model.displaySeries->mergeBar(minuteKey(next) - 30, price, price, price, price, 1);
    own->mergeBar(minuteKey(next) - 30, price, price, price, price, 1);
    ++next;
    subject.push_back(bench_timing::microseconds([&] {
      model.calculateIndicatorList(model.displaySeries.get(), formulas, true, true);
    }));
    plain.push_back(bench_timing::microseconds([&] {
      for (auto& f : reference) f->run();
    }));
  }
  state.counters["list_us"] = bench_timing::median(subject);
  state.counters["formulas_us"] = bench_timing::median(plain);
  state.counters["ratio"] = bench_timing::median(subject) / bench_timing::median(plain);
}
BENCHMARK(IndicatorListRatio)->Name("IndicatorList/Ratio")->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
