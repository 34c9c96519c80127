/*
 * Picks a renderer class for a formula output and fills in its fields. A plain output line takes
 * the class of its first deciding style keyword, and a drawing function takes the class matching
 * its name. Both paths end in the same attribute pass, so COLOR, LINETHICK and LINEDASH override
 * whatever was preset before it. For output lines the stroke style is built last, from the dash
 * number that pass leaves behind.
 */
#include "chart/engine/render/renderer_factories.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "chart/engine/render/draw_function_renderers.h"
#include "chart/engine/render/zr_candle_renderers.h"
#include "chart/engine/render/zr_line_renderer.h"
#include "core/code_page.h"
#include "platform/gfx/factory.h"

namespace chart::engine {

namespace {

// Text that does not begin with a number gives 0; characters after the digits are ignored.
int32_t decimal(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// COLOR (the first), LINETHICK (the last wins, at most 20 px) and LINEDASH.
void applyAttributes(ZRRender& r, const ZRFormulaOutput& line) {
  // Keeps the first COLOR in force: later ones are skipped, while each later LINETHICK overwrites
  // the one before.
  bool colourSet = false;
  for (const FormulaAttribute& a : line.attributes) {
    if (a.kind != FormulaAttribute::Style) continue;
    if (a.text == "COLOR" && !colourSet) {
      const auto v = static_cast<uint32_t>(decimal(a.argument));
      // Swaps the first and third colour bytes and drops the top byte: argument 255 (0x0000FF)
      // becomes 0xFF0000.
      r.color = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
      colourSet = true;
    } else if (a.text == "LINETHICK") {
      r.lineWidth = std::min(decimal(a.argument), kMaxStrokeWidth);
    } else if (a.text == "LINEDASH") {
      r.dashStyle = 1;
    }
  }
}

std::shared_ptr<platform::gfx::StrokeStyle> strokeFor(int32_t dashStyle) {
  // Style 0 is a solid line and needs no stroke object; 4 gives the 1-1 dots, and every other
  // value the 8-4 dashes.
  if (dashStyle == 0) return nullptr;
  static const float kDots[2] = {1, 1};
  static const float kDashes[2] = {8, 4};
  platform::gfx::StrokeStyleProperties props{};
  props.dashStyle = platform::gfx::DashStyle::Custom;
  props.miterLimit = 10;
  return platform::gfx::Factory::instance().CreateStrokeStyle(props, dashStyle == 4 ? kDots : kDashes, 2);
}

}  // namespace

// The first keyword that decides ends the search, so COLORSTICK followed by NODRAW gives sticks.
// Keywords such as COLOR decide nothing and are passed over.
std::unique_ptr<ZRRender> createStyleRenderer(const ZRFormulaOutput& line, int32_t index) {
  std::unique_ptr<ZRRender> r;
  for (const FormulaAttribute& a : line.attributes) {
    if (a.kind != FormulaAttribute::Style) continue;
    const std::string& k = a.text;
    if (k == "STICK" || k == "COLORSTICK") {
      auto stick = std::make_unique<ZRXYDrawFunctionSticklineRenderer>();
      stick->fixedHalfWidth = 1;
      // Sets both flags together: true for COLORSTICK, false for STICK.
      stick->autoWidth = stick->colorBySign = k == "COLORSTICK";
      r = std::move(stick);
    } else if (k == "VOLSTICK") {
      r = std::make_unique<ZRCandleVolumeRender>();
    } else if (k == "CIRCLEDOT" || k == "POINTDOT" || k == "LINEDASH") {
      r = std::make_unique<ZRXYLineRenderer>();
      r->dashStyle = k == "CIRCLEDOT" ? 4 : 1;
    } else if (k == "NODRAW") {
      r = std::make_unique<ZRNoDrawRenderer>();
    } else if (k == "AREA" || k == "COLORAREA") {
      // Stops with no renderer chosen, so an area style falls through to the palette line below,
      // even if a stick keyword follows.
      break;
    } else {
      continue;
    }
    break;
  }
  if (!r) {
    r = std::make_unique<ZRXYLineRenderer>();
    r->lineWidth = 1;
    // The remainder keeps the sign of the index, so negative ones are sent to entry 0; index 15
    // gives entry 1, 0x33CC33.
    const int32_t m = index % 14;
    r->color = kLinePalette[m < 0 ? 0 : m];
  }
  applyAttributes(*r, line);
  // Must follow applyAttributes: a LINEDASH there turns a CIRCLEDOT's dash number 4 into 1, and
  // the stroke has to match the final number.
  r->strokeStyle = strokeFor(r->dashStyle);
  return r;
}

std::unique_ptr<ZRRender> createDrawFunctionRenderer(const ZRFormulaOutput& record) {
  const std::string_view whole = record.functionName;
  // Cuts the name at its first hyphen, so "DRAWTEXT-2" selects DRAWTEXT; without a hyphen the
  // whole name remains.
  const std::string_view name = whole.substr(0, whole.find('-'));
  std::unique_ptr<ZRXYDrawFunctionRenderer> r;
  if (name == "PLOYLINE") {
    r = std::make_unique<ZRXYDrawFunctionDrawPloylineRenderer>();
  } else if (name == "DRAWLINE") {
    auto line = std::make_unique<ZRXYDrawFunctionDrawLineRenderer>();
    // number1 changes meaning with the function: the extension here, elsewhere a stick width, icon
    // type or flag direction. The casts drop the fraction.
    line->expand = static_cast<int32_t>(record.number1);
    line->cond2Series = record.cond2;
    line->price2Series = record.price2;
    r = std::move(line);
  } else if (name == "DRAWTEXT") {
    auto text = std::make_unique<ZRXYDrawFunctionDrawtextRenderer>();
    const char* utf8 = acpToUtf8(record.text.c_str());
    text->text = utf8 ? utf8 : "";
    r = std::move(text);
  } else if (name == "STICKLINE") {
    auto stick = std::make_unique<ZRXYDrawFunctionDrawSticklineRenderer>();
    stick->stickWidth = static_cast<int32_t>(record.number1);
    stick->empty = static_cast<int32_t>(record.number2);
    stick->price2Series = record.price2;
    r = std::move(stick);
  } else if (name == "DRAWICON") {
    auto icon = std::make_unique<ZRXYDrawFunctionDrawIconRenderer>();
    icon->iconType = static_cast<int32_t>(record.number1);
    r = std::move(icon);
  } else if (name == "DRAWNUMBER") {
    auto number = std::make_unique<ZRXYDrawFunctionDrawNumberRenderer>();
    number->price2Series = record.price2;
    r = std::move(number);
  } else if (name == "DRAWFLAG") {
    auto flag = std::make_unique<ZRXYDrawFunctionDrawFlagRenderer>();
    flag->direction = static_cast<int32_t>(record.number1);
    flag->price2Series = record.price2;
    r = std::move(flag);
  } else {
    return nullptr;
  }
  // The condition and first price series are common to all drawing functions; the second ones are
  // set only in the branches that use them.
  r->condSeries = record.cond;
  r->priceSeries = record.price;
  applyAttributes(*r, record);
  return r;
}

}  // namespace chart::engine
