#pragma once
// The risk limit pane (pane type 56, "委托风控"): the per-contract order, cancel, trade, FAK-cancel and
// message limits of one logged-in account, its default row first. A toolbar holds the account
// selector and the refresh, add and delete buttons above the table; limits are edited in place.
// The list (820), a store (821) and a delete (822) run as front-end jobs whose answers apply only
// while the pane is still as it was. UI thread unless said.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/trading/accounts/account_choice.h"
#include "panes/trading/risklimits/risk_limit_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupConfirmWnd;
}

namespace panes::trading {

constexpr int kRiskLimitPaneType = 56;
inline constexpr platform::ui::UINT kLimitListAnswerMessage = 0xA58;
inline constexpr platform::ui::UINT kLimitStoreAnswerMessage = 0xA59;

class CDockingRiskLimitWnd : public ui::docking::CDockingWndZRBase, public ui::controls::IZRTableScrollViewWndCallback {
 public:
  enum Button { kRefresh = 0, kAdd = 1, kDelete = 2 };

  // An 820 answer: the rows received and whether the back end held more.
  struct ListAnswer {
    ui::docking::PaneRef ref;
    std::string account;
    std::vector<ContractLimitSetting> rows;
    bool truncated = false;
  };
  // An 821 answer for a row: an edit (column 1..5 with its old value) or an add (column 0); an 822
  // answer (column -1) for the row's contract.
  struct StoreAnswer {
    ui::docking::PaneRef ref;
    std::string account;
    ContractLimitSetting row{};
    int column = 0;
    int32_t oldValue = 0;
    int32_t result = 0;
  };

  CDockingRiskLimitWnd();
  ~CDockingRiskLimitWnd() override;

  const char* className() const override { return "CDockingRiskLimitWnd"; }
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void onDataChanged() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  bool mayClose() override { return true; }
  void unsubscribe() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;
  void getCellText(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, char* buffer,
                   int32_t capacity) override;
  void commitCellEdit(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const char* text) override;

  // The toolbar's buttons: reload, add through the contract picker, delete the selected row (asked first).
  void pressButton(int button);
  // The picker's answer (owned here).
  void onContractPicked(std::unique_ptr<tillerbay::ZRContract> contract);
  // Asks before deleting the selected row: the confirmation shown, or null when the action is refused
  // (no row, the default row) or no confirmation could be shown.
  ui::controls::CPopupConfirmWnd* askDelete();
  // Chooses the account at a selector index, saves the state and reloads.
  void chooseAccount(int index);

  const RiskLimitRows& rows() const { return rows_; }
  const std::string& currentAccount() const { return account_; }
  const AccountChoice& accounts() const { return choice_; }
  int selectedRow() const { return selected_; }
  void selectRow(int index) { selected_ = index; }
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  const platform::ui::RECT& buttonRect(int button) const { return buttons_[button]; }
  // The tool-tip over a client point: the buttons' and the account selector's, else none.
  std::u16string tipAt(platform::ui::POINT p) const;
  // Mouse moves reach the tool-tips first.
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  // Counters a caller may wait on: list answers applied, store answers taken, refused actions.
  uint64_t listsTaken() const { return listsTaken_; }
  uint64_t storesTaken() const { return storesTaken_; }
  uint64_t refusals() const { return refusals_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void rebuildAccounts();
  void reload();
  void applyRows(RiskLimitRows rows);
  void postStore(const ContractLimitSetting& row, int column, int32_t oldValue);
  void onListAnswer(ListAnswer* answer);
  void onStoreAnswer(StoreAnswer* answer);
  void refuse();
  bool onLButtonDown(platform::ui::LPARAM l);
  int buttonAt(platform::ui::POINT p) const;
  std::string cellText(const ContractLimitSetting& row, int column) const;

  std::string account_;
  AccountChoice choice_;
  RiskLimitRows rows_;
  int selected_ = -1;
  int hovered_ = -1;
  platform::ui::RECT buttons_[3]{};
  uint64_t listsTaken_ = 0;
  uint64_t storesTaken_ = 0;
  uint64_t refusals_ = 0;
  ui::controls::ZRTableScrollViewWnd table_;
  ui::controls::ZRSelfDrawToolTipManager tips_;
};

void registerRiskLimitPaneType();

}  // namespace panes::trading
