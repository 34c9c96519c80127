/*
 * Binds a pane to one strategy, asks the proxy for its leg order history and shows the answer in a
 * table. The answer is filtered into rows_ under lock_ on the stream thread, then a posted message
 * moves the work to the window's own thread, which sets the row count and column widths. Painting
 * and measuring fetch copies of the rows by number and leave the cell text to strategyHistoryCell.
 * The table itself is touched only from the window side, so lock_ guards just the rows and the
 * bound contract and strategy.
 */
#include "panes/trading/history/strategy_history_pane.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/ui_scale.h"
#include "contract/zr_contract.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/history/strategy_history_cells.h"
#include "platform/os/code_page.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;

namespace {

constexpr pui::UINT kTableId = 3301;

// The entries must stand in the order of StrategyHistoryColumn, because drawing and measuring
// identify a column by its index alone. The array takes its size from the enum, so a column added
// there without an entry here would get a null title and key. Only the remark column is given a
// width of its own, 400; the others pass 0.
std::vector<ui::controls::TableColumn*> historyColumns() {
  const struct {
    const char* title;
    const char* key;
    int32_t align;
  } columns[kStrategyHistoryColumnCount] = {
      {"序号", "sequence", 1},          {"时间         ", "time", 1},       {"批  ", "batch", 1},
      {"合约        ", "contract", 1},  {"操作   ", "operation", 1},      {"    报单价格", "orderPrice", -1},
      {"  手数  ", "lots", 0},          {"       金额", "amount", -1},     {"       费用", "fee", -1},
      {"类型     ", "type", 1},         {"状态    ", "status", 1},        {"      备注    ", "remark", 1},
  };
  std::vector<ui::controls::TableColumn*> out;
  for (int i = 0; i < kStrategyHistoryColumnCount; ++i)
    out.push_back(ui::controls::makeTableColumn(utf8ToAcpString(columns[i].title).c_str(), columns[i].key, 0,
                                                columns[i].align, i == kHistRemark ? 400.0f : 0.0f));
  return out;
}

}  // namespace

CDockingCTPStrategyOrderHistoryWnd::CDockingCTPStrategyOrderHistoryWnd() { setPaneType(kStrategyHistoryPaneType); }

CDockingCTPStrategyOrderHistoryWnd::~CDockingCTPStrategyOrderHistoryWnd() = default;

// Returning -1 makes window creation fail, both when the base refuses and when the table can't be
// created.
int CDockingCTPStrategyOrderHistoryWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  if (!createTableBelowHeader(*this, table_, kTableId, this,
                              makeColumnLayoutBinding("strategyOrders", "default", "columns-v1"), historyColumns()))
    return -1;
  // Every time reads whole in the column's default width, at any scale; a width the user set stays.
  table_.holdTextByDefault(kHistTime, table_.measureText("2025-02-02 02:02:02"));
  placeTableBelowHeader(*this, table_, false);
  return 0;
}

// An empty strategy clears the binding and stops there: the title stays, nothing is asked, and
// onHistory then ignores answers. Otherwise the title and the query follow once the lock is
// released, because onHistory takes the same non-recursive mutex.
void CDockingCTPStrategyOrderHistoryWnd::bindStrategy(const tillerbay::ZRContract* contract,
                                                      const std::shared_ptr<FutureStrategy>& strategy) {
  // Keeps the copy alive for use outside the lock, even if another bind replaces strategy_
  // meanwhile.
  std::shared_ptr<FutureStrategy> bound;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    contract_.reset(contract != nullptr ? contract->clone() : nullptr);
    strategy_ = strategy ? std::make_shared<FutureStrategy>(*strategy) : nullptr;
    bound = strategy_;
  }
  if (!bound) return;
  char title[256];
  // Built in GBK throughout, since the strategy name is used as stored, and converted to UTF-16 as
  // a whole. A strategy with sequence 3 gets a title ending in "策略[3]".
  std::snprintf(title, sizeof title, "%s-%s-%s[%d]", utf8ToAcp("历史成交"),
                fieldText(bound->strategy_name, sizeof bound->strategy_name).c_str(), utf8ToAcp("策略"), bound->sequence);
  setTitle(platform::os::gbkToUtf16(title));
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The listener is set before the query so that a quick answer can't be missed. The window handle
  // is its key, so the window has to exist by the time a strategy is bound.
  proxy->setLegOrderHistoryListener(reinterpret_cast<TypedSub::Key>(hwnd()),
                                    [this](const std::vector<StrategyHistoryLegOrder>& orders) { onHistory(orders); });
  proxy->queryLegOrderHistory(bound->user_id, bound->account_id, bound->id);
}

// Replaces the rows whole instead of appending, so asking again creates no duplicates. A history
// without filled orders leaves the list empty, and the message is still posted so that the table
// follows.
void CDockingCTPStrategyOrderHistoryWnd::onHistory(const std::vector<StrategyHistoryLegOrder>& orders) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Every listener hears every answer: only the bound strategy's filled leg orders are kept.
    if (!strategy_) return;
    rows_.clear();
    // The order of the answer is kept, and the row numbers follow from it. An order of the bound
    // strategy with trade_volume 0 is dropped.
    for (const StrategyHistoryLegOrder& o : orders)
      if (o.strategy_id == strategy_->id && o.trade_volume > 0) rows_.push_back(o);
  }
  const pui::HWND window = hwnd();
  // Posted, not sent, so the stream thread never waits for the window. The message carries no
  // data: its handler reads the rows afresh, so with several in the queue each shows the latest
  // state.
  if (window != nullptr && pui::IsWindow(window)) pui::PostMessage(window, kStrategyHistoryMessage, 0, 0);
}

// Returns a copy so that callers can loop and measure text without holding the lock against the
// stream thread.
std::vector<StrategyHistoryLegOrder> CDockingCTPStrategyOrderHistoryWnd::rows() {
  const std::lock_guard<std::mutex> guard(lock_);
  return rows_;
}

// Rows count from 1: with three rows, row 1 reads index 0, while 0 and 4 return false and leave
// `out` untouched.
bool CDockingCTPStrategyOrderHistoryWnd::rowAt(int32_t row, StrategyHistoryLegOrder& out) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) return false;
  out = rows_[static_cast<std::size_t>(row) - 1];
  return true;
}

void CDockingCTPStrategyOrderHistoryWnd::redraw() {
  table_.refresh();
  CDockingWndZRBase::redraw();
}

void CDockingCTPStrategyOrderHistoryWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row,
                                                     int32_t column, const RECT& cell, int32_t align) {
  StrategyHistoryLegOrder order;
  // The rows may have shrunk on the stream thread since the table last got its row count; such a
  // row is left blank.
  if (!rowAt(row, order)) return;
  const std::string text = strategyHistoryCell(order, row, column);
  if (!text.empty()) drawTableCellText(dc, table_, cell, align, text, pui::RGB(255, 255, 255));
}

// The number and time columns are measured from sample text, and most others are a flat 100.
// Batch, contract and remark grow with their widest cell but never go below 100: a widest text of
// 60 gives 100, one of 140 gives 140.
int32_t CDockingCTPStrategyOrderHistoryWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) {
  if (column == kHistSequence) return table_.measureText("000");
  if (column == kHistTime) return table_.measureText("2025-02-02 02:02:02");
  if (column != kHistBatch && column != kHistContract && column != kHistRemark) return 100;
  int32_t widest = 100;
  const std::vector<StrategyHistoryLegOrder> copy = rows();
  for (std::size_t i = 0; i < copy.size(); ++i)
    widest = std::max(widest, table_.measureText(strategyHistoryCell(copy[i], static_cast<int32_t>(i + 1), column).c_str()));
  return widest;
}

pui::LRESULT CDockingCTPStrategyOrderHistoryWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Stands before the switch so that it covers every message, including the measuring and layout
  // done below.
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base handles the new size first; the table is then placed below the header.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTableBelowHeader(*this, table_, false);
      return r;
    }
    case kStrategyHistoryMessage: {
      // One snapshot serves both the row count and the measuring, so the two agree even if another
      // answer arrives meanwhile.
      const std::vector<StrategyHistoryLegOrder> shown = rows();
      const auto n = static_cast<int32_t>(shown.size());
      // The contracts ("name-code") read whole while the widths are not the user's.
      int32_t widestContract = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string contract = strategyHistoryCell(shown[i], static_cast<int32_t>(i + 1), kHistContract);
        widestContract = std::max(widestContract, table_.measureText(contract.c_str()));
      }
      const bool widened = table_.holdTextByDefault(kHistContract, widestContract);
      // Row count and layout are touched only when the number of rows or the contract column
      // changed. A layout is skipped while the user is dragging in the table.
      if (n != table_.rowCount || widened) {
        table_.setRowCount(n);
        if (!table_.dragStarted) table_.recalcLayout();
      }
      // Needed even when the count is unchanged, because five new rows may have replaced five old
      // ones.
      table_.refresh();
      pui::InvalidateRect(hwnd(), nullptr, true);
      // Raised last, so whoever sees the count move finds the table already updated.
      ++historiesShown_;
      return 0;
    }
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerStrategyHistoryPaneType() {
  ui::docking::registerPaneType(kStrategyHistoryPaneType, [] { return new CDockingCTPStrategyOrderHistoryWnd; }, true, false);
}

}  // namespace panes::trading
