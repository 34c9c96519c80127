#pragma once
// The stock-option combination pane (pane type 37): "已组合" lists the combination positions of every
// logged-in stock-option account, "组合回报" the combination actions the brokers report. Opening it asks
// each logged-in account to republish its combinations (332) once the back end has applied its push
// subscription; pushes are stored on the stream thread under the pane lock and shown by the next
// frame. Tab 0's toolbar holds a quantity picked up to the clicked combination's quantity and a
// "解除组合" button drawn disabled, as there is no split command to send. The strategy columns name
// the strategy whose combination records hold the row's combination, looked up in the front end's
// mirrored strategies whenever rows arrive or a strategy changes while a row has no owner yet. UI
// thread unless said.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "panes/trading/combinations/comb_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kCombManagerPaneType = 37;

class CDockingCTPStockOptionCombManagerWnd : public ui::docking::CDockingWndZRBase,
                                             public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingCTPStockOptionCombManagerWnd();
  ~CDockingCTPStockOptionCombManagerWnd() override;

  const char* className() const override { return "CDockingCTPStockOptionCombManagerWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  bool mayClose() override;
  void onHeaderButton(int buttonId) override;
  void redraw() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd* table, int32_t row, int32_t column) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd* table, int32_t column) override;

  // Stream thread.
  void onPositionPush(const QKCombPositionUpdate& push);
  void onActionPush(const QKCombAction& action);

  int tab() const { return tab_; }
  int quantity() const { return quantity_; }
  void chooseQuantity(int quantity);
  const platform::ui::RECT& quantityBox() const { return quantityBox_; }
  const platform::ui::RECT& splitButton() const { return splitButton_; }
  ui::controls::ZRTableScrollViewWnd& positionsTable() { return positions_; }
  ui::controls::ZRTableScrollViewWnd& actionsTable() { return actions_; }
  std::vector<CombPositionRow> positions();
  std::vector<QKCombAction> actions();
  // The strategy column's text (GBK) of a row (from 0) of the positions or the actions table.
  std::string strategyLabel(bool positionsTable, std::size_t row);
  // Pushes stored so far, for callers that wait on them.
  uint64_t pushesTaken() const { return pushes_.load(); }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void placeTables();
  // The strategy of each listed combination, from the strategies the front end mirrors.
  void resolveOwners();
  void onLButtonDown(platform::ui::POINT at);
  bool rowSelected() const { return positions_.selectedRow >= 1; }

  std::mutex lock_;  // guards lists_
  CombLists lists_;
  int tab_ = 0;
  int quantity_ = 0;
  platform::ui::RECT quantityBox_{}, splitButton_{};
  platform::ui::POINT cursor_{-1, -1};
  bool listening_ = false;
  std::atomic<uint64_t> pushes_{0};
  // The rows or the mirrored strategies changed since the owners were last looked up.
  std::atomic<bool> ownersStale_{false};
  ui::controls::ZRTableScrollViewWnd positions_;
  ui::controls::ZRTableScrollViewWnd actions_;
};

void registerCombManagerPaneType();

}  // namespace panes::trading
