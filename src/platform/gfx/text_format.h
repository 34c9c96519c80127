#pragma once
// Text formats (IDWriteTextFormat): a font family, weight, style and size in pixels with the paragraph
// settings that layouts made from it start with. The family goes through the face mapping of
// fonts.h; a fractional size is drawn at the nearest whole pixel size. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/fonts.h"
#include "platform/gfx/win_types.h"

namespace platform::gfx {

enum class FontWeight : int { Thin = 100, Light = 300, Normal = 400, Medium = 500, SemiBold = 600, Bold = 700, Heavy = 900 };
enum class FontStyle { Normal, Oblique, Italic };
enum class TextAlignment { Leading, Trailing, Center, Justified };
enum class ParagraphAlignment { Near, Far, Center };
enum class WordWrapping { Wrap, NoWrap, EmergencyBreak, WholeWord, Character };
enum class TrimmingGranularity { None, Character, Word };

struct Trimming {
    TrimmingGranularity granularity = TrimmingGranularity::None;
    uint32_t delimiter = 0, delimiterCount = 0;
};

// In design units of the face, as DirectWrite reports them.
struct FontMetrics {
    uint16_t designUnitsPerEm = 0;
    uint16_t ascent = 0, descent = 0;
    int16_t lineGap = 0;
    uint16_t capHeight = 0, xHeight = 0;
    int16_t underlinePosition = 0;
    uint16_t underlineThickness = 0;
};

// The paragraph settings shared by formats and layouts.
struct ParagraphSettings {
    TextAlignment textAlignment = TextAlignment::Leading;
    ParagraphAlignment paragraphAlignment = ParagraphAlignment::Near;
    WordWrapping wordWrapping = WordWrapping::Wrap;
    Trimming trimming;
    bool ellipsisSign = false;  // trimming ends with "…"
};

class TextFormat {
public:
    TextFormat(std::u16string_view family, int weight, FontStyle style, float size, std::u16string_view locale = u"");

    HRESULT SetTextAlignment(TextAlignment a);
    HRESULT SetParagraphAlignment(ParagraphAlignment a);
    HRESULT SetWordWrapping(WordWrapping w);
    HRESULT SetTrimming(const Trimming& t, bool ellipsisSign);
    TextAlignment GetTextAlignment() const { return para_.textAlignment; }
    ParagraphAlignment GetParagraphAlignment() const { return para_.paragraphAlignment; }
    WordWrapping GetWordWrapping() const { return para_.wordWrapping; }
    Trimming GetTrimming() const { return para_.trimming; }

    std::u16string GetFontFamilyName() const { return family_; }
    std::u16string GetLocaleName() const { return locale_; }
    float GetFontSize() const { return size_; }
    int GetFontWeight() const { return weight_; }
    FontStyle GetFontStyle() const { return style_; }
    FontMetrics GetFontMetrics() const;

    const ParagraphSettings& paragraph() const { return para_; }
    const ResolvedFont& font() const { return *font_; }
    // Line height of a layout line: ascent + descent + line gap, in pixels.
    float lineHeight() const;

private:
    std::u16string family_, locale_;
    int weight_;
    FontStyle style_;
    float size_;
    ParagraphSettings para_;
    std::shared_ptr<const ResolvedFont> font_;
};

}  // namespace platform::gfx
