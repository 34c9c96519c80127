#pragma once
// OptionIVPlot: the small line chart of the option views — one value per expiry, lines with circular
// markers over a category axis labelled with the expiries, a value axis on the left, a title, a
// legend row and the tooltip of the point under the mouse. It owns the chart engine's axes it draws
// (as their plot), lays itself out and draws itself inside its view's paint; it is no part of a chart
// view or its layers. ZROptionIVLineRenderer carries one line's look and the pixel points of its last
// draw, each with the index of its series slot, so hover and tooltip name the slot whatever points
// were dropped. The title, legend, axes and frame, which change only with the layout, are kept as a
// picture between draws and laid under the lines again while nothing they show has changed. UI thread
// only; the lock is held around layout, drawing and adding a series.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_category_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/render/zr_render.h"
#include "chart/engine/series/zr_xy_data_series.h"

namespace options {

using platform::gfx::RectF;

class OptionIVPlot;

class ZROptionIVLineRenderer : public chart::engine::ZRRender {
public:
    struct Point {
        float x, y;
        std::int32_t index;  // the point's slot in its series
    };

    void prepare(tillerbay::D3DWindowContext*, RectF, const chart::engine::RendererPlot&,
                 const tillerbay::ZRBaseDataSerial*) override {}
    void draw(tillerbay::D3DWindowContext*, RectF, const chart::engine::RendererPlot&, const chart::engine::ZRDateAxis&,
              const chart::engine::ZRValueAxis&, const tillerbay::ZRBaseDataSerial*) override {}
    void drawAligned(tillerbay::D3DWindowContext*, RectF, const chart::engine::RendererPlot&,
                     const chart::engine::ZRDateAxis&, const chart::engine::ZRValueAxis&,
                     const tillerbay::ZRBaseDataSerial*, const tillerbay::ZRBaseDataSerial*) override {}
    void drawHook(tillerbay::D3DWindowContext*, RectF, const chart::engine::RendererPlot&, const chart::engine::ZRDateAxis&,
                  const chart::engine::ZRValueAxis&, const tillerbay::ZRBaseDataSerial*,
                  const tillerbay::ZRBaseDataSerial*) override {}

    // The pixel points of series `seriesIndex` of the plot in the data area: a NaN value is dropped,
    // and without the line a point outside the area's height too.
    void computePoints(const RectF& dataArea, const OptionIVPlot& plot, const tillerbay::ZRDoubleXYDataSeries& series,
                       int seriesIndex);

    std::uint32_t markerColour = 255;
    std::uint32_t lineColour = 0xFFFFFF;
    int lineWidth = 1;
    float opacity = 1.0f;
    bool drawLine = true;
    bool drawMarkers = true;
    bool fillMarkers = true;
    std::vector<Point> points;  // of the last draw
};

class OptionIVPlot : public chart::engine::AxisOwner {
public:
    // (render context, series index, slot index) -> the tooltip text (line feeds split its lines).
    using TooltipProvider = std::function<std::string(tillerbay::D3DWindowContext*, int, int)>;

    OptionIVPlot();
    ~OptionIVPlot() override;
    OptionIVPlot(const OptionIVPlot&) = delete;
    OptionIVPlot& operator=(const OptionIVPlot&) = delete;

    void addSeries(const tillerbay::ZRDoubleXYDataSeries* series, std::unique_ptr<ZROptionIVLineRenderer> renderer);
    void setTooltipProvider(TooltipProvider provider) { tooltipProvider = std::move(provider); }
    // The bands, the data area, the axis ranges and labels for the area; the caller holds the lock.
    void layout(tillerbay::D3DWindowContext* ctx, const RectF& area);
    void draw(tillerbay::D3DWindowContext* ctx, const RectF& outer);
    // Records the mouse and finds the point under it among the last draw's points.
    void onMouseMove(std::int32_t x, std::int32_t y);
    // The axes' owner: the series' range, no date axis.
    bool visibleValueRange(double* min, double* max) const override;
    const chart::engine::ZRDateAxis* ownerDateAxis() const override { return nullptr; }

    // The pixel x of a category (an expiry's slot) in the data area.
    float categoryX(double category, const RectF& dataArea) const;
    // The pixel y of a series' value on its axis.
    float valueY(int seriesIndex, double value, const RectF& dataArea) const;

    std::shared_mutex lock;
    RectF plotRect{}, titleBand{}, legendBand{}, dataArea{};
    std::string title;  // UTF-8
    std::vector<const tillerbay::ZRDoubleXYDataSeries*> series;
    std::vector<std::unique_ptr<ZROptionIVLineRenderer>> renderers;
    std::map<int, chart::engine::ZRValueAxis*> axisOfSeries;
    int mouseX = 0, mouseY = 0;
    int hoverSeries = -1, hoverPoint = -1;  // hoverPoint: the slot in its series
    TooltipProvider tooltipProvider;
    std::unique_ptr<chart::engine::ZRCategoryAxis> categoryAxis;
    std::unique_ptr<chart::engine::ZRValueAxis> leftAxis, rightAxis;
    bool showTitle = true;
    bool showLegend = false;
    bool showCategoryAxis = true;
    bool showLeftAxis = true;
    bool showRightAxis = false;
    std::vector<std::string> labels;  // one per category, system code page; lines split at line feeds
    bool keepStaticParts = true;      // false: the title, legend, axes and frame are drawn straight each time

    // Whether the last draw laid the kept picture of the title, legend, axes and frame (tests).
    bool drewKeptStaticParts() const { return drewKeptStaticParts_; }

private:
    // What the title, legend, axes and frame show besides their texts: the layout (counted), the
    // context and its text formats, the outer rectangle, the target's shift, size and anti-aliasing,
    // which parts are shown and the axes' colours.
    struct StaticPartsKey {
        std::uint64_t layouts = 0;
        const void* ctx = nullptr;
        const void* body = nullptr;
        const void* small = nullptr;
        float bodySize = 0, smallSize = 0;
        int lineHeight = 0;
        RectF outer{};
        float dx = 0, dy = 0;
        std::uint32_t width = 0, height = 0;
        int antialias = 0, textAntialias = 0;
        int shown = 0;
        std::uint32_t axisColours[3] = {};
        friend bool operator==(const StaticPartsKey&, const StaticPartsKey&) = default;
    };
    struct StaticPicture;

    void createAxes();
    // The title, legend, axes and frame, drawn straight on the context.
    void drawStaticParts(tillerbay::D3DWindowContext* ctx, const RectF& outer);
    // The same parts from the kept picture, painted again first when what they show changed; false
    // when they cannot be kept on this context (they are then drawn straight).
    bool drawKeptStaticParts(tillerbay::D3DWindowContext* ctx, const RectF& outer);
    StaticPartsKey staticPartsKey(tillerbay::D3DWindowContext* ctx, const RectF& outer) const;
    // Whether the title and the legend's names and colours are those the kept picture shows.
    bool staticTextsAsKept(const StaticPicture& picture) const;
    void drawSeries(tillerbay::D3DWindowContext* ctx);
    void drawLegend(tillerbay::D3DWindowContext* ctx);
    void drawTooltip(tillerbay::D3DWindowContext* ctx, const std::string& text);

    std::uint64_t layouts_ = 0;  // counts layout() calls: the axes and bands change only there
    std::unique_ptr<StaticPicture> staticPicture_;
    bool drewKeptStaticParts_ = false;
};

// The range a plot shows for [low, high]: a zero-wide range is widened by 1 % of its value each way,
// or by 0.5 around 0.
void widenZeroRange(double& low, double& high);

}  // namespace options
