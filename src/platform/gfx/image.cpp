/*
 * Wraps a QImage behind a heap-allocated Impl that the other methods use without a null check, so
 * each constructor and move leaves one in place. The address of the QImage is also the key under
 * which a painter is held on it, which is why assignment and destruction release that painter
 * first.
 */
#include "platform/gfx/image.h"

#include <QBuffer>
#include <QImage>

#include "platform/gfx/held_painters.h"

namespace platform::gfx {

struct Image::Impl {
    // Moves hand over the Impl pointer, so this address, and a note held under it, stays valid
    // across them.
    QImage image;
};

namespace {
QImage::Format qtFormat(PixelFormat f) {
    return f == PixelFormat::Rgb32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}
}  // namespace

Image::Image() : impl_(std::make_unique<Impl>()) {}

Image::Image(int width, int height, PixelFormat format) : impl_(std::make_unique<Impl>()) {
    // A zero or negative size leaves a null image. QImage does not clear new memory, hence the
    // fill.
    if (width > 0 && height > 0) {
        impl_->image = QImage(width, height, qtFormat(format));
        impl_->image.fill(format == PixelFormat::Rgb32 ? 0xFF000000u : 0u);
    }
}

Image::Image(const Image& other) : impl_(std::make_unique<Impl>()) {
    impl_->image = other.impl_->image.copy();
}

Image& Image::operator=(const Image& other) {
    if (this != &other) {
        // Ends the painter before the pixels it draws on are replaced.
        ReleaseHeldPainter(&impl_->image);
        impl_->image = other.impl_->image.copy();
    }
    return *this;
}

// The source gets a fresh Impl and so becomes a usable null image.
Image::Image(Image&& other) noexcept : impl_(std::move(other.impl_)) { other.impl_ = std::make_unique<Impl>(); }

Image& Image::operator=(Image&& other) noexcept {
    // Our old pixels, with any painter held on them, pass to other and last as long as it does.
    std::swap(impl_, other.impl_);
    return *this;
}

Image::~Image() {
    if (impl_) ReleaseHeldPainter(&impl_->image);
}

bool Image::isNull() const { return impl_->image.isNull(); }
int Image::width() const { return impl_->image.width(); }
int Image::height() const { return impl_->image.height(); }
PixelFormat Image::format() const {
    // A null image reports Argb32Premultiplied.
    return impl_->image.format() == QImage::Format_RGB32 ? PixelFormat::Rgb32 : PixelFormat::Argb32Premultiplied;
}
int Image::stride() const { return static_cast<int>(impl_->image.bytesPerLine()); }
uint8_t* Image::bits() { return impl_->image.isNull() ? nullptr : impl_->image.bits(); }
const uint8_t* Image::bits() const { return impl_->image.isNull() ? nullptr : impl_->image.constBits(); }

uint32_t Image::pixel(int x, int y) const {
    const QImage& img = impl_->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
    return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
}

void Image::setPixel(int x, int y, uint32_t argb) {
    QImage& img = impl_->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    // Rgb32 pixels keep an alpha of 0xFF: 0x00123456 is stored as 0xFF123456.
    reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = img.format() == QImage::Format_RGB32 ? (argb | 0xFF000000u) : argb;
}

void Image::fill(uint32_t argb) {
    if (!impl_->image.isNull())
        impl_->image.fill(impl_->image.format() == QImage::Format_RGB32 ? (argb | 0xFF000000u) : argb);
}

void Image::resize(int width, int height) {
    // The assignment below swaps, so the temporary leaves with the old Impl and its destructor
    // ends a painter held there.
    const PixelFormat f = isNull() ? PixelFormat::Argb32Premultiplied : format();
    *this = Image(width, height, f);
}

bool Image::savePng(const std::string& path) const {
    return !impl_->image.isNull() && impl_->image.save(QString::fromStdString(path), "PNG");
}

std::optional<Image> Image::loadPng(const std::string& path) {
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path), "PNG")) return std::nullopt;
    Image out;
    out.impl_->image = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

std::optional<Image> Image::decodePng(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    QImage decoded;
    if (!decoded.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) return std::nullopt;
    Image out;
    out.impl_->image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

std::optional<std::string> Image::encodePng() const {
    if (impl_->image.isNull()) return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!impl_->image.save(&buffer, "PNG")) return std::nullopt;
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

void* Image::native() { return &impl_->image; }
const void* Image::native() const { return &impl_->image; }

}  // namespace platform::gfx
