#pragma once
// CDockingContractChartWnd: the docking pane of pane type 12, the price chart of one contract, of one
// leg of a multi-leg strategy or of the whole strategy. It owns the chart model (ZRContractStatistics)
// and the chart view (D2DXYChartView) on a pane surface of its own, binds both to a contract through
// setContract, keeps its "binding" state section (also while its account is logged out: the pane then
// shows nothing and brings the binding back once the account is there again), follows ticks, starts
// the chart's downloads and repaints only the compositor layers that are dirty.
//
// UI thread, except the tick hand-over (none: ticks come on the UI thread), the download jobs (they
// only post to the window) and the atomic repaint-pending flag of the base.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/chart_model_owner.h"
#include "formula/chart_link/chart_pane_link.h"
#include "panes/chart/chart_formula_edits.h"
#include "panes/chart/chart_pointer_state.h"
#include "platform/gfx/dirty_region.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_link.h"

namespace chart::model {
class ZRContractStatistics;
}
namespace tillerbay {
class D3DPaneSurface;
class ZRContract;
struct ZRAutoTradeData;
}  // namespace tillerbay

namespace panes::chart {

// Messages and timers of the chart pane.
inline constexpr platform::ui::UINT kChartAccountListChanged = 2568;
inline constexpr platform::ui::UINT kChartRequestDownload = 2064;
inline constexpr platform::ui::UINT kChartRebuild = 3120;
inline constexpr platform::ui::UINT kChartDataDownloaded = 3127;
inline constexpr platform::ui::UINT kChartStrategyChanged = 2816;  // lParam: the id as decimal text (malloc), freed here
inline constexpr platform::ui::UINT kChartFormulaChanged = 3122;   // sent; lParam: the formula's name
inline constexpr platform::ui::UINT kChartTriggerLineChanged = 2817;  // wParam: the trigger line's id
inline constexpr platform::ui::UINT kChartReversedViewChanged = 3128;
inline constexpr platform::ui::UINT kChartMainIndicatorAdded = 3129;
inline constexpr platform::ui::UINT kChartSecondaryIndicatorAdded = 3130;
inline constexpr uintptr_t kChartRedownloadTimer = 1002;
inline constexpr platform::ui::UINT kChartRedownloadPeriodMs = 300000;
inline constexpr uintptr_t kChartWheelEndTimer = 1006;
inline constexpr platform::ui::UINT kChartWheelEndMs = 800;

class ChartMessageVolumes;

class CDockingContractChartWnd : public ui::docking::CDockingWndZRBase,
                                 public ITickMarketDataHandler,
                                 public ::chart::model::ChartModelOwner,
                                 public ::chart::engine::ChartViewHost,
                                 public tillerbay::ChartPaneLink,
                                 public ui::docking::PaneLinkTarget,
                                 public ui::docking::PaneLinkSource {
 public:
  CDockingContractChartWnd();
  ~CDockingContractChartWnd() override;

  const char* className() const override { return "CDockingContractChartWnd"; }

  // Binds the chart (a null contract unbinds); re-entry while it runs returns at once.
  virtual void setContract(const tillerbay::ZRContract* contract, int64_t strategyId, int32_t legIndex);

  // A contract (and strategy and leg) linked from another pane of the group.
  void onPaneLink(int kind, const ui::docking::PaneLinkBinding& binding) override;
  // Hands the combination it shows (of a logged-in account) to the multi-leg panes of its group.
  bool relinkTo(int kind) override;

  // The pane base's operations.
  void subscribe() override;
  void unsubscribe() override;
  bool mayClose() override { return true; }
  void retryPendingBinding() override { restoreRememberedBinding(); }
  // The window state's save carries the chart settings as they stand now.
  void saveState(Json::Value& state) override;
  void redraw() override;
  void onUiScaleChanged(float oldScale, float newScale) override;
  void onRenderDeviceRebuilt() override;
  // A chart of the paper exchange after its replay began again: the bars reloaded up to the replay
  // clock and recalculated, the frame drawn again, and the bar files fetched afresh from the
  // market-data service (they hold what the earlier run played). A chart blank while its account
  // logs in again does so when it takes its binding up. False for another chart.
  bool reloadLocalSeries() override;
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  // A hover frame draws and shows only the rectangles it changed.
  bool drawsOnlyItsUpdateRegion() override { return true; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  platform::ui::COLORREF accentColor() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;

  // The binding.
  void saveBindingState(int paneIdentity);
  // The binding the chart shows now is the trader's choice (a strategy made on it): a binding still
  // waiting to be taken up again (the layout's, or one kept over a log-out) is dropped, and this one saved.
  void keepShownBinding();
  void restoreRememberedBinding();
  void onAccountListChanged();
  void updateCaption();
  // Links the contract (no strategy) to the chart and ladder panes of the pane's group.
  void broadcastLinkContext(const tillerbay::ZRContract& contract);
  // Links the pane's own contract with the strategy (its leg when one is given) to the ladders of the
  // group, and to the multi-leg property panes too when asked.
  void broadcastOwnBinding(int64_t strategyId, bool multiLeg);
  const Json::Value& rememberedBinding() const { return rememberedBinding_; }
  const std::string& caption() const { return caption_; }  // GBK

  // Downloads: the chart's bars (stage 1 first when asked), as a front-end job; false when none was
  // posted.
  bool requestChartDownload();
  // Sends the bound strategy's anchor to the back end as a front-end job (a refusal is shown); false
  // when the map holds no such strategy or nothing is shown.
  bool persistStrategyAnchor();

  // The tick callback.
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }

  // What the chart model needs of its pane.
  Json::Value readStateSection(const char* member) override;
  bool writeStateSection(const char* member, const Json::Value& value) override;
  platform::ui::HWND window() const override { return hwnd(); }
  bool postToPane(uint32_t message, uintptr_t wParam) override;
  int32_t postToDomPanes(uint32_t message) override;
  // The pane broadcast (chart_strategy_announce): wParam 0 (a strategy gone) and a malloc'd copy of the
  // text each receiver frees.
  int32_t broadcastToLinkedPanes(uint32_t message, const std::string& text,
                                 const std::vector<int32_t>& paneTypes) override;
  void requestDeferredWork() override { setDirty(); }
  void refreshAfterNewData() override;
  int32_t busyCount() const override;

  // What the chart view needs of its host.
  ::chart::engine::D3DWindowContext* windowContext() override;
  tillerbay::D3DLayerCompositor& layerCompositor() override;
  float scaleFactor() const override;
  bool clientSize(int32_t* width, int32_t* height) const override;
  int32_t linkGroup() const override;

  // What the pattern and quadrant panes use of a chart pane.
  bool firstPlotArea(platform::gfx::RectF& dataArea, const ::chart::engine::ZRDateAxis*& dateAxis) const override;
  void storePatternAnchorMark(std::int64_t time, const std::string& label) override;

  ::chart::model::ZRContractStatistics* chartModel() const { return chartModel_.get(); }
  ::chart::engine::D2DXYChartView* chartView() const { return chartView_.get(); }
  const tillerbay::ZRContract* contract() const { return contract_.get(); }
  tillerbay::ZRContract* contract() { return contract_.get(); }
  bool settingContract() const { return settingContract_; }
  uint64_t composedFrames() const { return composedFrames_; }
  tillerbay::D3DPaneSurface* chartSurface() const { return surface_.get(); }

  // What the pointer's buttons, the toolbar and the drawing tools share.
  ChartPointerState pointer;
  // The self-drawn tool-tips; the text comes from chartToolTipAt.
  ui::controls::ZRSelfDrawToolTipManager toolTips;
  PendingFormulaEdits pendingFormulaEdits;
  // The auto-trade the chart shows (the model's flag says whether it is shown).
  std::shared_ptr<tillerbay::ZRAutoTradeData> autoTradeRecord;
  // The order counters of the chart's account (made with the first listener or binding).
  std::shared_ptr<ChartMessageVolumes> messageVolumes;
  void markAllLayersDirty();
  void markLayerDirty(int key);
  bool anyLayerDirty() const;
  // The dirty layers drawn into a frame now and only the rectangles the frame changed asked to be
  // painted (with `now`, painted before the call returns): a hover frame costs what the crosshair
  // moved over. While the pane cannot draw ahead (hidden, busy, no first frame) the whole client is
  // asked for and the paint draws the frame.
  void repaintChangedLayers(bool now);
  // Held while the period changes or an indicator's renderers go: paints and ticks wait.
  void setChangingPeriod(bool on) { changingPeriod_ = on; }
  void setRemovingIndicator(bool on) { removingIndicator_ = on; }
  void setChangingStrategy(bool on) { changingStrategy_ = on; }
  void endWheelGesture();
  // The view laid out again over the client rectangle.
  void resizeViewToClient();
  // After the visible window moved: the drawings re-projected and every layer drawn again.
  void refreshAfterScroll();

  // Mouse-wheel gesture state (read by the pointer handling and the timers).
  bool wheelMovedStrategyAnchor = false;
  bool wheelGestureActive = false;
  int64_t wheelStrategyId = 0;
  float wheelStrategyAnchor[2] = {0.0f, 0.0f};
  bool wheelKeepsStrategyAnchor = false;
  float wheelAlgoPriceY = 0.0f;
  bool wheelKeepsAlgoPrice = false;

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onTimerMessage(uintptr_t id);
  void onSize(int width, int height);
  void onRebuild(platform::ui::WPARAM w);
  void onChartDataDownloaded(platform::ui::WPARAM w, tillerbay::ZRContract* downloaded);
  // The sizing cursor over a plot divider or a right blank-space edge; false: the default handling.
  bool setChartCursor();
  // The presses, moves, keys and commands the chart's tools and trading take (the toolbar, drawing
  // tools, context menus, trigger-line commands): true with the result when the message is done.
  bool handleChartInput(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l,
                        platform::ui::LRESULT& result);
  // The favourite drawing tools read again for the toolbar.
  void refreshChartTools();
  // An auto-trade linked from another pane, shown on the chart.
  void showLinkedAutoTrade(const tillerbay::ZRAutoTradeData& record);
  // The pane's tool-tip window, made with the window.
  void attachToolTips();
  // After a zoom from `before` to `after` bars: candles or a line as the bar count asks.
  void followBarCount(int32_t before, int32_t after);
  // Zooms the visible window over a sub-plot (more bars towards the user) and starts or extends the
  // wheel gesture.
  void onMouseWheel(int delta, platform::ui::POINT at);
  // The auto-trade price line keeps its pixel through a wheel gesture.
  void keepAutoTradeLineAtWheelStart();
  void holdAutoTradeLineAfterZoom();
  void onStrategyChanged(char* idText);
  // The pushes the chart takes (trades, auto-trades, order counters): listened to with the window,
  // asked again for each binding and after a strategy change.
  void listenToPushes();
  // Before each frame, with the model's mutex held: the strategies shown or hidden as the model says,
  // and the bound strategy's trigger lines copied from the registry.
  void prepareStrategyOverlays();
  void askMessageVolumes();
  void loadAutoTradesOfBinding();
  void onStrategyChangedForPushes(int64_t strategyId);
  void onFormulaChanged(const char* name);
  void onReversedViewChanged();
  void onIndicatorAdded(bool secondary);
  bool guardsBusy() const;
  // `refresh`: the bar files are fetched whole and rewritten, not only extended.
  bool postDownloadJob(bool firstStage, bool refresh = false);
  void ensureSurface();
  void reloadFromReplayStart();
  // One frame of the dirty layers, the model locked; true when it was composed and presented.
  bool renderFrameNow(const platform::ui::RECT& client);
  // True when a paint of these rectangles only shows what frames drawn ahead of it changed; the
  // rectangles are then no longer owed.
  bool paintDrawnAhead(const std::vector<platform::ui::RECT>& rects, const platform::ui::RECT& client);
  void noteDrawnAhead(const platform::gfx::DirtyRegion& composed);

  Json::Value rememberedBinding_{Json::objectValue};
  bool restoringBinding_ = false;
  bool replayBeganAgain_ = false;  // set while blank: the binding taken up again reloads from the replay's start
  uint64_t nextBindingRetryTick_ = 0;
  std::unique_ptr<tillerbay::ZRContract> contract_;
  std::unique_ptr<tillerbay::D3DPaneSurface> surface_;
  std::unique_ptr<::chart::model::ZRContractStatistics> chartModel_;
  std::unique_ptr<::chart::engine::D2DXYChartView> chartView_;
  bool settingContract_ = false, changingPeriod_ = false, removingIndicator_ = false, changingStrategy_ = false,
       painting_ = false;
  std::string caption_;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  uint64_t composedFrames_ = 0;
  // What frames drawn ahead of their paint changed and no paint has shown yet (back-buffer pixels).
  platform::gfx::DirtyRegion drawnAhead_;
  int64_t lastRedrawSecond_ = -1;
};

// The pane type 12 factory, over the stand-in.
void registerContractChartPaneType();

// The body of every chart download job (front-end job thread): the bars of the contract's period
// first when asked, then the contract's default periods, each stage's end posted to the window as
// 3127 with a copy of the contract (wParam 0 first stage, 1 the end). The job owns the contract.
// `refresh`: each period's bars fetched whole, replacing its file.
void downloadChartDataJob(platform::ui::HWND window, std::unique_ptr<tillerbay::ZRContract> contract, int32_t period,
                          bool firstStage, bool refresh = false);

// The periods downloaded for a contract kind at a period (0: the kind's defaults), and the first
// stage's period for a chart period.
std::vector<int32_t> defaultChartPeriods(uint32_t contractKind);
int32_t firstStagePeriod(int32_t period);

// The bars one wheel step adds or takes away at that many visible bars.
int32_t wheelZoomStep(int32_t visibleBars);
// The depth column's tick width after one wheel message: towards the user (delta <= 0) 1 narrower,
// 0.1 at or below 1; away 1 wider, 0.1 below 1; kept within 0.1 .. 20.
float wheelDomTickWidth(float width, int delta);

}  // namespace panes::chart
