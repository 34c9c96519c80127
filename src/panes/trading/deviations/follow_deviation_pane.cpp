/*
 * Polls the logged-in accounts every two seconds for their follow deviations and shows the merged
 * rows in a table, or a hint in its place while there are none. poll sends at most one open query
 * per account, and each answer returns through onAnswer, which replaces the rows of that account.
 * The table holds no texts of its own: drawCellGdi reads rows_ at paint time, so applyRowCount has
 * to run after each change to rows_.
 */
#include "panes/trading/deviations/follow_deviation_pane.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/ui_scale.h"
#include "core/code_page.h"
#include "panes/trading/common/column_specs.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 7001;
constexpr pui::COLORREF kHintBack = pui::RGB(0, 0, 0), kHintText = pui::RGB(150, 150, 150);
constexpr int kHintFontSlot = 2;

std::vector<ui::controls::TableColumn*> deviationColumns(pui::HWND pane) {
  // The order must match the kDev column indexes, since the entries are matched to them by
  // position alone, here and in deviationCell.
  static const ColumnSpec columns[kDevColumnCount] = {
      {"账户          ", "account", 1},   {"主策略    ", "masterStrategy", 1}, {"影子策略        ", "shadowStrategy", 1},
      {"合约      ", "contract", 1},      {"  比例", "ratio", -1},             {"  目标买", "targetBuy", -1},
      {"  目标卖", "targetSell", -1},     {"  已成买", "filledBuy", -1},       {"  已成卖", "filledSell", -1},
      {"  在途买", "pendingBuy", -1},     {"  在途卖", "pendingSell", -1},     {"  偏离买", "buyDeviation", -1},
      {"  偏离卖", "sellDeviation", -1}};
  std::vector<ui::controls::TableColumn*> out = makeSpecColumns(columns, kDevColumnCount);
  out[kDevAccount]->width = out[kDevAccount]->defaultWidth = static_cast<float>(ui::docking::measureAccountFilterWidth(pane));
  out[kDevShadow]->stretch = true;
  return out;
}

}  // namespace

CDockingFollowDeviationWnd::CDockingFollowDeviationWnd() { setPaneType(kFollowDeviationPaneType); }

CDockingFollowDeviationWnd::~CDockingFollowDeviationWnd() = default;

// Returning -1 for WM_CREATE makes the system destroy the window, so a pane without its table
// never opens.
int CDockingFollowDeviationWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting, such as the hint's background, from drawing over the table
  // child.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  refreshAccounts();
  if (!createTableBelowHeader(*this, table_, kTableId, this,
                              makeColumnLayoutBinding("deviations", "default", "columns-v1"), deviationColumns(hwnd())))
    return -1;
  // The table was created below a header band; this pane shows none, so the table is moved to the
  // top.
  placeTableBelowHeader(*this, table_, false);
  return 0;
}

void CDockingFollowDeviationWnd::refreshAccounts() {
  loggedIn_.clear();
  names_.clear();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  loggedIn_ = proxy->loggedInAccounts();
  names_ = ui::docking::buildAccountDisplayNameMap();
}

// The first poll is made directly, because the timer's first tick comes only after 2000 ms.
void CDockingFollowDeviationWnd::subscribe() {
  poll();
  startTrackedTimer(kFollowDeviationTimer, 2000);
}

// Queries already sent aren't cancelled: their answers are still applied while the window handle
// leads to this pane.
void CDockingFollowDeviationWnd::unsubscribe() {
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kFollowDeviationTimer);
  if (QKClientProxy* proxy = clientProxy()) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
}

void CDockingFollowDeviationWnd::onDataChanged() {
  poll();
  setDirty();
}

void CDockingFollowDeviationWnd::poll() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  refreshAccounts();
  keepDeviationAccounts(rows_, loggedIn_);
  applyRowCount();
  const pui::HWND window = hwnd();
  for (const std::string& account : loggedIn_) {
    // An account stays in inFlight_ until onAnswer erases it. If a query sent at 0 s is answered
    // at 5 s, the ticks at 2 s and 4 s skip the account and the one at 6 s asks again.
    if (!inFlight_.insert(account).second) continue;  // its last query has not been answered yet
    // The lambda captures the window handle and not this, because the pane may be destroyed before
    // the answer comes.
    proxy->queryFollowDeviations(account.c_str(), [window, account](int32_t code, const RowBytes& bytes) {
      // A closed pane's answer is dropped.
      auto* pane = dynamic_cast<CDockingFollowDeviationWnd*>(pui::Window::fromHandle(window));
      if (pane == nullptr) return;
      std::vector<QKFollowDeviationRow> rows;
      for (const auto& b : bytes) {
        // A record that is too short is skipped, and of a longer one only the leading bytes are
        // used. The memcpy avoids reading a struct from a buffer that may not be aligned for it.
        if (b.size() < sizeof(QKFollowDeviationRow)) continue;
        QKFollowDeviationRow r;
        std::memcpy(&r, b.data(), sizeof r);
        rows.push_back(r);
      }
      pane->onAnswer(account, code, rows);
    });
  }
}

void CDockingFollowDeviationWnd::onAnswer(const std::string& accountId, int32_t code,
                                          const std::vector<QKFollowDeviationRow>& rows) {
  // Erased before the code is tested, so that a failed query also frees the account for the next
  // poll.
  inFlight_.erase(accountId);
  ++answersTaken_;
  // A failure keeps the account's earlier rows on show. The code reaches the user only through the
  // hint, that is, while no rows are listed.
  if (code != 0) {
    lastFailure_ = code;
    applyRowCount();
    return;
  }
  lastFailure_ = 0;
  replaceDeviationRows(rows_, accountId, rows);
  applyRowCount();
  // applyRowCount does nothing to the table when the number of rows is unchanged, so new values in
  // the same rows need this refresh.
  table_.refresh();
  setDirty();
}

// The order of the tests decides the text. answersTaken_ counts failures too, so the "querying"
// text appears only until the first answer for any account.
std::string CDockingFollowDeviationWnd::emptyHint() const {
  if (!rows_.empty()) return {};
  if (loggedIn_.empty()) return "没有已登录的账户: 账户登录后, 这里每 2 秒显示其跟单策略的偏离";
  if (lastFailure_ != 0) return "跟单偏离查询失败(错误码 " + std::to_string(lastFailure_) + "), 2 秒后再查";
  if (answersTaken_ == 0) return "查询中…";
  return "没有跟单中的策略: 在系统菜单的[多账户下单]设好账号组并让策略跟单后, 这里显示主策略与影子策略的目标、成交与偏离";
}

void CDockingFollowDeviationWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const std::string hint = emptyHint();
  if (hint.empty()) return;
  dc.FillRect(client, gfx::CreateSolidBrush(kHintBack));
  const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(kHintFontSlot));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kHintText);
  pui::RECT box = client;
  // The hint is UTF-8 while DrawTextA expects the ANSI code page, hence the conversion.
  dc.DrawTextA(utf8ToAcpString(hint).c_str(), -1, &box, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
  if (old) dc.SelectObject(old);
}

void CDockingFollowDeviationWnd::showTableOrHint() {
  // Without rows the pane's own hint takes the table's place.
  if (table_.hwnd() == nullptr) return;
  // Reads the table's own style bit, because IsWindowVisible would also report false whenever a
  // parent is hidden.
  const bool shown = (pui::GetWindowLongStyle(table_.hwnd()) & pui::WS_VISIBLE) != 0;
  // Equal values mean the table is in the wrong state: visible without rows, or hidden with some.
  // Otherwise ShowWindow isn't called.
  if (shown == rows_.empty())
    pui::ShowWindow(table_.hwnd(), rows_.empty() ? pui::SW_HIDE : pui::SW_SHOW);
  // The hint can change while the table stays hidden, for example from querying to failed, so the
  // pane is repainted each time.
  if (rows_.empty() && hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingFollowDeviationWnd::applyRowCount() {
  showTableOrHint();
  const auto n = static_cast<int32_t>(rows_.size());
  if (table_.hwnd() == nullptr || n == table_.rowCount) return;
  table_.setRowCount(n);
  // During a drag the new row count is set but the layout is left as it is.
  if (!table_.dragStarted) table_.recalcLayout();
}

void CDockingFollowDeviationWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                             const RECT& cell, int32_t align) {
  // Rows count from 1, so row 1 draws rows_[0]. Row 0 and rows past the end draw nothing, which
  // also covers a paint that comes after rows_ shrank but before the table's count follows.
  if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) return;
  const FollowDeviationEntry& e = rows_[static_cast<std::size_t>(row - 1)];
  const auto name = names_.find(e.accountId);
  const DeviationCell c = deviationCell(e, column, name != names_.end() ? name->second : std::string());
  if (!c.text.empty()) drawTableCellText(dc, table_, cell, align, c.text, c.colour);
}

// Measures the same deviationCell texts that drawCellGdi draws, so the width fits what is shown;
// without rows it is 0.
int32_t CDockingFollowDeviationWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  int32_t widest = 0;
  for (const FollowDeviationEntry& e : rows_) {
    const auto name = names_.find(e.accountId);
    const DeviationCell c = deviationCell(e, column, name != names_.end() ? name->second : std::string());
    widest = std::max(widest, table_.measureText(c.text.c_str()));
  }
  return widest;
}

pui::LRESULT CDockingFollowDeviationWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first. showTableOrHint then repaints an empty pane, so
      // the hint is centred in the new area.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTableBelowHeader(*this, table_, false);
      showTableOrHint();
      return r;
    }
    case pui::WM_TIMER:
      // Only this pane's own timer ends here; other timer ids go on to the base class.
      if (w == kFollowDeviationTimer) {
        poll();
        return 0;
      }
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerFollowDeviationPaneType() {
  ui::docking::registerPaneType(kFollowDeviationPaneType, [] { return new CDockingFollowDeviationWnd; }, true, false);
}

}  // namespace panes::trading
