/*
 * Shows one summary line per account in an upper table and the rows of the selected account in a
 * lower one. Queries go out through the client proxy, and their answers find the pane again by
 * window handle before they fill the summaries or details. After each change of data the row
 * counts are passed on to the tables, and the layout is redone where the accounts or the selection
 * may have changed. A push from the stream thread only posts a message, whose handling asks for
 * all accounts again. lock_ guards the lists and is not recursive, so it has to be released before
 * calling anything that takes it.
 */
#include "panes/trading/reconcile/reconcile_pane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/strategy_contract.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/trading/common/column_specs.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kSummaryTableId = 3401, kDetailTableId = 3402;
constexpr pui::COLORREF kLine = 0x808080;

// Specs and widths are matched by position, so a new column needs an entry in both; one left out
// of widths would come out 0 wide. The account column is measured for the pane, the others are
// fixed.
std::vector<ui::controls::TableColumn*> summaryColumns(pui::HWND pane) {
  static const ColumnSpec specs[kSumColumnCount] = {
      {"账户", "account", 1}, {"对账项", "reconcileItems", 0}, {"不齐", "mismatch", 0}, {"对账时间", "reconcileTime", 0}};
  std::vector<ui::controls::TableColumn*> out = makeSpecColumns(specs, kSumColumnCount);
  const float widths[kSumColumnCount] = {static_cast<float>(ui::docking::measureAccountFilterWidth(pane)), 96, 72, 168};
  for (int i = 0; i < kSumColumnCount; ++i) out[static_cast<std::size_t>(i)]->width = out[static_cast<std::size_t>(i)]->defaultWidth = widths[i];
  return out;
}

std::vector<ui::controls::TableColumn*> detailColumns() {
  static const ColumnSpec specs[kDetColumnCount] = {
      {"策略", "strategy", 1},       {"腿合约", "legContract", 1}, {"腿方向", "legDirection", 0}, {"腿持仓", "legPosition", -1},
      {"CTP持仓", "ctpPosition", -1}, {"差额", "difference", -1},  {"说明", "description", 1}};
  std::vector<ui::controls::TableColumn*> out = makeSpecColumns(specs, kDetColumnCount);
  const float widths[kDetColumnCount] = {200, 110, 64, 84, 92, 80, 220};
  for (int i = 0; i < kDetColumnCount; ++i) out[static_cast<std::size_t>(i)]->width = out[static_cast<std::size_t>(i)]->defaultWidth = widths[i];
  return out;
}

// Looks the pane up again when an answer comes: it may have closed while the answer travelled.
CDockingStrategyPositionReportWnd* paneOf(pui::HWND window) {
  // The cast also gives null when the handle now belongs to another kind of window.
  return dynamic_cast<CDockingStrategyPositionReportWnd*>(pui::Window::fromHandle(window));
}

}  // namespace

CDockingStrategyPositionReportWnd::CDockingStrategyPositionReportWnd() { setPaneType(kReconcilePaneType); }

CDockingStrategyPositionReportWnd::~CDockingStrategyPositionReportWnd() {
  // The slot's callback holds this pane's address, so it must be gone before the members are.
  // listening_ is still true here only if unsubscribe() has not run since the last subscribe().
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

// Builds both tables first, then the header, then lays them out. Returning -1 from WM_CREATE makes
// the system give up the window, so a failed table leaves no half-built pane behind.
int CDockingStrategyPositionReportWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // paintGdi fills the whole client area with black; clipping the children keeps that fill from
  // covering the tables.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  if (!createTableBelowHeader(*this, summary_, kSummaryTableId, this,
                              makeColumnLayoutBinding("summary", "default", "columns-v1"), summaryColumns(hwnd())) ||
      !createTableBelowHeader(*this, detail_, kDetailTableId, this,
                              makeColumnLayoutBinding("detail", "default", "columns-v1"), detailColumns()))
    return -1;
  // The order of the labels matters: index 1 is the filter toggle, here and in onHeaderButton.
  buildHeaderBar({"重新对账", "只显示不平条目"}, -1, true, 0);
  if (ui::docking::CPaneHeaderBar* bar = headerBar(); bar != nullptr && bar->buttons().size() >= 2)
    bar->buttons()[1]->checkState = 0;
  layoutTables();
  return 0;
}

// Gives the summary table the height its rows need, up to a limit, and the detail table what
// remains. It does nothing until both tables have windows, so an early size message is harmless.
void CDockingStrategyPositionReportWnd::layoutTables() {
  if (hwnd() == nullptr || summary_.hwnd() == nullptr || detail_.hwnd() == nullptr) return;
  const UiScaleScope scale(hwnd());
  pui::RECT c{};
  pui::GetClientRect(hwnd(), &c);
  if (c.right <= 0 || c.bottom <= 0) return;
  const int header = ui::docking::headerBarHeight();
  const int rowHeight = summary_.rowHeight() > 0 ? summary_.rowHeight() : 24;
  std::size_t rows = 0;
  bool hinted = false;
  {
    // Only the counts are read under the lock. Moving or showing a table can lead straight back
    // into drawCellGdi, which takes the same mutex and would deadlock.
    const std::lock_guard<std::mutex> guard(lock_);
    rows = summaries_.size();
    hinted = summaries_.empty() || selected_.empty();
  }
  // The header row plus one row per account, from 2 to 7 rows: no account gives 2, three give 4,
  // ten give 7.
  const int k = rows == 0 ? 2 : (rows + 1 < 7 ? static_cast<int>(rows) + 1 : 7);
  const int top = c.top + header;
  // Two limits apply. With 24-pixel rows and three accounts the table wants 24 * 4 + 2 = 98
  // pixels; in a client area 600 high the 55% cap is 330 and 98 stands, in one 150 high the cap of
  // 82 wins.
  const int bottom = std::min<int>(c.bottom, top + std::min(static_cast<int>(std::floor(0.55 * (c.bottom - c.top))), rowHeight * k + 2));
  pui::MoveWindow(summary_.hwnd(), 0, top, c.right, std::max(0, bottom - top), true);
  // The gap leaves room for the dividing line, which paintGdi draws one pixel above the detail
  // table. In a very low pane the top is held at the client's bottom edge and the height at 0.
  const int detailTop = std::min<int>(c.bottom, bottom + scaledPx(8));
  pui::MoveWindow(detail_.hwnd(), 0, detailTop, c.right, std::max(0, static_cast<int>(c.bottom) - detailTop), true);
  // The hint is drawn where the detail table would be.
  pui::ShowWindow(detail_.hwnd(), hinted ? pui::SW_HIDE : pui::SW_SHOW);
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingStrategyPositionReportWnd::subscribe() {
  setTitle(u"策略持仓对账");
  reconcileAllAccounts();
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const pui::HWND window = hwnd();
  // The key is the pane's address, the same one that unsubscribe() and the destructor use to take
  // the slot out. If posting fails the flag is lowered again; left raised, it would make each
  // later push look already announced and no refresh would follow.
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(this), kSlotReconcileSummary, [this, window](const void*) {
    // Stream thread: one message stands for every push until it is handled.
    if (!pushPending_.exchange(true) && !pui::PostMessage(window, kReconcilePushMessage, 0, 0)) pushPending_ = false;
  });
  listening_ = true;
}

void CDockingStrategyPositionReportWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  // Keeps the destructor from unsubscribing a second time.
  listening_ = false;
}

// Sends one query per account, and each answer updates its own summary line, in whatever order
// they arrive. The callbacks carry the window handle and the account by value instead of the
// pane's pointer, which may be dead by then.
void CDockingStrategyPositionReportWnd::reconcileAllAccounts() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const pui::HWND window = hwnd();
  // Only a logged-in account's worker can compare.
  for (const std::string& account : proxy->loggedInAccounts())
    proxy->queryStrategyPositionReconcile(account.c_str(), [window, account](int32_t code, const RowBytes& rows, bool) {
      if (CDockingStrategyPositionReportWnd* pane = paneOf(window)) pane->onSummary(account, code, reconcileRowsOf(rows));
    });
}

// Sends the same query as the summaries do, but routes the answer to onDetails. The account
// travels with it so that a late answer can be recognised. With nothing selected no query is sent.
void CDockingStrategyPositionReportWnd::askDetails(const std::string& accountId) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || accountId.empty()) return;
  const pui::HWND window = hwnd();
  proxy->queryStrategyPositionReconcile(accountId.c_str(), [window, accountId](int32_t code, const RowBytes& rows, bool) {
    if (CDockingStrategyPositionReportWnd* pane = paneOf(window)) pane->onDetails(accountId, code, reconcileRowsOf(rows));
  });
}

void CDockingStrategyPositionReportWnd::startReconcile(const std::string& accountId) {
  if (accountId.empty()) return;
  bumpStateRevision();
  // Must be set before the query goes out, because onDetails drops answers for any account other
  // than selected_. The layout then brings up the detail table if the hint had been in its place.
  selected_ = accountId;
  askDetails(accountId);
  layoutTables();
  setDirty();
}

void CDockingStrategyPositionReportWnd::onSummary(const std::string& accountId, int32_t code,
                                                  const std::vector<QKStrategyPosReconcileRow>& rows) {
  // Failed answers are counted too, but they leave the account's previous summary standing.
  ++answersTaken_;
  if (code != 0) return;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // clock_, when set, replaces the Beijing time as the source of the time stamp.
    ReconcileSummary s = summarise(accountId, clock_ ? clock_() : std::string(nowBeijingText()), rows);
    const auto it = std::find_if(summaries_.begin(), summaries_.end(),
                                 [&](const ReconcileSummary& k) { return k.accountId == accountId; });
    // Replacing in place keeps an account on its row when it is reconciled again; a new account
    // goes to the end.
    if (it != summaries_.end()) *it = std::move(s);
    else summaries_.push_back(std::move(s));
  }
  // The first account to answer successfully becomes the selection, so details appear without a
  // click. Later answers leave the selection alone.
  if (selected_.empty()) {
    bumpStateRevision();
    selected_ = accountId;
    askDetails(accountId);
  }
  showRowCounts();
  layoutTables();
  setDirty();
}

void CDockingStrategyPositionReportWnd::onDetails(const std::string& accountId, int32_t code,
                                                  const std::vector<QKStrategyPosReconcileRow>& rows) {
  ++answersTaken_;
  // If A is clicked and then B, A's answer may still arrive; without this test it would fill the
  // table under B.
  if (accountId != selected_) return;  // an answer for an account no longer selected
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Unlike a summary, a failed answer empties the details. visible_ holds indexes into details_,
    // so both must change under one lock, or a reader could index past the end of the new list.
    details_ = code == 0 ? rows : std::vector<QKStrategyPosReconcileRow>{};
    visible_ = visibleReconcileRows(details_, onlyUnbalanced_);
  }
  showRowCounts();
  setDirty();
}

// Copies both counts out under the lock and talks to the tables after releasing it, since a table
// may call back into drawCellGdi.
void CDockingStrategyPositionReportWnd::showRowCounts() {
  int32_t summaries = 0, visible = 0;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    summaries = static_cast<int32_t>(summaries_.size());
    visible = static_cast<int32_t>(visible_.size());
  }
  for (auto [table, n] : {std::pair{&summary_, summaries}, std::pair{&detail_, visible}}) {
    if (table->hwnd() == nullptr) continue;
    // The layout is redone only for a new count, and not while a drag is under way. The refresh
    // below runs regardless, because the contents can change while the count stays the same.
    if (table->rowCount != n) {
      table->setRowCount(n);
      if (!table->dragStarted) table->recalcLayout();
    }
    table->refresh();
  }
}

// Button 0 asks the back end again for the summaries and the selected account's details. Button 1
// only filters the details already held, without a query. Other ids leave without a repaint.
void CDockingStrategyPositionReportWnd::onHeaderButton(int buttonId) {
  if (buttonId == 0) {
    reconcileAllAccounts();
    askDetails(selected_);
  } else if (buttonId == 1) {
    onlyUnbalanced_ = !onlyUnbalanced_;
    if (ui::docking::CPaneHeaderBar* bar = headerBar(); bar != nullptr && bar->buttons().size() >= 2) {
      bar->buttons()[1]->checkState = onlyUnbalanced_ ? 1 : 0;
      bar->selected = -1;
    }
    {
      const std::lock_guard<std::mutex> guard(lock_);
      visible_ = visibleReconcileRows(details_, onlyUnbalanced_);
    }
    showRowCounts();
  } else {
    return;
  }
  pui::InvalidateRect(hwnd(), nullptr, true);
  setDirty();
}

// Drops the summaries of accounts that no longer have a display name, and clears the selection
// with its details if its account is among them. The queries at the end then refresh what is left,
// and with the selection empty the next successful summary picks a new one.
void CDockingStrategyPositionReportWnd::onDataChanged() {
  const std::map<std::string, std::string> names = ui::docking::buildAccountDisplayNameMap();
  const auto listed = [&](const std::string& id) { return names.count(id) != 0; };
  {
    const std::lock_guard<std::mutex> guard(lock_);
    summaries_.erase(std::remove_if(summaries_.begin(), summaries_.end(),
                                    [&](const ReconcileSummary& s) { return !listed(s.accountId); }),
                     summaries_.end());
    if (!selected_.empty() && !listed(selected_)) {
      selected_.clear();
      details_.clear();
      visible_.clear();
    }
  }
  showRowCounts();
  layoutTables();
  setDirty();
  reconcileAllAccounts();
}

std::vector<ReconcileSummary> CDockingStrategyPositionReportWnd::summaries() {
  const std::lock_guard<std::mutex> guard(lock_);
  return summaries_;
}

// Resolves the indexes into copies under the lock, so the caller's rows do not change when a new
// answer replaces details_.
std::vector<QKStrategyPosReconcileRow> CDockingStrategyPositionReportWnd::visibleRows() {
  const std::lock_guard<std::mutex> guard(lock_);
  std::vector<QKStrategyPosReconcileRow> out;
  for (std::size_t i : visible_) out.push_back(details_[i]);
  return out;
}

// The two conditions are the same as for hinted in layoutTables and must stay so: a text returned
// while the detail table is shown would be hidden behind it.
std::string CDockingStrategyPositionReportWnd::hint() {
  const std::lock_guard<std::mutex> guard(lock_);
  if (summaries_.empty()) return "等待账户登录完成后自动对账…";
  if (selected_.empty()) return "点上方账户查看明细";
  return {};
}

void CDockingStrategyPositionReportWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  dc.FillRect(client, chart::engine::getCachedSolidBrush(0x000000));
  if (detail_.hwnd() == nullptr) return;
  pui::RECT detail{};
  // layoutTables moves the detail table even when it then hides it, so its window rectangle still
  // marks the area for the hint. It comes in screen coordinates and has to be converted to the
  // client's.
  pui::GetWindowRect(detail_.hwnd(), &detail);
  pui::POINT topLeft{detail.left, detail.top};
  pui::ScreenToClient(hwnd(), &topLeft);
  const pui::RECT area{client.left, topLeft.y, client.right, client.bottom};
  dc.FillRect(pui::RECT{client.left, area.top - 1, client.right, area.top}, chart::engine::getCachedSolidBrush(kLine));
  const std::string text = hint();
  if (text.empty()) return;
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  const gfx::HFONT* font = fonts->slot(chart::engine::Normal);
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kReconcileGrey);
  pui::RECT r = area;
  dc.DrawTextA(utf8ToAcp(text.c_str()), -1, &r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOCLIP);
  // Puts the previous font back, so the DC does not go on holding the cached one.
  if (oldFont) dc.SelectObject(oldFont);
}

// Table rows count from 1, so row 1 is element 0. The counts reach the tables after the lists have
// changed, so a row past the end can be asked for in between and is left blank. The summary is
// copied so that the display name is looked up without the lock.
void CDockingStrategyPositionReportWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd* table, int32_t row,
                                                    int32_t column, const RECT& cell, int32_t align) {
  ReconcileCell c;
  if (table == &summary_) {
    ReconcileSummary s;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      if (row < 1 || static_cast<std::size_t>(row) > summaries_.size()) return;
      s = summaries_[static_cast<std::size_t>(row - 1)];
    }
    c = summaryCell(s, column, s.accountId == selected_, ui::docking::accountDisplayName(s.accountId));
  } else {
    const std::lock_guard<std::mutex> guard(lock_);
    if (row < 1 || static_cast<std::size_t>(row) > visible_.size()) return;
    c = detailCell(details_[visible_[static_cast<std::size_t>(row - 1)]], column);
  }
  if (!c.text.empty()) drawTableCellText(dc, *table, cell, align, c.text, c.colour);
}

// A click in the summary table selects that account; clicking the selected one again sends
// nothing. A click in the detail table fetches the row's strategy and passes its contract to the
// linked panes.
void CDockingStrategyPositionReportWnd::onCellClick(ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t) {
  if (row < 1) return;
  if (table == &summary_) {
    std::string account;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      if (static_cast<std::size_t>(row) > summaries_.size()) return;
      // Copied out because startReconcile goes on to layoutTables, which takes lock_ itself.
      account = summaries_[static_cast<std::size_t>(row - 1)].accountId;
    }
    if (account != selected_) startReconcile(account);
    return;
  }
  QKStrategyPosReconcileRow r{};
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (static_cast<std::size_t>(row) > visible_.size()) return;
    r = details_[visible_[static_cast<std::size_t>(row - 1)]];
  }
  QKClientProxy* proxy = clientProxy();
  // Only a row with a strategy id and no mismatch goes further.
  if (r.mismatch != 0 || r.strategyId == 0 || proxy == nullptr) return;
  bumpStateRevision();
  // The reference is resolved when the answer is handled, so a pane closed in the meantime is
  // found to be gone.
  const ui::docking::PaneRef ref = getPaneRef();
  const std::string account = selected_;
  const int64_t id = r.strategyId;
  // strnlen stops at the field's size, so an id that fills it without a terminating zero is not
  // read past its end.
  const std::string user(r.userId, strnlen(r.userId, sizeof r.userId));
  proxy->queryStrategy(user.c_str(), account.c_str(), id, [ref, account, id](const FutureStrategy* fetched, int32_t) {
    // The answer counts only if both the strategy id and the account are those asked for.
    if (fetched == nullptr || fetched->id != id ||
        std::string(fetched->account_id, strnlen(fetched->account_id, sizeof fetched->account_id)) != account)
      return;
    // The strategy is still needed after this callback has returned, so the work on the UI thread
    // gets its own shared copy.
    auto shared = std::make_shared<FutureStrategy>(*fetched);
    QKClientProxy::postToUiThread([ref, account, shared] {
      auto* pane = dynamic_cast<CDockingStrategyPositionReportWnd*>(ref.resolve());
      QKClientProxy* p = clientProxy();
      // The user may have selected another account while the answer travelled; the old strategy
      // must then not move the linked panes.
      if (pane == nullptr || p == nullptr || pane->selectedAccount() != account) return;
      // Stored in the proxy before the broadcast, so it is already there when the linked panes are
      // told.
      p->upsertClientStrategy(shared->id, shared);
      std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(shared.get()));
      const auto& services = ui::docking::paneBaseServices();
      // An unset mainFrameWindow service does not stop the broadcast; one that is set and returns
      // null does. The contract is owned here and lives until the broadcast has returned.
      if (!contract || (services.mainFrameWindow && services.mainFrameWindow() == nullptr)) return;
      const ui::docking::PaneLinkContext context(pane, contract.get(), shared);
      ui::docking::broadcastPaneLink(pane->hwnd(), context, 7);
    });
  });
}

pui::LRESULT CDockingStrategyPositionReportWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first, and the tables are then fitted to it.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layoutTables();
      return r;
    }
    case kReconcilePushMessage:
      // Lowered before asking, so a push that arrives during the queries posts a new message and
      // is not lost.
      pushPending_ = false;
      reconcileAllAccounts();
      return 0;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerReconcilePaneType() {
  // Registers under the same type number that the constructor sets, so a pane made by the factory
  // reports the type it was made for.
  ui::docking::registerPaneType(kReconcilePaneType, [] { return new CDockingStrategyPositionReportWnd; }, true, false);
}

}  // namespace panes::trading
