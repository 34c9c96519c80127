/*
 * Shows a snapshot of the client's trigger lines in a child table that calls back for its drawing
 * and clicks. Subscribing, the timer, the change message, the final-lines switch and a finished
 * delete all go through reloadRows, which replaces the rows as a whole, so a row number is good
 * only until the next reload. The columns depend on whether several accounts are logged in, and
 * accountColumn_ has to agree with the columns in the table because columnOf maps table columns to
 * cell kinds by it. Deletes and pane links look the strategy up again by its id when they are
 * needed.
 */
#include "panes/settings/triggerlines/trigger_line_list_pane.h"

#include <algorithm>
#include <memory>

#include "app/command_result_notice.h"
#include "app/logged_in_accounts.h"
#include "app/ui_scale.h"
#include "contract/frontend_account_list.h"
#include "contract/strategy_contract.h"
#include "core/code_page.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::settings {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr pui::UINT kTableId = 3059;
constexpr int kTableFontSlot = 2;

// Returns an empty text when the account list is not there yet, the account is not found or it has
// no name; the cell then falls back to the account id.
std::string accountNameOf(const std::string& accountId) {
  if (accountId.empty() || !tillerbay::frontendAccountList) return {};
  const CTPAccount* account = tillerbay::findAccountById(accountId.c_str());
  if (account == nullptr || account->account_name[0] == '\0') return {};
  const char* utf8 = acpToUtf8(account->account_name);
  return utf8 != nullptr ? utf8 : "";
}

}  // namespace

CDockingTriggerLineListWnd::CDockingTriggerLineListWnd() { setPaneType(kTriggerLineListType); }

// The table is a member and is destroyed after this body, so the pointer back to the pane is
// cleared first and no callback can reach a half-destroyed pane.
CDockingTriggerLineListWnd::~CDockingTriggerLineListWnd() { table_.callback = nullptr; }

std::vector<ui::controls::TableColumn*> triggerLineListColumns(bool withAccount) {
  std::vector<ui::controls::TableColumn*> columns;
  if (withAccount) columns = makeColumns({{"账户          ", "account", 110, 1}});
  // The order has to match the column constants that triggerLineCell switches on. Without the
  // account column every table column is one lower, which columnOf makes up for.
  for (ui::controls::TableColumn* c : makeColumns({{"  策略号", "strategyId", 70, -1},
                                                   {"合约      ", "contract", 80, 1},
                                                   {"    线价", "linePrice", 80, -1},
                                                   {"动作  ", "action", 50, 0},
                                                   {"    手数", "lots", 60, -1},
                                                   {"状态    ", "status", 70, 0},
                                                   {"时效", "validity", 50, 0},
                                                   {"描述            ", "description", 160, 1}}))
    columns.push_back(c);
  for (ui::controls::TableColumn* c : columns) c->defaultWidth = c->width;
  return columns;
}

std::vector<ui::controls::TableColumn*> CDockingTriggerLineListWnd::buildColumns() {
  // Updated together with the columns, since columnOf and the layout key both read it.
  accountColumn_ = hasMultipleLoggedInAccounts();
  return triggerLineListColumns(accountColumn_);
}

int CDockingTriggerLineListWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  if (OnCreate(w, l) == -1) return -1;
  rememberFloatingGeometry = true;
  // Clipping the children keeps the pane's own painting from drawing over the table.
  pui::SetWindowLongStyle(hwnd(), pui::GetWindowLongStyle(hwnd()) | pui::WS_CLIPCHILDREN);
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  // The size is held to at least 1 by 1, as the client area can still be empty during creation.
  if (!table_.createChild(hwnd(), pui::RECT{0, 0, std::max(1, static_cast<int>(client.right)),
                                            std::max(1, static_cast<int>(client.bottom))},
                          kTableId))
    return -1;
  table_.callback = this;
  std::vector<ui::controls::TableColumn*> columns = buildColumns();
  // buildColumns has to run before this, because the key is picked by the accountColumn_ it sets.
  // Separate keys keep the layouts with and without the account column apart.
  table_.setColumnsWithLayout(makeColumnLayoutBinding("triggerLines", accountColumn_ ? "multi" : "single", "columns-v1"),
                              columns);
  table_.recalcLayout();
  return 0;
}

void CDockingTriggerLineListWnd::layout() {
  // A size message can arrive before the table exists, and a minimised window reports an empty
  // client area; in both cases the table is left as it is.
  if (hwnd() == nullptr || table_.hwnd() == nullptr) return;
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  pui::MoveWindow(table_.hwnd(), 0, 0, client.right, client.bottom, true);
  table_.refresh();
}

void CDockingTriggerLineListWnd::subscribe() {
  // Loads at once, so the first rows don't wait a second for the timer.
  reloadRows();
  startTrackedTimer(kTriggerLineReloadTimer, 1000);
}

void CDockingTriggerLineListWnd::unsubscribe() {
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kTriggerLineReloadTimer);
}

void CDockingTriggerLineListWnd::onDataChanged() {
  rebuildColumnsIfNeeded();
  setDirty();
}

void CDockingTriggerLineListWnd::rebuildColumnsIfNeeded() {
  // Rebuilds only when the need for an account column has flipped. buildColumns stores the new
  // state, so the next call returns here.
  if (hasMultipleLoggedInAccounts() == accountColumn_ || table_.hwnd() == nullptr) return;
  std::vector<ui::controls::TableColumn*> columns = buildColumns();
  table_.setColumns(makeColumnLayoutBinding("triggerLines", accountColumn_ ? "multi" : "single", "columns-v1"), columns);
  table_.recalcLayout();
  table_.refresh();
}

void CDockingTriggerLineListWnd::reloadRows() {
  rows_ = snapshotTriggerLines(showFinal_);
  const int count = static_cast<int>(rows_.size());
  // The layout is redone only when the number of rows changes; otherwise a refresh is enough to
  // show new contents.
  if (table_.hwnd() != nullptr && count != laidOutRows_) {
    table_.setRowCount(count);
    // While resizeBoundary is not negative the layout is put off and laidOutRows_ keeps its old
    // value. Going from 5 to 6 rows then leaves it at 5, so the next reload finds 6 != 5 and tries
    // again.
    if (table_.resizeBoundary < 0) {
      table_.recalcLayout();
      laidOutRows_ = count;
    }
  }
  if (table_.hwnd() != nullptr) table_.refresh();
  setDirty();
}

void CDockingTriggerLineListWnd::setShowFinal(bool on) {
  showFinal_ = on;
  reloadRows();
}

std::string CDockingTriggerLineListWnd::cellText(int32_t row, int32_t tableColumn) const {
  // Table rows count from 1. Row 0 would wrap to a huge index, and the row < 1 test rejects it
  // along with negative rows.
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.size()) return {};
  const TriggerLineRow& r = rows_[index];
  const int column = columnOf(tableColumn);
  return triggerLineCell(r, column, column == kTlAccount ? accountNameOf(r.accountId) : std::string());
}

void CDockingTriggerLineListWnd::drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row,
                                             int32_t tableColumn, const RECT& cell, int32_t align) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.size()) return;
  // The cell texts are UTF-8, but DrawTextA expects the ANSI code page.
  const std::string text = utf8ToAcpString(cellText(row, tableColumn));
  if (text.empty()) return;
  // Adding 0.5 rounds to the nearest pixel: a padding of 6 at scale 1.25 gives 7.5 and so 8.
  const int margin = static_cast<int>(static_cast<float>(table_.cellPadding) * currentUiScale() + 0.5f);
  const gfx::HGDIOBJ oldFont = dc->SelectObject(ui::docking::uiSlotFont(kTableFontSlot));
  dc->SetBkMode(gfx::TRANSPARENT);
  dc->SetTextColor(triggerLineCellColour(rows_[index], columnOf(tableColumn)));
  // Centred cells use the full width; the others keep the margin on both sides.
  pui::RECT box = align == 0 ? pui::RECT{cell.left, cell.top, cell.right, cell.bottom}
                             : pui::RECT{cell.left + margin, cell.top, cell.right - margin, cell.bottom};
  const unsigned format = (align == 1 ? gfx::DT_LEFT : align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT) | gfx::DT_VCENTER |
                          gfx::DT_SINGLELINE | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS;
  dc->DrawTextA(text.c_str(), -1, &box, format);
  // The DC belongs to the caller, so its earlier font is put back.
  dc->SelectObject(oldFont);
}

void CDockingTriggerLineListWnd::onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  const bool onLive = row >= 1 && index < rows_.size() && triggerLineLive(rows_[index].status);
  // The row is copied because TrackPopupMenu runs its own message loop: the reload timer can
  // replace rows_ while the menu is open, and the index could then name another line or none.
  const TriggerLineRow clicked = onLive ? rows_[index] : TriggerLineRow{};
  pui::HMENU menu = pui::CreatePopupMenu();
  if (onLive) {
    pui::AppendMenuW(menu, pui::MF_STRING, kTriggerLineDeleteCommand, u"删除触发线");
    pui::AppendMenuW(menu, pui::MF_SEPARATOR, 0, nullptr);
  }
  pui::AppendMenuW(menu, pui::MF_STRING | (showFinal_ ? pui::MF_CHECKED : 0), kTriggerLineShowFinalCommand, u"显示终态线");
  pui::POINT at{0, 0};
  pui::GetCursorPos(&at);
  // With TPM_RETURNCMD the chosen command comes back as the result instead of a WM_COMMAND;
  // closing the menu without a choice gives 0, which matches neither command.
  const pui::UINT chosen = pui::TrackPopupMenu(menu, pui::TPM_RETURNCMD | pui::TPM_RIGHTBUTTON, at.x, at.y, hwnd());
  pui::DestroyMenu(menu);
  if (chosen == kTriggerLineShowFinalCommand) setShowFinal(!showFinal_);
  else if (chosen == kTriggerLineDeleteCommand && onLive) deleteLine(clicked);
}

void CDockingTriggerLineListWnd::deleteLine(const TriggerLineRow& row) {
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(row.strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!strategy || proxy == nullptr) {
    notifyCommandResult(-1, "删除失败: 触发线所属策略不在本地(可能已关闭)");
    return;
  }
  auto line = std::make_unique<StrategyTriggerLine>();
  // If the registry no longer holds the line, the request is built from the row's ids alone, with
  // the other fields at their defaults.
  if (!withClientTriggerLine(row.id, [&line](const StrategyTriggerLine& l) { *line = l; })) {
    line->id = row.id;
    line->strategy_id = row.strategyId;
  }
  std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(strategy.get()));
  const QKClientProxy::WaitResult result = proxy->sendTriggerLineDelete(contract.get(), strategy.get(), line.get());
  notifyCommandResult(static_cast<int32_t>(result.code), result.message.c_str());
  // Shows the outcome at once instead of at the next timer tick, whether or not the delete
  // succeeded.
  reloadRows();
}

void CDockingTriggerLineListWnd::onCellDoubleClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t) {
  const std::size_t index = static_cast<std::size_t>(row - 1);
  if (row < 1 || index >= rows_.size() || rows_[index].strategyId == 0) return;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(rows_[index].strategyId);
  const auto& services = ui::docking::paneBaseServices();
  // mainFrameWindow is a callable that may be unset, so it is tested before it is called.
  if (!strategy || !services.mainFrameWindow || services.mainFrameWindow() == nullptr) return;
  std::unique_ptr<tillerbay::ZRContract> contract(tillerbay::strategyContract(strategy.get()));
  if (!contract) return;
  // The context gets its own copy of the strategy, apart from the client map's shared object. The
  // contract goes in as a raw pointer and stays owned by this function until the broadcast is
  // done.
  ui::docking::PaneLinkContext context(this, contract.get(), std::make_shared<FutureStrategy>(*strategy));
  if (ui::docking::broadcastPaneLink(hwnd(), context, ui::docking::kLinkCharts | ui::docking::kLinkDoms) > 0) ++linksMade_;
}

pui::LRESULT CDockingTriggerLineListWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE: return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first, then the table is fitted to the client area.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      layout();
      return r;
    }
    case pui::WM_TIMER:
      // Only the reload timer is answered here; other timer ids go to the base class.
      if (w == kTriggerLineReloadTimer) {
        reloadRows();
        return 0;
      }
      return CDockingWndZRBase::windowProc(m, w, l);
    case kTriggerLineEventMessage: reloadRows(); return 0;
    default: return CDockingWndZRBase::windowProc(m, w, l);
  }
}

void registerTriggerLineListPaneType() {
  ui::docking::registerPaneType(kTriggerLineListType, [] { return new CDockingTriggerLineListWnd; }, true, false);
}

}  // namespace panes::settings
