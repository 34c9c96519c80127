/*
 * Paints a docking window through a GDI back buffer or a Direct2D surface, and traces size changes
 * and failed EndDraw calls. OnPaint draws nothing while the window is closing or its frame is
 * being dragged; otherwise it chooses one of the two paths. The Direct2D path may collect the
 * content in a layer bitmap first, and it presents the frame unless the final EndDraw failed or
 * presenting was suppressed. A lost device is only marked during a paint; the next Direct2D paint
 * rebuilds the surface before it draws. The failure log keeps one state for all windows.
 */
#include "ui/docking/pane_painting.h"

#include <cstdio>

#include "core/china_time.h"
#include "core/trace_print.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/text_layout.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {
bool sameRect(const pui::RECT& a, const pui::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
int32_t g_lastFailure = 0;
// Zero means that no failure is on record, so the next one is printed whatever its code.
uint64_t g_repeat = 0;
}  // namespace

const char* jitterTimestamp() {
    // Each call overwrites the same buffer, so the text must be used before the next call and two
    // results cannot stand in one trace line.
    static char buffer[32];
    LocalTimeOfDay t{};
    getLocalTimeOfDay(&t);
    // The second modulo keeps the value in 0..86399 for a negative sum too: -1 becomes 86399,
    // printed as 23:59:59. A value of 45296 prints as 12:34:56.
    const int64_t day = ((t.seconds + kChinaZoneOffset) % 86400 + 86400) % 86400;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", static_cast<int>(day / 3600),
                  static_cast<int>(day / 60 % 60), static_cast<int>(day % 60), static_cast<int>(t.microseconds / 1000));
    return buffer;
}

void logEndDrawFailure(const char* className, const char* path, int32_t hr) {
    if (hr == g_lastFailure && g_repeat != 0) {
        const uint64_t before = g_repeat++;
        // The same code in a row is printed the first time and then once in 64: the lines show
        // repeat=1, 65, 129. A different code starts again at 1.
        if (before % 64 != 0) return;
    } else {
        g_lastFailure = hr;
        g_repeat = 1;
    }
    TracePrint("[JITTER-ENDDRAW] %s %s path=%s hr=0x%08X repeat=%llu\n", jitterTimestamp(), className, path,
               static_cast<unsigned>(hr), static_cast<unsigned long long>(g_repeat));
}

void resetEndDrawFailureLog() {
    g_lastFailure = 0;
    g_repeat = 0;
}

void CDockingWndZRBase::OnPaint() {
    const FloatingFrameLookup& l = floatingFrameLookup();
    pui::HWND frame = l.frameOf ? l.frameOf(this) : nullptr;
    if (closing() || (frame != nullptr && l.dragging && l.dragging(frame))) {
        // Opening the paint scope without drawing validates the update region; left invalid, it
        // would make Windows send WM_PAINT again and again.
        pui::PaintScope validate(hwnd());
        return;
    }
    pui::PaintScope paint(hwnd());
    pui::RECT client, window;
    pui::GetClientRect(hwnd(), &client);
    pui::GetWindowRect(hwnd(), &window);
    if (!sameRect(client, lastClient_) || !sameRect(window, lastWindow_)) {
        // In the trace, -1 stands for a window without a Direct2D surface.
        const int swapW = render_ ? render_->image().width() : -1;
        const int swapH = render_ ? render_->image().height() : -1;
        TracePrint("[JITTER] %s %s cli %dx%d -> %dx%d | win (%d,%d %dx%d) -> (%d,%d %dx%d) | swap %dx%d dpi %.2f/%.2f\n",
                   jitterTimestamp(), className(), pui::Width(lastClient_), pui::Height(lastClient_), pui::Width(client),
                   pui::Height(client), lastWindow_.left, lastWindow_.top, pui::Width(lastWindow_),
                   pui::Height(lastWindow_), window.left, window.top, pui::Width(window), pui::Height(window), swapW,
                   swapH, render_ ? 96.0 : -1.0, static_cast<double>(dpiScale_));
        lastClient_ = client;
        lastWindow_ = window;
    }
    if (paintsWithDirect2D())
        paintDirect2DPath(paint, client);
    else
        paintGdiPath(paint, client);
}

void CDockingWndZRBase::paintGdiPath(pui::PaintScope& paint, const pui::RECT& client) {
    if (!offscreenDc_ || !sameRect(client, offscreenRect_)) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one is
        // put back before the reset.
        if (offscreenDc_ && offscreenOldBitmap_) offscreenDc_->SelectObject(offscreenOldBitmap_);
        offscreenBitmap_.reset();
        offscreenOldBitmap_.reset();
        offscreenDc_ = gfx::DC::CreateCompatibleDC(&paint.dc());
        if (offscreenDc_) {
            offscreenBitmap_ = gfx::CreateCompatibleBitmap(paint.dc(), pui::Width(client), pui::Height(client));
            if (offscreenBitmap_)
                offscreenOldBitmap_ = offscreenDc_->SelectObject(offscreenBitmap_);
            else
                offscreenDc_.reset();
        }
        offscreenRect_ = client;
    }
    // A failed bitmap also drops the DC, so the next paint tries again even though the size has
    // not changed.
    if (!offscreenDc_) return;
    // A frame shows only what it drew: the last frame's header texts (an account's longer name, a
    // button since gone) do not show through.
    offscreenDc_->FillRect(pui::RECT{0, 0, pui::Width(client), pui::Height(client)}, getThemeSolidBrush(0x000000));
    paintGdi(*offscreenDc_, client);
    // The header bar is drawn after the content and so lies on top; the window sees only the
    // finished picture, copied in one step.
    if (headerBarShown_ && headerBar_) headerBar_->paintGdi(*offscreenDc_, client);
    paint.dc().BitBlt(0, 0, pui::Width(client), pui::Height(client), *offscreenDc_, 0, 0, gfx::SRCCOPY);
    paintedOnce_ = true;
}

void CDockingWndZRBase::rebuildRenderContext() {
    // While this is set, a nested Direct2D paint returns early and does not touch the half-built
    // surface.
    rebuilding_ = true;
    // The layer is a bitmap of the old device and cannot be drawn with the new one; the next paint
    // that needs it creates it again.
    layer_.reset();
    render_ = std::make_unique<D2DHwndSurface>();
    if (!render_->ensureTarget(hwnd())) render_.reset();
    gfx::clearTextLayoutCache();
    rebuilding_ = false;
    deviceLost_ = false;
    onRenderDeviceRebuilt();
    TracePrint("[JITTER-ENDDRAW] %s device-lost \xD6\xD8\xBD\xA8\xCD\xEA\xB3\xC9\n", className());
    pui::RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    // Posted, not sent, so the size handling runs after the current paint, although the window's
    // size has not changed.
    pui::PostMessage(hwnd(), pui::WM_SIZE, pui::SIZE_RESTORED, pui::MAKELPARAM(pui::Width(rc), pui::Height(rc)));
}

void CDockingWndZRBase::paintDirect2DPath(pui::PaintScope& paint, const pui::RECT& client) {
    if (deviceLost_ && !rebuilding_) rebuildRenderContext();
    if (!render_ || rebuilding_ || !render_->ensureTarget(hwnd())) return;
    gfx::DeviceContext* ctx = render_->target();
    if (ctx == nullptr) return;
    // Reset for each frame before any drawing call, so a suppression set during this paint holds
    // for this frame only.
    presentSuppressed = false;
    render_->beginPaint(paint, !drawsOnlyItsUpdateRegion());
    render_->clear(0x000000);  // a frame shows only what it drew
    // The drawing method runs twice a frame: with true here, before this function's first
    // BeginDraw, and with false below for the content.
    paintDirect2D(*render_, client, true);
    const char* failedPath = nullptr;
    int32_t failure = 0;
    auto end = [&](const char* path) {
        const int32_t hr = ctx->EndDraw();
        if (hr < 0) {
            // Only recorded here; the check after the branches logs it and decides about
            // presenting.
            failedPath = path;
            failure = hr;
        }
        return hr;
    };
    if (usesLayeredToolbar()) {
        // In this branch the content is drawn outside the BeginDraw/EndDraw pair, which covers the
        // header bar alone.
        paintDirect2D(*render_, client, false);
        if (headerBarShown_ && headerBar_) {
            ctx->BeginDraw();
            headerBar_->render(*render_, client);
            end("layered-toolbar");
        }
    } else if (usesPersistentLayer()) {
        const gfx::SizeU size = ctx->GetPixelSize();
        // The layer is reused only at the exact pixel size of the target: going from 800x600 to
        // 801x600 drops it and creates a new one.
        if (layer_ && (layer_->image().width() != static_cast<int>(size.width) ||
                       layer_->image().height() != static_cast<int>(size.height)))
            layer_.reset();
        if (!layer_) layer_ = ctx->CreateBitmap(size, nullptr, 0);
        if (layer_) {
            ctx->SetTarget(layer_.get());
            ctx->BeginDraw();
            // Cleared to full transparency, so that what the first paintDirect2D call drew shows
            // through where the layer stays empty.
            ctx->Clear(gfx::ColorF{0, 0, 0, 0});
            paintDirect2D(*render_, client, false);
            if (headerBarShown_ && headerBar_) headerBar_->render(*render_, client);
            const int32_t hr = ctx->EndDraw();
            // This failure does not go through end(), so the compose step still runs and its own
            // result decides whether the frame is presented.
            if (hr < 0) {
                logEndDrawFailure(className(), "persist-layer", hr);
                if (hr == gfx::D2DERR_RECREATE_TARGET) deviceLost_ = true;
                setDirty();
            }
            ctx->SetTarget(nullptr);
            ctx->BeginDraw();
            ctx->DrawBitmap(*layer_, gfx::RectF{0, 0, float(size.width), float(size.height)}, 1.0f,
                            gfx::BitmapInterpolationMode::Linear);
            end("persist-compose");
        } else {
            // When no layer could be created the content is drawn directly, and the next paint
            // tries the layer again.
            ctx->BeginDraw();
            paintDirect2D(*render_, client, false);
            if (headerBarShown_ && headerBar_) headerBar_->render(*render_, client);
            end("plain");
        }
    } else {
        ctx->BeginDraw();
        paintDirect2D(*render_, client, false);
        if (headerBarShown_ && headerBar_) headerBar_->render(*render_, client);
        end("plain");
    }
    if (failedPath != nullptr) {
        logEndDrawFailure(className(), failedPath, failure);
        // The context is still in use here, so the device is only marked as lost. The return
        // leaves paintedOnce_ as it was, since this frame never reached the window.
        if (failure == gfx::D2DERR_RECREATE_TARGET) deviceLost_ = true;
        return;
    }
    if (!presentSuppressed) {
        render_->present(paint);
        paintedOnce_ = true;
    }
}

}  // namespace ui::docking
