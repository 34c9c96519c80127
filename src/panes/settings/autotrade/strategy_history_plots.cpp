/*
 * Turns a list of curve points into a chart-engine series and a chart with one sub-plot, then
 * paints it. profitCurvePlot chooses the line renderer and leaves axes, ranging and assembly to
 * singleSeriesPlot, which takes any series and renderer. The plots receive the series as a raw
 * pointer, so its ownership stays with the caller.
 */
#include "panes/settings/autotrade/strategy_history_plots.h"

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "chart/engine/series/zr_xy_data_series.h"

namespace panes::settings {

namespace ce = chart::engine;

namespace {
// A COLORREF holds blue, green and red from its third byte down to its lowest, so 0x3232FF is red
// 255, green 50, blue 50.
constexpr platform::gfx::COLORREF kProfitLine = 0x3232FF, kAxis = 0x808080;
}

std::unique_ptr<tillerbay::ZRXYDataSeries> profitCurveSeries(const std::vector<CurvePoint>& points, int32_t period) {
  std::vector<int32_t> times;
  std::vector<double> values;
  times.reserve(points.size());
  values.reserve(points.size());
  for (const CurvePoint& p : points) {
    times.push_back(p.time);
    values.push_back(p.value);
  }
  auto series = std::make_unique<tillerbay::ZRXYDataSeries>("Profit", period, static_cast<int32_t>(points.size()),
                                                            times.data(), values.data());
  series->updateValidCount();
  series->updateRange();
  return series;
}

std::unique_ptr<ce::ZRCombinedDomainXYPlot> singleSeriesPlot(const char* name, const tillerbay::ZRBaseDataSerial* series,
                                                            double tickSize, int32_t first, int32_t last,
                                                            std::unique_ptr<ce::ZRRender> renderer) {
  auto valueAxis = ce::createValueAxis(false);
  valueAxis->tickSize = tickSize;
  valueAxis->charWidthMetric = ce::UiMetric{ce::DigitWidth, 0};
  valueAxis->labelHeightMetric = ce::UiMetric{ce::AltTextHeight, 0};
  valueAxis->labelTextFormat = 0;
  valueAxis->axisColor = kAxis;
  auto dateAxis = ce::createDateAxis(series, first, last);
  dateAxis->labelHeightMetric = ce::UiMetric{ce::AltTextHeight, 0};
  dateAxis->axisColor = kAxis;
  renderer->affectsRange = true;
  auto plot = std::make_unique<ce::ZRXYPlot>(name, series, std::move(valueAxis), std::move(dateAxis), std::move(renderer));
  plot->showLegend = false;
  auto combined = std::make_unique<ce::ZRCombinedDomainXYPlot>();
  combined->addSubplot(std::move(plot), 100);
  // The local plot is empty after the move, so its value axis is reached through the combined
  // plot.
  combined->subplots.front()->valueAxis->autoRange();
  return combined;
}

std::unique_ptr<ce::ZRCombinedDomainXYPlot> profitCurvePlot(const tillerbay::ZRXYDataSeries* series) {
  auto line = std::make_unique<ce::ZRXYLineRenderer>();
  line->color = kProfitLine;
  line->lineWidth = 2;
  // The last index is inclusive. Three strategies give four points and the range 0 to 3; an empty
  // list still gives the start point and the range 0 to 0.
  return singleSeriesPlot("收益曲线", series, 0.01, 0, series->count() - 1, std::move(line));
}

void drawPlotIn(tillerbay::D3DWindowContext* ctx, ce::ZRCombinedDomainXYPlot& plot, const platform::gfx::RectF& area) {
  // The areas are computed first because both drawing passes work on the laid-out plot.
  plot.calculateSubplotAreas(ctx, area);
  plot.drawAll(ctx, area, 1);
  plot.drawAll(ctx, area, 2);
}

}  // namespace panes::settings
