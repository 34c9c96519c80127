/*
 * Runs a pane with two child tables, one for each tab, and carries records from the push slots to
 * the drawn cells. A push is merged into lists_ under lock_, marks the owners stale and asks for a
 * frame; redraw then looks up the owners, adjusts the row counts and refreshes the tables. The
 * tables call back for cell texts and column widths, and those callbacks take lock_ again to read
 * the lists. The toolbar is painted by the pane itself, and its rectangles, stored while painting,
 * serve the later mouse clicks.
 */
#include "panes/trading/combinations/comb_manager_pane.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "panes/trading/combinations/comb_cells.h"
#include "panes/trading/common/column_specs.h"
#include "panes/trading/common/pane_metrics.h"
#include "panes/trading/common/table_below_header.h"
#include "panes/trading/common/table_cell_text.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/stream_subscriptions_applied.h"
#include "ui/controls/popups/num_select_popup.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kPositionsTableId = 3701, kActionsTableId = 3702;
constexpr pui::COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080;
constexpr pui::COLORREF kDisabledFill = 0x313131;

// The strategy column starts 400 wide and shows a sort mark; the rows stay in arrival order.
std::vector<ui::controls::TableColumn*> makeColumns(const ColumnSpec* specs, int count, int strategy, bool stretch) {
  std::vector<ui::controls::TableColumn*> out = makeSpecColumns(specs, count);
  // `strategy` indexes the vector unchecked, so it must be below `count`; the positions table
  // passes 3 with a count of 10.
  ui::controls::TableColumn* c = out[static_cast<std::size_t>(strategy)];
  c->width = 400;
  c->defaultWidth = 400;
  c->sortable = 1;
  c->stretch = stretch;
  return out;
}

std::vector<ui::controls::TableColumn*> positionColumns() {
  // The entries must follow the order of CombPositionColumn, because the table's column number
  // goes unchanged to combPositionCell. An entry too many fails to compile, but a missing one
  // would leave an empty spec at the end.
  static const ColumnSpec specs[kCombPosColumnCount] = {
      {"序号", "sequence", 1},          {"报单时间           ", "orderTime", 1}, {"组合编号    ", "combinationId", 1},
      {"策略", "strategy", 1},          {"组合类型", "combinationType", 0},       {"数量", "quantity", 0},
      {"合约1      ", "contract1", 1}, {"买卖    ", "direction1", 0},           {"合约2      ", "contract2", 1},
      {"买卖    ", "direction2", 0}};
  return makeColumns(specs, kCombPosColumnCount, kCombPosStrategy, true);
}

std::vector<ui::controls::TableColumn*> actionColumns() {
  // The same rule ties these entries to CombActionColumn and combActionCell; moving one without
  // its enumerator would put a caption over another column's values.
  static const ColumnSpec specs[kCombActColumnCount] = {
      {"序号", "sequence", 1},           {"组合类型", "combinationType", 0},      {"策略", "strategy", 1},
      {"组合方法", "combinationMethod", 0}, {"报单数量", "orderVolume", 0},       {"合约1      ", "contract1", 1},
      {"买卖    ", "direction1", 0},     {"合约2      ", "contract2", 1},         {"买卖    ", "direction2", 0},
      {"本地报单编号    ", "localOrderId", 1}, {"报单编号    ", "orderId", 1},  {"组合编号    ", "combinationId", 1},
      {"日期    ", "date", 1},           {"报单状态    ", "orderStatus", 1}};
  return makeColumns(specs, kCombActColumnCount, kCombActStrategy, false);
}

// The toolbar rectangles are empty until tab 0 is first painted, and an empty rectangle is never
// hit.
bool inside(const pui::RECT& r, pui::POINT p) { return !pui::IsRectEmpty(r) && pui::PtInRect(r, p); }

// Leaves the table alone while a drag or a column resize is under way, so the layout does not
// change under the mouse. The count is compared again on each redraw, so a skipped change is
// picked up by the first redraw after the drag ends. Until then rowCount may differ from the list,
// which drawCellGdi allows for.
void applyRowCount(ui::controls::ZRTableScrollViewWnd& table, std::size_t rows) {
  const auto n = static_cast<int32_t>(rows);
  if (table.hwnd() == nullptr || n == table.rowCount || table.dragStarted || table.resizeBoundary >= 0) return;
  table.setRowCount(n);
  table.recalcLayout();
}

}  // namespace

CDockingCTPStockOptionCombManagerWnd::CDockingCTPStockOptionCombManagerWnd() { setPaneType(kCombManagerPaneType); }

CDockingCTPStockOptionCombManagerWnd::~CDockingCTPStockOptionCombManagerWnd() {
  QKClientProxy* proxy = clientProxy();
  // The slots capture `this`, so they must be gone before the object is. After unsubscribe has
  // run, listening_ is false and this is skipped.
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
}

int CDockingCTPStockOptionCombManagerWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  // Clipping the children keeps the pane's own painting from drawing over the two tables.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  // Returning -1 from WM_CREATE makes window creation fail, so the pane never runs with one table
  // missing. If the positions table fails, the actions table is not tried.
  if (!createTableBelowHeader(*this, positions_, kPositionsTableId, this,
                              makeColumnLayoutBinding("positions", "default", "columns-v1"), positionColumns()) ||
      !createTableBelowHeader(*this, actions_, kActionsTableId, this,
                              makeColumnLayoutBinding("actions", "default", "columns-v1"), actionColumns()))
    return -1;
  buildHeaderBar({"已组合", "组合回报"}, 0, true, 0);
  placeTables();
  return 0;
}

void CDockingCTPStockOptionCombManagerWnd::placeTables() {
  const UiScaleScope scale(hwnd());
  // The positions table starts two header heights down, leaving the second row for the toolbar
  // that paintGdi draws. The actions tab has no toolbar, so its table starts right below the
  // header.
  placeTableBelowHeaderRows(*this, positions_, 2);
  placeTableBelowHeaderRows(*this, actions_, 1);
  // Both tables are placed on each call but one is shown, so a tab switch needs no further sizing.
  // The handle checks cover a call made before the table windows exist.
  if (positions_.hwnd() != nullptr) pui::ShowWindow(positions_.hwnd(), tab_ == 0 ? pui::SW_SHOW : pui::SW_HIDE);
  if (actions_.hwnd() != nullptr) pui::ShowWindow(actions_.hwnd(), tab_ == 1 ? pui::SW_SHOW : pui::SW_HIDE);
}

void CDockingCTPStockOptionCombManagerWnd::subscribe() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // The pane's address is the key of all three slots, which lets a single unsubscribeAll remove
  // them together.
  const auto key = reinterpret_cast<TypedSub::Key>(this);
  proxy->listeners().setSlot(key, kSlotCombPositions, [this](const void* record) {
    if (record != nullptr) onPositionPush(*static_cast<const QKCombPositionUpdate*>(record));
  });
  proxy->listeners().setSlot(key, kSlotCombActions, [this](const void* record) {
    if (record != nullptr) onActionPush(*static_cast<const QKCombAction*>(record));
  });
  // A strategy's combination records may reach the front end after the rows they own.
  proxy->listeners().setSlot(key, kSlotStrategyUpdate, [this](const void*) {
    bool missing = false;
    {
      // The lock covers just the check, and setDirty runs after it is released. When every row
      // already has its owner, a strategy update causes no lookup and no frame.
      const std::lock_guard<std::mutex> guard(lock_);
      missing = lists_.ownerMissing();
    }
    if (!missing) return;
    // The flag is set before the frame is requested, so the redraw that follows finds it.
    ownersStale_.store(true);
    setDirty();
  });
  listening_ = true;
  // The snapshot comes as pushes: when this pane is the first to take them, they reach the front end
  // only once the back end has applied the subscription the slots above asked for.
  afterStreamSubscriptionsApplied(proxy->streamTransport(), [proxy, accounts = proxy->loggedInAccounts()] {
    for (const std::string& account : accounts) proxy->requestCombPositionSnapshot(account.c_str());
  });
}

void CDockingCTPStockOptionCombManagerWnd::unsubscribe() {
  QKClientProxy* proxy = clientProxy();
  // The slots are removed before the lists are cleared; in the reverse order a push arriving in
  // between could put rows back.
  if (proxy != nullptr && listening_) proxy->listeners().unsubscribeAll(reinterpret_cast<TypedSub::Key>(this));
  listening_ = false;
  const std::lock_guard<std::mutex> guard(lock_);
  lists_.clear();
}

bool CDockingCTPStockOptionCombManagerWnd::mayClose() {
  const std::lock_guard<std::mutex> guard(lock_);  // no push is being stored past this point
  return true;
}

void CDockingCTPStockOptionCombManagerWnd::onPositionPush(const QKCombPositionUpdate& push) {
  bool shown = false;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    shown = lists_.mergePosition(push);
  }
  // Set even when the push is not shown yet, so the redraw after the last push of a snapshot looks
  // up owners for all its rows.
  ownersStale_.store(true);
  // Counted after the merge, so a caller that sees the new count also finds the push in the lists.
  ++pushes_;
  // The pushes of a snapshot before its last are shown with it.
  if (shown) setDirty();
}

void CDockingCTPStockOptionCombManagerWnd::onActionPush(const QKCombAction& action) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    lists_.mergeAction(action);
  }
  ownersStale_.store(true);
  ++pushes_;
  // Unlike position pushes, each action asks for a frame at once.
  setDirty();
}

std::vector<CombPositionRow> CDockingCTPStockOptionCombManagerWnd::positions() {
  const std::lock_guard<std::mutex> guard(lock_);
  // The result is copied while the guard is still held, so the caller can read it without the
  // lock.
  return lists_.positions();
}

std::vector<QKCombAction> CDockingCTPStockOptionCombManagerWnd::actions() {
  const std::lock_guard<std::mutex> guard(lock_);
  return lists_.actions();
}

std::string CDockingCTPStockOptionCombManagerWnd::strategyLabel(bool positionsTable, std::size_t row) {
  // Held until the text is built, because the strategy pointer comes from lists_ and redraw
  // replaces the owners under this same lock. A row past the end gives "".
  const std::lock_guard<std::mutex> guard(lock_);
  if (positionsTable)
    return row < lists_.positions().size() ? combStrategyLabel(lists_.strategyOf(lists_.positions()[row].combTradeId))
                                           : std::string();
  return row < lists_.actions().size() ? combStrategyLabel(lists_.strategyOf(lists_.actions()[row])) : std::string();
}

void CDockingCTPStockOptionCombManagerWnd::resolveOwners() {
  std::vector<std::shared_ptr<const FutureStrategy>> held;
  forEachClientFutureStrategy([&](const FutureStrategy* s) {
    if (s == nullptr || s->combCount <= 0) return;
    // The walk hands out bare pointers, so each strategy is fetched again by id to get a shared
    // pointer that keeps it alive after the walk. One that can no longer be found is skipped.
    if (std::shared_ptr<const FutureStrategy> kept = getClientFutureStrategy(s->id)) held.push_back(std::move(kept));
  });
  const CombOwners owners = combOwnersOf(held);
  // Taken just for the handover, so lock_ is not held while the strategies are walked and pushes
  // can still be stored meanwhile.
  const std::lock_guard<std::mutex> guard(lock_);
  lists_.takeOwners(owners);
}

void CDockingCTPStockOptionCombManagerWnd::redraw() {
  // The flag is cleared before the lookup, not after it: a push that arrives during the lookup
  // sets it again, and the next redraw repeats the work instead of losing the change.
  if (ownersStale_.exchange(false)) resolveOwners();
  {
    // This scope ends before the refresh calls, because drawing a cell takes lock_ and a
    // std::mutex must not be locked twice by one thread.
    const std::lock_guard<std::mutex> guard(lock_);
    applyRowCount(positions_, lists_.positions().size());
    applyRowCount(actions_, lists_.actions().size());
  }
  positions_.refresh();
  actions_.refresh();
  CDockingWndZRBase::redraw();
}

void CDockingCTPStockOptionCombManagerWnd::onHeaderButton(int buttonId) {
  // The button ids double as tab numbers, 0 for positions and 1 for actions; other ids are
  // ignored.
  if (buttonId != 0 && buttonId != 1) return;
  tab_ = buttonId;
  placeTables();
  // Erasing matters when leaving tab 0, since paintGdi draws nothing on tab 1 that would cover the
  // old toolbar.
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPStockOptionCombManagerWnd::chooseQuantity(int quantity) {
  // Negative values become 0; no upper limit is applied here.
  quantity_ = std::max(0, quantity);
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPStockOptionCombManagerWnd::paintGdi(gfx::DC& dc, const pui::RECT& client) {
  const UiScaleScope scale(hwnd());
  if (tab_ != 0) return;
  const int h = ui::docking::headerBarHeight();
  // The toolbar is the second row of header height: with client.top 0 and h 30 it spans 30 to 60,
  // and the white line below fills 31 to 32.
  const pui::RECT row{client.left, client.top + h, client.right, client.top + 2 * h};
  dc.FillRect(row, chart::engine::getCachedSolidBrush(kBlack));
  dc.FillRect(pui::RECT{row.left, row.top + 1, row.right, row.top + 2}, chart::engine::getCachedSolidBrush(kWhite));
  const chart::engine::UiScaleFontSet* fonts = chart::engine::getUIScaleFontSet();
  const gfx::HFONT* font = fonts->slot(chart::engine::Normal);
  const gfx::HGDIOBJ oldFont = font != nullptr ? dc.SelectObject(*font) : gfx::HGDIOBJ{};
  dc.SetBkMode(gfx::TRANSPARENT);
  const int inset = scaledPx(5);
  const int top = row.top + inset, bottom = row.bottom - inset;
  const unsigned centred = gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOCLIP;
  dc.SetTextColor(kWhite);
  // The left edge stays at 50 pixels while widths follow the scale. If scaledPx(50) is 75 and
  // scaledPx(150) is 225, the label spans 50 to 125 and the quantity box 125 to 275.
  pui::RECT label{50, row.top, 50 + scaledPx(50), row.bottom};
  dc.DrawTextA(utf8ToAcp("数量:"), -1, &label, gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOCLIP);

  // Stored for onLButtonDown as well as for the hover fill, so the clickable area matches what was
  // last painted.
  quantityBox_ = pui::RECT{50 + scaledPx(50), top, 50 + scaledPx(150), bottom};
  dc.FillRect(quantityBox_, chart::engine::getCachedSolidBrush(inside(quantityBox_, cursor_) ? kGrey : kBlack));
  pui::RECT number = quantityBox_;
  dc.DrawTextA(std::to_string(quantity_).c_str(), -1, &number, centred);

  // No split command exists, so the button is drawn disabled while a combination is selected.
  splitButton_ = pui::RECT{50 + scaledPx(250), top, 50 + scaledPx(350), bottom};
  if (rowSelected()) {
    dc.FillRect(splitButton_, chart::engine::getCachedSolidBrush(kDisabledFill));
    dc.SetTextColor(kGrey);
    pui::RECT caption = splitButton_;
    dc.DrawTextA(utf8ToAcp("解除组合"), -1, &caption, centred);
  }
  // Puts back the font that was selected on entry; nothing is restored when no scaled font was
  // available.
  if (oldFont) dc.SelectObject(oldFont);
}

void CDockingCTPStockOptionCombManagerWnd::onLButtonDown(pui::POINT at) {
  // The rectangles keep their values from the last paint of tab 0, so this test stops them from
  // answering on the other tab.
  if (tab_ != 0) return;
  if (inside(quantityBox_, at)) {
    // A quantity can be picked only while a combination is selected.
    if (!rowSelected()) return;
    pui::POINT corner{quantityBox_.left, quantityBox_.bottom + 1};
    pui::ClientToScreen(hwnd(), &corner);
    // The popup may still answer after the pane has gone. The callback compares the resolved
    // reference with `this` and touches the pane only if they match.
    const ui::docking::PaneRef ref = getPaneRef();
    ui::controls::CPopupNumSelectWnd::show(
        corner,
        [this, ref](int n) {
          if (ref.resolve() == this) chooseQuantity(n);
        },
        quantity_);
    return;
  }
  if (inside(splitButton_, at)) pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingCTPStockOptionCombManagerWnd::onCellClick(ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t) {
  // Table rows count from 1 and list entries from 0, so a click on row 3 reads entry 2; rows below
  // 1 hold no record.
  if (table != &positions_ || row < 1) return;
  int quantity = 0;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto& rows = lists_.positions();
    // The list may have changed since the table was last laid out, so the clicked row is checked
    // against its present size.
    if (static_cast<std::size_t>(row) > rows.size()) return;
    quantity = rows[static_cast<std::size_t>(row - 1)].quantity;
  }
  chooseQuantity(quantity);
}

void CDockingCTPStockOptionCombManagerWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd* table, int32_t row,
                                                       int32_t column, const RECT& cell, int32_t align) {
  CombCell c;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // Row 0 would wrap to a huge index here, but the row test comes first in both branches. A row
    // beyond the list, possible while the table's count lags behind, draws nothing.
    const std::size_t index = static_cast<std::size_t>(row - 1);
    if (table == &positions_ && row >= 1 && index < lists_.positions().size()) {
      const CombPositionRow& r = lists_.positions()[index];
      c = combPositionCell(r, row, column, lists_.strategyOf(r.combTradeId));
    } else if (table == &actions_ && row >= 1 && index < lists_.actions().size()) {
      const QKCombAction& a = lists_.actions()[index];
      c = combActionCell(a, row, column, lists_.strategyOf(a));
    } else {
      return;
    }
  }
  // The cell owns its text, so drawing happens after the lock is released.
  if (!c.text.empty()) drawTableCellText(dc, *table, cell, align, c.text, c.colour);
}

int32_t CDockingCTPStockOptionCombManagerWnd::preferredColumnWidth(ui::controls::ZRTableScrollViewWnd* table, int32_t column) {
  // Column 0 is the sequence number in both tables and gets room for three digits.
  if (column == 0) return table->measureText("000");
  const bool positionsTable = table == &positions_;
  const bool measured =
      positionsTable ? (column == kCombPosOrderTime || column == kCombPosCombinationId || column == kCombPosStrategy ||
                        column == kCombPosContract1 || column == kCombPosContract2)
                     : (column == kCombActStrategy || column == kCombActContract1 || column == kCombActContract2 ||
                        column >= kCombActLocalId);
  if (!measured) return 100;
  std::vector<std::string> texts;
  {
    // Texts are gathered under the lock and measured after it, which keeps the measuring of many
    // rows from holding up pushes.
    const std::lock_guard<std::mutex> guard(lock_);
    if (positionsTable) {
      for (std::size_t i = 0; i < lists_.positions().size(); ++i) {
        const CombPositionRow& r = lists_.positions()[i];
        texts.push_back(combPositionCell(r, static_cast<int32_t>(i + 1), column, lists_.strategyOf(r.combTradeId)).text);
      }
    } else {
      for (std::size_t i = 0; i < lists_.actions().size(); ++i) {
        const QKCombAction& a = lists_.actions()[i];
        texts.push_back(combActionCell(a, static_cast<int32_t>(i + 1), column, lists_.strategyOf(a)).text);
      }
    }
  }
  // 100 is the least width: texts measuring 80 and 140 give 140, and an empty table gives 100.
  int32_t widest = 100;
  for (const std::string& t : texts) widest = std::max(widest, table->measureText(t.c_str()));
  return widest;
}

pui::LRESULT CDockingCTPStockOptionCombManagerWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      // Returns without the base windowProc, since onCreate has already called the base OnCreate
      // itself.
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base handles the new size first, and the tables are then placed within the result.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      placeTables();
      pui::InvalidateRect(hwnd(), nullptr, true);
      return r;
    }
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      break;
    case pui::WM_MOUSEMOVE:
      cursor_ = pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      // Each move repaints so that the quantity box can change its hover fill; the message then
      // goes on to the base like any other.
      pui::InvalidateRect(hwnd(), nullptr, false);
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerCombManagerPaneType() {
  ui::docking::registerPaneType(kCombManagerPaneType, [] { return new CDockingCTPStockOptionCombManagerWnd; }, true, false);
}

}  // namespace panes::trading
