/*
 * Builds the resources that drawing code reads later: dash lists, recorded outlines, pixel bitmaps
 * and lists of sprites. A geometry is opened once, which gives a sink; the sink turns figures into
 * two parallel toolkit paths, one holding the filled figures and one holding them all, until Close
 * ends recording. Segment calls outside a begun figure are ignored, and the sink tracks the
 * current point because an arc is given by its end point alone. Bitmaps and sprite batches take
 * caller memory row by row or element by element, with strides in bytes.
 */
#include "platform/gfx/d2d_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainterPath>

namespace platform::gfx {

// ---- stroke styles -------------------------------------------------------------------------------

StrokeStyle::StrokeStyle(const StrokeStyleProperties& p, const float* dashes, int n) : props_(p) {
    // Dashes are kept for the Custom style alone; with another style, a null pointer or a count of
    // zero the list stays empty.
    if (p.dashStyle == DashStyle::Custom && dashes != nullptr && n > 0) dashes_.assign(dashes, dashes + n);
}

// ---- path geometries -----------------------------------------------------------------------------

struct PathGeometry::Impl {
    // Two paths are kept because a hollow figure must be outlined but must not be filled or hit by
    // FillContainsPoint.
    QPainterPath fill;    // filled figures
    QPainterPath stroke;  // every figure
    bool figureFilled = true;
};

PathGeometry::PathGeometry() : impl_(std::make_unique<Impl>()) {}
PathGeometry::~PathGeometry() = default;

GeometrySink* PathGeometry::Open() {
    // The sink is kept after Close, so a geometry can be recorded once: a second Open gives null
    // even when the first recording has ended. The geometry owns the sink, and callers must not
    // delete it.
    if (sink_) return nullptr;
    sink_.reset(new GeometrySink(this));
    return sink_.get();
}

RectF PathGeometry::GetBounds() const {
    // Taken from the path with all figures, so hollow ones count too. The width of a pen is not
    // included.
    const QRectF b = impl_->stroke.boundingRect();
    return RectF{static_cast<float>(b.left()), static_cast<float>(b.top()), static_cast<float>(b.right()),
                 static_cast<float>(b.bottom())};
}

bool PathGeometry::FillContainsPoint(PointF p) const { return impl_->fill.contains(QPointF(p.x, p.y)); }

const void* PathGeometry::nativeFill() const { return &impl_->fill; }
const void* PathGeometry::nativeStroke() const { return &impl_->stroke; }

namespace {

using Pt = QPointF;

// An endpoint arc as cubic Béziers (the centre parameterisation of an SVG elliptical arc), appended to
// both paths.
void appendArc(QPainterPath& a, QPainterPath& b, PointF from, const ArcSegment& arc) {
    const double x1 = from.x, y1 = from.y, x2 = arc.point.x, y2 = arc.point.y;
    double rx = std::fabs(arc.size.width), ry = std::fabs(arc.size.height);
    // With equal end points the ellipse is not determined, so nothing is added.
    if ((x1 == x2 && y1 == y2)) return;
    // A radius of zero flattens the arc to a straight line, which also avoids the divisions by the
    // radii below.
    if (rx == 0 || ry == 0) {
        a.lineTo(x2, y2);
        b.lineTo(x2, y2);
        return;
    }
    const double phi = arc.rotationAngle * M_PI / 180.0, cphi = std::cos(phi), sphi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin. The
    // centre is found in this frame and turned back afterwards.
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    const double x1p = cphi * hx + sphi * hy, y1p = -sphi * hx + cphi * hy;
    // Above 1 the radii are too short to reach both ends, and both grow by the same factor until
    // they just do. From (0, 0) to (10, 0) with radii 2.5, lambda is 25 / 6.25 = 4, so the radii
    // become 5 and the centre falls on the midpoint.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const bool large = arc.arcSize == ArcSize::Large, sweep = arc.sweepDirection == SweepDirection::Clockwise;
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // Rounding can push the quotient slightly below zero when the radii only just reach; the clamp
    // keeps the square root from giving NaN.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses pass through both ends, with centres on opposite sides of the chord. The sign
    // picks the one that matches the wanted size and direction.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2, cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
    const double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // atan2 gives the shorter way round, between -π and π. A full turn is added or taken off where
    // its sign disagrees with the sweep: a quarter turn of +90° that must run counter-clockwise
    // becomes -270°.
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    if (sweep && dt < 0) dt += 2 * M_PI;
    // One cubic covers at most a quarter turn, so 180° takes two and 270° three. The small
    // subtraction stops a rounding excess from adding a needless extra piece.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (M_PI / 2) - 1e-9)));
    // The handle length that makes a cubic follow an arc of this step, about 0.5523 of the radius
    // for 90°. It carries the sign of the step, so the handles point the right way in both
    // directions.
    const double step = dt / segments, k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Pt(cx + cphi * ex - sphi * ey, cy + sphi * ex + cphi * ey);
    };
    auto tangent = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Pt(cphi * ex - sphi * ey, sphi * ex + cphi * ey);
    };
    for (int i = 0; i < segments; ++i) {
        const double ta = t1 + step * i, tb = ta + step;
        // The last piece ends on the exact point asked for, not on the computed one, so the next
        // segment joins without a gap.
        const Pt p0 = point(ta), p3 = i + 1 == segments ? Pt(x2, y2) : point(tb);
        const Pt c1 = p0 + k * tangent(ta), c2 = p3 - k * tangent(tb);
        a.cubicTo(c1, c2, p3);
        b.cubicTo(c1, c2, p3);
    }
}

}  // namespace

void GeometrySink::SetFillMode(FillMode mode) {
    // The rule goes to both paths, and it applies to the whole geometry, not to the figure in
    // progress.
    const Qt::FillRule rule = mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
    geometry_->impl_->fill.setFillRule(rule);
    geometry_->impl_->stroke.setFillRule(rule);
}

void GeometrySink::BeginFigure(PointF start, FigureBegin begin) {
    // A figure cannot begin inside another or after Close. Since the segment methods need an open
    // figure, this test also keeps them from changing a closed geometry.
    if (closed_ || inFigure_) return;
    inFigure_ = true;
    current_ = start;
    auto& g = *geometry_->impl_;
    // The choice holds until the next BeginFigure; each segment method reads it to decide whether
    // the fill path gets the segment too.
    g.figureFilled = begin == FigureBegin::Filled;
    g.stroke.moveTo(start.x, start.y);
    if (g.figureFilled) g.fill.moveTo(start.x, start.y);
    ++geometry_->figures_;
}

void GeometrySink::AddLine(PointF p) {
    if (!inFigure_) return;
    auto& g = *geometry_->impl_;
    g.stroke.lineTo(p.x, p.y);
    if (g.figureFilled) g.fill.lineTo(p.x, p.y);
    current_ = p;
}

void GeometrySink::AddLines(const PointF* pts, int n) {
    for (int i = 0; pts != nullptr && i < n; ++i) AddLine(pts[i]);
}

void GeometrySink::AddBezier(const BezierSegment& s) {
    if (!inFigure_) return;
    auto& g = *geometry_->impl_;
    const Pt a(s.point1.x, s.point1.y), b(s.point2.x, s.point2.y), c(s.point3.x, s.point3.y);
    g.stroke.cubicTo(a, b, c);
    if (g.figureFilled) g.fill.cubicTo(a, b, c);
    current_ = s.point3;
}

void GeometrySink::AddQuadraticBezier(const QuadraticBezierSegment& s) {
    if (!inFigure_) return;
    auto& g = *geometry_->impl_;
    const Pt a(s.point1.x, s.point1.y), b(s.point2.x, s.point2.y);
    g.stroke.quadTo(a, b);
    if (g.figureFilled) g.fill.quadTo(a, b);
    current_ = s.point2;
}

void GeometrySink::AddArc(const ArcSegment& arc) {
    if (!inFigure_) return;
    auto& g = *geometry_->impl_;
    // appendArc writes to two paths at once. For a hollow figure the second is a throwaway,
    // started at the current point, so the fill path stays untouched.
    if (g.figureFilled) {
        appendArc(g.stroke, g.fill, current_, arc);
    } else {
        QPainterPath scratch;
        scratch.moveTo(current_.x, current_.y);
        appendArc(g.stroke, scratch, current_, arc);
    }
    current_ = arc.point;
}

void GeometrySink::EndFigure(FigureEnd end) {
    if (!inFigure_) return;
    inFigure_ = false;
    auto& g = *geometry_->impl_;
    if (end == FigureEnd::Closed) {
        g.stroke.closeSubpath();
        if (g.figureFilled) g.fill.closeSubpath();
    }
}

HRESULT GeometrySink::Close() {
    // Fails while a figure is open, and leaves the sink usable: after EndFigure the call can be
    // made again. Once it has succeeded, further calls fail.
    if (closed_ || inFigure_) return E_FAIL;
    closed_ = true;
    geometry_->closed_ = true;
    return S_OK;
}

// ---- bitmaps -------------------------------------------------------------------------------------

Bitmap::Bitmap(SizeU size, const BitmapProperties& props)
    : image_(static_cast<int>(size.width), static_cast<int>(size.height), PixelFormat::Argb32Premultiplied), props_(props) {}

Bitmap::Bitmap(Image image, const BitmapProperties& props) : image_(std::move(image)), props_(props) {}

SizeU Bitmap::GetPixelSize() const {
    return SizeU{static_cast<uint32_t>(image_.width()), static_cast<uint32_t>(image_.height())};
}

SizeF Bitmap::GetSize() const { return SizeF{static_cast<float>(image_.width()), static_cast<float>(image_.height())}; }

HRESULT Bitmap::CopyFromMemory(const RectU* dst, const void* src, uint32_t pitch) {
    // Pixels are taken as four bytes each. The right and bottom edges are exclusive, and a
    // rectangle reaching outside the bitmap is refused whole instead of being cut; an empty one
    // inside it succeeds and copies nothing.
    if (src == nullptr || image_.isNull()) return E_INVALIDARG;
    const RectU r = dst != nullptr ? *dst : RectU{0, 0, static_cast<uint32_t>(image_.width()), static_cast<uint32_t>(image_.height())};
    if (r.right > static_cast<uint32_t>(image_.width()) || r.bottom > static_cast<uint32_t>(image_.height()) ||
        r.left > r.right || r.top > r.bottom)
        return E_INVALIDARG;
    const auto* from = static_cast<const uint8_t*>(src);
    // The source pointer stands for the rectangle's top-left pixel, not the bitmap's. With top =
    // 5, row 5 is read from src itself and row 6 from src + pitch.
    for (uint32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(image_.bits() + static_cast<size_t>(y) * image_.stride() + r.left * 4u,
                    from + static_cast<size_t>(y - r.top) * pitch, (r.right - r.left) * 4u);
    return S_OK;
}

// ---- sprite batches ------------------------------------------------------------------------------

HRESULT SpriteBatch::AddSprites(uint32_t count, const RectF* dest, const RectU* source, const ColorF* colors,
                                const Matrix3x2F* transforms, uint32_t destStride, uint32_t sourceStride,
                                uint32_t colorStride, uint32_t transformStride) {
    if (dest == nullptr) return E_INVALIDARG;
    // Copies an element out by byte offset, so the caller's data may sit inside larger records and
    // need not be aligned for its type.
    auto at = [](const auto* base, uint32_t stride, uint32_t i) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(base)>>;
        T v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(base) + static_cast<size_t>(stride) * i, sizeof(T));
        return v;
    };
    // New sprites go after those already in the batch. The output pointer is taken after the
    // resize, which may move the storage.
    const size_t first = sprites_.size();
    sprites_.resize(first + count);
    Sprite* out = sprites_.data() + first;
    for (uint32_t i = 0; i < count; ++i) {
        Sprite& s = out[i];
        s.dest = at(dest, destStride, i);
        // The batch does not know which bitmap it will be drawn from, so "whole bitmap" is stored
        // as a rectangle reaching to the largest 32-bit value.
        s.source = source != nullptr ? at(source, sourceStride, i) : RectU{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s.color = colors != nullptr ? at(colors, colorStride, i) : ColorF{1, 1, 1, 1};
        // Without transforms the new element keeps its default, the identity.
        if (transforms != nullptr) s.transform = at(transforms, transformStride, i);
    }
    return S_OK;
}

}  // namespace platform::gfx
