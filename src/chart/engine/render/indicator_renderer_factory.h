#pragma once
// The built-in studies' renderers by their internal names, and the Lorentzian renderer, which has no
// study to draw. A made renderer carries its name, whether it widens the
// value range and, for the five SuperTrend renderers, the colour scheme of its period; the caller binds
// its study and owns it.

#include <memory>

#include "chart/engine/render/indicator_line_renderers.h"

namespace chart::engine {

class LorentzianDistanceRender : public ZRIndicatorRender {};

// Null for a name that is not a built-in study's.
std::unique_ptr<ZRRender> createIndicatorRenderer(const char* internalName);

}  // namespace chart::engine
