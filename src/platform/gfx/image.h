#pragma once
// A 32-bit pixel image owned by the caller: the surface of memory bitmaps, DIB sections, render-target
// bitmaps and the 3-D back buffer. Pixels are top-down rows of 32-bit values 0xAARRGGBB in memory
// (bytes B, G, R, A). Rgb32 ignores alpha (always opaque); Argb32Premultiplied holds premultiplied
// alpha. Not thread-safe; one image may be painted on one thread while others paint other images.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::gfx {

enum class PixelFormat { Rgb32, Argb32Premultiplied };

class Image {
public:
    Image();  // null image
    Image(int width, int height, PixelFormat format);  // filled with 0 (transparent, or black for Rgb32)
    Image(const Image& other);  // deep copy
    Image& operator=(const Image& other);
    Image(Image&&) noexcept;
    Image& operator=(Image&&) noexcept;
    ~Image();

    bool isNull() const;
    int width() const;
    int height() const;
    PixelFormat format() const;
    int stride() const;  // bytes per row
    uint8_t* bits();
    const uint8_t* bits() const;
    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB; 0 outside
    void setPixel(int x, int y, uint32_t argb);
    void fill(uint32_t argb);
    void resize(int width, int height);  // contents are lost

    bool savePng(const std::string& path) const;
    static std::optional<Image> loadPng(const std::string& path);
    static std::optional<Image> decodePng(std::span<const uint8_t> bytes);  // premultiplied ARGB
    std::optional<std::string> encodePng() const;

    // The toolkit image behind this one (a QImage*), for the drawing code of this layer and the window
    // layer's presenting code only.
    void* native();
    const void* native() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gfx
