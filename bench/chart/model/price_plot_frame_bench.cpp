// The price plot with every one of its elements against the same pixels drawn straight through the
// render target, timed alternately in one run and reported as a ratio:
// - PricePlotFrame/Ratio: a 1920x1080 price plot of 2,000 candles with its axes, grid and last close,
//   100 line drawings, 12 spread tiers, 20 trigger lines, the auto-trade panel and the bound
//   strategy's card, trailing stop, position labels and 10 trade markers, drawn through the combined
//   plot's two layers as a chart pane draws them (goal <= 1.2). The bare side is collected from one
//   frame of the same plot: every rectangle and axis-aligned line the elements queued (those they
//   flush themselves too), handed to the target's sprite batch as the line batch hands them; the
//   slanted lines and polylines, one batch call per colour and width; the panel's and card's ellipses
//   and icons, the filled tags and arrows, one call each; and the texts of the tiers, trigger lines,
//   panel, card, stop and markers at the places the elements put them, the labels each on a black fill
//   of its measured size, one call each. Both frames are drawn once and the pixels they differ in
//   counted (raw_vs_plot_diff_pixels); KESTRUNE_BENCH_IMAGES=<dir> saves them as plot.png and raw.png.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/icons.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/frame_stats.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/overlay_shape_factory.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"
#include "platform/gfx/factory.h"
#include "chart/engine/plot/plot_bench_fixture.h"
#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace chart::engine;
namespace gfx = platform::gfx;
using plot_bench::Clock;
using plot_bench::kH;
using plot_bench::kW;
using plot_bench::median;
using plot_bench::msSince;

constexpr int32_t kBars = 2000, kDrawings = 100, kTriggerLines = 20, kTrades = 10;
constexpr int64_t kStrategyId = 5901;
constexpr const char* kAccount = "plot-bench";

// The plot, its chart model with every element's data, and the view that owns the plot.
struct PricePlotScene {
  PricePlotScene() : bars(plot_bench::seededBars(kBars, "rb2410", 6)) {
    bars->updateRange(0, kBars - 1);
    contract = std::make_unique<tillerbay::ZRContract>("rb2410", tillerbay::kContractFuture);
    contract->minTick = 1;
    contract->multiplier = 10;
    model.contract = contract.get();
    model.accountId = kAccount;
    model.lastCloseBars = bars.get();
    model.nearTimeSeries = bars.get();

    auto price = std::make_unique<ZRXYPlot>("price", bars.get(), createValueAxis(false),
                                            createDateAxis(bars.get(), 0, kBars - 1),
                                            std::make_unique<ZRCandlestickRenderer>());
    price->mainBars = bars.get();
    price->isPricePlot = true;
    price->showStrategyCostLines = true;
    price->chartModel = &model;
    plot = price.get();
    view = std::make_unique<D2DXYChartView>(nullptr, nullptr);
    view->plot = std::make_unique<ZRCombinedDomainXYPlot>();
    view->plot->addSubplot(std::move(price), 1);
    model.chartView = view.get();

    const double last = bars->closes[kBars - 1];
    double lo = bars->lows[0], hi = bars->highs[0];
    for (int32_t k = 0; k < kBars; ++k) lo = std::min(lo, bars->lows[k]), hi = std::max(hi, bars->highs[k]);
    const auto level = [&](double share) { return lo + (hi - lo) * share; };  // 0 bottom, 1 top
    const auto barTime = [&](int32_t k) { return bars->times[k]; };
    model.overlays = &model.overlayList;
    for (int i = 0; i < kDrawings; ++i) {
      auto s = tillerbay::createOverlayShape(2);
      s->periodType = 6;
      const int32_t k = (i * 19) % (kBars - 60);
      s->pointsList = {{static_cast<double>(barTime(k)), bars->lows[k] - 10},
                       {static_cast<double>(barTime(k + 50)), bars->highs[k + 50] + 10}};
      s->lineColor = 0x00FFFF;
      model.overlayList.shapes.push_back(std::move(s));
    }

    model.hasAutoTrade = true;
    model.autoTradeType = kSpreadTierAutoTrade;
    model.autoTradeRunning = model.autoTradeEnabled = true;
    model.autoTradeId = 77;
    model.autoTradeContract = "rb2410";
    model.autoTradePeriod = 6;
    model.autoTradeProfit = 1250;
    model.panelAnchorPrice = level(0.55);
    model.panelAnchorTime = barTime(kBars - 300);
    for (int i = 0; i < kMaxDrawnTiers; ++i) {
      SpreadTier t;
      t.direction = i % 2 == 0 ? 1 : -1;
      t.totalVolume = 10, t.filledVolume = i % 10, t.batches = i, t.dropped = i / 3;
      t.state = i % 5 == 0 ? 1 : i % 5 == 1 ? 3 : 0;
      t.price = level(0.05 + 0.075 * i);
      model.tiers.push_back(t);
    }

    for (int k = 0; k < kTriggerLines; ++k) {
      auto line = std::make_shared<StrategyTriggerLine>();
      line->id = 100 + k;
      line->strategy_id = kStrategyId;
      std::strcpy(line->account_id, kAccount);
      line->x1 = barTime(kBars - 400 + 10 * k), line->x2 = barTime(kBars - 1);
      line->y1 = level(0.1 + 0.04 * k), line->y2 = level(0.12 + 0.04 * k);
      line->trigged_action = k % 4, line->trigged_position = 1 + k % 3, line->status = 0;
      model.triggerLines.push_back(ChartTriggerLine{line});
    }

    auto s = std::make_shared<FutureStrategy>();
    s->id = kStrategyId;
    std::strcpy(s->account_id, kAccount);
    std::strcpy(s->strategy_name, "breakout");
    s->status = 1, s->direction = 1, s->sequence = 4;
    s->leg_count = 1;
    s->legs[0].mintick = 1;
    std::strcpy(s->legs[0].contract, "rb2410");
    s->ruleSet.isA0 = true;
    s->trail_stop_tick = 12, s->accumulate_quantity = 2;
    s->hhv_price = last + 20, s->actual_trail_stop_price = last - 15, s->actual_init_stop_price = last - 45;
    s->x = barTime(kBars - 600), s->y = level(0.3);
    storeClientStrategy(kStrategyId, s);
    model.strategyId = kStrategyId;
    withClientStrategy(kStrategyId, [&](FutureStrategy&, ClientStrategyAnnex& a) {
      a.overlay.heldPnl = 340, a.overlay.floatPnl = -60;
      a.overlay.positionLabelPrice = last - 5, a.overlay.floatLabelPrice = last - 12;
    });
    std::vector<chart::model::ContractStrategyTrade> trades(kTrades);
    for (int i = 0; i < kTrades; ++i) {
      chart::model::ContractStrategyTrade& t = trades[static_cast<size_t>(i)];
      const int32_t k = kBars - 190 + 17 * i;
      t.created_date = barTime(k) + 30;
      t.trade_price = bars->closes[k];
      t.trade_volume = 1 + i % 3;
      t.direction = i % 2 == 0 ? 1 : -1;
      std::strcpy(t.comb_offset_flag, i % 2 == 0 ? "OPEN" : "CLOSE");
    }
    model.storeStrategyTrades(kStrategyId, std::move(trades), 0);
  }
  ~PricePlotScene() {
    model.chartView = nullptr;
    purgeClientStrategiesOfAccount(kAccount);
  }
  PricePlotScene(const PricePlotScene&) = delete;
  PricePlotScene& operator=(const PricePlotScene&) = delete;

  void layOut(tillerbay::D3DWindowContext* ctx) {
    view->plot->calculateSubplotAreas(ctx, whole);
    plot->valueAxis->autoRange();
  }
  void frame(tillerbay::D3DWindowContext* ctx) {
    view->plot->setRenderersNeedPrepare(true);
    view->plot->drawAll(ctx, whole, 1);
    view->plot->drawAll(ctx, whole, 2);
  }

  const gfx::RectF whole{0, 0, kW, kH};
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars;
  std::unique_ptr<tillerbay::ZRContract> contract;
  chart::model::ZRContractStatistics model{nullptr};
  std::unique_ptr<D2DXYChartView> view;
  ZRXYPlot* plot = nullptr;
};

struct RawText {
  std::u16string text;
  gfx::RectF box;
  bool background = false;  // a black fill of the text's measured size under it, as a label has
  uint32_t colour = 0xFFFFFF;
};

struct RawEllipse {
  gfx::EllipseF shape;
  uint32_t colour;
  float width;  // 0: filled
};

struct RawIcon {
  const gfx::Bitmap* bitmap;
  gfx::RectF dest;
  float opacity;
};

struct RawLine {
  gfx::PointF a, b;
  uint32_t colour;
  const gfx::StrokeStyle* style;
};

struct RawTag {
  std::shared_ptr<gfx::PathGeometry> shape;
  uint32_t colour;
};

// The bare frame: what one frame of the scene queued and wrote, replayed one primitive kind at a time.
struct RawFrame {
  std::vector<gfx::RectF> rects;
  std::vector<gfx::ColorF> colours;
  std::map<std::pair<uint32_t, float>, std::vector<gfx::PointF>> slanted;  // pairs of ends by colour and width
  std::vector<RawEllipse> ellipses;
  std::vector<RawIcon> icons;
  std::vector<RawLine> styled;  // the dashed lines, one call each
  std::vector<RawTag> tags;      // the price tags' shapes, made once
  std::vector<RawText> texts;
  std::unique_ptr<plot_bench::BareSprites> sprites;  // the rectangles, on the target's sprite batch

  // Brushes of every colour the frame uses, made once on the target.
  void makeBrushes(gfx::DeviceContext& dc) {
    sprites = std::make_unique<plot_bench::BareSprites>(dc, rects, colours);
    for (const auto& entry : slanted) brush(dc, entry.first.first);
    for (const RawEllipse& e : ellipses) brush(dc, e.colour);
    for (const RawText& t : texts) brush(dc, t.colour);
    brush(dc, 0x000000);
    for (const RawLine& l : styled) brush(dc, l.colour);
    for (const RawTag& t : tags) brush(dc, t.colour);
    brush(dc, 0xFFFFFF);
  }
  void draw(gfx::DeviceContext& dc, const gfx::TextFormat& format) const {
    sprites->draw(dc);
    for (const RawEllipse& e : ellipses) {
      if (e.width > 0) dc.DrawEllipse(e.shape, *brushes.at(e.colour), e.width);
      else dc.FillEllipse(e.shape, *brushes.at(e.colour));
    }
    for (const RawIcon& i : icons) dc.DrawBitmap(*i.bitmap, i.dest, i.opacity, gfx::BitmapInterpolationMode::Linear);
    for (const auto& [key, ends] : slanted)
      dc.DrawLinesBatch(ends.data(), static_cast<int>(ends.size() / 2), *brushes.at(key.first), key.second);
    for (const RawLine& l : styled) dc.DrawLine(l.a, l.b, *brushes.at(l.colour), 1, l.style);
    for (const RawTag& t : tags) dc.FillGeometry(*t.shape, *brushes.at(t.colour));
    const gfx::SolidColorBrush& black = *brushes.at(0x000000);
    for (const RawText& t : texts) {
      if (t.background) dc.FillRectangle(t.box, black);
      dc.DrawText(t.text, format, t.box, *brushes.at(t.colour));
    }
  }

 private:
  void brush(gfx::DeviceContext& dc, uint32_t ref) {
    if (brushes.count(ref) == 0)
      brushes[ref] = dc.CreateSolidColorBrush({static_cast<float>(ref & 0xFF) / 255, static_cast<float>((ref >> 8) & 0xFF) / 255,
                                               static_cast<float>((ref >> 16) & 0xFF) / 255, 1});
  }
  std::map<uint32_t, std::shared_ptr<gfx::SolidColorBrush>> brushes;
};

void addText(RawFrame& raw, const std::string& utf8, float x, float y) {
  raw.texts.push_back({platform::os::utf8ToUtf16(utf8), gfx::RectF{x, y - 8, x + 400, y + 10}});
}

// A label: its text on a black fill of the text's measured size, centred on y, from x on (or ending at
// x when `rightAligned`).
void addLabel(RawFrame& raw, const gfx::TextFormat& format, const std::string& utf8, float x, float y,
              bool rightAligned = false, bool yIsTop = false, uint32_t colour = 0xFFFFFF) {
  std::u16string text = platform::os::utf8ToUtf16(utf8);
  const auto layout = gfx::Factory::instance().CreateTextLayout(text, format, 1000, 100);
  const gfx::TextMetrics m = layout ? layout->GetMetrics() : gfx::TextMetrics{};
  const float w = std::ceil(m.width), h = std::ceil(m.height);
  const float left = rightAligned ? x - w : x;
  if (yIsTop) y += h / 2;
  raw.texts.push_back({std::move(text), gfx::RectF{left, y - h / 2, left + w, y + h / 2}, true, colour});
}

// A filled polygon, its geometry made once.
void addShape(RawFrame& raw, const gfx::PointF* corners, int n, uint32_t colour) {
  auto geometry = gfx::Factory::instance().CreatePathGeometry();
  gfx::GeometrySink* sink = geometry->Open();
  sink->BeginFigure(corners[0], gfx::FigureBegin::Filled);
  sink->AddLines(corners + 1, static_cast<uint32_t>(n - 1));
  sink->EndFigure(gfx::FigureEnd::Closed);
  sink->Close();
  raw.tags.push_back({std::move(geometry), colour});
}

// A price tag at the plot's right edge, its point at (x, y), with its text.
void addTag(RawFrame& raw, float x, float y, uint32_t colour, const std::string& text) {
  const float h = 16, w = 70;
  const gfx::PointF shape[5] = {{x, y}, {x + 10, y - h / 2}, {x + w, y - h / 2}, {x + w, y + h / 2}, {x + 10, y + h / 2}};
  addShape(raw, shape, 5, colour);
  addText(raw, text, x + 10, y);
}

// Collects the bare frame from one frame of the scene: the elements' queued rectangles and lines
// (each element drawn into the batch, which is emptied instead of drawn), then the texts at the
// places the elements recorded.
RawFrame collectRawFrame(PricePlotScene& scene, tillerbay::D3DWindowContext& ctx) {
  RawFrame raw;
  ZRXYPlot& p = *scene.plot;
  ChartElementDrawContext dc;
  dc.context = &ctx;
  dc.area = p.innerRect;
  dc.dataRect = p.dataRect;
  dc.isPricePlot = true;
  dc.plot = &p;
  // A batch of its own, so that what an element flushes itself midway (the panel under its buttons,
  // the markers under the card) is collected too.
  tillerbay::LineBatch batch;
  dc.lineBatch = &batch;
  const auto take = [&] {
    for (size_t i = 0; i < batch.rectCount; ++i) {
      const tillerbay::RectSprite& r = batch.rects[i];
      raw.rects.push_back({r.left, r.top, r.right, r.bottom});
      raw.colours.push_back({r.r, r.g, r.b, r.a});
    }
    batch.rectCount = 0;
    for (const auto& [colour, segments] : batch.slantedLines)
      for (const tillerbay::LineBatch::Segment& s : segments) {
        auto& ends = raw.slanted[{colour, s.strokeWidth}];
        ends.insert(ends.end(), {{s.x1, s.y1}, {s.x2, s.y2}});
      }
    batch.slantedLines.clear();
    for (const tillerbay::PolylineEntry& e : batch.polylines)
      for (size_t i = 1; i < e.points.size(); ++i) {
        auto& ends = raw.slanted[{e.colour, e.strokeWidth}];
        ends.insert(ends.end(), {e.points[i - 1], e.points[i]});
      }
    batch.polylines.clear();
  };
  for (int32_t layer : {1, 2}) {
    dc.layerKey = layer;
    for (const auto& e : p.elementList()) {
      if (e->layerKey() != layer || !e->isEnabled()) continue;
      ctx.activeLineBatch = &batch;
      if (std::strncmp(e->id(), "render-series", 13) == 0) {
        p.drawingLeftPassFlag = std::strcmp(e->id(), "render-series-left") == 0;
        p.renderers[0]->needsPrepare = true;
        runRenderer(*p.renderers[0], &ctx, p.dataRect, p, *p.dateAxis, *p.valueAxis, p.series.front(), p.series[0]);
      } else {
        e->draw(dc);
      }
      take();
    }
  }
  ctx.activeLineBatch = nullptr;

  const PlotChartModel& m = scene.model;
  const gfx::TextFormat& format = *ctx.bodyFormat;
  const auto circle = [&](gfx::PointF c, float r, uint32_t colour, float width) {
    raw.ellipses.push_back({gfx::EllipseF{c, r, r}, colour, width});
  };
  const auto centre = [](const gfx::RectF& r) { return gfx::PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const auto icon = [&](const gfx::Bitmap* bitmap, const gfx::RectF& dest) {
    if (bitmap != nullptr) raw.icons.push_back({bitmap, dest, 1});
  };
  const float left = p.innerRect.left, right = p.innerRect.right;
  for (int i = 0; i < m.tierHitCount; ++i) {
    const SpreadTier& t = m.tiers[static_cast<size_t>(i)];
    char label[160];
    std::snprintf(label, sizeof label, "挡%d %s N=%d/%d 批%d 弃%d%s", i + 1, t.direction > 0 ? "买" : "卖", t.filledVolume,
                  t.totalVolume, t.batches, t.dropped, t.state == 1 ? " 挂A在途" : t.state == 3 ? " 打满" : "");
    const uint32_t colour = t.state == 1 ? 0x00A5FF : t.state == 3 ? 0xD3D3D3 : t.direction > 0 ? 0x0000FF : 0x00FF00;
    addLabel(raw, format, label, left + 10, m.tierHitY[i], false, false, colour);
    std::snprintf(label, sizeof label, "%.0f", t.price);
    addTag(raw, right, m.tierHitY[i], t.direction > 0 ? 0x0000FF : 0x00FF00, label);
  }
  const gfx::StrokeStyle* dashed = ctx.strokeStyles[3].get();
  for (const ChartTriggerLine& t : m.triggerLines) {
    if (t.labelNumber == 0) continue;
    const bool remembered = !std::isnan(t.rememberedPrice);
    const float y = remembered ? p.valueAxis->valueToPixel(std::round(t.rememberedPrice), p.innerRect, p.valueEdge) : t.anchor.y;
    const double price = remembered ? std::round(t.rememberedPrice) : p.valueAxis->pixelToValue(y, p.innerRect, p.valueEdge);
    raw.styled.push_back({{t.anchor.x, y}, {right, y}, 0x00FFFF, dashed});
    char label[64];
    const int action = t.line->trigged_action;
    const uint32_t colour = action == 0 ? 0xFFFFFF : action == 1 || action == 3 ? 0x0000FF : 0x00FF00;
    const std::string text = platform::os::gbkToUtf8(t.line->labelWithStatus(0));
    const float step = std::ceil(gfx::Factory::instance().CreateTextLayout(u"0", format, 1000, 100)->GetMetrics().height);
    float lineY = t.first.y;
    for (size_t start = 0; start <= text.size(); lineY += step) {
      const size_t stop = text.find('\n', start);
      addLabel(raw, format, text.substr(start, stop == std::string::npos ? std::string::npos : stop - start),
               std::max(t.first.x - 10, 10.0f), lineY, true, false, colour);
      if (stop == std::string::npos) break;
      start = stop + 1;
    }
    std::snprintf(label, sizeof label, "%.0f", price);
    addTag(raw, right, y, 0x00FFFF, label);
  }
  // The auto-trade panel: title and profit labels, the bolt's disc (its strokes came with the batch), the
  // buttons' icons and round marks.
  {
    const float h = m.runButtonRect.bottom - m.runButtonRect.top, gap = 4;
    const float x = m.panelOrigin.x, top1 = m.panelOrigin.y + gap, top2 = top1 + h + 2;
    addLabel(raw, format, "77-rb2410-1分钟-价差挡位 ", x + h + gap - 1, top1 + h / 2);
    addLabel(raw, format, "1250.00", m.panelRect.right, top2 + h / 2, true);
    const float d = 0.7f * h / 24;
    circle({x - 5 + gap + h / 2, top1 + h / 2}, 11.5f * d, 0x000000, 0);
    const auto iconIn = [&](const char16_t* name, const gfx::RectF& b) {
      const float side = (b.right - b.left) * 0.62f;
      const gfx::PointF c = centre(b);
      icon(ctx.getBitmapByName(name), {c.x - side / 2, c.y - side / 2, c.x + side / 2, c.y + side / 2});
    };
    iconIn(u"at_power_warmup", m.powerButtonRect);
    iconIn(u"at_settings", m.panelButtonRects[3]);
    circle(centre(m.panelButtonRects[2]), 0.3f * h, 0xFFFFFF, 1.2f);
    for (const float dx : {-4.2f, 0.0f, 4.2f})
      circle({centre(m.panelButtonRects[0]).x + dx, centre(m.panelButtonRects[0]).y}, 1.4f, 0xFFFFFF, 0);
  }
  withClientStrategy(kStrategyId, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
    const StrategyOverlayState& st = a.overlay;
    for (size_t i = 0; i < st.lines.size(); ++i)
      addText(raw, st.lines[i], st.cardX + 6, st.cardY + 8 + static_cast<float>(st.lineHeight) * static_cast<float>(i));
    char stop[64];
    std::snprintf(stop, sizeof stop, "%.0f (%d元/%dtick)", std::floor(s.actual_trail_stop_price), s.trail_stop_tick,
                  s.trail_stop_tick);
    const float stopY = p.valueAxis->valueToPixel(s.actual_trail_stop_price, p.dataRect, p.valueEdge);
    addLabel(raw, format, stop, static_cast<float>(st.tagX), stopY, true);
    // The card's link, round and run marks.
    if (st.linkButton.right > st.linkButton.left) {
      const gfx::RectF& r = st.linkButton;
      const float radius = (r.right - r.left) * 0.3f, cy = (r.top + r.bottom) / 2;
      circle({r.left + radius, cy}, radius, 0xD3D3D3, 1.5f);
      circle({r.right - radius, cy}, radius, 0xD3D3D3, 1.5f);
    }
    const float button = st.roundButton.right - st.roundButton.left;
    circle(centre(st.roundButton), 0.42f * button, 0xD3D3D3, 1);
    if (st.runButton.right > st.runButton.left) {
      const int size = static_cast<int>(button);
      const float ix = static_cast<float>(static_cast<int32_t>(st.runButton.left) + (static_cast<int32_t>(button) - size) / 2);
      const float iy = static_cast<float>(static_cast<int32_t>(st.runButton.top) + (static_cast<int32_t>(button) - size) / 2);
      icon(ctx.getBitmapByResourceId(mapIconId(s.ruleSet.isQ1 ? 410 : 409, size)), {ix, iy, ix + size, iy + size});
    }
    // The trailing stop's arrow (its white rim came with the batch) and its black word.
    const float tw = static_cast<float>(st.tagWidth), th = static_cast<float>(st.tagHeight);
    const float cx = static_cast<float>(st.tagX) + tw / 2 + 10;
    const float l = cx - tw / 2, r = cx + tw / 2, top = stopY - th / 2, bottom = stopY + th / 2, tip = th / 2;
    const gfx::PointF arrow[6] = {{l, top}, {r - tip, top}, {r, stopY}, {r - tip, bottom}, {l, bottom}, {l + tip / 2, stopY}};
    addShape(raw, arrow, 6, 0x00FF00);
    addLabel(raw, format, "移动止损", cx, stopY, false, false, 0x000000);
    RawText& word = raw.texts.back();
    const float half = (word.box.right - word.box.left) / 2;
    word.box.left -= half, word.box.right -= half, word.background = false;
    addLabel(raw, format, "持仓 2 340.00", left + 10, p.valueAxis->valueToPixel(st.positionLabelPrice, p.dataRect, p.valueEdge));
    addLabel(raw, format, "浮动 -60.00", left + 10, p.valueAxis->valueToPixel(st.floatLabelPrice, p.dataRect, p.valueEdge));
  });
  for (int i = 0; i < kTrades; ++i) {
    const int32_t k = kBars - 190 + 17 * i;
    char label[64];
    std::snprintf(label, sizeof label, "(%d)%s %d手@%.0f", i + 1, i % 2 == 0 ? "买开" : "卖平", 1 + i % 3,
                  scene.bars->closes[k]);
    addLabel(raw, format, label, p.dateAxis->timeToPixel(scene.bars->times[k], p.dataRect) - 55,
             p.valueAxis->valueToPixel(scene.bars->closes[k], p.dataRect, p.valueEdge) - 10, true, true);
  }
  return raw;
}

// Pixels (RGB) of the two frames differing by more than 16 in a channel; with KESTRUNE_BENCH_IMAGES
// set, both frames are saved there as plot.png and raw.png.
int differingPixels(const gfx::Image& a, const gfx::Image& b) {
  int n = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 16) {
          ++n;
          break;
        }
    }
  return n;
}

void PricePlotFrameRatio(benchmark::State& state) {
  plot_bench::BenchWindow window;
  tillerbay::D3DWindowContext& ctx = *window.ctx;
  PricePlotScene scene;
  scene.layOut(&ctx);

  ctx.beginFrame(gfx::RECT{0, 0, kW, kH});
  ctx.beginDirect2DPass();
  gfx::DeviceContext& dc = *ctx.d2dContext;
  dc.BeginDraw();
  scene.frame(&ctx);  // lays out the elements and records their places
  RawFrame raw = collectRawFrame(scene, ctx);
  dc.EndDraw();
  raw.makeBrushes(dc);

  // Both sides drawn once and compared.
  const gfx::Image& target = ctx.swapChain->Color().image();
  dc.BeginDraw();
  dc.Clear(gfx::ColorF{0, 0, 0, 1});
  scene.frame(&ctx);
  dc.EndDraw();
  const gfx::Image plotImage = target;
  dc.BeginDraw();
  dc.Clear(gfx::ColorF{0, 0, 0, 1});
  raw.draw(dc, *ctx.bodyFormat);
  dc.EndDraw();
  const gfx::Image rawImage = target;
  if (const char* dir = std::getenv("KESTRUNE_BENCH_IMAGES")) {
    plotImage.savePng(std::string(dir) + "/plot.png");
    rawImage.savePng(std::string(dir) + "/raw.png");
  }
  const int differing = differingPixels(plotImage, rawImage);

  std::vector<double> subject, bare;
  tillerbay::FrameStats& stats = tillerbay::frameStats();
  for (auto _ : state) {
    stats.zeroFrameCounters();
    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    auto t0 = Clock::now();
    scene.frame(&ctx);
    dc.EndDraw();
    subject.push_back(msSince(t0));
    state.counters["frame_rects"] = stats.batchedRects;
    state.counters["frame_draws"] = stats.drawCalls();

    dc.BeginDraw();
    dc.Clear(gfx::ColorF{0, 0, 0, 1});
    t0 = Clock::now();
    raw.draw(dc, *ctx.bodyFormat);
    dc.EndDraw();
    bare.push_back(msSince(t0));
  }
  ctx.endFrame(0);
  size_t slanted = 0;
  for (const auto& entry : raw.slanted) slanted += entry.second.size() / 2;
  state.counters["plot_ms"] = median(subject);
  state.counters["raw_ms"] = median(bare);
  state.counters["ratio"] = median(subject) / median(bare);
  state.counters["raw_rects"] = static_cast<double>(raw.rects.size());
  state.counters["raw_lines"] = static_cast<double>(slanted);
  state.counters["raw_texts"] = static_cast<double>(raw.texts.size());
  state.counters["raw_shapes"] = static_cast<double>(raw.styled.size() + raw.tags.size());
  state.counters["raw_label_fills"] = static_cast<double>(
      std::count_if(raw.texts.begin(), raw.texts.end(), [](const RawText& t) { return t.background; }));
  state.counters["raw_ellipses"] = static_cast<double>(raw.ellipses.size());
  state.counters["raw_icons"] = static_cast<double>(raw.icons.size());
  state.counters["raw_vs_plot_diff_pixels"] = differing;
  state.counters["element_failures"] = scene.plot->elementFailures();
}
BENCHMARK(PricePlotFrameRatio)->Name("PricePlotFrame/Ratio")->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
