#pragma once
// What the quadrant pane decides before and while it draws: the refresh rule, the rectangles of the
// drag handle, the return-to-latest button and the plot, the status line, the text of an empty plot,
// the mapping of values to pixels, the item colours and strokes by hover, the hovered item and the
// anchor a drop on a chart's plot gives. Pure functions; the pane calls them on the UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/quadrant/rotation_points.h"
#include "platform/ui/types.h"

namespace tillerbay {

inline constexpr std::int64_t kRrgRefreshPeriodMs = 60'000;
inline constexpr int kRrgMinPlotSide = 80;
inline constexpr int kRrgHoverReach = 10;
inline constexpr int kRrgNoHead = -30000;

// A computation starts when none runs, none ever started (lastStartMs 0) or 60 s passed since the
// last start, and the pane has what the job needs.
bool rrgShouldStartComputation(bool computing, std::int64_t lastStartMs, std::int64_t nowMs, bool executorExists,
                               bool hasWindow);

struct RrgLayout {
    platform::ui::RECT handle{0, 0, 0, 0};
    platform::ui::RECT returnButton{0, 0, 0, 0};  // empty without an anchor
    platform::ui::RECT plot{0, 0, 0, 0};
    bool plotDrawn = false;  // false when the plot is narrower or shorter than 80 pixels
};
RrgLayout rrgLayout(const platform::ui::RECT& client, int rowHeight, bool anchored);

// The status line right of the handle (UTF-8).
std::string rrgStatusLine(std::int32_t anchor, std::size_t itemCount);
// The text of a plot without items: the result's message, else "计算中..." while computing, else
// "暂无数据" (UTF-8).
std::string rrgEmptyPlotText(const std::string& message, bool computing);
// "锚定时点早于全部品种的数据起点" (UTF-8): the anchor is older than every item's first point.
extern const char* const kRrgAnchorTooEarlyText;

// Pixel of a value pair in the plot for the range.
platform::ui::POINT rrgPixel(const RrgPlotRange& range, const platform::ui::RECT& plot, double x, double y);
double rrgPixelX(const RrgPlotRange& range, const platform::ui::RECT& plot, double x);
double rrgPixelY(const RrgPlotRange& range, const platform::ui::RECT& plot, double y);

// Entry k mod 12 of the item palette (0x00BBGGRR).
platform::ui::COLORREF rrgItemColour(std::size_t k);
struct RrgStroke {
    float width = 1.6f;
    float opacity = 1.0f;
};
// Hovered: width 3 at full opacity; the others 1.6, at 0.3 while another item is hovered.
RrgStroke rrgItemStroke(int k, int hovered);

// The first item whose head lies within 10 pixels of the point in both x and y; -1 for none.
int rrgHoveredItem(const std::vector<platform::ui::POINT>& heads, int x, int y);

// The anchor a drop gives on a chart plot whose data rectangle is `dataRect` (chart client
// coordinates): the bar time at the drop's x when the point lies strictly inside, 0 for a time of 0
// or less and for a point outside.
std::int32_t rrgAnchorFromDrop(const platform::ui::RECT& dataRect, platform::ui::POINT drop,
                               const std::function<std::int32_t(double x)>& timeAtPixel);

}  // namespace tillerbay
