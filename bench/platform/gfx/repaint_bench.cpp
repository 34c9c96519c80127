// A full-HD chart repaint through the Direct2D-like render target against raw batched QPainter of the
// same scene: a clear, 5,000 random segments 5–60 px long (width 1, 8 colours), 200 filled rectangles
// 10–200 px and 300 short text runs in the CJK face at 13 px, into a 1920 × 1080 premultiplied image.
//
// Read: Repaint/Ratio reports facade_ms, raw_ms and ratio (the goal is ratio ≤ 1.2) from the two
// paths timed alternately in one run; the other benchmarks give each path alone.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"

namespace {

using namespace platform::gfx;

// Paints one seeded scene by two routes, the render target and plain QPainter, each into its own
// image of equal size. Both painters read the shared scene() and prepare brushes, layouts or line
// lists in their constructors, so the timed paint() calls mostly draw. Each frame starts with a
// full clear and then draws lines, rectangles and text in that order, which keeps the overlaps
// comparable. Every benchmark calls EnsureGuiInstance() before it builds a painter.
constexpr int kW = 1920, kH = 1080;

struct Scene {
    struct Segment {
        PointF a, b;
        int colour;
    };
    std::vector<Segment> segments;
    std::vector<RectF> rects;
    std::vector<int> rectColours;
    std::vector<std::u16string> texts;
    std::vector<PointF> textAt;
    std::array<ColorF, 8> colours;

    Scene() {
        // The fixed seed repeats the same scene on every run with the same standard library. All
        // values come from one generator, so adding or reordering a draw changes everything
        // generated after it.
        std::mt19937 rng(20261215);
        std::uniform_real_distribution<float> x(0, kW), y(0, kH), len(5, 60), ang(0, 6.2831853f), side(10, 200);
        // Red rises while green falls: i = 0 gives (0.2, 0.9, 0.5) and i = 7 gives (0.9, 0.2,
        // 0.5), so the components stay within 0 to 1.
        for (int i = 0; i < 8; ++i) colours[static_cast<size_t>(i)] = ColorF{0.2f + 0.1f * i, 0.9f - 0.1f * i, 0.5f, 1};
        for (int i = 0; i < 5000; ++i) {
            const PointF a{x(rng), y(rng)};
            const float l = len(rng), t = ang(rng);
            // The end may fall outside the image: a start at x = 1900 with length 60 and angle 0
            // ends at 1960, so some lines need clipping.
            segments.push_back({a, PointF{a.x + l * std::cos(t), a.y + l * std::sin(t)}, static_cast<int>(rng() % 8)});
        }
        for (int i = 0; i < 200; ++i) {
            const float l = x(rng), t = y(rng);
            rects.push_back(RectF{l, t, l + side(rng), t + side(rng)});
            rectColours.push_back(static_cast<int>(rng() % 8));
        }
        const std::u16string samples[] = {u"3856.2", u"买入开仓 3手", u"-12.50%", u"rb2405", u"持仓 128", u"卖出平仓", u"4120.0"};
        for (int i = 0; i < 300; ++i) {
            texts.push_back(samples[static_cast<size_t>(i) % 7]);
            textAt.push_back(PointF{x(rng), y(rng)});
        }
    }
};

// Built on the first call, which a painter's constructor makes, so the generation stays outside
// the timed loops.
const Scene& scene() {
    static Scene s;
    return s;
}

QColor qc(ColorF c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

// The render target as the chart engine drives it: slanted lines grouped by colour with one brush
// each (the line batch's flush), rectangles filled one by one, text from cached layouts.
class FacadePainter {
public:
    FacadePainter() : img_(kW, kH, PixelFormat::Argb32Premultiplied), ctx_(DeviceContext::ForImage(img_)) {
        const Scene& s = scene();
        for (const ColorF& c : s.colours) brushes_.push_back(ctx_->CreateSolidColorBrush(c));
        format_ = Factory::instance().CreateTextFormat(u"微软雅黑", 400, FontStyle::Normal, 13);
        for (const auto& t : s.texts) layouts_.push_back(Factory::instance().CreateTextLayout(t, *format_, 1000, 100));
        // Stores indices rather than copies. The colours come from rng() % 8, which keeps them
        // inside the eight buckets.
        for (size_t i = 0; i < s.segments.size(); ++i) byColour_[static_cast<size_t>(s.segments[i].colour)].push_back(i);
        white_ = ctx_->CreateSolidColorBrush(ColorF{1, 1, 1, 1});
    }
    void paint() {
        const Scene& s = scene();
        ctx_->BeginDraw();
        ctx_->Clear(ColorF{0.1f, 0.1f, 0.12f, 1});
        // Going colour by colour gives up the scene order of the lines. RawPainter uses the same
        // grouping, so crossing lines end up stacked alike.
        for (size_t c = 0; c < 8; ++c)
            for (size_t i : byColour_[c]) ctx_->DrawLine(s.segments[i].a, s.segments[i].b, *brushes_[c], 1.0f);
        for (size_t i = 0; i < s.rects.size(); ++i) ctx_->FillRectangle(s.rects[i], *brushes_[static_cast<size_t>(s.rectColours[i])]);
        for (size_t i = 0; i < layouts_.size(); ++i) ctx_->DrawTextLayout(s.textAt[i], *layouts_[i], *white_);
        ctx_->EndDraw();
    }

private:
    // Must stay declared before ctx_, which is created from it: members are initialised in
    // declaration order and destroyed in reverse.
    Image img_;
    std::unique_ptr<DeviceContext> ctx_;
    std::vector<std::shared_ptr<SolidColorBrush>> brushes_;
    std::shared_ptr<SolidColorBrush> white_;
    std::shared_ptr<TextFormat> format_;
    std::vector<std::shared_ptr<TextLayout>> layouts_;
    std::array<std::vector<size_t>, 8> byColour_;
};

// The same scene painted straight with QPainter: lines batched per colour, static texts.
class RawPainter {
public:
    RawPainter() : img_(kW, kH, QImage::Format_ARGB32_Premultiplied) {
        const Scene& s = scene();
        for (const auto& seg : s.segments) lines_[static_cast<size_t>(seg.colour)].push_back(QLineF(seg.a.x, seg.a.y, seg.b.x, seg.b.y));
        font_.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
        font_.setPixelSize(13);
        font_.setHintingPreference(QFont::PreferNoHinting);
        for (const auto& t : s.texts) {
            QStaticText st(QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())));
            // Lays the text out ahead of the first frame. The font and transform must match those
            // in paint(), which sets font_ and leaves the painter untransformed; otherwise the
            // layout is done again while drawing.
            st.prepare(QTransform(), font_);
            texts_.push_back(st);
        }
    }
    void paint() {
        const Scene& s = scene();
        // A new painter starts each frame with default state, so hints, pen and font are set
        // again. It ends when paint() returns, inside the timed span.
        QPainter p(&img_);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(img_.rect(), QColor::fromRgbF(0.1f, 0.1f, 0.12f));
        for (size_t c = 0; c < 8; ++c) {
            QPen pen(qc(s.colours[c]));
            pen.setWidthF(1.0);
            // QPen defaults to a square cap, which would lengthen each line by half its width, 0.5
            // px here, at both ends.
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLines(lines_[c].data(), static_cast<int>(lines_[c].size()));
        }
        for (size_t i = 0; i < s.rects.size(); ++i)
            p.fillRect(QRectF(QPointF(s.rects[i].left, s.rects[i].top), QPointF(s.rects[i].right, s.rects[i].bottom)),
                       qc(s.colours[static_cast<size_t>(s.rectColours[i])]));
        p.setFont(font_);
        p.setPen(Qt::white);
        // drawStaticText takes the top-left corner of the text, not its baseline, so no ascent is
        // added.
        for (size_t i = 0; i < texts_.size(); ++i) p.drawStaticText(QPointF(s.textAt[i].x, s.textAt[i].y), texts_[i]);
    }

private:
    QImage img_;
    QFont font_;
    std::array<std::vector<QLineF>, 8> lines_;
    std::vector<QStaticText> texts_;
};

void BM_Repaint_Facade(benchmark::State& state) {
    EnsureGuiInstance();
    FacadePainter f;
    for (auto _ : state) f.paint();
    state.SetLabel("render target, 1920x1080");
}
BENCHMARK(BM_Repaint_Facade)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Repaint_RawQPainter(benchmark::State& state) {
    EnsureGuiInstance();
    RawPainter r;
    for (auto _ : state) r.paint();
    state.SetLabel("raw batched QPainter, 1920x1080");
}
BENCHMARK(BM_Repaint_RawQPainter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both paths alternately, so that the ratio comes from one run under the same conditions.
void BM_Repaint_Ratio(benchmark::State& state) {
    EnsureGuiInstance();
    FacadePainter f;
    RawPainter r;
    // One untimed frame on each side keeps first-use work, such as filling glyph caches, out of
    // the samples.
    f.paint();
    r.paint();
    std::vector<double> facade, raw;
    // The library's own time for an iteration covers both paints together, so each side is
    // measured with separate clock readings.
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        f.paint();
        auto t1 = std::chrono::steady_clock::now();
        r.paint();
        auto t2 = std::chrono::steady_clock::now();
        facade.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        raw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes a copy, so sorting leaves the samples as recorded. An even count yields the upper
    // middle value: 60 samples give v[30], the 31st smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double fm = median(facade), rm = median(raw);
    state.counters["facade_ms"] = fm;
    state.counters["raw_ms"] = rm;
    // A quotient of the two medians, not a median of per-frame quotients: 6 ms against 5 ms gives
    // 1.2. A zero raw median reports 0 instead of dividing.
    state.counters["ratio"] = rm > 0 ? fm / rm : 0;
}
BENCHMARK(BM_Repaint_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
