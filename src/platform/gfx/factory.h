#pragma once
// The process-wide factory of the Direct2D-like layer (the Direct2D and DirectWrite factories in one):
// path geometries, stroke styles, text formats and text layouts. UI thread only.

#include <memory>
#include <string_view>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/text_format.h"
#include "platform/gfx/text_layout.h"

namespace platform::gfx {

class Factory {
public:
    static Factory& instance();

    std::shared_ptr<PathGeometry> CreatePathGeometry();
    // Custom dashes in multiples of the stroke width; null for DashStyle::Custom without dashes.
    std::shared_ptr<StrokeStyle> CreateStrokeStyle(const StrokeStyleProperties& props, const float* dashes, int n);
    // `size` in pixels (DIPs at 96 DPI). Null for an empty family or a size that is not positive.
    std::shared_ptr<TextFormat> CreateTextFormat(std::u16string_view family, int weight, FontStyle style, float size,
                                                 std::u16string_view locale = u"");
    // The layout refers to `format`, which must outlive it.
    std::shared_ptr<TextLayout> CreateTextLayout(std::u16string_view text, const TextFormat& format, float maxWidth,
                                                 float maxHeight);
    bool FindFamily(std::u16string_view name) const;

private:
    Factory() = default;
};

}  // namespace platform::gfx
