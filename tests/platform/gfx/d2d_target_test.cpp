// The Direct2D-like render target: frames, clips, layers, transforms, geometries, bitmaps and sprites,
// checked at the pixel.

#include "gfx_test_support.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

using namespace platform::gfx;

namespace {

// Draws through a DeviceContext into small in-memory images and compares the ARGB values that come
// out. Target pairs an image with a context whose frame is already open and cleared to white, so a
// test draws at once, ends the frame and reads the image back. Some tests expect fixed colours,
// others draw one picture by two routes and count the pixels that differ, and the last works out
// each result in integer arithmetic. Tests of drawn bounds and regions reset them first, because
// the opening clear has already marked the whole target. Aliased mode is set where exact colours
// or pixel counts are expected at an edge.
constexpr ColorF kWhite{1, 1, 1, 1};
constexpr ColorF kRed{1, 0, 0, 1};
constexpr ColorF kBlue{0, 0, 1, 1};

// The constructor leaves a frame open, so a test calls EndDraw itself and needs BeginDraw only for
// a further frame. The context draws into img, which is declared before ctx so that it is built
// first and destroyed last.
struct Target {
    explicit Target(int w = 40, int h = 40) : img(w, h, PixelFormat::Argb32Premultiplied) {
        ctx = DeviceContext::ForImage(img);
        ctx->BeginDraw();
        ctx->Clear(kWhite);
    }
    uint32_t at(int x, int y) const { return img.pixel(x, y); }
    Image img;
    std::unique_ptr<DeviceContext> ctx;
};

// Counts exact ARGB matches by adding each comparison as 0 or 1; a pixel blended at an edge is not
// counted.
int countColour(const Image& img, uint32_t argb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == argb;
    return n;
}

}  // namespace

class D2dTarget : public GfxTest {};

TEST_F(D2dTarget, FramesClearFillAndReportUnbalancedPushes) {
    Target t;
    SolidColorBrush red(kRed);
    t.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    t.ctx->FillRectangle(RectF{2, 2, 12, 7}, red);
    EXPECT_EQ(t.ctx->EndDraw(), S_OK);
    // The fill spans x 2 to 12 and y 2 to 7, which is 10 x 5 = 50 pixels. Right and bottom edges
    // are exclusive, so (11, 6) is the last red pixel and (12, 7) is still white.
    EXPECT_EQ(countColour(t.img, 0xFFFF0000u), 50);
    EXPECT_EQ(t.at(11, 6), 0xFFFF0000u);
    EXPECT_EQ(t.at(12, 7), 0xFFFFFFFFu);
    EXPECT_NE(t.ctx->EndDraw(), S_OK);  // not drawing

    // The failed EndDraw above does not block the context: a new BeginDraw opens a normal frame.
    t.ctx->BeginDraw();
    t.ctx->PushAxisAlignedClip(RectF{0, 0, 5, 5}, AntialiasMode::Aliased);
    EXPECT_NE(t.ctx->EndDraw(), S_OK);  // a clip left pushed

    // The failure is set on the class, not on one context, and the next EndDraw uses it up. Ending
    // two frames here shows that, and keeps the failure from reaching a later test.
    DeviceContext::InjectEndDrawFailure(D2DERR_RECREATE_TARGET);
    t.ctx->BeginDraw();
    EXPECT_EQ(t.ctx->EndDraw(), D2DERR_RECREATE_TARGET);
    t.ctx->BeginDraw();
    EXPECT_EQ(t.ctx->EndDraw(), S_OK);  // once only
}

TEST_F(D2dTarget, ClipsTransformsAndLayers) {
    Target t;
    SolidColorBrush blue(kBlue);
    t.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    t.ctx->PushAxisAlignedClip(RectF{10, 10, 20, 20}, AntialiasMode::Aliased);
    t.ctx->SetTransform(Matrix3x2F::Translation(5, 0));  // the clip stays where it was pushed
    t.ctx->FillRectangle(RectF{0, 0, 40, 40}, blue);
    t.ctx->PopAxisAlignedClip();
    t.ctx->SetTransform(Matrix3x2F::Identity());
    // The translated fill spans x 5 to 45, and the clip cuts it to 10 x 10 = 100 pixels. Had the
    // clip moved with the transform it would span x 15 to 25, leaving (10, 10) white and turning
    // (20, 10) blue.
    EXPECT_EQ(countColour(t.img, 0xFF0000FFu), 100);
    EXPECT_EQ(t.at(10, 10), 0xFF0000FFu);
    EXPECT_EQ(t.at(20, 10), 0xFFFFFFFFu);

    // A layer at opacity 0.5 inside its content bounds: red over white turns pink, only inside.
    Target l;
    SolidColorBrush red(kRed);
    l.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    LayerParameters lp;
    lp.contentBounds = RectF{0, 0, 20, 40};
    lp.opacity = 0.5f;
    // Drawing between push and pop is gathered and blended onto the target as one picture, so the
    // opacity applies once to the result and not to each fill.
    l.ctx->PushLayer(lp);
    l.ctx->FillRectangle(RectF{0, 0, 40, 40}, red);
    l.ctx->FillRectangle(RectF{0, 0, 10, 10}, red);  // overdraw inside a layer does not darken it
    l.ctx->PopLayer();
    EXPECT_EQ(l.ctx->EndDraw(), S_OK);
    // (5, 5) was filled twice and (15, 15) once, yet they must match. Red at 0.5 over white keeps
    // red at 255 and brings green to about 128; blending the two fills separately would bring
    // green at (5, 5) to about 64.
    const uint32_t pink = l.at(5, 5);
    EXPECT_EQ(pink, l.at(15, 15));
    EXPECT_NEAR(static_cast<int>((pink >> 8) & 0xFF), 128, 2);
    EXPECT_EQ((pink >> 16) & 0xFF, 0xFFu);
    // Inside the fill but right of the content bounds, which end at x 20.
    EXPECT_EQ(l.at(25, 5), 0xFFFFFFFFu);

    // A rotation about a point: a rectangle to the right of the centre ends up below it.
    Target r;
    r.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    // With y pointing down, 90 degrees takes an offset (dx, dy) from the centre to (-dy, dx). The
    // rectangle's offsets, 5 to 15 across and -2 to 2 down, become x 18 to 22 and y 25 to 35, so
    // (20, 30) is filled and (30, 20), inside the unrotated rectangle, is not.
    r.ctx->SetTransform(Matrix3x2F::Rotation(90, PointF{20, 20}));
    r.ctx->FillRectangle(RectF{25, 18, 35, 22}, blue);
    EXPECT_EQ(r.at(20, 30), 0xFF0000FFu);
    EXPECT_EQ(r.at(30, 20), 0xFFFFFFFFu);
    // The same mapping on a single point: the offset (10, 0) becomes (0, 10). The tolerance is
    // there because the sine and cosine are floating-point results.
    const PointF p = Matrix3x2F::Rotation(90, PointF{20, 20}).TransformPoint(PointF{30, 20});
    EXPECT_NEAR(p.x, 20, 1e-4);
    EXPECT_NEAR(p.y, 30, 1e-4);
}

TEST_F(D2dTarget, PathGeometriesAndArcs) {
    Factory& f = Factory::instance();
    auto g = f.CreatePathGeometry();
    GeometrySink* sink = g->Open();
    ASSERT_NE(sink, nullptr);
    // A geometry hands out its sink once; a second Open while the first is in use gives null.
    EXPECT_EQ(g->Open(), nullptr);
    // The upper half circle from (0, 50) to (100, 50), clockwise on screen, closed to a half disc.
    sink->BeginFigure(PointF{0, 50}, FigureBegin::Filled);
    sink->AddArc(ArcSegment{PointF{100, 50}, SizeF{50, 50}, 0, SweepDirection::Clockwise, ArcSize::Small});
    // The refused Close leaves the sink usable: the figure can still be ended, and the next Close
    // succeeds. After that success a further Close fails.
    EXPECT_EQ(sink->Close(), E_FAIL);  // a figure is open
    sink->EndFigure(FigureEnd::Closed);
    EXPECT_EQ(sink->Close(), S_OK);
    EXPECT_EQ(sink->Close(), E_FAIL);
    // The circle has its centre at (50, 50) and radius 50, so its upper half reaches y 0 and the
    // closing line lies at y 50. Half a pixel of tolerance leaves room for an approximated curve.
    const RectF b = g->GetBounds();
    EXPECT_NEAR(b.top, 0, 0.5);
    EXPECT_NEAR(b.bottom, 50, 0.5);
    EXPECT_NEAR(b.left, 0, 0.5);
    EXPECT_NEAR(b.right, 100, 0.5);
    EXPECT_TRUE(g->FillContainsPoint(PointF{50, 10}));
    EXPECT_FALSE(g->FillContainsPoint(PointF{50, 60}));
    // Inside the bounding box but outside the arc: (5, 5) is about 64 from the centre, more than
    // the radius of 50. This tells a real outline test from a bounds test.
    EXPECT_FALSE(g->FillContainsPoint(PointF{5, 5}));

    // A large counter-clockwise arc of 270°: the pie from 0° to 270° misses its top-right quadrant.
    auto pie = f.CreatePathGeometry();
    sink = pie->Open();
    sink->BeginFigure(PointF{50, 50}, FigureBegin::Filled);
    sink->AddLine(PointF{90, 50});
    // Clockwise on screen, the arc runs from (90, 50) through (50, 90) and (10, 50) to (50, 10),
    // three quarters of the circle about (50, 50). Small would take the 90 degree arc of the other
    // circle of radius 40 through both end points, the one centred on (90, 10).
    sink->AddArc(ArcSegment{PointF{50, 10}, SizeF{40, 40}, 0, SweepDirection::Clockwise, ArcSize::Large});
    sink->EndFigure(FigureEnd::Closed);
    ASSERT_EQ(sink->Close(), S_OK);
    EXPECT_TRUE(pie->FillContainsPoint(PointF{30, 30}));   // top left
    EXPECT_TRUE(pie->FillContainsPoint(PointF{70, 70}));   // bottom right
    EXPECT_FALSE(pie->FillContainsPoint(PointF{70, 30}));  // top right is the missing quadrant

    // A hollow figure strokes but does not fill.
    auto hollow = f.CreatePathGeometry();
    sink = hollow->Open();
    sink->BeginFigure(PointF{0, 0}, FigureBegin::Hollow);
    const PointF pts[] = {{30, 0}, {30, 30}};
    sink->AddLines(pts, 2);
    sink->EndFigure(FigureEnd::Open);
    ASSERT_EQ(sink->Close(), S_OK);
    // (20, 10) lies inside the triangle that the two lines and the implied closing edge make, so
    // it is the Hollow flag that keeps it unfilled. The figure is still counted below.
    EXPECT_FALSE(hollow->FillContainsPoint(PointF{20, 10}));
    EXPECT_EQ(hollow->GetFigureCount(), 1u);

    // A custom dash style needs a pattern; with no dashes given, no style is created.
    EXPECT_EQ(f.CreateStrokeStyle(StrokeStyleProperties{.dashStyle = DashStyle::Custom}, nullptr, 0), nullptr);
}

TEST_F(D2dTarget, DashedStrokesFollowTheirPattern) {
    Target t(60, 10);
    SolidColorBrush red(kRed);
    // Dash lengths are multiples of the stroke width: at width 2, {3, 2} gives 6 pixels on and 4
    // off, a period of 10.
    const float dashes[] = {3, 2};
    StrokeStyleProperties props;
    props.dashStyle = DashStyle::Custom;
    auto style = Factory::instance().CreateStrokeStyle(props, dashes, 2);
    t.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    t.ctx->DrawLine(PointF{0, 5}, PointF{50, 5}, red, 2.0f, style.get());  // 6 on, 4 off
    ASSERT_EQ(t.ctx->EndDraw(), S_OK);
    // A line of width 2 at y 5 covers rows 4 and 5. Along row 4, x 0 to 5 must be red, 6 to 9 not,
    // 10 to 15 red again, and so on up to x 49.
    for (int x = 0; x < 50; ++x) EXPECT_EQ(t.at(x, 4) == 0xFFFF0000u, x % 10 < 6) << x;
}

TEST_F(D2dTarget, BitmapsAndSprites) {
    Target t;
    // A 2 × 2 bitmap with a transparent pixel, drawn at half opacity.
    const uint32_t px[] = {0xFFFF0000u, 0x00000000u, 0xFF0000FFu, 0xFF0000FFu};
    // The pitch is in bytes: 2 pixels of 4 bytes make 8. Rows run from the top, so red and
    // transparent lie above two blues.
    auto bmp = t.ctx->CreateBitmap(SizeU{2, 2}, px, 8);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->GetPixelSize(), (SizeU{2, 2}));
    // A size with no width is refused with null, even though the pixel data is there.
    EXPECT_EQ(t.ctx->CreateBitmap(SizeU{0, 2}, px, 8), nullptr);
    // Each source pixel becomes a 10 x 10 block, and nearest-neighbour sampling keeps the blocks
    // solid, so one probe per block is enough. Opacity is 1, so red and blue arrive unchanged,
    // while the transparent pixel leaves the white target showing at (15, 5).
    t.ctx->DrawBitmap(*bmp, RectF{0, 0, 20, 20}, 1.0f, BitmapInterpolationMode::NearestNeighbor);
    EXPECT_EQ(t.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(t.at(15, 5), 0xFFFFFFFFu);
    EXPECT_EQ(t.at(15, 15), 0xFF0000FFu);

    // Sprites: a white pixel tinted into two rectangles, and glyph-like alpha cut from an atlas.
    auto white = t.ctx->CreateBitmap(SizeU{1, 1}, px + 0, 4);
    const uint32_t whitePx = 0xFFFFFFFFu;
    // The bitmap was created from the first entry of px, which is red. Copying with a null
    // rectangle replaces its whole content with white before the sprites tint it.
    white->CopyFromMemory(nullptr, &whitePx, 4);
    SpriteBatch batch;
    const RectF rects[] = {{20, 0, 30, 5}, {30, 0, 40, 5}};
    const ColorF colours[] = {kRed, kBlue};
    ASSERT_EQ(batch.AddSprites(2, rects, nullptr, colours), S_OK);
    EXPECT_EQ(batch.GetSpriteCount(), 2u);
    // With both range arguments 0 the whole batch is drawn: the two probes below find both
    // sprites.
    t.ctx->DrawSpriteBatch(batch, 0, 0, *white);
    EXPECT_EQ(t.at(25, 2), 0xFFFF0000u);
    EXPECT_EQ(t.at(35, 2), 0xFF0000FFu);

    Bitmap atlas(SizeU{4, 4}, BitmapProperties{true});
    atlas.image().fill(0);
    atlas.image().setPixel(1, 1, 0xFFFFFFFFu);
    // Half-transparent white in premultiplied form: the colour bytes are already scaled by the
    // alpha of 0x80.
    atlas.image().setPixel(2, 1, 0x80808080u);
    SpriteBatch glyphs;
    const RectF dest[] = {{20, 20, 24, 24}};
    const RectU src[] = {{0, 0, 4, 4}};
    const ColorF green[] = {{0, 1, 0, 1}};
    glyphs.AddSprites(1, dest, src, green);
    // Source and destination are both 4 x 4, so atlas pixels map one to one: (1, 1) lands on (21,
    // 21) and (2, 1) on (22, 21).
    t.ctx->DrawSpriteBatch(glyphs, 0, 1, atlas);
    t.ctx->SetTransform(Matrix3x2F::Translation(0.25f, 10));  // not on whole pixels: the painter path
    t.ctx->DrawSpriteBatch(glyphs, 0, 1, atlas);
    ASSERT_EQ(t.ctx->EndDraw(), S_OK);
    EXPECT_EQ(t.at(21, 21), 0xFF00FF00u);
    // Green with alpha 128 over white leaves 127/255 of the white. Red falls to 127, while green
    // gets 128 from the sprite and 127 from the target, 255 again.
    const uint32_t half = t.at(22, 21);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);
    EXPECT_EQ((half >> 8) & 0xFF, 0xFFu);
    EXPECT_EQ(t.at(20, 20), 0xFFFFFFFFu);
    EXPECT_EQ((t.at(21, 31) >> 8) & 0xFF, 0xFFu);  // the second copy, ten rows down
}

TEST_F(D2dTarget, FlatSpritesGiveThePixelsOfTheirRectangleFills) {
    // Whole-pixel, inverted, half-outside, fractional (halves too) and translucent rectangles, under a clip and a
    // translation: the one-pixel sprites and the plain fills of the same rectangles give the same picture.
    const RectF rects[] = {{2, 2, 12, 7},         {30, 20, 20, 10}, {-5, 35, 8, 45},        {14.5f, 3, 17.25f, 9.5f},
                           {5, 10, 25, 12},        {18, 18, 18, 30}, {36, 0, 50, 4},         {1, 30, 3, 38},
                           {20.49f, 26, 21.5f, 28}, {-0.5f, 0.4f, 0.6f, 1.5f}, {26.7f, 31.2f, 26.9f, 33.8f}};
    const ColorF colours[] = {kRed, kBlue, {0, 1, 0, 1}, kRed, {0, 0, 1, 0.5f}, kRed, kBlue, {0.2f, 0.4f, 0.6f, 1},
                              kBlue, kRed, {0, 1, 0, 1}};
    const int n = static_cast<int>(std::size(rects));
    for (const Matrix3x2F& world : {Matrix3x2F::Identity(), Matrix3x2F::Translation(3, -2)}) {
        Target sprites, fills;
        for (Target* t : {&sprites, &fills}) {
            // Set before the clip is pushed and kept for the drawing, and done alike on both
            // targets, so any difference comes from the way the rectangles are drawn.
            t->ctx->SetTransform(world);
            t->ctx->PushAxisAlignedClip(RectF{0, 0, 34, 36}, AntialiasMode::Aliased);
            t->ctx->SetAntialiasMode(AntialiasMode::Aliased);
        }
        const uint32_t whitePx = 0xFFFFFFFFu;
        auto white = sprites.ctx->CreateBitmap(SizeU{1, 1}, &whitePx, 4);
        SpriteBatch batch;
        ASSERT_EQ(batch.AddSprites(static_cast<uint32_t>(n), rects, nullptr, colours), S_OK);
        // The one-pixel white bitmap is stretched over each rectangle and tinted. The fills target
        // gets the same rectangles and colours through DrawRectSprites, with no bitmap. Both draw
        // in array order, which matters where a translucent rectangle overlaps another.
        sprites.ctx->DrawSpriteBatch(batch, 0, 0, *white);
        fills.ctx->DrawRectSprites(rects, colours, n);
        for (Target* t : {&sprites, &fills}) {
            t->ctx->PopAxisAlignedClip();
            ASSERT_EQ(t->ctx->EndDraw(), S_OK);
        }
        // Differences are added up, so a mismatch gives one failure with a count instead of one
        // for each pixel.
        int differ = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) differ += sprites.at(x, y) != fills.at(x, y);
        EXPECT_EQ(differ, 0) << "translated " << (world.dx != 0);
        EXPECT_EQ(sprites.at(35, 1), 0xFFFFFFFFu) << "clipped away";
        // This pixel serves both passes: the first rectangle covers it untranslated, and
        // translated by (3, -2) it becomes {5, 0, 15, 5}, with (5, 4) in its bottom left corner.
        EXPECT_EQ(sprites.at(5, 4), 0xFFFF0000u) << "a whole-pixel fill";
    }
}

TEST_F(D2dTarget, DrawnBoundsHoldEveryPixelDrawn) {
    SolidColorBrush red(kRed);
    const uint32_t redPx = 0xFFFF0000u;
    // Each case is a plain function pointer, so its lambda captures nothing and gets the context,
    // brush and bitmap as arguments.
    struct Case {
        const char* what;
        void (*draw)(DeviceContext&, const SolidColorBrush&, const Bitmap& pixel);
        bool whole;  // not bounded: the whole target
    };
    const Case cases[] = {
        {"fill", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) { c.FillRectangle(RectF{3.5f, 4, 9, 12}, b); }, false},
        {"wide line", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) { c.DrawLine({10, 10}, {20, 25}, b, 5, nullptr); }, false},
        {"lines", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) {
             const PointF pairs[] = {{2, 30}, {8, 36}, {30, 2}, {33, 9}};
             // The count is in lines, not points: two lines take four points.
             c.DrawLinesBatch(pairs, 2, b, 2);
         }, false},
        {"ellipse", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) { c.DrawEllipse({{20, 20}, 6, 3}, b, 3, nullptr); }, false},
        {"translated sprites", [](DeviceContext& c, const SolidColorBrush&, const Bitmap& white) {
             // Bounds are in target pixels, so they must include the transform: {20, 22, 26, 30}
             // is drawn at {24, 25, 30, 33}, partly outside its untransformed place.
             c.SetTransform(Matrix3x2F::Translation(4, 3));
             SpriteBatch batch;
             const RectF rects[] = {{1, 1, 5, 3}, {20, 22, 26, 30}};
             const ColorF colours[] = {kRed, kBlue};
             batch.AddSprites(2, rects, nullptr, colours);
             c.DrawSpriteBatch(batch, 0, 0, white);
             c.SetTransform(Matrix3x2F::Identity());
         }, false},
        {"bitmap", [](DeviceContext& c, const SolidColorBrush&, const Bitmap& white) {
             c.DrawBitmap(white, RectF{12, 30, 18, 34}, 1, BitmapInterpolationMode::NearestNeighbor);
         }, false},
        {"text", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) {
             auto format = Factory::instance().CreateTextFormat(u"Microsoft YaHei", 400, FontStyle::Normal, 13);
             // The box is 6 x 4 pixels and the glyphs are larger, so bounds taken from the box
             // would miss pixels.
             c.DrawText(u"3856", *format, RectF{4, 6, 10, 10}, b);  // runs past its small box
         }, false},
        {"underlined text", [](DeviceContext& c, const SolidColorBrush& b, const Bitmap&) {
             auto format = Factory::instance().CreateTextFormat(u"Microsoft YaHei", 400, FontStyle::Normal, 12);
             TextLayout layout(u"g_y", *format, 30, 20);
             // The range covers all three characters. Descenders and the underline reach low on
             // the line, and the bounds must hold both.
             layout.SetUnderline(true, TextRange{0, 3});
             c.DrawTextLayout(PointF{12, 14}, layout, b);
         }, false},
        {"clear", [](DeviceContext& c, const SolidColorBrush&, const Bitmap&) { c.Clear(kBlue); }, true},
    };
    for (const Case& k : cases) {
        Target t;
        // The bitmap's pixel is red because the bitmap case draws it untinted: white on a white
        // target would change nothing, and the check for a pixel inside would fail.
        auto pixel = t.ctx->CreateBitmap(SizeU{1, 1}, &redPx, 4);
        const Image before = t.img;
        // The constructor's Clear has marked the whole target. Without the reset the bounds would
        // hold any drawing, and the check on k.whole would fail for the bounded cases.
        t.ctx->ResetDrawnBounds();
        EXPECT_EQ(t.ctx->DrawnBounds(), RECT{}) << k.what;
        k.draw(*t.ctx, red, *pixel);
        const RECT b = t.ctx->DrawnBounds();
        ASSERT_EQ(t.ctx->EndDraw(), S_OK);
        int outside = 0, inside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // A pixel counts as drawn if its value changed. The bounds may be larger than the
                // change but not smaller.
                if (t.at(x, y) == before.pixel(x, y)) continue;
                const bool in = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                (in ? inside : outside) += 1;
            }
        // Guards against an empty pass: a case that drew nothing would also have no pixel outside.
        EXPECT_GT(inside, 0) << k.what;
        EXPECT_EQ(outside, 0) << k.what;
        // Bounds that simply gave the whole target would hold every pixel too, so the cases marked
        // as bounded must come out smaller.
        EXPECT_EQ(b == (RECT{0, 0, 40, 40}), k.whole) << k.what << " " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        // The region can be tighter than its bounds, as with the two separate lines, so its
        // rectangles are checked on their own to hold each changed pixel.
        const std::vector<RECT> rects = t.ctx->DrawnRegion().rects();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                if (t.at(x, y) == before.pixel(x, y)) continue;
                bool in = false;
                for (const RECT& r : rects) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                EXPECT_TRUE(in) << k.what << " " << x << "," << y;
            }
    }
}

TEST_F(D2dTarget, LinesOfABatchGiveThePixelsOfOneLineCallEach) {
    // Crossing, touching, steep, shallow, sub-pixel and off-target segments, drawn over each other.
    const PointF pairs[] = {{2.5f, 3}, {37, 30.5f}, {2, 30}, {36, 4},   {20, 2}, {21, 38},  {3, 20}, {38, 21.5f},
                            {10, 10}, {10.4f, 10.3f}, {36, 4}, {30, 36}, {-5, 10}, {50, 18}, {8, 35}, {30.25f, 35.75f}};
    // Lines, not points: pairs holds 16 points, and line i runs from pairs[2 * i] to pairs[2 * i +
    // 1].
    constexpr int kLines = 8;
    const ColorF halfGreen{0, 0.5f, 0.25f, 1};
    struct Case {
        const char* what;
        float width;
        AntialiasMode mode;
        float opacity;
    };
    const Case cases[] = {{"hairline", 1, AntialiasMode::PerPrimitive, 1},  {"wide", 2.5f, AntialiasMode::PerPrimitive, 1},
                          {"thin", 0.4f, AntialiasMode::PerPrimitive, 1},   {"aliased", 1, AntialiasMode::Aliased, 1},
                          {"aliased wide", 3, AntialiasMode::Aliased, 1},   {"translucent", 1.5f, AntialiasMode::PerPrimitive, 0.6f}};
    for (const Case& c : cases) {
        // Opacity matters where lines cross: at 0.6 a shared pixel is blended once for each line,
        // so a batch that merged its lines into one shape would give other pixels.
        SolidColorBrush brush(halfGreen, c.opacity);
        Target each, batched;
        for (Target* t : {&each, &batched}) {
            t->ctx->SetAntialiasMode(c.mode);
            // Drops the mark left by the opening Clear; otherwise both regions would be the whole
            // target and comparing them would prove nothing.
            t->ctx->ResetDrawnBounds();
        }
        for (int i = 0; i < kLines; ++i) each.ctx->DrawLine(pairs[2 * i], pairs[2 * i + 1], brush, c.width, nullptr);
        batched.ctx->DrawLinesBatch(pairs, kLines, brush, c.width, true);
        EXPECT_EQ(batched.ctx->DrawnRegion(), each.ctx->DrawnRegion()) << c.what << ": marked segment by segment";
        for (Target* t : {&each, &batched}) ASSERT_EQ(t->ctx->EndDraw(), S_OK);
        int differ = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) differ += each.at(x, y) != batched.at(x, y);
        EXPECT_EQ(differ, 0) << c.what;
        // At least 41 of the 1600 pixels must have changed, so two blank pictures cannot pass as
        // equal.
        EXPECT_LT(countColour(batched.img, 0xFFFFFFFFu), 40 * 40 - 40) << c.what << ": the lines were drawn";
    }
}

TEST_F(D2dTarget, DrawnRegionOfACrosshairIsTwoStrips) {
    Target t(400, 300);
    const uint32_t whitePx = 0xFFFFFFFFu;
    auto pixel = t.ctx->CreateBitmap(SizeU{1, 1}, &whitePx, 4);
    t.ctx->ResetDrawnBounds();
    SpriteBatch batch;
    const RectF rects[] = {{0, 150, 400, 151}, {200, 0, 201, 300}};
    const ColorF colours[] = {kRed, kRed};
    batch.AddSprites(2, rects, nullptr, colours);
    t.ctx->DrawSpriteBatch(batch, 0, 0, *pixel);
    const DirtyRegion& drawn = t.ctx->DrawnRegion();
    // The two lines cover 400 + 300 - 1 = 699 pixels, and their bounding box all 120000. The limit
    // of 15000 leaves room for a region coarser than single pixels but not for the box.
    EXPECT_LT(drawn.area(), 400 * 300 / 8) << "not the bounding box of the two lines";
    EXPECT_EQ(drawn.bounds(), (RECT{0, 0, 400, 300}));
    ASSERT_EQ(t.ctx->EndDraw(), S_OK);
}

TEST_F(D2dTarget, TargetsSwitchInsideAFrame) {
    Target t;
    Bitmap off(SizeU{10, 10}, BitmapProperties{true});
    SolidColorBrush red(kRed);
    // The context is given a plain pointer, so the bitmap must live for as long as it is the
    // target. The reported size changes with the target.
    t.ctx->SetTarget(&off);
    EXPECT_EQ(t.ctx->GetTarget(), &off);
    EXPECT_EQ(t.ctx->GetPixelSize(), (SizeU{10, 10}));
    t.ctx->Clear(ColorF{0, 0, 0, 0});
    t.ctx->FillRectangle(RectF{0, 0, 5, 5}, red);
    // Null goes back to the context's own image. The bitmap has to stop being the target before it
    // is drawn from.
    t.ctx->SetTarget(nullptr);
    t.ctx->DrawBitmap(off, RectF{30, 30, 40, 40}, 1.0f, BitmapInterpolationMode::NearestNeighbor);
    ASSERT_EQ(t.ctx->EndDraw(), S_OK);
    EXPECT_EQ(off.image().pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(off.image().pixel(7, 7), 0u);
    // Drawn at its own size with an offset of 30: red (2, 2) lands on (32, 32), and transparent
    // (7, 7) leaves (37, 37) white.
    EXPECT_EQ(t.at(32, 32), 0xFFFF0000u);
    EXPECT_EQ(t.at(37, 37), 0xFFFFFFFFu);
}

// A drawing held for the next call: a fill of its own on the context, counted.
struct HeldFill {
    DeviceContext* ctx;
    RectF rect;
    ColorF colour;
    int runs = 0;
    // Takes the object as a void pointer to fit the callback. The context holds that address until
    // it runs or cancels the drawing, so the object must stay alive and in place until then.
    static void draw(void* self) {
        auto* h = static_cast<HeldFill*>(self);
        ++h->runs;
        SolidColorBrush brush(h->colour);
        // This is itself a call on the context, of the kind that sets waiting drawings running. An
        // entry must be off the list before it runs, or the fill would start it again.
        h->ctx->FillRectangle(h->rect, brush);
    }
};

TEST_F(D2dTarget, PendingDrawingsRunOnceEachInTheOrderSetBeforeTheNextCall) {
    Target t;
    t.ctx->SetAntialiasMode(AntialiasMode::Aliased);
    HeldFill red{t.ctx.get(), RectF{0, 0, 10, 10}, kRed};
    HeldFill blue{t.ctx.get(), RectF{5, 0, 15, 10}, kBlue};
    HeldFill dropped{t.ctx.get(), RectF{0, 20, 10, 30}, kRed};
    t.ctx->SetPendingDrawing(&HeldFill::draw, &red);
    t.ctx->SetPendingDrawing(&HeldFill::draw, &blue);
    t.ctx->SetPendingDrawing(&HeldFill::draw, &red);  // already waiting: keeps its place
    t.ctx->SetPendingDrawing(&HeldFill::draw, &dropped);
    t.ctx->CancelPendingDrawing(&dropped);
    EXPECT_EQ(t.at(2, 2), 0xFFFFFFFFu) << "nothing drawn before the next call";
    SolidColorBrush white(kWhite);
    // The call that sets the waiting drawings off. It covers x 12 to 15 of blue's rectangle, so
    // (13, 2) shows which was drawn last.
    t.ctx->FillRectangle(RectF{12, 0, 20, 10}, white);
    EXPECT_EQ(red.runs, 1);
    EXPECT_EQ(blue.runs, 1);
    EXPECT_EQ(dropped.runs, 0);
    EXPECT_EQ(t.at(2, 2), 0xFFFF0000u);
    // Red and blue overlap from x 5 to 10. Had setting red a second time moved it to the end, this
    // pixel would be red.
    EXPECT_EQ(t.at(7, 2), 0xFF0000FFu) << "blue was set after red: its fill lies over red's, and red's own call ran it no sooner";
    EXPECT_EQ(t.at(13, 2), 0xFFFFFFFFu) << "the call itself comes after both";
    EXPECT_EQ(t.at(2, 22), 0xFFFFFFFFu);
    ASSERT_EQ(t.ctx->EndDraw(), S_OK);
    EXPECT_EQ(red.runs, 1) << "run once";
}

TEST_F(D2dTarget, BitmapOverBlackGivesTheClearAndDrawPixels) {
    // Premultiplied pixels from transparent to opaque, put in place of a white target's.
    std::vector<uint32_t> pixels(40 * 40);
    for (int i = 0; i < 40 * 40; ++i) {
        // 7 and 256 share no factor, so each alpha from 0 to 255 turns up within the first 256
        // pixels.
        const uint32_t a = static_cast<uint32_t>(i * 7 % 256);
        // Each colour is a fraction of the alpha and so cannot exceed it, as premultiplied pixels
        // require. For i = 40, 280 % 256 gives alpha 24 and colours 18, 12 and 4.
        pixels[static_cast<size_t>(i)] = (a << 24) | ((a * 3 / 4) << 16) | ((a / 2) << 8) | (a / 5);
    }
    for (const bool translated : {false, true}) {
        Target direct, reference;
        auto bitmap = direct.ctx->CreateBitmap(SizeU{40, 40}, pixels.data(), 160);
        const RECT part{3, 5, 31, 37};
        const RectF partF{3, 5, 31, 37};
        if (translated) direct.ctx->SetTransform(Matrix3x2F::Translation(0.5f, 0));  // not pixel for pixel: the general path
        direct.ctx->DrawBitmapOverBlack(*bitmap, part);
        direct.ctx->SetTransform(Matrix3x2F::Identity());
        // The clip holds the black Clear to the rectangle; without it the reference would be black
        // outside as well, where the direct target stays white.
        reference.ctx->PushAxisAlignedClip(partF, AntialiasMode::Aliased);
        reference.ctx->Clear(ColorF{0, 0, 0, 1});
        reference.ctx->PopAxisAlignedClip();
        // The same rectangle is source and destination, so pixels keep their places. Over opaque
        // black the colour bytes stay as they are and alpha becomes 255: 24, 18, 12, 4 ends as
        // 255, 18, 12, 4.
        reference.ctx->DrawBitmap(*bitmap, partF, 1.0f, BitmapInterpolationMode::NearestNeighbor, &partF);
        ASSERT_EQ(direct.ctx->EndDraw(), S_OK);
        ASSERT_EQ(reference.ctx->EndDraw(), S_OK);
        if (translated) continue;  // the general path only has to draw
        int differ = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) differ += direct.at(x, y) != reference.at(x, y);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(direct.at(0, 0), 0xFFFFFFFFu) << "outside the rectangle";
    }
}

TEST_F(D2dTarget, TintedSpritesBlendEveryCoverageOverEveryPixelExactly) {
    // Each result is colour × coverage × alpha over the pixel with every division by 255 rounded down,
    // over premultiplied pixels of all kinds and over opaque ones. Two 16 x 16 sprites: coverage 0..255
    // in turn, and a glyph's box, whose rows hold runs of no coverage and of whole coverage that the
    // four-pixel steps meet whole, in part and across their edges.
    std::vector<uint32_t> ramp(256), glyph(256);
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = (i << 24) | (i << 16) | (i << 8) | i;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t k = y % 3;
            // Rows 0 to 2 and 13 to 15 are empty. In the others the edges shift with y % 3: row 4
            // has k = 1, so x 0 to 3 is empty, 4 to 11 whole and 12 to 15 partial. The partial
            // formula gives 1 to 254, so it cannot turn into either extreme.
            const uint32_t c = y < 3 || y > 12 ? 0 : x < 2 + 2 * k ? 0 : x < 11 + k ? 255 : (x * 37 + y * 11) % 254 + 1;
            // Copies the coverage into all four bytes, which is premultiplied white at that alpha.
            glyph[y * 16 + x] = c * 0x01010101u;
        }
    const uint32_t colours[][4] = {{255, 51, 153, 255}, {26, 230, 102, 128}, {0, 0, 0, 255}, {255, 255, 255, 77}};  // r, g, b, a
    for (const std::vector<uint32_t>* sprite : {&ramp, &glyph})
        for (const PixelFormat format : {PixelFormat::Argb32Premultiplied, PixelFormat::Rgb32})
            for (const auto& bytes : colours) {
                const bool opaque = format == PixelFormat::Rgb32;
                const ColorF colour{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
                // Three columns wider than the sprite, which starts at x 3; columns 0 to 2 must
                // come out unchanged.
                Image img(19, 16, format);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 19; ++x) {
                        const uint32_t a = opaque ? 255 : static_cast<uint32_t>((x * 37 + y * 11) % 256);
                        const uint32_t v = static_cast<uint32_t>((x * 37 + y * 11) % 256);
                        // In the premultiplied format a equals v, so the colours stay within the
                        // alpha. In the opaque one alpha is 255 and the same colours are used.
                        img.setPixel(x, y, (a << 24) | ((v * 3 / 4) << 16) | ((v / 3) << 8) | (v * 9 / 10));
                    }
                const Image before = img;
                auto ctx = DeviceContext::ForImage(img);
                ctx->BeginDraw();
                auto bitmap = ctx->CreateBitmap(SizeU{16, 16}, sprite->data(), 64);
                SpriteBatch batch;
                const RectF dest{3, 0, 19, 16};  // a width the four-pixel steps do not divide from the left
                const RectU source{0, 0, 16, 16};
                batch.AddSprites(1, &dest, &source, &colour);
                ctx->DrawSpriteBatch(batch, 0, 0, *bitmap);
                ASSERT_EQ(ctx->EndDraw(), S_OK);
                const uint32_t cr = bytes[0], cg = bytes[1], cb = bytes[2], ca = bytes[3];
                int wrong = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 19; ++x) {
                        const uint32_t d = before.pixel(x, y);
                        uint32_t want = d;
                        if (x >= 3) {
                            // Coverage times the tint's alpha, rounded down. A coverage of 1 at
                            // alpha 128 gives 128 / 255 = 0, and the pixel is expected to stay as
                            // it was.
                            const uint32_t a = ((*sprite)[static_cast<size_t>(y * 16 + x - 3)] >> 24) * ca / 255;
                            if (a != 0) {
                                const uint32_t inv = 255 - a;
                                const uint32_t r = std::min(255u, cr * a / 255 + ((d >> 16) & 0xFF) * inv / 255);
                                // Both products are divided before they are added, and the order
                                // shows in the result. For green 230 at a = 128 over 100, 29440 /
                                // 255 = 115 and 12700 / 255 = 49 make 164; dividing the sum 42140
                                // once would give 165.
                                const uint32_t g = std::min(255u, cg * a / 255 + ((d >> 8) & 0xFF) * inv / 255);
                                const uint32_t b = std::min(255u, cb * a / 255 + (d & 0xFF) * inv / 255);
                                // An opaque target keeps alpha 255. Otherwise the alpha is blended
                                // by the same rule as the colours, with what the pixel had scaled
                                // by inv.
                                want = ((opaque ? 255 : a + (d >> 24) * inv / 255) << 24) | (r << 16) | (g << 8) | b;
                            }
                        }
                        wrong += img.pixel(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0) << (sprite == &ramp ? "ramp " : "glyph ") << (opaque ? "opaque " : "") << cr << "," << cg
                                    << "," << cb << "," << ca;
            }
}
