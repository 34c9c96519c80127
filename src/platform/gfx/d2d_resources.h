#pragma once
// The resources of the Direct2D-like render target: solid brushes, stroke styles, path geometries
// with their sinks, bitmaps and sprite batches. Brushes and bitmaps belong to the device context that
// made them but may be used on any context of the UI thread; stroke styles and geometries come from
// the process-wide factory and never change once closed.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

class SolidColorBrush {
public:
    explicit SolidColorBrush(ColorF c, float opacity = 1.0f) : color_(c), opacity_(opacity) {}
    void SetColor(ColorF c) { color_ = c; }
    ColorF GetColor() const { return color_; }
    void SetOpacity(float o) { opacity_ = o; }
    float GetOpacity() const { return opacity_; }

private:
    ColorF color_;
    float opacity_;
};

class StrokeStyle {
public:
    StrokeStyle(const StrokeStyleProperties& p, const float* dashes, int n);
    const StrokeStyleProperties& properties() const { return props_; }
    const std::vector<float>& dashes() const { return dashes_; }  // in multiples of the stroke width
    DashStyle GetDashStyle() const { return props_.dashStyle; }
    uint32_t GetDashesCount() const { return static_cast<uint32_t>(dashes_.size()); }

private:
    StrokeStyleProperties props_;
    std::vector<float> dashes_;
};

class PathGeometry;

// Records the figures of a path geometry; Close makes the geometry usable and the sink dead.
class GeometrySink {
public:
    void SetFillMode(FillMode mode);
    void BeginFigure(PointF start, FigureBegin begin);
    void AddLine(PointF p);
    void AddLines(const PointF* pts, int n);
    void AddBezier(const BezierSegment& b);
    void AddQuadraticBezier(const QuadraticBezierSegment& q);
    void AddArc(const ArcSegment& arc);
    void EndFigure(FigureEnd end);
    HRESULT Close();  // E_FAIL when a figure is still open or the sink was closed before

private:
    friend class PathGeometry;
    explicit GeometrySink(PathGeometry* g) : geometry_(g) {}
    PathGeometry* geometry_;
    bool inFigure_ = false;
    bool closed_ = false;
    PointF current_{};
};

class PathGeometry {
public:
    PathGeometry();
    ~PathGeometry();
    PathGeometry(const PathGeometry&) = delete;
    PathGeometry& operator=(const PathGeometry&) = delete;

    GeometrySink* Open();  // null when opened before
    bool IsClosed() const { return closed_; }
    RectF GetBounds() const;
    bool FillContainsPoint(PointF p) const;
    uint32_t GetFigureCount() const { return figures_; }

    // The filled part (hollow figures left out) and the stroked part, as toolkit paths (QPainterPath*),
    // for this layer's drawing code.
    const void* nativeFill() const;
    const void* nativeStroke() const;

private:
    friend class GeometrySink;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<GeometrySink> sink_;
    bool closed_ = false;
    uint32_t figures_ = 0;
};

// A premultiplied BGRA bitmap; with the target property it can be drawn into (SetTarget).
class Bitmap {
public:
    Bitmap(SizeU size, const BitmapProperties& props);
    explicit Bitmap(Image image, const BitmapProperties& props = {});
    SizeU GetPixelSize() const;
    SizeF GetSize() const;
    bool IsTarget() const { return props_.target; }
    HRESULT CopyFromMemory(const RectU* dst, const void* src, uint32_t pitch);
    Image& image() { return image_; }
    const Image& image() const { return image_; }

private:
    Image image_;
    BitmapProperties props_;
};

// Sprites: destination rectangles cut from one bitmap, each tinted by its colour (ID2D1SpriteBatch).
class SpriteBatch {
public:
    struct Sprite {
        RectF dest;
        RectU source;
        ColorF color;
        Matrix3x2F transform;
    };
    // Strides are in bytes; a stride of 0 repeats the first element; null sources mean the whole
    // bitmap, null colours white, null transforms the identity.
    HRESULT AddSprites(uint32_t count, const RectF* dest, const RectU* source = nullptr, const ColorF* colors = nullptr,
                       const Matrix3x2F* transforms = nullptr, uint32_t destStride = sizeof(RectF),
                       uint32_t sourceStride = sizeof(RectU), uint32_t colorStride = sizeof(ColorF),
                       uint32_t transformStride = sizeof(Matrix3x2F));
    void Clear() { sprites_.clear(); }
    uint32_t GetSpriteCount() const { return static_cast<uint32_t>(sprites_.size()); }
    const std::vector<Sprite>& sprites() const { return sprites_; }

private:
    std::vector<Sprite> sprites_;
};

}  // namespace platform::gfx
