#pragma once
// The multi-account balance pane (pane type 52, "多账户资金"): one row per funds item and one column
// per logged-in account, with a total column for two or more. Funds pushes and logouts arrive on the
// stream thread and reach the pane's window as heap copies; the UI thread owns the funds, the
// accounts and the columns. UI thread unless said.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kMultiAccountBalancePaneType = 52;
inline constexpr platform::ui::UINT kFundsPushMessage = 0xA5A;    // a heap QKBalanceUpdate
inline constexpr platform::ui::UINT kAccountGoneMessage = 0xA5B;  // a heap account id

class CDockingMultiAccountBalanceWnd : public ui::docking::CDockingWndZRBase,
                                       public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingMultiAccountBalanceWnd();
  ~CDockingMultiAccountBalanceWnd() override;

  const char* className() const override { return "CDockingMultiAccountBalanceWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  void subscribe() override;
  void unsubscribe() override;
  // The table shows the figures the last pushes brought (it is a window of its own).
  void redraw() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // UI thread: a funds record (empty ids ignored) and a login (1) or logout (2).
  void applyFunds(const QKBalanceUpdate& record);
  void applyAccountChange(const std::string& accountId, int32_t kind);

  const std::vector<std::string>& accounts() const { return accounts_; }
  bool totalShown() const { return accounts_.size() >= 2; }
  // The text and colour of a value cell (row 1..20, column 1.. for the accounts, then the total).
  std::string valueText(int32_t row, int32_t column) const;
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  uint64_t updatesApplied() const { return updates_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void rebuildColumns();
  const QKBalanceUpdate* recordOf(int32_t column) const;

  std::map<std::string, QKBalanceUpdate> funds_;
  std::vector<std::string> accounts_;
  QKBalanceUpdate total_{};
  bool listening_ = false;
  uint64_t updates_ = 0;
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerMultiAccountBalancePaneType();

}  // namespace panes::trading
