#pragma once
// Strategy-overlay tests: a chart model whose view shows one price plot of 40 minute bars over
// 400 x 300 pixels (bar k at x 10 k, price p at y 300 - p), strategies stored in the front end's map
// under a test account (purged after each test) and trigger lines in the registry.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "gfx_test_support.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace strategy_overlay_test {

using platform::gfx::PointF;
using platform::gfx::RectF;

inline constexpr int32_t kT0 = 1719795600;  // 2024-07-01 09:00 China time
inline constexpr int32_t kBars = 40;
inline const RectF kArea{0, 0, 400, 300};
inline constexpr const char* kAccount = "overlay-test";

inline int32_t barTime(int k) { return kT0 + 60 * k; }
inline float priceY(double p) { return static_cast<float>(300 - p); }

// Texts are measured with the offscreen toolkit's fonts.
class StrategyOverlayGui : public GfxTest {};

class StrategyOverlayTest : public StrategyOverlayGui {
 protected:
  void SetUp() override {
    bars = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, kBars);
    for (int32_t k = 0; k < kBars; ++k) bars->setBar(k, barTime(k), 150, 152, 148, 150, 10);
    bars->updateRange(0, kBars - 1);
    auto value = std::make_unique<chart::engine::ZRValueAxis>();
    value->lower = 0;
    value->upper = 300;
    auto date = std::make_unique<chart::engine::ZRDateAxis>(bars.get(), 0, kBars - 1);
    auto price = std::make_unique<chart::engine::ZRXYPlot>("price", bars.get(), std::move(value), std::move(date), nullptr);
    price->dataRect = kArea;
    price->plotRect = kArea;
    price->isPricePlot = true;
    price->dateAxis->bindSeries(bars.get());
    price->chartModel = &model;
    plot = price.get();
    view = std::make_unique<chart::engine::D2DXYChartView>(nullptr, nullptr);
    view->plot = std::make_unique<chart::engine::ZRCombinedDomainXYPlot>();
    view->plot->addSubplot(std::move(price), 1);
    model.chartView = view.get();
  }
  void TearDown() override {
    model.chartView = nullptr;
    purgeClientStrategiesOfAccount(kAccount);
    purgeClientTriggerLinesOfAccount(kAccount);
  }

  // A running long strategy with one leg of tick 1, stored under the id.
  FutureStrategy& strategy(int64_t id) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    std::strcpy(s->account_id, kAccount);
    s->status = 1;
    s->direction = 1;
    s->leg_count = 1;
    s->legs[0].mintick = 1;
    std::strcpy(s->legs[0].contract, "rb2410");
    stored = *s;
    storeClientStrategy(id, s);
    return stored;
  }
  void restore() { storeClientStrategy(stored.id, std::make_shared<FutureStrategy>(stored)); }
  FutureStrategy live(int64_t id) { return *getClientFutureStrategy(id); }
  StrategyOverlayState overlayOf(int64_t id) {
    ClientStrategyAnnex annex;
    EXPECT_TRUE(clientStrategyAnnex(id, &annex));
    return annex.overlay;
  }
  void editOverlay(int64_t id, const std::function<void(StrategyOverlayState&)>& edit) {
    ASSERT_TRUE(withClientStrategy(id, [&](FutureStrategy&, ClientStrategyAnnex& a) { edit(a.overlay); }));
  }

  // A trigger line of the strategy in the registry, drawn by the chart from first to second. The chart
  // draws a copy of the registered line, as the pane's refresh gives it.
  std::shared_ptr<TriggerOrder> line(int64_t id, int64_t strategyId, PointF first, PointF second) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = id;
    l->strategy_id = strategyId;
    std::strcpy(l->account_id, kAccount);
    upsertClientTriggerLine(l);
    chart::engine::ChartTriggerLine drawn;
    drawn.line = std::make_shared<TriggerOrder>(*l);
    drawn.first = first;
    drawn.second = second;
    model.triggerLines.push_back(drawn);
    return l;
  }

  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars;
  chart::model::ZRContractStatistics model{nullptr};
  std::unique_ptr<chart::engine::D2DXYChartView> view;
  chart::engine::ZRXYPlot* plot = nullptr;
  FutureStrategy stored;
};

}  // namespace strategy_overlay_test
