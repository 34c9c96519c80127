// The embedded image table of the chart toolbar and drawing-tool icons: 119 rows by name, their PNG
// bytes compiled in by the build (render/icons, made by scripts/gen_chart_icons.py).

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "chart/engine/render/window_drawing_resources.h"
#include "chart_icons_resources.h"
#include "platform/gfx/resources.h"

namespace tillerbay {
namespace {

const char* const kIconNames[] = {
    "arrow", "arrow_mark_down", "arrow_mark_up", "arrow_marker", "at_power", "at_power_warmup", "at_settings",
    "brush", "brush_highlighter", "callout", "channel_disjoint", "channel_flat", "channel_parallel",
    "channel_regression", "chart_candle", "chart_line", "chart_renko", "comment", "content_idea", "content_image",
    "content_post", "cursor_arrow", "cursor_cross", "cursor_demonstration", "cursor_dot", "cursor_eraser",
    "cursor_magic", "cycle_lines", "cycle_sine", "cycle_time", "draw_pen", "elliott_correction",
    "elliott_double_combo", "elliott_impulse", "elliott_triangle", "elliott_triple_combo", "fib_channel",
    "fib_circles", "fib_pitchfan", "fib_retracement", "fib_speed_resist_arcs", "fib_speed_resist_fan",
    "fib_spiral", "fib_time_zone", "fib_trend_extension", "fib_trend_time", "fib_wedge", "flag",
    "forecast_bars_pattern", "forecast_ghost_feed", "forecast_long", "forecast_position", "forecast_sector",
    "forecast_short", "formula", "gann_box", "gann_fan", "gann_square", "gann_square_fixed", "label_contract",
    "label_fee", "label_margin", "line_cross", "line_extended", "line_horizontal", "line_horizontal_ray",
    "line_info", "line_ray", "line_trend", "line_trend_angle", "line_vertical", "measure_date",
    "measure_date_price", "measure_price", "multileg", "new_add", "note", "pattern_abcd", "pattern_cypher",
    "pattern_head_shoulders", "pattern_three_drives", "pattern_triangle", "pattern_xabcd", "pin", "pitchfork",
    "pitchfork_inside", "pitchfork_modified_schiff", "pitchfork_schiff", "price_label", "price_note", "shape_arc",
    "shape_circle", "shape_curve", "shape_double_curve", "shape_ellipse", "shape_path", "shape_polyline",
    "shape_rectangle", "shape_rotated_rectangle", "shape_triangle", "signpost", "strategy_st",
    "strategy_st_active", "strategy_st_closed", "strategy_st_stop", "table", "text", "tool_drawing_lock",
    "tool_eye", "tool_hide", "tool_lock", "tool_magnet", "tool_more", "tool_ruler", "tool_trash", "tool_zoom",
    "volume_anchored_profile", "volume_anchored_vwap", "volume_fixed_range_profile",
};
static_assert(sizeof(kIconNames) / sizeof(kIconNames[0]) == 119);

}  // namespace

const char* const* chartIconNames(int* count) {
    if (count != nullptr) *count = static_cast<int>(sizeof(kIconNames) / sizeof(kIconNames[0]));
    return kIconNames;
}

std::span<const std::uint8_t> chartIconPng(std::string_view name) {
    static std::once_flag registered;
    std::call_once(registered, [] { register_chart_icons_resources(); });
    // Table order is name order: the first exact match.
    const auto* end = kIconNames + sizeof(kIconNames) / sizeof(kIconNames[0]);
    const auto* it = std::lower_bound(kIconNames, end, name,
                                      [](const char* entry, std::string_view key) { return std::string_view(entry) < key; });
    if (it == end || std::string_view(*it) != name) return {};
    return platform::gfx::ResourceNamed("chart_icon/" + std::string(name));
}

}  // namespace tillerbay
