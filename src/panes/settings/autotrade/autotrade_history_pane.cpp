/*
 * Shows the closed strategies of one auto-trade as a list on the left and a chart on the right:
 * the profit curve while no row is selected, otherwise price bars with the selected strategy's
 * trades marked. Queries go out through the proxy; their callbacks post heap-allocated answers to
 * the window, and windowProc hands these to the take methods, which update the data, rebuild a
 * chart and repaint. lock_ guards the data that painting reads. It is a plain std::mutex, so the
 * rebuild and paint helpers do not lock; their callers already hold it.
 */
#include "panes/settings/autotrade/autotrade_history_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/period_name.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "panes/settings/autotrade/posted_answer.h"
#include "panes/settings/autotrade/strategy_history_plots.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/floating_frame.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
using ui::docking::rectF;
namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;

namespace {

// Each message carries its own answer type in LPARAM; the casts in windowProc and in the releasers
// at the end must agree with the type posted.
constexpr pui::UINT kStrategiesMessage = kAutotradeHistoryStrategiesMessage;
constexpr pui::UINT kTradesMessage = kAutotradeHistoryTradesMessage;
constexpr pui::UINT kStrategyMessage = kAutotradeHistoryStrategyMessage;
constexpr pui::COLORREF kWhite = 0xFFFFFF, kLine = 0xD3D3D3, kRowFill = 0x502822, kEnd = 0x0000FF, kBlack = 0x000000;

using Pane = CDockingCTPAutotradeHistoryWnd;

// Yields null when the id is no longer known or belongs to a pane of another class.
Pane* paneOf(uint64_t instanceId) { return dynamic_cast<Pane*>(ui::docking::findPaneByInstanceId(instanceId)); }


// Callers pass -1 as hAlign for text that must end at x, and leave the default 1 for text that
// starts there.
void text(D3DWindowContext* ctx, const std::string& utf8, float x, float y, pui::COLORREF colour, int hAlign = 1,
          int vAlign = 1) {
  ce::d2dDrawTextAt(ctx, utf8.c_str(), PointF{x, y}, colour, ctx->bodyFormat.get(), hAlign, vAlign, 0.0f);
}
float textWidth(D3DWindowContext* ctx, const std::string& utf8) {
  return static_cast<float>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), utf8.c_str()).cx);
}
// Takes at most size bytes, so a field without a terminating NUL is not overrun.
std::string fixedGbk(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

Pane::CDockingCTPAutotradeHistoryWnd() {
  setPaneType(kAutotradeHistoryPaneType);
  rememberFloatingGeometry = true;
}

Pane::~CDockingCTPAutotradeHistoryWnd() = default;

void Pane::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// Switches the pane to another auto-trade and asks for its closed strategies. Record and contract
// values are copied, so the caller's pointers are needed only during the call.
void Pane::showAutotrade(const tillerbay::ZRContract* contract, const AutotradeRow* record) {
  if (contract == nullptr || record == nullptr) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    record_ = *record;
    hasRecord_ = true;
    contractTick_ = contract->minTick;
    contractCode_ = contract->contract;
  }
  const std::u16string title = u"算法交易历史成交-" + platform::os::utf8ToUtf16(std::to_string(record->sequence));
  if (hwnd() != nullptr) pui::SetWindowTextW(hwnd(), title.c_str());
  setTitle(title);
  // When the pane sits alone in a floating frame, the frame's caption must follow the new title.
  // For a docked pane the cast gives null and nothing is done.
  const pui::HWND floating = ui::docking::soleFloatingFrameOf(this);
  if (auto* frame = dynamic_cast<ui::docking::FloatingFrame*>(pui::Window::fromHandle(floating))) frame->syncCaption();
  if (QKClientProxy* proxy = clientProxy()) {
    const uint64_t id = instanceId();
    const pui::HWND window = hwnd();
    const int64_t autotrade = record->id;
    // The callback captures ids and the window handle but not this, as the pane may be closed
    // before the answer comes. The auto-trade id goes along so that a late answer can be
    // recognised.
    proxy->queryAutotradeClosedStrategies(
        record->userId, record->accountId, autotrade,
        [id, window, autotrade](const std::vector<FutureStrategy>& list, int32_t) {
          auto answer = std::make_unique<StrategiesAnswer>();
          answer->instanceId = id;
          answer->autotradeId = autotrade;
          answer->strategies = list;
          // Ownership moves into the posted message; the receiving case in windowProc takes it
          // back.
          postAnswer(window, kStrategiesMessage, std::move(answer));
        });
  }
  repaint();
}

void Pane::takeStrategies(StrategiesAnswer& answer) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!hasRecord_ || answer.autotradeId != record_.id) return;  // an answer for an auto-trade shown before
    strategies_.clear();
    for (const FutureStrategy& s : answer.strategies) strategies_.push_back(std::make_shared<FutureStrategy>(s));
    // A selection that no longer fits the new list is dropped: index 5 with 4 strategies becomes
    // -1. One still in range is kept.
    if (selected_ >= static_cast<int>(strategies_.size())) selected_ = -1;
    ++answersTaken_;
    rebuildProfitChart();
  }
  repaint();
}

// Rebuilds the profit curve from strategies_ and drops the trade chart. The caller holds lock_.
void Pane::rebuildProfitChart() {
  tradeChart_.reset();
  if (!hasRecord_) return;
  // The kind stays -1 when the account is not found, and the zone offset is then asked for that
  // value.
  int32_t kind = -1;
  if (const CTPAccount* account = tillerbay::findAccountById(record_.accountId)) kind = account->exchange_type;
  curve_ = profitCurvePoints(strategies_, record_.createdDate, zoneOffsetOfExchangeKind(kind));
  // The plot is built on a raw pointer to profitSeries_, so the old plot must go before its series
  // is replaced.
  profitChart_.reset();
  profitSeries_ = profitCurveSeries(curve_, record_.periodType);
  profitChart_ = profitCurvePlot(profitSeries_.get());
}

// Tries the contract's tick, then the smallest leg tick of the selected strategy, then 1. The
// result is therefore above zero in every case.
double Pane::priceTick() const {
  if (contractTick_ > 0) return contractTick_;
  if (selected_ >= 0 && selected_ < static_cast<int>(strategies_.size())) {
    const double t = smallestLegTick(*strategies_[static_cast<std::size_t>(selected_)]);
    if (t > 0) return t;
  }
  return 1;
}

// Builds the candle chart around the selected strategy's trades. The old plot is dropped before
// bars_, because it was given a raw pointer to them. The caller holds lock_.
void Pane::rebuildTradeChart() {
  tradeChart_.reset();
  bars_.reset();
  // Past this check trades_ is not empty, which the dereferenced minmax_element results below
  // depend on.
  if (!hasRecord_ || selected_ < 0 || trades_.empty()) return;
  tillerbay::ZRContract contract(contractCode_.c_str(), tillerbay::kContractFuture);
  bars_ = tillerbay::KlineDiskCache::instance().loadSeries(contract, record_.periodType);
  if (!bars_ || bars_->count() <= 0) {
    bars_.reset();
    return;  // no bars of the period: no trade chart
  }
  const int32_t count = bars_->count();
  // Maps a time to a valid bar index. A negative search result counts as the last bar: with 100
  // bars, -1 and 100 both give 99.
  auto barOf = [&](int64_t t) {
    const int32_t i = bars_->lowerBound(static_cast<double>(t));
    return std::clamp(i < 0 ? count - 1 : i, 0, count - 1);
  };
  // Looks for the earliest and latest trade by time, so trades_ need not be sorted.
  const auto [firstIt, lastIt] = std::minmax_element(
      trades_.begin(), trades_.end(), [](const auto& a, const auto& b) { return a.createdDate < b.createdDate; });
  tradeWindow_ = tradeChartWindow(barOf(firstIt->createdDate), barOf(lastIt->createdDate), count, zoom_);
  bars_->updateRange(tradeWindow_.first, tradeWindow_.last);
  tradeChart_ = singleSeriesPlot("成交历史", bars_.get(), priceTick(), tradeWindow_.first, tradeWindow_.last,
                                 std::make_unique<ce::ZRCandlestickRenderer>());
}

// Fetches a fresh copy of the selected strategy. It takes no lock, because select() calls it with
// lock_ held and locking again would deadlock; onWheel calls it before locking.
void Pane::askForSelectedStrategy() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || selected_ < 0 || selected_ >= static_cast<int>(strategies_.size())) return;
  const FutureStrategy& s = *strategies_[static_cast<std::size_t>(selected_)];
  const uint64_t id = instanceId();
  const pui::HWND window = hwnd();
  proxy->queryStrategy(s.user_id, s.account_id, s.id, [id, window](const FutureStrategy* fresh, int32_t) {
    auto answer = std::make_unique<StrategyAnswer>();
    answer->instanceId = id;
    // The pointer may be null, so the record is copied only when there is one, and found tells
    // takeStrategy which case it is.
    answer->found = fresh != nullptr;
    if (fresh != nullptr) answer->strategy = *fresh;
    postAnswer(window, kStrategyMessage, std::move(answer));
  });
}

void Pane::takeStrategy(const StrategyAnswer& answer) {
  if (!answer.found) return;  // the list keeps its copy
  const std::lock_guard<std::mutex> guard(lock_);
  // Overwrites the matching entry in place, so row numbers and the selection stay valid.
  for (auto& s : strategies_)
    if (s->id == answer.strategy.id) *s = answer.strategy;
}

void Pane::takeTrades(TradesAnswer& answer) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Example: row 2 (id 20) is clicked, then row 3 (id 30). awaited_ is 30 by then, so the answer
    // for 20 is dropped and cannot show under the wrong row.
    if (answer.strategyId != awaited_) return;  // the user chose another strategy meanwhile
    trades_ = std::move(answer.trades);
    loadingTrades_ = false;
    awaited_ = 0;
    rebuildTradeChart();
  }
  repaint();
}

// Selects a row, or returns to the profit curve when the row is out of range or already selected,
// so a second click on a row deselects it.
void Pane::select(int row) {
  QKClientProxy* proxy = clientProxy();
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (row < 0 || row >= static_cast<int>(strategies_.size()) || row == selected_) {
      selected_ = -1;
      trades_.clear();
      awaited_ = 0;
      loadingTrades_ = false;
      rebuildProfitChart();
    } else {
      selected_ = row;
      trades_.clear();
      loadingTrades_ = true;
      const FutureStrategy& s = *strategies_[static_cast<std::size_t>(row)];
      // Set before the query is sent, so that takeTrades can match the answer against it.
      awaited_ = s.id;
      if (proxy != nullptr) {
        const uint64_t id = instanceId();
        const pui::HWND window = hwnd();
        const int64_t strategyId = s.id;
        proxy->queryContractStrategyTrades(s.user_id, s.account_id, s.id,
                                           [id, window, strategyId](const RecordRows& rows, int32_t) {
                                             auto answer = std::make_unique<TradesAnswer>();
                                             answer->instanceId = id;
                                             answer->strategyId = strategyId;
                                             answer->trades = readStrategyTrades(rows);
                                             postAnswer(window, kTradesMessage, std::move(answer));
                                           });
      }
      askForSelectedStrategy();
      // trades_ was just emptied, so this call only removes the previous strategy's chart;
      // takeTrades builds the new one.
      rebuildTradeChart();
    }
  }
  repaint();
}

// The 20 px are the margins of 10 above and below the rows. paintList uses the same sum, and the
// two must agree for clicks to hit the row drawn there.
int Pane::visibleRows() const {
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  return std::max(0, (static_cast<int>(client.bottom) - headerHeight_ - 20) / kAutotradeHistoryRowHeight);
}

int Pane::rowAt(pui::POINT p) const {
  // Points above the first row are refused here, because integer division rounds towards zero: 5
  // px too high would otherwise count as the first row.
  if (p.x < 0 || p.x >= listWidth_ || p.y < headerHeight_ + 10) return -1;
  const int k = (p.y - headerHeight_ - 10) / kAutotradeHistoryRowHeight;
  if (k >= visibleRows()) return -1;
  // Turns the place on screen into a list index: with firstRow_ at 20, the fourth visible row (k =
  // 3) is row 23.
  const int row = firstRow_ + k;
  return row < static_cast<int>(strategies_.size()) ? row : -1;
}

// Over the list the wheel turns pages; over the chart it changes the zoom, but only while a
// strategy is selected. Wheel messages carry screen coordinates, hence the conversion.
void Pane::onWheel(pui::POINT screen, int delta) {
  pui::POINT p = screen;
  pui::ScreenToClient(hwnd(), &p);
  const bool towardsUser = delta < 0;
  if (p.x < listWidth_) {
    const int page = std::max(1, visibleRows());
    if (towardsUser) {
      // With 25 rows and pages of 10 the first row goes 0, 10, 20 and stays there, since 20 + 10
      // is past the end.
      if (firstRow_ + page < static_cast<int>(strategies_.size())) firstRow_ += page;
    } else {
      firstRow_ = std::max(0, firstRow_ - page);
    }
  } else if (selected_ >= 0) {
    // A turn towards the user raises zoom_ by one; the other way it stops at 1.
    zoom_ = towardsUser ? zoom_ + 1 : std::max(1.0, zoom_ - 1);
    askForSelectedStrategy();
    const std::lock_guard<std::mutex> guard(lock_);
    rebuildTradeChart();
  }
  repaint();
}

void Pane::layout() {
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  headerHeight_ = ce::getUIScaleFontSet()->metrics[ce::RowHeight];
  // The widest row (index, close time and result), measured once per UI scale by the paint.
  listWidth_ = rowTextWidth_ > 0 ? std::min(rowTextWidth_ + 40, static_cast<int>(client.right)) : 0;
}

// Zero marks the row width as unmeasured. The list is then 0 px wide until the next paint measures
// it with the new font.
void Pane::onUiScaleChanged(float, float) {
  rowTextWidth_ = 0;
  layout();
  setDirty();
}

// The layer surface is made on the first paint and calls back into paint() with its context. A
// false result sets presentSuppressed, except in the D3D pass.
void Pane::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client, bool d3dPass) {
  if (!surface_) surface_ = std::make_unique<tillerbay::PaneLayerSurface>([this](D3DWindowContext* ctx) { paint(ctx); });
  if (!surface_->paint(hwnd(), client, d3dPass, surface.target()) && !d3dPass) presentSuppressed = true;
}

// Holds lock_ for the whole drawing, so paintList and paintTradeMarks must not take it. The black
// fill comes before the record check, so an empty pane is cleared too.
void Pane::paint(D3DWindowContext* ctx) {
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return;
  const std::lock_guard<std::mutex> guard(lock_);
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  ce::d2dDrawRect(ctx, rectF(client), 0.0f, true, 1.0f, kBlack, kBlack);
  // Collects afresh what this paint drew: the areas, the row count, the end marker and the trade
  // labels.
  painted_ = AutotradeHistoryPainted{};
  if (!hasRecord_) return;
  if (rowTextWidth_ == 0) {
    // The floor of 1 keeps a zero measurement from being taken as unmeasured and repeated at each
    // paint. layout() has to follow at once, because listWidth_ is read just below.
    rowTextWidth_ = std::max(1, static_cast<int>(textWidth(ctx, "0000  2024-00-00    0000000.00 ")));
    layout();
  }
  const float h = static_cast<float>(headerHeight_), w = static_cast<float>(listWidth_);
  painted_.list = pui::RECT{0, headerHeight_, listWidth_, client.bottom};
  painted_.chart = pui::RECT{listWidth_, headerHeight_, client.right, client.bottom};
  ce::d2dDrawLine(ctx, PointF{0, h}, PointF{static_cast<float>(client.right), h}, kLine, 1.0f, 1.0f, nullptr);
  ce::d2dDrawLine(ctx, PointF{w, static_cast<float>(client.bottom)}, PointF{w, h}, kLine, 1.0f, 1.0f, nullptr);
  // Header: "<contract>-<period>-<algorithm>", then the realised result.
  const char* period = periodName(record_.periodType);
  // The parts are joined in GBK and converted together, because the drawing helper expects UTF-8.
  // A period without a name leaves its place empty.
  const std::string gbkTitle = fixedGbk(record_.contractName, sizeof record_.contractName) + "-" +
                               (period != nullptr ? period : "") + "-" + autotradeTypeName(record_.type);
  const std::string title = ::acpToUtf8(gbkTitle.c_str());
  text(ctx, title, 10, 5, kWhite);
  const float realisedX = 10 + textWidth(ctx, title) + 20;
  text(ctx, "已实现盈利:", realisedX, 5, kWhite);
  text(ctx, strategyResultText(record_.totalFinalGainLoss), realisedX + textWidth(ctx, "已实现盈利:") + 10, 5, kWhite);
  paintList(ctx);
  const RectF area = rectF(painted_.chart);
  ce::ZRCombinedDomainXYPlot* chart = selected_ < 0 ? profitChart_.get() : tradeChart_.get();
  // An area of 40 px or less either way gets no plot. The marks come after the plot so that they
  // lie on top of it.
  if (chart != nullptr && area.right - area.left > 40 && area.bottom - area.top > 40) {
    drawPlotIn(ctx, *chart, area);
    if (selected_ >= 0) paintTradeMarks(ctx);
  } else if (selected_ >= 0 && loadingTrades_) {
    text(ctx, "Loading...", area.left + 20, area.top + 20, kWhite);
  }
}

void Pane::paintList(D3DWindowContext* ctx) {
  const pui::RECT& panel = painted_.list;
  const int rows = std::max(0, (static_cast<int>(panel.bottom - panel.top) - 20) / kAutotradeHistoryRowHeight);
  const int n = static_cast<int>(strategies_.size());
  // k lives on after the loop: it is then the number of rows drawn and the slot where the end
  // marker goes.
  int k = 0;
  for (; k < rows && firstRow_ + k < n; ++k) {
    const int row = firstRow_ + k;
    const float top = static_cast<float>(panel.top + 10 + k * kAutotradeHistoryRowHeight);
    if (row == hovered_ || row == selected_)
      ce::d2dDrawRect(ctx, RectF{static_cast<float>(panel.left), top + 1, static_cast<float>(panel.right - 2),
                                 top + kAutotradeHistoryRowHeight - 1},
                      1.0f, true, 1.0f, kRowFill, kRowFill);
    const FutureStrategy& s = *strategies_[static_cast<std::size_t>(row)];
    text(ctx, std::to_string(row), 10, top + 4, kWhite);
    text(ctx, ::formatMonthDayTime(strategyShownTime(s)), 50, top + 4, kWhite);
    const pui::COLORREF colour = strategyResultColour(s.final_gain_loss);
    text(ctx, strategyResultText(s.final_gain_loss), static_cast<float>(panel.right - 10), top + 4, colour, -1);
  }
  painted_.shownRows = k;
  // Drawn only when the last strategy is visible and a slot is free below it. With 25 rows from
  // row 20, 8 slots give k = 5 and the marker in the sixth; with 5 slots there is none.
  if (n > 0 && firstRow_ + k == n && k < rows) {
    painted_.endMarker = true;
    text(ctx, "- END -", 10, static_cast<float>(panel.top + 10 + k * kAutotradeHistoryRowHeight) + 4, kEnd);
  }
  char footer[64];
  std::snprintf(footer, sizeof footer, "交易数: %d", n);
  const float fx = static_cast<float>(panel.left + 10), fy = static_cast<float>(panel.bottom - 30);
  // The rows can reach below the footer's top, so a black box clears the place before the count is
  // written.
  ce::d2dDrawRect(ctx, RectF{fx, fy, fx + textWidth(ctx, footer), fy + 20}, 0.0f, true, 1.0f, kBlack, kBlack);
  text(ctx, footer, fx, fy, kWhite);
}

// Draws a pointer line and a label for each trade with a usable position, then the strategy's
// close reason at the bottom left. Positions come from the plot's own axes, so the marks follow
// its zoom.
void Pane::paintTradeMarks(D3DWindowContext* ctx) {
  if (!tradeChart_ || tradeChart_->subplots.empty()) return;
  const ce::ZRXYPlot& plot = *tradeChart_->subplots.front();
  const RectF data = plot.dataRect;
  const double tick = priceTick();
  for (const StrategyTradeMark& t : trades_) {
    if (t.type == 1) continue;
    // The trade's time is turned into the time of its bar for the period, the unit in which the
    // date axis is asked.
    const int32_t bar = tillerbay::barTimeOf(t.createdDate, record_.periodType);
    const float x = plot.dateAxis->timeToPixel(bar, data);
    // A negative price is placed by its magnitude: -12.5 is marked at 12.5.
    const double price = t.price < 0 ? -t.price : t.price;
    const float y = plot.valueAxis->valueToPixel(price, data, plot.valueEdge);
    // Only NaN differs from itself, so this skips trades that have no position on an axis.
    if (!(x == x) || !(y == y)) continue;
    const std::string label = tradeMarkLabel(t, tick);
    // The label goes left when it fits. With x = 300, a 120 px label and the data from 100, 300 -
    // 120 - 70 = 110 fits, and the text ends at 245. At x = 280 the result is 90, so it goes right
    // and starts at 335.
    const bool left = x - textWidth(ctx, label) - 70 > data.left;
    const float end = left ? x - 50 : x + 50;
    ce::d2dDrawLine(ctx, PointF{end, y}, PointF{x, y}, kWhite, 1.0f, 1.0f, nullptr);
    ce::d2dDrawRect(ctx, RectF{std::min(end, x), y - 0.5f, std::max(end, x), y + 0.5f}, 1.0f, false, 1.0f, kEnd, kEnd);
    text(ctx, label, left ? x - 55 : x + 55, y - 10, kWhite, left ? -1 : 1);
    painted_.markLabels.push_back(label);
    painted_.markOnRight.push_back(!left);
  }
  if (selected_ >= 0 && selected_ < static_cast<int>(strategies_.size())) {
    const FutureStrategy& s = *strategies_[static_cast<std::size_t>(selected_)];
    const std::string reason(s.final_close_reason, strnlen(s.final_close_reason, sizeof s.final_close_reason));
    text(ctx, reason, data.left + 5, data.bottom - 30, kWhite);  // the back end's text is UTF-8
  }
}

pui::LRESULT Pane::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      repaint();
      return r;
    }
    case pui::WM_MOUSEMOVE: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (p.y < 0) break;
      hovered_ = rowAt(p);
      for (ce::ZRCombinedDomainXYPlot* chart : {profitChart_.get(), tradeChart_.get()})
        if (chart != nullptr) {
          chart->setMousePosition(p.x, p.y);
          chart->setCrosshairVisible(p.x >= listWidth_ && p.y >= headerHeight_);
        }
      repaint();
      break;
    }
    case pui::WM_MOUSELEAVE:
      hovered_ = -1;
      if (profitChart_) profitChart_->setCrosshairVisible(false);
      repaint();
      break;
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (p.y < 0) break;
      pui::SetFocus(hwnd());
      // rowAt gives -1 for the blank part of the list, and select() treats that as a deselection.
      if (p.x < listWidth_ && p.y >= headerHeight_) select(rowAt(p));
      return 0;
    }
    case pui::WM_MOUSEWHEEL:
      onWheel(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}, pui::GET_WHEEL_DELTA_WPARAM(w));
      break;
    case kStrategiesMessage: {
      // The unique_ptr takes the answer before any test, so one that is turned away is freed as
      // well. The instance id must resolve to this very pane for the answer to be used.
      const std::unique_ptr<StrategiesAnswer> answer(reinterpret_cast<StrategiesAnswer*>(l));
      if (answer && paneOf(answer->instanceId) == this) takeStrategies(*answer);
      return 0;
    }
    case kStrategyMessage: {
      const std::unique_ptr<StrategyAnswer> answer(reinterpret_cast<StrategyAnswer*>(l));
      if (answer && paneOf(answer->instanceId) == this) takeStrategy(*answer);
      return 0;
    }
    case kTradesMessage: {
      const std::unique_ptr<TradesAnswer> answer(reinterpret_cast<TradesAnswer*>(l));
      if (answer && paneOf(answer->instanceId) == this) takeTrades(*answer);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerAutotradeHistoryPaneType() {
  ui::docking::registerPaneType(kAutotradeHistoryPaneType, [] { return new Pane; }, true, false);
  // Each releaser deletes through the type that windowProc uses for the same message. A new answer
  // message needs its own entry here, with a matching type.
  pui::SetPostedPayloadReleaser(kStrategiesMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::StrategiesAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kStrategyMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::StrategyAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kTradesMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::TradesAnswer*>(l);
  });
}

}  // namespace panes::settings
