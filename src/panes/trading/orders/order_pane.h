#pragma once
// The order pane (pane type 16): the orders of every logged-in account in one table, newest first,
// with the tabs "全部", "已成交" and "未成交" and, while two or more accounts are logged in, the
// account filter in front of them. Rows come from the order pushes and from the order snapshot (331)
// asked for every logged-in account; a double click on a working order cancels it (301), a refusal shown as a notice,
// the order being the one under the double click's first press. Pushes merge
// on the stream thread under the pane mutex; a batch's end posts 2563, whose handler sorts, filters and
// shows the rows. UI thread unless said.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "panes/trading/orders/order_rows.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kOrderPaneType = 16;
inline constexpr platform::ui::UINT kOrderBatchMessage = 2563;
// The main window's word that an account's worker finished its set-up after the login.
inline constexpr platform::ui::UINT kAccountWorkerReadyMessage = 0x810;

class CDockingCTPOrderWnd : public ui::docking::CDockingWndZRBase,
                            public ui::controls::IZRTableScrollViewWndCallback {
 public:
  CDockingCTPOrderWnd();
  ~CDockingCTPOrderWnd() override;

  const char* className() const override { return "CDockingCTPOrderWnd"; }
  void subscribe() override;
  void onHeaderButton(int buttonId) override;
  void onAccountFilterChanged() override;
  void onDataChanged() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  // The press of a double click names the order it acts on: the order of the row pressed is kept, and
  // a double click whose row shows another order by then (the rows moved between the two clicks)
  // cancels nothing and says so.
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onEmptyClick(ui::controls::ZRTableScrollViewWnd*) override;
  void onCellDoubleClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // Stream thread: one order push merged under the pane mutex; a batch's end posts 2563.
  void onOrderPush(const QKOrderUpdate& update);

  int tab() const { return tab_; }
  bool accountFieldShown() const { return accountField_; }
  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  // A copy of the rows the table shows, newest first.
  std::vector<OrderDisplayRow> displayRows();
  // Batches shown (2563 handled), a count tests wait on.
  uint64_t batchesShown() const { return batchesShown_.load(); }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void buildHeader();
  void requestSnapshots();
  void showRows();
  void openAccountPicker();

  std::recursive_mutex lock_;  // guards store_
  OrderRowStore store_;
  int tab_ = kOrderTabAll;
  bool accountField_ = false;
  std::atomic<uint64_t> batchesShown_{0};
  std::string pressedOrder_;  // orderRowKey of the order under the last press, empty for none
  std::string pressedNamed_;  // that order as a notice names it
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerOrderPaneType();

}  // namespace panes::trading
