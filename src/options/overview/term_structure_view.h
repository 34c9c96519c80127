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

#include "options/overview/surface_plot_view.h"

namespace options {

class COptionSubView_TermStructure : public SurfacePlotView {
public:
    void buildTitleButtons(const tillerbay::ZRContract* product) override;
    void paint(tillerbay::D3DWindowContext* context, const SubViewRect& content, bool direct3D) override;
    void layout(tillerbay::D3DWindowContext* context, const SubViewRect& content) override;
    void onButtonDown(std::uint32_t keys, SubViewPoint point) override;
    void recompute(bool full) override;

    // The handlers of the title bar and the two menus.
    void selectMode(int mode);
    void setDayCount(int days);
    void setSide(int side);
    void rebuild();

    int mode() const { return mode_; }
    int side() const { return side_; }
    const SubViewRect& sideButtonRect() const { return sideButtonRect_; }

protected:
    bool showsPlot() const override { return mode_ == 0; }
    bool linksPoints() const override { return true; }

private:
    void rebuildPlot();
    void rebuildHistory();
    void rebuildVolSurface();

    std::mutex rebuildMutex_;
    std::unique_ptr<tillerbay::ZRDoubleXYDataSeries> atmSeries_, call25Series_, put25Series_;
    int mode_ = 0;
    SubViewRect sideButtonRect_{0, 0, 0, 0};
    int side_ = 0;
};

}  // namespace options
