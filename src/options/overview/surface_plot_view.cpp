/*
 * Gives a sub-view a line plot and a 3-D surface that share one chart band, with the layout, mouse
 * handling and drawing around them. attach creates the surface once per call, while makeExpiryPlot
 * replaces the plot whenever a view has new series. showsPlot() decides whether the plot is drawn
 * and which of the two receives mouse moves. The mouse methods share dragging_ and lastMouse_,
 * which also feeds the hover state of the title bar and day button.
 */
#include "options/overview/surface_plot_view.h"

#include <cstdio>

#include "options/overview/overview_pane.h"
#include "options/overview/surface_view_parts.h"

namespace options {

void SurfacePlotView::attach(CDockingOptionUnderlyingOverviewWnd* pane) {
    COptionSubView::attach(pane);
    // The context may still be null here; rebuildDeviceResources binds the surface to another one
    // later.
    surface_ = std::make_unique<VolatilitySurface>(pane != nullptr ? pane->renderContext() : nullptr);
    surface_->initialize();
    if (linksPoints()) surface_->setClickHandler([this](int index, float x, float y) { onPointClicked(index, x, y); });
}

void SurfacePlotView::layout(tillerbay::D3DWindowContext*, const SubViewRect& content) {
    const ViewBands bands = splitViewBands(content, hostPane != nullptr ? hostPane->headerHeight() : 0);
    headerRect_ = bands.header;
    chartRect_ = bands.chart;
    layoutPlot();
    if (surface_) surface_->resize(chartRect_.left, chartRect_.top, chartRect_.right - chartRect_.left, chartRect_.bottom - chartRect_.top);
    // The day button takes the rightmost 90 units of the header, ending 1 above its bottom edge.
    dayButtonRect_ = {content.right - 90, content.top, content.right, headerRect_.bottom - 1};
}

void SurfacePlotView::layoutPlot() {
    if (!plot_ || hostPane == nullptr) return;
    // Exclusive lock on the plot for as long as its layout changes.
    std::unique_lock<std::shared_mutex> guard(plot_->lock);
    plot_->layout(hostPane->renderContext(), RectF{chartRect_.left, chartRect_.top, chartRect_.right, chartRect_.bottom});
}

// The lines' series are passed on as raw pointers, so the caller must keep them alive as long as
// the plot uses them.
void SurfacePlotView::makeExpiryPlot(const std::vector<PlotLine>& lines, std::vector<std::string> labels,
                                     const char* valueFormat) {
    plot_ = std::make_unique<OptionIVPlot>();
    plot_->title = "期限结构";
    plot_->showTitle = false;
    plot_->showLegend = true;
    for (const PlotLine& line : lines) {
        auto renderer = std::make_unique<ZROptionIVLineRenderer>();
        renderer->lineColour = renderer->markerColour = line.colour;
        renderer->lineWidth = line.width;
        plot_->addSeries(line.series, std::move(renderer));
    }
    plot_->labels = std::move(labels);
    layoutPlot();
    // Copied into the handler, which outlives this call and so can't rely on the caller's pointer.
    const std::string format = valueFormat;
    plot_->setTooltipProvider([this, format](tillerbay::D3DWindowContext*, int s, int p) {
        return slotTooltip(chain, plot_.get(), s, p, format.c_str());
    });
}

void SurfacePlotView::onPointClicked(int index, float x, float y) {
    const std::vector<SurfacePoint>* points = surface_ ? surface_->points() : nullptr;
    if (points == nullptr || index < 0 || index >= static_cast<int>(points->size())) return;
    // A copy, so the picked point stays valid even if linking it leads to new surface data.
    const SurfacePoint p = (*points)[static_cast<std::size_t>(index)];
    linkPickedPoint(hostPane, p, x, y, dragging_);
}

// Used after a recompute: a freshly made plot has to be fitted to the pane's current content area.
void SurfacePlotView::relayout() {
    layoutPlot();
    if (hostPane != nullptr) layout(hostPane->renderContext(), hostPane->contentRect());
}

void SurfacePlotView::onMouseWheel(std::uint32_t, std::int16_t delta, SubViewPoint) {
    // One standard wheel notch, a delta of 120, zooms by 0.1.
    if (surface_) surface_->zoomBy(static_cast<float>(delta) / 1200.0f);
}

void SurfacePlotView::onMouseMove(std::uint32_t, SubViewPoint p) {
    if (showsPlot()) {
        if (plot_) plot_->onMouseMove(static_cast<int>(p.x), static_cast<int>(p.y));
    } else if (surface_) {
        // Movement since the last event is scaled by 0.01, so 50 pixels to the right pass 0.5.
        // lastMouse_ must be updated only afterwards, or the difference would be zero.
        surface_->onMouseMove(p.x, p.y, (p.x - lastMouse_.x) * 0.01f, (p.y - lastMouse_.y) * 0.01f, dragging_);
    }
    lastMouse_ = p;
}

void SurfacePlotView::pressed(SubViewPoint p) {
    // Set on any press, even one on the title bar; onButtonUp clears it.
    dragging_ = true;
    lastMouse_ = p;
    clickViewTitleBar(headerBar_.get(), p);
}

void SurfacePlotView::onButtonUp(std::uint32_t, SubViewPoint p) {
    dragging_ = false;
    lastMouse_ = p;
}

void SurfacePlotView::rebuildDeviceResources(tillerbay::D3DWindowContext* ctx) {
    if (surface_) surface_->rebind(ctx);
}

void SurfacePlotView::paintTitleAndPlot(tillerbay::D3DWindowContext* ctx) {
    drawViewTitleBar(ctx, headerBar_.get(), headerRect_, lastMouse_);
    if (showsPlot() && plot_) plot_->draw(ctx, RectF{chartRect_.left, chartRect_.top, chartRect_.right, chartRect_.bottom});
}

void SurfacePlotView::drawDayButton(tillerbay::D3DWindowContext* ctx) {
    char text[16];
    std::snprintf(text, sizeof text, "%d日", dayCount_);
    drawViewButton(ctx, dayButtonRect_, text, insideEdges(dayButtonRect_, lastMouse_));
}

}  // namespace options
