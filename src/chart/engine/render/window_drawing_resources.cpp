// The per-window drawing resources of D3DWindowContext: preset brushes, the brush cache, dash
// styles, text formats with their line heights, and the bitmap cache of icons and images.

#include <cmath>
#include <cstring>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/render/window_drawing_resources.h"
#include "core/code_page.h"
#include "platform/gfx/resources.h"
#include "platform/os/debug_output.h"

namespace tillerbay {

namespace gfx = platform::gfx;

namespace {

struct Rgb {
    int r, g, b;
};

// Slots 0 .. 30; slot 0 is transparent.
constexpr Rgb kPresetColours[WindowDrawingResources::kPresetBrushes] = {
    {0, 0, 0},       {255, 50, 50},   {53, 172, 53},   {255, 0, 0},     {0, 0, 0},       {255, 50, 50},
    {53, 172, 53},   {255, 255, 255}, {255, 255, 0},   {128, 128, 128}, {49, 49, 49},    {255, 165, 0},
    {49, 49, 49},    {34, 40, 80},    {34, 40, 80},    {29, 32, 41},    {0, 255, 0},     {211, 211, 211},
    {255, 165, 0},   {102, 153, 255}, {0, 255, 255},   {255, 113, 113}, {56, 152, 72},   {150, 14, 14},
    {18, 109, 33},   {255, 50, 50},   {53, 172, 53},   {35, 41, 77},    {30, 32, 40},    {0, 0, 255},
    {0, 120, 212},
};

// Only the first count values belong to the pattern; the rest of the array is zero filling and is
// never passed on.
struct Dashes {
    float values[4];
    int count;
};
constexpr Dashes kDashes[WindowDrawingResources::kStrokeStyles] = {
    {{3, 2}, 2}, {{8, 4}, 2}, {{1, 1}, 2}, {{4, 2, 1, 2}, 4}, {{2, 4}, 2}, {{4, 2, 1, 2}, 4}, {{4, 2, 1, 2}, 4},
};

// Tried in order, so earlier names are preferred. The second is the Chinese name of the first.
// Calls pass the lengths of these lists as literal numbers, which must change with the lists.
const char16_t* const kDefaultFamilies[] = {u"Microsoft YaHei", u"微软雅黑", u"SimSun", u"Arial", u"Segoe UI"};
const char16_t* const kDecorativeFamilies[] = {u"Gabriola", u"Segoe Script", u"Palatino Linotype"};
const char16_t* const kUiFamilies[] = {u"Segoe UI", u"Tahoma", u"Arial"};

// Null until a provider is installed; createTextFormats then falls back to the user font size.
int (*g_fontStepSize)(int step) = nullptr;

void debugLine(const char* utf8) {
    platform::os::debugOutput(utf8ToAcpString(std::string(utf8) + "\n"));
}

}  // namespace

// Existing formats keep their size; a new provider counts from the next createTextFormats on.
void setUiFontStepSizeProvider(int (*provider)(int step)) { g_fontStepSize = provider; }

void WindowDrawingResources::createDeviceResources() {
    // Without a render target nothing is made, not even the text formats, which come last in this
    // method.
    if (!d2dContext) return;
    auto makePreset = [&](int slot) {
        const Rgb c = kPresetColours[slot];
        // Slot 0 gets alpha 0, which sets it apart from slot 4, the opaque black with the same
        // colour values.
        presetBrushes[static_cast<std::size_t>(slot)] = d2dContext->CreateSolidColorBrush(
            gfx::ColorF{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, slot == 0 ? 0.0f : 1.0f});
    };
    // The loops and the two single calls together fill each of the 31 slots exactly once.
    for (int slot = 0; slot < 19; ++slot) makePreset(slot);
    makePreset(29);
    makePreset(30);
    for (int slot = 19; slot < 29; ++slot) makePreset(slot);

    gfx::StrokeStyleProperties props;
    props.startCap = props.endCap = props.dashCap = gfx::CapStyle::Flat;
    props.lineJoin = gfx::LineJoin::Miter;
    props.miterLimit = 10;
    props.dashStyle = gfx::DashStyle::Custom;
    props.dashOffset = 0;
    for (int i = 0; i < kStrokeStyles; ++i) {
        strokeStyles[static_cast<std::size_t>(i)] =
            gfx::Factory::instance().CreateStrokeStyle(props, kDashes[i].values, kDashes[i].count);
    }
    createTextFormats();
}

void WindowDrawingResources::createTextFormats() {
    const int index = uiFontClassIndex();
    // Stays 0 for a setting outside 0 to 8, which the minimum below turns into 6.
    float s = 0;
    if (index == 8) {
        // Adding a half before truncating rounds to the nearest whole size: 14 at scale 1.25 is
        // 17.5 and becomes 18.
        s = std::trunc(static_cast<float>(uiFontSize()) * currentUiScale() + 0.5f);
    } else if (index >= 0 && index <= 7) {
        s = g_fontStepSize != nullptr ? static_cast<float>(g_fontStepSize(index))
                                      : std::trunc(static_cast<float>(uiFontSize()) * currentUiScale() + 0.5f);
    }
    // An unusable setting still gives readable text.
    if (s < 6) s = 6;
    gfx::Factory* factory = dwriteFactory != nullptr ? dwriteFactory : &gfx::Factory::instance();
    CreateTextFormatWithFallback(factory, s + 6, 700, &titleFormat, kDefaultFamilies, 5);
    CreateTextFormatWithFallback(factory, s + 1, 700, &headingFormat, kDefaultFamilies, 5);
    CreateTextFormatWithFallback(factory, s, 400, &bodyFormat, kDefaultFamilies, 5);
    CreateTextFormatWithFallback(factory, s, 400, &uiFormat, kUiFamilies, 3);
    // At the minimum of 6 this is still 4, so the positive size the helper demands is kept.
    CreateTextFormatWithFallback(factory, s - 2, 400, &smallFormat, kUiFamilies, 3);
    CreateTextFormatWithFallback(factory, s + 3, 700, &decorativeFormat, kDecorativeFamilies, 3);
    // The helper sets no alignment on its system default fallback, so it is set here for all six.
    for (auto* format : {&titleFormat, &headingFormat, &bodyFormat, &uiFormat, &smallFormat, &decorativeFormat}) {
        if (*format) (*format)->SetTextAlignment(gfx::TextAlignment::Leading);
    }
    // The order must match the indices readers of lineHeights use; the decorative format has no
    // entry.
    lineHeights = {measureLineHeight(titleFormat.get()), measureLineHeight(headingFormat.get()),
                   measureLineHeight(bodyFormat.get()), measureLineHeight(uiFormat.get()),
                   measureLineHeight(smallFormat.get())};
}

gfx::HRESULT CreateTextFormatWithFallback(gfx::Factory* factory, float size, int weight,
                                          std::shared_ptr<gfx::TextFormat>* out, const char16_t* const* families,
                                          int count) {
    // The negated test rejects a NaN size as well as zero and negative ones. The caller's old
    // format is left untouched on this path, as the reset comes later.
    if (factory == nullptr || out == nullptr || !(size > 0)) {
        debugLine("错误：无效的参数传入CreateTextFormatWithFallback");
        return gfx::E_INVALIDARG;
    }
    out->reset();
    if (families == nullptr || count < 1) {
        families = kDefaultFamilies;
        count = 5;
    }
    for (int i = 0; i < count; ++i) {
        // A family that is missing, or whose format cannot be created, just passes the turn to the
        // next name.
        if (!factory->FindFamily(families[i])) continue;
        auto format = factory->CreateTextFormat(families[i], weight, gfx::FontStyle::Normal, size);
        if (!format) continue;
        format->SetTextAlignment(gfx::TextAlignment::Leading);
        format->SetParagraphAlignment(gfx::ParagraphAlignment::Near);
        *out = std::move(format);
        return gfx::S_OK;
    }
    // The system default font (the face every unknown name maps to).
    *out = std::make_shared<gfx::TextFormat>(u"", weight, gfx::FontStyle::Normal, size);
    // The fallback also returns S_OK, so only this debug line tells that no listed family was
    // usable.
    debugLine("警告：使用系统默认字体作为回退");
    return gfx::S_OK;
}

std::int32_t measureLineHeight(const gfx::TextFormat* format) {
    if (format == nullptr) return 0;
    const gfx::FontMetrics m = format->GetFontMetrics();
    // Guards the division below.
    if (m.designUnitsPerEm == 0) return 0;
    // Starting in double makes the whole sum and the scaling floating point.
    const double units = static_cast<double>(m.ascent) + m.descent + m.lineGap;
    // Rounds up so that a line is never shorter than its font needs: 2400 units at size 12 with
    // 2048 per em are 14.06, giving 15.
    return static_cast<std::int32_t>(std::ceil(units * format->GetFontSize() / m.designUnitsPerEm));
}

gfx::SolidColorBrush* WindowDrawingResources::getSolidBrush(std::uint32_t colorRef, float opacity) {
    // The top byte holds the opacity, the rest the colour: 0x3232FF at 0.5 (127.5, cut to 127)
    // gives 0x7F3232FF. Opacity has to lie in 0 to 1 for it to fit that byte.
    const std::uint32_t key =
        (static_cast<std::uint32_t>(static_cast<std::int32_t>(opacity * 255.0f)) << 24) | (colorRef & 0xFFFFFFu);
    // Checked before the render target, so cached brushes are still found without one.
    if (auto it = brushCache.find(key); it != brushCache.end()) return it->second.get();
    if (!d2dContext) return nullptr;
    auto brush = d2dContext->CreateSolidColorBrush(gfx::ColorFromRef(colorRef & 0xFFFFFFu, 1.0f), opacity);
    if (!brush) return nullptr;
    gfx::SolidColorBrush* raw = brush.get();
    // The cache owns the brush; the returned pointer is valid until releaseDrawingResources clears
    // the cache. A failed creation is not stored and is tried again on the next call.
    brushCache.emplace(key, std::move(brush));
    return raw;
}

std::shared_ptr<gfx::Bitmap> decodeImageToBitmap(gfx::DeviceContext* context, const std::uint8_t* bytes,
                                                 std::size_t count) {
    // Callers may pass an empty span straight in, as getBitmapByResourceId does for an id without
    // data. The context is only tested for null; the bitmap is built from the decoded image alone.
    if (context == nullptr || bytes == nullptr || count == 0) return nullptr;
    std::optional<gfx::Image> image = gfx::DecodePng(std::span<const std::uint8_t>(bytes, count));
    if (!image) return nullptr;
    return std::make_shared<gfx::Bitmap>(std::move(*image));
}

gfx::Bitmap* WindowDrawingResources::getBitmapByName(std::u16string_view name) {
    const std::u16string key(name);
    if (auto it = bitmapCache.find(key); it != bitmapCache.end()) return it->second.get();
    if (!d2dContext) return nullptr;
    std::string narrow;
    // Keeps the low byte of each character, which is exact for names in ASCII; the cache key keeps
    // the full characters.
    for (const char16_t c : name) narrow.push_back(static_cast<char>(c & 0xFF));
    std::span<const std::uint8_t> bytes = gfx::ResourceNamed(narrow);
    // The named resource takes precedence; the icon table is asked only when it has no data.
    if (bytes.empty()) bytes = chartIconPng(narrow);
    // Failures are not cached, so an unknown name repeats both lookups on each call.
    if (bytes.empty()) return nullptr;
    std::shared_ptr<gfx::Bitmap> bitmap = decodeImageToBitmap(d2dContext.get(), bytes.data(), bytes.size());
    if (!bitmap) return nullptr;
    gfx::Bitmap* raw = bitmap.get();
    bitmapCache[key] = std::move(bitmap);
    return raw;
}

gfx::Bitmap* WindowDrawingResources::getBitmapByResourceId(int id) {
    const std::string digits = "#" + std::to_string(id);
    // Copies the ASCII digits one by one into 16-bit characters. Id 12 is stored as "#12" in the
    // same map as the names, so getBitmapByName finds it under that text once it is loaded.
    const std::u16string key(digits.begin(), digits.end());
    if (auto it = bitmapCache.find(key); it != bitmapCache.end()) return it->second.get();
    if (!d2dContext) return nullptr;
    const std::span<const std::uint8_t> bytes = gfx::ResourcePng(id);
    std::shared_ptr<gfx::Bitmap> bitmap = decodeImageToBitmap(d2dContext.get(), bytes.data(), bytes.size());
    if (!bitmap) return nullptr;
    gfx::Bitmap* raw = bitmap.get();
    bitmapCache[key] = std::move(bitmap);
    return raw;
}

// Pointers handed out by getSolidBrush end here, and the preset brushes, dash styles and text
// formats are null until createDeviceResources runs again. Decoded bitmaps and the line heights
// are kept.
void WindowDrawingResources::releaseDrawingResources() {
    for (auto& brush : presetBrushes) brush.reset();
    brushCache.clear();
    for (auto& style : strokeStyles) style.reset();
    titleFormat.reset();
    headingFormat.reset();
    bodyFormat.reset();
    decorativeFormat.reset();
    uiFormat.reset();
    smallFormat.reset();
}

}  // namespace tillerbay
