#pragma once
// Placement of the simulation area's three sliders (simulated date, underlying price, volatility) at
// the bottom of the multi-leg property pane: date and price on the left half, volatility on the right,
// as wide as the narrower half leaves beside its labels, never narrower than 60 pixels. A hidden area
// parks the sliders off the client area.

#include "platform/gfx/win_types.h"

namespace multileg {

// The measured widths of the area's labels and values.
struct SimulationLabelWidths {
    int underlyingPriceLabel = 0;  // "标的价格"
    int impliedVolLabel = 0;       // "隐含波动率"
    int dateValue = 0;             // "2026-08-14 (999天) "
    int percentValue = 0;          // "100.0%"
};

struct SimulationSliderRects {
    platform::gfx::RECT date;
    platform::gfx::RECT price;
    platform::gfx::RECT volatility;
};

inline constexpr int kMinSliderWidth = 60;
inline constexpr platform::gfx::RECT kParkedSlider{-1000, -1000, 0, 0};

// `width` and `height` of the client area, `fontHeight` the UI font's height at `scale`.
SimulationSliderRects layoutSimulationSliders(bool visible, int width, int height, int fontHeight, float scale,
                                              const SimulationLabelWidths& labels);

}  // namespace multileg
