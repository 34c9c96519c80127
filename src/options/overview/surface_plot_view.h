#pragma once
// The base of the overview views that show either an IV plot or a 3-D surface below their title
// bar (term structure, skew): the title band and chart rectangle, the bar, the surface created on
// the pane's window context, the plot, the drag state and the day-count button. The surface turns,
// zooms and picks through the mouse; the plot shows its hover tooltip while it is the one shown.
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "options/chain/option_sub_view.h"
#include "options/plot/iv_plot.h"
#include "options/surface/volatility_surface.h"
#include "ui/docking/pane_header_bar.h"

namespace options {

class SurfacePlotView : public COptionSubView {
public:
    void attach(CDockingOptionUnderlyingOverviewWnd* pane) override;
    void layout(tillerbay::D3DWindowContext* context, const SubViewRect& content) override;
    void onMouseWheel(std::uint32_t keys, std::int16_t delta, SubViewPoint screen) override;
    void onMouseMove(std::uint32_t keys, SubViewPoint point) override;
    void onButtonUp(std::uint32_t keys, SubViewPoint point) override;
    void rebuildDeviceResources(tillerbay::D3DWindowContext* context) override;

    VolatilitySurface* surface() const { return surface_.get(); }
    OptionIVPlot* plot() const { return plot_.get(); }
    ui::docking::CPaneHeaderBar* headerBar() const { return headerBar_.get(); }
    int dayCount() const { return dayCount_; }
    const SubViewRect& chartRect() const { return chartRect_; }
    const SubViewRect& dayButtonRect() const { return dayButtonRect_; }

protected:
    // Whether the plot (rather than the surface) is shown now.
    virtual bool showsPlot() const = 0;
    // Views whose points carry option codes link the picked one to the pane's group.
    virtual bool linksPoints() const { return false; }
    void onPointClicked(int index, float x, float y);
    void layoutPlot();
    struct PlotLine {
        const tillerbay::ZRDoubleXYDataSeries* series;
        std::uint32_t colour;
        int width;
    };
    // A new plot of the lines over the expiries' labels ("期限结构", legend, no title), laid out, its
    // tooltip "<chain key>: <value>" in the format.
    void makeExpiryPlot(const std::vector<PlotLine>& lines, std::vector<std::string> labels, const char* valueFormat);
    // The button press common to both views: drag start and the title bar.
    void pressed(SubViewPoint point);
    // Draws the title bar, then the plot or (with its button) the surface's overlay.
    void paintTitleAndPlot(tillerbay::D3DWindowContext* ctx);
    void drawDayButton(tillerbay::D3DWindowContext* ctx);
    // The pane's rectangle below the tab strip again, after a rebuild.
    void relayout();

    SubViewRect headerRect_{0, 0, 0, 0}, chartRect_{0, 0, 0, 0};
    std::unique_ptr<ui::docking::CPaneHeaderBar> headerBar_;
    std::unique_ptr<VolatilitySurface> surface_;
    std::unique_ptr<OptionIVPlot> plot_;
    bool dragging_ = false;
    SubViewPoint lastMouse_{0, 0};
    SubViewRect dayButtonRect_{0, 0, 0, 0};
    int dayCount_ = 20;
    bool busy_ = false;
};

}  // namespace options
