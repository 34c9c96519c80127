#pragma once
// The two factories of drawing tools: from a tool code of the chart's drawing menu, and from a saved
// JSON object. A code outside the tool table makes no drawing.

#include <cstdint>
#include <memory>

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

// A new drawing of the code with its tool's settings and the contract's price tick (which its price
// labels are printed for); null for an unknown code.
std::unique_ptr<ZROverlayShape> createOverlayShape(int32_t code, double priceTick = 1.0);

// A drawing of the code read from `object` (the class's own fromJson); null for an unknown code.
// Lines 1-4 start from the base defaults and keep their code; a ray (4) saved before the JSON form had
// "propVer" is extended to the right only. Throws the JSON library's error for a member of an
// unconvertible type (the new drawing is freed).
std::unique_ptr<ZROverlayShape> createOverlayShapeFromJson(int32_t code, const Json::Value& object,
                                                           double priceTick = 1.0);

}  // namespace tillerbay
