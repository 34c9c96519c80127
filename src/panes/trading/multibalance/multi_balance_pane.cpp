/*
 * Shows the funds of several accounts side by side and keeps them current from pushed records.
 * subscribe seeds the accounts and their records from the proxy, then installs listeners that post
 * copies to the window; windowProc takes those over and hands them to applyFunds or
 * applyAccountChange, which alter funds_ and accounts_. A change in the set of accounts goes
 * through rebuildColumns, while new figures for a known account need just a repaint. The order of
 * accounts_ fixes the column numbers, and recordOf turns a column number back into a record for
 * valueText and drawCellGdi.
 */
#include "panes/trading/multibalance/multi_balance_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/ui_scale.h"
#include "backend/funds_summary.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "core/code_page.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/post_record_copy.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/multibalance/funds_total.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 5201;
constexpr int kTableFontSlot = 2;
constexpr pui::COLORREF kWaitingBack = 0x201C1C, kGrey = 0x969696, kText = 0xD2D2D2, kSubtotalFill = 0x2A2622;
constexpr pui::COLORREF kPlus = 0x78C878, kMinus = 0x8282DC, kEquals = 0x78C8DC;
// A COLORREF keeps blue in its high byte and red in its low one: 0x3232FF is red 255, green 50,
// blue 50. Gains are drawn in red and losses in green, as is usual on Chinese markets.
constexpr pui::COLORREF kRed = 0x3232FF, kGreen = 0x35AC35;
constexpr int kRiskRow = 17;

// strnlen bounds the read, so a field that fills all n bytes without a terminator is still taken
// whole and nothing past it is touched.
std::string cut(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }

// The width is in device pixels, or 0 when the window gives no device context; callers that need
// unscaled units divide by the UI scale themselves.
int textWidth(pui::HWND h, const std::string& text) {
  gfx::DC* dc = pui::GetDC(h);
  if (dc == nullptr) return 0;
  const int w = chart::engine::getCachedTextExtent(dc, text.c_str(), ui::docking::uiSlotFont(kTableFontSlot)).cx;
  pui::ReleaseDC(h, dc);
  return w;
}

bool emphasisRow(int32_t row) { return row == 5 || row == 10 || row == 16 || row == kRiskRow; }

}  // namespace

CDockingMultiAccountBalanceWnd::CDockingMultiAccountBalanceWnd() { setPaneType(kMultiAccountBalancePaneType); }

// The key must be the same object address that subscribe registered under, or the listeners would
// stay behind.
CDockingMultiAccountBalanceWnd::~CDockingMultiAccountBalanceWnd() {
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

int CDockingMultiAccountBalanceWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  if (!createTableBelowHeader(*this, table_, kTableId, this, makeColumnLayoutBinding("balances", "default", "columns-v1"), {}))
    return -1;
  placeTableBelowHeader(*this, table_, false);
  rebuildColumns();
  return 0;
}

// Builds the columns afresh from accounts_, so it has to run after every change to that list. It
// also brings total_ up to date, which matters after a logout, when a record has gone but no new
// one has come.
void CDockingMultiAccountBalanceWnd::rebuildColumns() {
  if (table_.hwnd() == nullptr) return;
  const float scale = currentUiScale();
  int widest = 0;
  const FundsSummaryRow* rows = fundsSummaryRows();
  for (std::size_t i = 0; i < kFundsSummaryRowCount; ++i) widest = std::max(widest, textWidth(table_.hwnd(), rows[i].label));
  // Text is measured in pixels while the column takes unscaled units, hence the division. For the
  // item column below, a widest label of 60 px at scale 2 gives (60 + 76) / 2 = 68.
  const float minValue = (static_cast<float>(textWidth(table_.hwnd(), "000000000000000")) / scale) +
                         2.0f * static_cast<float>(table_.cellPadding);
  std::vector<ui::controls::TableColumn*> columns;
  columns.push_back(ui::controls::makeTableColumn(utf8ToAcpString("科目").c_str(), "item",
                                                  (static_cast<float>(widest) + 38.0f * scale) / scale, 0));
  auto valueColumn = [&](const std::string& title, const std::string& key) {
    auto* c = ui::controls::makeTableColumn(title.substr(0, 63).c_str(), key, 140, -1, minValue);
    c->defaultWidth = 140;
    columns.push_back(c);
  };
  // Column 0 holds the captions, so accounts_[i] lands in column i + 1 and the total follows the
  // last account. recordOf counts on exactly this order.
  for (const std::string& id : accounts_) {
    const std::string name = ui::docking::accountDisplayName(id);
    valueColumn(name.empty() ? id : name, "account:" + id);
  }
  if (totalShown()) valueColumn(utf8ToAcpString("合计"), "total");
  table_.setColumns(makeColumnLayoutBinding("balances", "default", "columns-v1"), std::move(columns));
  total_ = totalFunds(funds_);
  // Nothing to show yet: the pane's own waiting text takes the table's place.
  pui::ShowWindow(table_.hwnd(), funds_.empty() && accounts_.empty() ? pui::SW_HIDE : pui::SW_SHOW);
  // The row count is left alone while the user drags or resizes a column, so that the table's
  // state is not reset under the mouse.
  if (!table_.dragStarted && table_.resizeBoundary < 0) table_.setRowCount(static_cast<int32_t>(kFundsSummaryRowCount));
  table_.recalcLayout();
  table_.refresh();
  setDirty();
}

void CDockingMultiAccountBalanceWnd::subscribe() {
  pui::SetWindowTextW(hwnd(), u"多账户资金");
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The logged-in accounts come first; an account known merely from a balance snapshot is appended
  // behind them, so its funds still get a column.
  accounts_ = proxy->loggedInAccounts();
  for (const auto& [id, bytes] : proxy->getBalanceSnapshot()) {
    if (id.empty()) continue;
    QKBalanceUpdate r{};
    std::memcpy(static_cast<void*>(&r), bytes.data(), bytes.size());
    funds_[id] = r;
    if (std::find(accounts_.begin(), accounts_.end(), id) == accounts_.end()) accounts_.push_back(id);
  }
  rebuildColumns();
  const auto key = reinterpret_cast<TypedSub::Key>(this);
  const pui::HWND window = hwnd();
  // The callback captures the window handle instead of this and touches no member, so the pane's
  // state is changed on the UI thread alone. The copy starts zeroed and receives the first 248
  // bytes of the pushed record.
  proxy->setBalanceListener(key, [window](const QKBalanceUpdate& pushed) {
    QKBalanceUpdate copy{};
    std::memcpy(static_cast<void*>(&copy), &pushed, 248);
    postRecordCopy(window, kFundsPushMessage, copy);
  });
  // The asks come after the listener is set, so that a push they bring about finds it in place.
  for (const std::string& id : accounts_) (void)proxy->requestBalanceSnapshot(id.c_str());
  proxy->listeners().setSlot(key, kSlotAccountList, [window](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u == nullptr) return;
    const std::string id = cut(u->accountId, sizeof u->accountId);
    // A login adds no column by itself: it asks for the funds, and the column appears when
    // applyFunds meets the new id. A logout is posted to the window, because removing the account
    // changes UI-thread state.
    if (u->kind == 1) {
      if (QKClientProxy* p = clientProxy()) (void)p->requestBalanceSnapshot(id.c_str());
    } else if (u->kind == 2) {
      postRecordCopy(window, kAccountGoneMessage, id);
    }
  });
  listening_ = true;
}

// Clearing listening_ makes windowProc drop records that were posted before the listeners went;
// without it a late one would put an account back into the emptied map.
void CDockingMultiAccountBalanceWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  funds_.clear();
  accounts_.clear();
}

// A record replaces the account's previous one, and the total is summed again from the whole map.
// If an account goes from 100 to 130 beside another with 50, the total goes from 150 to 180, not
// to 280. The columns are rebuilt just for an id not seen before.
void CDockingMultiAccountBalanceWnd::applyFunds(const QKBalanceUpdate& record) {
  const std::string id = cut(record.accountId, sizeof record.accountId);
  if (id.empty()) return;
  funds_[id] = record;
  total_ = totalFunds(funds_);
  ++updates_;
  if (std::find(accounts_.begin(), accounts_.end(), id) == accounts_.end()) {
    accounts_.push_back(id);
    rebuildColumns();
  }
  setDirty();
}

void CDockingMultiAccountBalanceWnd::redraw() {
  table_.refresh();
  CDockingWndZRBase::redraw();
}

// Kinds other than 2 are counted as updates but change nothing here. For a logout both containers
// must lose the id before the rebuild, as the columns come from one and the total from the other.
void CDockingMultiAccountBalanceWnd::applyAccountChange(const std::string& accountId, int32_t kind) {
  ++updates_;
  if (kind != 2) return;
  funds_.erase(accountId);
  accounts_.erase(std::remove(accounts_.begin(), accounts_.end(), accountId), accounts_.end());
  rebuildColumns();
  setDirty();
}

// With accounts A and B, columns 1 and 2 give their records and column 3 the total; with A alone,
// column 2 gives null. An account whose funds have not come yet also gives null. The pointer leads
// into funds_ or total_, so it should not be kept across an update.
const QKBalanceUpdate* CDockingMultiAccountBalanceWnd::recordOf(int32_t column) const {
  const std::size_t index = static_cast<std::size_t>(column - 1);
  // For column 0 the subtraction above wraps to a huge index, so this test has to come before the
  // index is used.
  if (column < 1) return nullptr;
  if (index < accounts_.size()) {
    const auto it = funds_.find(accounts_[index]);
    return it != funds_.end() ? &it->second : nullptr;
  }
  return totalShown() && index == accounts_.size() ? &total_ : nullptr;
}

// Rows count from 1 while the item array counts from 0. A row out of range gives an empty text, a
// missing record gives "--". The risk row's value is printed as it stands with a percent sign, so
// 45.678 reads "45.68%".
std::string CDockingMultiAccountBalanceWnd::valueText(int32_t row, int32_t column) const {
  if (row < 1 || row > static_cast<int32_t>(kFundsSummaryRowCount)) return {};
  const QKBalanceUpdate* r = recordOf(column);
  if (r == nullptr) return "--";
  char text[64];
  const double v = fundsSummaryRows()[row - 1].value(*r);
  std::snprintf(text, sizeof text, row == kRiskRow ? "%.2f%%" : "%.2f", v);
  return text;
}

// Column 0 takes its sign and caption from the funds item and needs no account; the other columns
// take their record through recordOf. The emphasis fill goes first, as it would cover text drawn
// before it.
void CDockingMultiAccountBalanceWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row,
                                                 int32_t column, const RECT& cell, int32_t) {
  if (row < 1 || row > static_cast<int32_t>(kFundsSummaryRowCount)) return;
  const FundsSummaryRow& item = fundsSummaryRows()[row - 1];
  if (emphasisRow(row)) dc->FillRect(cell, gfx::CreateSolidBrush(kSubtotalFill));
  if (column == 0) {
    const FundsSign sign = item.sign;
    const pui::COLORREF signColour =
        sign == FundsSign::Plus ? kPlus : sign == FundsSign::Minus ? kMinus : sign == FundsSign::Subtotal ? kEquals : kGrey;
    const int fourteen = scaledPx(14), twentyEight = scaledPx(28);
    drawTableCellText(dc, table_, pui::RECT{cell.left, cell.top, cell.left + fourteen * 2, cell.bottom}, 0,
                      fundsSignText(sign), signColour);
    // The caption starts 28 px in and may use the cell's right margin.
    const int margin = scaledPx(table_.cellPadding);
    drawTableCellText(dc, table_, pui::RECT{cell.left + twentyEight - margin, cell.top, cell.right + margin, cell.bottom},
                      1, item.label, kText);
    return;
  }
  const QKBalanceUpdate* r = recordOf(column);
  pui::COLORREF colour = kText;
  if (r == nullptr) {
    // Profit and loss rows are told by their caption, not by their number, so rewording a label
    // can cost its row the red and green. The searched text is converted to the ANSI code page
    // because the comparison is byte by byte.
    colour = kGrey;
  } else if (std::strstr(item.label, utf8ToAcpString("盈亏").c_str()) != nullptr) {
    const double v = item.value(*r);
    colour = v > 0 ? kRed : v < 0 ? kGreen : kText;
  }
  drawTableCellText(dc, table_, cell, -1, valueText(row, column), colour);
}

// A value column asks for the fifteen digits that rebuildColumns also uses for its minimum. The
// item column adds 38 px for the sign and its gap, then takes off both cell paddings: at scale 1,
// a label of 60 px and a padding of 6 give 60 + 38 - 12 = 86.
int32_t CDockingMultiAccountBalanceWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (table_.hwnd() == nullptr) return 0;
  if (column > 0) return textWidth(table_.hwnd(), "000000000000000");
  int widest = 0;
  const FundsSummaryRow* rows = fundsSummaryRows();
  for (std::size_t i = 0; i < kFundsSummaryRowCount; ++i) widest = std::max(widest, textWidth(table_.hwnd(), rows[i].label));
  return std::max(0, widest + scaledPx(38) - 2 * scaledPx(table_.cellPadding));
}

void CDockingMultiAccountBalanceWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  // The same condition under which rebuildColumns hides the table; the two must agree, or the pane
  // would show neither table nor waiting text.
  if (!funds_.empty() || !accounts_.empty()) return;
  dc.FillRect(client, gfx::CreateSolidBrush(kWaitingBack));
  const gfx::HFONT font = ui::docking::uiSlotFont(kTableFontSlot);
  const gfx::HGDIOBJ old = dc.SelectObject(font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kGrey);
  pui::RECT box = client;
  dc.DrawTextA(utf8ToAcpString("账户资金 — 等待 worker 推送 (登录后自动加载)").c_str(), -1, &box,
               gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  if (old) dc.SelectObject(old);
}

// The scale scope comes first, so that the handlers below measure and place with this window's
// scale.
pui::LRESULT CDockingMultiAccountBalanceWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTableBelowHeader(*this, table_, false);
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case kFundsPushMessage: {
      // Ownership is taken before listening_ is tested, so a record that comes after unsubscribe
      // is freed without being applied.
      const std::unique_ptr<QKBalanceUpdate> record(reinterpret_cast<QKBalanceUpdate*>(l));
      if (listening_) applyFunds(*record);
      return 0;
    }
    case kAccountGoneMessage: {
      const std::unique_ptr<std::string> id(reinterpret_cast<std::string*>(l));
      if (listening_) applyAccountChange(*id, 2);
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerMultiAccountBalancePaneType() {
  ui::docking::registerPaneType(kMultiAccountBalancePaneType, [] { return new CDockingMultiAccountBalanceWnd; }, true,
                                false);
  // Each releaser must delete the same type that windowProc takes over for that message, since the
  // payload travels as a bare LPARAM.
  pui::SetPostedPayloadReleaser(kFundsPushMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<QKBalanceUpdate*>(l); });
  pui::SetPostedPayloadReleaser(kAccountGoneMessage,
                                [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<std::string*>(l); });
}

}  // namespace panes::trading
