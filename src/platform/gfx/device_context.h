#pragma once
// The Direct2D-like render target (ID2D1DeviceContext, HwndRenderTarget, BitmapRenderTarget). It
// draws on a bitmap target (ForBitmap / SetTarget), on an image the caller owns (ForImage), or on the
// painter the window layer has begun on a window's back buffer during WM_PAINT (ForNativePainter).
//
// Drawing happens between BeginDraw and EndDraw; EndDraw never asks for the target to be made again
// unless a test injects that failure. Clips and layers pushed inside a frame must be popped inside it.
// Anti-aliasing is per primitive unless set aliased; text is grey-scale anti-aliased. One unit is one
// pixel. UI thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/dirty_region.h"
#include "platform/gfx/image.h"
#include "platform/gfx/text_format.h"
#include "platform/gfx/text_layout.h"

namespace platform::gfx {

enum class DrawTextOptions { None, Clip };

class DeviceContext {
public:
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    static std::unique_ptr<DeviceContext> ForBitmap(Bitmap& target);
    static std::unique_ptr<DeviceContext> ForImage(Image& target);
    // `painter` is the toolkit painter (a QPainter*) active on a window's back buffer, `width` ×
    // `height` its client area; its state is restored at EndDraw.
    static std::unique_ptr<DeviceContext> ForNativePainter(void* painter, int width, int height);

    // The bitmap drawn on; null means the context's own surface (window, back buffer or image).
    // Changing the target inside a frame ends drawing on the old one and starts on the new one.
    void SetTarget(Bitmap* target);
    Bitmap* GetTarget() const;
    SizeF GetSize() const;
    SizeU GetPixelSize() const;

    void BeginDraw();
    HRESULT EndDraw();
    HRESULT Flush() { return S_OK; }
    // The next EndDraw (of any context) returns `hr` once; for tests of the failure paths.
    static void InjectEndDrawFailure(HRESULT hr);

    void Clear(ColorF c);
    // Clear inside each rectangle of device pixels: their pixels replaced by the colour.
    void ClearRects(const RECT* rects, int n, ColorF c);
    // The device pixels drawn on since the last ResetDrawnBounds: a region holding every pixel a
    // drawing call may have changed, over the current target; the whole target after a call it does not
    // bound (a clear, a layer). Empty when nothing was drawn. DrawnBounds is its bounding rectangle.
    void ResetDrawnBounds();
    const DirtyRegion& DrawnRegion() const;
    RECT DrawnBounds() const;
    void SetTransform(const Matrix3x2F& m);
    Matrix3x2F GetTransform() const;
    void SetAntialiasMode(AntialiasMode m);
    AntialiasMode GetAntialiasMode() const;
    void SetTextAntialiasMode(TextAntialiasMode m);
    TextAntialiasMode GetTextAntialiasMode() const;
    void SetDpi(float, float) {}  // always 96: one unit is one pixel
    void GetDpi(float* x, float* y) const;

    std::shared_ptr<SolidColorBrush> CreateSolidColorBrush(ColorF c, float opacity = 1.0f);
    // `src` holds premultiplied BGRA rows `pitch` bytes apart (null: transparent).
    std::shared_ptr<Bitmap> CreateBitmap(SizeU size, const void* src, uint32_t pitch, const BitmapProperties& props = {});
    std::shared_ptr<SpriteBatch> CreateSpriteBatch();

    void DrawLine(PointF a, PointF b, const SolidColorBrush& brush, float width = 1.0f, const StrokeStyle* style = nullptr);
    void DrawRectangle(const RectF& r, const SolidColorBrush& brush, float width = 1.0f, const StrokeStyle* style = nullptr);
    void FillRectangle(const RectF& r, const SolidColorBrush& brush);
    void DrawRoundedRectangle(const RoundedRectF& r, const SolidColorBrush& brush, float width = 1.0f,
                              const StrokeStyle* style = nullptr);
    void FillRoundedRectangle(const RoundedRectF& r, const SolidColorBrush& brush);
    void DrawEllipse(const EllipseF& e, const SolidColorBrush& brush, float width = 1.0f, const StrokeStyle* style = nullptr);
    void FillEllipse(const EllipseF& e, const SolidColorBrush& brush);
    void DrawGeometry(const PathGeometry& g, const SolidColorBrush& brush, float width = 1.0f,
                      const StrokeStyle* style = nullptr);
    void FillGeometry(const PathGeometry& g, const SolidColorBrush& brush);
    void DrawTextLayout(PointF origin, const TextLayout& layout, const SolidColorBrush& brush,
                        DrawTextOptions options = DrawTextOptions::None);
    void DrawText(std::u16string_view text, const TextFormat& format, const RectF& rect, const SolidColorBrush& brush,
                  DrawTextOptions options = DrawTextOptions::None);
    void DrawBitmap(const Bitmap& bitmap, const RectF& dest, float opacity = 1.0f,
                    BitmapInterpolationMode mode = BitmapInterpolationMode::Linear, const RectF* source = nullptr);
    void DrawImage(const Image& image, const RectF& dest, float opacity = 1.0f,
                   BitmapInterpolationMode mode = BitmapInterpolationMode::Linear);
    // The premultiplied bitmap's pixels of `pixels` (bitmap and target alike) over opaque black, in
    // place of the target's: the pixels a clear to black and a DrawBitmap there give, in one pass.
    void DrawBitmapOverBlack(const Bitmap& bitmap, const RECT& pixels);

    void PushAxisAlignedClip(const RectF& r, AntialiasMode mode);
    void PopAxisAlignedClip();
    // Everything drawn until PopLayer is composed onto what lies below with the layer's opacity,
    // inside its content bounds.
    void PushLayer(const LayerParameters& params);
    void PopLayer();

    // Sprites of `bitmap` tinted by their colours; count 0 means all from `start`.
    void DrawSpriteBatch(const SpriteBatch& batch, uint32_t start, uint32_t count, const Bitmap& bitmap,
                         BitmapInterpolationMode mode = BitmapInterpolationMode::NearestNeighbor);
    // Filled rectangles of their own colours (sprites of one white pixel), aliased.
    void DrawRectSprites(const RectF* rects, const ColorF* colours, int n);
    // Segments (pairs of points) of one brush and width, in one call: the pixels of drawing them one
    // DrawLine each, in order. Marked drawn by their common bounds, or with `markEach` segment by
    // segment (lines lying apart, whose bounds would take in much that they never touch).
    void DrawLinesBatch(const PointF* pairs, int n, const SolidColorBrush& brush, float width = 1.0f, bool markEach = false);

    // Drawing queued elsewhere that must land before anything this context does next: draw(arg) runs
    // once, just before the next call that draws, clears, changes the target, transform, antialiasing,
    // clip or layers, or reads or resets the drawn region, and at EndDraw. Several run in the order
    // they were set, one per arg (setting it again replaces its function in place); the calls they
    // make themselves run none. CancelPendingDrawing(arg) drops arg's unrun.
    void SetPendingDrawing(void (*draw)(void*), void* arg);
    void CancelPendingDrawing(const void* arg);

    struct Impl;  // opaque; defined with the drawing code

private:
    explicit DeviceContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gfx
