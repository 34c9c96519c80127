#pragma once
// CMainFrame, the program's single top-level window. Under the standard caption it draws, top to
// bottom: the caption row (the "系统", "交易" and "期权" menu buttons, the quick toolbar, "帮助", the
// workspace tab bar and the quick-toolbar settings glyph), the docking area where the managers of the
// docked workspaces live, and the status row (last notice, account, market-data and trading lamps,
// sound switch and clock). It runs the one-second housekeeping timer, routes the custom messages the
// client proxy posts to it and fans them out to panes, pre-translates the application's input (rename
// editor keys, hot keys, the wheel over tab strips, pane activation) and carries the workspace
// operations. It is also the client proxy's tick handler of every client strategy's legs, so that
// their market data stays subscribed while the frame lives; its tick callback does nothing. UI thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_services.h"
#include "mainframe/caption_bar.h"
#include "mainframe/dom_hover_prices.h"
#include "mainframe/main_frame_services.h"
#include "mainframe/workspace_tab_bar.h"
#include "platform/ui/window.h"
#include "transport/proxy/tick_subscriptions.h"

class CWorkspaceDragTracker;

namespace ui::docking {
class CDockingWndZRBase;
class QKDockingPane;
class QKWorkspace;
}  // namespace ui::docking

inline constexpr uintptr_t kHousekeepingTimer = 1002;
// The command of "系统" > "退出系统" (the frame closes as by its caption).
inline constexpr int kExitCommandId = 57665;

// Caption item ids.
inline constexpr int kSystemMenuItem = 1, kTradingMenuItem = 14, kOptionsMenuItem = 17, kHelpMenuItem = 18,
                     kQuickToolbarGlyphItem = 15;

class CMainFrame : public platform::ui::Window, public ITickMarketDataHandler {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window at `rect` (screen), shown maximised when `maximise`. `onClose` is the staged
  // shut-down, run when the window closes.
  bool createFrame(const platform::ui::RECT& rect, bool maximise, std::function<void()> onClose);
  // The frame whose window exists, or null.
  static CMainFrame* instance();
  // The program's frame: when its window is gone the message loop ends and the object deletes itself.
  void makeProgramFrame() { programFrame_ = true; }

  // The folder under which the frame finds data/toolbar_quick.txt and the workspace files.
  void setRootDir(std::string root) { root_ = std::move(root); }
  const std::string& rootDir() const { return root_; }

  void layoutWorkspaceHosts();
  void invalidateStatusRow();
  // The status row's account label: "账户: " and the display name of the one logged-in account, else empty.
  std::u16string statusAccountLabel() const;
  platform::ui::RECT tabStripRect() const;

  // Menus and commands.
  void onCaptionButton(int itemId);
  // A move outside the open caption menu: over another menu's caption item, that menu opens instead.
  void onMenuBarTracking(int screenX, int screenY);
  void executeCommand(int commandId);
  void rebuildQuickToolbar();
  void readQuickToolbarFile();
  const std::vector<int>& quickToolbarCommands() const { return quickToolbar_; }
  void setQuickToolbarCommands(std::vector<int> ids) { quickToolbar_ = std::move(ids); }
  ui::docking::QKDockingPane* openMultiAccountManagementPane();
  ui::docking::QKDockingPane* openRiskLimitPane();
  // The one direct order pane ("CTP交易", 800 × 350 around the client's centre), bound to the contract;
  // it stays the floating window it was made as.
  ui::docking::QKDockingPane* openDirectOrderPane(const tillerbay::ZRContract& contract);
  // The caption menu's "CTP下单": the same pane for the contract of the chart in front, or, without
  // one, unbound, with a notice that its contract box picks the contract.
  ui::docking::QKDockingPane* openDirectOrderPaneFromMenu();

  // Workspace operations; indexes are positions in the workspace list.
  void selectWorkspace(int index);
  void addWorkspace();
  void cloneWorkspace(int index);
  bool renameWorkspace(int index, const std::u16string& title);
  void confirmCloseWorkspace(int index);
  void closeWorkspace(const std::string& key);
  void moveWorkspaceTo(int from, int insertIndex);
  void moveWorkspaceBy(int index, int delta);
  // Floats a docked workspace into a window of its own, at the default rectangle or near a screen point.
  void floatWorkspace(int index, const platform::ui::POINT* screen);
  // Docks a floated workspace back into the frame; insertIndex -1 leaves it where it is in the list.
  void dockWorkspace(ui::docking::QKWorkspace* ws, int insertIndex);
  // A floating workspace window dropped at a screen point: over the tab strip it docks there, later.
  void dropFloatingWorkspace(ui::docking::QKWorkspace* ws, platform::ui::POINT screen);
  // The floating window's callbacks of a workspace the frame made or restored.
  void installWorkspaceCallbacks(ui::docking::QKWorkspace& ws);
  void showWorkspaceTabMenu(int index, platform::ui::POINT client);
  void showWorkspaceListMenu(platform::ui::POINT client);

  // The order ladders' hovered prices as markers on the charts of their workspace (message 0xC20).
  void publishDomHoverPrice(ui::docking::CDockingWndZRBase* dom, double price, bool hovering) {
    domHover_.publish(dom, price, hovering);
  }
  void clearDomHoverPrice(ui::docking::CDockingWndZRBase* dom) { domHover_.clear(dom); }
  void onChartPaneLinkChanged(ui::docking::CDockingWndZRBase* chart) { domHover_.chartLinkChanged(chart); }
  void forgetPaneHover(ui::docking::CDockingWndZRBase* pane) { domHover_.forget(pane); }
  const DomHoverPrices& domHoverPrices() const { return domHover_; }

  WorkspaceTabBar& tabBar() { return tabBar_; }
  CaptionBar& captionBar() { return caption_; }
  const tillerbay::UiNotice* lastNotice() const { return lastNotice_.get(); }
  // How many notices the status row has taken: a new one counts, even with the text of the last.
  uint64_t noticesShown() const { return noticesShown_; }
  // A notice of the frame itself (UTF-8 text): the status row and the operation log show it.
  void showNotice(int level, const char* utf8);
  int enableSuppressDepth = 0;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  void postNcDestroy() override;

  void onTick(const QKTick&) override {}
  uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
  const char* tickWindowClass() const override;

 private:
  ui::docking::QKDockingPane* openDirectOrderPaneFor(const tillerbay::ZRContract* contract);
  int onCreate();
  void paint();
  void onTimer(uintptr_t id);
  void onClose();
  void onLButtonDown(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p);
  void onLButtonUp(platform::ui::POINT p);
  void onCaptureLost();
  void cancelTabDrag();
  bool handleCustomMessage(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onNotice(tillerbay::UiNotice* notice);
  void onTradingConnected(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onTriggerLineFired(platform::ui::LPARAM l);
  void onCloseReminder(platform::ui::LPARAM l);
  void onStrategyNotice(platform::ui::LPARAM l);
  // An auto-trade's log line (0xC01): sent to every auto-trade log pane, then freed.
  void onAutotradeLog(platform::ui::LPARAM l);
  void showMenuOf(int itemId);
  void finishWorkspaceAdd(ui::docking::QKWorkspace* ws);
  void showError(const std::u16string& text, const std::u16string& title = u"工作区");
  void subscribeStrategyMarketData();
  void releaseStrategyMarketData();
  void watchLogins();
  void releaseLoginWatch();

  std::function<void()> onClose_;
  std::string root_;
  WorkspaceTabBar tabBar_;
  std::unique_ptr<CWorkspaceDragTracker> tracker_;
  int draggedTab_ = -1;
  bool dragStarted_ = false;
  bool pressedOnCurrent_ = false;
  platform::ui::POINT pressPoint_{0, 0};
  CaptionBar caption_;
  float lastScale_ = 1.0f;
  std::vector<int> quickToolbarButtons_;
  std::vector<int> quickToolbar_;
  std::unique_ptr<tillerbay::UiNotice> lastNotice_;
  uint64_t noticesShown_ = 0;
  platform::ui::RECT soundRect_{}, tradeLampRect_{}, mdLampRect_{};
  bool closing_ = false;
  bool autoTradeQuestionAnswered_ = false;
  bool copyTradingQuestionAnswered_ = false;
  bool programFrame_ = false;
  DomHoverPrices domHover_;
};

// Window class name of the main frame.
inline constexpr const char* kMainFrameClass = "KestruneMainFrame";
