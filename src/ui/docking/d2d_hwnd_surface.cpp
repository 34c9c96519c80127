#include "ui/docking/d2d_hwnd_surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/factory.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace ui::docking {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

gfx::RectF rectF(const pui::RECT& r) {
    return gfx::RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                      static_cast<float>(r.bottom)};
}

gfx::ColorF colorFromRef(pui::COLORREF c) {
    return gfx::ColorF{pui::GetRValue(c) / 255.0f, pui::GetGValue(c) / 255.0f, pui::GetBValue(c) / 255.0f, 1.0f};
}

bool D2DHwndSurface::ensureTarget(pui::HWND window) {
    if (window == nullptr || !pui::IsWindow(window)) return false;
    pui::RECT rc;
    pui::GetClientRect(window, &rc);
    const int w = std::max(1, pui::Width(rc));
    const int h = std::max(1, pui::Height(rc));
    if (target_ && window_ == window) {
        if (image_.width() != w || image_.height() != h) {
            image_.resize(w, h);
            target_ = gfx::DeviceContext::ForImage(image_);  // the context follows the new pixels
        }
        return target_ != nullptr;
    }
    releaseTarget();
    window_ = window;
    image_ = gfx::Image(w, h, gfx::PixelFormat::Rgb32);
    target_ = gfx::DeviceContext::ForImage(image_);
    if (!target_) {
        window_ = nullptr;
        return false;
    }
    target_->SetTextAntialiasMode(gfx::TextAntialiasMode::ClearType);
    return true;
}

void D2DHwndSurface::releaseTarget() {
    target_.reset();
    brushes_.clear();
    window_ = nullptr;
}

gfx::SolidColorBrush* D2DHwndSurface::brush(pui::COLORREF colour) {
    if (!target_) return nullptr;
    if (auto it = brushes_.find(colour); it != brushes_.end()) return it->second.get();
    auto b = target_->CreateSolidColorBrush(colorFromRef(colour));
    if (!b) return nullptr;
    return brushes_.emplace(colour, std::move(b)).first->second.get();
}

gfx::TextFormat* D2DHwndSurface::textFormat(const char16_t* family, float size, bool bold, bool ellipsis) {
    std::u16string fam = family != nullptr ? std::u16string(family) : std::u16string();
    char tail[96];
    std::snprintf(tail, sizeof tail, "|%.1f|%d|%d", static_cast<double>(size), bold ? 1 : 0, ellipsis ? 1 : 0);
    std::u16string key = fam;
    for (const char* c = tail; *c != '\0'; ++c) key += static_cast<char16_t>(*c);
    if (auto it = formats_.find(key); it != formats_.end()) return it->second.get();
    auto f = gfx::Factory::instance().CreateTextFormat(fam.empty() ? u"Microsoft YaHei" : fam, bold ? 700 : 400,
                                                       gfx::FontStyle::Normal, size, u"");
    if (!f) return nullptr;
    f->SetParagraphAlignment(gfx::ParagraphAlignment::Center);
    f->SetWordWrapping(gfx::WordWrapping::NoWrap);
    if (ellipsis) f->SetTrimming(gfx::Trimming{gfx::TrimmingGranularity::Character, 0, 0}, true);
    return formats_.emplace(std::move(key), std::move(f)).first->second.get();
}

void D2DHwndSurface::drawLine(float x1, float y1, float x2, float y2, pui::COLORREF colour, float width) {
    gfx::SolidColorBrush* b = brush(colour);
    if (b == nullptr) return;
    target_->DrawLine(gfx::PointF{x1, y1}, gfx::PointF{x2, y2}, *b, width);
}

bool D2DHwndSurface::endDraw() {
    if (!target_) {
        if (window_ != nullptr) pui::InvalidateRect(window_, nullptr, false);
        return false;
    }
    const gfx::HRESULT hr = target_->EndDraw();
    if (gfx::SUCCEEDED(hr)) return true;
    const pui::HWND w = window_;
    if (hr == gfx::D2DERR_RECREATE_TARGET) releaseTarget();
    if (w != nullptr) pui::InvalidateRect(w, nullptr, false);
    return false;
}

namespace {
// The rectangles of a paint cut to a w × h image; the whole image when the paint names none.
std::vector<pui::RECT> rectsWithin(const std::vector<pui::RECT>& rects, int w, int h) {
    std::vector<pui::RECT> out;
    if (rects.empty()) {
        if (w > 0 && h > 0) out.push_back(pui::RECT{0, 0, w, h});
        return out;
    }
    for (const pui::RECT& r : rects) {
        const pui::RECT c{std::max(0, r.left), std::max(0, r.top), std::min(w, r.right), std::min(h, r.bottom)};
        if (c.left < c.right && c.top < c.bottom) out.push_back(c);
    }
    return out;
}
}  // namespace

void D2DHwndSurface::beginPaint(const pui::PaintScope& paint, bool wholeFrame) {
    wholeFrame_ = wholeFrame;
    paintRects_ = rectsWithin(wholeFrame ? std::vector<pui::RECT>{} : paint.updateRects(), image_.width(), image_.height());
}

void D2DHwndSurface::clear(uint32_t rgb) {
    if (!target_) return;
    const uint32_t colour = 0xFF000000u | (rgb & 0xFFFFFFu);
    if (paintRects_.empty() || (paintRects_.size() == 1 && paintRects_[0].left == 0 && paintRects_[0].top == 0 &&
                                paintRects_[0].right >= image_.width() && paintRects_[0].bottom >= image_.height())) {
        image_.fill(colour);
        return;
    }
    for (const pui::RECT& r : rectsWithin(paintRects_, image_.width(), image_.height())) {
        for (int y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image_.bits() + static_cast<size_t>(y) * image_.stride());
            std::fill(row + r.left, row + r.right, colour);
        }
    }
}

void D2DHwndSurface::present(pui::PaintScope& paint) const {
    if (!paint.valid() || image_.isNull()) return;
    const pui::PaintSurface& s = paint.surface();
    const int w = std::min(s.width, image_.width());
    const int h = std::min(s.height, image_.height());
    const std::vector<pui::RECT> rects = wholeFrame_ ? std::vector<pui::RECT>{} : paint.updateRects();
    for (const pui::RECT& r : rectsWithin(rects, w, h)) {
        for (int y = r.top; y < r.bottom; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(image_.bits() + static_cast<size_t>(y) * image_.stride());
            auto* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(s.bits) + static_cast<size_t>(y) * s.strideBytes);
            for (int x = r.left; x < r.right; ++x) dst[x] = src[x] | 0xFF000000u;  // opaque on the window, in one pass
        }
    }
    if (wholeFrame_) paint.showWhole();
}

}  // namespace ui::docking
