#pragma once
// CDockingContractSelectWnd: the contract selection pane (type 11) and, opened by openContractPicker,
// the modal contract picker (type 61). It shows the contracts of one trading account on five tabs:
// favourites, futures (stock-option accounts: the option underlyings), the option chain of an
// underlying as a T-quote, generated option combinations and futures arbitrage. A row click links
// the contract to the chart, DOM and multi-leg panes of the pane's group; in a picker a double click
// hands a stamped copy to the caller. The pane follows account log-ins and log-outs and keeps its
// tab, filters and table positions in its window state.
//
// UI thread, except loadFavorites, which runs as a front-end job: it builds the new rows without
// the rows lock and hands them to the UI thread, which swaps them in under `m_rowsMutex` (the lock
// the tick handler and the row painters take too) and subscribes them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/contract_pickers.h"
#include "panes/contracts/combination_generator_view.h"
#include "panes/contracts/futures_spread_composer.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/tables/option_t_view.h"
#include "ui/controls/tables/table_view2.h"
#include "ui/docking/docking_pane_base.h"

struct CTPAccount;

namespace panes::contracts {

using tillerbay::ZRContract;

inline constexpr int kContractSelectPaneType = 11;
inline constexpr int kContractPickerPaneType = 61;
inline constexpr platform::ui::UINT kFavoritesChangedMessage = 3121;  // 0xC31
inline constexpr platform::ui::UINT kInvalidatePaneMessage = 3124;
inline constexpr platform::ui::UINT kFavoriteRowsMessage = 0xC44;     // the favourites job's rows
inline constexpr int kDeleteFavoriteCommand = 10100;

enum ContractSelectTab : int32_t { kTabFavorites = 0, kTabFutures = 1, kTabOptions = 2, kTabCombinations = 3, kTabArbitrage = 4 };

// One favourite as the favourites table shows it; the quotes come from the contract's ticks.
struct FavoriteRow {
  int32_t index = 0;
  int32_t reserved = 0;
  std::unique_ptr<ZRContract> contract;
  bool quoteValid = false;
  int32_t receivedSeconds = 0;
  double lastPrice = 0, previousClose = 0, bidPrice = 0, askPrice = 0;
  int32_t bidVolume = 0, askVolume = 0;
  double openPrice = 0, highPrice = 0, lowPrice = 0, volume = 0, openInterest = 0;
  double upperLimit = 0, lowerLimit = 0, previousSettlement = 0, change = 0, changePercent = 0;
};

class CDockingContractSelectWnd : public ui::docking::CDockingWndZRBase,
                                  public ITickMarketDataHandler,
                                  public ui::controls::ITableScrollViewCallback2,
                                  public ui::controls::IOptionTTableViewCallback,
                                  public IMultilegStrategyGenerateViewCallback,
                                  public FuturesSpreadComposer::Host {
 public:
  using PickCallback = std::function<void(ZRContract*, const char* accountId)>;
  using RECT = platform::ui::RECT;
  using POINT = platform::ui::POINT;

  CDockingContractSelectWnd();
  ~CDockingContractSelectWnd() override;

  const char* className() const override { return "CDockingContractSelectWnd"; }
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void saveState(Json::Value& state) override;
  void onHeaderButton(int buttonId) override;
  void onDataChanged() override;  // account list changed: follows log-ins and log-outs
  void paintGdi(platform::gfx::DC& dc, const RECT& client) override;
  void subscribe() override;
  void unsubscribe() override;

  // --- account and tabs ---
  void setAccountContext(const char* accountId, int32_t exchangeType, const char* exchange, const char* exchangeName,
                         const char* product, const char* productName, bool resetPending);
  CTPAccount* resolveAccount() const;
  void rebuildTabs();
  void rebuildLists(int level);
  void selectUnderlying();
  void loadFavorites();  // a front-end job's body
  void subscribeCurrentTab();

  // --- state ---
  void loadSelectionState();
  void saveSelectionState();
  void saveTableViewsIfChanged();
  void restoreTableView(ui::controls::CTableScrollView2& table, const char* name);

  // --- tables ---
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }
  void drawCellGdi(platform::gfx::DC* dc, ui::controls::CTableScrollView2* view, int32_t row, int32_t column,
                   const platform::gfx::RECT& cell, int32_t align) override;
  int32_t preferredColumnWidth(ui::controls::CTableScrollView2* view, int32_t column) override;
  void onCellClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t column) override;
  void onCellRightClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t column) override;
  void onCellDoubleClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t column) override;
  // The cell texts of a row as drawn (tests and the painters).
  std::string favoriteCellText(int32_t row, int32_t column, platform::gfx::COLORREF* colour = nullptr);
  std::string futuresCellText(int32_t row, int32_t column, platform::gfx::COLORREF* colour = nullptr);

  // --- option T-table ---
  void onStrikeHeaderClick(ui::controls::ZROptionTTableView*, int32_t, int32_t, POINT* anchor) override;
  void onQuoteCellClick(ui::controls::ZROptionTTableView*, int32_t row, int32_t side) override;
  void onOptionDoubleClick(int32_t row, int32_t side);

  // --- opening and combinations ---
  void openContractWindow(const ZRContract* contract);
  void onCombinationChosen(CMultilegStrategyGenerateView* view, ZRContract* combination) override;
  void onGeneratorPageChanged(CMultilegStrategyGenerateView* view) override;
  // Hands the generator the chosen month's chains, the next month's and the chosen kind.
  void deliverGeneratorChains();
  // The month after the chosen one, for calendar and diagonal combinations: for the futures kinds the
  // text is the chosen underlying's contract-month text, for stock options its code and the number
  // its expiry month.
  struct NextMonthChains {
    std::unique_ptr<ZRContract> underlying;
    std::vector<std::unique_ptr<ZRContract>> calls, puts;
  };
  NextMonthChains loadNextMonthChains(const std::string& text, int32_t month) const;
  // The generator's underlying, combination and chains: ticks subscribed, snapshots asked for.
  void subscribeGeneratorPage();
  // A kind picked in the combination picker.
  void onCombinationKindPicked(int32_t kind);

  // --- the futures spread composer of the arbitrage tab ---
  platform::ui::HWND composerWindow() const override;
  void openComposedContract(const ZRContract* contract) override;
  void storeAndOpenComposedSpread(ZRContract* spread) override;
  void refreshComposerSubscriptions() override;
  bool composerLastPrice(const ZRContract& contract, double& price) const override;
  void pickComposerRatio(POINT screen, std::function<void(int)> picked) override;
  int composerExchangeType() const override;
  void subscribeComposerLegs();
  FuturesSpreadComposer& spreadComposer() { return *m_composer; }
  // Stores the combination unless it exists (602), resolves it and opens it, off the UI thread.
  // `stored` (UI thread, while the pane lives) gets the GUID sent and the one the back end stored it under.
  void storeAndOpen(bool exists, std::shared_ptr<ZRContract> combination,
                    std::function<void(const char* sentGuid, const char* storedGuid)> stored = nullptr);
  void storeAndOpenCombination(ZRContract* combination);
  // The default name (UTF-8) the back end proposed for the combination whose code was captured.
  void onAutoNameResult(const ui::docking::PaneRef& ref, const std::string& code, int32_t result, const char* message,
                        const char* name, const std::shared_ptr<ZRContract>& combination);
  // Contracts handed to the linked panes (a counter tests wait on).
  uint64_t contractsOpened() const { return contractsOpened_; }

  // --- picker ---
  void deliverPickedContract(ZRContract* contract);

  // --- what the pane shows (tests and the opener) ---
  int32_t currentTab() const { return m_currentTab; }
  const std::vector<int32_t>& visibleTabs() const { return m_visibleTabs; }
  const std::string& accountId() const { return m_accountId; }
  const std::string& pendingAccountId() const { return m_pendingAccountId; }
  int32_t exchangeType() const { return m_exchangeType; }
  std::vector<std::string> tabTitles() const;  // UTF-8
  ui::controls::CTableScrollView2& favoritesTable() { return m_favoritesTable; }
  ui::controls::CTableScrollView2& futuresTable() { return m_futuresTable; }
  ui::controls::CTableScrollView2& arbitrageTable() { return m_arbitrageTable; }
  ui::controls::ZROptionTTableView& optionTable() { return m_optionTable; }
  SnapshotTickCache& snapshotCache() { return *m_snapshotCache; }
  // Another cache (a test's fetcher) for the tables and the T-quote.
  void replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache);
  std::size_t favoriteCount();
  const std::vector<std::unique_ptr<ZRContract>>& futuresList() const { return m_futuresList; }
  const std::vector<ZRContract*>& arbitrageList() const { return m_arbitrageList; }
  // Favourite loads applied on the UI thread (a counter tests wait on).
  uint64_t favoriteLoads() const { return favoriteLoads_; }
  uint64_t favoriteRemovals() const { return favoriteRemovals_; }
  // Drops the row of a favourite the back end deleted.
  void removeFavorite(const std::string& favoriteId);
  void setGeneratorView(std::unique_ptr<CMultilegStrategyGenerateView> view);
  CMultilegStrategyGenerateView* generatorView() const { return m_generatorView.get(); }
  int barHeight() const;

  // Picker set-up (openContractPicker).
  PickCallback m_pickCallback;
  std::string m_pickerAccountId;
  uint32_t m_tabMask = 0;
  bool m_showLinkGroup = true;
  std::string m_forcedExchange;

  // Selections (GBK texts of at most 32 bytes).
  std::string m_exchange, m_exchangeName, m_product, m_productName, m_optionProduct, m_optionProductName;
  std::string m_underlying, m_underlyingName;
  int32_t m_underlyingIndex = -1;
  int32_t m_combinationType = 0;
  std::string m_combinationName;
  RECT m_filterRect{}, m_exchangeButtonRect{}, m_monthButtonRect{}, m_combinationButtonRect{}, m_accountLabelRect{};

 // The favourites job's answer, posted to the pane's window.
  struct FavoriteLoad;

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onSize(int cx, int cy);
  platform::ui::LRESULT onCommand(int id);
  void onFavoriteRows(FavoriteLoad* load);
  void postFavoritesJob();
  void buildColumns();
  void clearFuturesList();
  void clearOptionChains();
  void fillOptionChains(const ZRContract& underlying);
  // The calls (1) or puts (-1) of an underlying's month, ascending strike, stamped with the account.
  std::vector<std::unique_ptr<ZRContract>> optionChainOf(const ZRContract& underlying, int32_t cp) const;
  void rebuildArbitrageList();
  void layoutArbitrage(int width, int height);
  void paintFilterRow(platform::gfx::DC& dc, const RECT& r);
  void paintHint(platform::gfx::DC& dc, const RECT& paint, const char* utf8);
  void showProductPicker();
  void showMonthMenu();
  void showFavoriteMenu();
  void runCommandLater(int id);
  int32_t favoriteColumnWidth(int32_t column);
  int32_t futuresColumnWidth(int32_t column);
  int arbitrageSplit() const;
  void onMouse(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onWheel(int delta, POINT screenPoint);
  ui::controls::CTableScrollView2* tableOfTab();

  std::mutex m_rowsMutex;  // guards m_favoriteRows (rows and quotes) and the futures rows while read
  int32_t m_currentTab = kTabFavorites;
  ui::controls::CTableScrollView2 m_favoritesTable, m_futuresTable, m_arbitrageTable;
  ui::controls::ZROptionTTableView m_optionTable;
  std::unique_ptr<SnapshotTickCache> m_snapshotCache;
  std::unique_ptr<CMultilegStrategyGenerateView> m_generatorView;
  std::unique_ptr<FuturesSpreadComposer> m_composer;
  std::vector<ui::controls::TableColumn*> m_favoriteColumns, m_futuresColumns;  // handed to the tables
  std::vector<ZRContract*> m_arbitrageList;  // m_futuresList by code, not owned
  int32_t m_exchangeType = 0;
  std::string m_accountId, m_pendingAccountId;
  std::unique_ptr<ZRContract> m_selectedUnderlying;
  std::vector<ProductEntry> m_productList, m_optionProductList;
  std::vector<const ZRContract*> m_underlyingList;
  std::vector<std::unique_ptr<ZRContract>> m_futuresList;
  std::vector<std::unique_ptr<FavoriteRow>> m_favoriteRows;
  int32_t m_selectedFavoriteIndex = -1;
  std::vector<int32_t> m_visibleTabs;
  int32_t m_futuresInset = -1;
  Json::Value m_pendingTableViews{Json::objectValue};
  uint64_t favoriteLoads_ = 0;
  uint64_t favoriteRemovals_ = 0;
  uint64_t contractsOpened_ = 0;
  uint64_t favoritesGeneration_ = 0;  // the newest favourites job; older answers are dropped
  bool created_ = false;
};

// Writes the account's user id and account id into the contract when the account is known and
// logged in; otherwise the contract stays as it is.
void stampContractAccount(ZRContract* contract, const std::string& accountId);
void stampContractsAccount(const std::vector<ZRContract*>& contracts, const std::string& accountId);
// The level-3 notice of a contract refused for want of an account stamp ("合约 X 无账户戳, <outcome>").
void noticeUnstampedContract(const char* code, const char* outcomeUtf8);

// The pane type 11 in the pane registry, and the freeing of the favourites job's rows posted to a
// pane that closed first.
void registerContractSelectPaneType();
// Frees a favourites answer that reached no pane.
void releaseFavoriteLoad(platform::ui::LPARAM load);

}  // namespace panes::contracts
