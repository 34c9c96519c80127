/*
 * Serves the compiled-in PNG pictures by name, either as raw bytes or as decoded images. A decoded
 * request tries the cache first, then the name table, then the graphics layer's resources, and its
 * outcome is stored whether or not it succeeded. The resource tables are registered on the way to
 * the first byte lookup, so callers need no set-up call. Registration copes with concurrent
 * callers, but the cache behind getNamedImage does not.
 */
#include "chart/engine/draw/named_images.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chart_images_resources.h"
#include "platform/gfx/resources.h"

namespace chart::engine {

namespace gfx = platform::gfx;

namespace {

// The count fixes the array size: one name too many does not compile, while one too few leaves a
// null pointer that the comparison in builtInImageBytes must not meet. Change both together.
constexpr const char* kNames[kBuiltInImageCount] = {
    "arrow", "arrow_mark_down", "arrow_mark_up", "arrow_marker", "at_power", "at_power_warmup", "at_settings",
    "brush", "brush_highlighter", "callout", "channel_disjoint", "channel_flat", "channel_parallel",
    "channel_regression", "chart_candle", "chart_line", "chart_renko", "comment", "content_idea", "content_image",
    "content_post", "cursor_arrow", "cursor_cross", "cursor_demonstration", "cursor_dot", "cursor_eraser",
    "cursor_magic", "cycle_lines", "cycle_sine", "cycle_time", "draw_pen", "elliott_correction",
    "elliott_double_combo", "elliott_impulse", "elliott_triangle", "elliott_triple_combo", "fib_channel",
    "fib_circles", "fib_pitchfan", "fib_retracement", "fib_speed_resist_arcs", "fib_speed_resist_fan", "fib_spiral",
    "fib_time_zone", "fib_trend_extension", "fib_trend_time", "fib_wedge", "flag", "forecast_bars_pattern",
    "forecast_ghost_feed", "forecast_long", "forecast_position", "forecast_sector", "forecast_short", "formula",
    "gann_box", "gann_fan", "gann_square", "gann_square_fixed", "label_contract", "label_fee", "label_margin",
    "line_cross", "line_extended", "line_horizontal", "line_horizontal_ray", "line_info", "line_ray", "line_trend",
    "line_trend_angle", "line_vertical", "measure_date", "measure_date_price", "measure_price", "multileg",
    "new_add", "note", "pattern_abcd", "pattern_cypher", "pattern_head_shoulders", "pattern_three_drives",
    "pattern_triangle", "pattern_xabcd", "pin", "pitchfork", "pitchfork_inside", "pitchfork_modified_schiff",
    "pitchfork_schiff", "price_label", "price_note", "shape_arc", "shape_circle", "shape_curve",
    "shape_double_curve", "shape_ellipse", "shape_path", "shape_polyline", "shape_rectangle",
    "shape_rotated_rectangle", "shape_triangle", "signpost", "strategy_st", "strategy_st_active",
    "strategy_st_closed", "strategy_st_stop", "table", "text", "tool_drawing_lock", "tool_eye", "tool_hide",
    "tool_lock", "tool_magnet", "tool_more", "tool_ruler", "tool_trash", "tool_zoom", "volume_anchored_profile",
    "volume_anchored_vwap", "volume_fixed_range_profile",
};

// Decoded images by name, null for a name that did not decode; never emptied.
std::map<std::string, std::unique_ptr<gfx::Image>, std::less<>>& imageCache() {
  // Never deleted, so no static destructor frees images that other code may still point to at
  // exit. std::less<> lets find take a string_view without building a string.
  static auto* cache = new std::map<std::string, std::unique_ptr<gfx::Image>, std::less<>>;
  return *cache;
}

}  // namespace

void registerChartImages() {
  static std::once_flag once;
  // A second thread arriving during the first call waits here, so it cannot look up a resource
  // before the tables are registered.
  std::call_once(once, [] { register_chart_images_resources(); });
}

std::span<const char* const> builtInImageNames() { return kNames; }

std::span<const uint8_t> builtInImageBytes(std::string_view name) {
  registerChartImages();
  // Only a name in the table reaches the resource lookup; "Arrow" matches nothing and gives an
  // empty span.
  for (const char* n : kNames)
    if (name == n) return gfx::ResourceNamed(name);
  return {};
}

const gfx::Image* getNamedImage(std::string_view name) {
  auto& cache = imageCache();
  // A stored null is a hit too, so a picture that failed to decode is not tried again.
  if (auto it = cache.find(name); it != cache.end()) return it->second.get();
  std::unique_ptr<gfx::Image> image;
  if (const auto bytes = builtInImageBytes(name); !bytes.empty())
    if (std::optional<gfx::Image> decoded = gfx::DecodePng(bytes)) image = std::make_unique<gfx::Image>(std::move(*decoded));
  // Taken before the move empties `image`. The map holds the image through a pointer, so later
  // insertions do not change its address.
  const gfx::Image* result = image.get();
  cache.emplace(std::string(name), std::move(image));
  return result;
}

// Names that gave null are counted as well.
size_t namedImageCacheSize() { return imageCache().size(); }

}  // namespace chart::engine
