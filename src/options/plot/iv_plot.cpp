/*
 * Turns series values into a small line chart in two stages: layout splits the area into bands, a
 * data area and axis ranges, and draw paints from those results. The renderers map series slots to
 * pixel points during drawing, and the mouse search later reads the same points to choose the
 * tooltip's slot. The title, legend, axes and frame go through a bitmap that is repainted only
 * when its key or texts differ, with direct painting as the fallback. Series, renderers and the
 * axis map share one index, so they must stay in step. Layout has to run before draw and again
 * after the data or labels change, since draw does not recompute ranges.
 */
#include "options/plot/iv_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/render/d3d_window_context.h"
#include "contract/value_helpers.h"
#include "core/code_page.h"
#include "options/plot/text_lines.h"
#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

namespace options {

namespace ce = chart::engine;
namespace gfx = platform::gfx;
using platform::gfx::PointF;
using tillerbay::D3DWindowContext;
using tillerbay::ZRDoubleXYDataSeries;

namespace {

constexpr std::uint32_t kGrey = 0x808080, kLightGrey = 0xD3D3D3, kWhite = 0xFFFFFF;
constexpr int kLeftEdge = 1, kRightEdge = 2;
constexpr float kMarkerRadius = 4, kMarkerRim = 2;

// Whether every joint of the line, as a mitred stroke of `width` draws it, lies inside a disc of
// `radius` around its point: the marker drawn there then covers it, and the line's segments drawn
// one by one give the same picture as the joined line.
bool jointsUnder(const std::vector<PointF>& line, float width, float radius) {
    // Only inner points have a joint, so a line of two points passes without a check.
    for (std::size_t k = 1; k + 1 < line.size(); ++k) {
        const float ux = line[k - 1].x - line[k].x, uy = line[k - 1].y - line[k].y;
        const float vx = line[k + 1].x - line[k].x, vy = line[k + 1].y - line[k].y;
        const float lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
        // Two neighbouring points on the same pixel position give no angle. The negated test also
        // catches NaN, and the line is then drawn joined.
        if (!(lengths > 0)) return false;
        // The miter reaches (width / 2) / sin(angle / 2) from the point.
        const float halfAngleSine = std::sqrt(std::max(0.0f, (1 - (ux * vx + uy * vy) / lengths) / 2));
        // Written as a product, so a line folding straight back (sine 0) needs no division. With
        // width 1 and radius 4 the sine must be at least 0.125, which an angle of about 14.4
        // degrees or more gives.
        if (width / 2 > radius * halfAngleSine) return false;
    }
    return true;
}

// The 1-pixel frame round a rectangle as one filled ring, the region its mitred stroke covers: the
// same pixels, without stroking the outline on the software renderer.
void drawFrame(D3DWindowContext* ctx, const RectF& r, std::uint32_t colour) {
    platform::gfx::DeviceContext* target = ctx != nullptr ? ctx->d2dContext.get() : nullptr;
    if (target == nullptr) return;
    auto ring = platform::gfx::Factory::instance().CreatePathGeometry();
    platform::gfx::GeometrySink* sink = ring ? ring->Open() : nullptr;
    if (sink == nullptr) return;
    // Alternate filling leaves the area inside both figures empty; that is what makes the two
    // rectangles a ring.
    sink->SetFillMode(platform::gfx::FillMode::Alternate);
    // The first pass lies half a pixel outside the rectangle and the second half a pixel inside:
    // edges at 10 and 110 give 9.5 to 110.5 and 10.5 to 109.5.
    for (const float d : {0.5f, -0.5f}) {
        sink->BeginFigure(PointF{r.left - d, r.top - d}, platform::gfx::FigureBegin::Filled);
        sink->AddLine(PointF{r.right + d, r.top - d});
        sink->AddLine(PointF{r.right + d, r.bottom + d});
        sink->AddLine(PointF{r.left - d, r.bottom + d});
        sink->EndFigure(platform::gfx::FigureEnd::Closed);
    }
    if (sink->Close() < 0) return;
    auto brush = target->CreateSolidColorBrush(platform::gfx::ColorFromRef(colour));
    if (brush) target->FillGeometry(*ring, *brush);
}

const platform::gfx::TextFormat* standardFormat(D3DWindowContext* ctx) { return ctx ? ctx->bodyFormat.get() : nullptr; }

// The owner is kept as a plain pointer. The plot passes itself and owns the axis, so the pointer
// stays valid as long as the axis does.
void setUpValueAxis(ce::ZRValueAxis& axis, double margin, const ce::AxisOwner* owner) {
    axis.plot = owner;
    axis.upperMargin = margin;
    axis.lowerMargin = margin;
    axis.includeZero = false;
    axis.xyChartMode = true;  // no minimum span: a zero-wide range stays zero wide
    axis.zoom = -0.02;        // the mapping spans the range and 2 % of it at each end
    axis.tickSize = 0.01;
    axis.integerLabels = false;
    axis.paddingLeft = 25;
    axis.paddingTop = 5;
    axis.paddingRight = 25;
    axis.paddingBottom = 5;
    axis.axisColor = kGrey;
    axis.labelTextFormat = 1;  // the standard text format
    // A starting range for an axis without values: layout leaves such an axis untouched, so it
    // still has a span to map with.
    axis.lower = 0;
    axis.upper = 1;
}

// The smallest and largest number among a series' values; false when it has none.
bool seriesRange(const ZRDoubleXYDataSeries& s, double& low, double& high) {
    // The flag lets the first number seed both ends. Without any number, low and high keep what
    // the caller put there.
    bool any = false;
    for (std::int32_t i = 0; i < s.count(); ++i) {
        const double v = s.valueAt(i);
        // One NaN must not reach min and max, whose result would then depend on the order of the
        // values.
        if (std::isnan(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    return any;
}


// Whether every pixel of the rectangle [x0, x1) x [y0, y1) of the image is fully transparent.
bool transparentIn(const gfx::Image& image, int x0, int y0, int x1, int y1) {
    // The rectangle is cut to the image first, so a part outside it counts as transparent, and so
    // does an empty rectangle.
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        // The stride counts bytes, so the row is found before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.bits() + static_cast<std::ptrdiff_t>(y) * image.stride());
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            if (row[x] != 0) return false;
    }
    return true;
}

// The smallest rectangle inside [x0, x1) x [y0, y1) holding every pixel of the image that is not fully
// transparent; empty when there is none.
RectF drawnPart(const gfx::Image& image, int x0, int y0, int x1, int y1) {
    // The bounds start inside out, so the first drawn pixel sets all four and an untouched set is
    // recognised as empty below. Right and bottom are exclusive: a lone pixel at (3, 4) gives 3,
    // 4, 4, 5.
    int left = x1, top = y1, right = x0, bottom = y0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.bits() + static_cast<std::ptrdiff_t>(y) * image.stride());
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            if (row[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right <= left || bottom <= top) return RectF{};
    return RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom)};
}

// Whether the transform only moves by whole pixels: a picture laid with it lands on the same pixels.
bool wholePixelShift(const gfx::Matrix3x2F& m) {
    // The comparisons are exact on purpose: a shift of 12.5 would put edges and glyphs between
    // pixels, where a copied picture differs from a fresh drawing.
    return m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == std::floor(m.dx) && m.dy == std::floor(m.dy);
}

}  // namespace

// The title, legend, axes and frame as last painted: a transparent bitmap over the plot and a margin
// round it (in device pixels, cut to the target), and the parts of it that hold drawing.
struct OptionIVPlot::StaticPicture {
    // Compared as a whole against a newly built key; a single differing field makes the picture
    // stale.
    StaticPartsKey key;  // what the parts showed besides their texts
    std::string title;   // the title and the legend's names and colours they showed
    std::vector<std::pair<std::string, std::uint32_t>> legend;
    // Null in a record that is not keepable, so test that flag before using the bitmap.
    std::shared_ptr<gfx::Bitmap> bitmap;
    int left = 0, top = 0;        // the bitmap's place on the target
    bool keepable = false;        // false: the drawing reached a cut edge, so it is drawn straight
    // The pieces come from bands that do not overlap, so no pixel is blended onto the target
    // twice.
    std::vector<RectF> pieces;    // in bitmap pixels
};

void widenZeroRange(double& low, double& high) {
    if (low != high) return;
    // The absolute value keeps the ends in order for negative values: -20 becomes -20.2 to -19.8,
    // and 0 becomes -0.5 to 0.5.
    const double d = low == 0 ? 0.5 : std::fabs(low) * 0.01;
    low -= d;
    high += d;
}

void ZROptionIVLineRenderer::computePoints(const RectF& area, const OptionIVPlot& plot, const ZRDoubleXYDataSeries& s,
                                           int seriesIndex) {
    // The points of the previous draw go first, since the mouse search would otherwise still hit
    // them.
    points.clear();
    for (std::int32_t k = 0; k < s.count(); ++k) {
        const double y = s.valueAt(k);
        if (std::isnan(y)) continue;
        const float px = plot.categoryX(s.xAt(k), area);
        const float py = plot.valueY(seriesIndex, y, area);
        // With a line, points above or below the area stay, because dropping one would bend the
        // line towards the next. The slot k is stored, not the position in the list: a NaN in slot
        // 1 of four leaves indices 0, 2 and 3.
        if (drawLine || (py >= area.top && py <= area.bottom)) points.push_back({px, py, k});
    }
}

OptionIVPlot::OptionIVPlot() { createAxes(); }

// Defined here because the unique_ptr to StaticPicture needs the complete type to delete it, and
// the header only declares that type.
OptionIVPlot::~OptionIVPlot() = default;

// Runs once, from the constructor. The axis map holds raw pointers to these axes and layout
// compares against them, so replacing an axis later would leave the map dangling.
void OptionIVPlot::createAxes() {
    categoryAxis = std::make_unique<ce::ZRCategoryAxis>();
    categoryAxis->leftBlank = 0.5;
    categoryAxis->rightBlank = 0.5;
    categoryAxis->paddingTop = 5;
    categoryAxis->tickLength = 5;
    categoryAxis->axisColor = kGrey;
    categoryAxis->lineHeightMetric = ce::UiMetric{ce::AltTextHeight, 0};
    leftAxis = std::make_unique<ce::ZRValueAxis>();
    setUpValueAxis(*leftAxis, 0.1, this);
    rightAxis = std::make_unique<ce::ZRValueAxis>();
    setUpValueAxis(*rightAxis, 0.0, this);
}

// Covers the series of both axes together and leaves the outputs unset when it returns false. It
// takes no lock, so it can run while draw or the caller of layout holds the lock, which is not
// recursive.
bool OptionIVPlot::visibleValueRange(double* min, double* max) const {
    bool any = false;
    for (const ZRDoubleXYDataSeries* s : series) {
        double low = 0, high = 0;
        if (s == nullptr || !seriesRange(*s, low, high)) continue;
        *min = any ? std::min(*min, low) : low;
        *max = any ? std::max(*max, high) : high;
        any = true;
    }
    return any;
}

// The series is not owned and must outlive its use by the plot. Both vectors grow together so that
// one index finds the series and its renderer; a null renderer is allowed and merely draws
// nothing.
void OptionIVPlot::addSeries(const ZRDoubleXYDataSeries* s, std::unique_ptr<ZROptionIVLineRenderer> renderer) {
    std::unique_lock<std::shared_mutex> guard(lock);
    series.push_back(s);
    renderers.push_back(std::move(renderer));
    // The key is the index just added: the third series gets 2. It starts on the left axis, whose
    // range takes the new values in only at the next layout.
    axisOfSeries[static_cast<int>(series.size()) - 1] = leftAxis.get();
}

float OptionIVPlot::categoryX(double category, const RectF& area) const {
    // Rounds to the nearest slot instead of cutting off, so a stored 1.9999 lands on category 2.
    return categoryAxis->categoryToPixel(static_cast<std::int32_t>(std::lround(category)), area);
}

float OptionIVPlot::valueY(int seriesIndex, double value, const RectF& area) const {
    auto it = axisOfSeries.find(seriesIndex);
    // A series missing from the map falls back to the left axis, the same choice layout makes when
    // it gathers the ranges.
    const ce::ZRValueAxis& axis = it != axisOfSeries.end() ? *it->second : *leftAxis;
    return axis.valueToPixel(value, area, kLeftEdge);
}

void OptionIVPlot::layout(D3DWindowContext* ctx, const RectF& area) {
    // Part of the picture's key: each layout makes the kept picture stale, even when the new
    // result is identical.
    ++layouts_;
    plotRect = area;
    ce::AxisSpace insets{};
    if (showLeftAxis) insets = leftAxis->reserveSpace(ctx, kLeftEdge, insets);
    if (showRightAxis && rightAxis->labelsVisible) {
        char format[16], text[64];
        std::snprintf(text, sizeof text, tillerbay::priceFormatForTick(rightAxis->tickSize, format),
                      std::max(std::fabs(rightAxis->lower), std::fabs(rightAxis->upper)));
        insets.right += std::max(0.0f, static_cast<float>(ce::measureText(ctx, standardFormat(ctx), text).cx) + 10);
    }
    if (showCategoryAxis) {
        // The tallest label decides the height for the whole row. A label that cannot be converted
        // is measured as empty text.
        float tallest = 0;
        for (const std::string& label : labels) {
            const char* utf8 = acpToUtf8(label.c_str());
            tallest = std::max(tallest, static_cast<float>(ce::measureText(ctx, standardFormat(ctx), utf8 ? utf8 : "").cy));
        }
        insets.bottom += tallest + 10;
    }
    // Measuring one fixed character keeps the bands equally high whatever the title says, even
    // when it is empty. A height of 16 gives a title band of 20 and a legend band of 19.2; a
    // hidden band takes 0 and the rest moves up.
    const float cjk = static_cast<float>(ce::measureTextCached(ctx, standardFormat(ctx), "中").cy);
    const float titleHeight = showTitle ? 1.25f * cjk : 0;
    const float legendHeight = showLegend ? 1.2f * cjk : 0;
    titleBand = {area.left, area.top, area.right, area.top + titleHeight};
    legendBand = {area.left, titleBand.bottom, area.right, titleBand.bottom + legendHeight};
    insets.top += titleHeight + legendHeight;
    dataArea = {area.left + insets.left, area.top + insets.top, area.right - insets.right, area.bottom - insets.bottom};
    // Without series the bands and data area are already set, while the axes keep their earlier
    // labels and ranges.
    if (series.empty()) return;

    // Index 0 gathers the left axis and index 1 the right one, so series on different scales do
    // not stretch each other's range.
    double low[2] = {0, 0}, high[2] = {0, 0};
    bool has[2] = {false, false};
    for (std::size_t i = 0; i < series.size(); ++i) {
        double lo = 0, hi = 0;
        if (series[i] == nullptr || !seriesRange(*series[i], lo, hi)) continue;
        auto it = axisOfSeries.find(static_cast<int>(i));
        const int side = it != axisOfSeries.end() && it->second == rightAxis.get() ? 1 : 0;
        low[side] = has[side] ? std::min(low[side], lo) : lo;
        high[side] = has[side] ? std::max(high[side], hi) : hi;
        has[side] = true;
    }
    // The lists are emptied first because the loop appends; the split lines and line counts must
    // keep one entry per label.
    categoryAxis->clear();
    categoryAxis->categories = labels;
    for (const std::string& label : labels) {
        categoryAxis->categoryLines.push_back(splitLines(label));
        categoryAxis->lineCounts.push_back(static_cast<std::int32_t>(categoryAxis->categoryLines.back().size()));
    }
    ce::ZRValueAxis* axes[2] = {leftAxis.get(), rightAxis.get()};
    for (int side = 0; side < 2; ++side) {
        // A side without numbers keeps its last range instead of being set to 0 to 0.
        if (!has[side]) continue;
        // Must come before the range is set, as the axis enforces no minimum span: a flat series
        // at 20 enters as 19.8 to 20.2.
        widenZeroRange(low[side], high[side]);
        axes[side]->setRangeWithMargins(low[side], high[side]);
        axes[side]->buildTickLabels(dataArea, side == 0 ? kLeftEdge : kRightEdge);
    }
}

// Takes the lock itself, unlike layout, so a caller must release it first. The tooltip provider
// also runs under it and must not lock again. The order of the calls is the stacking: static
// parts, then lines and markers, then the tooltip.
void OptionIVPlot::draw(D3DWindowContext* ctx, const RectF& outer) {
    std::unique_lock<std::shared_mutex> guard(lock);
    drewKeptStaticParts_ = drawKeptStaticParts(ctx, outer);
    if (!drewKeptStaticParts_) drawStaticParts(ctx, outer);
    drawSeries(ctx);
    if (hoverSeries >= 0 && hoverPoint >= 0 && tooltipProvider) {
        const std::string text = tooltipProvider(ctx, hoverSeries, hoverPoint);
        if (!text.empty()) drawTooltip(ctx, text);
    }
}

// Serves both the target and the kept bitmap, painting on whichever context ctx holds at the time.
// Anything new drawn here must also enter staticPartsKey or staticTextsAsKept, or the picture
// would go on showing the old state.
void OptionIVPlot::drawStaticParts(D3DWindowContext* ctx, const RectF& outer) {
    if (showTitle)
        ce::d2dDrawTextAt(ctx, title.c_str(), PointF{titleBand.left + 10, (titleBand.top + titleBand.bottom) / 2}, kWhite,
                          standardFormat(ctx), 1, 0, 0);
    if (showLegend) drawLegend(ctx);
    if (showCategoryAxis) categoryAxis->draw(ctx, plotRect, dataArea);
    if (showLeftAxis) leftAxis->draw(ctx, outer, dataArea, kLeftEdge);
    if (showRightAxis) rightAxis->draw(ctx, outer, dataArea, kRightEdge);
    drawFrame(ctx, dataArea, kGrey);
}

// Needs a non-null ctx with a drawing context, which drawKeptStaticParts checks beforehand.
OptionIVPlot::StaticPartsKey OptionIVPlot::staticPartsKey(D3DWindowContext* ctx, const RectF& outer) const {
    const gfx::DeviceContext& target = *ctx->d2dContext;
    const gfx::Matrix3x2F m = target.GetTransform();
    const gfx::SizeU size = target.GetPixelSize();
    StaticPartsKey key;
    key.layouts = layouts_;
    key.ctx = ctx;
    key.body = ctx->bodyFormat.get();
    key.small = ctx->smallFormat.get();
    // The size is compared beside the pointer, since a new format can be allocated at the address
    // of a freed one.
    key.bodySize = key.body != nullptr ? ctx->bodyFormat->GetFontSize() : 0.0f;
    key.smallSize = key.small != nullptr ? ctx->smallFormat->GetFontSize() : 0.0f;
    key.lineHeight = ce::getScaledMetric(categoryAxis->lineHeightMetric);
    key.outer = outer;
    // The two shifts describe the whole transform, because the caller has already turned down
    // scaling and rotation.
    key.dx = m.dx;
    key.dy = m.dy;
    key.width = size.width;
    key.height = size.height;
    key.antialias = static_cast<int>(target.GetAntialiasMode());
    key.textAntialias = static_cast<int>(target.GetTextAntialiasMode());
    // One bit per part: title, category axis and left axis together give 1 + 4 + 8 = 13.
    key.shown = (showTitle ? 1 : 0) | (showLegend ? 2 : 0) | (showCategoryAxis ? 4 : 0) | (showLeftAxis ? 8 : 0) |
                (showRightAxis ? 16 : 0);
    key.axisColours[0] = categoryAxis->axisColor;
    key.axisColours[1] = leftAxis->axisColor;
    key.axisColours[2] = rightAxis->axisColor;
    return key;
}

bool OptionIVPlot::staticTextsAsKept(const StaticPicture& picture) const {
    // A hidden title may change freely without a repaint; showing it again changes the key.
    if (showTitle && picture.title != title) return false;
    if (!showLegend) return true;
    if (picture.legend.size() != series.size()) return false;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const char* name = series[i] != nullptr ? series[i]->ownName : "";
        const std::uint32_t colour = i < renderers.size() && renderers[i] ? renderers[i]->lineColour : kWhite;
        // Compares the name's characters with the stored copy, so a name rewritten in place is
        // noticed too.
        if (picture.legend[i].first != name || picture.legend[i].second != colour) return false;
    }
    return true;
}

bool OptionIVPlot::drawKeptStaticParts(D3DWindowContext* ctx, const RectF& outer) {
    gfx::DeviceContext* target = ctx != nullptr && ctx->d2dPassActive ? ctx->d2dContext.get() : nullptr;
    // Batched lines and atlas texts reach the target only when their batch is flushed, after the lines
    // drawn here: those parts are drawn straight in their batches.
    if (!keepStaticParts || target == nullptr || ctx->activeLineBatch != nullptr || ctx->activeGlyphAtlas != nullptr)
        return false;
    const gfx::Matrix3x2F m = target->GetTransform();
    if (!wholePixelShift(m)) return false;
    const StaticPartsKey key = staticPartsKey(ctx, outer);
    if (!staticPicture_ || !(staticPicture_->key == key) || !staticTextsAsKept(*staticPicture_)) {
        // Dropped before repainting, so an early return or an exception below leaves no stale
        // picture, and the next draw tries again.
        staticPicture_.reset();
        // The plot's and the outer rectangle with a margin, in device pixels, cut to the target.
        constexpr float kMargin = 8;
        const gfx::SizeU size = target->GetPixelSize();
        // A left edge at 20 with a shift of 100 gives 20 + 100 - 8 = 112; an edge at 5 without a
        // shift gives -3 and is cut to 0.
        const int left = static_cast<int>(std::max(0.0f, std::floor(std::min(plotRect.left, outer.left) + m.dx - kMargin)));
        const int top = static_cast<int>(std::max(0.0f, std::floor(std::min(plotRect.top, outer.top) + m.dy - kMargin)));
        const int right = static_cast<int>(std::min(static_cast<float>(size.width),
                                                    std::ceil(std::max(plotRect.right, outer.right) + m.dx + kMargin)));
        const int bottom = static_cast<int>(std::min(static_cast<float>(size.height),
                                                     std::ceil(std::max(plotRect.bottom, outer.bottom) + m.dy + kMargin)));
        // Nothing of the plot lies on the target, so there is no bitmap to make.
        if (right <= left || bottom <= top) return false;
        auto picture = std::make_unique<StaticPicture>();
        picture->key = key;
        picture->title = title;
        for (std::size_t i = 0; i < series.size(); ++i)
            picture->legend.emplace_back(series[i] != nullptr ? series[i]->ownName : "",
                                         i < renderers.size() && renderers[i] ? renderers[i]->lineColour : kWhite);
        picture->left = left;
        picture->top = top;
        const int w = right - left, h = bottom - top;
        picture->bitmap = target->CreateBitmap(gfx::SizeU{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)}, nullptr,
                                               0, gfx::BitmapProperties{true});
        if (!picture->bitmap) return false;
        // The parts are painted by the same drawing calls, on the bitmap in place of the target.
        std::unique_ptr<gfx::DeviceContext> painter = gfx::DeviceContext::ForBitmap(*picture->bitmap);
        painter->SetAntialiasMode(target->GetAntialiasMode());
        painter->SetTextAntialiasMode(target->GetTextAntialiasMode());
        painter->BeginDraw();
        // Moves the bitmap's corner to its origin while plot coordinates stay in use: with a shift
        // of 100 and left 112, an edge at 20 lands on bitmap pixel 8.
        painter->SetTransform(gfx::Matrix3x2F::Translation(m.dx - static_cast<float>(left), m.dy - static_cast<float>(top)));
        // The drawing helpers take their context from ctx, so exchanging it redirects them all.
        // The raw target pointer stays valid, as painter now owns that object.
        std::swap(ctx->d2dContext, painter);
        try {
            drawStaticParts(ctx, outer);
        } catch (...) {
            // Without this the unwinding would destroy the window's own context, held by painter,
            // and leave ctx with the bitmap's.
            std::swap(ctx->d2dContext, painter);
            throw;
        }
        std::swap(ctx->d2dContext, painter);
        // The drawing must be ended before the pixels are read below.
        painter->EndDraw();
        painter.reset();
        // Kept only when nothing reached an edge the bitmap cuts (the target's own edges cut alike).
        const gfx::Image& image = picture->bitmap->image();
        picture->keepable = (left == 0 || transparentIn(image, 0, 0, 1, h)) && (top == 0 || transparentIn(image, 0, 0, w, 1)) &&
                            (right == static_cast<int>(size.width) || transparentIn(image, w - 1, 0, w, h)) &&
                            (bottom == static_cast<int>(size.height) || transparentIn(image, 0, h - 1, w, h));
        // Nothing is drawn inside the frame: the pieces are the drawn parts of the four bands round it.
        const int il = std::clamp(static_cast<int>(std::floor(dataArea.left + m.dx)) - left + 2, 0, w);
        const int it = std::clamp(static_cast<int>(std::floor(dataArea.top + m.dy)) - top + 2, 0, h);
        const int ir = std::clamp(static_cast<int>(std::ceil(dataArea.right + m.dx)) - left - 2, 0, w);
        const int ib = std::clamp(static_cast<int>(std::ceil(dataArea.bottom + m.dy)) - top - 2, 0, h);
        std::vector<RectF> bands;
        // The bands leave the middle out, so it is checked to be blank; otherwise the whole bitmap
        // becomes one band and nothing is lost.
        if (ir > il && ib > it && transparentIn(image, il, it, ir, ib)) {
            bands = {RectF{0, 0, static_cast<float>(w), static_cast<float>(it)},
                     RectF{0, static_cast<float>(ib), static_cast<float>(w), static_cast<float>(h)},
                     RectF{0, static_cast<float>(it), static_cast<float>(il), static_cast<float>(ib)},
                     RectF{static_cast<float>(ir), static_cast<float>(it), static_cast<float>(w), static_cast<float>(ib)}};
        } else {
            bands = {RectF{0, 0, static_cast<float>(w), static_cast<float>(h)}};
        }
        for (const RectF& band : bands) {
            const RectF drawn = drawnPart(image, static_cast<int>(band.left), static_cast<int>(band.top),
                                          static_cast<int>(band.right), static_cast<int>(band.bottom));
            if (drawn.right > drawn.left) picture->pieces.push_back(drawn);
        }
        // The record stays although its bitmap goes: while the key and texts match, later draws
        // skip the painting attempt and go straight to direct drawing.
        if (!picture->keepable) picture->bitmap.reset();
        staticPicture_ = std::move(picture);
    }
    if (!staticPicture_->keepable) return false;
    // The target still applies its own shift, so that is taken off here: 112 - 100 = 12 puts
    // bitmap pixel 8 back at 20.
    const float dx = static_cast<float>(staticPicture_->left) - m.dx, dy = static_cast<float>(staticPicture_->top) - m.dy;
    for (const RectF& piece : staticPicture_->pieces)
        target->DrawBitmap(*staticPicture_->bitmap, RectF{piece.left + dx, piece.top + dy, piece.right + dx, piece.bottom + dy},
                           1.0f, gfx::BitmapInterpolationMode::NearestNeighbor, &piece);
    return true;
}

void OptionIVPlot::drawSeries(D3DWindowContext* ctx) {
    for (std::size_t i = 0; i < renderers.size() && i < series.size(); ++i) {
        ZROptionIVLineRenderer* r = renderers[i].get();
        if (r == nullptr || series[i] == nullptr) continue;
        // Computed at each draw from the current data area; the mouse search relies on these
        // points until the next draw.
        r->computePoints(dataArea, *this, *series[i], static_cast<int>(i));
        std::vector<PointF> line;
        for (const auto& p : r->points) line.push_back(PointF{p.x, p.y});
        const float width = static_cast<float>(r->lineWidth);
        // Separate segments are used only where filled markers hide the joints. The markers are
        // opaque, so they also cover the spots where translucent segments overlap.
        if (r->drawLine && line.size() >= 2 && r->drawMarkers && r->fillMarkers && jointsUnder(line, width, kMarkerRadius)) {
            for (std::size_t k = 1; k < line.size(); ++k)
                ce::d2dDrawLine(ctx, line[k - 1], line[k], r->lineColour, width, r->opacity, nullptr);
        } else if (r->drawLine && line.size() >= 2) {
            ce::d2dDrawPolyline(ctx, line.data(), static_cast<int>(line.size()), r->lineColour, width, r->opacity,
                                nullptr, 0, nullptr);
        }
        // Markers follow the line so that they lie on top of it. A single point has no line but
        // still gets its marker.
        if (!r->drawMarkers) continue;
        for (const PointF& p : line)
            ce::d2dDrawPieSlice(ctx, p, kMarkerRadius, kMarkerRim, r->markerColour, r->markerColour, r->fillMarkers, 1.0f, 0, 0);
    }
}

void OptionIVPlot::drawLegend(D3DWindowContext* ctx) {
    if (series.empty()) return;
    std::vector<std::string> names;
    std::vector<float> widths;
    float total = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const char* utf8 = series[i] != nullptr ? acpToUtf8(series[i]->ownName) : "";
        names.emplace_back(utf8 != nullptr ? utf8 : "");
        widths.push_back(static_cast<float>(ce::measureTextCached(ctx, standardFormat(ctx), names.back().c_str()).cx));
        // An entry is a 10-pixel swatch, a gap of 5 and the name, with 20 between entries: names
        // 40 and 60 wide add up to 55 + 95 = 150.
        total += widths.back() + 15 + (i > 0 ? 20 : 0);
    }
    // A legend that does not fit is left out entirely, not cut or wrapped.
    if (total > legendBand.right - legendBand.left) return;
    float x = legendBand.left + (legendBand.right - legendBand.left - total) / 2;
    const float y = (legendBand.top + legendBand.bottom) / 2;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t colour = i < renderers.size() && renderers[i] ? renderers[i]->lineColour : kWhite;
        ce::d2dDrawRect(ctx, RectF{x, y - 5, x + 10, y + 5}, 0, true, 1.0f, 0, colour);
        ce::d2dDrawTextAt(ctx, names[i].c_str(), PointF{x + 15, y}, colour, standardFormat(ctx), 1, 0, 0);
        x += 15 + widths[i] + 20;
    }
}

void OptionIVPlot::onMouseMove(std::int32_t x, std::int32_t y) {
    mouseX = x;
    mouseY = y;
    // Cleared first, so moving off a point removes its tooltip at the next draw.
    hoverSeries = hoverPoint = -1;
    // Searches backwards because later series are painted over earlier ones: where markers
    // overlap, the visible one wins.
    for (int r = static_cast<int>(renderers.size()) - 1; r >= 0; --r) {
        if (!renderers[static_cast<std::size_t>(r)]) continue;
        for (const auto& p : renderers[static_cast<std::size_t>(r)]->points) {
            // The hit area is a square: 5 pixels away on both axes hits, 6 does not. The first
            // match in slot order is taken, not the nearest. The mouse position must be in the
            // coordinates of the data area.
            if (std::fabs(p.x - static_cast<float>(x)) < 6 && std::fabs(p.y - static_cast<float>(y)) < 6) {
                hoverSeries = r;
                hoverPoint = p.index;
                return;
            }
        }
    }
}

void OptionIVPlot::drawTooltip(D3DWindowContext* ctx, const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    float widest = 0, lineHeight = 0;
    for (const std::string& line : lines) {
        const platform::gfx::SIZE size = ce::measureTextCached(ctx, standardFormat(ctx), line.c_str());
        widest = std::max(widest, static_cast<float>(size.cx));
        lineHeight = static_cast<float>(size.cy);
    }
    const float w = widest + 20, h = static_cast<float>(lines.size()) * lineHeight + 20;
    float left = static_cast<float>(mouseX) + 20, top = static_cast<float>(mouseY) + 20;
    // Flips to the other side of the pointer when the box would cross the data area's edge: mouse
    // at 250, width 100 and right edge 300 move left from 270 to 130.
    if (left + w > dataArea.right) left = static_cast<float>(mouseX) - 20 - w;
    if (top + h > dataArea.bottom) top = static_cast<float>(mouseY) - 20 - h;
    ce::d2dDrawRect(ctx, RectF{left, top, left + w, top + h}, 1.0f, true, 1.0f, kLightGrey, 0x000000);
    float y = top + 10;
    for (const std::string& line : lines) {
        ce::d2dDrawTextAt(ctx, line.c_str(), PointF{left + 10, y}, kWhite, standardFormat(ctx), 1, 1, 0);
        y += lineHeight;
    }
}

}  // namespace options
