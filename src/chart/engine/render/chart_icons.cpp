// The embedded image table of the chart toolbar and drawing-tool icons: the built-in named images
// (draw/named_images.h), 119 rows by name, which the Direct2D side decodes into its bitmap cache.

#include <span>
#include <string_view>

#include "chart/engine/draw/named_images.h"
#include "chart/engine/render/window_drawing_resources.h"

namespace tillerbay {

const char* const* chartIconNames(int* count) {
    const std::span<const char* const> names = chart::engine::builtInImageNames();
    if (count != nullptr) *count = static_cast<int>(names.size());
    return names.data();
}

std::span<const std::uint8_t> chartIconPng(std::string_view name) { return chart::engine::builtInImageBytes(name); }

}  // namespace tillerbay
