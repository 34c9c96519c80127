#pragma once
// COptionSubView_TermStructure: the overview pane's "期限结构" view. Mode 0 ("全部") plots the ATM,
// 25-delta call and 25-delta put volatility of every expiry as three lines; modes 1-3 ("25D-Call",
// "ATM", "25D-Put") show one of them over the last trading days as a 3-D history by expiry; mode 4
// ("波动率曲面") the product's volatility now by expiry and strike, of the calls, the puts or their
// mean. Every expiry keeps its slot and label (an empty label when its smile is not valid), so labels,
// points and tooltips stay aligned. A picked point of mode 4 opens its option in the linked panes.
// UI thread only.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "options/chain/option_sub_view.h"
#include "options/plot/iv_plot.h"
#include "options/surface/volatility_surface.h"
#include "ui/docking/pane_header_bar.h"

namespace options {

class COptionSubView_TermStructure : public COptionSubView {
public:
    void attach(CDockingOptionUnderlyingOverviewWnd* pane) override;
    void buildTitleButtons(const tillerbay::ZRContract* product) override;
    void paint(tillerbay::D3DWindowContext* context, const SubViewRect& content, bool direct3D) override;
    void layout(tillerbay::D3DWindowContext* context, const SubViewRect& content) override;
    void onMouseWheel(std::uint32_t keys, std::int16_t delta, SubViewPoint screen) override;
    void onMouseMove(std::uint32_t keys, SubViewPoint point) override;
    void onButtonDown(std::uint32_t keys, SubViewPoint point) override;
    void onButtonUp(std::uint32_t keys, SubViewPoint point) override;
    void recompute(bool full) override;
    void rebuildDeviceResources(tillerbay::D3DWindowContext* context) override;

    // The handlers of the title bar and the two menus.
    void selectMode(int mode);
    void setDayCount(int days);
    void setSide(int side);
    void rebuild();

    VolatilitySurface* surface() const { return surface_.get(); }
    OptionIVPlot* plot() const { return plot_.get(); }
    ui::docking::CPaneHeaderBar* headerBar() const { return headerBar_.get(); }
    int mode() const { return mode_; }
    int dayCount() const { return dayCount_; }
    int side() const { return side_; }
    const SubViewRect& chartRect() const { return chartRect_; }
    const SubViewRect& dayButtonRect() const { return dayButtonRect_; }
    const SubViewRect& sideButtonRect() const { return sideButtonRect_; }

private:
    void rebuildPlot();
    void rebuildHistory();
    void rebuildVolSurface();
    void layoutPlot();
    void onPointClicked(int index, float x, float y);

    std::mutex rebuildMutex_;
    SubViewRect headerRect_{0, 0, 0, 0}, chartRect_{0, 0, 0, 0};
    std::unique_ptr<ui::docking::CPaneHeaderBar> headerBar_;
    std::unique_ptr<VolatilitySurface> surface_;
    std::unique_ptr<OptionIVPlot> plot_;
    std::unique_ptr<tillerbay::ZRDoubleXYDataSeries> atmSeries_, call25Series_, put25Series_;
    int mode_ = 0;
    bool dragging_ = false;
    SubViewPoint lastMouse_{0, 0};
    bool busy_ = false;
    SubViewRect dayButtonRect_{0, 0, 0, 0};
    int dayCount_ = 20;
    SubViewRect sideButtonRect_{0, 0, 0, 0};
    int side_ = 0;
};

}  // namespace options
