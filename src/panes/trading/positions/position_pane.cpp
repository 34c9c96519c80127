/*
 * Runs the position table pane, from the arrival of position records to the drawn cells, and the
 * actions a user can start from a row. Pushes and ticks change the row store under lock_; the last
 * record of a batch posts a message, and its handler rebuilds the table and subscribes the rows'
 * contracts to ticks. Cell callbacks fetch a copy of their row through rowAt(), so drawing and
 * menus work without holding the lock. Creating a strategy is a chain of replies: create, query
 * the new strategy, post it to the window, store it, then announce it to the strategy list panes.
 */
#include "panes/trading/positions/position_pane.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "panes/trading/common/account_contract.h"
#include "panes/trading/common/refusal_notice.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/positions/position_cells.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_subscriptions_applied.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/workspace.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

constexpr pui::UINT kTableId = 1501;

// The entries must stand in the order of PositionColumn: the index is compared with its values
// here, and the same numbers come back in the draw, sort and width callbacks.
std::vector<ui::controls::TableColumn*> positionColumns(pui::HWND pane) {
  const struct {
    const char* title;
    const char* key;
    int32_t align;
    bool sortable;
  } columns[kPositionColumnCount] = {
      {"账户          ", "account", 1, false},        {"合约代码  ", "contractCode", 1, false},
      {"合约名称  ", "contractName", 1, false},       {"买卖   ", "direction", 0, false},
      {"类型  ", "type", 0, false},                   {"  总持仓", "totalPosition", -1, true},
      {"  可用", "available", -1, false},             {"      最新价", "lastPrice", -1, true},
      {"    持仓均价", "positionPrice", -1, true},    {"      盯市盈亏", "markProfit", -1, true},
      {"  昨持仓", "yesterdayPosition", -1, true},    {"  今持仓", "todayPosition", -1, true},
      {"    占用保证金", "margin", -1, true},
  };
  std::vector<ui::controls::TableColumn*> out;
  for (int i = 0; i < kPositionColumnCount; ++i) {
    // The account column is at least as wide as the account filter field in the header; the other
    // columns have no minimum of their own.
    const float min = i == kPosAccount ? static_cast<float>(ui::docking::measureAccountFilterWidth(pane)) : 0;
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString(columns[i].title).c_str(), columns[i].key, 0,
                                            columns[i].align, min);
    c->sortable = columns[i].sortable ? 1 : 0;
    c->stretch = i == kPosContractName;
    out.push_back(c);
  }
  return out;
}

}  // namespace

CDockingCTPPositionWnd::CDockingCTPPositionWnd() { setPaneType(kPositionPaneType); }

CDockingCTPPositionWnd::~CDockingCTPPositionWnd() {
  // listening_ is false once unsubscribe() has run, so the tick handler is dropped here only when
  // that call did not come first.
  if (QKClientProxy* proxy = clientProxy(); proxy != nullptr && listening_) proxy->ticks().unsubscribeTicksForHandler(this);
}

int CDockingCTPPositionWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // The base creates the pane first, since the style change and the table below need its window.
  // Returning -1 makes the window's creation fail.
  if (OnCreate(w, l) == -1) return -1;
  // Keeps the pane's own painting out of the area its child table covers.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  if (!createTableBelowHeader(*this, table_, kTableId, this,
                              makeColumnLayoutBinding("positions", "default", "columns-v1"), positionColumns(hwnd())))
    return -1;
  buildHeader();
  layout();
  return 0;
}

void CDockingCTPPositionWnd::buildHeader() {
  // accountField_ also decides how layout() places the table and whether onHeaderButton() reacts,
  // so both follow the state found at the last header build.
  accountField_ = clientProxy() != nullptr && ui::docking::loggedInAccountIds().size() >= 2;
  if (accountField_)
    buildHeaderBar({accountFilterLabel()}, -1, true, 0);
  else
    buildHeaderBar({}, -1, false, 0);
}

void CDockingCTPPositionWnd::layout() { placeTableBelowHeader(*this, table_, accountField_); }

// The listener is installed before the snapshots are requested, so an answer cannot arrive with
// nobody to take it.
void CDockingCTPPositionWnd::subscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  TracePrint("[PosWnd] OnInit subscribe hwnd=%p logged_in=%d\n", static_cast<void*>(hwnd()),
             static_cast<int>(proxy->loggedInAccountCount()));
  // The window handle is the key for both the position listener and the account slot;
  // unsubscribe() has to present the same handle to remove them.
  const auto key = reinterpret_cast<TypedSub::Key>(hwnd());
  proxy->setPositionListener(key, [this](const QKPositionSnapshotRecord& r) { onPositionPush(r); });
  requestSnapshots();
  const pui::HWND window = hwnd();
  proxy->listeners().setSlot(key, kSlotAccountList, [this, window](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u == nullptr) return;
    // The length is bounded by the field, because an id that fills it completely has no
    // terminating zero.
    const std::string account(u->accountId, strnlen(u->accountId, sizeof u->accountId));
    // Kind 1 asks for the positions of the account named in the update, which covers accounts
    // missing from the list requestSnapshots() took earlier.
    if (u->kind == 1) {
      if (QKClientProxy* p = clientProxy()) p->requestPositionSnapshot(account.c_str());
    } else if (u->kind == 2) {
      // A logged-out account's positions are no longer known: they go at once.
      {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        store_.removeAccount(account);
      }
      // Removing rows from the store alone leaves the table as it was, so the batch message is
      // posted to rebuild it just as a push would.
      if (pui::IsWindow(window)) pui::PostMessage(window, kPositionBatchMessage, 0, 0);
    }
  });
  listening_ = true;
}

void CDockingCTPPositionWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  // The flag makes a second call harmless and skips the work when subscribe() never got as far as
  // a proxy.
  if (proxy == nullptr || !listening_) return;
  proxy->ticks().unsubscribeTicksForHandler(this);
  proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
  listening_ = false;
}

// Sent without waiting: the pushes the answer brings fill the rows when they come. When this pane is
// the first to take position pushes, they reach the front end only once the back end has applied the
// subscription its listener asked for, so the asks wait for that.
void CDockingCTPPositionWnd::requestSnapshots() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The account list is copied now, not when the wait ends. The callback holds the proxy and that
  // list but not the pane, so it does not depend on the pane still existing.
  afterStreamSubscriptionsApplied(proxy->streamTransport(), [proxy, accounts = proxy->loggedInAccounts()] {
    for (const std::string& id : accounts) proxy->requestPositionSnapshot(id.c_str());
  });
}

// Only the store is touched here. The table is left to the posted message, which the window's own
// thread handles, and records before the last of a batch cause no redraw.
void CDockingCTPPositionWnd::onPositionPush(const QKPositionSnapshotRecord& push) {
  TracePrint("[PosWnd] upd acct=%s c=%s vol=%d first=%d last=%d\n", fieldText(push.accountId, sizeof push.accountId).c_str(),
             fieldText(push.contract, sizeof push.contract).c_str(), push.totalPosition, push.firstOfBatch,
             push.lastOfBatch);
  bool last = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    last = store_.merge(push);
  }
  const pui::HWND window = hwnd();
  if (last && window != nullptr && pui::IsWindow(window)) pui::PostMessage(window, kPositionBatchMessage, 0, 0);
}

// Brings the table in line with the store: the rows are rebuilt for the current account filter
// under the lock, and the table is then resized and repainted with the lock released.
void CDockingCTPPositionWnd::showRows() {
  int32_t n = 0;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.rebuild(accountFilter(), accountExchangeKind);
    n = static_cast<int32_t>(store_.display().size());
  }
  // An option's code and name ("rb2702C360", "螺纹2702-购") read whole; a width the user set stays.
  bool widened = false;
  // holdTextByDefault() stands on the left of the || so that the name column is still handled
  // after the code column has already reported a change. A width of 0 means nothing was measured,
  // and the column is left alone.
  if (table_.hwnd() != nullptr)
    for (const int column : {kPosContractCode, kPosContractName})
      if (const int32_t w = widestText(column); w > 0) widened = table_.holdTextByDefault(column, w) || widened;
  // The row count and layout are redone only when the number of rows or a width changed; changed
  // values alone need just the refresh below.
  if (table_.hwnd() != nullptr && (n != table_.rowCount || widened)) {
    table_.setRowCount(n);
    // The layout is not recalculated while the user is dragging or moving a column boundary, so
    // the columns do not shift under the mouse.
    if (!table_.dragStarted && table_.resizeBoundary < 0) table_.recalcLayout();
  }
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPPositionWnd::subscribeRowTicks() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || hwnd() == nullptr) return;
  std::vector<std::pair<std::string, std::string>> wanted;
  {
    // The codes are copied out first and subscribed after the lock is released, so the proxy is
    // not called with lock_ held, the lock onTick() needs.
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const PositionRow& r : store_.rows()) wanted.emplace_back(r.contract, r.accountId);
  }
  // Runs again after each batch, with the full list of rows and not just the newly added ones.
  for (const auto& [code, account] : wanted)
    proxy->ticks().subscribeContractCode(accountExchangeKind(account), code.c_str(), this,
                                         reinterpret_cast<uintptr_t>(hwnd()), kTickModeLatest);
}

std::vector<PositionRow> CDockingCTPPositionWnd::displayRows() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  return store_.display();
}

bool CDockingCTPPositionWnd::rowAt(int32_t row, PositionRow& out) {
  // Table rows count from 1 and display rows from 0, so table row 1 reads index 0. Without this
  // test row 0 would wrap around to a huge index.
  if (row < 1) return false;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  return store_.displayRow(static_cast<std::size_t>(row - 1), out);
}

void CDockingCTPPositionWnd::onTick(const QKTick& tick) {
  ++ticksTaken_;
  {
    // The tick may change figures in the rows, so it takes the same lock as merging and
    // rebuilding.
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.applyTick(tick, lookUpKindContract);
  }
  // The last price column reads the tick cache: every tick repaints, at the base's next timer tick.
  setDirty();
}

void CDockingCTPPositionWnd::redraw() {
  table_.refresh();
  CDockingWndZRBase::redraw();
}

// Gives no value when the proxy, the contract code, an exchange kind from 0 to 7 or a cached tick
// is missing. The cell then stays blank, while sortKey() counts the row as 0.
std::optional<double> CDockingCTPPositionWnd::lastPriceOf(const PositionRow& row) {
  QKClientProxy* proxy = clientProxy();
  const int32_t kind = accountExchangeKind(row.accountId);
  if (proxy == nullptr || row.contract.empty() || kind < 0 || kind > 7) return std::nullopt;
  QKTick tick{};
  if (!proxy->ticks().getLatestTick(kind, row.contract.c_str(), tick)) return std::nullopt;
  return tick.lastPrice;
}

void CDockingCTPPositionWnd::onHeaderButton(int buttonId) {
  if (!accountField_ || buttonId != 0) return;
  ui::docking::CPaneHeaderBar* bar = headerBar();
  if (bar == nullptr || bar->buttons().empty()) return;
  // Clears the button's selected state, since the button opens a popup and is not a tab that stays
  // chosen.
  bar->selected = -1;
  const pui::RECT field = bar->buttons().front()->rect;
  // The popup opens two pixels below the field's lower left corner; the point is converted because
  // the popup is placed in screen coordinates.
  pui::POINT at{field.left, field.bottom + 2};
  pui::ClientToScreen(hwnd(), &at);
  // The choice may come after the pane has closed, so the callback holds a reference it must
  // resolve instead of a plain pointer to the pane.
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupAccountSelectWnd::show(at, accountFilter().c_str(), [ref](const char* accountId) {
    if (auto* pane = ref.resolve()) pane->applyAccountFilter(accountId);
  }, true);
}

void CDockingCTPPositionWnd::onAccountFilterChanged() {
  // The header is rebuilt because its button label names the chosen account.
  buildHeader();
  showRows();
}

void CDockingCTPPositionWnd::onDataChanged() {
  onAccountFilterChanged();
  // The rebuild above can add or remove the account field, which changes where the table has to
  // start.
  layout();
  setDirty();
}

void CDockingCTPPositionWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                         const RECT& cell, int32_t align) {
  PositionRow copy;
  // The rows can shrink between the table's layout and this call, so a row that no longer exists
  // draws nothing.
  if (!rowAt(row, copy)) return;
  const AccountContract contract = lookUpAccountContract(copy.accountId, copy.contract);
  // The tick cache is asked only for the column that shows the price, which spares the lookup for
  // the other cells of the row.
  const std::optional<double> last = column == kPosLastPrice ? lastPriceOf(copy) : std::nullopt;
  const PositionCell shown = positionCell(copy, column, contract, last);
  drawTableCellText(dc, table_, cell, align, shown.text, shown.colour);
}

// Columns without a case give every row the key 0. They match the columns positionColumns() marks
// as not sortable, so a column made sortable there needs a case here.
double CDockingCTPPositionWnd::sortKey(const PositionRow& row, int column) {
  switch (column) {
    case kPosTotal: return row.totalPosition;
    // The last and average prices sort by the values the cells show.
    case kPosLastPrice: return lastPriceOf(row).value_or(0);
    case kPosAveragePrice: return positionAveragePrice(row, lookUpAccountContract(row.accountId, row.contract).multiple);
    case kPosMarkProfit: return row.markProfit;
    case kPosYesterday: return row.yesterdayPosition;
    case kPosToday: return row.todayPosition;
    case kPosMargin: return row.margin;
    default: return 0;
  }
}

void CDockingCTPPositionWnd::onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t column, int32_t state) {
  {
    // The sort calls sortKey() while lock_ is held. showRows() takes the lock again by itself,
    // after this block has ended.
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.sort(state, [this, column](const PositionRow& r) { return sortKey(r, column); });
  }
  showRows();
}

int32_t CDockingCTPPositionWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  // Columns to the right of the contract name hold short figures and get a fixed width; the first
  // ones are measured but never fall below 120.
  if (column > kPosContractName) return 120;
  return std::max(120, widestText(column));
}

int32_t CDockingCTPPositionWnd::widestText(int32_t column) {
  std::vector<PositionRow> rows;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // Text is measured on a copy, so the lock is not held during contract lookups and drawing
    // calls.
    rows = store_.rows();
  }
  int32_t widest = 0;
  for (const PositionRow& r : rows) {
    std::string text = column == kPosAccount ? accountCellText(r.accountId) : r.contract;
    if (column == kPosContractName) {
      const AccountContract c = lookUpAccountContract(r.accountId, r.contract);
      // A row without a known contract has no name to measure and does not count. If no row
      // counts, the result is 0, which showRows() takes as no request.
      if (!c.found) continue;
      text = c.name;
    }
    widest = std::max(widest, table_.measureText(text.c_str()));
  }
  return widest;
}

// Sends the clicked row's contract to the linked panes. It is stamped with the account that holds
// the position, whatever the account filter says; if that account is not in the account table, a
// notice appears and nothing is sent.
void CDockingCTPPositionWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  PositionRow r;
  if (!rowAt(row, r)) return;
  const AccountContract found = lookUpAccountContract(r.accountId, r.contract);
  if (!found.found || accountExchangeKind(r.accountId) > 7) return;
  const CTPAccount* account = tillerbay::findAccountById(r.accountId.c_str());
  if (account == nullptr) {
    TracePrintUtf8("[ACCT-STAMP] 持仓联动: 持仓账户 %s 不在账户表, 不联动 contract=%s\n", r.accountId.c_str(),
                   r.contract.c_str());
    showRefusalNotice(utf8ToAcpString("持仓账户 " + r.accountId + " 不在账户表, 不联动 " + r.contract).c_str());
    return;
  }
  tillerbay::ZRContract contract(r.contract.c_str(), found.isOption ? 3 : 2);
  contract.exchange_type = static_cast<uint32_t>(account->exchange_type);
  copyFixedText(contract.userId, account->user_id);
  copyFixedText(contract.accountId, account->id);
  contract.resolve(0);
  // The context points to the local contract, which therefore has to outlive the broadcast call
  // below.
  const ui::docking::PaneLinkContext context(this, &contract, nullptr);
  ui::docking::broadcastPaneLink(hwnd(), context, 3);
}

void CDockingCTPPositionWnd::onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  if (row < 1) return;
  PositionRow r;
  // A position of 3 lots offers the entries 1 to 3, and a larger one stops at
  // kCreateFromPositionMaxLots. If the row has vanished the submenu is empty.
  const int lots = rowAt(row, r) ? std::min(r.totalPosition, kCreateFromPositionMaxLots) : 0;
  pui::HMENU sub = pui::CreatePopupMenu();
  for (int k = 1; k <= lots; ++k) {
    const std::u16string text = platform::os::utf8ToUtf16(std::to_string(k));
    // Entry k has the id kCreateFromPositionFirstCommand - 1 + k, so one lot is the first command.
    // windowProc() reverses this sum, and both must change together.
    pui::AppendMenuW(sub, pui::MF_STRING, kCreateFromPositionFirstCommand - 1 + static_cast<uintptr_t>(k), text.c_str());
  }
  pui::HMENU menu = pui::CreatePopupMenu();
  pui::AppendMenuW(menu, pui::MF_POPUP, reinterpret_cast<uintptr_t>(sub), u"从持仓创建策略");
  pui::POINT at{0, 0};
  pui::GetCursorPos(&at);
  pui::TrackPopupMenu(menu, pui::TPM_LEFTALIGN | pui::TPM_RIGHTBUTTON, at.x, at.y, hwnd());
  // Destroying the menu also destroys the submenu attached to it, so sub needs no call of its own.
  pui::DestroyMenu(menu);
}

// Starts the creation of a strategy for the given lots of the selected row and returns before it
// exists; the replies below carry on. The row is read again here, since it may have changed while
// the menu was open.
void CDockingCTPPositionWnd::createStrategyFromPosition(int lots) {
  PositionRow r;
  if (!rowAt(table_.selectedRow, r)) return;
  const AccountContract found = lookUpAccountContract(r.accountId, r.contract);
  if (!found.found) return;
  const CTPAccount* account = tillerbay::findAccountById(r.accountId.c_str());
  if (account == nullptr) {
    TracePrintUtf8("[ACCT-INVARIANT] 持仓建策略: 持仓账户 %s 不在账户表, 不建 contract=%s\n", r.accountId.c_str(),
                   r.contract.c_str());
    showRefusalNotice(utf8ToAcpString("持仓账户 " + r.accountId + " 不在账户表, 不建策略 " + r.contract).c_str());
    return;
  }
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  tillerbay::ZRContract contract(r.contract.c_str(), found.isOption ? 3 : 2);
  contract.exchange_type = static_cast<uint32_t>(account->exchange_type);
  copyFixedText(contract.userId, account->user_id);
  copyFixedText(contract.accountId, account->id);
  auto strategy = std::make_unique<FutureStrategy>();
  copyFixedText(strategy->user_id, account->user_id);
  copyFixedText(strategy->account_id, account->id);
  const double price = positionAveragePrice(r, found.multiple);
  // The row stores 0 for a long position and the request wants a sign: 0 becomes 1, anything else
  // -1.
  const int32_t direction = r.direction == 0 ? 1 : -1;
  const std::string userId = fieldText(account->user_id, sizeof account->user_id);
  const std::string accountId = r.accountId;
  const pui::HWND window = hwnd();
  proxy->sendStrategyCreateFromPosition(
      &contract, strategy.get(), direction, lots, price,
      [userId, accountId, window](int32_t code, const char* message, const char* body) {
        notifyCommandResult(code, message);
        if (code != 0 || body == nullptr || body[0] == '\0') return;
        // The body is the new strategy's id in decimal. Text that is not a number parses as 0,
        // which the test below turns away.
        const int64_t id = std::strtoll(body, nullptr, 10);
        QKClientProxy* p = clientProxy();
        if (id == 0 || p == nullptr) return;
        auto target = std::make_shared<FutureStrategy>();
        copyFixedText(target->user_id, userId.c_str());
        copyFixedText(target->account_id, accountId.c_str());
        target->id = id;
        p->queryStrategy(userId.c_str(), accountId.c_str(), id, [target, window](const FutureStrategy* fetched, int32_t) {
          if (fetched == nullptr) return;
          // The block belongs to the posted message from here on. If the window is gone or the
          // post fails nobody will receive it, so it is deleted on the spot.
          auto* block = new FetchedStrategy{target, std::make_unique<FutureStrategy>(*fetched)};
          if (!pui::IsWindow(window) || !pui::PostMessage(window, kStrategyFetchedMessage, 0, reinterpret_cast<pui::LPARAM>(block)))
            delete block;
        });
      });
}

void CDockingCTPPositionWnd::onStrategyFetched(FetchedStrategy* raw) {
  // Takes ownership of the posted block, so it is freed on every way out, the early return
  // included.
  const std::unique_ptr<FetchedStrategy> block(raw);
  if (!block->target || !block->fetched) return;
  *block->target = *block->fetched;
  // The strategy is stored before it is announced, so a pane that looks it up on the announcement
  // can find it.
  if (QKClientProxy* proxy = clientProxy()) proxy->upsertClientStrategy(block->target->id, block->target);
  announceStrategy(block->target->id, fieldText(block->target->account_id, sizeof block->target->account_id));
}

void CDockingCTPPositionWnd::announceStrategy(int64_t strategyId, const std::string& accountId) {
  const auto& services = ui::docking::paneBaseServices();
  if (services.mainFrameWindow && services.mainFrameWindow() == nullptr) return;
  char text[72];
  // The text reads like "1234|account". An id takes at most 20 characters with its sign, which
  // leaves 50 for the account before the buffer cuts it off.
  std::snprintf(text, sizeof text, "%" PRId64 "|%s", strategyId, accountId.c_str());
  std::vector<ui::docking::CDockingWndZRBase*> panes;
  auto& list = ui::docking::QKWorkspaceList::instance();
  // Without workspaces the panes are collected regardless of workspace; otherwise only those
  // sharing this pane's workspace are, and none if it belongs to no workspace.
  if (list.workspaces().empty()) {
    ui::docking::collectPanesOfType(kStrategyListPaneType, panes, 1);
  } else if (const ui::docking::QKWorkspace* ws = list.findPaneWorkspace(this)) {
    ui::docking::collectPanesOfTypeInWorkspace(kStrategyListPaneType, ws, panes);
  }
  for (ui::docking::CDockingWndZRBase* pane : panes) {
    // A pane in link group 2 announces only to list panes of group 2, while a pane without a group
    // (-1) reaches all that were collected.
    if (linkGroup() != -1 && pane->linkGroup() != linkGroup()) continue;
    // Each receiver gets its own copy, because each message hands over ownership of its text. A
    // copy whose post failed is freed here.
    char* copy = strdup(text);
    if (copy == nullptr) continue;
    if (pui::PostMessage(pane->hwnd(), kStrategyAnnounceMessage, 1, reinterpret_cast<pui::LPARAM>(copy)))
      ++strategiesAnnounced_;
    else
      std::free(copy);
  }
}

pui::LRESULT CDockingCTPPositionWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base handles the new size first, and the table is then fitted to the result.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case kPositionBatchMessage:
      {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        TracePrint("[PosWnd] QueryDone accounts=%zu rows=%zu\n", store_.accountCount(), store_.size());
      }
      showRows();
      subscribeRowTicks();
      // Counted last, so whoever sees the number rise knows that the rows have been shown and
      // their ticks asked for.
      ++batchesShown_;
      return 0;
    case kStrategyFetchedMessage:
      onStrategyFetched(reinterpret_cast<FetchedStrategy*>(l));
      return 0;
    case pui::WM_COMMAND: {
      const auto id = static_cast<int>(w & 0xFFFF);
      // Turns the menu id back into lots: the first command gives 1, the first plus 2 gives 3. Ids
      // outside the range start nothing, and every command still goes on to the base class.
      if (id >= static_cast<int>(kCreateFromPositionFirstCommand) &&
          id < static_cast<int>(kCreateFromPositionFirstCommand) + kCreateFromPositionMaxLots)
        createStrategyFromPosition(id - static_cast<int>(kCreateFromPositionFirstCommand) + 1);
      pui::InvalidateRect(hwnd(), nullptr, false);
      break;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerPositionPaneType() {
  ui::docking::registerPaneType(kPositionPaneType, [] { return new CDockingCTPPositionWnd; }, true, false);
  // Each releaser must match how its payload was allocated: FetchedStrategy blocks come from new
  // and need delete, the announcement texts come from strdup and need free.
  pui::SetPostedPayloadReleaser(kStrategyFetchedMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingCTPPositionWnd::FetchedStrategy*>(l);
  });
  pui::SetPostedPayloadReleaser(kStrategyAnnounceMessage,
                                [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
}

}  // namespace panes::trading
