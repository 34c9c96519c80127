#pragma once
// CDockingContractDOMWnd: the order ladder, pane type 13. It shows one contract or combination as a
// price ladder of one row per minimum tick with the five best levels, the bound strategy's lines and
// position, and trades from clicks and hot keys. It keeps its binding ("binding" section; remembered
// while the account is logged out and bound again once it is back) and its settings (state member
// "dom").
//
// UI thread: everything, ticks included (the client proxy delivers them there). The order jobs run on
// front-end job threads with a copy of what the click captured and never touch the pane; the mutex
// guards the ladder model against the paint and the tick handler's half-done states.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "panes/chart/dom/dom_ladder_model.h"
#include "panes/chart/dom/dom_settings.h"
#include "panes/chart/dom/dom_trading.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/widgets/self_draw_tooltip.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_link.h"

struct FutureStrategy;
namespace tillerbay {
class PaneLayerSurface;
class D3DWindowContext;
class ZRContract;
}  // namespace tillerbay

namespace panes::chart::dom {

inline constexpr platform::ui::UINT kDomAccountListChanged = 0xA08;
inline constexpr platform::ui::UINT kDomStrategyChanged = 0xB00;  // lParam: malloc'd decimal id, freed here
inline constexpr platform::ui::UINT kDomTriggerLineEvent = 0xB01;  // wParam: the line's id
inline constexpr platform::ui::UINT kDomStrategyLink = 0xC33;      // lParam: malloc'd "%lld|%s", freed here
inline constexpr platform::ui::UINT kDomOrderRowsRefresh = 0xC35;
inline constexpr platform::ui::UINT kDomHotkeyTargetChanged = 0xC3C;
inline constexpr int kDomBindingRetryMs = 1000;

// The header zones under the mouse.
enum DomHeaderZone : int {
  kZoneNone = -1,
  kZoneName = 0,
  kZoneQuantity = 1,
  kZoneButton0 = 2,  // .. kZoneButton0 + 4
  kZoneLinkDot = 10
};

struct DomHover {
  int row = -1, column = -1;
  double tick = 0;
  bool inside = false;
  int header = kZoneNone;
  std::array<bool, static_cast<int>(DomColumn::Count)> footer{};
  bool operator==(const DomHover&) const = default;
};

struct DomHeaderLayout {
  platform::gfx::RectF bar, name, quantity, link, buttons[5];
};

class CDockingContractDOMWnd : public ui::docking::CDockingWndZRBase,
                               public ITickMarketDataHandler,
                               public ui::docking::PaneLinkTarget {
 public:
  CDockingContractDOMWnd();
  ~CDockingContractDOMWnd() override;

  const char* className() const override { return "CDockingContractDOMWnd"; }

  // Binds the ladder (a null contract unbinds); re-entry while it runs returns at once.
  void setContract(const tillerbay::ZRContract* contract, int64_t strategyId, int32_t legIndex);
  void onPaneLink(int kind, const ui::docking::PaneLinkBinding& binding) override;

  // The pane base's operations.
  void subscribe() override;
  void unsubscribe() override;
  void retryPendingBinding() override { retryBinding(); }
  void onUiScaleChanged(float oldScale, float newScale) override;
  bool paintsWithDirect2D() override { return true; }
  bool usesPersistentLayer() override { return false; }
  void paintDirect2D(ui::docking::D2DHwndSurface& surface, const platform::ui::RECT& client, bool d3dPass) override;
  platform::ui::COLORREF accentColor() override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Ticks (UI thread).
  void onTick(const QKTick& tick) override;
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override { return className(); }

  // Binding and settings.
  void saveBinding();
  void retryBinding();
  void loadDomSettings();
  void saveDomSettings();
  void updateTitle();
  bool resolveMinTick(const char* where);
  void onAccountListChanged();
  void onStrategyLink(bool selected, const char* text);
  void onStrategyChanged(int64_t strategyId);
  void onTriggerLineEvent(int64_t lineId);

  // The model.
  void setLadderMode(int mode);
  void layoutColumns();
  void recalcRows();
  void centreOnTick(double c);
  void centreNow();
  void refreshOrderRows();
  void wheel(int notches);
  void onRefreshTimer();

  // Trading from the ladder (UI thread: they capture and post jobs).
  bool isTradeLocked() const;
  DomTradeTarget tradeTarget() const;
  void onLadderLeftClick();
  void onLadderRightClick();
  void placeQuoteOrderJob(bool isBuy);
  void cancelAllLinesJob();
  // Posts a front-end job of the pane; a refused post is said. False when not posted.
  bool postJob(std::function<void()> job);

  // The hot keys (see dom_hotkeys.h).
  void togglePriceMode();
  void changeAddTick(int delta);

  // Mouse and header (dom_pane_mouse.cpp).
  // The rectangles of the header bar; `measure` gives the width of a header text (the painting's
  // context), else the header font's estimate.
  void layoutHeaderBar(const std::function<float(const std::string&)>& measure = {});
  void refreshTitleText();
  void hitTestLadder(int x, int y);
  int hitTestHeader(int x, int y) const;
  void onMouseMove(int x, int y);
  void onMouseLeave();
  void onLeftButtonDown(int x, int y);
  void onLeftButtonUp();
  void onRightButtonDown(int x, int y);
  void onHeaderButton(int button);
  bool onMenuCommand(int id);
  std::string tooltipText(int x, int y) const;  // UTF-8 (the hot-key names GBK, as the settings show them)
  void setRowHeight(int height);
  void setQuantity(int value);

  // Menus and pickers (dom_pane_menus.cpp).
  std::vector<ui::controls::CPopupMenuWndItem> priceModeMenuItems() const;
  void applyPriceModeCommand(int id);
  std::vector<ui::controls::CPopupMenuWndItem> centreBasisMenuItems() const;
  void applyCentreBasis(int basis);
  std::vector<ui::controls::CPopupMenuWndItem> offsetMenuItems() const;
  void showPriceModeMenu();
  void showCentreBasisMenu();
  void showOffsetMenu();
  void showQuantityPicker();
  void showLinkMenu();
  void onNameBoxClick(bool right);
  bool preTranslateMessage(platform::ui::MSG& msg) override;

  // Painting (dom_pane_paint.cpp).
  void renderContent(tillerbay::D3DWindowContext* ctx);

  // State the tests and the painting read.
  const tillerbay::ZRContract* contract() const { return contract_.get(); }
  int64_t strategyId() const { return strategyId_; }
  int32_t legIndex() const { return legIndex_; }
  const DomSettings& settings() const { return settings_; }
  DomSettings& settings() { return settings_; }
  const DomLadder& ladder() const { return ladder_; }
  DomLadder& ladder() { return ladder_; }
  const DomColumnModel& columns() const { return columns_; }
  const DomBook& book() const { return book_; }
  const DomHover& hover() const { return hover_; }
  const DomHeaderLayout& header() const { return header_; }
  const Json::Value& rememberedBinding() const { return rememberedBinding_; }
  const std::string& titleText() const { return titleText_; }      // UTF-8
  const std::string& elidedTitle() const { return elidedTitle_; }  // UTF-8
  const std::string& caption() const { return caption_; }          // GBK
  uint64_t lastTickTime() const { return lastTickTime_; }
  int barHeight() const;
  platform::gfx::RectF ladderArea() const;
  float centreRowBottom() const { return centreRowBottom_; }
  double cancelPressPrice() const { return cancelPressPrice_; }
  std::mutex& mutex() const { return mutex_; }
  uint64_t paintedFrames() const { return paintedFrames_; }
  // Ticks that changed something visible and so asked for a redraw (coalesced by the 16 ms timer).
  uint64_t tickRedrawRequests() const { return tickRedrawRequests_; }

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onSize(int width, int height);
  // Feeds the contract's stored tick so the ladder fills without waiting for the next one (none of an
  // earlier run of the simulated exchange's replay).
  void feedStoredTick();
  // Blanks a ladder of the simulated exchange still showing a tick of an earlier run of its replay.
  void forgetAnEarlierReplayRun();
  double tickSize() const;
  void repaintHover();
  // Hands the hovered row's price to the main frame's chart markers.
  void publishHoverPrice();

  Json::Value rememberedBinding_{Json::objectValue};
  bool restoringBinding_ = false;
  uint64_t nextSecondCheck_ = 0;
  std::unique_ptr<tillerbay::ZRContract> contract_;
  int64_t strategyId_ = 0;
  int32_t lastNetPosition_ = INT32_MIN;
  int32_t legIndex_ = -1;
  platform::ui::RECT clientRect_{0, 0, 0, 0};
  std::string titleText_, elidedTitle_, caption_;
  DomSettings settings_;
  int digitHeight_ = 12;
  mutable std::mutex mutex_;
  DomColumnModel columns_;
  DomLadder ladder_;
  DomBook book_, bookSnapshot_;
  double snapshotCentre_ = 0, snapshotTop_ = 0;
  bool snapshotValid_ = false;
  DomHover hover_;
  int mouseX_ = -1, mouseY_ = -1;
  uint64_t lastPaintMs_ = 0;
  float centreRowBottom_ = -1.0f;
  double cancelPressPrice_;
  bool handCursor_ = false;
  DomHeaderLayout header_;
  uint64_t lastTickTime_ = 0;
  bool contractHasTick_ = false;
  bool settingContract_ = false;
  bool layoutInProgress_ = false;
  bool inClick_ = false;
  bool minTickLogged_ = false;
  bool glyphsRegistered_ = false;
  uint64_t paintedFrames_ = 0;
  uint64_t tickRedrawRequests_ = 0;
  std::unique_ptr<tillerbay::PaneLayerSurface> surface_;
  float laidOutTitleWidth_ = -1.0f;  // the title width the header was last laid out with
  ui::controls::ZRSelfDrawToolTipManager tooltips_;
};

// The pane type 13 factory.
CDockingContractDOMWnd* createDomPane();
void registerDomPaneType();

}  // namespace panes::chart::dom
