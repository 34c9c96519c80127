#pragma once
// CDockingOptionUnderlyingOverviewWnd (pane type 21): the volatility window of one option product. Its
// header strip holds the product tab (opening the product picker), the four view tabs ("波动率",
// "期限结构", "偏度", "曲面"), the load progress, the account name and the link-group dot; below it the
// active sub-view draws from the product's option chain, which the pane's data part builds and fills.
// A sub-view hands a picked option to the chart and ladder panes of the pane's link group.
//
// The pane draws through the chart engine's window context: each paint renders one frame (the active
// view's 3-D pass, then its 2-D pass with the header) and puts it on the window. The active tab, the
// account and the product survive a restart in the pane state; a saved product waits until the
// contract tables can resolve it, tried again each second. UI thread only; the data part's loaders
// hand their results over with the pane's own messages.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "options/chain/option_sub_view.h"
#include "options/chain/overview_data.h"
#include "options/overview/overview_header.h"
#include "transport/proxy/tick_subscriptions.h"
#include "ui/docking/docking_pane_base.h"

namespace tillerbay {
class D3DPaneSurface;
}
namespace options {
class COptionSubView_IVSmile;
}

class CDockingOptionUnderlyingOverviewWnd : public ui::docking::CDockingWndZRBase, public ITickMarketDataHandler {
public:
    static constexpr int kPaneType = 21;

    explicit CDockingOptionUnderlyingOverviewWnd(options::OverviewDataSources sources = options::defaultOverviewDataSources());
    ~CDockingOptionUnderlyingOverviewWnd() override;

    const char* className() const override { return "CDockingOptionUnderlyingOverviewWnd"; }
    bool paintsWithDirect2D() override { return true; }
    bool usesPersistentLayer() override { return false; }
    void paintDirect2D(ui::docking::D2DHwndSurface& target, const platform::ui::RECT& client, bool d3dPass) override;
    void subscribe() override;
    void unsubscribe() override;
    // A tick of a contract subscribed for this pane: the frame timer redraws it (not while busy).
    void onTick(const QKTick& tick) override;
    uintptr_t tickWindowHandle() const override { return reinterpret_cast<uintptr_t>(hwnd()); }
    const char* tickWindowClass() const override { return className(); }
    bool mayClose() override;
    void flushWindowState() override;
    void saveState(Json::Value& state) override;
    void loadState(const Json::Value& state) override;
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

    // Shows the product (a deep copy is kept; null shows none). Choosing the product already shown
    // only refreshes the title.
    void setUnderlying(const tillerbay::ZRContract* product);
    void activateSubView(int index);
    void selectExpiry(int index);
    // Hands an option contract to the chart and ladder panes of the pane's link group; a product
    // picked without an account links nothing and says so in the trace log.
    void linkOptionContract(const char* code, std::uint32_t kind);
    // The "3D" button of an expiry panel: the smile and surface tab on that expiry.
    void openSmileOnExpiry(int expiry);
    options::COptionSubView_IVSmile* smileView() const;
    void openProductPicker();
    // What the product picker reports: the product is shown at once, a running load told to stop.
    void onProductPicked(int exchangeKind, const char* code, const char* name, const char* accountId);
    // Tries the saved product binding; true when a product is now shown from it.
    bool applyPendingProduct();
    // Renders one frame of the pane into its window context; false when nothing was presented.
    bool renderFrame();

    options::OptionOverviewData& data() { return data_; }
    const std::vector<std::unique_ptr<options::COptionSubView>>& subViews() const { return subViews_; }
    int activeIndex() const { return activeIndex_; }
    const std::string& accountId() const { return accountId_; }
    const Json::Value& pendingProduct() const { return pendingProduct_; }
    const std::string& title() const { return title_; }  // UTF-8
    // What the content area says while no product is chosen (UTF-8; empty once one is).
    std::string emptyHint() const;
    const std::vector<options::SubViewRect>& tabRects() const { return tabRects_; }
    const options::SubViewRect& contentRect() const { return contentRect_; }
    tillerbay::D3DPaneSurface* surface() const { return surface_.get(); }
    // The window context the views draw on (null before the pane's window exists).
    tillerbay::D3DWindowContext* renderContext() const;
    float headerHeight() const;
    float zoom() const;
    void repaint();

private:
    int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
    void layout(int width, int height);
    void onMouseMove(platform::ui::LPARAM l);
    platform::ui::LRESULT onButtonDown(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
    platform::ui::LRESULT onWheel(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l);
    void onTimer(std::uintptr_t id);
    void onDataChangedMessage(platform::ui::LPARAM l);
    void refreshTitle();
    void drawOverlay(tillerbay::D3DWindowContext* ctx);

    options::OptionOverviewData data_;
    Json::Value pendingProduct_{Json::objectValue};
    bool applyingPending_ = false;
    std::uint64_t nextPendingCheck_ = 0;
    std::mutex paneMutex_;
    std::string accountId_;
    bool busy_ = false;
    bool painting_ = false;
    options::SubViewPoint hoverPos_{-1, -1};
    options::SubViewPoint lastMousePoint_{0, 0};
    std::vector<std::string> tabTitles_;
    std::vector<options::SubViewRect> tabRects_;
    int activeIndex_ = 1;
    options::SubViewRect stripRect_{0, 0, 0, 0}, groupButtonRect_{0, 0, 0, 0}, contentRect_{0, 0, 0, 0};
    std::vector<std::unique_ptr<options::COptionSubView>> subViews_;
    std::string title_;
    std::unique_ptr<tillerbay::D3DPaneSurface> surface_;
    std::uint64_t surfaceRebuilds_ = 0;
    int width_ = 0, height_ = 0;
};

namespace options {
// Registers pane type 21 with the pane registry.
void registerOptionOverviewPaneType();
}  // namespace options
