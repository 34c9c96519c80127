#pragma once
// The renderer factories of formula outputs: an output line becomes a renderer by its style keyword
// (sticks, volume sticks, dotted and dashed lines, no drawing, else a line in the palette colour of its
// index) with COLOR, LINETHICK and LINEDASH applied; a drawing function's record becomes the renderer
// of its name. The caller owns what is returned.

#include <memory>

#include "chart/engine/render/formula_output_record.h"
#include "chart/engine/render/zr_render.h"

namespace chart::engine {

inline constexpr uint32_t kLinePalette[14] = {0x3366CC, 0x33CC33, 0xF3B223, 0xE62154, 0x18A152, 0x1D75E5, 0x8ED06B,
                                              0xB44B01, 0x01A2D7, 0x7279CD, 0xF3B223, 0xF3B223, 0xF3B223, 0xFF0000};

std::unique_ptr<ZRRender> createStyleRenderer(const ZRFormulaOutput& line, int32_t index);
// Null for a function name the chart does not draw.
std::unique_ptr<ZRRender> createDrawFunctionRenderer(const ZRFormulaOutput& record);

}  // namespace chart::engine
