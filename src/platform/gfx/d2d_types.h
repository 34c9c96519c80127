#pragma once
// The value types of the Direct2D-like render target: colours, points, sizes, rectangles, ellipses,
// the 3×2 transform, and the enums of strokes, figures, arcs, bitmaps and text. One unit is one pixel
// (the render target's DPI is always 96). Angles are degrees, positive turning clockwise on screen.

#include <cstdint>

#include "platform/gfx/win_types.h"

namespace platform::gfx {

struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const ColorF&, const ColorF&) = default;
};
// A COLORREF (0x00BBGGRR) as a colour; components divided by 255.
inline ColorF ColorFromRef(COLORREF c, float alpha = 1.0f) {
    return ColorF{GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha};
}

struct PointF {
    float x = 0, y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};
struct SizeF {
    float width = 0, height = 0;
    friend bool operator==(const SizeF&, const SizeF&) = default;
};
struct SizeU {
    uint32_t width = 0, height = 0;
    friend bool operator==(const SizeU&, const SizeU&) = default;
};
struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RectF&, const RectF&) = default;
};
struct RectU {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct RoundedRectF {
    RectF rect;
    float radiusX = 0, radiusY = 0;
};
struct EllipseF {
    PointF point;  // centre
    float radiusX = 0, radiusY = 0;
};

// Row-vector convention: (x, y) × M = (x·m11 + y·m21 + dx, x·m12 + y·m22 + dy).
struct Matrix3x2F {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    static Matrix3x2F Identity() { return {}; }
    static Matrix3x2F Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix3x2F Scale(float sx, float sy, PointF centre = {});
    static Matrix3x2F Rotation(float degrees, PointF centre = {});
    Matrix3x2F operator*(const Matrix3x2F& o) const;  // this first, then o
    PointF TransformPoint(PointF p) const;
    bool IsIdentity() const { return *this == Matrix3x2F{}; }
    friend bool operator==(const Matrix3x2F&, const Matrix3x2F&) = default;
};

enum class AntialiasMode { PerPrimitive, Aliased };
enum class TextAntialiasMode { Default, ClearType, Grayscale, Aliased };
enum class FigureBegin { Filled, Hollow };
enum class FigureEnd { Open, Closed };
enum class FillMode { Alternate, Winding };
enum class SweepDirection { CounterClockwise, Clockwise };
enum class ArcSize { Small, Large };
enum class CapStyle { Flat, Square, Round, Triangle };
enum class LineJoin { Miter, Bevel, Round, MiterOrBevel };
enum class DashStyle { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class BitmapInterpolationMode { NearestNeighbor, Linear };

struct ArcSegment {
    PointF point;  // end point
    SizeF size;    // radii
    float rotationAngle = 0;
    SweepDirection sweepDirection = SweepDirection::Clockwise;
    ArcSize arcSize = ArcSize::Small;
};
struct BezierSegment {
    PointF point1, point2, point3;
};
struct QuadraticBezierSegment {
    PointF point1, point2;
};

struct StrokeStyleProperties {
    CapStyle startCap = CapStyle::Flat, endCap = CapStyle::Flat, dashCap = CapStyle::Flat;
    LineJoin lineJoin = LineJoin::Miter;
    float miterLimit = 10.0f;
    DashStyle dashStyle = DashStyle::Solid;
    float dashOffset = 0;
};

struct BitmapProperties {
    bool target = false;  // the bitmap may be a render target (SetTarget)
};

struct LayerParameters {
    RectF contentBounds{-1e30f, -1e30f, 1e30f, 1e30f};  // infinite by default
    float opacity = 1.0f;
    AntialiasMode maskAntialiasMode = AntialiasMode::PerPrimitive;
};

}  // namespace platform::gfx
