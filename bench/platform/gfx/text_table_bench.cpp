// A table of text as the self-drawn tables paint it: 1,000 rows × 6 columns of short trading texts
// (codes, prices, times, Chinese words, one column too long for its cell) in the CJK face at 13 px,
// into a 1280 × 1080 image (rows wrap around the image), through the GDI-like `TextOutW`, `DrawTextW`
// with an end ellipsis and the render target's `DrawText`, each against raw QPainter drawing the same
// text in the same font (the ellipsis case eliding with the font's metrics first).
//
// Read: each */Ratio benchmark reports facade_ms, raw_ms and ratio (the goal is ratio ≤ 1.2), the two
// paths timed alternately in one run, the median of each.

#include <benchmark/benchmark.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"

namespace {

using namespace platform::gfx;

constexpr int kW = 1280, kH = 1080, kRows = 1000, kColumns = 6, kRowHeight = 18, kColumnWidth = kW / kColumns;

struct Table {
    std::vector<std::u16string> cells;  // row-major
    Table() {
        const std::u16string codes[] = {u"rb2410", u"IF2409", u"m2501", u"au2412", u"TA501", u"sc2411"};
        const std::u16string words[] = {u"买入开仓", u"卖出平仓", u"已成交", u"部分成交", u"已撤单", u"挂单中"};
        for (int r = 0; r < kRows; ++r) {
            cells.push_back(codes[r % 6]);
            cells.push_back(words[(r / 3) % 6]);
            cells.push_back(std::u16string(u"3") + char16_t(u'0' + r % 10) + u"56." + char16_t(u'0' + (r / 10) % 10));
            cells.push_back(u"14:2" + std::u16string(1, char16_t(u'0' + r % 6)) + u":3" + char16_t(u'0' + r % 10) + u".500");
            cells.push_back(u"持仓 " + std::u16string(1, char16_t(u'1' + r % 9)) + u"28 手");
            cells.push_back(u"上海期货交易所螺纹钢主力合约 第" + std::u16string(1, char16_t(u'1' + r % 9)) + u"腿 委托说明");
        }
    }
    const std::u16string& at(int r, int c) const { return cells[static_cast<size_t>(r * kColumns + c)]; }
};

const Table& table() {
    static Table t;
    return t;
}

QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

int rowTop(int r) { return (r * kRowHeight) % (kH - kRowHeight); }

RECT cell(int r, int c) {
    const int top = rowTop(r);
    return RECT{c * kColumnWidth + 4, top, (c + 1) * kColumnWidth - 4, top + kRowHeight};
}

HGDIOBJ tableFont() {
    static HGDIOBJ font = CreateFontW(-13, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, u"微软雅黑");
    return font;
}

// The QFont the DC draws with, so both sides use one font.
const QFont& rawFont() { return *static_cast<const QFont*>(GdiCast<Font>(tableFont())->resolved->native()); }

// One frame of the table through the DC's text calls.
class GdiTable {
public:
    explicit GdiTable(bool ellipsis) : ellipsis_(ellipsis), image_(kW, kH, PixelFormat::Rgb32) {}
    void paint() {
        image_.fill(0xFF101010u);
        std::unique_ptr<DC> dc = DC::ForImage(image_);
        dc->SelectObject(tableFont());
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(230, 230, 230));
        const Table& t = table();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const std::u16string& s = t.at(r, c);
                RECT rc = cell(r, c);
                if (ellipsis_)
                    dc->DrawTextW(s.data(), static_cast<int>(s.size()), &rc,
                                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
                else
                    dc->TextOutW(rc.left, rc.top + 2, s.data(), static_cast<int>(s.size()));
            }
    }

private:
    bool ellipsis_;
    Image image_;
};

// The same frame through the render target's DrawText in cell boxes (centred vertically).
class TargetTable {
public:
    TargetTable() : image_(kW, kH, PixelFormat::Argb32Premultiplied), ctx_(DeviceContext::ForImage(image_)) {
        format_ = Factory::instance().CreateTextFormat(u"微软雅黑", 400, FontStyle::Normal, 13);
        format_->SetParagraphAlignment(ParagraphAlignment::Center);
        format_->SetWordWrapping(WordWrapping::NoWrap);
        brush_ = ctx_->CreateSolidColorBrush(ColorF{0.9f, 0.9f, 0.9f, 1});
    }
    void paint() {
        const Table& t = table();
        ctx_->BeginDraw();
        ctx_->Clear(ColorF{0.06f, 0.06f, 0.06f, 1});
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const RECT rc = cell(r, c);
                ctx_->DrawText(t.at(r, c), *format_, RectF{float(rc.left), float(rc.top), float(rc.right), float(rc.bottom)},
                               *brush_);
            }
        ctx_->EndDraw();
    }

private:
    Image image_;
    std::unique_ptr<DeviceContext> ctx_;
    std::shared_ptr<TextFormat> format_;
    std::shared_ptr<SolidColorBrush> brush_;
};

// The same frame straight with QPainter: one painter, the font set once, text at its baseline.
class RawTable {
public:
    enum class Mode { Point, Elided, Centred };
    explicit RawTable(Mode mode) : mode_(mode), image_(kW, kH, QImage::Format_RGB32) {}
    void paint() {
        image_.fill(0xFF101010u);
        QPainter p(&image_);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(rawFont());
        p.setPen(QColor(230, 230, 230));
        const QFontMetricsF m(rawFont());
        const double ascent = m.ascent();
        const Table& t = table();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const RECT rc = cell(r, c);
                const QString s = qs(t.at(r, c));
                switch (mode_) {
                    case Mode::Point: p.drawText(QPointF(rc.left, rc.top + 2 + ascent), s); break;
                    case Mode::Elided:
                        p.drawText(QPointF(rc.left, rc.top + (kRowHeight - m.height()) / 2 + ascent),
                                   m.elidedText(s, Qt::ElideRight, rc.right - rc.left));
                        break;
                    case Mode::Centred:
                        p.drawText(QPointF(rc.left, rc.top + (kRowHeight - m.height()) / 2 + ascent), s);
                        break;
                }
            }
    }

private:
    Mode mode_;
    QImage image_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Both paths alternately, so the ratio comes from one run under the same conditions.
void ratio(benchmark::State& state, const std::function<void()>& facade, const std::function<void()>& raw) {
    facade();
    raw();
    std::vector<double> f, r;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        facade();
        const auto t1 = std::chrono::steady_clock::now();
        raw();
        const auto t2 = std::chrono::steady_clock::now();
        f.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        r.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double fm = median(f), rm = median(r);
    state.counters["facade_ms"] = fm;
    state.counters["raw_ms"] = rm;
    state.counters["ratio"] = rm > 0 ? fm / rm : 0;
}

void BM_TextOutW_Ratio(benchmark::State& state) {
    EnsureGuiInstance();
    GdiTable gdi(false);
    RawTable raw(RawTable::Mode::Point);
    ratio(state, [&] { gdi.paint(); }, [&] { raw.paint(); });
    state.SetLabel("TextOutW vs QPainter::drawText, 1000x6");
}
BENCHMARK(BM_TextOutW_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_DrawTextWEllipsis_Ratio(benchmark::State& state) {
    EnsureGuiInstance();
    GdiTable gdi(true);
    RawTable raw(RawTable::Mode::Elided);
    ratio(state, [&] { gdi.paint(); }, [&] { raw.paint(); });
    state.SetLabel("DrawTextW end ellipsis vs elided QPainter::drawText, 1000x6");
}
BENCHMARK(BM_DrawTextWEllipsis_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_DeviceContextDrawText_Ratio(benchmark::State& state) {
    EnsureGuiInstance();
    TargetTable target;
    RawTable raw(RawTable::Mode::Centred);
    ratio(state, [&] { target.paint(); }, [&] { raw.paint(); });
    state.SetLabel("DeviceContext::DrawText vs QPainter::drawText, 1000x6");
}
BENCHMARK(BM_DeviceContextDrawText_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
