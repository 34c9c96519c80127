#pragma once
// Text layouts (IDWriteTextLayout): a text laid out in a box of a maximum width and height with the
// paragraph settings of its format, ranges with their own colour (drawing effect), weight or
// underline, and trimming with "…". Widths are measured without trailing white space, as DirectWrite
// measures them; lines are ascent + descent + line gap high. The layout is computed on first use
// after a change. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/text_format.h"

namespace platform::gfx {

class SolidColorBrush;

struct TextRange {
    uint32_t startPosition = 0, length = 0;
};

struct TextMetrics {
    float left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
    float layoutWidth = 0, layoutHeight = 0;
    uint32_t maxBidiReorderingDepth = 1;
    uint32_t lineCount = 0;
};

struct OverhangMetrics {
    float left = 0, top = 0, right = 0, bottom = 0;  // how far ink reaches outside the layout box
};

struct LineMetrics {
    uint32_t length = 0, trailingWhitespaceLength = 0, newlineLength = 0;
    float height = 0, baseline = 0;
    bool isTrimmed = false;
};

class TextLayout {
public:
    TextLayout(std::u16string_view text, const TextFormat& format, float maxWidth, float maxHeight);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The brush's colour and opacity at the time of the call colour the range.
    HRESULT SetDrawingEffect(const SolidColorBrush* brush, TextRange range);
    HRESULT SetFontWeight(FontWeight weight, TextRange range);
    HRESULT SetUnderline(bool on, TextRange range);
    HRESULT SetMaxWidth(float w);
    HRESULT SetMaxHeight(float h);
    HRESULT SetTextAlignment(TextAlignment a);
    HRESULT SetParagraphAlignment(ParagraphAlignment a);
    HRESULT SetWordWrapping(WordWrapping w);
    HRESULT SetTrimming(const Trimming& t, bool ellipsisSign);
    float GetMaxWidth() const;
    float GetMaxHeight() const;
    const std::u16string& text() const;
    const TextFormat& format() const;

    TextMetrics GetMetrics() const;
    OverhangMetrics GetOverhangMetrics() const;
    // The box holding every pixel the layout draws (ink and underlines), relative to its origin;
    // empty when it draws nothing.
    RectF InkBounds() const;
    HRESULT GetLineMetrics(LineMetrics* out, uint32_t maxCount, uint32_t* actualCount) const;
    std::vector<std::u16string> shownLines() const;  // the text of each line as drawn (after trimming)

    // Draws the layout with its box's top-left at `origin` on a toolkit painter (a QPainter*).
    void drawOn(void* painter, PointF origin, ColorF defaultColour) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The layout of `text` in `format` in a box of the size, as DeviceContext::DrawText draws it: laid
// out once and kept (with a copy of the format's settings) in the calling thread's cache, so a table
// redrawn with the same texts lays nothing out again. Valid until the cache is cleared or full.
const TextLayout& CachedTextLayout(std::u16string_view text, const TextFormat& format, float maxWidth, float maxHeight);
// Empties the calling thread's cache (a UI-scale change, a rebuilt render context).
void clearTextLayoutCache();
size_t textLayoutCacheSize();

}  // namespace platform::gfx
