/*
 * Draws the price levels laid over the price plot: the last close, the quoted volumes, the tiers
 * of a spread auto-trade and the trigger lines. Each painter reads the plot's chart model, turns
 * prices into y through the plot's value axis, and draws nothing when either is missing. The tier
 * and trigger painters also write the pixel positions they computed back into the model, so those
 * positions are only as fresh as the last paint.
 */
#include "chart/engine/plot/price_lines_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/app_settings.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/batch_pause.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "shared/records/qk_tick.h"
#include "transport/proxy/client_record_maps.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

constexpr size_t kLastCloseStroke = 1, kDashedStroke = 0, kTriggerStroke = 3;
// COLORREF keeps red in the low byte and blue in the high one: 0x7171FF is a light red and
// 0x489838 a green.
constexpr COLORREF kAsk = 0x7171FF, kBid = 0x489838, kInactive = 0xD3D3D3;
constexpr int64_t kTriggeredShownSeconds = 15;

const StrokeStyle* stroke(D3DWindowContext* ctx, size_t i) { return ctx ? ctx->strokeStyles[i].get() : nullptr; }

// The text written for the tick serves as the printf format itself, so it has to take exactly one
// double.
std::string priceText(double tick, double v) {
  char format[16], text[64];
  tillerbay::priceFormatForTick(tick, format);
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Returns 0 when there is no contract or no positive tick. Callers must replace the 0 before use,
// because restingKey divides by the tick.
double contractTick(const PlotChartModel* m) {
  return m && m->contract && m->contract->minTick > 0 ? m->contract->minTick : 0;
}

// The key of the resting-volume maps: the price in whole ticks.
long long restingKey(double price, double tick) { return std::llround(price / tick); }

// Whether the maker runs, from its latest status. A pushed record may come before the status it
// follows and carries the flags stored with it, so until a status has come the tiers are taken as
// running: a record alone never says that the maker stopped opening rounds.
bool spreadMakerRunning(int64_t autoTradeId) {
  bool running = true;
  // Only the flag is copied out under the lock; the drawing happens after it is released.
  clientAutotradeStatusMap().withLocked([&](const auto& map) {
    const auto it = map.find(autoTradeId);
    if (it != map.end()) running = it->second.is_enabled != 0;
  });
  return running;
}

}  // namespace

void drawLastClosePrice(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area, const gfx::RectF& d) {
  const PlotChartModel* m = p.chartModel;
  if (!m || !m->contract || !m->contractHasTick || !p.valueAxis) return;
  p.lastCloseLineShown = appSettings().displayCloseHorizontalLine != 0;
  if (!p.lastCloseLineShown) return;
  const tillerbay::ZROHLCDataSerial* s = m->lastCloseBars;
  if (!s || s->count() <= 0) return;
  // The price is the close of the newest bar in the series, not the latest tick.
  const double price = s->closes[s->count() - 1];
  const float y = p.valueAxis->valueToPixel(price, d, p.valueEdge);
  d2dDrawLine(ctx, {d.left, y}, {d.right, y}, 0x115FD4, 1, 1, stroke(ctx, kLastCloseStroke));
  if (p.showValueAxis && area.top < y && y < area.bottom)
    drawPriceTag(ctx, area, y, priceText(p.valueAxis->tickSize, price).c_str(), 0x115FD4, 0xFFFFFF, 15, 2);
}

// Volume bars grow leftwards from the right edge of the area into the right space, one per quoted
// price, each as long as its share of maxVolume.
void drawDepthBars(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  const PlotChartModel* m = p.chartModel;
  if (!m || !m->contract || !m->contractHasTick || !p.valueAxis) return;
  const auto left = static_cast<int32_t>(area.right - p.rightSpaceOuter + 5);
  const auto right = static_cast<int32_t>(area.right - 2);
  // Height of one price tick in whole pixels, taken as the distance between value 0 and one tick;
  // it sets the bar thickness and whether the volume is written.
  const auto tickPixels = static_cast<int32_t>(
      std::fabs(p.valueAxis->valueToPixel(0, area, p.valueEdge) -
                p.valueAxis->valueToPixel(p.valueAxis->tickSize, area, p.valueEdge)));
  // Captured by reference, so it must be set before the first call of level; while it is 0 nothing
  // is drawn, which also avoids a division by zero.
  int64_t maxVolume = 0;
  const auto level = [&](double price, int32_t volume, COLORREF colour) {
    if (price == DBL_MAX || volume == 0 || maxVolume == 0) return;
    // The product is formed in 64 bits so that large volumes don't overflow. With 80 pixels of
    // width and a maximum of 120, a volume of 30 gives 20 pixels, while a volume of 1 gives 0 and
    // is skipped.
    const auto L = static_cast<int32_t>(static_cast<int64_t>(right - left) * volume / maxVolume);
    if (L == 0) return;
    const auto y = static_cast<int32_t>(p.valueAxis->valueToPixel(price, area, p.valueEdge));
    // Leaves out bars that lie less than one tick height below the top of the area.
    if (static_cast<float>(y) < area.top + static_cast<float>(tickPixels)) return;
    // Neighbouring bars keep a gap: with 10 pixels per tick, y 200 gives 196 to 204 and the next
    // price at 210 gives 206 to 214. With 4 pixels per tick the bar would be 199 to 201, too thin,
    // so it becomes the single pixel row 201 to 202.
    int32_t t = y - tickPixels / 2 + 1, u = y + tickPixels / 2 - 1;
    if (u - t < 3) t = u, u = u + 1;
    d2dDrawRect(ctx, gfx::RectF{static_cast<float>(right - L), static_cast<float>(t), static_cast<float>(right),
                                static_cast<float>(u)},
                1, true, 1, colour, colour);
    if (tickPixels > 8) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", volume);
      d2dDrawTextAt(ctx, text, {static_cast<float>(right - 5), static_cast<float>(y)}, 0xFFFFFF,
                    contextTextFormat(ctx, 0), -1, 0, 0);
    }
  };
  if (m->contract->isMultiLeg) {
    // Here the scale is the sum of both sides, so the two bars show how the volume is split: 30
    // against 90 over 80 pixels gives 20 and 60.
    maxVolume = static_cast<int64_t>(m->comboAskVolume) + m->comboBidVolume;
    level(m->comboAskPrice, m->comboAskVolume, kAsk);
    level(m->comboBidPrice, m->comboBidVolume, kBid);
    return;
  }
  QKTick tick{};
  if (!m->latestTick(&tick)) return;
  const double asks[5] = {tick.askPrice1, tick.askPrice[0], tick.askPrice[1], tick.askPrice[2], tick.askPrice[3]};
  const double bids[5] = {tick.bidPrice1, tick.bidPrice[0], tick.bidPrice[1], tick.bidPrice[2], tick.bidPrice[3]};
  const int32_t askV[5] = {tick.askVolume1, tick.askVolume[0], tick.askVolume[1], tick.askVolume[2], tick.askVolume[3]};
  const int32_t bidV[5] = {tick.bidVolume1, tick.bidVolume[0], tick.bidVolume[1], tick.bidVolume[2], tick.bidVolume[3]};
  // With five levels a side the scale is the largest single level, which fills the whole width.
  for (int k = 0; k < 5; ++k) maxVolume = std::max<int64_t>({maxVolume, askV[k], bidV[k]});
  // Asks go from the fifth level to the first and bids from the first to the fifth. Where bars
  // share pixel rows the later one covers the earlier, so the first ask stays on top of the deeper
  // asks.
  for (int k = 4; k >= 0; --k) level(asks[k], askV[k], kAsk);
  for (int k = 0; k < 5; ++k) level(bids[k], bidV[k], kBid);
}

void drawSpreadTierLines(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  const PlotChartModel* m = p.chartModel;
  if (!m || m->autoTradeType != kSpreadTierAutoTrade || !p.valueAxis) return;
  // The clamp keeps the index inside the fixed-size tierHitY array.
  const int32_t count = std::clamp(static_cast<int32_t>(m->tiers.size()), 0, kMaxDrawnTiers);
  m->tierHitCount = count;
  const double tick = contractTick(m) > 0 ? contractTick(m) : 0.01;
  const TextFormat* normal = contextTextFormat(ctx, 1);
  const bool running = spreadMakerRunning(m->autoTradeId);
  for (int32_t i = 0; i < count; ++i) {
    const SpreadTier& tier = m->tiers[static_cast<size_t>(i)];
    // Entry i stays paired with tier i even when some tiers are off the area; the 0 is replaced
    // only once the line is known to be visible.
    m->tierHitY[i] = 0;
    const float y = p.valueAxis->valueToPixel(tier.price, area, p.valueEdge);
    // Written as a negated range test so that a NaN y, which fails both comparisons, is skipped
    // too.
    if (!(y >= area.top && y <= area.bottom)) continue;
    m->tierHitY[i] = y;
    const bool buy = tier.direction > 0;
    COLORREF colour = buy ? 0x0000FF : 0x00FF00;
    const StrokeStyle* style = nullptr;
    const char* suffix = "";
    // A stopped maker overrides the tier's own state, so every drawn tier then gets the dashed red
    // line and the same suffix.
    if (!running) {
      colour = 0x0000FF, style = stroke(ctx, kDashedStroke), suffix = " [停开新轮]";
    } else if (tier.state == 1) {
      colour = 0x00A5FF, suffix = " 挂A在途";
    } else if (tier.state == 3) {
      colour = kInactive, suffix = " 打满";
    } else if (tier.state == 4) {
      colour = kInactive, style = stroke(ctx, kDashedStroke), suffix = " 停用";
    }
    d2dDrawLine(ctx, {area.left, y}, {area.right, y}, colour, i == m->selectedTier ? 2.0f : 1.0f, 1, style);
    char label[160];
    // A first buy tier with 3 of 10 filled, 2 batches, 1 dropped and state 1 reads "挡1 买 N=3/10 批2
    // 弃1 挂A在途".
    std::snprintf(label, sizeof label, "挡%d %s N=%d/%d 批%d 弃%d%s", i + 1, buy ? "买" : "卖", tier.filledVolume,
                  tier.totalVolume, tier.batches, tier.dropped, suffix);
    d2dDrawTextWithBackground(ctx, label, {area.left + 10, y}, colour, 0x000000, normal, 1, false);
    drawPriceTag(ctx, area, y, priceText(tick, tier.price).c_str(), colour, 0xFFFFFF, 20);
  }
}

// Works in three passes over the lines: positions, then resting volumes summed by price, then
// drawing. The sums have to be complete before the first label, since a label shows the total at
// its price and a later line may add to it.
void drawTriggerLines(ZRXYPlot& p, D3DWindowContext* ctx, const gfx::RectF& area) {
  const PlotChartModel* m = p.chartModel;
  if (!m || !p.valueAxis || !p.dateAxis) return;
  const int64_t now = chartNow();
  const double tick = contractTick(m) > 0 ? contractTick(m) : 1;
  const gfx::RectF d = p.dataRect;
  const auto px = [&](int32_t t, double price) {
    return gfx::PointF{p.dateAxis->timeToPixel(t, d), p.valueAxis->valueToPixel(price, area, p.valueEdge)};
  };
  // Geometry.
  for (ChartTriggerLine& t : m->triggerLines) {
    if (!t.line) continue;
    const StrategyTriggerLine& l = *t.line;
    t.first = px(l.x1, l.y1);
    t.second = px(l.x2, l.y2);
    // This type of line starts at the left edge of the area. A vertical line, or one whose first
    // time has no pixel, keeps its x. The change comes before the exit point is computed, because
    // that uses the first point.
    if (l.horizon_type == 1 && l.x1 != l.x2 && !std::isnan(t.first.x)) t.first.x = area.left;
    t.exit = rayExitPointOnRect(area, t.second, t.first);
    // Times are in seconds: a line whose first point is less than a day old is anchored to the
    // near series, an older one to the far series.
    const tillerbay::ZRBaseDataSerial* ref =
        static_cast<int64_t>(l.x1) > now - 86400 ? m->nearTimeSeries : m->farTimeSeries;
    if (ref && ref->count() > 0) {
      t.anchor.x = p.dateAxis->timeToPixel(ref->timeAt(ref->count() - 1), d);
      t.rememberedPrice = l.y1;
    }
    // Without a remembered price the anchor takes the height of the line's second price.
    t.anchor.y = p.valueAxis->valueToPixel(std::isnan(t.rememberedPrice) ? l.y2 : t.rememberedPrice, area, p.valueEdge);
    if (t.anchor.x < 0) t.anchor.x = 0;
  }
  // The resting volume at each price, summed over the active and triggered orders.
  std::map<long long, int64_t> restingBuy, restingSell;
  for (ChartTriggerLine& t : m->triggerLines) {
    if (!t.line || (t.line->status != 0 && t.line->status != 1)) continue;
    t.labelNumber = 0;
    const int32_t kind = t.line->trigged_action;
    // Rounding to whole ticks lets equal prices meet despite floating-point error: with a tick of
    // 0.2, buys of 3 and 2 at 10.2 both get key 51, and each label is given 5.
    if (kind == kTriggerActionRestBuy) restingBuy[restingKey(t.line->y2, tick)] += t.line->trigged_position;
    if (kind == kTriggerActionRestSell) restingSell[restingKey(t.line->y2, tick)] += t.line->trigged_position;
  }
  const TextFormat* normal = contextTextFormat(ctx, 1);
  const float labelLine = static_cast<float>(measureTextCached(ctx, normal, "0").cy);
  int32_t number = 1;
  COLORREF colour = 0xFFFFFF;
  for (ChartTriggerLine& t : m->triggerLines) {
    if (!t.line) continue;
    const StrategyTriggerLine& l = *t.line;
    if (l.status == kTriggerStatusClosed) continue;
    // A point at exactly (0, 0) counts as not placed.
    if ((t.first.x == 0 && t.first.y == 0) || (t.second.x == 0 && t.second.y == 0)) continue;
    // Statuses 0 and 6 stay visible; the others that get this far are shown up to and including 15
    // seconds after their trigger time.
    const bool shown = l.status == 0 || l.status == 6 ||
                       (l.trigged_time > 0 && now - static_cast<int64_t>(l.trigged_time) <= kTriggeredShownSeconds);
    if (!shown) continue;
    // Numbers are given only to lines that pass the checks above, so they run on without gaps.
    t.labelNumber = number++;
    switch (l.status) {
      case 0:
        colour = l.trigged_action == 0 ? 0xFFFFFF : (l.trigged_action == 1 || l.trigged_action == 3) ? 0x0000FF : 0x00FF00;
        break;
      case 6: colour = 0x00A5FF; break;
      case 2: colour = 0xE0FFFF; break;
      case 1:
      case 3:
      case kTriggerStatusSuspended:
      case kTriggerStatusStopLossTriggered: colour = kInactive; break;
      default: break;
    }
    double price = 0;
    float y = 0;
    bool horizontal = false;
    if (t.marker) {
      d2dDrawEllipse(ctx, {t.first.x - 18, t.first.y - 18, t.first.x + 18, t.first.y + 18}, 2, false, 1, colour, 0,
                     nullptr);
    } else {
      if (!std::isnan(t.rememberedPrice)) {
        // Snaps the price to a whole tick and places y from the result, so line and tag agree:
        // with a tick of 1, 3501.4 is drawn and labelled as 3501.
        price = static_cast<double>(std::llround(t.rememberedPrice / tick)) * tick;
        y = p.valueAxis->valueToPixel(price, area, p.valueEdge);
      } else {
        y = t.anchor.y;
        // With only the anchor's height known, the price is read back from the pixel and is not
        // snapped to a tick.
        price = p.valueAxis->pixelToValue(y, area, p.valueEdge);
      }
      const gfx::PointF end = t.first.x > t.second.x ? t.first : t.exit;
      if ((t.first.x != 0 || t.first.y != 0) && (t.anchor.x != 0 || t.anchor.y != 0)) {
        // A level connector at the height of the chosen end point, running to the x of the
        // reference series' last bar.
        d2dDrawLine(ctx, end, {t.anchor.x, end.y}, colour, 1, 1, nullptr);
        horizontal = true;
      }
    }
    int32_t resting = 0;
    if (l.trigged_action == kTriggerActionRestBuy || l.trigged_action == kTriggerActionRestSell) {
      const auto& map = l.trigged_action == kTriggerActionRestBuy ? restingBuy : restingSell;
      const auto it = map.find(restingKey(l.y2, tick));
      resting = it == map.end() ? 0 : static_cast<int32_t>(it->second);
    }
    // The label is converted to UTF-8 before the prefix is added, as the prefix is already UTF-8
    // and must not be converted again.
    std::string label = acpToUtf8(l.labelWithStatus(resting));
    if (l.status == 6) label = "[等待成交] " + label;
    float ax = 0, ay = 0;
    int align = 0;
    if (t.marker) {
      // The marker's circle has a radius of 18 pixels, so 35 puts the text below it.
      ax = t.first.x, ay = t.first.y + 35;
    } else {
      if (horizontal) ax = t.first.x, ay = t.first.y;
      if (l.horizon_type == 1) ax = area.left + 10, align = 1;
      else ax = ax - 10, align = -1;
    }
    // A label pushed past the left edge is flipped and moved inside: an x of -6 becomes 10 with
    // alignment 1.
    if (ax < 0) align = 1;
    ax = std::max(ax, 10.0f);
    size_t start = 0;
    // Draws one row per line break, each labelLine lower than the one before. Allowing start to
    // equal the size lets an empty label or a trailing break still produce its last, empty row.
    for (int k = 0; start <= label.size(); ++k) {
      const size_t stop = label.find('\n', start);
      const std::string part = label.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
      d2dDrawTextWithBackground(ctx, part.c_str(), {ax, ay + static_cast<float>(k) * labelLine}, colour, 0x000000,
                                normal, align, false);
      if (stop == std::string::npos) break;
      start = stop + 1;
    }
    // Markers end here: they get no handles, price line or tag, and their price and y were never
    // set.
    if (t.marker) continue;
    if (t.selection == 1 || t.selection == 2)
      for (const gfx::PointF& h : {t.first, t.second})
        d2dDrawRect(ctx, {h.x - 6, h.y - 6, h.x + 6, h.y + 6}, 0, true, 1, 0, 0x0000FF);
    // Carries the price from the anchor to the right edge, where the tag shows it.
    d2dDrawLine(ctx, {t.anchor.x, y}, {area.right, y}, 0x00FFFF, 1, 1, stroke(ctx, kTriggerStroke));
    drawPriceTag(ctx, area, y, priceText(tick, price).c_str(), 0x00FFFF, 0x0000FF, 20);
  }
}

}  // namespace chart::engine
