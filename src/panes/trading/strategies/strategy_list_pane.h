#pragma once
// The strategy list pane (pane type 17): the strategies of the logged-in accounts in one table, the
// active ones ("正常") from the client strategy cache or the closed ones ("关闭") asked of each account
// (413, one generation per load), with a keyword filter, header sorts and a dragged manual order kept
// in the pane's state. With strategies of more than one account each account's rows sit under a
// header that folds them on a click; its add button only says the entry is not open yet. Logins,
// logouts, strategies announced by other panes (3123) and changes (2816) keep it current; a row is
// drawn again on its legs' ticks and when its strategy's figures arrive. A click links the strategy
// to the chart, depth and multi-leg panes, the context menu force-closes it after a 是/否 question.
// UI thread unless said.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "panes/trading/strategies/strategy_rows.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/flat_edit.h"
#include "ui/controls/tables/table_view.h"
#include "ui/controls/tables/table_view_callback.h"
#include "ui/docking/docking_pane_base.h"

struct FutureStrategy;

namespace panes::trading {

inline constexpr platform::ui::UINT kStrategyLoadResultMessage = 0xA06;
inline constexpr platform::ui::UINT kStrategyAccountOutMessage = 0xA07;
inline constexpr platform::ui::UINT kStrategyAccountInMessage = 0xA09;
inline constexpr platform::ui::UINT kStrategyListFetchedMessage = 0xA0D;
inline constexpr platform::ui::UINT kStrategyChangedMessage = 0xB00;
inline constexpr platform::ui::UINT kStrategyFilterEditId = 1103;
inline constexpr uintptr_t kStrategyForceCloseCommand = 1;

class CDockingCTPStrategyWnd : public ui::docking::CDockingWndZRBase,
                               public ui::controls::IZRTableScrollViewWndCallback,
                               public ITickMarketDataHandler {
 public:
  // The block of 2566.
  struct LoadResult {
    int generation = 0;
    std::string accountId;
    std::vector<FutureStrategy> strategies;
  };

  CDockingCTPStrategyWnd();
  ~CDockingCTPStrategyWnd() override;

  const char* className() const override { return "CDockingCTPStrategyWnd"; }
  void onFirstAttach() override;
  void subscribe() override;
  void unsubscribe() override;
  void onHeaderButton(int buttonId) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void redraw() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void drawCellGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column, const RECT& cell,
                   int32_t align) override;
  void onCellClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onCellRightClick(ui::controls::ZRTableScrollViewWnd*, int32_t row, int32_t column) override;
  void onSortChanged(ui::controls::ZRTableScrollViewWnd*, int32_t column, int32_t state) override;
  int32_t preferredColumnWidth(ui::controls::ZRTableScrollViewWnd*, int32_t column) override;
  void onRowMoved(ui::controls::ZRTableScrollViewWnd*, int32_t from, int32_t to) override;
  void onVisibleRows(ui::controls::ZRTableScrollViewWnd*, int32_t first, int32_t end) override;
  bool isCustomRow(ui::controls::ZRTableScrollViewWnd*, int32_t row) override;
  void drawCustomRowGdi(HDC dc, ui::controls::ZRTableScrollViewWnd*, int32_t row, const RECT& rowRect) override;
  void onCustomRowClick(ui::controls::ZRTableScrollViewWnd*, int32_t row) override;

  void onTick(const QKTick& tick) override;
  // A strategy's cached figures changed: its row, when listed, is drawn again.
  void onStrategyFigures(int64_t strategyId);
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }

  void applyFilterText(const std::u16string& text);
  void selectStrategyClass(int id);
  void reloadActiveStrategies();
  void reloadClosedStrategies();
  // The menu's command on a row; 1 asks 是/否 and force-closes on 是.
  void onRowMenuCommand(uintptr_t id, int32_t row);
  // A click on an account's header row: on its add button a notice that the entry is not open, else
  // the account folds or unfolds.
  void toggleAccountGroup(int32_t row);

  ui::controls::ZRTableScrollViewWnd& table() { return table_; }
  ui::controls::QKFlatEdit& filterEdit() { return filter_; }
  int strategyClass() const { return strategyClass_; }
  int generation() const { return generation_.load(); }
  std::vector<int64_t> visibleIds();
  StrategyRef visibleRowStrategy(int32_t row);
  // The add button of an account's header as last drawn (table coordinates); empty when not drawn.
  RECT addButtonRect(const std::string& accountId);
  uint64_t messagesTaken() const { return messagesTaken_.load(); }
  // The text last painted in a strategy's cell (GBK); empty while none was.
  std::string paintedText(int64_t strategyId, int column);

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layoutFilterEdit();
  void updateTitle();
  void startQueryThread();
  void queryAccountStrategies(const std::string& accountId, int generation);
  void subscribeRowsMarketData();
  // Lists a strategy that came after the load (announced, changed or fetched) with its legs' ticks;
  // under lock_.
  void listStrategy(StrategyRef strategy);
  void showRows(bool erase);
  void onLoadResult(LoadResult* block);
  void onAccountLoggedOut(const std::string& accountId);
  void onStrategyAnnounced(bool added, const std::string& text);
  void onStrategyChanged(const std::string& text);
  void broadcastStrategyLink(const StrategyRef& strategy);
  void forceClose(int64_t strategyId);
  bool belongsToClass(const FutureStrategy& s) const;

  std::recursive_mutex lock_;  // guards rows_, strategyClass_'s readers on job threads
  StrategyRowList rows_;
  int strategyClass_ = 0;
  std::vector<std::pair<std::string, RECT>> addButtons_;  // refilled by each paint of the headers
  std::map<std::pair<int64_t, int>, std::string> painted_;  // (strategy, column) → text last painted
  std::atomic<int> generation_{0};
  std::atomic<uint64_t> messagesTaken_{0};
  bool lightSubscribed_ = false;
  bool listening_ = false;
  ui::controls::ZRTableScrollViewWnd table_;
  ui::controls::QKFlatEdit filter_;
};

void registerStrategyListPaneType();

}  // namespace panes::trading
