/*
 * Resolves a font once, at construction, and keeps it beside the requested attributes and the
 * paragraph settings. The setters just overwrite settings and return S_OK. Line height comes from
 * the resolved font in pixels, while GetFontMetrics goes through Qt and scales back to design
 * units.
 */
#include "platform/gfx/text_format.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QRawFont>

namespace platform::gfx {

TextFormat::TextFormat(std::u16string_view family, int weight, FontStyle style, float size, std::u16string_view locale)
    : family_(family), locale_(locale), weight_(weight), style_(style), size_(size) {
    FontDesc d;
    d.face = family_;
    // Only the drawn size is rounded: 13.5 resolves at 14 and 0.2 at 1, while size_ keeps the
    // fraction.
    d.pixelSize = std::max(1, static_cast<int>(std::lround(size)));
    d.weight = weight;
    d.italic = style != FontStyle::Normal;
    font_ = std::make_shared<const ResolvedFont>(d);
}

HRESULT TextFormat::SetTextAlignment(TextAlignment a) {
    para_.textAlignment = a;
    return S_OK;
}
HRESULT TextFormat::SetParagraphAlignment(ParagraphAlignment a) {
    para_.paragraphAlignment = a;
    return S_OK;
}
HRESULT TextFormat::SetWordWrapping(WordWrapping w) {
    para_.wordWrapping = w;
    return S_OK;
}
HRESULT TextFormat::SetTrimming(const Trimming& t, bool ellipsisSign) {
    para_.trimming = t;
    para_.ellipsisSign = ellipsisSign;
    return S_OK;
}

float TextFormat::lineHeight() const {
    const FontMetricsPx& m = font_->metrics();
    return m.ascentF + m.descentF + m.lineGapF;
}

FontMetrics TextFormat::GetFontMetrics() const {
    const QRawFont raw = QRawFont::fromFont(*static_cast<const QFont*>(font_->native()));
    FontMetrics out;
    if (!raw.isValid()) return out;
    const double em = raw.unitsPerEm(), px = raw.pixelSize();
    // Turns pixels into design units: with 2048 units per em at 16 px, 14.5 px becomes 1856.
    auto du = [&](double v) { return px > 0 ? v * em / px : 0.0; };
    out.designUnitsPerEm = static_cast<uint16_t>(em);
    out.ascent = static_cast<uint16_t>(std::lround(du(raw.ascent())));
    out.descent = static_cast<uint16_t>(std::lround(du(raw.descent())));
    out.lineGap = static_cast<int16_t>(std::lround(du(raw.leading())));
    out.capHeight = static_cast<uint16_t>(std::lround(du(raw.capHeight())));
    out.xHeight = static_cast<uint16_t>(std::lround(du(raw.xHeight())));
    // Qt counts downwards from the baseline, DirectWrite upwards, hence the sign change.
    out.underlinePosition = static_cast<int16_t>(-std::lround(du(raw.underlinePosition())));
    out.underlineThickness = static_cast<uint16_t>(std::max(1L, std::lround(du(raw.lineThickness()))));
    return out;
}

}  // namespace platform::gfx
