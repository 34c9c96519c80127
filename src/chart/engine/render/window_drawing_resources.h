#pragma once
// The device-dependent resources every 2-D drawing routine of the chart engine takes from a window's
// drawing context: its render target (drawing on the window's back buffer), a fixed palette of 31
// preset solid brushes, a cache of solid brushes by colour and opacity, seven dash styles, six text
// formats with the line heights of five, and a cache of decoded bitmaps (pane icons and tool images)
// by name or resource number. D3DWindowContext is one; the line batch and the glyph atlas draw
// through this part of it. Colour references are 0x00BBGGRR (the top byte is ignored). UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/text_format.h"

namespace tillerbay {

class WindowDrawingResources {
public:
    static constexpr int kPresetBrushes = 31;
    static constexpr int kStrokeStyles = 7;

    // The preset brushes and dash styles, then the text formats.
    void createDeviceResources();
    // The six text formats at the UI font size (index 8: the user size at the current scale; 0..7 the
    // font set's step; any other setting, or a size below 6, gives 6) and the five line heights.
    void createTextFormats();
    void releaseDrawingResources();
    // The cached brush of a colour and opacity (quantised to 1/255 in the key only: the first brush of
    // a key keeps its exact opacity); borrowed, or null without a render target.
    platform::gfx::SolidColorBrush* getSolidBrush(std::uint32_t colorRef, float opacity);
    // A raw-data resource of that name, else the icon of that name; cached; null when found nowhere.
    platform::gfx::Bitmap* getBitmapByName(std::u16string_view name);
    // The PNG resource of that id, cached under "#<id>".
    platform::gfx::Bitmap* getBitmapByResourceId(int id);

    std::unique_ptr<platform::gfx::DeviceContext> d2dContext;
    platform::gfx::Factory* d2dFactory = nullptr;
    platform::gfx::Factory* dwriteFactory = nullptr;
    std::array<std::shared_ptr<platform::gfx::SolidColorBrush>, kPresetBrushes> presetBrushes;
    std::map<std::uint32_t, std::shared_ptr<platform::gfx::SolidColorBrush>> brushCache;
    std::map<std::u16string, std::shared_ptr<platform::gfx::Bitmap>> bitmapCache;
    std::array<std::shared_ptr<platform::gfx::StrokeStyle>, kStrokeStyles> strokeStyles;
    std::shared_ptr<platform::gfx::TextFormat> titleFormat, headingFormat, bodyFormat, decorativeFormat, uiFormat,
        smallFormat;
    std::array<std::int32_t, 5> lineHeights{};  // title, heading, body, ui, small

protected:
    WindowDrawingResources() = default;
    ~WindowDrawingResources() = default;
};

// Creates a format of the first family of `families` that is installed (the five default families
// when none are given), else of the system default font; E_INVALIDARG without a factory, an out
// pointer or a positive size.
platform::gfx::HRESULT CreateTextFormatWithFallback(platform::gfx::Factory* factory, float size, int weight,
                                                    std::shared_ptr<platform::gfx::TextFormat>* out,
                                                    const char16_t* const* families, int count);
// ceil((ascent + descent + line gap) x size / design units per em); 0 for no format.
std::int32_t measureLineHeight(const platform::gfx::TextFormat* format);
// A bitmap of the PNG bytes for a context, or null.
std::shared_ptr<platform::gfx::Bitmap> decodeImageToBitmap(platform::gfx::DeviceContext* context,
                                                           const std::uint8_t* bytes, std::size_t count);

// The base text size of a UI font step 0..7 (the current UI scale's font set); installed by the
// metrics code, else the user font size at the current scale.
void setUiFontStepSizeProvider(int (*provider)(int step));

// The names of the embedded chart icons, in table order (by name), and the PNG bytes of one.
const char* const* chartIconNames(int* count);
std::span<const std::uint8_t> chartIconPng(std::string_view name);

}  // namespace tillerbay
