/*
 * Shows an account's closed strategies in a table beside a chart, which holds the profit curve of
 * the list or, once a row is chosen, that strategy's candles and trade marks. Data arrives through
 * a chain of queries: the list for the range, then a fresh record of the chosen strategy, then its
 * trades. Each callback posts a heap answer to the window, and windowProc takes ownership and
 * hands it on. The selection, the awaited strategy id and the arrival flag decide which trades
 * count and what is painted; painting and the answer handlers hold lock_ while they use them.
 */
#include "panes/settings/reports/performance_report_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/logged_in_accounts.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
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
#include "contract/strategy_contract.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "panes/settings/autotrade/posted_answer.h"
#include "panes/settings/autotrade/strategy_history_plots.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/typed_sub.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
using ui::docking::rectF;
namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;

namespace {

constexpr pui::UINT kStrategiesMessage = kPerformanceReportStrategiesMessage;
constexpr pui::UINT kStrategyMessage = kPerformanceReportStrategyMessage;
constexpr pui::UINT kTradesMessage = kPerformanceReportTradesMessage;
constexpr pui::UINT kAccountInMessage = kPerformanceReportAccountInMessage;
// COLORREF keeps red in the low byte, so 0x0000FF is red, not blue.
constexpr pui::COLORREF kWhite = 0xFFFFFF, kGreyText = 0xD3D3D3, kHeaderLine = 0x808080, kMarkerOutline = 0x0000FF, kBlack = 0x000000;
// The profit curve, the candles and the snapping of trade marks to bars share this period;
// changing it in one place alone would put marks beside their candles.
constexpr int32_t kMinutePeriod = 6;
// These follow the order of the column list built in WM_CREATE, and drawCellD2D() switches on
// them, so both must change together.
constexpr int kColumnSequence = 0, kColumnName = 1, kColumnTime = 2, kColumnProfit = 3;

using Pane = CDockingCTPAccountPerformanceReportWnd;

// Null when the id belongs to no pane or to a pane of another class. The message handlers compare
// the result with this, which drops an answer meant for a different pane.
Pane* paneOf(uint64_t instanceId) { return dynamic_cast<Pane*>(ui::docking::findPaneByInstanceId(instanceId)); }

// Left and top edges are inside, right and bottom outside. The table's right edge is the chart's
// left edge, so a point on that line belongs to the chart alone.
bool contains(const pui::RECT& r, pui::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool contains(const RectF& r, pui::POINT p) {
  return static_cast<float>(p.x) >= r.left && static_cast<float>(p.x) < r.right && static_cast<float>(p.y) >= r.top &&
         static_cast<float>(p.y) < r.bottom;
}
// A record's text may fill its whole array without a terminating zero, so the length is bounded by
// the array size. The copy is terminated, which gbkToUtf8() relies on when it passes a C string.
std::string fixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }
std::string gbkToUtf8(const char* text, std::size_t size) { return ::acpToUtf8(fixedText(text, size).c_str()); }

}  // namespace

Pane::CDockingCTPAccountPerformanceReportWnd() {
  setPaneType(kPerformanceReportPaneType);
  rememberFloatingGeometry = true;
}

// The table holds a pointer to this pane. Clearing it before the members are destroyed keeps the
// table's teardown from calling into a pane that is half gone.
Pane::~CDockingCTPAccountPerformanceReportWnd() { table_.callback = nullptr; }

void Pane::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// The pane's account filter comes first. A filter whose id is not found falls through to the sole
// logged-in account, which is asked for only when there is a client proxy. The result is borrowed
// and may be null, so callers must test it.
const CTPAccount* Pane::resolveReportAccount() const {
  if (!tillerbay::frontendAccountList) return nullptr;
  if (!accountFilter().empty())
    if (const CTPAccount* a = tillerbay::findAccountById(accountFilter().c_str())) return a;
  if (clientProxy() == nullptr) return nullptr;
  const std::string sole = getSoleLoggedInAccount();
  return sole.empty() ? nullptr : tillerbay::findAccountById(sole.c_str());
}

// Range starts and the profit curve use this offset, so it has to be read after account_ is set.
// Without an account the exchange kind passed is -1.
int Pane::zoneOffset() const { return zoneOffsetOfExchangeKind(account_ != nullptr ? account_->exchange_type : -1); }

// The steps depend on each other: zoneOffset() reads account_, and the start of the month is
// worked out from rangeEnd_. The first query needs both ends of the range. Without a proxy or a
// window the pane is laid out but does not listen for logins.
void Pane::subscribe() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  range_ = 0;
  rangeSelector_.selectedIndex = 0;
  account_ = resolveReportAccount();
  rangeEnd_ = nowSeconds();
  rangeStart_ = reportMonthStart(rangeEnd_, zoneOffset());
  layoutReport();
  requeryStrategies();
  QKClientProxy* proxy = clientProxy();
  const pui::HWND window = hwnd();
  if (proxy == nullptr || window == nullptr) return;
  // The listener captures the window handle and not the pane, and copies the account id into a
  // string of its own, so the posted message depends neither on the pane's lifetime nor on the
  // record's.
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(window), kSlotAccountList, [window](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u == nullptr || u->kind != 1 || !pui::IsWindow(window)) return;
    auto* id = new std::string(u->accountId, strnlen(u->accountId, sizeof u->accountId));
    // A successful post hands the string to the kAccountInMessage handler; after a failed one it
    // still belongs to this function and is deleted here.
    if (!pui::PostMessage(window, kAccountInMessage, 0, reinterpret_cast<pui::LPARAM>(id))) delete id;
  });
  listening_ = true;
}

// The slots are keyed by the window handle, so this has to run while hwnd() still returns the
// handle that subscribe() used. A second call does nothing, because listening_ is already false.
void Pane::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !listening_) return;
  proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
  listening_ = false;
}

// The report's account (or, without one yet, the account that makes one) is on its books again: the
// report asks for the range chosen, ending now.
void Pane::onAccountLoggedIn(const std::string& accountId) {
  if (closing()) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // A pane opened before any login has no account yet, so it gets one here. The id is then
    // compared, and a login of some other account leaves the report as it is.
    if (account_ == nullptr) account_ = resolveReportAccount();
    if (account_ == nullptr || accountId != fixedText(account_->id, sizeof account_->id)) return;
    rangeEnd_ = nowSeconds();
    // The range with index 2 (全部) keeps the start it already has. For the other two the start
    // follows from the new end, so a pane left open past midnight at the end of a month moves on
    // to the new month.
    if (range_ != 2) rangeStart_ = reportRangeStart(static_cast<ReportRange>(range_), rangeEnd_, zoneOffset());
    requeryStrategies();
  }
  repaint();
}

// Only the dates and the selector change at once. The old list, its curve and any selection stay
// on screen until takeStrategies() replaces them.
void Pane::selectRange(int32_t index) {
  if (index < 0 || index > 2) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    range_ = index;
    rangeSelector_.selectedIndex = index;
    rangeEnd_ = nowSeconds();
    rangeStart_ = reportRangeStart(static_cast<ReportRange>(index), rangeEnd_, zoneOffset());
    requeryStrategies();
  }
  repaint();
}

// Callers hold lock_. The selector's label is set before the early return, so the account shows
// even when no query can be sent; an account without a name shows its id.
void Pane::requeryStrategies() {
  QKClientProxy* proxy = clientProxy();
  // The selectors hold GBK, as every self-drawn control does.
  accountSelector_.items = {account_ == nullptr                ? utf8ToAcpString("(未选账户)")
                            : account_->account_name[0] != 0 ? fixedText(account_->account_name, sizeof account_->account_name)
                                                             : fixedText(account_->id, sizeof account_->id)};
  accountSelector_.selectedIndex = 0;
  if (account_ == nullptr || proxy == nullptr) return;
  const uint64_t id = instanceId();
  const pui::HWND window = hwnd();
  ++queriesSent_;
  // The callback may run after the pane has closed, so it captures the instance id and the window,
  // not this. The list is copied into the answer because the message is handled after the callback
  // has returned.
  proxy->queryClosedStrategies(account_->user_id, account_->id, static_cast<int32_t>(rangeStart_),
                               static_cast<int32_t>(rangeEnd_),
                               [id, window](const std::vector<FutureStrategy>& list, int32_t) {
                                 auto answer = std::make_unique<StrategiesAnswer>();
                                 answer->instanceId = id;
                                 answer->strategies = list;
                                 postAnswer(window, kStrategiesMessage, std::move(answer));
                               });
}

// The rows belong to the former account, so they go at once instead of staying until the answer
// arrives, as they do when just the range changes. The table's row count is set to 0 together with
// the list, since its cells are drawn from strategies_.
void Pane::onAccountFilterChanged() {
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    account_ = resolveReportAccount();
    strategies_.clear();
    clearSelection();
    // The plot was built on the raw pointer of equitySeries_, so it is released before the series.
    // clearSelection() keeps the same order for tradeChart_ and bars_.
    equityPlot_.reset();
    equitySeries_.reset();
    curve_.clear();
    table_.setRowCount(0);
    rangeEnd_ = nowSeconds();
    if (range_ != 2) rangeStart_ = reportRangeStart(static_cast<ReportRange>(range_), rangeEnd_, zoneOffset());
    requeryStrategies();
  }
  CDockingWndZRBase::onAccountFilterChanged();
  repaint();
}

// Callers hold lock_. While awaited_ is 0, takeTrades() ignores what arrives, so trades requested
// for the former selection do not appear under the next one.
void Pane::clearSelection() {
  selected_ = -1;
  table_.selectedRow = -1;
  trades_.clear();
  tradesArrived_ = false;
  awaited_ = 0;
  tradeChart_.reset();
  bars_.reset();
}

void Pane::takeStrategies(StrategiesAnswer& answer) {
  if (closing()) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    strategies_.clear();
    // Entries are shared because a query under way keeps its entry. If the list is replaced in the
    // meantime, takeStrategy() still writes to a living record, though one no longer shown.
    for (const FutureStrategy& s : answer.strategies) strategies_.push_back(std::make_shared<FutureStrategy>(s));
    // The selection is an index, and the same index may mean another strategy in the new list, so
    // it cannot be carried over.
    clearSelection();
    buildEquityCurve();
    table_.setRowCount(static_cast<int32_t>(strategies_.size()));
    layoutReport();
    ++listsTaken_;
  }
  repaint();
}

// An empty list leaves equityPlot_ null, which paint() takes as the sign to show the hint instead
// of a curve. The old plot goes first because it points into the series replaced below.
void Pane::buildEquityCurve() {
  equityPlot_.reset();
  curve_ = profitCurvePoints(strategies_, 0, zoneOffset());
  if (strategies_.empty()) {
    curve_.clear();
    equitySeries_.reset();
    return;
  }
  equitySeries_ = profitCurveSeries(curve_, kMinutePeriod);
  equityPlot_ = profitCurvePlot(equitySeries_.get());
  equityPlot_->setRightSpaces(0, 0);
}

// Table rows count from 1, so row 3 is strategies_[2] and row 0 gives -1. A click outside the
// list, or on the row already selected, clears the selection and so brings the profit curve back.
void Pane::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  const int index = row - 1;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (index < 0 || index >= static_cast<int>(strategies_.size()) || index == selected_) {
      clearSelection();
    } else {
      // Clearing first drops the former chart and trades, so paint() shows the loading text until
      // the new trades arrive.
      clearSelection();
      selected_ = index;
      // The table keeps the row counted from 1, selected_ the index counted from 0.
      table_.selectedRow = row;
      fetchSelectedStrategy();
    }
  }
  repaint();
}

void Pane::onEmptyClick(ui::controls::ZRTableScrollViewWnd*) {
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    clearSelection();
  }
  repaint();
}

// First half of loading a selection: it asks for a fresh record, and takeStrategy() then asks for
// the trades. The wheel also comes through here to have the chart rebuilt. Capturing entry keeps
// the record alive until the answer is handled.
void Pane::fetchSelectedStrategy() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || selected_ < 0 || selected_ >= static_cast<int>(strategies_.size())) return;
  const std::shared_ptr<FutureStrategy> entry = strategies_[static_cast<std::size_t>(selected_)];
  const uint64_t id = instanceId();
  const pui::HWND window = hwnd();
  ++queriesSent_;
  proxy->queryStrategy(entry->user_id, entry->account_id, entry->id,
                       [id, window, entry](const FutureStrategy* fresh, int32_t) {
                         auto answer = std::make_unique<StrategyAnswer>();
                         answer->instanceId = id;
                         answer->entry = entry;
                         // The record's pointer may be null. The flag carries that over to
                         // takeStrategy(), because answer->strategy is a value and could not show
                         // it.
                         answer->found = fresh != nullptr;
                         if (fresh != nullptr) answer->strategy = *fresh;
                         postAnswer(window, kStrategyMessage, std::move(answer));
                       });
}

// Writing through the shared entry updates the table's row as well. tradeChart_ is left alone, so
// after a wheel step the old candles stay on screen, without marks, until the trades arrive and
// the chart is rebuilt.
void Pane::takeStrategy(const StrategyAnswer& answer) {
  if (closing() || !answer.entry) return;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (answer.found) *answer.entry = answer.strategy;  // a missing record keeps the list's copy
  trades_.clear();
  tradesArrived_ = false;
  awaited_ = answer.entry->id;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const uint64_t id = instanceId();
  const pui::HWND window = hwnd();
  const int64_t strategyId = answer.entry->id;
  ++queriesSent_;
  proxy->queryContractStrategyTrades(answer.entry->user_id, answer.entry->account_id, strategyId,
                                     [id, window, strategyId](const RecordRows& rows, int32_t) {
                                       auto trades = std::make_unique<TradesAnswer>();
                                       trades->instanceId = id;
                                       trades->strategyId = strategyId;
                                       trades->trades = readStrategyTrades(rows);
                                       postAnswer(window, kTradesMessage, std::move(trades));
                                     });
}

void Pane::takeTrades(TradesAnswer& answer) {
  if (closing()) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (awaited_ == 0 || answer.strategyId != awaited_) return;  // another strategy was chosen meanwhile
    trades_ = std::move(answer.trades);
    tradesArrived_ = true;
    // One answer is enough for an awaited id. Two quick wheel steps can ask for the same trades
    // twice, and the second answer is then dropped; nothing is lost, as the chart is built with
    // the zoom current at that time.
    awaited_ = 0;
    if (selected_ >= 0) buildTradeChart();
    if (trades_.empty()) {
      tradeChart_.reset();
      bars_.reset();
    }
  }
  repaint();
}

// Callers hold lock_. An early return leaves tradeChart_ null, and paint() then draws a text
// instead. The plot is built on the raw pointer of bars_, so the plot is released first here too.
void Pane::buildTradeChart() {
  tradeChart_.reset();
  bars_.reset();
  if (trades_.empty() || selected_ < 0 || selected_ >= static_cast<int>(strategies_.size())) return;
  const FutureStrategy& s = *strategies_[static_cast<std::size_t>(selected_)];
  const tillerbay::StrategyContractSource source = tillerbay::strategyContractSource(s);
  std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(&source));
  if (!contract) return;  // the texts of an empty chart show instead
  bars_ = tillerbay::KlineDiskCache::instance().loadSeries(*contract, kMinutePeriod);
  double tick = contract->minTick;
  // A contract of several legs uses the smallest positive tick among them: legs of 0.5 and 0.2
  // give 0.2. If no leg has one, tick stays 0 and becomes 1 further down, so the plot does not get
  // a step of zero.
  if (contract->isMultiLeg) {
    tick = 0;
    for (const auto& leg : contract->legList)
      if (leg && leg->minTick > 0 && (tick == 0 || leg->minTick < tick)) tick = leg->minTick;
  }
  // This has to come after the loop above, which still reads legList.
  contract->clearLegs();
  if (!bars_ || bars_->count() <= 0) {
    bars_.reset();
    return;
  }
  tradeTick_ = tick > 0 ? tick : 1;
  const int32_t count = bars_->count();
  // Gives the index of the bar found for a time, or -1 when the lookup falls outside the series,
  // as for a trade later than the last cached bar.
  auto barOf = [&](int64_t t) {
    const int32_t i = bars_->lowerBound(static_cast<double>(t));
    return i >= 0 && i < count ? i : -1;
  };
  // The trades need not be in time order, so the earliest and the latest are searched for. trades_
  // is not empty here, which makes both iterators valid.
  const auto [firstIt, lastIt] = std::minmax_element(
      trades_.begin(), trades_.end(), [](const auto& a, const auto& b) { return a.createdDate < b.createdDate; });
  tradeWindow_ = reportTradeWindow(barOf(firstIt->createdDate), barOf(lastIt->createdDate), count, zoom_);
  bars_->updateRange(tradeWindow_.first, tradeWindow_.last);
  char title[256];
  std::snprintf(title, sizeof title, "成交历史-%s-[%d]", gbkToUtf8(s.strategy_name, sizeof s.strategy_name).c_str(),
                s.sequence);
  tradeChart_ = singleSeriesPlot(title, bars_.get(), tradeTick_, tradeWindow_.first, tradeWindow_.last,
                                 std::make_unique<ce::ZRCandlestickRenderer>());
  tradeChart_->setRightSpaces(15, 0);
}

// Moves the window of bars so that the bar pressed comes to lie under the pointer again. Callers
// hold lock_. A pressBar_ of -1 means the press did not land on a bar, and nothing moves.
void Pane::pan(pui::POINT p) {
  if (!tradeChart_ || !bars_ || tradeChart_->subplots.empty() || pressBar_ < 0) return;
  const ce::ZRXYPlot& plot = *tradeChart_->subplots.front();
  const int32_t time = plot.dateAxis->pixelToTime(p.x, plot.dataRect);
  if (time < 0) return;
  const int32_t bar = bars_->lowerBound(time);
  if (bar < 0 || bar == pressBar_) return;
  const int32_t count = bars_->count();
  const int32_t width = tradeWindow_.last - tradeWindow_.first;
  // With a window of 10 to 59 in 100 bars, pressing bar 30 and moving over bar 25 gives a shift of
  // 5 and a window of 15 to 64. The bounds, here -10 and 40, keep both ends inside the series.
  // std::clamp needs the lower bound not to exceed the upper, which holds as long as the window
  // fits into the series.
  const int32_t shift = std::clamp(pressBar_ - bar, -tradeWindow_.first, count - 1 - tradeWindow_.last);
  if (shift == 0) return;
  // pressBar_ is not changed: after the shift that bar is under the pointer, so the next move is
  // measured against the new window.
  tradeWindow_.first += shift;
  tradeWindow_.last = tradeWindow_.first + width;
  bars_->updateRange(tradeWindow_.first, tradeWindow_.last);
  const std::string title = tradeChart_->subplots.front()->name;
  tradeChart_ = singleSeriesPlot(title.c_str(), bars_.get(), tradeTick_, tradeWindow_.first, tradeWindow_.last,
                                 std::make_unique<ce::ZRCandlestickRenderer>());
  tradeChart_->setRightSpaces(15, 0);
}

// Places everything below and beside the header, so headerHeight_ comes first. Column widths are
// unscaled and are multiplied by the UI scale. At scale 1 the four columns add up to 430 and the
// table takes 446 pixels, but no more than half the client width: 400 in a window of 800.
void Pane::layoutReport() {
  if (hwnd() == nullptr) return;
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  const float s = uiScale();
  headerHeight_ = ce::getScaledMetric(ce::UiMetric{ce::RowHeight, 0});
  const int H = headerHeight_;
  float sum = 0;
  for (const ui::controls::TableColumn* c : table_.columns) sum += c->width;
  // Stands in when there are no usable widths; 430 is the sum of the widths set in WM_CREATE.
  if (table_.columns.empty() || sum <= 0) sum = 430;
  const int width = std::min(static_cast<int>((sum + 16) * s), static_cast<int>(client.right) / 2);
  tableRect_ = pui::RECT{0, H, width, client.bottom};
  chartRect_ = pui::RECT{width, H, client.right, client.bottom};
  const int x0 = static_cast<int>(10 * s);
  accountSelector_.rect = pui::RECT{x0, 2, x0 + static_cast<int>(190 * s), H - 2};
  const int x1 = accountSelector_.rect.right + static_cast<int>(10 * s);
  rangeSelector_.rect = pui::RECT{x1, 2, x1 + static_cast<int>(96 * s), H - 2};
  table_.rectInHost = tableRect_;
  table_.recalcLayout();
}

void Pane::onUiScaleChanged(float, float) {
  // Zero means not measured, so the next paint measures the digit again with the fonts of the new
  // scale.
  zeroTextWidth_ = 0;
  layoutReport();
  setDirty();
}

// The layer surface is made at the first paint and calls back into paint(). When it cannot paint
// in the ordinary pass, presentation is suppressed; a failure in the D3D pass does not set that
// flag.
void Pane::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client, bool d3dPass) {
  if (!surface_) surface_ = std::make_unique<tillerbay::PaneLayerSurface>([this](D3DWindowContext* ctx) { paint(ctx); });
  if (!surface_->paint(hwnd(), client, d3dPass, surface.target()) && !d3dPass) presentSuppressed = true;
}

// Holds lock_ throughout, because the plots, the trades and the strategies read by the cell
// callback must not change during a pass. painted_ starts empty and records what this pass has
// drawn.
void Pane::paint(D3DWindowContext* ctx) {
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  painted_ = PerformanceReportPainted{};
  // The lower bound of 1 keeps a measured width apart from 0, which stands for not measured.
  if (zeroTextWidth_ == 0) zeroTextWidth_ = std::max(1, static_cast<int>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), "0").cx));
  ce::d2dDrawRect(ctx, rectF(client), 0.0f, true, 1.0f, kBlack, kBlack);
  const float H = static_cast<float>(headerHeight_);
  ce::d2dDrawRect(ctx, RectF{0, 0, static_cast<float>(client.right), H}, 0.0f, true, 1.0f, kBlack, kBlack);
  accountSelector_.render(ctx, ctx->bodyFormat.get());
  rangeSelector_.render(ctx, ctx->bodyFormat.get());
  painted_.table = tableRect_;
  painted_.chart = chartRect_;
  painted_.accountSelector = accountSelector_.rect;
  painted_.rangeSelector = rangeSelector_.rect;
  const float cx = static_cast<float>(chartRect_.left);
  ce::d2dDrawLine(ctx, PointF{cx, static_cast<float>(chartRect_.bottom)}, PointF{cx, static_cast<float>(chartRect_.top)},
                  kGreyText, 1.0f, 1.0f, nullptr);
  // This calls back into drawCellD2D() for the cells, still under the lock taken above.
  table_.render(ctx, tableRect_);
  const RectF area = rectF(chartRect_);
  // Plots are skipped when the area is 40 pixels or less in either direction; the centred texts
  // are drawn regardless.
  const bool roomy = area.right - area.left > 40 && area.bottom - area.top > 40;
  auto centred = [&](const char* utf8) {
    painted_.centreText = utf8;
    ce::d2dDrawTextAt(ctx, utf8, PointF{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, kGreyText,
                      ctx->bodyFormat.get(), 0, 0, 0.0f);
  };
  // Three cases: without a selection the profit curve or a hint; with a selection and a chart the
  // candles and marks; with a selection but no chart the loading text or the one for no trades.
  // That last text also shows when trades arrived but no contract or bars were found for them.
  if (selected_ < 0) {
    if (strategies_.empty() || !equityPlot_)
      centred("所选区间没有策略记录");
    else if (roomy)
      drawPlotIn(ctx, *equityPlot_, area);
  } else if (tradeChart_) {
    if (roomy) {
      drawPlotIn(ctx, *tradeChart_, area);
      drawTradeMarkers(ctx);
    }
  } else {
    centred(!tradesArrived_ ? "正在加载成交流水…" : "该策略没有成交流水");
  }
  // Drawn last so that neither the table nor a plot covers the line under the header.
  ce::d2dDrawLine(ctx, PointF{0, H}, PointF{static_cast<float>(client.right), H}, kHeaderLine, 1.0f, 1.0f, nullptr);
}

void Pane::drawTradeMarkers(D3DWindowContext* ctx) {
  if (!tradeChart_ || tradeChart_->subplots.empty() || selected_ < 0) return;
  const ce::ZRXYPlot& plot = *tradeChart_->subplots.front();
  const RectF data = plot.dataRect;
  const FutureStrategy& s = *strategies_[static_cast<std::size_t>(selected_)];
  const double labelTick = largestLegTick(s);
  for (const StrategyTradeMark& t : trades_) {
    if (t.type == 1) continue;
    // The trade's time is first turned into the time of its one-period bar, so the mark sits on a
    // candle and not between two.
    const float x = plot.dateAxis->timeToPixel(tillerbay::barTimeOf(t.createdDate, kMinutePeriod), data);
    // The mark is placed by the size of the price, so a price of -12 is drawn at 12.
    const double price = t.price < 0 ? -t.price : t.price;
    const float y = plot.valueAxis->valueToPixel(price, data, plot.valueEdge);
    // A comparison with itself fails just for NaN, so a trade without a usable position is
    // skipped.
    if (!(x == x) || !(y == y)) continue;
    const std::string label = tradeMarkLabel(t, labelTick);
    const float width = static_cast<float>(ce::measureTextCached(ctx, ctx->bodyFormat.get(), label.c_str()).cx);
    // The label ends 55 pixels left of the trade, so this leaves more than 15 pixels between its
    // start and the plot's edge. With data.left at 500 and a label 80 wide, x must be above 650.
    // Marks within 20 pixels of the top or bottom are left out.
    if (!(x - width - 70 > data.left) || !(y > data.top + 20) || !(y < data.bottom - 20)) continue;
    ce::d2dDrawLine(ctx, PointF{x - 50, y}, PointF{x, y}, kWhite, 1.0f, 1.0f, nullptr);
    ce::d2dDrawRect(ctx, RectF{x - 50, y - 0.5f, x, y + 0.5f}, 1.0f, false, 1.0f, kMarkerOutline, kMarkerOutline);
    ce::d2dDrawTextAt(ctx, label.c_str(), PointF{x - 55, y - 10}, kWhite, ctx->bodyFormat.get(), -1, 1, 0.0f);
    painted_.markLabels.push_back(label);
  }
  // The back end keeps the close reason as UTF-8.
  painted_.closeReason = fixedText(s.final_close_reason, sizeof s.final_close_reason);
  ce::d2dDrawTextAt(ctx, painted_.closeReason.c_str(), PointF{data.left + 5, data.bottom - 30}, kWhite,
                    ctx->bodyFormat.get(), 1, 1, 0.0f);
}

bool Pane::inChart(pui::POINT p) const { return contains(chartRect_, p); }

// The table works in coordinates counted from its own top left corner, so points from the pane's
// messages are converted before they are passed on.
pui::POINT Pane::toTable(pui::POINT p) const { return pui::POINT{p.x - tableRect_.left, p.y - tableRect_.top}; }

void Pane::onMouseMove(pui::POINT p, bool leftHeld) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  accountSelector_.hovered = contains(accountSelector_.rect, p);
  rangeSelector_.hovered = contains(rangeSelector_.rect, p);
  // After a press in the table the moves keep going there even when the pointer has left it, so a
  // drag that began in the table can carry on outside.
  if (contains(tableRect_, p) || pressInTable_) table_.handleMouseMove(toTable(p));
  const bool inside = inChart(p);
  ce::ZRCombinedDomainXYPlot* shown = selected_ < 0 ? equityPlot_.get() : tradeChart_.get();
  // Both plots get the position, but the crosshair is turned on just for the one on screen, so
  // switching between them leaves no stale crosshair.
  for (ce::ZRCombinedDomainXYPlot* plot : {equityPlot_.get(), tradeChart_.get()})
    if (plot != nullptr) {
      plot->setMousePosition(p.x, p.y);
      plot->setCrosshairVisible(inside && plot == shown);
    }
  // A drag starts once the pointer has moved further than the system's drag distance, so a
  // slightly shaky click does not pan. Once started it goes on without that test. A press that did
  // not land on a bar does not start one.
  if (leftHeld && buttonHeld_ && selected_ >= 0) {
    if (!dragging_ && (std::abs(p.x - pressPoint_.x) > pui::GetSystemMetrics(pui::SM_CXDRAG) ||
                       std::abs(p.y - pressPoint_.y) > pui::GetSystemMetrics(pui::SM_CYDRAG)))
      dragging_ = pressBar_ >= 0;
    if (dragging_) pan(p);
  }
  repaint();
}

// The areas are tried in turn: the two selectors, the table, then the chart. Presses in the first
// three return before any drag state is touched.
void Pane::onLeftPress(pui::POINT p) {
  pui::SetFocus(hwnd());
  if (contains(accountSelector_.rect, p)) {
    pui::POINT below{accountSelector_.rect.left, accountSelector_.rect.bottom};
    pui::ClientToScreen(hwnd(), &below);
    // The popup may still be open when the pane is gone, so its callback holds a reference that is
    // resolved on use, not this. The range list below does the same.
    const ui::docking::PaneRef self = getPaneRef();
    ui::controls::CPopupAccountSelectWnd::show(
        below, account_ != nullptr ? account_->id : "",
        [self](const char* accountId) {
          if (auto* pane = dynamic_cast<Pane*>(self.resolve())) pane->applyAccountFilter(accountId);
        },
        false);
    return;
  }
  if (contains(rangeSelector_.rect, p)) {
    const ui::docking::PaneRef self = getPaneRef();
    rangeSelector_.openList(hwnd(), [self](int32_t index) {
      if (auto* pane = dynamic_cast<Pane*>(self.resolve())) pane->selectRange(index);
    });
    return;
  }
  if (contains(tableRect_, p)) {
    pressInTable_ = true;
    table_.handleLButtonDown(toTable(p));
    return;
  }
  if (!inChart(p)) return;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  buttonHeld_ = true;
  dragging_ = false;
  pressPoint_ = p;
  // Stays -1 unless the press lands in the data area of a trade chart, so the profit curve and the
  // axes cannot be dragged.
  pressBar_ = -1;
  if (selected_ >= 0 && tradeChart_ && bars_ && !tradeChart_->subplots.empty()) {
    const ce::ZRXYPlot& plot = *tradeChart_->subplots.front();
    if (contains(plot.dataRect, p)) {
      const int32_t time = plot.dateAxis->pixelToTime(p.x, plot.dataRect);
      if (time >= 0) pressBar_ = bars_->lowerBound(time);
    }
  }
}

// Wheel messages carry screen coordinates, unlike the other mouse messages here, hence the
// conversion before the areas are tested. Over the table the wheel scrolls; over the chart it
// zooms, but just while a strategy is selected.
void Pane::onWheel(pui::POINT screen, int delta) {
  pui::POINT p = screen;
  pui::ScreenToClient(hwnd(), &p);
  if (contains(tableRect_, p)) {
    table_.wheelCell(static_cast<int16_t>(delta));
    repaint();
    return;
  }
  if (!inChart(p)) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (selected_ < 0) return;
    // Wheeling down widens the window by one step and wheeling up narrows it, not below 1: from
    // 2.5 two steps up give 1.5 and then 1. The new value takes effect when the trades have been
    // fetched again and buildTradeChart() reads it.
    zoom_ = delta < 0 ? zoom_ + 1 : std::max(1.0, zoom_ - 1);
    fetchSelectedStrategy();
  }
  repaint();
}

// Cases that return have dealt with the message themselves; those that break also pass it to the
// pane base. The four posted messages own a heap object in lParam.
pui::LRESULT Pane::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: {
      // Returning -1 from WM_CREATE makes the creation of the window fail, so nothing below runs
      // for a pane whose base could not be set up.
      if (OnCreate(w, l) == -1) return -1;
      rangeSelector_.items = {utf8ToAcpString("本月"), utf8ToAcpString("今年"), utf8ToAcpString("全部")};
      rangeSelector_.selectedIndex = range_;
      accountSelector_.items = {utf8ToAcpString("(未选账户)")};
      accountSelector_.selectedIndex = 0;
      table_.embedded = true;
      table_.host = hwnd();
      table_.callback = this;
      auto column = [](const char* utf8, const char* key, float width, int32_t align) {
        return ui::controls::makeTableColumn(utf8ToAcpString(utf8).c_str(), key, width, align);
      };
      ui::controls::TableColumn* name = column("策略名称", "strategyName", 150, 1);
      name->stretch = true;
      // The columns are set before layoutReport(), which adds up their widths to size the table.
      table_.setColumnsWithLayout(makeColumnLayoutBinding("strategyPerformance", "default", "columns-v1"),
                                  {column("序号", "sequence", 56, 0), name, column("时间", "time", 132, 0),
                                   column("利润", "profit", 92, -1)});
      layoutReport();
      return 0;
    }
    case pui::WM_SIZE: {
      // The base handles the new size first; the pane's own rectangles are then worked out from
      // the client area.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        layoutReport();
      }
      repaint();
      return r;
    }
    case pui::WM_MOUSEMOVE: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      onMouseMove(p, (w & pui::MK_LBUTTON) != 0);
      break;
    }
    case pui::WM_MOUSELEAVE: {
      const std::lock_guard<std::recursive_mutex> guard(lock_);
      if (equityPlot_) equityPlot_->setCrosshairVisible(false);
      if (tradeChart_) tradeChart_->setCrosshairVisible(false);
      accountSelector_.hovered = rangeSelector_.hovered = false;
      table_.handleMouseLeave();
      repaint();
      break;
    }
    case pui::WM_LBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (p.y < 0) break;
      onLeftPress(p);
      repaint();
      return 0;
    }
    case pui::WM_RBUTTONDOWN: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      // Marks the button as held but does not pan, since onMouseMove() also requires the left
      // button.
      if (inChart(p)) {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        pressPoint_ = p;
        buttonHeld_ = true;
      }
      break;
    }
    case pui::WM_LBUTTONDBLCLK: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      if (contains(tableRect_, p)) {
        table_.handleLButtonDblClk();
        return 0;
      }
      break;
    }
    case pui::WM_LBUTTONUP:
    case pui::WM_RBUTTONUP: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      // A left release goes to the table if the press began there, even when the pointer is
      // elsewhere by now; otherwise the table would not learn that its press has ended.
      if (contains(tableRect_, p) || (pressInTable_ && m == pui::WM_LBUTTONUP)) {
        if (m == pui::WM_LBUTTONUP) table_.handleLButtonUp(toTable(p));
        else table_.handleRButtonUp();
        pressInTable_ = false;
        repaint();
        return 0;
      }
      {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        buttonHeld_ = dragging_ = false;
        pressBar_ = -1;
      }
      break;  // the pane base passes it to the header bar
    }
    case pui::WM_MOUSEWHEEL:
      onWheel(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}, pui::GET_WHEEL_DELTA_WPARAM(w));
      return 0;
    // The unique_ptr takes the answer before anything is checked, so it is freed on the paths that
    // reject it too. The next two messages work the same way.
    case kStrategiesMessage: {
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
    // There is no instance id to compare here; onAccountLoggedIn() checks the account id instead.
    case kAccountInMessage: {
      const std::unique_ptr<std::string> id(reinterpret_cast<std::string*>(l));
      if (id) onAccountLoggedIn(*id);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

// Called while the table renders inside paint(), so strategies_ is read under that lock. Row
// numbers count from 1, and a row outside the list draws nothing.
void Pane::drawCellD2D(D3DWindowContext* ctx, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                       const pui::RECT& cell, int32_t align) {
  const int index = row - 1;
  if (index < 0 || index >= static_cast<int>(strategies_.size())) return;
  const FutureStrategy& s = *strategies_[static_cast<std::size_t>(index)];
  std::string text;
  pui::COLORREF colour = kWhite;
  switch (column) {
    case kColumnSequence:
      text = std::to_string(s.sequence);
      break;
    case kColumnName:
      text = gbkToUtf8(s.strategy_name, sizeof s.strategy_name);
      break;
    case kColumnTime:
      text = ::formatMonthDayTime(strategyShownTime(s));
      break;
    case kColumnProfit:
      text = strategyResultText(s.final_gain_loss);
      colour = strategyResultColour(s.final_gain_loss);
      break;
    default:
      return;
  }
  const float pad = 4.0f * uiScale();
  const float middle = (static_cast<float>(cell.top) + static_cast<float>(cell.bottom)) / 2;
  // The sign of align matches the column definitions: positive starts at the left edge, negative
  // ends at the right edge, zero is centred. At scale 1 a right-aligned cell ending at 500 has its
  // text end at 496.
  const float x = align > 0   ? static_cast<float>(cell.left) + pad
                  : align < 0 ? static_cast<float>(cell.right) - pad
                              : (static_cast<float>(cell.left) + static_cast<float>(cell.right)) / 2;
  ce::d2dDrawTextAt(ctx, text.c_str(), PointF{x, middle}, colour, ctx->bodyFormat.get(), align > 0 ? 1 : align < 0 ? -1 : 0,
                    0, 0.0f);
}

// Besides the pane type this registers how to delete the payload of each posted message. The type
// deleted must match the type posted, and a further message that carries a heap object needs its
// own entry here.
void registerPerformanceReportPaneType() {
  ui::docking::registerPaneType(kPerformanceReportPaneType, [] { return new Pane; }, true, false);
  pui::SetPostedPayloadReleaser(kStrategiesMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::StrategiesAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kStrategyMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::StrategyAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kTradesMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<Pane::TradesAnswer*>(l);
  });
  pui::SetPostedPayloadReleaser(kAccountInMessage, [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<std::string*>(l); });
}

}  // namespace panes::settings
