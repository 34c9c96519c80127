#pragma once
// CDockingMultiLegPropertyWnd: the multi-leg property pane (type 20). It shows one combination, usually
// an option combination, optionally tied to a strategy: its legs with prices and positions, the Greek
// valuation of the legs and the payoff or Greek curve with a simulated date, price and volatility.
//
// It is bound by a chart pane or the main frame (`bindCombination`), by a link broadcast, by a strategy
// announced in its link group (3123) and by its own remembered binding, retried once a second. Every
// bind replaces the previous binding whole: the pane holds its own copies of the contract.
//
// Threads: UI thread, except the historical-volatility job, which holds a PaneRef and takes `dataMutex`
// only for reading the current prices, and posts 3154 back. `dataMutex` (recursive) guards the contract
// copies, the payoff model, the prices and the simulation values; it is taken before the strategy map.

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <json/value.h>

#include "contract/zr_contract.h"
#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "panes/contracts/multileg/greek_panel_texts.h"
#include "panes/contracts/multileg/greek_valuation.h"
#include "panes/contracts/multileg/historical_volatility.h"
#include "panes/contracts/multileg/hover_price_follower.h"
#include "panes/contracts/multileg/leg_edit_state.h"
#include "panes/contracts/multileg/leg_table_layout.h"
#include "panes/contracts/multileg/simulation_area_layout.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/widgets/dropdown_selector.h"
#include "ui/controls/widgets/range_slider.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_link.h"
#include "ui/docking/scroll_bar.h"

struct FutureStrategy;

namespace panes::contracts::multileg_pane {

using tillerbay::ZRContract;

inline constexpr int kMultiLegPaneType = 20;
inline constexpr platform::ui::UINT kStrategyChangedMessage = 0x0B00;  // 2816, heap text (malloc)
inline constexpr platform::ui::UINT kLinkedStrategyMessage = 0x0C33;   // 3123, heap text (malloc)
inline constexpr platform::ui::UINT kSliderMovedMessage = 0x0C50;      // 3152
inline constexpr platform::ui::UINT kSliderReleasedMessage = 0x0C51;   // 3153
inline constexpr platform::ui::UINT kRecomputeMessage = 0x0C52;        // 3154
inline constexpr platform::ui::UINT kScrollBarControlId = 4;
inline constexpr int kLegSlots = 4;
inline constexpr double kUnset = DBL_MAX;  // a simulation value not set

class CDockingMultiLegPropertyWnd : public ui::docking::CDockingWndZRBase,
                                    public ITickMarketDataHandler,
                                    public ui::docking::PaneLinkTarget,
                                    public multileg::HoverPriceFollower {
 public:
  using RECT = platform::ui::RECT;

  CDockingMultiLegPropertyWnd();
  ~CDockingMultiLegPropertyWnd() override;

  const char* className() const override { return "CDockingMultiLegPropertyWnd"; }
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void saveState(Json::Value& state) override;
  void loadState(const Json::Value& state) override;
  void paintGdi(platform::gfx::DC& dc, const RECT& client) override;
  void subscribe() override;
  void unsubscribe() override;
  void onFrameChanged() override;
  void onUiScaleChanged(float oldScale, float newScale) override;

  // --- binding ---
  // Copies the contract (null unbinds) and binds it with the strategy; UI thread, not under dataMutex.
  void bindCombination(CDockingWndZRBase* chartPane, const ZRContract* contract, std::shared_ptr<FutureStrategy> strategy);
  void onPaneLink(int kind, const ui::docking::PaneLinkBinding& binding) override;
  void onLinkedStrategy(bool selected, const std::string& text);
  void restoreRememberedBinding();
  void saveBindingSection();

  // --- prices and ticks ---
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }
  // NaN unless a usable price of the code on the basis (0 last, 1 bid, 2 ask) is known.
  double lookupPrice(const char* code, int basis);
  void subscribeLegUnderlyings();
  int32_t dropTickSubscriptions();
  void computeHistoricalVolatility();

  // --- valuation and curves ---
  void refreshValuationInputs();
  void onStrategyChanged(const char* text);
  void onSliderMoved(platform::ui::HWND slider);
  void onRecompute(bool moveVolatilitySlider);
  std::recursive_mutex& hoverMutex() override { return dataMutex; }
  void _set_fly_price(std::int32_t time, double underlying, double leg1, double leg2, double leg3, double leg4) override;
  // The quote's last price of a code (tick table, then the snapshot cache); false when there is none.
  bool quotePrice(const char* code, double& price);
  void refreshCurrentPricePoint();
  // After an applied edit: the legs' closing-side prices from the tick table (the bid of a bought
  // leg, the ask of a sold one, the last price when that side is empty), evaluated at the current
  // underlying price; without a price for the first leg, the quotes' evaluation point.
  void refreshLegPrices();
  void recalculateCurves(const ZRContract* contract, const std::shared_ptr<FutureStrategy>& strategy);
  void setAxisMode(int kind, int mode);

  // --- pointer ---
  void onMouseMove(int x, int y, bool leftDown);
  void onMouseLeave();
  void onMouseWheel(int delta, int screenX, int screenY);
  void onLButtonDown(int x, int y);
  void pickGreekSelector(int selector, int item);
  void setFollowChartHover(bool on);
  // Places the three simulation sliders (off the pane while the area is hidden); the simulated values stay.
  void layoutSimulationArea();
  // The "Σ" toggle: shows or hides the area; showing it unsets the simulated price and volatility,
  // hiding it resets the simulation.
  void toggleSimulationArea();
  // A floating frame takes the Greek panel's room or gives it back; docked or maximised: no change.
  void resizeForGreeks(bool shown);
  void resizeForSimulation(bool shown);
  int simulationAreaHeight() const;
  void resetSimulation();
  int hoverColumn() const { return hoverColumn_; }

  // --- leg edits, one leg at a time ---
  bool otherLegEdited(int leg) const;
  bool isLegUnchanged(int leg) const;
  bool legHasPosition(int leg) const;
  // The bound strategy's net position in a leg (0 without one); `present` when the strategy has the leg.
  int strategyLegPosition(int leg, bool* present = nullptr) const;
  void confirmLegEdit(int leg, const char* whatUtf8, std::function<void()> action);
  void toggleLegDirection(int leg);
  void showLegLotsPicker(int leg, platform::ui::POINT screen);
  void pickLegLots(int leg, int lots);
  void increaseLegLots(int leg, int n);
  void decreaseLegLots(int leg, int n);
  void restoreLegLots();
  void applySetLegResult(const QKClientProxy::QKMultilegSetLegResult& result, int leg);
  void showPriceModeMenu(int leg);
  void applyLegPriceMode(int leg, int mode);
  // Without a strategy: hands the combination, its legs' price bases included, to the linked charts.
  void shareLegBasesWithCharts();
  // A basis the account's engine refused (619): kept by the stored combination and then shared, or said.
  void onLegBasisRefused(int leg, int32_t code, const char* message);
  void showLegContractMenu(int leg);
  void removeLeg(int leg);
  // The bound strategy's leg locked for trading or freed again (458); the answer is shown as a notice.
  void toggleLegTradeLock(int leg);
  void openLegContractPicker();
  // The picker's contract for the leg being picked: refused across exchange kinds or accounts.
  void onLegContractPicked(const ZRContract& picked, const std::string& pickerAccount);
  void setLegContract(const char* code, int kind, int leg);
  int pickerLeg() const { return pickerLeg_; }

  // --- tool-tips ---
  // The text for a client point (UTF-8; empty: no tool-tip) and the provider's wide form.
  std::string toolTipUtf8(platform::ui::POINT p) const;
  std::u16string multiLegToolTipText(platform::ui::POINT p) const;
  bool preTranslateMessage(platform::ui::MSG& msg) override;

  // --- names ---
  void renameCombination();
  // The confirmed new name (GBK): the strategy's (450, then the combination's 615), or the combination's
  // (614 first when it is not a stored combination yet).
  void applyRename(const std::string& gbk);
  void editRemark();
  void applyRemark(const std::string& gbk);
  uint64_t renamesSent() const { return renamesSent_; }
  // The bound strategy's declared margin combinations listed at the cursor ("组合明细"); nothing
  // without a strategy or without records.
  void showCombinationRecords();
  // The window of the list last opened (it closes itself; test with IsWindow).
  platform::ui::HWND combinationRecordsWindow() const { return combinationRecordsWindow_; }

  // --- links to the chart and depth panes of the group ---
  void openCombinationKline();
  void openUnderlyingKline();
  void openLegQuote(int leg);
  // After an applied edit: the strategy is asked again (412) and the group's charts follow.
  void refreshStrategy();
  // Links resolved and sent (a counter tests wait on).
  uint64_t linksSent() const { return linksSent_; }
  // Stores the working copy (602) in a front-end job; the answer is applied on the UI thread.
  void storeCombination(int leg);
  void applyStoredCombination(int64_t code, const std::string& message, const std::shared_ptr<ZRContract>& stored,
                              int leg);
  // Answers applied (counters tests wait on).
  uint64_t storesApplied() const { return storesApplied_; }
  uint64_t legResultsApplied() const { return legResultsApplied_; }
  int storesPending() const { return storesPending_; }
  int hoverLegRow() const { return hoverLegRow_; }

  // --- what the pane holds (tests and the painters) ---
  const ZRContract* contract() const { return contract_.get(); }
  const ZRContract* boundContractOriginal() const { return original_.get(); }
  const std::shared_ptr<FutureStrategy>& strategy() const { return strategy_; }
  int64_t subscribedStrategyId() const { return subscribedStrategyId_; }
  const std::set<std::string>& subscribedExtraCodes() const { return subscribedExtraCodes_; }
  const std::set<std::string>& snapshotRequestCodes() const { return snapshotRequestCodes_; }
  const Json::Value& rememberedBinding() const { return rememberedBinding_; }
  const multileg::GreekValuationCache& greekCache() const { return greekCache_; }
  const options::OptionPayoffModel& payoffModel() const { return payoffModel_; }
  const options::OptionPayoffChart& payoffChart() const { return payoffChart_; }
  SnapshotTickCache& snapshotCache() { return *snapshotCache_; }
  void replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache);
  ui::controls::CRangeSlider& dateSlider() { return dateSlider_; }
  ui::controls::CRangeSlider& priceSlider() { return priceSlider_; }
  ui::controls::CRangeSlider& volSlider() { return volSlider_; }
  int strategyLegCount() const { return strategyLegCount_; }
  uint64_t bindingGeneration() const { return bindingGeneration_; }
  // Curves revalued (a counter tests wait on).
  uint64_t recalculations() const { return recalculations_.load(); }

  std::recursive_mutex dataMutex;
  multileg::GreekDisplay greekDisplay;
  std::int64_t valuationTime = 0;
  platform::ui::HWND hostFloatingWindow = nullptr;
  bool awaitingFirstAttach = false;
  double greekAddedWidth = 0, greekAddedHeight = 0;
  int followChartHover = 0;
  double underlyingPrice = 0;
  std::int32_t priceTime = 0;
  double historicalVolatility = 0.1;
  double simulatedUnderlyingPrice = kUnset;
  std::int64_t simulatedDate = 0;
  double simulatedVolatility = kUnset, simulatedRate = kUnset, simulatedCarry = kUnset;
  double legSimulatedCosts[kLegSlots] = {};
  double legPrices[kLegSlots] = {};
  double legAverageCosts[kLegSlots] = {};
  int simConfigIncrements[kLegSlots] = {};
  int simPositionIncrements[kLegSlots] = {};
  bool legSlotVacant[kLegSlots] = {true, true, true, true};
  bool legEditPending[kLegSlots] = {};
  bool priceModeColumn = false;
  bool usePosition = false;
  bool recalcBusy = false;
  bool greeksExpanded = false, simulationVisible = false;
  multileg::LegTableWidths widths;

  // --- what the last paint drew where (the mouse handling tests these) ---
  struct LegHover {
    bool direction = false, units = false, position = false, contractPick = false, chart = false, lock = false,
         priceBasis = false;
  };
  RECT nameLabelRect{}, nameRect{}, remarkRect{}, underlyingRect{}, underlyingPriceRect{}, expiryRect{};
  RECT underlyingChartButtonRect{}, comboChartButtonRect{}, groupCountRect{}, ivRect{}, chartRect{};
  RECT greekSelectorRects[multileg::kGreekSelectors] = {}, greekSummaryRect{};
  RECT headerRowRect{}, legCountHeaderRect{}, positionHeaderRect{}, priceColumnToggleRect{}, greeksToggleRect{};
  RECT addLegRect{}, legRowRects[kLegSlots] = {}, totalRowRect{}, simulationToggleRect{};
  RECT followToggleRect{}, simulationResetRect{};
  float dragLastX = 0, dragLastY = 0;
  int tableBottomY = 0;
  LegHover legHoverFlags[kLegSlots];
  bool legHoldsPosition[kLegSlots] = {};
  bool scrollBarShown = false;
  RECT scrollBarRect{};
  float mouseX = 0, mouseY = 0;  // -1 while the pointer is outside
  ui::controls::ZRDropdownSelector greekSelectors[multileg::kGreekSelectors];
  ui::docking::QKScrollBar& scrollBar() { return scrollBar_; }
  // What each new snapshot cache and the volatility job use; empty members take the program's own.
  SnapshotTickCache::Services snapshotServices;
  multileg::DailyCloseLoader dailyCloseLoader;
  multileg::SimulationLabelWidths labelWidths;
  // Epoch seconds of "now" for the valuation, the date slider and the evaluated price point; empty:
  // the wall clock (pictures fix it so that dates and days left hold still).
  std::function<std::int64_t()> clock;
  // Lots edits answered whose answer a newer pick of the same pane superseded (a counter tests wait on).
  uint64_t lotsAnswersSuperseded() const { return lotsAnswersSuperseded_; }

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  platform::ui::LRESULT handleMessage(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  void paintWhole(platform::gfx::DC& dc, const RECT& client);
  void onTimer(uintptr_t id);
  void rebind(CDockingWndZRBase* chartPane, const ZRContract* contract, std::shared_ptr<FutureStrategy> strategy);
  void updateCaption();
  void measureFixedTexts();
  void measureLegCodes();
  void resetSimulationState();
  void loadStrategyLegValues();
  void subscribeStrategySnapshot(int64_t id);
  void postHistoricalVolatilityJob();
  void repaint();
  // The body below the header bar, with dataMutex held.
  void paintBody(platform::gfx::DC& dc, RECT client);
  // The leg table from y on; gives back the top of the combination row and the row height.
  void paintLegTable(platform::gfx::DC& dc, int left, int right, int y, int& combinationTop, int& rowHeight);
  void measureTableColumns(platform::gfx::DC& dc);
  void paintGreekSummary(platform::gfx::DC& dc, const RECT& row);
  void paintGreekRow(platform::gfx::DC& dc, const RECT& row, int legRow);
  bool hovered(const RECT& r) const;
  void paintSimulationPanel(platform::gfx::DC& dc, const RECT& panel);
  void showAxisMenu(int kind, const RECT& anchor);
  void legCellPressed(int x, int y);
  int linkToCharts(const ZRContract& contract, std::shared_ptr<FutureStrategy> strategy, int legIndex, int linkMode);
  void linkResolved(std::shared_ptr<ZRContract> contract, int legIndex, bool withStrategy);
  void renameWorkingCopy(const std::string& gbk);
  void convertToMultileg(const std::string& gbkName);
  std::shared_ptr<FutureStrategy> liveStrategy() const;
  multileg::LegEditState legEditState() const;
  std::int64_t clockNow() const;
  void sendLegLots(int leg);
  void onLegLotsAnswer(int32_t code, const char* message, const QKClientProxy::QKMultilegSetLegResult& result, int leg,
                       bool current);
  void sendRemoveLeg(int leg);

  std::unique_ptr<ZRContract> contract_;
  std::unique_ptr<ZRContract> original_;
  std::shared_ptr<FutureStrategy> strategy_;
  int64_t subscribedStrategyId_ = 0;
  int strategyLegCount_ = -1;
  multileg::GreekValuationCache greekCache_;
  std::set<std::string> subscribedExtraCodes_;
  std::set<std::string> snapshotRequestCodes_;
  Json::Value rememberedBinding_{Json::objectValue};
  bool restoringBinding_ = false;
  uint64_t nextRefreshTick_ = 0;
  CDockingWndZRBase* sourceChartPane_ = nullptr;
  std::unique_ptr<SnapshotTickCache> snapshotCache_;
  options::OptionPayoffModel payoffModel_;
  options::OptionPayoffChart payoffChart_;
  ui::docking::QKScrollBar scrollBar_;
  ui::controls::CRangeSlider dateSlider_, priceSlider_, volSlider_;
  ui::controls::ZRSelfDrawToolTipManager toolTips_;
  uint64_t bindingGeneration_ = 0;
  std::atomic<uint64_t> recalculations_{0};
  int hoverColumn_ = -1;
  int hoverLegRow_ = -1;
  uint64_t storesApplied_ = 0, legResultsApplied_ = 0;
  int storesPending_ = 0;
  bool shareBasesWhenStored_ = false;
  int pickerLeg_ = -1;
  // One lots edit (617) in flight at a time: sent back to back, both would carry the same strategy
  // revision and the back end would refuse the second as stale. A newer pick waits here for the answer
  // in flight and then goes out with the revision that answer raised. Reached by the answer through a
  // weak reference, so that an answer whose PaneRef no longer resolves still frees the way.
  struct LotsRequests {
    CDockingMultiLegPropertyWnd* pane = nullptr;
    bool inFlight = false;
    int queuedLeg = -1;
  };
  std::shared_ptr<LotsRequests> lotsRequests_;
  uint64_t lotsAnswersSuperseded_ = 0;
  uint64_t linksSent_ = 0;
  uint64_t renamesSent_ = 0;
  platform::ui::HWND combinationRecordsWindow_ = nullptr;
  // The Greek cells' texts (GBK) and colours of the paint under way: the combination row, then the legs.
  struct GreekCellText {
    std::string gbk;
    platform::gfx::COLORREF colour = 0;
  };
  GreekCellText greekCellTexts_[kLegSlots + 1][multileg::kGreekCells];
};

// The factory of pane type 20: a new pane, or null when it cannot be made.
ui::docking::CDockingWndZRBase* createMultiLegPropertyPane();
// Pane type 20 in the pane registry, and the freeing of the heap texts of 2816 and 3123 posted to a
// pane that closed first.
void registerMultiLegPropertyPaneType();

// "组合", then "-<account>" when several accounts are logged in, then "-策略<number>" (GBK).
std::string multiLegCaption(const std::string& accountPart, const FutureStrategy* strategy);

// True for the first call in a wall-clock second of those that share `lastSecond` (diagnostics
// written at most once a second).
bool firstInWallClockSecond(std::atomic<std::int64_t>& lastSecond);

// A handler's or the paint's exception, logged at counts that are powers of two; never rethrown.
void logPaneException(const char* where, const char* what);

// The leading signed decimal number of a text; 0 when it has none.
int64_t leadingStrategyId(const char* text);

}  // namespace panes::contracts::multileg_pane
