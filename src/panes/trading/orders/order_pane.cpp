/*
 * Lists the accounts' orders, filtered by tab and account, and cancels an order on a double click.
 * Pushes are merged into store_ under lock_, and the end of a batch posts kOrderBatchMessage; the
 * window then runs showRows, which rebuilds the display rows and fits the table to them. Drawing
 * and clicks copy a row out of the store under the same lock, as the rows can change between any
 * two calls. A cancel goes ahead when the double-clicked order is the one onCellClick remembered,
 * and a refusal is reported by a notice naming the order.
 */
#include "panes/trading/orders/order_pane.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "core/byte_fields.h"
#include "contract/order_texts.h"
#include "core/code_page.h"
#include "panes/trading/common/account_contract.h"
#include "panes/trading/common/command_answer_job.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/orders/order_cells.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_subscriptions_applied.h"
#include "ui/controls/popups/account_select_wnd.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_accounts.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

constexpr pui::UINT kTableId = 1601;

// The entries stand in the order of OrderColumn, because the loop index serves as both table
// position and column number; a new column must go into the same place in both. The account column
// is measured from the pane, the remark column starts at 400, and both keep that width as their
// default.
std::vector<ui::controls::TableColumn*> orderColumns(pui::HWND pane) {
  const struct {
    const char* title;
    const char* key;
    int32_t align;
  } columns[kOrderColumnCount] = {
      {"账户          ", "account", 1},        {"序号", "sequence", 1},
      {"报单时间           ", "orderTime", 1}, {"合约名称       ", "contractName", 1},
      {"  买卖  ", "direction", 0},            {"  开平  ", "offset", 0},
      {"报单状态    ", "orderStatus", 1},      {"    报单价格", "orderPrice", -1},
      {"报单数量", "orderVolume", 0},          {"成交数量", "filledVolume", 0},
      {"剩余数量", "remainingVolume", 0},      {"报单编号", "orderId", 1},
      {"备注    ", "remark", 1},
  };
  std::vector<ui::controls::TableColumn*> out;
  for (int i = 0; i < kOrderColumnCount; ++i) {
    float width = 0;
    if (i == kOrderAccount) width = static_cast<float>(ui::docking::measureAccountFilterWidth(pane));
    if (i == kOrderRemark) width = 400;
    auto* c = ui::controls::makeTableColumn(utf8ToAcpString(columns[i].title).c_str(), columns[i].key, width,
                                            columns[i].align);
    if (width > 0) c->defaultWidth = width;
    out.push_back(c);
  }
  return out;
}

// The widest status text the column shows, in the table's font ("部分成交还在队列中").
int32_t widestStatusWidth(const ui::controls::ZRTableScrollViewWnd& table) {
  int32_t widest = 0;
  for (uint32_t code = 1; code <= 7; ++code)
    widest = std::max(widest, table.measureText(tillerbay::orderStatusCodeText(code)));
  return widest;
}

}  // namespace

CDockingCTPOrderWnd::CDockingCTPOrderWnd() { setPaneType(kOrderPaneType); }

// The base's window destruction removed the window's listeners before this runs.
CDockingCTPOrderWnd::~CDockingCTPOrderWnd() = default;

// The table must exist before its columns can be measured and widened, and the base window before
// either. Returning -1 makes window creation fail.
int CDockingCTPOrderWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  if (!createTableBelowHeader(*this, table_, kTableId, this, makeColumnLayoutBinding("orders", "default", "columns-v1"),
                              orderColumns(hwnd())))
    return -1;
  // Every status and the whole order time ("2025-02-02 02:02:02") read whole in their columns' default
  // widths, at any scale; a width the user set stays.
  bool widened = false;
  // A text of 100 px at scale 1 needs 120 with the margin: a column of 90 grows to 120, one of 150
  // stays. The default width is raised even when the user has set widths, while the current width
  // is then left as it is.
  const auto wholeIn = [&](ui::controls::TableColumn* column, int32_t textWidth) {
    const float whole = static_cast<float>(textWidth + scaledPx(20));
    column->defaultWidth = std::max(column->defaultWidth, whole);
    if (!table_.widthsCustomised && column->width < whole) {
      column->width = whole;
      widened = true;
    }
  };
  wholeIn(table_.columns[kOrderStatus], widestStatusWidth(table_));
  wholeIn(table_.columns[kOrderTime], table_.measureText("2025-02-02 02:02:02"));
  if (widened) table_.recalcLayout();
  buildHeader();
  return 0;
}

// The account field appears from two logged-in accounts on and takes button 0, which moves the
// tabs up by one: tab 2 is button 2 without the field and button 3 with it. onHeaderButton undoes
// this shift and relies on accountField_ matching the bar last built.
void CDockingCTPOrderWnd::buildHeader() {
  accountField_ = ui::docking::loggedInAccountIds().size() >= 2;
  std::vector<std::string> texts;
  if (accountField_) texts.push_back(accountFilterLabel());
  for (const char* t : {"全部", "已成交", "未成交"}) texts.emplace_back(t);
  buildHeaderBar(texts, tab_ + (accountField_ ? 1 : 0), false, 0);
}

// The listeners are registered under the window handle, not the object's address, so whatever
// removes them must use that handle. The order listener is in place before the snapshots are asked
// for, so their answers find it.
void CDockingCTPOrderWnd::subscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const auto key = reinterpret_cast<TypedSub::Key>(hwnd());
  proxy->setOrderListener(key, [this](const QKOrderUpdate& u) { onOrderPush(u); });
  requestSnapshots();
  const pui::HWND window = hwnd();
  proxy->listeners().setSlot(key, kSlotAccountList, [this, window](const void* record) {
    const auto* u = static_cast<const QKAccountListUpdate*>(record);
    if (u == nullptr) return;
    const std::string account(u->accountId, strnlen(u->accountId, sizeof u->accountId));
    // A login asks for that account's orders, which then arrive as ordinary pushes. A logout drops
    // the account's orders from the store at once and leaves the rows on screen to the posted
    // message.
    if (u->kind == 1) {
      if (QKClientProxy* p = clientProxy()) p->requestOrderSnapshot(account.c_str());
    } else if (u->kind == 2) {
      {
        // The inner block ends the lock before the message is posted, so the UI thread need not
        // wait for it when it starts on showRows.
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        store_.removeAccount(account);
      }
      // The handler rebuilds the shown rows and repaints on the UI thread.
      if (pui::IsWindow(window)) pui::PostMessage(window, kOrderBatchMessage, 0, 0);
    }
  });
}

// As the position pane's: the asks wait until the back end has applied the order subscription.
void CDockingCTPOrderWnd::requestSnapshots() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  std::vector<std::string> accounts = proxy->loggedInAccounts();
  std::sort(accounts.begin(), accounts.end());
  // The ask may run later, so the sorted account list is captured by value; a reference to the
  // local would be dangling by then.
  afterStreamSubscriptionsApplied(proxy->streamTransport(), [proxy, accounts] {
    for (const std::string& id : accounts) proxy->requestOrderSnapshot(id.c_str());
  });
}

// A push that does not end a batch changes the store but posts nothing. If merge reports the end
// at the last of 50 records, the rows are rebuilt once instead of 50 times.
void CDockingCTPOrderWnd::onOrderPush(const QKOrderUpdate& update) {
  bool batchEnd = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    batchEnd = store_.merge(update);
  }
  const pui::HWND window = hwnd();
  if (batchEnd && window != nullptr && pui::IsWindow(window)) pui::PostMessage(window, kOrderBatchMessage, 0, 0);
}

// Rebuilds the display rows for the current tab and account filter, then fits the columns and the
// row count to them. Everything that changes the tab, the filter or the orders has to end here,
// since drawing reads the display rows and not the merged orders.
void CDockingCTPOrderWnd::showRows() {
  int32_t n = 0;
  int32_t widestId = 0;
  std::vector<OrderDisplayRow> shown;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    store_.rebuild(tab_, accountFilter());
    n = static_cast<int32_t>(store_.display().size());
    // The exchange's order numbers are shown whole: two orders never look like one.
    for (const OrderDisplayRow& r : store_.display())
      widestId = std::max(widestId, table_.measureText(fieldText(r.order.OrderSysID, sizeof r.order.OrderSysID).c_str()));
    // The copy is made under the same lock as the count, so both describe one state. The contract
    // lookups below then work on the copy without holding up pushes.
    shown = store_.display();
  }
  int32_t widestName = 0;
  for (const OrderDisplayRow& r : shown) widestName = std::max(widestName, table_.measureText(lookUpOrderContract(r).name.c_str()));
  bool widened = table_.hwnd() != nullptr && table_.widenColumnFor(kOrderSysId, widestId);
  // An option's name ("螺纹2702-购") reads whole; a width the user set stays.
  if (table_.hwnd() != nullptr && widestName > 0) widened = table_.holdTextByDefault(kOrderContractName, widestName) || widened;
  if (table_.hwnd() != nullptr && (n != table_.rowCount || widened)) {
    table_.setRowCount(n);
    // While the user drags or resizes a column the layout is left alone, so that it does not move
    // under the mouse.
    if (!table_.dragStarted && table_.resizeBoundary < 0) table_.recalcLayout();
  }
  table_.refresh();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// Returns a copy, as a reference into the store would outlast the lock and could change during a
// push.
std::vector<OrderDisplayRow> CDockingCTPOrderWnd::displayRows() {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  return store_.display();
}

// With the account field shown, button 0 opens the picker and buttons 1 to 3 are tabs 0 to 2;
// without it, the button number is the tab.
void CDockingCTPOrderWnd::onHeaderButton(int buttonId) {
  if (accountField_ && buttonId == 0) {
    // The account field is no tab, so the highlight goes back to the current tab's button before
    // the picker opens.
    if (ui::docking::CPaneHeaderBar* bar = headerBar()) bar->selected = tab_ + 1;
    openAccountPicker();
    return;
  }
  const int tab = accountField_ ? buttonId - 1 : buttonId;
  if (tab < kOrderTabAll || tab > kOrderTabUnfilled) return;
  tab_ = tab;
  showRows();
}

void CDockingCTPOrderWnd::openAccountPicker() {
  ui::docking::CPaneHeaderBar* bar = headerBar();
  if (bar == nullptr || bar->buttons().empty()) return;
  const pui::RECT field = bar->buttons().front()->rect;
  pui::POINT at{field.left, field.bottom + 2};
  pui::ClientToScreen(hwnd(), &at);
  // The picker can outlive the pane, so the callback holds a PaneRef and resolves it at the moment
  // of choice; if that gives null, the choice is dropped.
  const ui::docking::PaneRef ref = getPaneRef();
  ui::controls::CPopupAccountSelectWnd::show(at, accountFilter().c_str(), [ref](const char* accountId) {
    if (auto* pane = ref.resolve()) pane->applyAccountFilter(accountId);
  }, true);
}

void CDockingCTPOrderWnd::onAccountFilterChanged() {
  // The header comes first because its account field carries the filter's label, and the number of
  // logged-in accounts may have changed as well.
  buildHeader();
  showRows();
}

void CDockingCTPOrderWnd::onDataChanged() {
  onAccountFilterChanged();
  setDirty();
}

// The row is copied under the lock and drawn after it is released. The table may still ask for a
// row that a rebuild has just removed; such a cell is left blank. The row number doubles as the
// sequence number.
void CDockingCTPOrderWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column,
                                      const RECT& cell, int32_t align) {
  if (row < 1) return;
  OrderDisplayRow copy;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!store_.displayRow(static_cast<std::size_t>(row - 1), copy)) return;
  }
  const OrderCell shown = orderCell(copy, row, column);
  drawTableCellText(dc, table_, cell, align, shown.text, shown.colour);
}

namespace {

// "<account> <contract> 报单编号[...] ref[...]": how a notice names an order.
std::string orderNamed(const OrderDisplayRow& row) {
  const std::string ref = fieldText(row.order.OrderRef, sizeof row.order.OrderRef);
  const std::string code = fieldText(row.order.InstrumentID, sizeof row.order.InstrumentID);
  const std::string sysId = fieldText(row.order.OrderSysID, sizeof row.order.OrderSysID);
  return row.accountId + " " + code + (sysId.empty() ? "" : " 报单编号[" + sysId + "]") + " ref[" + ref + "]";
}

}  // namespace

// Remembers which order was pressed by its key, not its row number, for onCellDoubleClick to
// compare with. Both fields are cleared first, so a click that hits no order leaves nothing
// remembered from an earlier one.
void CDockingCTPOrderWnd::onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  pressedOrder_.clear();
  pressedNamed_.clear();
  OrderDisplayRow copy;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  if (row >= 1 && store_.displayRow(static_cast<std::size_t>(row - 1), copy)) {
    pressedOrder_ = orderRowKey(copy.order);
    pressedNamed_ = orderNamed(copy);
  }
}

void CDockingCTPOrderWnd::onEmptyClick(ui::controls::ZRTableScrollViewWnd*) {
  pressedOrder_.clear();
  pressedNamed_.clear();
}

// Say order A is pressed in row 1 and a new order then moves it to row 2: the second click finds
// the new order in row 1, the keys differ, and the trader gets a notice instead of a cancel.
void CDockingCTPOrderWnd::onCellDoubleClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  if (row < 1) return;
  OrderDisplayRow copy;
  bool listed = false;
  {
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    listed = store_.displayRow(static_cast<std::size_t>(row - 1), copy);
  }
  // Neither click hit an order, so there is nothing to cancel or to name.
  if (!listed && pressedOrder_.empty()) return;
  // The rows moved between the two clicks (an order came, a status changed): the row under the
  // second click holds another order than the one pressed (whether it still works or not), or none.
  // Nothing is cancelled, as neither is surely the one the trader meant, and they are told so,
  // naming the order they pressed.
  if (!listed || orderRowKey(copy.order) != pressedOrder_) {
    // If nothing was remembered, the test above has made sure that the row under the second click
    // is listed, so copy holds an order to name.
    const std::string pressed = pressedOrder_.empty() ? orderNamed(copy) : pressedNamed_;
    notifyRefusalOf(("未撤单 " + pressed).c_str(), -1,
                    "双击时委托列表已变动, 第二下点中的不是第一下按住的委托; 请再次双击要撤的委托");
    return;
  }
  QKClientProxy* proxy = clientProxy();
  // The status is read from the copy just taken, so an order that can no longer be cancelled sends
  // no command.
  if (proxy == nullptr || !orderCancellable(copy.order.status)) return;
  const std::string ref = fieldText(copy.order.OrderRef, sizeof copy.order.OrderRef);
  const std::string code = fieldText(copy.order.InstrumentID, sizeof copy.order.InstrumentID);
  const std::string exchange = fieldText(copy.order.ExchangeID, sizeof copy.order.ExchangeID);
  const std::string named = orderNamed(copy);
  // A refusal names the order: "撤单未成 <account> <contract> 报单编号[...] ref[...]: why".
  const std::string subject = "撤单未成 " + named;
  awaitCommandAnswer(this, proxy->cancelOrder(ref.c_str(), code.c_str(), exchange.c_str(), copy.accountId.c_str()), 301,
                     subject);
}

// Measures the texts of the rows now displayed, on a copy, so the lock is not held while
// measuring. A column measured by content gets at least 100, even with no rows; the time, status
// and sequence columns use fixed samples, as their longest text is known beforehand.
int32_t CDockingCTPOrderWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  const std::vector<OrderDisplayRow> rows = displayRows();
  const auto widest = [&](auto textOf) {
    int32_t w = 100;
    for (const OrderDisplayRow& r : rows) w = std::max(w, table_.measureText(textOf(r).c_str()));
    return w;
  };
  switch (column) {
    case kOrderAccount: return widest([](const OrderDisplayRow& r) { return accountCellText(r.accountId); });
    case kOrderSequence: return table_.measureText("000");
    case kOrderTime: return table_.measureText("2025-02-02 02:02:02");
    case kOrderStatus: return widestStatusWidth(table_);
    case kOrderContractName: return widest([](const OrderDisplayRow& r) { return lookUpOrderContract(r).name; });
    case kOrderSysId:
      return widest([](const OrderDisplayRow& r) { return fieldText(r.order.OrderSysID, sizeof r.order.OrderSysID); });
    case kOrderRemark:
      return widest([](const OrderDisplayRow& r) { return fieldText(r.order.StatusMsg, sizeof r.order.StatusMsg); });
    default: return 100;
  }
}

pui::LRESULT CDockingCTPOrderWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base handles the new size first, and the table is then placed below the header within
      // it.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTableBelowHeader(*this, table_);
      return r;
    }
    // Sent after a batch of pushes and after a logout. It carries no payload: showRows reads the
    // store itself, so several messages in the queue do no harm beyond repeated work.
    case kOrderBatchMessage:
      showRows();
      ++batchesShown_;
      return 0;
    // The snapshots are asked for again here, since asks made before the account's worker was
    // ready may have gone unanswered.
    case kAccountWorkerReadyMessage:
      requestSnapshots();
      return 0;
    case kCommandRefusedMessage:
      showCommandRefusal(l);
      return 0;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerOrderPaneType() {
  ui::docking::registerPaneType(kOrderPaneType, [] { return new CDockingCTPOrderWnd; }, true, false);
}

}  // namespace panes::trading
