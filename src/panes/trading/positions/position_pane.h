#pragma once
// The position pane (pane type 15): the open positions of every logged-in account in one table, as
// the back end pushes them per account in batches (asked for with 330 at the start and at each
// login), with the last price read from the tick cache and the mark profit recomputed from the ticks
// of the contracts shown. The account filter sits in the header while two or more accounts are logged
// in. A click shows the contract in the linked chart and depth panes; the context menu creates a
// strategy from the position (438), which is fetched (412) and announced to the strategy list panes
// of the workspace and link group (3123). UI thread unless said.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panes/trading/positions/position_rows.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

struct FutureStrategy;

namespace panes::trading {

constexpr int kPositionPaneType = 15;
constexpr int kStrategyListPaneType = 17;
inline constexpr platform::ui::UINT kPositionBatchMessage = 2560;
inline constexpr platform::ui::UINT kStrategyFetchedMessage = 2570;
// To a strategy list pane: a strategy was added (wParam 1) or removed (0); lParam a heap "%lld|%s".
inline constexpr platform::ui::UINT kStrategyAnnounceMessage = 3123;
inline constexpr platform::ui::UINT kCreateFromPositionFirstCommand = 35001;
inline constexpr int kCreateFromPositionMaxLots = 100;

class CDockingCTPPositionWnd : public ui::docking::CDockingWndZRBase,
                               public ui::controls::IZRTableScrollViewWndCallback,
                               public ITickMarketDataHandler {
 public:
  // The block of 2570: the strategy object made for the fetch and the fetched copy.
  struct FetchedStrategy {
    std::shared_ptr<FutureStrategy> target;
    std::unique_ptr<FutureStrategy> fetched;
  };

  CDockingCTPPositionWnd();
  ~CDockingCTPPositionWnd() override;

  const char* className() const override { return "CDockingCTPPositionWnd"; }
  void subscribe() override;
  void unsubscribe() override;
  void onHeaderButton(int buttonId) override;
  void onAccountFilterChanged() override;
  void onDataChanged() override;
  void redraw() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t column, int32_t state) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;

  // Tick handler (UI thread, through the proxy's delivery).
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }

  // Stream thread: one pushed position.
  void onPositionPush(const QKPositionSnapshotRecord& push);

  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  bool accountFieldShown() const { return accountField_; }
  std::vector<PositionRow> displayRows();
  // Table row r (from 1) copied out; false for the header or beyond the rows.
  bool rowAt(int32_t row, PositionRow& out);
  uint64_t batchesShown() const { return batchesShown_.load(); }
  uint64_t ticksTaken() const { return ticksTaken_; }
  uint64_t strategiesAnnounced() const { return strategiesAnnounced_; }

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void buildHeader();
  void layout();
  void requestSnapshots();
  void showRows();
  // The widest text of the account, code or name column among the rows (0 without rows).
  int32_t widestText(int32_t column);
  void subscribeRowTicks();
  std::optional<double> lastPriceOf(const PositionRow& row);
  double sortKey(const PositionRow& row, int column);
  void createStrategyFromPosition(int lots);
  void onStrategyFetched(FetchedStrategy* block);
  void announceStrategy(int64_t strategyId, const std::string& accountId);

  std::recursive_mutex lock_;  // guards store_
  PositionRowStore store_;
  bool accountField_ = false;
  bool listening_ = false;
  std::atomic<uint64_t> batchesShown_{0};
  uint64_t ticksTaken_ = 0;
  uint64_t strategiesAnnounced_ = 0;
  ui::controls::ZRTableScrollViewWnd table_;
};

void registerPositionPaneType();

}  // namespace panes::trading
