#pragma once
// COptionSubView_IVSmile: the overview pane's "曲面" view: the implied-volatility smile of one expiry
// over its last 5, 10 or 20 trading days as a 3-D scene — trading day by strike, the mean of the
// call's and the put's volatility upward — shown as spheres ("散点") or a surface ("曲面"). The title
// bar lists the product's expiries; a picked point opens its call or put in the linked panes. Day and
// strike positions are shared by all expiries of the product. UI thread only.

#include "options/overview/surface_plot_view.h"

namespace options {

class COptionSubView_IVSmile : public SurfacePlotView {
public:
    void buildTitleButtons(const tillerbay::ZRContract* product) override;
    void paint(tillerbay::D3DWindowContext* context, const SubViewRect& content, bool direct3D) override;
    void layout(tillerbay::D3DWindowContext* context, const SubViewRect& content) override;
    void onMouseMove(std::uint32_t keys, SubViewPoint point) override;
    void onButtonDown(std::uint32_t keys, SubViewPoint point) override;
    void recompute(bool full) override;

    // The title bar's expiry i (0-based): shown, chosen for the options' day bars, rebuilt.
    void showExpiry(int index);
    void setDayCount(int days);
    void rebuild();

    int selectedExpiry() const { return selectedExpiry_; }  // 1-based; 0 none
    const SubViewRect& surfaceButtonRect() const { return surfaceButtonRect_; }
    const SubViewRect& scatterButtonRect() const { return scatterButtonRect_; }

protected:
    bool showsPlot() const override { return false; }
    bool linksPoints() const override { return true; }

private:
    void rebuildGuarded();

    int selectedExpiry_ = 1;
    SubViewRect surfaceButtonRect_{0, 0, 0, 0}, scatterButtonRect_{0, 0, 0, 0};
};

}  // namespace options
