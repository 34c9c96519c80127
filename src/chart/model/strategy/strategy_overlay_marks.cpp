/*
 * Paints a strategy's position labels, trailing stop and trade markers on the price plot, and
 * works out where its card goes. drawStrategyOverlay leads: it places the card from the strategy's
 * anchor unless a drag has pinned it, then paints the markers, the labels and the stop, and the
 * card last so that it lies on top. Prices become heights through the plot's value axis; without
 * an axis the height is NaN, and the range tests are written so that NaN fails them. The tag's x
 * and the card's final place stay in the overlay state for the hit test.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/app_settings.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/strategy_overlay_state.h"

namespace chart::model {

namespace {

using platform::gfx::COLORREF;
using platform::gfx::PointF;
using platform::gfx::RectF;

// COLORREF keeps red in the lowest byte and blue in the third, so kProfit is a red and kLoss a
// green.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x00FF00, kYellow = 0x00FFFF,
                   kGrey = 0x808080, kProfit = 0x3232FF, kLoss = 0x35AC35;

double chartTick(const ZRContractStatistics* model) {
  const tillerbay::ZRContract* c = model != nullptr ? model->shownContract() : nullptr;
  // Falls back to 1 without a usable tick, so callers can divide by the result.
  return c != nullptr && c->minTick > 0 ? c->minTick : 1;
}

float priceY(const chart::engine::ZRXYPlot& plot, const RectF& rect, double price) {
  return plot.valueAxis ? plot.valueAxis->valueToPixel(price, rect, plot.valueEdge) : std::nanf("");
}

float widthOf(tillerbay::D3DWindowContext* w, const char* text) {
  return w != nullptr ? static_cast<float>(chart::engine::measureTextCached(w, w->bodyFormat.get(), text).cx) : 0;
}

const char* offsetText(const char* flag) {
  // The flag must not be null, as it goes straight into a std::string. An unknown flag gives an
  // empty text, and the marker's label then just lacks the word.
  const std::string f = flag;
  if (f == "OPEN") return "开";
  if (f == "CLOSE") return "平";
  if (f == "CLOSE_TODAY") return "平今";
  return "";
}

}  // namespace

void formatStrategyPrice(double price, double tick, char* out, int size) {
  char format[8];
  // The local buffer is lent to priceFormatForTick for building the format, so the format must be
  // used before this function returns. A price too long for the output is cut, still with its
  // terminator.
  std::snprintf(out, static_cast<size_t>(size), tillerbay::priceFormatForTick(tick, format), price);
}

void drawPositionLabels(const FutureStrategy& s, const StrategyOverlayState& st, tillerbay::D3DWindowContext* w,
                        const chart::engine::ZRXYPlot& plot, const RectF& rect, int32_t flags) {
  if ((st.drawFlags & 2) == 0 || s.status != 1 || s.accumulate_quantity == 0) return;
  struct Label {
    char text[96];
    double price;
    COLORREF colour;
    float y;
    bool below = false;
  };
  std::vector<Label> labels;
  Label a{};
  std::snprintf(a.text, sizeof a.text, "持仓%d手 持盈%+d", s.accumulate_quantity, static_cast<int32_t>(std::llround(st.heldPnl)));
  a.price = st.positionLabelPrice;
  a.colour = st.heldPnl >= 0 ? kProfit : kLoss;
  labels.push_back(a);
  // At equal prices the two labels would cover each other, so only the position's is shown.
  if (st.floatLabelPrice != st.positionLabelPrice) {
    Label b{};
    std::snprintf(b.text, sizeof b.text, "策略浮盈 %+d", static_cast<int32_t>(std::llround(st.floatPnl)));
    b.price = st.floatLabelPrice;
    b.colour = st.floatPnl >= 0 ? kProfit : kLoss;
    labels.push_back(b);
  }
  for (Label& l : labels) l.y = priceY(plot, rect, l.price);
  if (labels.size() == 2 && w != nullptr) {
    const float eight = static_cast<float>(chart::engine::measureTextCached(w, w->bodyFormat.get(), "8").cy);
    // When the lines are closer than a text height plus 2 pixels, the one lower on the screen
    // writes its text under its line. With a text height of 14, lines at 200 and 210 are too
    // close, and the one at 210 gets its text below.
    if (std::fabs(labels[0].y - labels[1].y) < eight + 2) (labels[0].y > labels[1].y ? labels[0] : labels[1]).below = true;
  }
  const double tick = s.leg_count > 0 && s.legs[0].mintick > 0 ? s.legs[0].mintick : 1;
  for (const Label& l : labels) {
    if (!(rect.top < l.y && l.y < rect.bottom)) continue;
    if ((flags & 1) != 0) chart::engine::d2dDrawLine(w, {rect.left, l.y}, {rect.right, l.y}, l.colour, 1, 1, nullptr);
    if ((flags & 2) == 0 || w == nullptr) continue;
    chart::engine::d2dDrawTextAt(w, l.text, {rect.left + 6, l.below ? l.y + 2 : l.y - 2}, l.colour, w->bodyFormat.get(), 1,
                                 l.below ? 1 : -1, 0);
    if (!plot.valueAxis) continue;
    char price[48];
    // An average price need not lie on the tick, so two decimals are shown even for a tick of 1;
    // finer ticks than 0.01 use their own format.
    if (tick >= 0.01) std::snprintf(price, sizeof price, "%.2f", l.price);
    else formatStrategyPrice(l.price, tick, price, sizeof price);
    // At least as wide as "88888.88", so that tags with shorter prices keep one width. Of the 15
    // extra pixels 10 lie before the text, which starts at rect.right + 10.
    const float width = std::max(widthOf(w, price), widthOf(w, "88888.88")) + 15;
    const float half = static_cast<float>(chart::engine::measureTextCached(w, w->bodyFormat.get(), "8").cy) / 2 + 1;
    chart::engine::d2dDrawRect(w, {rect.right, l.y - half, rect.right + width, l.y + half}, 0, true, 1, l.colour, l.colour);
    // The tag goes down before its price, which is drawn at once rather than batched.
    w->lineBatch.flush(w);
    chart::engine::d2dDrawTextAt(w, price, {rect.right + 10, l.y}, kWhite, w->bodyFormat.get(), 1, 0, 0);
  }
}

void drawTrailingStop(const FutureStrategy& s, StrategyOverlayState& st, const ZRContractStatistics* model,
                      tillerbay::D3DWindowContext* w, const chart::engine::ZRXYPlot& plot, const RectF& rect) {
  const tillerbay::ZRContract* shown = model != nullptr ? model->shownContract() : nullptr;
  // A stop turned off ("不止损" on the card) draws no trailing stop.
  if (s.direction == 0 || s.is_multi_leg != 0 || (shown != nullptr && shown->isMultiLeg) || s.actual_trail_stop_price == 0 ||
      !strategyStopLossOn(s))
    return;
  const double tick = chartTick(model);
  // Snapped like onTick in the drag code, so while a drag moves the stop freely, the line steps
  // from tick to tick.
  const double p = tick == 1 ? std::trunc(s.actual_trail_stop_price) : std::round(s.actual_trail_stop_price / tick) * tick;
  const float y = priceY(plot, rect, p);
  if (!(y >= rect.top && y <= rect.bottom)) return;
  char price[48] = "";
  if (std::isfinite(p) && p < DBL_MAX) formatStrategyPrice(p, tick, price, sizeof price);
  char text[128];
  // Type 0 shows a fixed distance in price and in ticks: 10 ticks of 0.5 make a distance of 5.
  // Other types show the divisor, never below 2.
  if (s.trail_stop_type == 0) {
    char distance[48];
    formatStrategyPrice(s.trail_stop_tick * tick, tick, distance, sizeof distance);
    std::snprintf(text, sizeof text, "%s (%s元/%dtick)", price, distance, s.trail_stop_tick);
  } else {
    std::snprintf(text, sizeof text, "%s (初始+浮盈/%d)", price, std::max(2, s.trail_stop_divisor));
  }
  const float pad = static_cast<float>(scaledPixels(10));
  // The text comes first, then the tag. tagX lies one pad left of the tag's edge, as cx below adds
  // the pad again: with rect.left 0, a text of 120, a pad of 10 and a tag width of 60, tagX is
  // 130, cx is 170 and the tag spans 140 to 200. The hit test repeats this sum.
  st.tagX = static_cast<int32_t>(rect.left + widthOf(w, text) + pad);
  const float tw = static_cast<float>(st.tagWidth), th = static_cast<float>(st.tagHeight);
  const float cx = static_cast<float>(st.tagX) + tw / 2 + pad;
  const float l = cx - tw / 2, r = cx + tw / 2, t = y - th / 2, b = y + th / 2, tip = th / 2;
  // A flat arrow with its point at the right and a notch at the left: a height of 20 gives a point
  // 10 long and a notch 5 deep. The outline below repeats the first corner to close the shape.
  const PointF arrow[6] = {{l, t}, {r - tip, t}, {r, y}, {r - tip, b}, {l, b}, {l + tip / 2, y}};
  // Grey shows a trade-locked strategy, whose stop cannot be dragged.
  const bool live = strategyStopLossOn(s) && s.is_trade_locked == 0;
  chart::engine::d2dFillPolygon(w, arrow, 6, live ? kGreen : kGrey, 1);
  const PointF outline[7] = {arrow[0], arrow[1], arrow[2], arrow[3], arrow[4], arrow[5], arrow[0]};
  chart::engine::d2dDrawPolyline(w, outline, 7, kWhite, 1, 1, nullptr, 0, nullptr);
  if (w != nullptr) {
    chart::engine::d2dDrawTextAt(w, "移动止损", {cx, y}, kBlack, w->bodyFormat.get(), 0, 0, 0);
    chart::engine::d2dDrawTextWithBackground(w, text, {l - pad, y}, kWhite, kBlack, w->bodyFormat.get(), -1, false);
  }
  chart::engine::d2dDrawLine(w, {r, y}, {rect.right, y}, kYellow, 1, 1, nullptr);
  // The initial stop, when it stands clear of the tag.
  const float y0 = priceY(plot, rect, s.actual_init_stop_price);
  // With a tag height of 20 the initial stop must be more than 20 pixels from the line to be
  // marked. The negated form also leaves on a NaN height.
  if (!(std::fabs(y0 - y) > th / 2 + 10)) return;
  if (y0 >= rect.top && y0 <= rect.bottom) chart::engine::d2dDrawLine(w, {cx - 10, y0}, {cx + 10, y0}, kGreen, 1, 1, nullptr);
  // An initial stop outside the plot has no cross mark, but its connector still starts at the
  // nearest plot edge. It ends at the tag's bottom when the initial stop lies lower on the screen,
  // else at its top.
  const float from = std::clamp(y0, rect.top, rect.bottom), to = y0 > y ? b : t;
  if (from != to) chart::engine::d2dDrawLine(w, {cx, from}, {cx, to}, kGreen, 1, 1, nullptr);
}

namespace {

// Whether the bar of that time is among the bars the axis shows (the axis maps other times to its
// nearest bar, where a trade did not happen).
bool barShown(const chart::engine::ZRDateAxis& axis, int32_t barTime) {
  const tillerbay::ZRBaseDataSerial* bars = axis.series;
  if (bars == nullptr || axis.visibleCount <= 0) return false;
  // Both ends are cut to the bars that exist, so timeAt gets valid indexes even when the axis
  // reaches past the data. An empty series makes last -1 and the result false.
  const int32_t first = std::max(axis.first, 0), last = std::min(axis.last, bars->count() - 1);
  return first <= last && barTime >= bars->timeAt(first) && barTime <= bars->timeAt(last);
}

}  // namespace

void drawTradeMarkers(const FutureStrategy& s, ZRContractStatistics* model, tillerbay::D3DWindowContext* w,
                      const chart::engine::ZRXYPlot& plot, const RectF& rect) {
  if (model == nullptr || !plot.dateAxis) return;
  std::vector<ContractStrategyTrade> trades;
  // Without trades at hand they are requested and nothing is drawn; the markers can only appear on
  // a later paint.
  if (!model->strategyTradesFor(s.id, trades)) {
    model->requestStrategyTrades(s);
    return;
  }
  const int64_t n = static_cast<int64_t>(trades.size());
  const int64_t limit = std::max<int64_t>(1, appSettings().displayTradeNumberLimit);
  const double tick = chartTick(model);
  // With 12 trades and a limit of 5, i runs from 7 to 11 and the labels read (8) to (12): the
  // number is the trade's place in the whole list.
  for (int64_t i = std::max<int64_t>(0, n - limit); i < n; ++i) {  // the last `limit` trades
    const ContractStrategyTrade& t = trades[static_cast<size_t>(i)];
    // The trade's time is turned into its bar's time for the chart's period, so that the marker
    // stands on the bar.
    const int32_t barTime = tillerbay::barTimeOf(t.created_date, model->periodType);
    if (!barShown(*plot.dateAxis, barTime)) continue;
    const float x = plot.dateAxis->timeToPixel(barTime, rect);
    const float y = priceY(plot, rect, t.trade_price);
    if (!(x >= 0) || !(y >= rect.top && y <= rect.bottom)) continue;
    char leg[200] = "";
    // A combination's trade names its leg if one matches, counted from 1, and else keeps the plain
    // word. Testing leg_id against 0 keeps a trade without a leg from matching a leg whose id is
    // 0.
    if (s.is_multi_leg != 0) {
      std::snprintf(leg, sizeof leg, " 组合");
      for (int32_t k = 0; k < std::min(s.leg_count, kStrategyMaxLegs); ++k)
        if (t.leg_id != 0 && s.legs[k].id == t.leg_id) std::snprintf(leg, sizeof leg, " 腿%d-%s", s.legs[k].sequence + 1, s.legs[k].contract);
    }
    char price[48];
    formatStrategyPrice(t.trade_price, tick, price, sizeof price);
    char text[320];
    std::snprintf(text, sizeof text, "(%lld)%s%s%s %d手@%s", static_cast<long long>(i + 1), t.direction == 1 ? "买" : "卖",
                  offsetText(t.comb_offset_flag), leg, t.trade_volume, price);
    chart::engine::d2dDrawRect(w, {x - 4, y - 4, x + 4, y + 4}, 0, true, 1, kRed, kRed);
    // The label goes to the left unless it would cross the plot's edge: with rect.left 0 and a
    // text 100 wide, a marker at x = 150 would start it at -5, so it goes right.
    const bool right = x - 55 - widthOf(w, text) < rect.left;
    chart::engine::d2dDrawLine(w, {x, y}, {right ? x + 50 : x - 50, y}, kWhite, 1, 1, nullptr);
    if (w != nullptr)
      chart::engine::d2dDrawTextWithBackground(w, text, {right ? x + 55 : x - 55, y - 10}, kWhite, kBlack,
                                               w->bodyFormat.get(), right ? 1 : -1, true);
  }
}

void drawStrategyOverlay(const FutureStrategy& s, StrategyOverlayState& st, ZRContractStatistics* model,
                         tillerbay::D3DWindowContext* w, const chart::engine::ZRXYPlot& plot, const RectF& rect) {
  // During a drag the pixel position is led by the pointer; taking it from the anchor again would
  // let the card jump to the nearest bar.
  if (!st.cardPinned) {
    st.cardX = plot.dateAxis ? plot.dateAxis->timeToPixel(s.x, rect) : std::nanf("");
    st.cardY = priceY(plot, rect, s.y);
  }
  const float width = static_cast<float>(st.cardWidth), height = static_cast<float>(st.cardHeight);
  // A card without a place (no bars yet) goes to the plot's top left.
  const float x = std::isnan(st.cardX) ? rect.left : st.cardX, y = std::isnan(st.cardY) ? rect.top : st.cardY;
  // The right and bottom limits are applied last and win when the plot is too small: from 0 to 200
  // with a card 190 wide, x becomes -5. std::clamp would not do, as its bounds must not cross. The
  // result is stored because the hit test and the start of a card drag read it.
  st.cardX = std::min(rect.right - 15 - width, std::max(rect.left + 15, x));
  st.cardY = std::min(rect.bottom - 15 - height, std::max(rect.top + 15 + 100, y));
  if ((st.drawFlags & 4) != 0) drawTradeMarkers(s, model, w, plot, rect);
  if ((st.drawFlags & 2) != 0 && s.status == 1) {
    // Asks for the texts and axis tags only; the lines across the plot need flag 1.
    drawPositionLabels(s, st, w, plot, rect, 2);
    drawTrailingStop(s, st, model, w, plot, rect);
  }
  if ((st.drawFlags & 1) != 0) {
    // Lines still waiting in the batch would otherwise be drawn after the card and over it.
    if (w != nullptr) w->lineBatch.flush(w);
    drawStrategyCard(s, st, w);
  }
}

}  // namespace chart::model
