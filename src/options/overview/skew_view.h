#pragma once
// COptionSubView_Skew: the overview pane's "偏度" view. Mode 0 ("期限结构") plots the current skew of
// every expiry (2 x (vol at call delta 0.45 - vol at call delta 0.55), percentage points) as one line;
// mode 1 ("动态偏度曲面") shows how each expiry's 25-delta skew moved over the last trading days as a
// 3-D surface by day and expiry. Past days are priced from their own bars, only the newest day from
// the live quotes. Every expiry keeps its slot and label, as in the term-structure view. UI thread only.

#include <memory>

#include "options/overview/surface_plot_view.h"

namespace options {

class COptionSubView_Skew : public SurfacePlotView {
public:
    void buildTitleButtons(const tillerbay::ZRContract* product) override;
    void paint(tillerbay::D3DWindowContext* context, const SubViewRect& content, bool direct3D) override;
    void onButtonDown(std::uint32_t keys, SubViewPoint point) override;
    void recompute(bool full) override;

    void selectMode(int mode);
    void setDayCount(int days);
    void rebuildTermStructure();
    void rebuildSurface();

    int mode() const { return mode_; }

protected:
    bool showsPlot() const override { return mode_ == 0; }

private:
    std::unique_ptr<tillerbay::ZRDoubleXYDataSeries> skewSeries_;
    int mode_ = 0;
};

}  // namespace options
