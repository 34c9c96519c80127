#pragma once
// The auto-trade list pane (pane type 30): the auto-trades of every logged-in account, one row each
// with its sequence number, composed name, run status and realised profit; "正常" lists the stored
// statuses 0 and 1, "关闭" the archived ones. A click asks the back end for the auto-trade's record
// (702); when the record comes back for the click still awaited, the chart and DOM panes of the pane's
// workspace and link group are pointed at the auto-trade. Status and trade pushes reload the list;
// the chart pane and the property pane add and remove rows with 0xC34. A right click offers a new
// auto-trade (made in the property pane, for the contract the program's wiring finds for the list) and,
// on a row, starting, stopping and, once asked, deleting it (archived first when it is not).
//
// Loads are front-end jobs of the pane (stopped and joined at close). Each load has a generation; its
// answers come back on the stream thread, are copied and posted to the pane's window, and an answer of
// an older generation is dropped. Pushes that come while a load is in flight are folded into one
// reload after it. Everything the rows hold changes on the UI thread; the list lock guards them for
// the cell callbacks and the tests' reads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "panes/settings/autotrade/autotrade_list_rows.h"
#include "panes/settings/scaled_table.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::settings {

inline constexpr int kAutotradeListPaneType = 30;
// wParam 1: lParam is a new auto-trade's record, 0: a deleted one's; the receiver owns and frees it.
inline constexpr platform::ui::UINT kAutotradeAddedOrDeletedMessage = 0xC34;
// Pane-private: a load's answer, a pushed record (lParam owned by the pane) and a reload asked for by
// a push (wParam the pane's instance id).
inline constexpr platform::ui::UINT kAutotradeRowsMessage = 0xA30, kAutotradeRecordMessage = 0xA31,
                                    kAutotradeReloadMessage = 0xA32;

class CDockingCTPAutotradeWnd : public ui::docking::CDockingWndZRBase,
                                public ui::controls::IZRTableScrollViewWndCallback,
                                public ITickMarketDataHandler {
 public:
  enum Column { kAccount = 0, kSequence, kName, kStatus, kProfit };
  // The right-click menu's commands.
  enum MenuCommand { kMenuNew = 1, kMenuStart = 2, kMenuStop = 3, kMenuDelete = 4 };

  // One answer of a load (710), or one pushed record (702 and record pushes), posted to the pane.
  struct RowsAnswer {
    uint64_t instanceId = 0;
    uint64_t generation = 0;
    std::vector<AutotradeRow> rows;
  };
  struct RecordPush {
    uint64_t instanceId = 0;
    AutotradeRow record{};
  };

  CDockingCTPAutotradeWnd();
  ~CDockingCTPAutotradeWnd() override;

  const char* className() const override { return "CDockingCTPAutotradeWnd"; }
  void subscribe() override;
  bool mayClose() override;
  void unsubscribe() override;
  void onHeaderButton(int buttonId) override;
  void onDataChanged() override;
  void redraw() override;
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Table callbacks.
  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  // The menu's command for the auto-trade it was opened on (null: none, which only "新建" takes).
  void runMenuCommand(const AutotradeRow* record, int command);
  void onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t column, int32_t state) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;

  // Ticks of the listed contracts only mark the pane for repaint.
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return "CDockingCTPAutotradeWnd"; }

  // UI thread: a new load (the rows emptied, older answers dropped).
  void reload();
  // UI thread: a push asks for a reload; one in flight takes it after its last answer.
  void requestReload();
  // UI thread: what the posted messages carry.
  void takeRows(uint64_t generation, std::vector<AutotradeRow> rows);
  void takeRecord(const AutotradeRow& record);
  void takeAddedOrDeleted(bool added, const AutotradeRow& record);

  // Reads for the tests and the wiring (under the list lock).
  std::vector<AutotradeRow> rows() const;
  int filter() const;
  bool multiAccount() const;
  int64_t awaitedId() const;
  uint64_t answersTaken() const { return answersTaken_.load(); }  // load answers of the current load
  uint64_t recordsTaken() const { return recordsTaken_.load(); }  // pushed records handled
  uint64_t loadsStarted() const { return loadsStarted_.load(); }
  uint64_t reloadsAsked() const { return reloadsAsked_.load(); }  // reloads pushes asked for
  bool loadInFlight() const;
  int linksMade() const { return linksMade_; }  // auto-trades opened in the linked panes
  std::string cellText(const AutotradeRow& row, int column) const;  // GBK
  int columnAt(int32_t tableColumn) const;
  ScaledTable& table() { return table_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  ui::docking::ColumnLayoutBinding columnBinding(bool withAccount);
  void applyRowCount();
  void subscribeListedTicks();
  void dropTicks();
  void openInLinkedPanes(const AutotradeRow& record, const ui::docking::PaneRef& ref);
  void deleteAutotrade(const AutotradeRow& record);

  mutable std::mutex lock_;  // the list lock
  std::vector<AutotradeRow> rows_;
  int filter_ = 0;
  bool multiAccount_ = false;
  uint64_t generation_ = 0;
  int outstanding_ = 0;  // answers of the current load still to come
  bool reloadWanted_ = false;
  int64_t awaitedId_ = 0;
  std::string awaitedAccount_;
  ui::docking::PaneRef awaitedRef_;
  std::atomic<uint64_t> answersTaken_{0}, recordsTaken_{0}, loadsStarted_{0}, reloadsAsked_{0};
  int linksMade_ = 0;
  bool listening_ = false;
  ScaledTable table_;
};

// The list's columns (the table takes ownership when they are set); the account column is measured
// on the pane's window.
std::vector<ui::controls::TableColumn*> autotradeListColumns(bool withAccount, platform::ui::HWND pane);

// What "新建算法交易" of a list does: installed by the program's wiring (none: the menu says so).
using NewAutotradeFromList = std::function<void(CDockingCTPAutotradeWnd& list)>;
void installNewAutotradeFromList(NewAutotradeFromList handler);

// Registers pane type 30 and the releasers of its posted records.
void registerAutotradeListPaneType();

}  // namespace panes::settings
