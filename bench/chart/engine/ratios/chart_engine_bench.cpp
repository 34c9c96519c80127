// The chart engine's costs against plain code doing the same work, each pair timed alternately in one
// run so that the ratio comes from the same conditions (counters: ours_ms, plain_ms, ratio):
//
// - TickMerge/N: 100,000 ticks (two a second) merged into a 1-minute series already holding N bars,
//   against the same bar-time rule folding them into a reserved std::vector of bars (goal <= 1.5,
//   the same for N = 1,000, 100,000 and 1,000,000: the ticks open about 830 bars, and a series
//   whose block has to move on a new bar would cost a copy of all its columns);
// - ColdLoad: 100,000 records loaded from the cache file with an empty memory map, against one read
//   of the file and a loop widening the records into six columns (goal <= 1.3);
// - WarmLoad: the same load answered from the memory map, against copying the six columns (<= 1.2);
// - Resample: 100,000 minute bars resampled to 5 minutes, against a plain bucketing loop (<= 2);
// - Frame: a 1920 x 1080 frame of 2,000 candles with volume, two average lines and 300 labels in
//   three layers, against the render target drawing the same pixels straight into one image (the
//   toolkit's own calls; <= 1.2), and a frame where only the real-time layer changed against a full
//   one (<= 0.2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart_scene.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/gui_instance.h"

namespace {

using namespace tillerbay;
namespace gfx = platform::gfx;
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Taken by value because sorting would reorder the caller's samples. An even count gives the upper
// of the two middle values: index 10 of 20. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Divides the medians, so one slow iteration hardly moves the result. A ratio above 1 means the
// engine took longer; a plain median of 0 reports 0 instead of dividing by it.
void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& plain) {
    const double o = median(ours), p = median(plain);
    state.counters["ours_ms"] = o;
    state.counters["plain_ms"] = p;
    state.counters["ratio"] = p > 0 ? o / p : 0;
}

constexpr std::int32_t kStart = 1704762000;  // 2024-01-09 09:00 China time

// One bar as a row, where the series keeps a column per field. The plain loops for ticks and for
// resampling both fold into a vector of these.
struct PlainBar {
    std::int32_t time;
    double open, high, low, close;
    std::int32_t volume;
};

void BM_TickMerge_Ratio(benchmark::State& state) {
    const auto existing = static_cast<std::int32_t>(state.range(0));
    constexpr int kTicks = 100000;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        // Both sides are built anew in each iteration, outside the clock. Merging again into the
        // same series would find the bars already there and open no new ones.
        ZROHLCDataSerial series("rb2405", PERIOD_M1, existing);
        // Only the times are filled, a minute apart and ending at kStart - 60, so the ticks from
        // kStart on come after the existing bars. The plain vector gets the same times.
        for (std::int32_t i = 0; i < existing; ++i) series.times[i] = kStart - 60 * (existing - i);
        std::vector<PlainBar> bars;
        // One bar per tick is the most the loop could add, so push_back never reallocates while it
        // is timed.
        bars.reserve(static_cast<std::size_t>(existing + kTicks));
        bars.resize(static_cast<std::size_t>(existing));
        for (std::int32_t i = 0; i < existing; ++i) bars[static_cast<std::size_t>(i)].time = kStart - 60 * (existing - i);

        const auto t0 = Clock::now();
        for (int k = 0; k < kTicks; ++k) {
            const double p = 3800 + (k % 17);
            // The integer division puts ticks 0 and 1 in the same second, so 100,000 ticks cover
            // 50,000 seconds, or about 833 minutes with some 120 ticks in each.
            series.mergeBar(kStart + k / 2, p, p, p, p, 1);
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < kTicks; ++k) {
            const double p = 3800 + (k % 17);
            // The bar time is worked out for each tick inside the timed loop, so that the plain
            // side pays for the rule too and not just for the folding.
            const std::int32_t key = computeBarTime(kStart + k / 2, PERIOD_M1, true, false, false, -1, -1, 28800);
            // Only a later bar time opens a bar. A tick with the same or an earlier time is folded
            // into the last one, which keeps its open and time.
            if (bars.empty() || bars.back().time < key) {
                bars.push_back(PlainBar{key, p, p, p, p, 1});
            } else {
                PlainBar& b = bars.back();
                b.high = std::max(b.high, p);
                b.low = std::min(b.low, p);
                b.close = p;
                b.volume += 1;
            }
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(bars.data());
        ours.push_back(ms(t0, t1));
        plain.push_back(ms(t1, t2));
    }
    report(state, ours, plain);
}
// The argument is the number of bars already held; the tick count stays the same, so a ratio that
// climbs with the argument shows a cost that depends on the series' length.
BENCHMARK(BM_TickMerge_Ratio)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(20);

// A cache root with one minute file of 100,000 records.
struct CacheFixture {
    // A fixed directory that the constructor and destructor both delete with all its contents.
    // Keep nothing else in it, and don't let two runs use it at once.
    std::filesystem::path root = std::filesystem::temp_directory_path() / "kestrune_chart_bench";
    KlineDiskCache cache;
    KlineContractRef contract{"rb2405", 2, 1};
    std::string path;

    CacheFixture() {
        // Clears what an interrupted run may have left, so the load can't pick up older records.
        std::filesystem::remove_all(root);
        cache.setRoot(root.string());
        ZROHLCDataSerial bars("rb2405", PERIOD_M1, 100000);
        for (std::int32_t i = 0; i < 100000; ++i) {
            // A slow sine of 50 either side of 3800 gives the records varying prices, the same in
            // every run.
            const double p = 3800 + std::sin(i * 0.01) * 50;
            bars.setBar(i, kStart + 60 * i, p, p + 2, p - 2, p + 1, 10 + i % 90);
        }
        cache.writeSeriesOf(contract, PERIOD_M1, bars);
        // Asked of the cache itself, so that rawRead opens the very file written above and not a
        // path spelled out a second time.
        path = cache.klineCachePath(contract, kKlineFileMinute);
    }
    ~CacheFixture() { std::filesystem::remove_all(root); }

    // The plain path: one read of the file, records widened into six columns.
    struct Columns {
        std::vector<std::int32_t> times, volumes;
        std::vector<double> opens, highs, lows, closes;
    };
    // Reads the layout directly: a 4-byte count at offset 0, records from offset 8, 24 bytes each
    // with a time, four floats and a volume. A change to the cache's file format has to be
    // followed here. It relies on the constructor having written the file.
    Columns rawRead() const {
        // Opened at the end so that tellg gives the size; the seek back to 0 is needed before the
        // read.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const auto size = static_cast<std::size_t>(in.tellg());
        std::vector<unsigned char> bytes(size);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        std::int32_t n = 0;
        std::memcpy(&n, bytes.data(), 4);
        Columns c;
        c.times.resize(static_cast<std::size_t>(n));
        c.volumes.resize(static_cast<std::size_t>(n));
        c.opens.resize(static_cast<std::size_t>(n));
        c.highs.resize(static_cast<std::size_t>(n));
        c.lows.resize(static_cast<std::size_t>(n));
        c.closes.resize(static_cast<std::size_t>(n));
        for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
            // Record 2, for example, starts at 8 + 48 = 56. The fields are copied with memcpy
            // because they lie in a plain byte buffer.
            const unsigned char* r = bytes.data() + 8 + 24 * j;
            float f[4];
            std::memcpy(&c.times[j], r, 4);
            std::memcpy(f, r + 4, 16);
            std::memcpy(&c.volumes[j], r + 20, 4);
            // The prices are stored as floats and widened to doubles here, which is the conversion
            // the comparison means to include.
            c.opens[j] = f[0], c.highs[j] = f[1], c.lows[j] = f[2], c.closes[j] = f[3];
        }
        return c;
    }
};

void BM_ColdLoad_Ratio(benchmark::State& state) {
    CacheFixture fx;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        fx.cache.removeCacheFileOf({"none", 2, 1}, PERIOD_M1);  // keeps the file; drops nothing of ours
        // The prefix has to match the fixture's contract code, or the load would be answered from
        // memory. The operating system's file cache is left alone, so this times reading and
        // decoding a file, not necessarily the disk.
        fx.cache.memory().dropPrefix("rb2405|");
        const auto t0 = Clock::now();
        auto series = fx.cache.loadSeriesOf(fx.contract, PERIOD_M1);
        const auto t1 = Clock::now();
        auto columns = fx.rawRead();
        const auto t2 = Clock::now();
        // Keeps the compiler from dropping either load as unused; it comes after the last clock
        // reading, so it isn't timed.
        benchmark::DoNotOptimize(series.get());
        benchmark::DoNotOptimize(columns.closes.data());
        ours.push_back(ms(t0, t1));
        plain.push_back(ms(t1, t2));
    }
    report(state, ours, plain);
}
BENCHMARK(BM_ColdLoad_Ratio)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_WarmLoad_Ratio(benchmark::State& state) {
    CacheFixture fx;
    // This load fills the memory map, so the timed ones find the series there. Its result stays
    // alive as the source of the plain copy.
    auto first = fx.cache.loadSeriesOf(fx.contract, PERIOD_M1);
    // The block is laid out for the capacity, so that and not a count of bars gives the size to
    // copy.
    const std::size_t n = static_cast<std::size_t>(first->capacity);
    std::vector<double> ours, plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto series = fx.cache.loadSeriesOf(fx.contract, PERIOD_M1);
        const auto t1 = Clock::now();
        // Four double columns and two 4-byte ones make 32 + 8 = 40 bytes a bar, the same as five
        // doubles. Plain new leaves the memory unset; make_unique would zero it first and add that
        // to the plain time.
        std::unique_ptr<double[]> copy(new double[5 * n]);
        // Works only while times is the start of the block and the other columns follow it without
        // gaps.
        std::memcpy(copy.get(), first->times, 40 * n);  // the one block of six columns
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(series.get());
        benchmark::DoNotOptimize(copy.get());
        ours.push_back(ms(t0, t1));
        plain.push_back(ms(t1, t2));
    }
    report(state, ours, plain);
}
BENCHMARK(BM_WarmLoad_Ratio)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_Resample_Ratio(benchmark::State& state) {
    constexpr std::int32_t kBars = 100000;
    ZROHLCDataSerial minutes("rb2405", PERIOD_M1, kBars);
    for (std::int32_t i = 0; i < kBars; ++i) {
        const double p = 3800 + (i % 23);
        minutes.setBar(i, kStart + 60 * i, p, p + 1, p - 1, p, 5);
    }
    std::vector<double> ours, plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // resampleToPeriod returns a raw pointer that the caller owns; freeing it falls after the
        // clock readings, at the end of the iteration.
        std::unique_ptr<ZROHLCDataSerial> five(minutes.resampleToPeriod(PERIOD_M5));
        const auto t1 = Clock::now();
        std::vector<PlainBar> buckets;
        // At most one bucket per minute bar, so the vector doesn't grow while timed.
        buckets.reserve(kBars);
        for (std::int32_t i = 0; i < kBars; ++i) {
            const std::int32_t key = barTimeOf(minutes.times[i], PERIOD_M5);
            // Any change of bar time opens a bucket, so bars of one bucket have to be adjacent, as
            // they are in this ascending series.
            if (buckets.empty() || buckets.back().time != key) {
                buckets.push_back(PlainBar{key, minutes.opens[i], minutes.highs[i], minutes.lows[i], minutes.closes[i],
                                           minutes.volumes[i]});
            } else {
                PlainBar& b = buckets.back();
                // Open and time stay those of the first bar. Five bars of one bucket with p from
                // 3800 to 3804 give open 3800, high 3805, low 3799, close 3804 and volume 25.
                b.high = std::max(b.high, minutes.highs[i]);
                b.low = std::min(b.low, minutes.lows[i]);
                b.close = minutes.closes[i];
                b.volume += minutes.volumes[i];
            }
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(five.get());
        benchmark::DoNotOptimize(buckets.data());
        ours.push_back(ms(t0, t1));
        plain.push_back(ms(t1, t2));
    }
    report(state, ours, plain);
}
BENCHMARK(BM_Resample_Ratio)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same candles, lines and labels drawn straight into one image with the render target.
class PlainFrame {
public:
    // Keeps a reference to the bars, so the caller's vector has to outlive this object; the spec
    // is copied. The context draws into image_, which is therefore declared before it and
    // destroyed after it. The text format is made here once, outside the timed paint.
    PlainFrame(const std::vector<chart_test::SceneBar>& bars, const chart_test::SceneSpec& spec)
        : bars_(bars), spec_(spec), image_(spec.width, spec.height, gfx::PixelFormat::Argb32Premultiplied),
          ctx_(gfx::DeviceContext::ForImage(image_)) {
        format_ = gfx::Factory::instance().CreateTextFormat(u"Segoe UI", 400, gfx::FontStyle::Normal, 13);
    }
    // Draws a whole frame each time, from working out the price range to EndDraw, and keeps
    // nothing between calls. It needs at least one bar and a high above the lowest low, since the
    // price mapping divides by that range.
    void paint() {
        ctx_->BeginDraw();
        ctx_->Clear(gfx::ColorF{0, 0, 0, 1});
        double lo = 1e18, hi = -1e18;
        for (const auto& b : bars_) lo = std::min(lo, b.low), hi = std::max(hi, b.high);
        const float top = 20, bottom = spec_.height * 0.7f;
        // Turns prices upside down into pixels: at a height of 1080 the highest price lands on 20
        // and the lowest on 756.
        auto y = [&](double p) { return static_cast<float>(bottom - (p - lo) / (hi - lo) * (bottom - top)); };
        // For 2,000 bars in 1920 px this is 1860 / 2000 = 0.93 px a bar, so neighbouring candles
        // can share a pixel column.
        const float step = static_cast<float>(spec_.width - 60) / static_cast<float>(bars_.size());
        std::vector<gfx::RectF> rects;
        std::vector<gfx::ColorF> colours;
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            const auto& b = bars_[i];
            const float x = 10 + step * static_cast<float>(i);
            const gfx::ColorF c = b.close >= b.open ? gfx::ColorF{1, 0.2f, 0.2f, 1} : gfx::ColorF{0.2f, 0.67f, 0.2f, 1};
            const float mid = std::floor(x + step / 2);
            rects.push_back({mid - 0.5f, y(b.high), mid + 0.5f, y(b.low)});
            // The body is at least 1 px wide, which is what a step of 0.93 gets, and the + 1 on
            // its lower edge keeps a bar with equal open and close 1 px high.
            rects.push_back({std::floor(x), std::floor(y(std::max(b.open, b.close))), std::floor(x + std::max(step - 1, 1.0f)),
                             std::floor(y(std::min(b.open, b.close)) + 1)});
            // Volume bars stand on height - 5. A volume of 1000 takes a quarter of the height, so
            // 500 is 135 px at 1080.
            rects.push_back({std::floor(x), spec_.height - 5 - static_cast<float>(b.volume) / 1000.0f * spec_.height * 0.25f,
                             std::floor(x + std::max(step - 1, 1.0f)), static_cast<float>(spec_.height - 5)});
            // One colour for each of the wick, body and volume rectangles pushed above; the two
            // vectors have to stay the same length for DrawRectSprites.
            colours.insert(colours.end(), 3, c);
        }
        ctx_->DrawRectSprites(rects.data(), colours.data(), static_cast<int>(rects.size()));
        auto brush = ctx_->CreateSolidColorBrush(gfx::ColorF{1, 1, 0, 1});
        for (int line = 0; line < spec_.lines; ++line) {
            const std::size_t window = line == 0 ? 10 : 30;
            std::vector<gfx::PointF> pairs;
            double sum = 0;
            gfx::PointF last{};
            for (std::size_t i = 0; i < bars_.size(); ++i) {
                sum += bars_[i].close;
                // A running sum: the bar that leaves the window is taken off, so each average
                // costs the same whatever the window.
                if (i >= window) sum -= bars_[i - window].close;
                if (i + 1 < window) continue;
                const gfx::PointF p{10 + step * static_cast<float>(i) + step / 2, y(sum / static_cast<double>(window))};
                // The first full window only sets last. With a window of 10, bar 9 gives the first
                // point and bar 10 the first segment, so 2,000 bars make 1,990 segments.
                if (i + 1 > window) pairs.insert(pairs.end(), {last, p});
                last = p;
            }
            // Each segment has its own two points, so the count passed is half the vector's size.
            ctx_->DrawLinesBatch(pairs.data(), static_cast<int>(pairs.size() / 2), *brush, 1.5f);
        }
        auto text = ctx_->CreateSolidColorBrush(gfx::ColorF{0.9f, 0.9f, 0.9f, 1});
        for (int i = 0; i < spec_.labels; ++i) {
            // Because 8 divides 24, the positions repeat every 24 labels and the later ones are
            // drawn over the earlier. The right and bottom edges lie beyond a 1920 x 1080 image.
            const gfx::RectF at{static_cast<float>(spec_.width - 56 - (i % 8) * 110), 16 + static_cast<float>(i % 24) * 42, 2000, 2000};
            ctx_->DrawText(u"3856.2", *format_, at, *text);
        }
        ctx_->EndDraw();
    }

private:
    const std::vector<chart_test::SceneBar>& bars_;
    chart_test::SceneSpec spec_;
    gfx::Image image_;
    std::unique_ptr<gfx::DeviceContext> ctx_;
    std::shared_ptr<gfx::TextFormat> format_;
};

void BM_Frame_Ratio(benchmark::State& state) {
    gfx::EnsureGuiInstance();
    D3DGlobalContext global;
    global.create();
    chart_test::SceneSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.candles = 2000;
    spec.labels = 300;
    // The environment variable changes the number of average lines on both sides, as both are
    // built from this spec. Text that isn't a number counts as 0, which leaves the lines out.
    spec.lines = std::getenv("KS_BENCH_LINES") ? std::atoi(std::getenv("KS_BENCH_LINES")) : 2;
    spec.volume = true;
    const auto bars = chart_test::sceneBars(spec.candles);
    D3DPaneSurface pane(nullptr, &global);
    pane.init(1.0f);
    pane.onSize(0, spec.width, spec.height, 1.0f);
    chart_test::registerSceneLayers(pane, bars, spec);
    PlainFrame plainFrame(bars, spec);
    // One untimed frame on each side first, so that costs paid only on first use stay out of the
    // samples.
    pane.renderFrame();
    plainFrame.paint();
    std::vector<double> full, plain, realtime;
    for (auto _ : state) {
        // Without this the pane would have no reason to redraw its unchanged layers, and the full
        // frame would not be a full one.
        pane.compositor().markAllDirty();
        const auto t0 = Clock::now();
        pane.renderFrame();
        const auto t1 = Clock::now();
        plainFrame.paint();
        const auto t2 = Clock::now();
        // Marks one layer of the three, so the next render shows what an update of that layer
        // alone costs. The marking is inside this timed span, while markAllDirty above is outside
        // its own.
        pane.compositor().markLayerDirty(2);
        pane.renderFrame();
        const auto t3 = Clock::now();
        full.push_back(ms(t0, t1));
        plain.push_back(ms(t1, t2));
        realtime.push_back(ms(t2, t3));
    }
    report(state, full, plain);
    state.counters["realtime_ms"] = median(realtime);
    // Measured against the pane's own full frame, not the plain one, and 0 if that median is 0.
    state.counters["realtime_ratio"] = median(full) > 0 ? median(realtime) / median(full) : 0;
    // The pixels the last real-time-only frame composed and presented again.
    state.counters["realtime_px"] = static_cast<double>(pane.compositor().composedArea().area());
}
BENCHMARK(BM_Frame_Ratio)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
