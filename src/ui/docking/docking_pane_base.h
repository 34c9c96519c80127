#pragma once
// CDockingWndZRBase: the base of every pane of the program. On top of the pane host window it gives a
// pane a process-unique instance id and a state revision (what references to it check), its
// window-state document, its header bar with the link-group button and its account filter, the
// painting machinery (a 16 ms refresh timer turning a dirty flag into at most one repaint, the GDI
// and Direct2D paths), the reaction to UI-scale changes, the orderly close with a forced state write,
// and the help page of its type. Pane classes plug in through the virtual operations below.
//
// UI thread, except: the closing and dirty flags (atomics, set from any thread) and the account-list
// watcher, which only posts 0xA16.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/gfx/d2d_resources.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/pane_header_bar.h"
#include "ui/docking/popup_state_access.h"
#include "ui/docking/window_state_document.h"

namespace platform::gfx {
class DC;
}
namespace tillerbay {
class ZRContract;
}

namespace ui::docking {

constexpr platform::ui::UINT kRefreshTimerId = 1000;
constexpr platform::ui::UINT kRefreshPeriodMs = 16;
constexpr platform::ui::UINT kAccountListChangedMessage = 0xA16;
constexpr platform::ui::UINT kDockLayoutChangedMessage = 0xC30;
constexpr platform::ui::UINT kMarketDataMessage = 0x700;
constexpr int kDomPaneType = 13;
constexpr int kChartPaneType = 12;

class CDockingWndZRBase;

// A pane named by its instance id and the state it was in; resolves only while that state holds.
struct PaneRef {
    uint64_t instanceId = 0;
    uint64_t stateRevision = 0;
    std::string workspaceKey;
    int32_t linkGroup = 0;
    bool valid = false;

    CDockingWndZRBase* resolve() const;
};

// What a table view reads and writes of its column layout in the pane's state.
struct ColumnLayoutBinding {
    std::string schema;
    std::function<Json::Value()> load;
    std::function<void(const Json::Value&)> save;
};

// What the pane base needs of the main frame and of the controls above it; the application installs
// them (an empty member: not available).
struct PaneBaseServices {
    // The main frame's window, or null.
    std::function<platform::ui::HWND()> mainFrameWindow;
    // Posts a task to the main frame (message 0xA13); false when it could not (the task is dropped).
    std::function<bool(std::function<void()>)> postToMainFrame;
    // The DOM pane's hover prices are dropped; a chart pane's link changed.
    std::function<void(CDockingWndZRBase*)> clearDomHoverPrice;
    std::function<void(CDockingWndZRBase*)> chartPaneLinkChanged;
    // The main frame forgets the pane in its hover tables (the pane is closing).
    std::function<void(CDockingWndZRBase*)> forgetPaneHover;
    // Tells the user that the pane's settings could not be saved (title, text in GBK).
    std::function<void(CDockingWndZRBase*, const char* title, const char* text)> confirm;
    // Saves the layout of a workspace key (true when saved).
    std::function<bool(const std::string& workspaceKey)> saveWorkspaceLayout;
    // Whether a workspace is closing all of its panes (no layout save per pane then).
    std::function<bool()> closingAllPanes;
    // The pane's UI scale changed (it moved to a monitor of another DPI): the drawing caches keyed by
    // text formats are dropped and the pane's child windows take the fonts of the new scale.
    std::function<void(CDockingWndZRBase*)> uiScaleChanged;
    // Raises (+1) and lowers (-1) the main frame's guard against the WM_ENABLE of a pane's modal
    // operation disabling or enabling it.
    std::function<void(int delta)> guardMainFrameEnable;
    // Every chart pane of the local simulated account reloads its series; the number reloaded.
    std::function<int()> reloadPaperCtpChartPanes;
};
void installPaneBaseServices(PaneBaseServices services);
const PaneBaseServices& paneBaseServices();

// Every constructed pane until its destructor ran, by instance id.
std::map<uint64_t, CDockingWndZRBase*>& paneInstanceMap();
// The pane when it is in the map, not closing and its window exists.
CDockingWndZRBase* findPaneByInstanceId(uint64_t instanceId);

class CDockingWndZRBase : public QKDockingPane {
public:
    CDockingWndZRBase();
    ~CDockingWndZRBase() override;

    uint64_t instanceId() const { return instanceId_; }
    uint64_t stateRevision() const { return stateRevision_; }
    void bumpStateRevision() { ++stateRevision_; }
    bool closing() const { return closing_.load(std::memory_order_acquire); }
    bool stateActive() const { return stateActive_; }
    const tillerbay::ZRContract* boundContract = nullptr;
    bool rememberFloatingGeometry = true;
    PopupStateAccess stateAccess;
    WindowStateDocument& windowState() { return document_; }
    PaneRef getPaneRef() const;

    // --- operations of the host window ---
    void onPaneCreated() override;
    bool canClose() override;
    void closePane() override;
    bool canMaximize() override { return allowMaximize(); }
    bool isSavedInLayout() override { return saveInLayout(); }
    platform::ui::COLORREF tabAccentColor() override { return accentColor(); }
    void showHelp() override { openHelpPage(); }
    void adjustFloatRect(platform::ui::RECT& rect) override { restoreFloatRect(rect); }
    void saveFloatGeometry() override;
    void onBeforeClose() override { markClosing(); }
    void onDockLayoutChanged() override { postDockLayoutChanged(); }
    void onLinkGroupChanged() override;
    void onFrameChanged() override;
    void saveState(Json::Value& state) override;
    void loadState(const Json::Value& state) override;

    // --- operations of the pane classes ---
    virtual void flushWindowState();
    virtual void onHeaderButton(int /*buttonId*/) {}
    virtual void redraw();
    virtual void onDataChanged() { setDirty(); }
    virtual void onAccountFilterChanged() { setDirty(); }
    virtual bool usesPersistentLayer() { return true; }
    virtual void onAfterLogin() { onDataChanged(); }
    // A chart on the local simulated account reloads its series from the local files and repaints;
    // true when it did (panes without such a chart answer false).
    virtual bool reloadLocalSeries() { return false; }
    virtual void startRefreshTimer();
    virtual void stopRefreshTimer();
    virtual void onUiScaleChanged(float /*oldScale*/, float /*newScale*/) { setDirty(); }
    virtual void onRenderDeviceRebuilt() {}
    virtual bool paintsWithDirect2D() { return false; }
    virtual bool usesLayeredToolbar() { return false; }
    // A Direct2D frame is whole: the target is cleared and all of it reaches the window, as a swap
    // chain presents it. A pane that draws only the paint's rectangles (and keeps what lies outside
    // them on the window) answers true.
    virtual bool drawsOnlyItsUpdateRegion() { return false; }
    virtual void paintGdi(platform::gfx::DC& /*dc*/, const platform::ui::RECT& /*client*/) {}
    virtual void paintDirect2D(D2DHwndSurface& /*context*/, const platform::ui::RECT& /*client*/, bool /*d3dPass*/) {}
    virtual bool saveInLayout() { return true; }
    virtual void subscribe() {}
    virtual bool mayClose() { return true; }
    virtual void unsubscribe() {}
    virtual bool allowMaximize() { return true; }
    virtual platform::ui::COLORREF accentColor();
    bool markClosing() { return closing_.exchange(true, std::memory_order_acq_rel); }
    virtual void restoreFloatRect(platform::ui::RECT& rect);
    virtual void postDockLayoutChanged();
    virtual void retryPendingBinding() {}
    virtual void openHelpPage();
    // The class name the diagnostics lines show.
    virtual const char* className() const { return "CDockingWndZRBase"; }

    // --- timers and repaint ---
    uintptr_t startTrackedTimer(uintptr_t id, platform::ui::UINT periodMs);
    const std::vector<uintptr_t>& trackedTimers() const { return trackedTimers_; }
    void setDirty() { dirty_.store(true, std::memory_order_release); }
    bool dirty() const { return dirty_.load(std::memory_order_acquire); }

    // --- window state ---
    bool ensureStateBound();
    Json::Value readStateSection(const char* name, const char* member = nullptr);
    bool writeStateSection(const char* name, const Json::Value& value, const char* member = nullptr);
    void saveWindowState();
    bool checkpointWindowState();
    ColumnLayoutBinding makeColumnLayoutBinding(const std::string& table, const std::string& variant,
                                                const std::string& schema);

    // --- header bar and account filter ---
    void buildHeaderBar(const std::vector<std::string>& texts, int selectedId, bool withGroupButton, int buttonWidth);
    CPaneHeaderBar* headerBar() const { return headerBar_.get(); }
    bool headerBarShown() const { return headerBarShown_; }
    bool pointerOverHeader() const { return pointerOverHeader_; }
    const std::string& accountFilter() const { return accountFilter_; }
    std::string accountFilterLabel() const;  // UTF-8
    void applyAccountFilter(const char* accountId);

    // --- floating geometry ---
    void saveGeometryForMonitor(platform::ui::HWND floatingFrame);
    bool restoreGeometryForMonitor(platform::ui::HMONITOR monitor, platform::ui::RECT& out);
    bool moveFloatToCursorMonitor();
    // Drops another frame's zoom, brings the pane's floating frame to the top (without activating it)
    // and selects the pane's tab.
    void activatePane();
    // The pane's floating frame takes the simple caption, with or without its help button.
    void setFloatCaptionMode(bool help);

    // --- modal operations ---
    void beginModal(platform::ui::HWND disable);
    void endModal();
    bool modalActive() const { return modalActive_; }

    // --- painting state (diagnostics and tests) ---
    bool paintedOnce() const { return paintedOnce_; }
    bool deviceLost() const { return deviceLost_; }
    bool presentSuppressed = false;
    D2DHwndSurface* renderContext() const { return render_.get(); }
    platform::gfx::Bitmap* persistentLayer() const { return layer_.get(); }
    float uiScale() const { return uiScale_; }
    // The next WM_PAINT removes the cloak from the pane's root window.
    void uncloakAtNextPaint() { uncloaked_ = false; }
    void checkUiScale();

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

    friend void stopPaneTasks(CDockingWndZRBase* pane);

protected:
    // Every pane class calls it first from its WM_CREATE handler; -1 on failure.
    platform::ui::LRESULT OnCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
    void OnPaint();
    platform::ui::LRESULT OnCommand(platform::ui::WPARAM w, platform::ui::LPARAM l);

private:
    void onSize(platform::ui::WPARAM w, platform::ui::LPARAM l);
    void onMouseMove(platform::ui::LPARAM l);
    void onMouseLeave();
    void onTimer(uintptr_t id);
    void onNcDestroy();
    platform::ui::LRESULT onHeaderButtonMessage(platform::ui::LPARAM l);
    void paintGdiPath(platform::ui::PaintScope& paint, const platform::ui::RECT& client);
    void paintDirect2DPath(platform::ui::PaintScope& paint, const platform::ui::RECT& client);
    void rebuildRenderContext();
    void installAccountListWatcher();
    void identityMove();

    uint64_t instanceId_ = 0;
    uint64_t stateRevision_ = 0;
    std::atomic<bool> closing_{false};
    std::vector<uintptr_t> trackedTimers_;
    bool headerBarShown_ = false;
    std::unique_ptr<CPaneHeaderBar> headerBar_;
    std::unique_ptr<platform::gfx::DC> offscreenDc_;
    platform::gfx::HGDIOBJ offscreenBitmap_;
    platform::gfx::HGDIOBJ offscreenOldBitmap_;
    platform::ui::RECT offscreenRect_{0, 0, 0, 0};
    std::atomic<bool> dirty_{false};
    bool pointerOverHeader_ = false;
    std::string accountFilter_;
    std::shared_ptr<platform::gfx::Bitmap> layer_;
    std::unique_ptr<D2DHwndSurface> render_;
    bool rebuilding_ = false;
    float uiScale_ = 0.0f;
    bool deviceLost_ = false;
    bool paintedOnce_ = false;
    bool uncloaked_ = false;
    float dpiScale_ = 1.0f;
    platform::ui::RECT lastClient_{0, 0, 0, 0};
    platform::ui::RECT lastWindow_{0, 0, 0, 0};
    bool leaveTracking_ = false;
    bool stateActive_ = false;
    WindowStateDocument document_;
    platform::ui::HWND modalWindow_ = nullptr;
    bool modalActive_ = false;
};

// Stops what the pane runs: the closing flag (first time: state revision, hover tables), its tracked
// timers, its front-end jobs.
void stopPaneTasks(CDockingWndZRBase* pane);

// Process-wide count of pane modal operations in progress.
int& modalPaneCount();

}  // namespace ui::docking
