/*
 * Turns arguments into shared geometry, stroke and text objects, checking some of them first so
 * that unusable values give null instead of an object, and keeps no reference to what it hands
 * out.
 */
#include "platform/gfx/factory.h"

#include <cmath>

namespace platform::gfx {

Factory& Factory::instance() {
    static Factory f;
    return f;
}

std::shared_ptr<PathGeometry> Factory::CreatePathGeometry() { return std::make_shared<PathGeometry>(); }

std::shared_ptr<StrokeStyle> Factory::CreateStrokeStyle(const StrokeStyleProperties& props, const float* dashes, int n) {
    // Dashes are checked just for the custom style; with other styles `dashes` and `n` are passed
    // on as given.
    if (props.dashStyle == DashStyle::Custom && (dashes == nullptr || n <= 0)) return nullptr;
    return std::make_shared<StrokeStyle>(props, dashes, n);
}

std::shared_ptr<TextFormat> Factory::CreateTextFormat(std::u16string_view family, int weight, FontStyle style, float size,
                                                      std::u16string_view locale) {
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes; infinity
    // needs the isfinite test.
    if (family.empty() || !(size > 0) || !std::isfinite(size)) return nullptr;
    return std::make_shared<TextFormat>(family, weight, style, size, locale);
}

std::shared_ptr<TextLayout> Factory::CreateTextLayout(std::u16string_view text, const TextFormat& format, float maxWidth,
                                                      float maxHeight) {
    if (maxWidth < 0 || maxHeight < 0) return nullptr;
    return std::make_shared<TextLayout>(text, format, maxWidth, maxHeight);
}

bool Factory::FindFamily(std::u16string_view name) const { return IsKnownFamily(name); }

}  // namespace platform::gfx
