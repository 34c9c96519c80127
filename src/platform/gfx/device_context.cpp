/*
 * Draws lines, shapes, text, bitmaps and sprite batches through a Qt painter onto a bitmap, an
 * image or a window's painter that the caller has begun. BeginDraw opens the painter of the
 * current target and EndDraw closes it; drawing calls outside that pair find no painter and
 * return. A drawing method first runs the queued pending drawing, then takes the painter of the
 * topmost layer or of the target, brings its cached state up to date, marks the touched pixels in
 * the drawn region and draws. Clips and layers nest as a stack that must be empty again at
 * EndDraw. Opaque fills, clears and tinted sprites bypass the painter and write the pixels
 * themselves when format, transform and clip allow it.
 */
#include "platform/gfx/device_context.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/gfx/held_painters.h"
#include "platform/gfx/pixel_rows.h"

namespace platform::gfx {
namespace {

// EndDraw returns this when a clip or layer is still pushed.
constexpr HRESULT kPushPopUnbalanced = static_cast<HRESULT>(0x88990016u);
// EndDraw returns this when no BeginDraw came before it.
constexpr HRESULT kWrongState = static_cast<HRESULT>(0x88990001u);

// One slot shared by all contexts: the next EndDraw that ends a drawing returns the value and
// empties it. The function-local static is built at first use.
std::optional<HRESULT>& injectedFailure() {
    static std::optional<HRESULT> hr;
    return hr;
}

// The cast is unchecked, so native() has to hand out a QImage.
QImage& qimage(Image& img) { return *static_cast<QImage*>(img.native()); }
const QImage& qimage(const Image& img) { return *static_cast<const QImage*>(img.native()); }

// Components are clamped to 0 to 1 before they reach QColor. The opacity scales the alpha alone:
// alpha 0.5 at opacity 0.5 gives 0.25 and leaves red, green and blue as they were.
QColor qcolour(ColorF c, float opacity = 1.0f) {
    QColor q;
    q.setRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
              std::clamp(c.a * opacity, 0.0f, 1.0f));
    return q;
}

QColor brushColour(const SolidColorBrush& b) { return qcolour(b.GetColor(), b.GetOpacity()); }

QTransform qtransform(const Matrix3x2F& m) { return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); }

// Swapped edges are put in order, so left 10 and right 4 cover 4 to 10.
QRectF qrect(const RectF& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized(); }

Qt::PenCapStyle qcap(CapStyle c) {
    switch (c) {
        case CapStyle::Square: return Qt::SquareCap;
        case CapStyle::Round: return Qt::RoundCap;
        default: return Qt::FlatCap;
    }
}

// Builds the pen for a stroke. Without a style it is solid with flat caps and mitred joins; a
// style then replaces the caps, joins, miter limit and dashes.
QPen makePen(const QColor& colour, float width, const StrokeStyle* style) {
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (style == nullptr) return pen;
    const StrokeStyleProperties& p = style->properties();
    // A QPen has one cap style for all ends, so a solid line takes startCap and a dashed one takes
    // dashCap for its dashes.
    pen.setCapStyle(qcap(p.dashStyle == DashStyle::Solid ? p.startCap : p.dashCap));
    switch (p.lineJoin) {
        case LineJoin::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
        case LineJoin::Round: pen.setJoinStyle(Qt::RoundJoin); break;
        default: pen.setJoinStyle(Qt::MiterJoin); break;
    }
    pen.setMiterLimit(p.miterLimit);
    // Qt measures dash lengths and the dash offset in pen widths, so {2, 2} at width 3 is 6 units
    // on and 6 off.
    QVector<qreal> dashes;
    switch (p.dashStyle) {
        case DashStyle::Dash: dashes = {2, 2}; break;
        case DashStyle::Dot: dashes = {0, 2}; break;
        case DashStyle::DashDot: dashes = {2, 2, 0, 2}; break;
        case DashStyle::DashDotDot: dashes = {2, 2, 0, 2, 0, 2}; break;
        case DashStyle::Custom:
            for (float d : style->dashes()) dashes << std::max(0.0f, d);
            // Qt wants an even number of entries. An odd list is repeated once, which swaps dashes
            // and gaps in the second round: {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}.
            if (dashes.size() % 2 == 1) dashes += QVector<qreal>(dashes);
            break;
        case DashStyle::Solid: break;
    }
    // A dash of zero length shows only through its caps; the toolkit wants a tiny one.
    for (qreal& d : dashes)
        if (d == 0) d = 1e-4;
    // A custom style without entries ends up here with an empty list and stays a solid line.
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        pen.setDashOffset(p.dashOffset);
    }
    return pen;
}

}  // namespace

// The state behind a context: what it draws on, the stack of layers and clips, a cache of what the
// painter was last given, the queue of pending drawing and the region drawn on.
struct DeviceContext::Impl {
    enum class Kind { Bitmap, Image, Native };
    // Tells which of the base members below is in use; the others keep their empty defaults.
    Kind kind = Kind::Image;
    Bitmap* baseBitmap = nullptr;
    Image* baseImage = nullptr;
    QPainter* native = nullptr;
    int nativeW = 0, nativeH = 0;
    // When set, drawing goes here instead of to the base chosen at creation. Not owned.
    Bitmap* target = nullptr;

    // True from BeginDraw to EndDraw. SetTarget and the destructor read it to know whether a
    // painter has to be ended.
    bool drawing = false;
    // Used for images and bitmaps; a window's painter is borrowed through `native` instead.
    QPainter own;
    QPainter* base = nullptr;  // the painter of the target while drawing

    // An off-screen picture as large as the target. Drawing goes into it until PopLayer puts it
    // over what lies below with its bounds and opacity.
    struct Layer {
        // Declared before the painter so that it is destroyed after it: a QPainter must not
        // outlive the image it paints on.
        QImage image;
        QPainter painter;
        QRectF bounds;
        QTransform transformAtPush;
        float opacity = 1;
    };
    // Held by pointer because each layer's painter refers to the image beside it, whose address
    // must not change when the vector grows.
    std::vector<std::unique_ptr<Layer>> layers;
    // Has one entry more than `layers`: the first counts the clips of the base, the last those of
    // the painter in use.
    std::vector<int> clipDepth{0};  // pushed clips of the base and of each layer

    Matrix3x2F transform;
    AntialiasMode aa = AntialiasMode::PerPrimitive;
    TextAntialiasMode textAa = TextAntialiasMode::Grayscale;

    // What the current painter has, so unchanged state is not set again.
    bool stateKnown = false;
    bool aaApplied = false;
    // Covers the pen fields below. They describe the painter's pen only while this is true.
    bool penKnown = false;
    QRgb penRgba = 0;
    float penWidth = 0;
    const StrokeStyle* penStyle = nullptr;
    std::vector<QLineF> lineScratch;  // the segments of a line batch, kept for the next

    // Drawing that goes before the next call (SetPendingDrawing), in the order it was set; each is taken
    // off before it runs, and what it draws itself runs no other.
    struct Pending {
        void (*draw)(void*);
        void* arg;
    };
    std::vector<Pending> pending;
    // Queued drawing calls the same public methods, which come back to runPending; this flag turns
    // those inner calls into no-ops instead of a recursion.
    bool runningPending = false;
    void runPending() {
        if (pending.empty() || runningPending) return;
        runningPending = true;
        // The queue is looked at again after each callback, so an entry added by a callback still
        // runs in this round.
        while (!pending.empty()) {
            // Copied first, since the erase would leave a reference pointing at another entry.
            const Pending next = pending.front();
            pending.erase(pending.begin());
            next.draw(next.arg);
        }
        runningPending = false;
    }

    // The pixels of the current target, or null when drawing goes to a window's painter, whose
    // pixels are out of reach here. Callers use that null to rule out writing directly.
    QImage* targetImage() {
        if (target != nullptr) return &qimage(target->image());
        switch (kind) {
            case Kind::Bitmap: return &qimage(baseBitmap->image());
            case Kind::Image: return &qimage(*baseImage);
            case Kind::Native: return nullptr;
        }
        return nullptr;
    }
    // A window has no image to ask, so its size is the one given at creation.
    QSize size() {
        if (QImage* img = targetImage()) return img->size();
        return QSize(nativeW, nativeH);
    }
    // Null outside BeginDraw and EndDraw, or when the painter could not be begun. Layers take
    // precedence over the base.
    QPainter* p() { return layers.empty() ? base : &layers.back()->painter; }
    // The window painter's own transform (a child window's origin) under ours; layers start at none.
    QTransform nativeBase;
    // What has to be applied after our transform to reach device pixels. It is the identity for
    // images and layers, whose origin is the device origin.
    QTransform under() const { return layers.empty() && base == native && native != nullptr ? nativeBase : QTransform(); }
    // Qt multiplies row vectors, so the left factor acts first: our transform, then the window's
    // own origin.
    QTransform world() const { return qtransform(transform) * under(); }

    // Call this whenever the painter changes or its state is altered behind the cache; otherwise
    // prepare() and stroke() skip settings that are no longer in place.
    void forget() {
        stateKnown = false;
        penKnown = false;
    }

    // Pixels drawn on since the last reset (device space), over the current target.
    DirtyRegion drawn;
    // Sizes the region to the target on demand. A change of size throws the earlier marks away.
    DirtyRegion& region() {
        const QSize s = size();
        if (drawn.width() != s.width() || drawn.height() != s.height()) drawn.reset(s.width(), s.height());
        return drawn;
    }
    void touchAll() { region().addAll(); }
    // Device pixels, widened by one.
    void touchDevice(int left, int top, int right, int bottom) { drawn.add(RECT{left - 1, top - 1, right + 1, bottom + 1}); }
    // A local rectangle, widened by `pad` local units and two pixels, under the current transform and
    // `extra` before it.
    void touch(const QRectF& local, float pad, const QTransform& extra = QTransform()) {
        // A layer is put over the target as a whole later on, so no tighter bounds are tried while
        // one is open.
        if (!layers.empty()) {
            touchAll();
            return;
        }
        // `extra` acts first, then the world transform. The padding is in local units and
        // therefore grows with the scale.
        const QRectF d = (extra * world()).mapRect(local.normalized().adjusted(-pad, -pad, pad, pad));
        constexpr double kLimit = 1 << 28;
        // Written as a negated comparison so that NaN fails it too. Coordinates that large could
        // not be converted to int reliably, so the whole target is marked instead.
        for (double v : {d.left(), d.top(), d.right(), d.bottom()})
            if (!(std::abs(v) < kLimit)) {
                touchAll();
                return;
            }
        // toAlignedRect rounds outwards. A local span of 10 to 20 with pad 1 and no transform
        // becomes 9 to 21, then 7 to 23 with the two extra pixels.
        const QRect a = d.toAlignedRect().adjusted(-2, -2, 2, 2);
        // QRect's right() and bottom() are the last pixels inside, while a RECT's edges lie one
        // past them, hence the + 1.
        region().add(RECT{a.left(), a.top(), a.right() + 1, a.bottom() + 1});
    }
    // Brings the painter's transform and hints in line with the members. Drawing methods call it
    // before they draw, because the setters for antialiasing merely record the mode.
    void prepare(QPainter& q) {
        if (!stateKnown) {
            q.setWorldTransform(world());
            q.setRenderHint(QPainter::TextAntialiasing, textAa != TextAntialiasMode::Aliased);
            q.setRenderHint(QPainter::Antialiasing, aa == AntialiasMode::PerPrimitive);
            aaApplied = aa == AntialiasMode::PerPrimitive;
            stateKnown = true;
        } else if (aaApplied != (aa == AntialiasMode::PerPrimitive)) {
            aaApplied = aa == AntialiasMode::PerPrimitive;
            q.setRenderHint(QPainter::Antialiasing, aaApplied);
        }
    }
    // Sets the pen for an outline and removes the brush, so that the shape is not filled too. The
    // same colour, width and style as last time leave the painter alone.
    void stroke(QPainter& q, const SolidColorBrush& brush, float width, const StrokeStyle* style) {
        const QColor c = brushColour(brush);
        if (penKnown && penRgba == c.rgba() && penWidth == width && penStyle == style) return;
        q.setPen(makePen(c, width, style));
        q.setBrush(Qt::NoBrush);
        penKnown = true;
        penRgba = c.rgba();
        penWidth = width;
        penStyle = style;
    }
    // Sets up a fill without an outline.
    void fillWith(QPainter& q, const QColor& c) {
        q.setPen(Qt::NoPen);
        q.setBrush(c);
        // The pen is now gone, so the next stroke() has to set it even if its colour and width are
        // the same as before.
        penKnown = false;
    }

    // Opens the painter for the current target and leaves `base` null when there is nothing to
    // draw on.
    void beginPainter() {
        if (kind == Kind::Native && target == nullptr) {
            // Matched by the restore() in endPainter, which returns the window's painter to its
            // owner with its former state.
            native->save();
            // Read before our own transform is set, since prepare() replaces the painter's world
            // transform entirely.
            nativeBase = native->worldTransform();
            base = native;
        } else if (QImage* img = targetImage(); img != nullptr && !img->isNull()) {
            // An image takes one active painter at a time, so this has to come before begin().
            ReleaseHeldPainter(img);  // a device context's painter kept on the same pixels
            base = own.begin(img) ? &own : nullptr;
        } else {
            base = nullptr;
        }
        forget();
    }
    // Closes everything that is open. Layers still on the stack are dropped without being drawn
    // onto the target.
    void endPainter() {
        while (!layers.empty()) layers.pop_back();
        // A borrowed painter is restored but stays active, as it belongs to the caller; our own is
        // ended.
        if (base == native && native != nullptr) native->restore();
        else if (own.isActive()) own.end();
        base = nullptr;
        clipDepth.assign(1, 0);
    }
};

namespace {

// Marks the untransformed rectangles of a batch one by one: straight in device pixels under a
// translation, else through the general bounds.
class BatchMarks {
public:
    explicit BatchMarks(DeviceContext::Impl& impl) : impl_(impl) {
        const QTransform w = impl.world();
        // Under a pure translation a rectangle's device bounds are its edges plus the offset, so
        // no matrix has to be applied for each sprite.
        fast_ = impl.layers.empty() && w.type() <= QTransform::TxTranslate;
        dx_ = w.dx();
        dy_ = w.dy();
        impl.region();  // sized to the target once
    }
    void add(const RectF& r) {
        const float l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
        const float t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        constexpr double kLimit = 1 << 28;
        // Keeps the conversions to int below within range; anything farther out takes the general
        // way, which copes with it.
        if (!fast_ || !(std::abs(l + dx_) < kLimit && std::abs(rr + dx_) < kLimit && std::abs(t + dy_) < kLimit &&
                        std::abs(b + dy_) < kLimit)) {
            impl_.touch(QRectF(QPointF(l, t), QPointF(rr, b)), 1);
            return;
        }
        // One pixel is added here and another in touchDevice: 10 to 20 without an offset marks 8
        // to 22. touchDevice does not size the region itself and relies on the constructor having
        // done so.
        impl_.touchDevice(static_cast<int>(std::floor(l + dx_)) - 1, static_cast<int>(std::floor(t + dy_)) - 1,
                          static_cast<int>(std::ceil(rr + dx_)) + 1, static_cast<int>(std::ceil(b + dy_)) + 1);
    }

private:
    DeviceContext::Impl& impl_;
    bool fast_ = false;
    double dx_ = 0, dy_ = 0;
};

}  // namespace

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A context destroyed in the middle of drawing still ends its painter, so that a borrowed one gets
// its state back.
DeviceContext::~DeviceContext() {
    if (impl_->drawing) impl_->endPainter();
}

// The bitmap is kept by address and not owned: it has to outlive the context.
std::unique_ptr<DeviceContext> DeviceContext::ForBitmap(Bitmap& target) {
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Bitmap;
    impl->baseBitmap = &target;
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

std::unique_ptr<DeviceContext> DeviceContext::ForImage(Image& target) {
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Image;
    impl->baseImage = &target;
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

std::unique_ptr<DeviceContext> DeviceContext::ForNativePainter(void* painter, int width, int height) {
    // Returns null for a painter that is missing or not active, so callers have to check the
    // result.
    if (painter == nullptr || !static_cast<QPainter*>(painter)->isActive()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Native;
    impl->native = static_cast<QPainter*>(painter);
    impl->nativeW = width;
    impl->nativeH = height;
    return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(impl)));
}

// Redirects drawing, in the middle of a drawing too. Queued drawing runs first so that it lands on
// the old target.
void DeviceContext::SetTarget(Bitmap* target) {
    impl_->runPending();
    // Setting the same target again keeps the open clips and layers; a real change during drawing
    // drops them through endPainter. The transform survives and is applied to the new painter at
    // the next prepare().
    if (target == impl_->target) return;
    const bool drawing = impl_->drawing;
    if (drawing) impl_->endPainter();
    impl_->target = target;
    if (drawing) impl_->beginPainter();
}

Bitmap* DeviceContext::GetTarget() const { return impl_->target; }

SizeF DeviceContext::GetSize() const {
    const QSize s = impl_->size();
    return SizeF{static_cast<float>(s.width()), static_cast<float>(s.height())};
}

SizeU DeviceContext::GetPixelSize() const {
    const QSize s = impl_->size();
    return SizeU{static_cast<uint32_t>(std::max(0, s.width())), static_cast<uint32_t>(std::max(0, s.height()))};
}

void DeviceContext::BeginDraw() {
    if (impl_->drawing) return;
    impl_->drawing = true;
    impl_->beginPainter();
}

// Ends the drawing and reports whether clips and layers were balanced.
HRESULT DeviceContext::EndDraw() {
    impl_->runPending();
    if (!impl_->drawing) return kWrongState;
    // Has to be read before endPainter, which empties the layers and resets the clip counts.
    const bool balanced = impl_->layers.empty() && impl_->clipDepth.size() == 1 && impl_->clipDepth[0] == 0;
    impl_->endPainter();
    impl_->drawing = false;
    // An injected result takes the place of the real one once, after the painter has been ended as
    // usual, so the drawing itself is complete.
    if (auto& injected = injectedFailure(); injected) {
        const HRESULT hr = *injected;
        injected.reset();
        return hr;
    }
    return balanced ? S_OK : kPushPopUnbalanced;
}

void DeviceContext::InjectEndDrawFailure(HRESULT hr) { injectedFailure() = hr; }

void DeviceContext::Clear(ColorF c) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->touchAll();
    // Clearing ignores the current transform but stays within the pushed clips.
    q->save();
    q->setWorldTransform(impl_->under());
    // Source mode replaces the pixels, alpha included. Clearing to a transparent colour would
    // change nothing with normal blending.
    q->setCompositionMode(QPainter::CompositionMode_Source);
    q->fillRect(QRect(QPoint(0, 0), impl_->size()), qcolour(c));
    q->restore();
    impl_->forget();
}

// Clears several rectangles to one colour. Empty ones are skipped, and on the direct way they are
// cut to the image.
void DeviceContext::ClearRects(const RECT* rects, int n, ColorF c) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || rects == nullptr || n <= 0) return;
    // With a layer open the pixels of the target are not the ones being drawn on, so the direct
    // way is ruled out.
    QImage* img = impl_->layers.empty() ? impl_->targetImage() : nullptr;
    const QColor colour = qcolour(c);
    // Straight into the pixels where the stored value is plain: a premultiplied target, or an opaque colour.
    const bool direct = img != nullptr && !q->hasClipping() &&
                        (img->format() == QImage::Format_ARGB32_Premultiplied ||
                         (img->format() == QImage::Format_RGB32 && colour.alpha() == 255));
    // The general way clears through a temporary clip for each rectangle. Clear marks the whole
    // target as drawn, so the tight bounds of the direct way are not kept here.
    if (!direct) {
        for (int i = 0; i < n; ++i) {
            const RECT& r = rects[i];
            if (r.right <= r.left || r.bottom <= r.top) continue;
            PushAxisAlignedClip(RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                                      static_cast<float>(r.bottom)},
                                AntialiasMode::Aliased);
            Clear(c);
            PopAxisAlignedClip();
        }
        return;
    }
    // The stored form for a premultiplied target: alpha 128 with red 255 becomes red 128. An
    // opaque colour is unchanged, which is why the same value also fits RGB32.
    const uint32_t pixel = qPremultiply(colour.rgba());
    uchar* bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    for (int i = 0; i < n; ++i) {
        // QRect takes its last pixel inclusively, so a RECT from 0 to 10 becomes 0 to 9. Cutting
        // to the image keeps the row writes below inside its memory.
        const QRect to = QRect(QPoint(rects[i].left, rects[i].top), QPoint(rects[i].right - 1, rects[i].bottom - 1)).intersected(img->rect());
        if (to.isEmpty()) continue;
        impl_->region().add(RECT{to.left(), to.top(), to.right() + 1, to.bottom() + 1});
        for (int y = to.top(); y <= to.bottom(); ++y) {
            FillPixels(reinterpret_cast<uint32_t*>(bits + stride * y) + to.left(), static_cast<size_t>(to.width()), pixel);
        }
    }
}

// Queued drawing runs before the reset, so its marks count as earlier drawing and not as part of
// the next round.
void DeviceContext::ResetDrawnBounds() {
    impl_->runPending();
    impl_->region().clear();
}

// Runs the queue although it is const, so the answer includes drawing that was still waiting. The
// reference is to the live region and changes as drawing goes on.
const DirtyRegion& DeviceContext::DrawnRegion() const {
    impl_->runPending();
    return impl_->region();
}

RECT DeviceContext::DrawnBounds() const {
    impl_->runPending();
    return impl_->region().bounds();
}

// Queues drawing to run before the next call that depends on the order. There is one entry per
// `arg`: setting it again replaces the function but keeps its place, and a null function removes
// it.
void DeviceContext::SetPendingDrawing(void (*draw)(void*), void* arg) {
    auto& pending = impl_->pending;
    auto it = std::find_if(pending.begin(), pending.end(), [arg](const Impl::Pending& p) { return p.arg == arg; });
    if (it != pending.end()) {
        if (draw != nullptr) it->draw = draw;
        else pending.erase(it);
    } else if (draw != nullptr) {
        pending.push_back(Impl::Pending{draw, arg});
    }
}

// Drops the entry without running it, so the queue no longer holds `arg`. Use it before the object
// behind `arg` goes away.
void DeviceContext::CancelPendingDrawing(const void* arg) {
    auto& pending = impl_->pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(), [arg](const Impl::Pending& p) { return p.arg == arg; }),
                  pending.end());
}

void DeviceContext::SetTransform(const Matrix3x2F& m) {
    // Queued drawing was set up under the old transform and has to run before it changes.
    impl_->runPending();
    impl_->transform = m;
    // Given to the painter at once, so the cached state remains valid. Outside a drawing there is
    // no painter, and prepare() applies the transform later.
    if (QPainter* q = impl_->p()) q->setWorldTransform(impl_->world());
}

Matrix3x2F DeviceContext::GetTransform() const { return impl_->transform; }
void DeviceContext::SetAntialiasMode(AntialiasMode m) {
    impl_->runPending();
    // The cache is not reset here, because prepare() compares the mode with the one it last
    // applied.
    impl_->aa = m;
}
AntialiasMode DeviceContext::GetAntialiasMode() const { return impl_->aa; }
void DeviceContext::SetTextAntialiasMode(TextAntialiasMode m) {
    impl_->runPending();
    impl_->textAa = m;
    // Text antialiasing has no comparison of its own in prepare(), so the whole state is set
    // again.
    impl_->stateKnown = false;
}
TextAntialiasMode DeviceContext::GetTextAntialiasMode() const { return impl_->textAa; }
// Fixed at 96, so one unit is one pixel. Either pointer may be null.
void DeviceContext::GetDpi(float* x, float* y) const {
    if (x != nullptr) *x = 96;
    if (y != nullptr) *y = 96;
}

std::shared_ptr<SolidColorBrush> DeviceContext::CreateSolidColorBrush(ColorF c, float opacity) {
    return std::make_shared<SolidColorBrush>(c, opacity);
}

// Returns null for an empty size, for a side over 16384, or when copying the given pixels fails.
// Without pixels the bitmap is returned as constructed.
std::shared_ptr<Bitmap> DeviceContext::CreateBitmap(SizeU size, const void* src, uint32_t pitch, const BitmapProperties& props) {
    if (size.width == 0 || size.height == 0 || size.width > 16384 || size.height > 16384) return nullptr;
    auto bmp = std::make_shared<Bitmap>(size, props);
    if (src != nullptr && FAILED(bmp->CopyFromMemory(nullptr, src, pitch))) return nullptr;
    return bmp;
}

std::shared_ptr<SpriteBatch> DeviceContext::CreateSpriteBatch() { return std::make_shared<SpriteBatch>(); }

// ---- shapes --------------------------------------------------------------------------------------

void DeviceContext::DrawLine(PointF a, PointF b, const SolidColorBrush& brush, float width, const StrokeStyle* style) {
    impl_->runPending();
    // Taken after the queue has run, because queued drawing uses the same context.
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, style);
    // Half the width lies to each side of the line and a square cap reaches another half beyond
    // its end, so a pad of the full width plus one covers both.
    impl_->touch(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)), width + 1);
    q->drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

// Draws n separate lines from 2 × n points: line i runs from pairs[2i] to pairs[2i + 1], so n = 3
// reads six points.
void DeviceContext::DrawLinesBatch(const PointF* pairs, int n, const SolidColorBrush& brush, float width, bool markEach) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || pairs == nullptr || n <= 0) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, nullptr);
    static_assert(sizeof(PointF) == 2 * sizeof(float));
    // Reuses the storage of the last batch, so repeated batches of similar size do not allocate.
    std::vector<QLineF>& lines = impl_->lineScratch;
    lines.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) lines[static_cast<size_t>(i)] = QLineF(pairs[2 * i].x, pairs[2 * i].y, pairs[2 * i + 1].x, pairs[2 * i + 1].y);
    // Marks each line by itself, which keeps the drawn region tight for lines far apart. Otherwise
    // one box around all of them is marked, which is cheaper but also covers the space between.
    if (markEach) {
        for (const QLineF& l : lines) impl_->touch(QRectF(l.p1(), l.p2()), width + 1);
        q->drawLines(lines.data(), n);
        return;
    }
    float left = pairs[0].x, right = pairs[0].x, top = pairs[0].y, bottom = pairs[0].y;
    for (int i = 1; i < 2 * n; ++i) {
        left = std::min(left, pairs[i].x), right = std::max(right, pairs[i].x);
        top = std::min(top, pairs[i].y), bottom = std::max(bottom, pairs[i].y);
    }
    // An infinite coordinate makes this sum infinite or NaN, and then no box can be formed.
    if (std::isfinite(left + right + top + bottom)) impl_->touch(QRectF(QPointF(left, top), QPointF(right, bottom)), width + 1);
    else impl_->touchAll();
    q->drawLines(lines.data(), n);
}

void DeviceContext::DrawRectangle(const RectF& r, const SolidColorBrush& brush, float width, const StrokeStyle* style) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, style);
    impl_->touch(qrect(r), width + 1);
    q->drawRect(qrect(r));
}

void DeviceContext::FillRectangle(const RectF& r, const SolidColorBrush& brush) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->touch(qrect(r), 1);
    // fillRect takes its colour directly and leaves the painter's pen and brush alone, so the
    // cached pen stays valid.
    q->fillRect(qrect(r), brushColour(brush));
}

// Fills n rectangles, each in its own colour and without antialiasing, whatever mode is set.
// `rects` and `colours` both need n entries.
void DeviceContext::DrawRectSprites(const RectF* rects, const ColorF* colours, int n) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || rects == nullptr || colours == nullptr) return;
    impl_->prepare(*q);
    q->setRenderHint(QPainter::Antialiasing, false);
    BatchMarks marks(*impl_);
    for (int i = 0; i < n; ++i) {
        marks.add(rects[i]);
        q->fillRect(qrect(rects[i]), qcolour(colours[i]));
    }
    // Puts back the hint that the cache says is in place; without this the next shape would be
    // drawn with hard edges.
    q->setRenderHint(QPainter::Antialiasing, impl_->aaApplied);
}

void DeviceContext::DrawRoundedRectangle(const RoundedRectF& r, const SolidColorBrush& brush, float width,
                                         const StrokeStyle* style) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, style);
    impl_->touch(qrect(r.rect), width + 1);
    q->drawRoundedRect(qrect(r.rect), r.radiusX, r.radiusY);
}

void DeviceContext::FillRoundedRectangle(const RoundedRectF& r, const SolidColorBrush& brush) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    // The rounded rectangle is drawn with the pen switched off, so it covers its own area and no
    // outline is added.
    impl_->fillWith(*q, brushColour(brush));
    impl_->touch(qrect(r.rect), 1);
    q->drawRoundedRect(qrect(r.rect), r.radiusX, r.radiusY);
}

void DeviceContext::DrawEllipse(const EllipseF& e, const SolidColorBrush& brush, float width, const StrokeStyle* style) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, style);
    // The centre and radii are turned into a box: centre 50 with radius 10 covers 40 to 60 before
    // padding.
    impl_->touch(QRectF(e.point.x - e.radiusX, e.point.y - e.radiusY, 2 * e.radiusX, 2 * e.radiusY), width + 1);
    q->drawEllipse(QPointF(e.point.x, e.point.y), e.radiusX, e.radiusY);
}

void DeviceContext::FillEllipse(const EllipseF& e, const SolidColorBrush& brush) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    impl_->fillWith(*q, brushColour(brush));
    impl_->touch(QRectF(e.point.x - e.radiusX, e.point.y - e.radiusY, 2 * e.radiusX, 2 * e.radiusY), 1);
    q->drawEllipse(QPointF(e.point.x, e.point.y), e.radiusX, e.radiusY);
}

void DeviceContext::DrawGeometry(const PathGeometry& g, const SolidColorBrush& brush, float width, const StrokeStyle* style) {
    impl_->runPending();
    QPainter* q = impl_->p();
    // A geometry that is not closed yet draws nothing.
    if (q == nullptr || !g.IsClosed()) return;
    impl_->prepare(*q);
    impl_->stroke(*q, brush, width, style);
    // Outlines and fills come from two separate paths of the geometry; FillGeometry takes the
    // other one.
    const auto* path = static_cast<const QPainterPath*>(g.nativeStroke());
    impl_->touch(path->controlPointRect(), 5 * width + 1);  // miter joins reach out to five widths
    q->drawPath(*path);
}

void DeviceContext::FillGeometry(const PathGeometry& g, const SolidColorBrush& brush) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || !g.IsClosed()) return;
    impl_->prepare(*q);
    impl_->fillWith(*q, brushColour(brush));
    const auto* path = static_cast<const QPainterPath*>(g.nativeFill());
    // The box of the control points encloses the curves and is quicker to get than their exact
    // bounds, at the cost of sometimes marking too much.
    impl_->touch(path->controlPointRect(), 1);
    q->drawPath(*path);
}

// ---- text and bitmaps ----------------------------------------------------------------------------

void DeviceContext::DrawTextLayout(PointF origin, const TextLayout& layout, const SolidColorBrush& brush,
                                   DrawTextOptions options) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    impl_->prepare(*q);
    // With clipping on, no ink can leave the layout box, so the box is what gets marked. Without
    // it the ink bounds are used, since glyphs may reach outside the box, and a layout without ink
    // marks nothing.
    if (options == DrawTextOptions::Clip) {
        impl_->touch(QRectF(origin.x, origin.y, layout.GetMaxWidth(), layout.GetMaxHeight()), 1);
        q->save();
        q->setClipRect(QRectF(origin.x, origin.y, layout.GetMaxWidth(), layout.GetMaxHeight()), Qt::IntersectClip);
    }
    else if (const RectF ink = layout.InkBounds(); ink.right > ink.left && ink.bottom > ink.top)
        impl_->touch(QRectF(QPointF(origin.x + ink.left, origin.y + ink.top), QPointF(origin.x + ink.right, origin.y + ink.bottom)), 1);
    ColorF c = brush.GetColor();
    // drawOn takes a plain colour, so the brush's opacity is folded into the alpha.
    c.a *= brush.GetOpacity();
    layout.drawOn(q, origin, c);
    // The layout draws with the same painter and may have changed its pen.
    impl_->penKnown = false;
    if (options == DrawTextOptions::Clip) {
        q->restore();
        // Comes after the restore() that removes the clip; the cache is dropped so that the next
        // call sets its state afresh.
        impl_->forget();
    }
}

void DeviceContext::DrawText(std::u16string_view text, const TextFormat& format, const RectF& rect,
                             const SolidColorBrush& brush, DrawTextOptions options) {
    // A rectangle with swapped edges gives a layout size of zero instead of a negative one. The
    // reference into the cache is used at once and not kept.
    const TextLayout& layout =
        CachedTextLayout(text, format, std::max(0.0f, rect.right - rect.left), std::max(0.0f, rect.bottom - rect.top));
    DrawTextLayout(PointF{rect.left, rect.top}, layout, brush, options);
}

void DeviceContext::DrawImage(const Image& image, const RectF& dest, float opacity, BitmapInterpolationMode mode) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || image.isNull()) return;
    impl_->prepare(*q);
    q->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    // Set on each call because prepare() does not keep track of this hint.
    q->setRenderHint(QPainter::SmoothPixmapTransform, mode == BitmapInterpolationMode::Linear);
    impl_->touch(qrect(dest), 1);
    q->drawImage(qrect(dest), qimage(image));
    // Other methods count on full opacity, and the direct way for sprites checks for it.
    q->setOpacity(1.0);
}

void DeviceContext::DrawBitmap(const Bitmap& bitmap, const RectF& dest, float opacity, BitmapInterpolationMode mode,
                               const RectF* source) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || bitmap.image().isNull()) return;
    impl_->prepare(*q);
    q->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    q->setRenderHint(QPainter::SmoothPixmapTransform, mode == BitmapInterpolationMode::Linear);
    const QImage& img = qimage(bitmap.image());
    impl_->touch(qrect(dest), 1);
    // Without a source rectangle the whole bitmap is stretched into the destination.
    q->drawImage(qrect(dest), img, source != nullptr ? qrect(*source) : QRectF(img.rect()));
    q->setOpacity(1.0);
}

// Draws part of a bitmap at the same coordinates it has in the bitmap, with its transparent parts
// turned black. What the target held there is replaced.
void DeviceContext::DrawBitmapOverBlack(const Bitmap& bitmap, const RECT& pixels) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || bitmap.image().isNull()) return;
    impl_->prepare(*q);
    const QImage& src = qimage(bitmap.image());
    const QRect area = QRect(QPoint(pixels.left, pixels.top), QPoint(pixels.right - 1, pixels.bottom - 1)).intersected(src.rect());
    if (area.isEmpty()) return;
    impl_->touch(QRectF(area), 0);
    QImage* dst = impl_->layers.empty() ? impl_->targetImage() : nullptr;
    // The row copy knows neither transforms nor clips and handles just these 32-bit formats; any
    // other case goes through the painter.
    const bool direct = dst != nullptr && q->worldTransform().isIdentity() && !q->hasClipping() &&
                        src.format() == QImage::Format_ARGB32_Premultiplied &&
                        (dst->format() == QImage::Format_ARGB32_Premultiplied || dst->format() == QImage::Format_RGB32);
    if (direct) {
        // Premultiplied over opaque black keeps the colour and makes the alpha opaque.
        const QRect to = area.intersected(dst->rect());
        for (int y = to.top(); y <= to.bottom(); ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y)) + to.left();
            auto* d = reinterpret_cast<uint32_t*>(dst->scanLine(y)) + to.left();
            // For example, the premultiplied half-transparent red 0x80800000 becomes 0xFF800000.
            CopyPixelsOverBlack(d, s, static_cast<size_t>(to.width()));
        }
        return;
    }
    // The same result in two steps: black replaces what was there, then the bitmap is blended over
    // it.
    q->save();
    q->setCompositionMode(QPainter::CompositionMode_Source);
    q->fillRect(area, QColor(0, 0, 0));
    q->setCompositionMode(QPainter::CompositionMode_SourceOver);
    q->drawImage(area.topLeft(), src, area);
    q->restore();
    impl_->forget();
}

// ---- clips and layers ----------------------------------------------------------------------------

void DeviceContext::PushAxisAlignedClip(const RectF& r, AntialiasMode) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    // The state has to be in place before save(), as PopAxisAlignedClip returns to exactly what is
    // saved here.
    impl_->prepare(*q);
    q->save();
    // The clip is the rectangle's bounds in device space under the current transform.
    const QRectF bounds = qtransform(impl_->transform).mapRect(qrect(r));
    // The bounds are already mapped by our transform, so the clip is set under the window's origin
    // alone, and then the full transform is put back. Under a rotation the clip is the box around
    // the rectangle: a 10 × 10 square turned by 45° clips to about 14 × 14.
    q->setWorldTransform(impl_->under());
    q->setClipRect(bounds, Qt::IntersectClip);
    q->setWorldTransform(impl_->world());
    ++impl_->clipDepth.back();
}

void DeviceContext::PopAxisAlignedClip() {
    impl_->runPending();
    QPainter* q = impl_->p();
    // The count belongs to the current layer, so a surplus pop is ignored and cannot remove a clip
    // pushed below that layer.
    if (q == nullptr || impl_->clipDepth.back() == 0) return;
    q->restore();
    --impl_->clipDepth.back();
    // restore() also brings back the transform, hints and pen from the time of the push, which may
    // have been changed since.
    impl_->forget();
}

void DeviceContext::PushLayer(const LayerParameters& params) {
    impl_->runPending();
    if (impl_->p() == nullptr) return;
    auto layer = std::make_unique<Impl::Layer>();
    // As large as the target, so device coordinates are the same in the layer and no offset is
    // needed when it is drawn back.
    layer->image = QImage(impl_->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary pixels; the layer has to start fully transparent.
    layer->image.fill(0);
    layer->transformAtPush = qtransform(impl_->transform);
    // The bounds are fixed in device space now, so later changes of the transform do not move
    // them.
    layer->bounds = layer->transformAtPush.mapRect(qrect(params.contentBounds));
    layer->opacity = std::clamp(params.opacity, 0.0f, 1.0f);
    layer->painter.begin(&layer->image);
    impl_->layers.push_back(std::move(layer));
    impl_->clipDepth.push_back(0);
    // The layer's painter starts with Qt's defaults, so the transform, hints and pen have to be
    // set on it.
    impl_->forget();
}

void DeviceContext::PopLayer() {
    impl_->runPending();
    if (impl_->layers.empty()) return;
    // Taken off the stack first, so that p() and under() below refer to what lies beneath the
    // layer.
    std::unique_ptr<Impl::Layer> layer = std::move(impl_->layers.back());
    impl_->layers.pop_back();
    impl_->clipDepth.pop_back();
    // The painter has to be finished before its image is drawn elsewhere.
    layer->painter.end();
    impl_->touchAll();
    QPainter* q = impl_->p();
    if (q == nullptr) return;
    q->save();
    q->setWorldTransform(impl_->under());
    // The content bounds take effect here, when the layer is drawn back, and not while drawing
    // into it. Clips pushed before the layer still apply, as this one is intersected with them.
    q->setClipRect(layer->bounds.intersected(QRectF(layer->image.rect())), Qt::IntersectClip);
    q->setOpacity(layer->opacity);
    q->setCompositionMode(QPainter::CompositionMode_SourceOver);
    q->drawImage(QPointF(0, 0), layer->image);
    q->restore();
    // The transform or modes may have changed while the layer was open, and the painter below was
    // not told.
    impl_->forget();
}

// ---- sprites -------------------------------------------------------------------------------------

namespace {

// Rows of an image read or written straight, taken once for a whole batch.
struct Rows {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    QRect area;  // what may be touched, in the image's pixels
    // The image stores no alpha, so blended pixels are written with alpha 255.
    bool opaque = false;
};

// x / 255 rounded down, exact for 0 <= x <= 255 × 255.
inline uint32_t div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// One destination pixel under a source pixel's coverage: colour × coverage × colour alpha over it.
inline uint32_t tintOver(uint32_t d, uint32_t coverage, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb, bool opaqueDst) {
    // The colour is not premultiplied; it is scaled here by the combined alpha. Red at coverage
    // 128 and alpha 255 over opaque white gives a = 128 and inv = 127, so red is 128 + 127 = 255,
    // green and blue are 127, and the result is 0xFFFF7F7F.
    const uint32_t a = div255(coverage * ca);
    const uint32_t inv = 255 - a;
    const uint32_t r = div255(cr * a) + div255(((d >> 16) & 0xFF) * inv), g = div255(cg * a) + div255(((d >> 8) & 0xFF) * inv),
                   b = div255(cb * a) + div255((d & 0xFF) * inv);
    const uint32_t al = opaqueDst ? 255 : a + div255((d >> 24) * inv);
    return (al << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

#if defined(__SSE2__)
inline __m128i div255x8(__m128i x) {
    // Products reach at most 255 × 255 = 65025, and the sum 65025 + 1 + 254 = 65280 still fits an
    // unsigned 16-bit lane. The shifts must be logical ones for that reason.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
// tintOver for four pixels at once, to the same values: 16-bit lanes, the same divisions. Four pixels
// of no coverage are left as they are and four of whole coverage in an opaque colour take the colour
// (`solid`), the values the blend gives them: most of a glyph's box is one or the other.
inline void tintOver4(uint32_t* d, const uint32_t* s, uint32_t ca, __m128i colour, __m128i solid, bool opaqueDst) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), 24);  // coverage
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) return;
    // Whole coverage yields the plain colour only if the colour itself is opaque, hence the test
    // of `ca`.
    if (ca == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), solid);
        return;
    }
    // Scales coverage by the colour's alpha in 32-bit lanes. The upper halves are zero, so madd
    // gives the plain product. An opaque colour would leave the coverage as it is and skips this.
    if (ca != 255) {
        const __m128i products = _mm_madd_epi16(a, _mm_set1_epi32(static_cast<int>(ca)));  // coverage × alpha, low halves
        a = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(products, _mm_set1_epi32(1)), _mm_srli_epi32(products, 8)), 8);
    }
    // a in every byte of its pixel, then in 16-bit lanes.
    const __m128i a8 = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)), _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
    // Bytes are widened to 16 bits so that the products fit: the low half holds two pixels and the
    // high half the other two.
    const __m128i aLo = _mm_unpacklo_epi8(a8, zero), aHi = _mm_unpackhi_epi8(a8, zero);
    const __m128i ones = _mm_set1_epi16(255);
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i dLo = _mm_unpacklo_epi8(dst, zero), dHi = _mm_unpackhi_epi8(dst, zero);
    // The alpha lane of `colour` is 255, so it yields a itself, as the scalar version does for
    // alpha.
    const __m128i lo = _mm_add_epi16(div255x8(_mm_mullo_epi16(colour, aLo)), div255x8(_mm_mullo_epi16(dLo, _mm_sub_epi16(ones, aLo))));
    const __m128i hi = _mm_add_epi16(div255x8(_mm_mullo_epi16(colour, aHi)), div255x8(_mm_mullo_epi16(dHi, _mm_sub_epi16(ones, aHi))));
    __m128i out = _mm_packus_epi16(lo, hi);
    if (opaqueDst) out = _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}
#endif

// Writes the tinted sprite straight into the pixels: source alpha × colour over the destination.
void blendTinted(const Rows& dst, int dx, int dy, const uchar* srcBits, qsizetype srcStride, const QRect& from, const QColor& colour) {
    const QRect to = QRect(dx, dy, from.width(), from.height()).intersected(dst.area);
    if (to.isEmpty()) return;
    const uint32_t ca = static_cast<uint32_t>(colour.alpha()), cr = static_cast<uint32_t>(colour.red()),
                   cg = static_cast<uint32_t>(colour.green()), cb = static_cast<uint32_t>(colour.blue());
    const bool opaqueDst = dst.opaque;
#if defined(__SSE2__)
    // Blue, green, red and 255 (the alpha lane gives the coverage itself), for two pixels.
    const __m128i lanes = _mm_setr_epi16(static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 255,
                                         static_cast<short>(cb), static_cast<short>(cg), static_cast<short>(cr), 255);
    const __m128i solid = _mm_set1_epi32(static_cast<int>(0xFF000000u | (cr << 16) | (cg << 8) | cb));
#endif
    const int width = to.width();
    for (int y = to.top(); y <= to.bottom(); ++y) {
        auto* d = reinterpret_cast<uint32_t*>(dst.bits + dst.stride * y) + to.left();
        // Skips the part of the source cut off at the left or top. With dx = -3 and an area
        // starting at 0, reading begins three columns into the source.
        const auto* s = reinterpret_cast<const uint32_t*>(srcBits + srcStride * (from.top() + (y - dy))) + from.left() + (to.left() - dx);
        int x = 0;
#if defined(__SSE2__)
        // Whole groups of four go here and the loop below takes the rest: a width of 10 is two
        // groups and two single pixels.
        for (; x + 4 <= width; x += 4) tintOver4(d + x, s + x, ca, lanes, solid, opaqueDst);
#endif
        for (; x < width; ++x) {
            const uint32_t coverage = s[x] >> 24;
            if (coverage != 0) d[x] = tintOver(d[x], coverage, ca, cr, cg, cb, opaqueDst);
        }
    }
}

// The pixels of an image that sprites are written into directly: the rows and the clip in device pixels.
struct DirectPixels {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    QRect area;
};

// An opaque flat sprite written straight into the pixels: the same pixels as the painter's aliased
// fill of that rectangle, whose edges fall on the nearest pixel boundaries. False, and nothing
// written, for a rectangle too far out to place.
bool fillOpaque(const DirectPixels& to, const RectF& r, int dx, int dy, QRgb pixel) {
    constexpr double kLimit = 1 << 24;
    int edges[4];
    const float values[4] = {r.left, r.right, r.top, r.bottom};
    for (int i = 0; i < 4; ++i) {
        // Also false for NaN. The limit keeps the conversion to int in range, and the caller then
        // falls back to the painter.
        if (!(std::abs(values[i]) < kLimit)) return false;
        // Halves go up: 2.4 becomes 2 and 2.5 becomes 3. The sum is formed in double so that
        // adding 0.5 does not round a large float.
        edges[i] = static_cast<int>(std::floor(static_cast<double>(values[i]) + 0.5));
    }
    // Edges are ordered, moved by the translation and cut to the writable area; x1 and y1 are one
    // past the last pixel.
    const int x0 = std::max(std::min(edges[0], edges[1]) + dx, to.area.left());
    const int x1 = std::min(std::max(edges[0], edges[1]) + dx, to.area.right() + 1);
    const int y0 = std::max(std::min(edges[2], edges[3]) + dy, to.area.top());
    const int y1 = std::min(std::max(edges[2], edges[3]) + dy, to.area.bottom() + 1);
    // A sprite that rounds to no width has nothing to draw and counts as done: 10.6 to 11.4 has
    // both edges at 11.
    if (x0 >= x1) return true;
    uchar* line = to.bits + to.stride * y0 + sizeof(uint32_t) * static_cast<size_t>(x0);
    if (x1 - x0 == 1) {  // wicks and the bodies of dense candles: one pixel a row
        for (int y = y0; y < y1; ++y, line += to.stride) *reinterpret_cast<uint32_t*>(line) = pixel;
        return true;
    }
    for (int y = y0; y < y1; ++y, line += to.stride) FillPixels(reinterpret_cast<uint32_t*>(line), static_cast<size_t>(x1 - x0), pixel);
    return true;
}

}  // namespace

// Draws `count` sprites from `start` on, picking for each the quickest way that fits: a flat fill,
// a direct tinted blend, or a recoloured copy through the painter.
void DeviceContext::DrawSpriteBatch(const SpriteBatch& batch, uint32_t start, uint32_t count, const Bitmap& bitmap,
                                    BitmapInterpolationMode mode) {
    impl_->runPending();
    QPainter* q = impl_->p();
    if (q == nullptr || bitmap.image().isNull()) return;
    const auto& sprites = batch.sprites();
    if (start >= sprites.size()) return;
    // A count of 0 means all sprites from `start` to the end.
    const uint32_t end = count == 0 ? static_cast<uint32_t>(sprites.size()) : std::min<uint32_t>(start + count, static_cast<uint32_t>(sprites.size()));
    impl_->prepare(*q);
    const QImage& src = qimage(bitmap.image());
    const bool onePixel = src.width() == 1 && src.height() == 1;
    const QTransform world = q->worldTransform();
    // Asks the painter itself for its device, so this also finds the image of an open layer. The
    // cast holds because the device type is checked first.
    QImage* device = q->device() != nullptr && q->device()->devType() == QInternal::Image ? static_cast<QImage*>(q->device()) : nullptr;
    // Direct writing needs source and target pixels to line up, so it takes at most a whole-pixel
    // translation, full opacity and one of two 32-bit formats.
    const bool direct = device != nullptr && world.type() <= QTransform::TxTranslate && world.dx() == std::floor(world.dx()) &&
                        world.dy() == std::floor(world.dy()) && q->opacity() >= 1.0 &&
                        (device->format() == QImage::Format_ARGB32_Premultiplied || device->format() == QImage::Format_RGB32);
    QRect clip = device != nullptr ? device->rect() : QRect();
    // clipBoundingRect is in local coordinates, while the pixel writes need device coordinates.
    if (direct && q->hasClipping()) clip = world.mapRect(q->clipBoundingRect()).toAlignedRect().intersected(clip);
    q->setRenderHint(QPainter::SmoothPixmapTransform, mode == BitmapInterpolationMode::Linear);
    const QRgb onlyPixel = onePixel ? src.pixel(0, 0) : 0;
    // Opaque flat sprites go straight into the pixels; the colour's pixel value is kept from one sprite to
    // the next, which mostly share it.
    const bool directFills = direct && onePixel && q->compositionMode() == QPainter::CompositionMode_SourceOver;
    const int dx = direct ? static_cast<int>(world.dx()) : 0, dy = direct ? static_cast<int>(world.dy()) : 0;
    // Opaque sprites have an alpha of at least 1, so none can equal this starting value and the
    // first one computes its pixel.
    ColorF lastColour{-1, -1, -1, -1};
    QRgb lastPixel = 0;
    DirectPixels pixels;
    // Taken once for the batch: bits() checks at each call whether the image data is shared.
    if (directFills) pixels = DirectPixels{device->bits(), device->bytesPerLine(), clip.intersected(device->rect())};
    // Built after prepare(), so it sees the transform that the sprites are drawn under.
    BatchMarks marks(*impl_);
    Rows tinted;  // the target's rows for tinted sprites, taken at the first
    ColorF tintOf{-1, -1, -1, -1};
    QColor tint;
    for (uint32_t i = start; i < end; ++i) {
        const SpriteBatch::Sprite& s = sprites[i];
        // A sprite with its own transform cannot use the plain marks; its transform acts before
        // the world transform.
        if (s.transform.IsIdentity()) marks.add(s.dest);
        else impl_->touch(qrect(s.dest), 1, qtransform(s.transform));
        if (onePixel) {
            // A one-pixel bitmap tints to a flat colour: every sprite is a fill of its destination.
            ColorF c = s.color;
            // The bitmap's pixel multiplies the sprite's colour, so an opaque white pixel leaves
            // it unchanged. Larger bitmaps are treated differently below, where just their alpha
            // counts.
            c.r *= qRed(onlyPixel) / 255.0f;
            c.g *= qGreen(onlyPixel) / 255.0f;
            c.b *= qBlue(onlyPixel) / 255.0f;
            c.a *= qAlpha(onlyPixel) / 255.0f;
            // The source, cut to the bitmap, must keep its one pixel.
            if (std::min<uint32_t>(s.source.right, 1) <= std::min<uint32_t>(s.source.left, 1) ||
                std::min<uint32_t>(s.source.bottom, 1) <= std::min<uint32_t>(s.source.top, 1))
                continue;
            if (directFills && c.a >= 1.0f && s.transform.IsIdentity()) {
                if (c.r != lastColour.r || c.g != lastColour.g || c.b != lastColour.b || c.a != lastColour.a) {
                    lastColour = c;
                    lastPixel = qcolour(c).rgba();
                }
                // True also covers sprites that are cut away entirely; false leaves the sprite to
                // the painter's fill below.
                if (fillOpaque(pixels, s.dest, dx, dy, lastPixel)) continue;
            }
            if (!s.transform.IsIdentity()) {
                q->save();
                // The sprite's transform acts first, then the world transform read before the
                // loop. save() and restore() keep it from reaching the next sprite.
                q->setWorldTransform(qtransform(s.transform) * world);
                q->fillRect(qrect(s.dest), qcolour(c));
                q->restore();
            } else {
                q->fillRect(qrect(s.dest), qcolour(c));
            }
            continue;
        }
        // The limits are applied while the values are unsigned, so a huge right edge does not turn
        // negative as an int. With a bitmap 64 wide, a source from 0 to a huge value becomes
        // columns 0 to 63.
        QRect from(QPoint(static_cast<int>(std::min<uint32_t>(s.source.left, static_cast<uint32_t>(src.width()))),
                          static_cast<int>(std::min<uint32_t>(s.source.top, static_cast<uint32_t>(src.height())))),
                   QPoint(static_cast<int>(std::min<uint32_t>(s.source.right, static_cast<uint32_t>(src.width()))) - 1,
                          static_cast<int>(std::min<uint32_t>(s.source.bottom, static_cast<uint32_t>(src.height()))) - 1));
        if (from.isEmpty()) continue;
        const QRectF dest = qrect(s.dest);
        // Glyphs of one run share their colour.
        if (s.color.r != tintOf.r || s.color.g != tintOf.g || s.color.b != tintOf.b || s.color.a != tintOf.a) {
            tintOf = s.color;
            tint = qcolour(s.color);
        }
        const QColor& colour = tint;
        // The blend copies pixel for pixel, so the destination has to be as large as the source
        // area and lie on whole pixels; a scaled sprite or one at a half pixel takes the copy
        // below.
        if (direct && s.transform.IsIdentity() && dest.width() == from.width() && dest.height() == from.height() &&
            dest.left() == std::floor(dest.left()) && dest.top() == std::floor(dest.top())) {
            // Filled at the first sprite that needs it, so batches without one never ask for the
            // pixels.
            if (tinted.bits == nullptr)
                tinted = Rows{device->bits(), device->bytesPerLine(), clip.intersected(device->rect()),
                              device->format() == QImage::Format_RGB32};
            blendTinted(tinted, static_cast<int>(dest.left() + world.dx()), static_cast<int>(dest.top() + world.dy()),
                        src.constBits(), src.bytesPerLine(), from, colour);
            continue;
        }
        // Works on a copy because the bitmap may be drawn again in other colours.
        QImage coloured = src.copy(from);
        {
            // The inner block ends this painter before the copy is drawn.
            QPainter t(&coloured);
            // SourceIn keeps the alpha of the copy and replaces its colours, so the sprite is the
            // tint in the shape of the bitmap, as in the direct blend.
            t.setCompositionMode(QPainter::CompositionMode_SourceIn);
            t.fillRect(coloured.rect(), colour);
        }
        if (!s.transform.IsIdentity()) {
            q->save();
            q->setWorldTransform(qtransform(s.transform) * world);
            q->drawImage(dest, coloured);
            q->restore();
        } else {
            q->drawImage(dest, coloured);
        }
    }
    // The batch has changed hints on the painter, so the next drawing call sets its state from
    // scratch.
    impl_->forget();
}

}  // namespace platform::gfx
