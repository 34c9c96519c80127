// The simulation panel below the payoff chart: the valuation date with the days to expiry and the reset
// icon, then the underlying price and the volatility beside their sliders; a simulated value is orange.

#include <cstdio>
#include <string>

#include "contract/value_helpers.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "panes/contracts/multileg/multileg_paint_kit.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/gfx/gdi_text_layout.h"

namespace panes::contracts::multileg_pane {

namespace gfx = platform::gfx;

namespace {
constexpr COLORREF kWhite = 0xFFFFFF, kOrange = 0x00A5FF, kHoverBox = 0x502822;
constexpr int kResetIcon = 374;
}  // namespace

void CDockingMultiLegPropertyWnd::paintSimulationPanel(gfx::DC& dc, const RECT& panel) {
  const PaintKit kit(dc);
  // The panel's rows are the font's text height apart (plus 5): the panel below the chart is two such
  // rows and two margins high, and the sliders sit on the rows' middles.
  const int rowHeight = kit.textHeight;
  const int left = panel.left + 10;

  // The valuation date and the days left.
  const RECT row1{left, panel.top + 3, panel.right, panel.top + 3 + rowHeight};
  const std::string& dateLabel = PaintKit::gbk("到期日");
  kit.line(row1, dateLabel, kWhite, gfx::DT_LEFT);
  std::string dateText;
  const std::int32_t expiry = contract_->expireDay();
  if (expiry > 0 && payoffModel_.valuationTime > 0) {
    char date[11];
    formatDateInto(payoffModel_.valuationTime, date);
    char text[64];
    std::snprintf(text, sizeof text, PaintKit::gbk("%s (%.0f天)").c_str(), date,
                  static_cast<double>((static_cast<long long>(expiry) - payoffModel_.valuationTime) / 86400));
    dateText = text;
  }
  const int valueLeft = left + kit.width(dateLabel) + 10;
  kit.line(RECT{valueLeft, row1.top, valueLeft + labelWidths.dateValue, row1.bottom}, dateText,
           simulatedDate != 0 ? kOrange : kWhite, gfx::DT_CENTER);
  simulationResetRect = RECT{panel.right - 5 - (widths.shortLabelWidth - 10), row1.top, panel.right - 5,
                             row1.top + rowHeight + 4};
  if (hovered(simulationResetRect)) kit.fill(simulationResetRect, kHoverBox);
  kit.icon(simulationResetRect, kResetIcon, kit.scaled(20));

  // The underlying price and the volatility.
  const RECT row2{left, row1.top + rowHeight + 5, panel.right, row1.top + 2 * rowHeight + 5};
  const std::string& priceLabel = PaintKit::gbk("标的价格");
  kit.line(row2, priceLabel, kWhite, gfx::DT_LEFT);
  {
    char format[32];
    tillerbay::priceFormatForTick(contract_->minTick, format);
    char price[64];
    std::snprintf(price, sizeof price, format, simulatedUnderlyingPrice != kUnset ? simulatedUnderlyingPrice : underlyingPrice);
    char text[96];
    std::snprintf(text, sizeof text, "%s (%.1f%%)", price, priceSlider_.value * 100);
    const int x = left + kit.width(priceLabel) + 10;
    kit.line(RECT{x, row2.top, panel.right, row2.bottom}, text, simulatedUnderlyingPrice != kUnset ? kOrange : kWhite,
             gfx::DT_LEFT);
  }
  const int middle = (panel.left + panel.right) / 2;
  const std::string& volLabel = PaintKit::gbk("隐含波动率");
  kit.line(RECT{middle, row2.top, panel.right, row2.bottom}, volLabel, kWhite, gfx::DT_LEFT);
  char vol[32];
  std::snprintf(vol, sizeof vol, "%.1f%%", payoffModel_.combinationIV * 100);
  const int x = middle + kit.width(volLabel) + 10;
  kit.line(RECT{x, row2.top, x + labelWidths.percentValue + 10, row2.bottom}, vol,
           simulatedVolatility != kUnset ? kOrange : kWhite, gfx::DT_LEFT);
}

}  // namespace panes::contracts::multileg_pane
