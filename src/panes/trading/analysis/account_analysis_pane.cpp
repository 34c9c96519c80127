/*
 * Queries an account's daily equity rows, keeps them and lays out, paints and scrolls the analysis
 * figures. A changed account, range or finished download leads to requestDailyEquity, whose answer
 * reaches applyDailyEquity and then a repaint. Late answers are told apart by account and sequence
 * number, download replies by a generation, and closures outliving the window by a weak token.
 * mutex_ guards rows_, truncated_ and the calendar month. layoutContent must run before painting,
 * which fills the hit rectangles the mouse handlers test.
 */
#include "panes/trading/analysis/account_analysis_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <json/value.h>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/trading/common/pane_metrics.h"
#include "platform/gfx/device_context.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/typed_sub.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/theme_manager.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kScrollBarId = 7101;
constexpr pui::COLORREF kBack = 0x000000;
constexpr pui::COLORREF kLabel = 0xD3D3D3;
// Days to look back for the five range buttons, indexed by rangeTab_. The order must match
// captions 1 to 5 of the header texts, and the button for everything still has a limit, 3650 days.
constexpr int kRangeDays[5] = {7, 31, 93, 186, 3650};
const char* const kHeaderTexts[8] = {"", "近1周", "近1月", "近3月", "近6月", "全部", "下载结算单", "取消下载"};

int px(int n) { return scaledPx(n); }
int textHeight() { return chart::engine::getUIScaleFontSet()->metrics[chart::engine::TextHeight]; }
int rowHeight() { return chart::engine::getUIScaleFontSet()->metrics[chart::engine::RowHeight]; }
float fontSize() { return static_cast<float>(uiFontSize()) * currentUiScale(); }

// Turns content coordinates into client coordinates: scrolling down by dy moves the rectangle up
// by dy.
pui::RECT shifted(pui::RECT r, int dy) {
  r.top -= dy;
  r.bottom -= dy;
  return r;
}

std::string fixed(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

CDockingAccountAnalysisWnd::CDockingAccountAnalysisWnd() { setPaneType(kAccountAnalysisPaneType); }

CDockingAccountAnalysisWnd::~CDockingAccountAnalysisWnd() = default;

// Hands out a copy, so the caller can read the rows without holding the lock.
std::vector<QKDailyEquityRow> CDockingAccountAnalysisWnd::rows() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return rows_;
}

int CDockingAccountAnalysisWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  std::vector<std::string> texts(std::begin(kHeaderTexts), std::end(kHeaderTexts));
  // Caption 0 is blank in the table because the account label is known only at run time. Button 0
  // being the account, range i is button i + 1.
  texts[0] = accountFilterLabel();
  buildHeaderBar(texts, rangeTab_ + 1, false, px(78));
  if (!scrollBar_.create(false, hwnd(), kScrollBarId)) return -1;
  scrollBar_.onScroll = [this](int32_t position) { scrollTo(position); };
  // Comes after the header is built, since the layout does nothing until there are eight buttons.
  layoutContent();
  return 0;
}

void CDockingAccountAnalysisWnd::subscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The token dies on WM_DESTROY. A closure still waiting in the UI queue then finds it expired
  // and does not touch the pane through this.
  const std::weak_ptr<int> alive = token_;
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(hwnd()), kSlotSettlementDownload,
                             [this, alive](const void* record) {
                               // The record is copied by value because the posted closure runs
                               // later, on the UI thread, when the pointer may no longer hold.
                               QKSettlementDownloadProgress copy;
                               std::memcpy(&copy, record, sizeof copy);
                               QKClientProxy::postToUiThread([this, alive, copy] {
                                 if (!alive.expired()) onDownloadProgress(copy);
                               });
                             });
}

void CDockingAccountAnalysisWnd::selectRangeButton() {
  // The bar's selection shows the active range; download and cancel are plain actions in the same
  // bar, so their handlers put it back.
  if (headerBar() != nullptr) headerBar()->selected = rangeTab_ + 1;
}

void CDockingAccountAnalysisWnd::requestDailyEquity() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // An empty filter means the first logged-in account. account_ is the one actually queried and
  // may therefore differ from the filter.
  std::string account = accountFilter();
  if (account.empty()) {
    const std::vector<std::string> logged = proxy->loggedInAccounts();
    if (!logged.empty()) account = logged.front();
  }
  if (account != account_) {
    account_ = account;
    // A download reply still on its way for the previous account must not change the new account's
    // status.
    ++downloadGeneration_;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      rows_.clear();
      truncated_ = false;
      // A new account starts at its latest month, which applyDailyEquity picks when the month is
      // 0. While a saved state loads, the month restored from it has to survive this first account
      // change.
      if (!loadingState_) view_.calendarYear = view_.calendarMonth = 0;
    }
    progress_ = QKSettlementDownloadProgress{};
    downloading_ = false;
    status_.clear();
  }
  // Raised even when there is no account, so an answer to an earlier query is dropped in that case
  // too.
  const uint64_t sequence = ++querySequence_;
  if (account_.empty()) {
    setDirty();
    return;
  }
  const std::int64_t now = nowSeconds();
  char first[16], last[16];
  // On 15 March 2024 the one-week range asks from 20240308 to 20240315.
  std::snprintf(first, sizeof first, "%s", formatDateYYYYMMDD(static_cast<std::int32_t>(now - kRangeDays[rangeTab_] * 86400LL)));
  std::snprintf(last, sizeof last, "%s", formatDateYYYYMMDD(static_cast<std::int32_t>(now)));
  const std::weak_ptr<int> alive = token_;
  proxy->queryDailyEquity(account_.c_str(), first, last,
                          [this, alive, account = account_, sequence](int32_t code, const RowBytes& rows, bool cut) {
                            if (!alive.expired()) applyDailyEquity(account, sequence, code, rows, cut);
                          });
}

void CDockingAccountAnalysisWnd::applyDailyEquity(const std::string& account, uint64_t sequence, int32_t code,
                                                  const RowBytes& rows, bool truncated) {
  // Only the newest query counts. If a click on one week is followed quickly by one on a month,
  // the week's answer may come last and would replace the right rows.
  if (account != account_ || sequence != querySequence_) return;
  ++answersTaken_;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    rows_.clear();
    // A failed query leaves the list empty, so old figures do not stay under a new range.
    if (code == 0) {
      rows_.reserve(rows.size());
      for (const auto& bytes : rows) {
        // A record shorter than the struct would make the memcpy read past its end, so it is
        // skipped.
        if (bytes.size() < sizeof(QKDailyEquityRow)) continue;
        QKDailyEquityRow r;
        std::memcpy(&r, bytes.data(), sizeof r);
        // Ends the eight-character date even if the sender filled the field completely, so it can
        // be read as a C string.
        r.trading_day[8] = '\0';
        rows_.push_back(r);
      }
    }
    truncated_ = truncated;
    // Fills in the calendar only when no month is set, so a month the user or a saved state chose
    // survives a refresh. The last row is the latest day when the rows ascend.
    if (!rows_.empty() && (view_.calendarYear == 0 || view_.calendarMonth == 0)) {
      const std::string day = tradingDayText(rows_.back());
      if (day.size() > 5) {
        view_.calendarYear = std::atoi(day.substr(0, 4).c_str());
        view_.calendarMonth = std::atoi(day.substr(4, 2).c_str());
      }
    }
  }
  setDirty();
}

void CDockingAccountAnalysisWnd::onHeaderButton(int id) {
  if (id == kAccountButton) {
    if (headerBar() == nullptr || headerBar()->buttons().empty()) return;
    const pui::RECT& r = headerBar()->buttons()[0]->rect;
    // Button rectangles are in unscrolled header coordinates; originY is minus the scroll offset
    // and brings them to client coordinates before the change to screen ones.
    pui::POINT at{r.left, r.bottom + headerBar()->originY + 2};
    pui::ClientToScreen(hwnd(), &at);
    // The popup may answer after the pane is gone, so the reference is resolved at the moment of
    // the pick and not captured as a pointer.
    const ui::docking::PaneRef ref = getPaneRef();
    ui::controls::CPopupAccountSelectWnd::show(at, accountFilter().c_str(), [ref](const char* accountId) {
      if (auto* pane = ref.resolve()) pane->applyAccountFilter(accountId);
    }, true);
    return;
  }
  if (id >= kFirstRange && id < kFirstRange + 5) {
    rangeTab_ = id - kFirstRange;
    saveWindowState();
    requestDailyEquity();
    setDirty();
    return;
  }
  if (id == kDownload) return startSettlementDownload();
  // downloading_ stays as it is here: a cancel is only a request, and the progress push with a
  // non-zero state ends the download.
  if (id == kCancel) {
    selectRangeButton();
    QKClientProxy* proxy = clientProxy();
    if (proxy != nullptr && !account_.empty()) {
      proxy->cancelSettlementDownload(account_.c_str());
      status_ = "已请求取消，等待当前查询结束";
    }
    setDirty();
  }
}

void CDockingAccountAnalysisWnd::startSettlementDownload() {
  selectRangeButton();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  if (account_.empty() || !proxy->isAccountLoggedIn(account_.c_str())) {
    ui::controls::CPopupConfirmWnd::show(utf8ToAcpString("提示").c_str(),
                                         utf8ToAcpString("请先在工具栏选择一个已登录的账户").c_str(), 0, nullptr);
    return;
  }
  // A second press during a download starts nothing.
  if (downloading_) return;
  // The reply is matched against this number; a finished download or another account raises it and
  // makes the reply stale.
  const uint64_t generation = ++downloadGeneration_;
  downloading_ = true;
  status_.clear();
  // The old record must go: its final state and counts would otherwise show until the first push
  // of the new download.
  progress_ = QKSettlementDownloadProgress{};
  std::snprintf(progress_.accountId, sizeof progress_.accountId, "%.31s", account_.c_str());
  const std::weak_ptr<int> alive = token_;
  proxy->downloadSettlements(account_.c_str(), [this, alive, account = account_, generation](const char* message, bool accepted) {
    const std::string text = message != nullptr ? message : "";
    QKClientProxy::postToUiThread([this, alive, account, generation, text, accepted] {
      if (alive.expired() || account != account_ || generation != downloadGeneration_) return;
      ++answersTaken_;
      // An accepted start keeps downloading_ set, as the progress pushes report the rest. A
      // refusal is final and its text becomes the status.
      if (!accepted) {
        downloading_ = false;
        status_ = text;
      }
      setDirty();
    });
  });
  setDirty();
}

void CDockingAccountAnalysisWnd::onDownloadProgress(const QKSettlementDownloadProgress& p) {
  // The slot delivers progress for whichever account is downloading, so records for others are
  // ignored.
  if (fixed(p.accountId, sizeof p.accountId) != account_ || account_.empty()) return;
  ++answersTaken_;
  progress_ = p;
  downloading_ = p.state == 0;
  // State 0 is running, 2 cancelled, 3 failed, and other values count as finished. The generation
  // is raised so that a late start reply cannot overwrite the final status. Rows are queried again
  // after a cancel or failure too, since some days may have been stored by then.
  if (p.state != 0) {
    ++downloadGeneration_;
    status_ = p.state == 2 ? "已取消下载，已下载数据保留" : p.state == 3 ? "下载失败，请点击下载重试" : "下载完成";
    requestDailyEquity();
  }
  setDirty();
}

std::string CDockingAccountAnalysisWnd::statusLine() const {
  if (downloading_) {
    char line[160];
    std::snprintf(line, sizeof line, "正在下载结算单  %d / %d 天   %s", progress_.done, progress_.total,
                  fixed(progress_.currentDay, sizeof progress_.currentDay).c_str());
    return line;
  }
  // This lock is not recursive, so callers must not hold mutex_; paintDirect2D calls here only
  // after its own locked block has ended.
  std::lock_guard<std::mutex> guard(mutex_);
  // A finished download that brought nothing is no "done": the user hears why the pane stays empty.
  if (progress_.state == 1 && rows_.empty())
    return "下载完成, 但该账户近 6 个月没有结算单(模拟账户每个交易日收盘结算后才有), 有结算单后再点[下载结算单]";
  if (!status_.empty()) return status_;
  if (rows_.empty()) return "暂无结算单数据 —— 点工具栏[下载结算单]拉取最近 6 个月";
  if (truncated_) return "数据超出单页, 请缩小区间";
  return {};
}

void CDockingAccountAnalysisWnd::onDataChanged() {
  requestDailyEquity();
  setDirty();
}

void CDockingAccountAnalysisWnd::onAccountFilterChanged() {
  // The new label may be wider or narrower, which moves the buttons after it and can change the
  // number of header rows.
  if (headerBar() != nullptr && !headerBar()->buttons().empty()) {
    headerBar()->buttons()[0]->text = accountFilterLabel();
    layoutContent();
  }
  requestDailyEquity();
  setDirty();
}

void CDockingAccountAnalysisWnd::onUiScaleChanged(float, float) {
  setDirty();
  layoutContent();
}

int CDockingAccountAnalysisWnd::headerBottom() const { return headerBottom_; }

void CDockingAccountAnalysisWnd::layoutContent() {
  // Moving and showing the scroll bar can send messages that lead back here; inLayout_ stops that
  // second entry. The later code indexes the download and cancel buttons, hence the check for
  // eight.
  if (hwnd() == nullptr || inLayout_ || headerBar() == nullptr || headerBar()->buttons().size() < 8) return;
  inLayout_ = true;
  const UiScaleScope scale(hwnd());
  const int L = textHeight(), R = rowHeight();
  for (int pass = 0; pass < 2; ++pass) {
    pui::RECT client{0, 0, 0, 0};
    pui::GetClientRect(hwnd(), &client);
    const int W = std::max(1, pui::Width(client)), clientH = pui::Height(client);
    // Header rows: the buttons one after another, wrapping; download and cancel moved to the right.
    auto& buttons = headerBar()->buttons();
    gfx::DC* dc = pui::GetDC(hwnd());
    int x = 10, y = 0;
    for (auto& b : buttons) {
      const int measured = dc != nullptr ? chart::engine::getCachedTextExtent(dc, utf8ToAcpString(b->text).c_str(),
                                                                               ui::docking::uiSlotFont(1)).cx
                                         : 60;
      // Text width plus 1.2 font sizes of padding, cut to the window's width less 20; 60 stands in
      // for the text width when no device context is available.
      const int w = std::max(1, std::min(measured + static_cast<int>(1.2 * fontSize()), W - 20));
      // With W = 400 a button of 60 at x = 350 would end at 410, past 390, and wraps. The test for
      // x = 10 keeps a button that fills a whole row from leaving an empty row above it.
      if (x != 10 && x + w > W - 10) {
        x = 10;
        y += R;
      }
      b->rect = pui::RECT{x, y, x + w, y + R};
      x += w;
    }
    if (dc != nullptr) pui::ReleaseDC(hwnd(), dc);
    ui::docking::HeaderButton& download = *buttons[kDownload];
    ui::docking::HeaderButton& cancel = *buttons[kCancel];
    // Right-aligns cancel and moves download by the same distance only when both are on one row; a
    // download button left on the row above stays where it is.
    const int shift = (W - 10) - cancel.rect.right;
    if (shift > 0) {
      if (download.rect.top == cancel.rect.top) {
        download.rect.left += shift;
        download.rect.right += shift;
      }
      cancel.rect.left += shift;
      cancel.rect.right += shift;
    }
    const int K = buttons.back()->rect.bottom;
    // Cards per row, then the number of rows rounded up: four columns give (6 + 3) / 4 = 2 rows,
    // and S is the height of the band that holds them.
    const int columns = W - 20 <= 0 ? 1 : std::clamp((W - 20) / px(150), 1, 6);
    const int cardH = px(8) + 2 * L;
    const int S = px(10) + cardH * ((6 + columns - 1) / columns);
    // C is the calendar's width beside the chart, M and A the least heights of calendar and chart.
    // M fits six weeks: at scale 1 the drawing uses 14.5 L + 34 down to the sixth row, against 15
    // L + 46 here.
    const int C = 14 * L + px(20) + 112, M = px(46) + 15 * L, A = px(260);
    const int T = K + S + px(8);
    // The calendar goes below the chart when, side by side, the chart's right edge would fall
    // short of px(420).
    stacked_ = W < px(8) + px(420) + C;
    contentHeight_ = stacked_ ? T + M + px(8) + A + px(10) : T + std::max(M, A) + px(10);
    // Content shorter than the window is stretched to its height, so the panels fill the pane and
    // the bar is hidden.
    const int H = std::max(contentHeight_, clientH);
    // The only place where the scroll position is limited: scrollTo stores what the wheel or bar
    // gives it, even a negative value, and relies on this line.
    scroll_ = std::clamp(scroll_, 0, std::max(0, H - clientH));
    scrollBar_.setRange(H - 1, clientH);
    scrollBar_.setPosition(scroll_);
    const bool needBar = H > clientH;
    if (scrollBar_.hwnd() != nullptr) {
      const int barW = px(12);
      pui::MoveWindow(scrollBar_.hwnd(), client.right - barW, 0, barW, clientH, true);
      pui::ShowWindow(scrollBar_.hwnd(), needBar ? pui::SW_SHOWNOACTIVATE : pui::SW_HIDE);
    }
    if (stacked_) {
      chart_ = pui::RECT{px(10), T, W - px(10), T + A};
      calendar_ = pui::RECT{px(10), T + A + px(8), W - px(10), H - px(10)};
    } else {
      chart_ = pui::RECT{px(10), T, W - px(8) - C, H - px(10)};
      calendar_ = pui::RECT{W - C, T, W - px(10), H - px(10)};
    }
    band_ = pui::RECT{0, K, W, K + S};
    // Computed in content coordinates, moved to client coordinates here. Painting and mouse tests
    // both use the moved rectangles, and originY moves the header by the same amount.
    band_ = shifted(band_, scroll_);
    chart_ = shifted(chart_, scroll_);
    calendar_ = shifted(calendar_, scroll_);
    headerBar()->originY = -scroll_;
    headerBottom_ = K - scroll_;
  }
  // The areas may have moved, so old hover marks and hit rectangles no longer fit. Clicks on the
  // figures' buttons find nothing until the next paint writes new rectangles.
  view_.hoverX = -1;
  view_.calendarHover = 0;
  view_.modeHover = false;
  hits_ = AnalysisHitRects{};
  inLayout_ = false;
}

void CDockingAccountAnalysisWnd::scrollTo(int position) {
  scroll_ = position;
  layoutContent();
  setDirty();
}

void CDockingAccountAnalysisWnd::saveState(Json::Value& state) {
  state["accountFilter"] = accountFilter();
  CDockingWndZRBase::saveState(state);
  Json::Value& a = state["analysis"];
  a["rangeTab"] = rangeTab_;
  a["calendarYear"] = view_.calendarYear;
  a["calendarMonth"] = view_.calendarMonth;
  a["calendarRate"] = view_.calendarRate;
  a["calendarYearView"] = view_.calendarYearView;
  a["chartMode"] = view_.chartMode;
}

void CDockingAccountAnalysisWnd::loadState(const Json::Value& state) {
  if (state.isObject() && state["analysis"].isObject()) {
    const Json::Value& a = state["analysis"];
    // Each value is taken only with the right type and range. rangeTab_ and chartMode index fixed
    // arrays, so a damaged state must not get through.
    if (a["rangeTab"].isInt() && a["rangeTab"].asInt() >= 0 && a["rangeTab"].asInt() <= 4) rangeTab_ = a["rangeTab"].asInt();
    const Json::Value &year = a["calendarYear"], &month = a["calendarMonth"];
    // Year and month are accepted only as a pair; otherwise the month stays unset and the first
    // answer with rows chooses it.
    if (year.isInt() && month.isInt() && year.asInt() >= 1900 && year.asInt() <= 9999 && month.asInt() >= 1 &&
        month.asInt() <= 12) {
      std::lock_guard<std::mutex> guard(mutex_);
      view_.calendarYear = year.asInt();
      view_.calendarMonth = month.asInt();
    }
    if (a["calendarRate"].isBool()) view_.calendarRate = a["calendarRate"].asBool();
    if (a["calendarYearView"].isBool()) view_.calendarYearView = a["calendarYearView"].asBool();
    if (a["chartMode"].isInt() && a["chartMode"].asInt() >= 0 && a["chartMode"].asInt() <= 2) view_.chartMode = a["chartMode"].asInt();
  }
  // Set around the base class's load, which can change the account filter and so start a query
  // that would reset the month just restored. A state without a filter gets its query from the
  // next lines. The range was read earlier, so either query uses it.
  loadingState_ = true;
  CDockingWndZRBase::loadState(state);
  if (!state.isObject() || !state["accountFilter"].isString()) requestDailyEquity();
  loadingState_ = false;
  selectRangeButton();
  setDirty();
}

bool CDockingAccountAnalysisWnd::onLeftButtonDown(pui::POINT p) {
  // Presses in the header strip are left to the base class.
  if (p.y <= headerBottom_) return false;
  // Some branches below call this with mutex_ held, so nothing it reaches may take that lock
  // again.
  const auto save = [this] {
    saveWindowState();
    setDirty();
    return true;
  };
  if (view_.calendarYear > 0) {
    for (int b = 0; b < 2; ++b) {
      if (!pui::PtInRect(hits_.calendar[b], p)) continue;
      const int step = b == kCalendarPrevious ? -1 : 1;
      // The calendar month is also written by applyDailyEquity under this lock.
      std::lock_guard<std::mutex> guard(mutex_);
      if (view_.calendarYearView) {
        view_.calendarYear += step;
      } else {
        // Steps across the year's end: December 2024 plus one is January 2025, and January 2024
        // minus one is December 2023.
        view_.calendarMonth += step;
        if (view_.calendarMonth < 1) {
          view_.calendarMonth = 12;
          --view_.calendarYear;
        } else if (view_.calendarMonth > 12) {
          view_.calendarMonth = 1;
          ++view_.calendarYear;
        }
      }
      return save();
    }
    if (pui::PtInRect(hits_.calendar[kCalendarRate], p)) {
      view_.calendarRate = !view_.calendarRate;
      return save();
    }
    if (pui::PtInRect(hits_.calendar[kCalendarYearView], p)) {
      view_.calendarYearView = !view_.calendarYearView;
      view_.calendarHover = 0;
      return save();
    }
    // A press on a month cell opens that month. The hover mark is cleared because its 11 + i
    // number belongs to a cell that is no longer shown.
    if (view_.calendarYearView) {
      const int gridTop = calendar_.top + textHeight() + px(10);
      for (int i = 0; i < 12; ++i) {
        if (!pui::PtInRect(yearCellRect(calendar_, gridTop, i, textHeight()), p)) continue;
        std::lock_guard<std::mutex> guard(mutex_);
        view_.calendarMonth = i + 1;
        view_.calendarYearView = false;
        view_.calendarHover = 0;
        return save();
      }
    }
  }
  if (pui::PtInRect(hits_.modeButton, p)) {
    // Cycles profit, return, equity and back to profit. The chosen mode is stepped even when the
    // chart falls back to drawing profit.
    view_.chartMode = (view_.chartMode + 1) % 3;
    return save();
  }
  return false;
}

void CDockingAccountAnalysisWnd::onMouseMove(pui::POINT p) {
  // Kept for the comparison at the end, so a mouse move repaints only when a mark changed. Moves
  // over the header always repaint, as its marks are not part of view_.
  const AnalysisViewState before = view_;
  view_.hoverX = pui::PtInRect(chart_, p) ? p.x : -1;
  view_.calendarHover = 0;
  for (int b = 0; b < 4 && view_.calendarHover == 0; ++b)
    if (pui::PtInRect(hits_.calendar[b], p)) view_.calendarHover = b + 1;
  // The four buttons go first; cells are tested only when none of them is under the mouse.
  if (view_.calendarHover == 0 && view_.calendarYearView && view_.calendarYear > 0) {
    const int gridTop = calendar_.top + textHeight() + px(10);
    for (int i = 0; i < 12; ++i)
      if (pui::PtInRect(yearCellRect(calendar_, gridTop, i, textHeight()), p)) view_.calendarHover = 11 + i;
  }
  view_.modeHover = pui::PtInRect(hits_.modeButton, p);
  if (before.hoverX != view_.hoverX || before.calendarHover != view_.calendarHover ||
      before.modeHover != view_.modeHover || p.y <= headerBottom_)
    setDirty();
}

void CDockingAccountAnalysisWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client,
                                               bool d3dPass) {
  if (d3dPass) return;
  gfx::DeviceContext* ctx = surface.target();
  if (ctx == nullptr) return;
  const UiScaleScope scale(hwnd());
  ctx->FillRectangle(ui::docking::rectF(client), *surface.brush(kBack));
  AccountAnalysisPainter painter(surface, textHeight(), fontSize());
  {
    // Held for the whole drawing, because the painter reads rows_ by reference. The status line is
    // fetched after the block, since statusLine takes the same lock.
    std::lock_guard<std::mutex> guard(mutex_);
    painter.drawSummaryCards(computeSummary(rows_), band_);
    painter.drawEquityChart(rows_, view_, chart_, hits_);
    painter.drawMonthCalendar(rows_, view_, calendar_, hits_);
  }
  const std::string line = statusLine();
  if (!line.empty()) painter.text(line.c_str(), pui::Width(client) / 2.0f, client.bottom - 18.0f, kLabel, 0);
}

pui::LRESULT CDockingAccountAnalysisWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first; the layout then measures the client area again.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutContent();
      setDirty();
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      if (onLeftButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) return 0;
      break;
    case pui::WM_MOUSEMOVE:
      // The move is also passed on to the base class, unlike a press that onLeftButtonDown has
      // used.
      onMouseMove(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      break;
    case pui::WM_MOUSEWHEEL:
      // One wheel notch is 120 and scrolls three text heights: with a text height of 16, a notch
      // up lowers the position by 48 pixels.
      scrollTo(scroll_ - pui::MulDiv(pui::GET_WHEEL_DELTA_WPARAM(w), 3 * textHeight(), 120));
      return 0;
    case pui::WM_DESTROY:
      // Expires the token for closures already queued, then removes the listeners so no new ones
      // are made for this window.
      token_.reset();
      if (QKClientProxy* proxy = clientProxy()) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerAccountAnalysisPaneType() {
  ui::docking::registerPaneType(kAccountAnalysisPaneType, [] { return new CDockingAccountAnalysisWnd; }, true, false);
}

}  // namespace panes::trading
