#pragma once
// OptionPayoffChart: draws an OptionPayoffModel with GDI and the GDI+ subset into a rectangle of its
// owner's window: the curve valued today and, for profit or value on the price axis, the curve at
// expiry, the profit shading, a legend with the values under the mouse or at the current market, the
// table of extreme and break-even points, the current-value marker, the cost and strategy-profit
// lines, a crosshair, the two ends of the x range, the title, and a header with the x-axis and y-axis
// mode buttons. The chart keeps only layout, hover state and point buffers; everything else comes
// from the model. UI thread only.
//
// Owners point it at the model, lay out the header, forward hover positions, read the two button
// rectangles after a paint for their click handler, and call rebuildAxes after every recompute, mode
// change and zoom of the model.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace options {

class OptionPayoffModel;

// The value-to-pixel mapping of one chart edge: [lower, upper] onto the rectangle's width (bottom
// edge, lower at the left) or height (vertical edges, lower at the bottom), exactly.
class PayoffValueAxis {
public:
    static constexpr int kLeft = 1, kRight = 2, kBottom = 4;
    void setRangeWithMargins(double low, double high) {
        lower = low;
        upper = high;
    }
    double valueToPixel(double value, const platform::gfx::RECT& area, int edge) const;
    double pixelToValue(double pixel, const platform::gfx::RECT& area, int edge) const;
    double lower = 0;
    double upper = 1;
};

struct PayoffRange {
    double lower, upper;
};

class OptionPayoffChart {
public:
    OptionPayoffChart();
    ~OptionPayoffChart();
    OptionPayoffChart(const OptionPayoffChart&) = delete;
    OptionPayoffChart& operator=(const OptionPayoffChart&) = delete;

    // The ranges the axes show: the visible window of the today curve (with the expiry curve's y for
    // profit and value on the price axis), degenerate ranges widened, 25 % headroom above and 12.5 %
    // below.
    void computeRanges(PayoffRange& x, PayoffRange& y) const;
    void rebuildAxes();
    void paint(platform::gfx::DC& dc, float left, float top, float right, float bottom);
    int headerWidth(platform::gfx::DC& dc) const;

    // The plot area of a chart rectangle (the strip of x labels below it).
    static platform::gfx::RECT plotArea(float left, float top, float right, float bottom, float uiScale);

    OptionPayoffModel* payoffModel = nullptr;  // not owned
    platform::ui::HWND owner = nullptr;        // not owned; painting needs it
    platform::gfx::RECT xModeRect{};
    platform::gfx::RECT yModeRect{};
    int headerTop = 0, headerLeft = 0, headerHeight = 0;
    std::string chartTitle;  // UTF-8
    std::unique_ptr<PayoffValueAxis> xValueAxis;
    std::unique_ptr<PayoffValueAxis> yValueAxis;
    bool hoverActive = false;
    std::int32_t hoverPixel[2] = {0, 0};
    bool showHeader = true;

    // Grown to the visible window, never shrunk.
    std::vector<platform::gfx::GpPoint> linePoints;
    std::vector<platform::gfx::GpPoint> fillPoints;

private:
    struct Tools;
    Tools& tools() const;
    mutable std::unique_ptr<Tools> tools_;
};

// Fills the rectangle with the brush and draws the text (UTF-8) centred in white.
void drawTextBox(platform::gfx::DC& dc, const char* utf8, const platform::gfx::RECT& r,
                 const platform::gfx::HGDIOBJ& font, const platform::gfx::HGDIOBJ& brush);

// Strokes a dashed line in pieces of whole dash periods, each drawn on its own: every dash falls where
// it falls on the whole line (each piece starts a period), while the rasteriser, whose work grows with
// the square of the dashes that share a row, takes a few at a time.
void drawDashedInPieces(platform::gfx::DC& dc, const std::vector<platform::gfx::GpPoint>& line, std::uint32_t argb,
                        float width, const float* dashes, int dashCount);

}  // namespace options
