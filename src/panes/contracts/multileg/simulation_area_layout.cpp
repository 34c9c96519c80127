/*
 * Anchors two slider rows to the bottom edge, one font height plus 5 pixels apart, and gives the
 * three sliders one common width so that they line up.
 */
#include "panes/contracts/multileg/simulation_area_layout.h"

#include <algorithm>
#include <cmath>

namespace multileg {

SimulationSliderRects layoutSimulationSliders(bool visible, int width, int height, int fontHeight, float scale,
                                              const SimulationLabelWidths& labels) {
    if (!visible) {
        return {kParkedSlider, kParkedSlider, kParkedSlider};
    }
    const int middle = width / 2;
    const int unit = static_cast<int>(std::lround(12.0 * scale));
    const int y1 = static_cast<int>(height - (fontHeight + 5) * 1.5 - 10);
    const int y2 = static_cast<int>(height - (fontHeight + 5) * 0.5 - 10);
    // At width 800 and scale 1, labels of 60 and 150 leave 400 - 60 - 150 - 12 - 20 = 158 on the
    // left; if the right has more, the sliders are 148 wide.
    const int leftRoom = middle - labels.underlyingPriceLabel - labels.dateValue - unit - 20;
    const int rightRoom = width - width / 2 - labels.percentValue - labels.impliedVolLabel - unit - 10;
    const int sliderWidth = std::max(kMinSliderWidth, std::min(leftRoom, rightRoom) - 10);
    return {
        {middle - sliderWidth - 10, y1, middle - 10, y1 + 20},
        {middle - sliderWidth - 10, y2, middle - 10, y2 + 20},
        {width - sliderWidth - 10, y2, width - 10, y2 + 20},
    };
}

}  // namespace multileg
