#pragma once
// Fonts: the mapping of the Windows faces the drawing code names to the faces installed here, and a
// resolved font (family, pixel size, weight, style) with its metrics, shared by the device-context
// text calls and the text formats of the render target.
//
// Mapping: 微软雅黑 / Microsoft YaHei / SimSun / 宋体 / SimHei / 黑体 → WenQuanYi Micro Hei (then Noto
// Sans CJK SC); Segoe UI / Tahoma / Arial / MS Shell Dlg → DejaVu Sans; Consolas / Courier New /
// Lucida Console → DejaVu Sans Mono; Times New Roman / Georgia / Gabriola → DejaVu Serif. Every Latin face
// falls back to the CJK face for Chinese characters, so what a text looks like never depends on
// which other fonts a machine has. Glyphs are rendered unhinted and without sub-pixel colour.
// Resolving needs the GUI application object (gui_instance.h); UI thread only.

#include <memory>
#include <string>
#include <string_view>

namespace platform::gfx {

// The installed family for a face name (case-insensitive); an unknown face maps to the CJK face.
std::u16string MapFaceName(std::u16string_view face);

// True for the mapped Windows faces and for families installed on the machine.
bool IsKnownFamily(std::u16string_view face);

struct FontDesc {
    std::u16string face = u"Microsoft YaHei";  // as the caller names it; mapped when resolved
    int pixelSize = 12;                       // em height in pixels
    int weight = 400;                         // 100 … 900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

struct FontMetricsPx {
    int ascent = 0, descent = 0, height = 0;  // height = ascent + descent (the GDI cell height)
    int internalLeading = 0, externalLeading = 0;
    int averageCharWidth = 0, maxCharWidth = 0;
    float ascentF = 0, descentF = 0, lineGapF = 0;  // unrounded, for text formats
};

class ResolvedFont {
public:
    explicit ResolvedFont(const FontDesc& desc);
    ~ResolvedFont();
    ResolvedFont(const ResolvedFont&) = delete;
    ResolvedFont& operator=(const ResolvedFont&) = delete;

    const FontDesc& desc() const { return desc_; }
    std::u16string family() const;        // the first family of the mapping
    std::u16string actualFamily() const;  // the family the toolkit matched it to
    const FontMetricsPx& metrics() const { return metrics_; }
    float advance(std::u16string_view text) const;  // horizontal advance of a run, in pixels
    // The same, unrounded, remembered per text (a table redrawn with the same texts measures nothing
    // again; the memory is emptied when it holds 4,096 texts).
    double measure(std::u16string_view text) const;

    const void* native() const;  // the toolkit font (a QFont*), for this layer's drawing code

private:
    struct Impl;
    FontDesc desc_;
    std::unique_ptr<Impl> impl_;
    FontMetricsPx metrics_;
};

// Em pixel size for a LOGFONT height: < 0 is the em height itself, > 0 a cell height (ascent +
// descent), 0 the default of 12 pixels.
int EmPixelsForLogHeight(std::u16string_view face, int logHeight, int weight, bool italic);

}  // namespace platform::gfx
