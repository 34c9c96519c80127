/*
 * Shows strategies as a table grouped by account: the active ones from the client strategy cache,
 * or the closed ones queried account by account. Loads run as front-end jobs, and query answers
 * and account events arrive as posted messages that windowProc() turns into changes of rows_.
 * showRows() then rebuilds the visible rows and repaints, while ticks and new figures just mark
 * the pane dirty. rows_, the add-button rectangles and the painted texts share lock_, which is
 * recursive because locked methods call others that lock again. Message payloads are heap objects
 * that the receiver frees.
 */
#include "panes/trading/strategies/strategy_list_pane.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "app/ui_scale.h"
#include "contract/strategy_contract.h"
#include "contract/zr_contract.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/positions/position_pane.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "panes/trading/strategies/strategy_group_header.h"
#include "panes/trading/strategies/strategy_lock_glyph.h"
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
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

constexpr pui::UINT kTableId = 1701;

// The array is indexed by StrategyColumn, so its entries must stay in the order of that enum. A
// column added to the enum but not here would be zero-initialised and pass a null title on.
std::vector<ui::controls::TableColumn*> strategyColumns(pui::HWND pane) {
  const struct {
    const char* title;
    const char* key;
    int32_t align;
    bool sortable;
  } columns[kStrategyColumnCount] = {
      {"序号", "sequence", 1, true},
      {"账户          ", "account", 1, true},
      {"策略名称                   ", "strategyName", 1, true},
      {"状态", "status", 0, true},
      {"   总持仓", "totalPosition", -1, true},
      {"    持仓盈亏", "positionProfit", -1, true},
      {"    浮动盈亏", "floatingProfit", -1, true},
      {"      最新价", "lastPrice", -1, false},
      {"    持仓均价", "positionPrice", -1, false},
      {"    策略均价", "strategyPrice", -1, false},
      {"    手续费", "commission", -1, false},
  };
  std::vector<ui::controls::TableColumn*> out;
  for (int i = 0; i < kStrategyColumnCount; ++i) {
    float width = 0;
    if (i == kStratAccount) width = static_cast<float>(ui::docking::measureAccountFilterWidth(pane));
    if (i == kStratStatus) width = 72;
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString(columns[i].title).c_str(), columns[i].key, 0,
                                            columns[i].align, width);
    c->sortable = columns[i].sortable ? 1 : 0;
    c->stretch = i == kStratName;
    out.push_back(c);
  }
  return out;
}

// An account without a display name is shown by its id, so the result is empty for an empty id
// without a name, which the group header words itself.
std::string accountName(const std::string& accountId) {
  const std::string name = ui::docking::accountDisplayName(accountId);
  return name.empty() ? accountId : name;
}

// Active: status 1 or 5 to 10; closed (the class the back end answers for "关闭"): 2, 3 and 4.
bool activeStatus(int32_t status) { return status == 1 || (status >= 5 && status <= 10); }
bool closedStatus(int32_t status) { return status >= 2 && status <= 4; }

// Works in two passes: the ids are collected first, then each is looked up to get shared
// ownership, which the raw pointers of the walk do not give. A strategy that leaves the cache
// between the passes comes back null and is skipped.
std::vector<StrategyRef> activeCachedStrategies() {
  std::vector<int64_t> ids;
  forEachClientFutureStrategy([&](const FutureStrategy* s) {
    if (s != nullptr && activeStatus(s->status)) ids.push_back(s->id);
  });
  std::vector<StrategyRef> out;
  for (int64_t id : ids)
    if (StrategyRef s = getClientFutureStrategy(id)) out.push_back(std::move(s));
  return out;
}

}  // namespace

CDockingCTPStrategyWnd::CDockingCTPStrategyWnd() { setPaneType(kStrategyListPaneType); }

// The tick and figures registrations refer to this object, so they have to go before it does. The
// figures listener is removed even when listening_ is false. The light subscription is given back
// here and not in unsubscribe(), and only if onCreate() obtained it.
CDockingCTPStrategyWnd::~CDockingCTPStrategyWnd() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  if (listening_) proxy->ticks().unsubscribeTicksForHandler(this);
  proxy->strategyFigures().remove(reinterpret_cast<StrategyFiguresListeners::Key>(this));
  if (lightSubscribed_) proxy->unsubscribeStrategyLite();
}

int CDockingCTPStrategyWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // WS_CLIPCHILDREN keeps the pane's own painting off the table and the filter edit, which are
  // child windows.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  // Returning -1 makes the window creation fail, so the pane does not come up without its table.
  if (!createTableBelowHeader(*this, table_, kTableId, this,
                              makeColumnLayoutBinding("strategies", "default", "columns-v1"), strategyColumns(hwnd())))
    return -1;
  table_.rowDragEnabled = true;
  // Every status, with the mark of an expired leg, reads whole in the column's default width, at any
  // scale; a width the user set stays.
  int32_t widestStatus = 0;
  for (const int32_t status : {0, 1, 2, 3, 4, 9, 10}) {
    StrategyDisplay shown;
    shown.status = status;
    shown.legExpired = true;
    widestStatus = std::max(widestStatus, table_.measureText(strategyCell(shown, kStratStatus, {}).text.c_str()));
  }
  if (table_.holdTextByDefault(kStratStatus, widestStatus)) table_.recalcLayout();
  buildHeaderBar({"正常", "关闭"}, strategyClass_, true, 0);
  filter_.backgroundColour = 0x1E1E1E;
  filter_.textColour = 0xDCDCDC;
  filter_.borderColour = 0x505050;
  filter_.focusBorderColour = 0xCC7A00;
  // The pane works without the filter edit: if its creation fails, layoutFilterEdit() and
  // loadState() find a null window and leave it alone.
  if (filter_.create(pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_TABSTOP | pui::ES_AUTOHSCROLL, 0, pui::RECT{0, 0, 10, 10},
                     hwnd(), kStrategyFilterEditId)) {
    filter_.setCueText(u"过滤关键词(空格分隔)");
    filter_.onChange = [this](const std::u16string& text) { applyFilterText(text); };
  }
  placeTableBelowHeader(*this, table_);
  layoutFilterEdit();
  // A negative result means no subscription was made; the flag keeps the destructor from giving
  // back one that was never held.
  if (QKClientProxy* proxy = clientProxy()) lightSubscribed_ = proxy->subscribeStrategyLite() >= 0;
  return 0;
}

// Places the filter edit to the right of the second header button, so it has to run again whenever
// the header or the client width changes.
void CDockingCTPStrategyWnd::layoutFilterEdit() {
  ui::docking::CPaneHeaderBar* bar = headerBar();
  if (bar == nullptr || bar->buttons().size() < 2 || filter_.hwnd() == nullptr) return;
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  const pui::RECT second = bar->buttons()[1]->rect;
  // The header height is derived from the button, taking the margin below it to equal the one
  // above: top 4 and bottom 28 give 32. The edit is then min(28, 26) = 26 high and starts at y =
  // 3.
  const int header = second.bottom > 0 ? second.bottom + second.top : 0;
  const int height = std::min(header - 4, 26);
  // With header 32 and the button's right edge at 120, a client width of 800 leaves 622 and the
  // edit gets its limit of 250. A width of 270 leaves 92, which is below 100, so the edit is
  // hidden.
  const int width = std::min(client.right - header - second.right - 26, 250);
  if (width < 100) {
    pui::ShowWindow(filter_.hwnd(), pui::SW_HIDE);
    return;
  }
  pui::MoveWindow(filter_.hwnd(), second.right + 8, (header - height) / 2, width, height, true);
  pui::ShowWindow(filter_.hwnd(), pui::SW_SHOW);
}

void CDockingCTPStrategyWnd::updateTitle() {
  std::u16string filter;
  {
    // The filter is copied under the lock and the title set after it, so the lock is not held
    // during the window call.
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    filter = rows_.filterText();
  }
  setTitle(platform::os::utf8ToUtf16(strategyListTitle(filter)));
}

void CDockingCTPStrategyWnd::applyFilterText(const std::u16string& text) {
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    rows_.setFilterText(text);
  }
  // The title names the filter, so it changes together with the rows. The load is not repeated,
  // because the filter works on the rows already held.
  updateTitle();
  showRows(false);
}

// Every change of rows_ that should become visible ends here. The visible rows are rebuilt under
// the lock, but the table is told outside it, with the count taken while the lock was held.
void CDockingCTPStrategyWnd::showRows(bool erase) {
  int32_t n = 0;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    rows_.rebuildVisibleRows();
    n = static_cast<int32_t>(rows_.visibleRows().size());
  }
  // The table may not exist yet, for example when a state is loaded before the window is created.
  // An unchanged count skips the layout and leaves just the repaint.
  if (table_.hwnd() != nullptr && n != table_.rowCount) {
    table_.setRowCount(n);
    // A new layout during a row drag or a column resize would move things under the user's mouse,
    // so it is left out until a later change of the count.
    if (!table_.dragStarted && table_.resizeBoundary < 0) table_.recalcLayout();
  }
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, erase);
}

std::vector<int64_t> CDockingCTPStrategyWnd::visibleIds() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<int64_t> out;
  // Rows without a strategy, such as group headers, contribute no id.
  for (const StrategyVisibleRow& r : rows_.visibleRows())
    if (r.strategy) out.push_back(r.strategy->id);
  return out;
}

StrategyRef CDockingCTPStrategyWnd::visibleRowStrategy(int32_t row) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  return rows_.visibleRowStrategy(row);
}

// The first load starts here. With no account logged in startQueryThread() does nothing, and the
// list fills when the account message arrives.
void CDockingCTPStrategyWnd::onFirstAttach() {
  updateTitle();
  startQueryThread();
}

void CDockingCTPStrategyWnd::subscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const pui::HWND window = hwnd();
  // The callback captures the window handle and not the pane, so it touches no pane data from the
  // caller's thread. The account id goes over as a heap string that windowProc() deletes; if the
  // post fails, nobody else will free it, so it is deleted on the spot.
  proxy->listeners().setSlot(reinterpret_cast<TypedSub::Key>(window), kSlotAccountList, [window](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u == nullptr || (u->kind != 1 && u->kind != 2) || !pui::IsWindow(window)) return;
    // The field has a fixed size and may be full, without a closing NUL, so the length is bounded
    // by its size.
    auto* id = new std::string(u->accountId, strnlen(u->accountId, sizeof u->accountId));
    const pui::UINT message = u->kind == 1 ? kStrategyAccountInMessage : kStrategyAccountOutMessage;
    if (!pui::PostMessage(window, message, 0, reinterpret_cast<pui::LPARAM>(id))) delete id;
  });
  // A row's figures can come after the tick that moved them: the row is drawn again when they do.
  proxy->strategyFigures().set(reinterpret_cast<StrategyFiguresListeners::Key>(this),
                               [this](int64_t strategyId) { onStrategyFigures(strategyId); });
  listening_ = true;
}

// Undoes subscribe() and also drops the tick subscriptions made for the rows. The account listener
// is keyed by window handle and the other two by this object, so both keys are needed. A second
// call returns at the flag.
void CDockingCTPStrategyWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !listening_) return;
  proxy->ticks().unsubscribeTicksForHandler(this);
  proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(hwnd()));
  proxy->strategyFigures().remove(reinterpret_cast<StrategyFiguresListeners::Key>(this));
  listening_ = false;
}

// The tick's content is not needed: a cell reads its figures from the cache when it is drawn, so
// marking the pane dirty is enough.
void CDockingCTPStrategyWnd::onTick(const QKTick&) { setDirty(); }

void CDockingCTPStrategyWnd::onStrategyFigures(int64_t strategyId) {
  bool listed = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // Figures of strategies that this pane does not list cause no repaint.
    listed = rows_.contains(strategyId);
  }
  if (listed) setDirty();
}

// The table is a window of its own, which the repaint of the base class does not refresh.
void CDockingCTPStrategyWnd::redraw() {
  table_.refresh();
  CDockingWndZRBase::redraw();
}

void CDockingCTPStrategyWnd::startQueryThread() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || proxy->loggedInAccountCount() == 0) return;
  TracePrint("[DIAG-START] startQueryThread strategy_class=%d is_offline_mode=%d logged_in=%d\n", strategyClass_, 0,
             static_cast<int>(proxy->loggedInAccountCount()));
  // The class is copied for the job, so a click on the other button while it waits does not change
  // which of the two reloads it runs.
  const int strategyClass = strategyClass_;
  const pui::HWND window = hwnd();
  qk_frontend_tasks::post(this, [this, strategyClass, window] {
    if (strategyClass == 0)
      reloadActiveStrategies();
    else
      reloadClosedStrategies();
    // This message has no payload and just asks for a repaint. For the closed class it can come
    // before any rows do, since each account's answer follows in a message of its own.
    if (pui::IsWindow(window)) pui::PostMessage(window, kStrategyLoadResultMessage, 0, 0);
  });
}

void CDockingCTPStrategyWnd::reloadActiveStrategies() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || proxy->loggedInAccountCount() == 0) return;
  // The lock is held over the whole replacement, so a paint sees either the old list or the new
  // one and not the empty state between. subscribeRowsMarketData() locks again inside it.
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  // Old tick subscriptions go first; otherwise strategies dropped from the list would go on
  // marking the pane dirty.
  proxy->ticks().unsubscribeTicksForHandler(this);
  rows_.clear();
  for (StrategyRef& s : activeCachedStrategies()) rows_.append(std::move(s));
  rows_.applyManualOrder();
  rows_.rebuildVisibleRows();
  subscribeRowsMarketData();
}

void CDockingCTPStrategyWnd::reloadClosedStrategies() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const std::vector<std::string> accounts = proxy->loggedInAccounts();
  // Raising the number makes onLoadResult() drop answers of an earlier closed reload. If the
  // number goes from 4 to 5, a block still carrying 4 is discarded.
  const int generation = ++generation_;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    proxy->ticks().unsubscribeTicksForHandler(this);
    rows_.clear();
    // The closed list is emptied at once and then grows account by account as the answers come in.
    rows_.rebuildVisibleRows();
  }
  for (const std::string& account : accounts) queryAccountStrategies(account, generation);
}

// Asks for one account's strategies and returns without waiting. The answer is copied into a heap
// block, because the vector is the caller's, and is marked with its account and generation for
// onLoadResult().
void CDockingCTPStrategyWnd::queryAccountStrategies(const std::string& accountId, int generation) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || accountId.empty()) return;
  const pui::HWND window = hwnd();
  proxy->queryStrategies(signedInUserId().c_str(), accountId.c_str(), strategyClass_,
                         [window, accountId, generation](const std::vector<FutureStrategy>& found, int32_t) {
                           auto* block = new LoadResult{generation, accountId, found};
                           // Ownership passes to the message only if the post succeeds; a closed
                           // window or a failed post leaves the block to be deleted here.
                           if (!pui::IsWindow(window) ||
                               !pui::PostMessage(window, kStrategyLoadResultMessage, 1, reinterpret_cast<pui::LPARAM>(block)))
                             delete block;
                         });
}

void CDockingCTPStrategyWnd::subscribeRowsMarketData() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || hwnd() == nullptr) return;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  // All rows held are subscribed, not just the visible ones, so a folded group still keeps its
  // total moving. A strategy with id 0 is skipped.
  for (const StrategyRef& s : rows_.rows())
    if (s->id != 0) proxy->subscribeStrategyMd(s.get(), this);
}

// Lists one strategy outside a load. Callers hold lock_, since rows_ is changed here without
// taking it.
void CDockingCTPStrategyWnd::listStrategy(StrategyRef strategy) {
  if (!strategy) return;
  // Its rows repaint on its legs' ticks, as those of a load do.
  QKClientProxy* proxy = clientProxy();
  // Subscribing comes before the append, because the move leaves `strategy` null.
  if (proxy != nullptr && hwnd() != nullptr && strategy->id != 0) proxy->subscribeStrategyMd(strategy.get(), this);
  rows_.append(std::move(strategy));
}

void CDockingCTPStrategyWnd::onLoadResult(LoadResult* raw) {
  // Takes ownership first, so the early return for an outdated block frees it too.
  const std::unique_ptr<LoadResult> block(raw);
  if (block->generation != generation_.load()) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // The account's former rows go first, so a second answer for the same account replaces them
    // instead of adding to them.
    rows_.removeAccount(block->accountId);
    // The rows get records of their own. A closed strategy need not be in the client cache, and
    // the block is freed at the end of this method.
    for (const FutureStrategy& s : block->strategies) rows_.append(std::make_shared<FutureStrategy>(s));
    rows_.applyManualOrder();
    subscribeRowsMarketData();
  }
  showRows(true);
}

// Takes 0 for the active and 1 for the closed class, the same values as the header button ids;
// other ids are ignored.
void CDockingCTPStrategyWnd::selectStrategyClass(int id) {
  if (id != 0 && id != 1) return;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    strategyClass_ = id;
    // The rows are dropped before the load starts, so those of the former class do not stay under
    // the newly chosen button while the job runs.
    rows_.clear();
  }
  showRows(true);
  startQueryThread();
}

void CDockingCTPStrategyWnd::onHeaderButton(int buttonId) { selectStrategyClass(buttonId); }

void CDockingCTPStrategyWnd::onAccountLoggedOut(const std::string& accountId) {
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    rows_.removeAccount(accountId);
    // This cancels the ticks of the whole pane and not just of the account that left, so the
    // remaining rows have to be subscribed again right after.
    if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
    subscribeRowsMarketData();
  }
  showRows(true);
}

void CDockingCTPStrategyWnd::onStrategyAnnounced(bool added, const std::string& text) {
  // strtoll() stops at the bar: "1024|A7" gives id 1024, and the account "A7" is cut out further
  // down. A removal needs the id alone, and text without a number gives 0.
  const int64_t id = std::strtoll(text.c_str(), nullptr, 10);
  if (!added) {
    {
      const std::lock_guard<std::recursive_mutex> guard(lock_);
      rows_.removeStrategy(id);
    }
    showRows(true);
    return;
  }
  // The cache is the short way. If it does not hold the strategy yet, the record is fetched with
  // the account named in the notice.
  if (StrategyRef cached = getClientFutureStrategy(id)) {
    {
      const std::lock_guard<std::recursive_mutex> guard(lock_);
      listStrategy(std::move(cached));
    }
    showRows(true);
    return;
  }
  const std::size_t bar = text.find('|');
  const std::string account = bar == std::string::npos ? std::string() : text.substr(bar + 1);
  QKClientProxy* proxy = clientProxy();
  // Without an account the back end cannot be asked for the record, so the notice ends here with a
  // trace.
  if (account.empty()) {
    TracePrintUtf8("[ACCT-INVARIANT] 策略新增通知 map miss 但载荷无账户, strategyId=%lld, 不重查\n",
                   static_cast<long long>(id));
    return;
  }
  if (proxy == nullptr) return;
  auto record = std::make_shared<FutureStrategy>();
  record->id = id;
  const std::string user = signedInUserId();
  copyFixedText(record->user_id, user.c_str());
  copyFixedText(record->account_id, account.c_str());
  const pui::HWND window = hwnd();
  // The callback shares ownership of the record and captures no pane pointer, so it may run after
  // the pane is gone. The row is added when windowProc() takes the posted reference, which the
  // message owns if the post succeeds.
  proxy->queryStrategy(user.c_str(), account.c_str(), id, [record, window](const FutureStrategy* fetched, int32_t) {
    if (fetched == nullptr) return;
    *record = *fetched;
    auto* block = new StrategyRef(record);
    if (!pui::IsWindow(window) || !pui::PostMessage(window, kStrategyListFetchedMessage, 0, reinterpret_cast<pui::LPARAM>(block)))
      delete block;
  });
}

// Status 0 and those above 10 belong to neither class, so onStrategyChanged() takes such a
// strategy off whichever list is shown.
bool CDockingCTPStrategyWnd::belongsToClass(const FutureStrategy& s) const {
  return strategyClass_ == 0 ? activeStatus(s.status) : closedStatus(s.status);
}

// Moves a strategy into or out of the list when its status changes. Going from status 1 to 3, it
// leaves a pane that shows the active class and enters one that shows the closed class. A strategy
// missing from the cache changes nothing.
void CDockingCTPStrategyWnd::onStrategyChanged(const std::string& text) {
  const int64_t id = std::strtoll(text.c_str(), nullptr, 10);
  StrategyRef cached = getClientFutureStrategy(id);
  if (!cached) return;
  bool changed = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const bool listed = rows_.contains(id);
    const bool belongs = belongsToClass(*cached);
    if (listed && !belongs) changed = rows_.removeStrategy(id);
    if (!listed && belongs) {
      listStrategy(std::move(cached));
      changed = true;
    }
    // A strategy that stays listed counts as changed too, since its figures or status text may
    // differ.
    changed = changed || listed;
  }
  if (changed) showRows(true);
}

void CDockingCTPStrategyWnd::broadcastStrategyLink(const StrategyRef& strategy) {
  const auto& services = ui::docking::paneBaseServices();
  // A missing mainFrameWindow service does not stop the broadcast; a service that reports no main
  // window does.
  if (!strategy || (services.mainFrameWindow && services.mainFrameWindow() == nullptr)) return;
  // The context gets a raw pointer to the contract, so this owner has to live until
  // broadcastPaneLink() has returned.
  std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(strategy.get()));
  if (!contract) return;
  const ui::docking::PaneLinkContext context(this, contract.get(), strategy);
  ui::docking::broadcastPaneLink(hwnd(), context, 7);
}

// Sends the clicked strategy to the linked panes, from the cache if it is there. Otherwise it is
// fetched, put into the cache and then sent.
void CDockingCTPStrategyWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  if (row == 0) return;
  bumpStateRevision();
  const ui::docking::PaneRef ref = getPaneRef();
  StrategyRef copy;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const StrategyRef shown = rows_.visibleRowStrategy(row);
    if (!shown) return;
    // The record is copied under the lock, so the query and its later answer do not depend on the
    // row, which a reload may replace meanwhile.
    copy = std::make_shared<FutureStrategy>(*shown);
  }
  if (StrategyRef cached = getClientFutureStrategy(copy->id)) {
    broadcastStrategyLink(cached);
    return;
  }
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || copy->account_id[0] == '\0') return;
  proxy->queryStrategy(copy->user_id, copy->account_id, copy->id, [ref, copy](const FutureStrategy* fetched, int32_t) {
    // The answer counts only if it is for the strategy and account that were asked for.
    if (fetched == nullptr || fetched->id != copy->id ||
        std::strncmp(fetched->account_id, copy->account_id, sizeof copy->account_id) != 0)
      return;
    auto shared = std::make_shared<FutureStrategy>(*fetched);
    // The answer is passed to the UI thread before the pane is touched. The pane may have been
    // closed by then, so it is looked up again through its reference.
    QKClientProxy::postToUiThread([ref, shared] {
      auto* pane = dynamic_cast<CDockingCTPStrategyWnd*>(ref.resolve());
      if (pane == nullptr) return;
      if (QKClientProxy* p = clientProxy()) {
        // The cache is filled before the broadcast, so a receiver that looks the strategy up by id
        // finds it.
        p->upsertClientStrategy(shared->id, shared);
        pane->broadcastStrategyLink(shared);
      }
    });
  });
}

void CDockingCTPStrategyWnd::onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  if (row < 1) return;
  pui::HMENU menu = pui::CreatePopupMenu();
  pui::AppendMenuW(menu, pui::MF_STRING, kStrategyForceCloseCommand, u"强制删除");
  pui::POINT at{0, 0};
  pui::GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen command instead of sending it, and 0 when the
  // menu is dismissed, which onRowMenuCommand() ignores.
  const uintptr_t chosen = pui::TrackPopupMenu(menu, pui::TPM_LEFTALIGN | pui::TPM_RIGHTBUTTON | pui::TPM_RETURNCMD,
                                               at.x, at.y, hwnd());
  pui::DestroyMenu(menu);
  onRowMenuCommand(chosen, row);
}

void CDockingCTPStrategyWnd::onRowMenuCommand(uintptr_t id, int32_t row) {
  if (id != kStrategyForceCloseCommand) return;
  const StrategyRef s = visibleRowStrategy(row);
  if (!s || s->id == 0) return;
  // The buffer limits the question to 255 bytes; the question mark is added afterwards, so it
  // follows even a name that was cut.
  char question[256];
  std::snprintf(question, sizeof question, "%s%d %s", utf8ToAcp("强制删除策略 "), s->sequence,
                fieldText(s->strategy_name, sizeof s->strategy_name).c_str());
  std::string text = question;
  text += utf8ToAcp("?");
  // The popup answers later, so the callback keeps the pane's reference and the strategy's id. A
  // row number could mean another strategy by then, and a pointer could outlive the pane.
  const ui::docking::PaneRef ref = getPaneRef();
  const int64_t strategyId = s->id;
  ui::controls::CPopupConfirmWnd::show(utf8ToAcpString("提示").c_str(), text.c_str(), 2, [ref, strategyId](int32_t result) {
    if (result != ui::controls::ConfirmYes) return;
    if (auto* pane = dynamic_cast<CDockingCTPStrategyWnd*>(ref.resolve())) pane->forceClose(strategyId);
  });
}

// Sends the force-close command when the cached strategy yields a contract, else marks the
// strategy closed at the back end. With no cached strategy nothing is sent, but the list is still
// reloaded.
void CDockingCTPStrategyWnd::forceClose(int64_t strategyId) {
  QKClientProxy* proxy = clientProxy();
  const StrategyRef cached = getClientFutureStrategy(strategyId);
  if (cached && proxy != nullptr) {
    std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(cached.get()));
    if (contract)
      proxy->sendStrategyForceClose(nullptr, cached.get(),
                                    [](int32_t code, const char* message, const char*) { notifyCommandResult(code, message); });
    else
      // Without a contract the back end is told the strategy is force-closed; it waits for the answer,
      // so off the UI thread.
      qk_frontend_tasks::post(this, [cached] {
        if (QKClientProxy* p = clientProxy()) p->markStrategyForceClosed(cached->user_id, cached->account_id, cached->id);
      });
  }
  startQueryThread();
}

void CDockingCTPStrategyWnd::onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t column, int32_t state) {
  // Display names are needed just for sorting by account, so the map is built for that column
  // alone, and before the lock is taken.
  const auto names = column == kStratAccount ? ui::docking::buildAccountDisplayNameMap() : StrategyRowList::DisplayNames();
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    rows_.sortRows(column, state, names);
  }
  showRows(false);
}

void CDockingCTPStrategyWnd::onRowMoved(ui::controls::ZRTableScrollViewWnd*, int32_t from, int32_t to) {
  Json::Value order;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // A move that is refused neither writes the order nor repaints.
    if (!rows_.moveRow(from, to)) return;
    order = rows_.manualOrder();
  }
  // The order is written out right after the drag, under the "manualOrder" name that saveState()
  // and loadState() use as well.
  writeStateSection("state", order, "manualOrder");
  showRows(false);
}

// Gives the width that fits a column's content. The number and status columns are measured by a
// sample text, the account and name columns by their longest entry with 100 as the least, and the
// others get 100.
int32_t CDockingCTPStrategyWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (column == kStratSequence) return table_.measureText("000");
  if (column == kStratStatus) return table_.measureText(utf8ToAcp("下单错误"));
  if (column != kStratAccount && column != kStratName) return 100;
  std::vector<std::string> texts;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // The texts are copied under the lock and measured after it. Hidden rows count too, so folding
    // or filtering does not change the width.
    for (const StrategyRef& s : rows_.rows())
      texts.push_back(column == kStratAccount ? fieldText(s->account_id, sizeof s->account_id)
                                              : fieldText(s->strategy_name, sizeof s->strategy_name));
  }
  int32_t widest = 100;
  for (const std::string& t : texts)
    widest = std::max(widest, table_.measureText((column == kStratAccount ? accountName(t) : t).c_str()));
  return widest;
}

void CDockingCTPStrategyWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                         const RECT& cell, int32_t align) {
  StrategyDisplay shown;
  int64_t id = 0;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const StrategyRef s = rows_.visibleRowStrategy(row);
    if (!s) return;
    // The figures are read under the lock, while the row is known to be there; formatting and
    // drawing work on the copy without it.
    shown = readDisplayValues(*s);
    id = s->id;
  }
  // The display name is looked up for the account column alone, which spares the other cells the
  // lookup.
  const StrategyCell c = strategyCell(shown, column, column == kStratAccount ? accountName(shown.accountId) : std::string());
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // Remembers what was drawn for paintedText(), by strategy id and not by row, so the entry
    // still fits after sorting or folding.
    painted_[{id, column}] = c.text;
  }
  if (!c.text.empty()) drawTableCellText(dc, table_, cell, align, c.text, c.colour);
  // The last argument of drawLockGlyph() tells a lock on the strategy itself from one on a leg
  // alone. If both are set, the strategy's lock decides.
  if (column == kStratName && dc != nullptr && (shown.tradeLocked || shown.legLocked))
    drawLockGlyph(*dc, cell, currentUiScale(), shown.tradeLocked);
}

void CDockingCTPStrategyWnd::onVisibleRows(ui::controls::ZRTableScrollViewWnd*, int32_t, int32_t) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  // The button rectangles belong to one paint. They are emptied here and filled again by
  // drawCustomRowGdi(), so headers that scrolled away leave no spot that reacts to clicks.
  addButtons_.clear();
}

bool CDockingCTPStrategyWnd::isCustomRow(ui::controls::ZRTableScrollViewWnd*, int32_t row) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  const StrategyVisibleRow* entry = rows_.visibleRow(row);
  return entry != nullptr && entry->groupHeader;
}

void CDockingCTPStrategyWnd::drawCustomRowGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row,
                                              const RECT& rowRect) {
  if (dc == nullptr) return;
  std::string account;
  StrategyGroupHeader header;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const StrategyVisibleRow* entry = rows_.visibleRow(row);
    if (entry == nullptr || !entry->groupHeader) return;
    account = entry->accountId;
    // The texts and the total are made under the lock because they read the account's rows; the
    // drawing then needs just the finished header.
    header = strategyGroupHeader(accountName(account), rows_.collapsedAccounts().contains(account),
                                 rows_.accountGroup(account));
  }
  const RECT add = drawStrategyGroupHeader(*dc, rowRect, header, currentUiScale());
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  // The rectangle is kept with its account, so toggleAccountGroup() can tell which header's button
  // was hit.
  addButtons_.emplace_back(account, add);
}

void CDockingCTPStrategyWnd::onCustomRowClick(ui::controls::ZRTableScrollViewWnd*, int32_t row) { toggleAccountGroup(row); }

void CDockingCTPStrategyWnd::toggleAccountGroup(int32_t row) {
  std::string account;
  bool onAdd = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const StrategyVisibleRow* entry = rows_.visibleRow(row);
    if (entry == nullptr || !entry->groupHeader) return;
    account = entry->accountId;
    // The point where the mouse went down decides, not where it was released. The account is
    // compared as well, so just the button of the clicked header counts.
    for (const auto& [id, rect] : addButtons_) onAdd = onAdd || (id == account && pui::PtInRect(rect, table_.pressPoint));
    if (!onAdd) rows_.toggleAccount(account);
  }
  if (!onAdd) {
    showRows(true);
    return;
  }
  TracePrint("%s%s\n", utf8ToAcp("[UI] 新增策略入口未接通 accountId="), account.empty() ? utf8ToAcp("(空)") : account.c_str());
  ui::controls::CPopupConfirmWnd::show(utf8ToAcpString("提示").c_str(), utf8ToAcpString("新增策略功能尚未开放").c_str(), 0, {});
}

// Gives the text last drawn for the cell, or an empty string if that cell has not been painted.
std::string CDockingCTPStrategyWnd::paintedText(int64_t strategyId, int column) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  const auto it = painted_.find({strategyId, column});
  return it == painted_.end() ? std::string() : it->second;
}

// Gives an empty rectangle when the account's header was not drawn in the latest paint.
pui::RECT CDockingCTPStrategyWnd::addButtonRect(const std::string& accountId) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const auto& [id, rect] : addButtons_)
    if (id == accountId) return rect;
  return pui::RECT{};
}

void CDockingCTPStrategyWnd::saveState(Json::Value& state) {
  // The base class writes its part first; this pane then adds its own values under "state".
  CDockingWndZRBase::saveState(state);
  Json::Value& s = state["state"];
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  s["filter"] = platform::os::utf16ToUtf8(rows_.filterText());
  s["strategyClass"] = strategyClass_;
  Json::Value collapsed(Json::arrayValue);
  // Account ids are GBK in memory and JSON holds UTF-8, so they are converted here and back again
  // in loadState().
  for (const std::string& account : rows_.collapsedAccounts())
    collapsed.append(platform::os::utf16ToUtf8(platform::os::gbkToUtf16(account)));
  s["collapsedAccounts"] = std::move(collapsed);
  s["manualOrder"] = rows_.manualOrder();
}

// Takes any state, even an empty or malformed one: a value of the wrong type falls back to its
// default. It loads no strategies itself.
void CDockingCTPStrategyWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  // Looking up a name in a JSON value that is neither an object nor null is an error, hence the
  // isObject() tests before the lookups.
  const Json::Value& s = state.isObject() ? state["state"] : Json::Value::nullSingleton();
  std::u16string filter;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const Json::Value& c = s.isObject() ? s["strategyClass"] : Json::Value::nullSingleton();
    // Only the integer 1 selects the closed class, so a missing value or a 7 gives the active one.
    strategyClass_ = c.isIntegral() && c.asInt() == 1 ? 1 : 0;
    rows_.setManualOrder(s.isObject() ? s["manualOrder"] : Json::Value());
    std::set<std::string> collapsed;
    if (s.isObject() && s["collapsedAccounts"].isArray())
      for (const Json::Value& a : s["collapsedAccounts"])
        if (a.isString() && !a.asString().empty())
          collapsed.insert(platform::os::utf16ToGbk(platform::os::utf8ToUtf16(a.asString())));
    rows_.setCollapsedAccounts(std::move(collapsed));
    if (s.isObject() && s["filter"].isString()) filter = platform::os::utf8ToUtf16(s["filter"].asString());
  }
  // Class values and button ids are the same, so the restored class can mark its button directly.
  if (ui::docking::CPaneHeaderBar* bar = headerBar()) bar->selected = strategyClass_;
  if (filter_.hwnd() != nullptr) pui::SetWindowTextW(filter_.hwnd(), filter.c_str());
  // Called directly, so the filter also takes effect when the edit does not exist yet.
  applyFilterText(filter);
}

pui::LRESULT CDockingCTPStrategyWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first, because the filter edit is placed by the
      // rectangles of the header's buttons.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTableBelowHeader(*this, table_);
      layoutFilterEdit();
      return r;
    }
    case kStrategyLoadResultMessage:
      // A payload is one account's answer; without one the message reports that a load job has
      // ended.
      if (l != 0) onLoadResult(reinterpret_cast<LoadResult*>(l));
      else showRows(false);
      // The counter goes up after the work is done, so whoever waits for it finds the message
      // fully handled.
      ++messagesTaken_;
      return 0;
    case kStrategyAccountInMessage:
    case kStrategyAccountOutMessage: {
      const std::unique_ptr<std::string> id(reinterpret_cast<std::string*>(l));
      if (id && !id->empty()) {
        if (m == kStrategyAccountOutMessage)
          onAccountLoggedOut(*id);
        else if (strategyClass_ == 1)
          queryAccountStrategies(*id, generation_.load());
        else
          startQueryThread();
      }
      ++messagesTaken_;
      return 0;
    }
    case kStrategyListFetchedMessage: {
      const std::unique_ptr<StrategyRef> s(reinterpret_cast<StrategyRef*>(l));
      if (s && *s) {
        {
          const std::lock_guard<std::recursive_mutex> guard(lock_);
          listStrategy(*s);
        }
        showRows(true);
      }
      ++messagesTaken_;
      return 0;
    }
    case kStrategyAnnounceMessage: {
      // A malloc'd "%lld|%s" of the sender's.
      char* text = reinterpret_cast<char*>(l);
      if (text != nullptr) onStrategyAnnounced(w == 1, text);
      // The text comes from malloc, so it goes back through free and not delete; the handler has
      // copied what it needs.
      std::free(text);
      ++messagesTaken_;
      return 0;
    }
    case kStrategyChangedMessage: {
      // A malloc'd copy of the main frame's notice text.
      char* text = reinterpret_cast<char*>(l);
      if (text != nullptr) onStrategyChanged(text);
      std::free(text);
      ++messagesTaken_;
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

// Registers the pane type and, for the messages that carry heap data, how to release a payload
// that no window procedure took. Each releaser has to match the way its sender allocated: delete
// with the exact type for objects made by new, free for malloc'd text. A new message with a
// payload needs an entry here too.
void registerStrategyListPaneType() {
  ui::docking::registerPaneType(kStrategyListPaneType, [] { return new CDockingCTPStrategyWnd; }, true, false);
  pui::SetPostedPayloadReleaser(kStrategyLoadResultMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<CDockingCTPStrategyWnd::LoadResult*>(l);
  });
  for (const pui::UINT m : {kStrategyAccountInMessage, kStrategyAccountOutMessage})
    pui::SetPostedPayloadReleaser(m, [](pui::WPARAM, pui::LPARAM l) { delete reinterpret_cast<std::string*>(l); });
  pui::SetPostedPayloadReleaser(kStrategyChangedMessage, [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
  pui::SetPostedPayloadReleaser(kStrategyListFetchedMessage, [](pui::WPARAM, pui::LPARAM l) {
    delete reinterpret_cast<StrategyRef*>(l);
  });
  pui::SetPostedPayloadReleaser(kStrategyAnnounceMessage,
                                [](pui::WPARAM, pui::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
}

}  // namespace panes::trading
