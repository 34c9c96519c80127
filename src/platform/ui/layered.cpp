#include "platform/ui/layered.h"

#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/host.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

using namespace detail;

bool SetLayeredWindowAttributes(HWND h, COLORREF key, uint8_t alpha, DWORD lwa) {
    WindowRecord* rec = lookup(h);
    if (!rec || !(rec->exStyle & WS_EX_LAYERED)) return false;
    rec->colorKey = key;
    rec->alpha = alpha;
    rec->layeredFlags = lwa & (LWA_COLORKEY | LWA_ALPHA);
    rec->perPixelAlpha = false;
    applyFlags(*rec);
    updateHost(*rec, nullptr, true);
    return true;
}

bool GetLayeredWindowAttributes(HWND h, COLORREF* key, uint8_t* alpha, DWORD* lwa) {
    WindowRecord* rec = lookup(h);
    if (!rec || !(rec->exStyle & WS_EX_LAYERED)) return false;
    if (key) *key = rec->colorKey;
    if (alpha) *alpha = rec->alpha;
    if (lwa) *lwa = rec->layeredFlags;
    return true;
}

bool UpdateLayeredWindow(HWND h, const POINT* dst, const SIZE* size, const gfx::Image& src, uint8_t constAlpha) {
    WindowRecord* rec = lookup(h);
    if (!rec || !(rec->exStyle & WS_EX_LAYERED) || src.isNull()) return false;
    const int cx = size ? size->cx : src.width();
    const int cy = size ? size->cy : src.height();
    if (cx <= 0 || cy <= 0 || cx > src.width() || cy > src.height()) return false;
    const POINT at = dst ? *dst : POINT{rec->rect.left, rec->rect.top};
    if (at.x != rec->rect.left || at.y != rec->rect.top || cx != Width(rec->rect) || cy != Height(rec->rect)) {
        SetWindowPos(h, nullptr, at.x, at.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!(rec = lookup(h))) return false;
    }
    rec->alpha = constAlpha;
    rec->layeredFlags = constAlpha == 255 ? 0 : LWA_ALPHA;
    if (src.format() == gfx::PixelFormat::Argb32Premultiplied) {
        setLayeredContent(*rec, src.bits(), cx, cy, src.stride());
    } else {
        gfx::Image copy(src.width(), src.height(), gfx::PixelFormat::Argb32Premultiplied);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) copy.setPixel(x, y, src.pixel(x, y) | 0xFF000000u);
        setLayeredContent(*rec, copy.bits(), cx, cy, copy.stride());
    }
    applyFlags(*rec);
    return true;
}

HRESULT DwmSetWindowAttribute(HWND h, DWORD attr, const void* value, DWORD size) {
    WindowRecord* rec = lookup(h);
    if (!rec) return E_INVALIDARG;
    if (attr == DWMWA_CLOAK) {
        if (!value || size < sizeof(BOOL)) return E_INVALIDARG;
        rec->cloaked = *static_cast<const BOOL*>(value) != 0;
        applyFlags(*rec);
        return S_OK;
    }
    return S_OK;
}

bool IsWindowCloaked(HWND h) {
    WindowRecord* rec = lookup(h);
    return rec && rec->cloaked;
}

}  // namespace platform::ui
