// Text formats and layouts: measuring without trailing spaces, wrapping, alignment, trimming with an
// ellipsis, ranges of their own colour and weight, and the font metrics.

#include "gfx_test_support.h"

#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

using namespace platform::gfx;

class TextLayoutTest : public GfxTest {
protected:
    std::shared_ptr<TextFormat> format(float size = 13) {
        return Factory::instance().CreateTextFormat(u"Microsoft YaHei", 400, FontStyle::Normal, size);
    }
};

TEST_F(TextLayoutTest, FormatsMapTheirFamilyAndReportMetrics) {
    Factory& f = Factory::instance();
    EXPECT_EQ(f.CreateTextFormat(u"", 400, FontStyle::Normal, 12), nullptr);
    EXPECT_EQ(f.CreateTextFormat(u"Arial", 400, FontStyle::Normal, 0), nullptr);
    EXPECT_TRUE(f.FindFamily(u"微软雅黑"));
    EXPECT_TRUE(f.FindFamily(u"DejaVu Sans"));
    EXPECT_FALSE(f.FindFamily(u"No Such Face"));
    auto fmt = format(13);
    EXPECT_EQ(fmt->GetFontFamilyName(), u"Microsoft YaHei");
    EXPECT_FLOAT_EQ(fmt->GetFontSize(), 13);
    const FontMetrics m = fmt->GetFontMetrics();
    EXPECT_GT(m.designUnitsPerEm, 0);
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_GT(m.ascent + m.descent, m.designUnitsPerEm / 2);
}

TEST_F(TextLayoutTest, WidthLeavesOutTrailingSpaces) {
    auto fmt = format();
    auto bare = Factory::instance().CreateTextLayout(u"3856.2", *fmt, 1000, 100);
    auto spaced = Factory::instance().CreateTextLayout(u"3856.2   ", *fmt, 1000, 100);
    const TextMetrics a = bare->GetMetrics(), b = spaced->GetMetrics();
    EXPECT_FLOAT_EQ(a.width, b.width);
    EXPECT_GT(b.widthIncludingTrailingWhitespace, b.width + 5);
    EXPECT_FLOAT_EQ(a.width, a.widthIncludingTrailingWhitespace);
    EXPECT_EQ(a.lineCount, 1u);
    EXPECT_NEAR(a.height, fmt->lineHeight(), 1e-3);
    EXPECT_FLOAT_EQ(a.layoutWidth, 1000);

    auto empty = Factory::instance().CreateTextLayout(u"", *fmt, 100, 100);
    EXPECT_EQ(empty->GetMetrics().lineCount, 1u);
    EXPECT_FLOAT_EQ(empty->GetMetrics().width, 0);
}

TEST_F(TextLayoutTest, WrappingAlignmentAndLines) {
    auto fmt = format();
    auto l = Factory::instance().CreateTextLayout(u"买入开仓 卖出平仓 撤单 改单\n第二段", *fmt, 70, 200);
    const TextMetrics m = l->GetMetrics();
    EXPECT_GE(m.lineCount, 3u);
    EXPECT_LE(m.width, 70.01f);
    EXPECT_NEAR(m.height, m.lineCount * fmt->lineHeight(), 1e-3);
    std::vector<LineMetrics> lines(m.lineCount);
    uint32_t n = 0;
    EXPECT_EQ(l->GetLineMetrics(lines.data(), 1, &n), E_INVALIDARG);
    EXPECT_EQ(n, m.lineCount);
    ASSERT_EQ(l->GetLineMetrics(lines.data(), n, &n), S_OK);
    uint32_t total = 0;
    for (const LineMetrics& lm : lines) total += lm.length;
    EXPECT_EQ(total, l->text().size());
    EXPECT_EQ(l->shownLines().back(), u"第二段");

    // Centred, trailing, and the paragraph centred in its box.
    auto c = Factory::instance().CreateTextLayout(u"价格", *fmt, 100, 60);
    const float w = c->GetMetrics().width;
    c->SetTextAlignment(TextAlignment::Center);
    c->SetParagraphAlignment(ParagraphAlignment::Center);
    EXPECT_NEAR(c->GetMetrics().left, (100 - w) / 2, 1e-3);
    EXPECT_NEAR(c->GetMetrics().top, (60 - fmt->lineHeight()) / 2, 1e-3);
    c->SetTextAlignment(TextAlignment::Trailing);
    EXPECT_NEAR(c->GetMetrics().left, 100 - w, 1e-3);
    EXPECT_EQ(c->SetMaxWidth(-1), E_INVALIDARG);
}

TEST_F(TextLayoutTest, TrimmingEndsWithAnEllipsis) {
    auto fmt = format();
    fmt->SetWordWrapping(WordWrapping::NoWrap);
    fmt->SetTrimming(Trimming{TrimmingGranularity::Character}, true);
    auto l = Factory::instance().CreateTextLayout(u"涨停板价格 3856.2 跌停板价格 3500.0", *fmt, 90, 20);
    const auto shown = l->shownLines();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].back(), u'\u2026');
    EXPECT_LE(l->GetMetrics().width, 90.01f);
    LineMetrics lm;
    uint32_t n = 0;
    ASSERT_EQ(l->GetLineMetrics(&lm, 1, &n), S_OK);
    EXPECT_TRUE(lm.isTrimmed);

    // Without trimming the line runs past the box and keeps its text.
    auto plain = format();
    plain->SetWordWrapping(WordWrapping::NoWrap);
    auto whole = Factory::instance().CreateTextLayout(u"涨停板价格 3856.2 跌停板价格 3500.0", *plain, 90, 20);
    EXPECT_GT(whole->GetMetrics().width, 90);
    EXPECT_EQ(whole->shownLines()[0], u"涨停板价格 3856.2 跌停板价格 3500.0");

    // Wrapped text taller than its box: the last line that fits ends with the sign.
    auto wrapped = format();
    wrapped->SetTrimming(Trimming{TrimmingGranularity::Word}, true);
    auto tall = Factory::instance().CreateTextLayout(u"one two three four five six seven eight nine", *wrapped, 60,
                                                     wrapped->lineHeight() * 2 + 1);
    const auto lines = tall->shownLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].back(), u'\u2026');
    const std::u16string head = lines[1].substr(0, lines[1].size() - 1);
    EXPECT_NE(std::u16string(u"one two three four five six seven eight nine").find(head + u" "), std::u16string::npos)
        << "cut inside a word";

    // A text that fits is not trimmed.
    auto fits = Factory::instance().CreateTextLayout(u"3856", *fmt, 90, 20);
    EXPECT_EQ(fits->shownLines()[0], u"3856");
}

TEST_F(TextLayoutTest, RangesDrawInTheirOwnColourAndWeight) {
    auto fmt = format(16);
    auto l = Factory::instance().CreateTextLayout(u"+1.5 -0.2 abc", *fmt, 200, 30);
    SolidColorBrush red(ColorFromRef(0x3232FF)), green(ColorFromRef(0x35AC35));
    ASSERT_EQ(l->SetDrawingEffect(&red, TextRange{0, 4}), S_OK);
    ASSERT_EQ(l->SetDrawingEffect(&green, TextRange{5, 4}), S_OK);
    auto ink = [&](const TextLayout& layout) {
        Image img(200, 30, PixelFormat::Argb32Premultiplied);
        auto ctx = DeviceContext::ForImage(img);
        ctx->BeginDraw();
        SolidColorBrush white(ColorF{1, 1, 1, 1});
        ctx->DrawTextLayout(PointF{0, 0}, layout, white);
        ctx->EndDraw();
        long sum = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x) sum += img.pixel(x, y) >> 24;
        return sum;
    };
    const long plainInk = ink(*l);
    ASSERT_EQ(l->SetFontWeight(FontWeight::Bold, TextRange{10, 3}), S_OK);
    EXPECT_GT(ink(*l), plainInk + 500);  // bold "abc" is heavier
    EXPECT_EQ(l->SetDrawingEffect(&red, TextRange{500, 2}), E_INVALIDARG);

    Image img(200, 30, PixelFormat::Argb32Premultiplied);
    auto ctx = DeviceContext::ForImage(img);
    ctx->BeginDraw();
    ctx->Clear(ColorF{0, 0, 0, 1});
    SolidColorBrush white(ColorF{1, 1, 1, 1});
    ctx->DrawTextLayout(PointF{0, 0}, *l, white);
    ASSERT_EQ(ctx->EndDraw(), S_OK);
    // The strongest pixel of each word carries that word's colour.
    auto dominant = [&](int x0, int x1) {
        uint32_t best = 0;
        int bestSum = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = img.pixel(x, y);
                const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
                if (sum > bestSum) { bestSum = sum; best = p; }
            }
        return best & 0xFFFFFF;
    };
    auto fmtWidth = [&](std::u16string_view s) { return static_cast<int>(Factory::instance().CreateTextLayout(s, *fmt, 500, 30)->GetMetrics().widthIncludingTrailingWhitespace); };
    const int w1 = fmtWidth(u"+1.5 "), w2 = fmtWidth(u"+1.5 -0.2 ");
    EXPECT_EQ(dominant(0, w1 - 3), 0xFF3232u);
    EXPECT_EQ(dominant(w1 + 1, w2 - 3), 0x35AC35u);
    EXPECT_EQ(dominant(w2 + 1, 199), 0xFFFFFFu);
}

// DrawText keeps its layouts: one per text, box and format settings, drawn alike from the cache.
TEST_F(TextLayoutTest, DrawTextLaysEachTextOutOnceAndFollowsItsFormat) {
    clearTextLayoutCache();
    Image img(200, 40, PixelFormat::Argb32Premultiplied);
    auto ctx = DeviceContext::ForImage(img);
    auto white = ctx->CreateSolidColorBrush(ColorF{1, 1, 1, 1});
    auto fmt = format();
    auto frame = [&](TextAlignment a) {
        fmt->SetTextAlignment(a);
        img.fill(0);
        ctx->BeginDraw();
        ctx->DrawText(u"3856.2", *fmt, RectF{0, 0, 200, 40}, *white);
        ctx->EndDraw();
        return img.encodePng().value_or("");
    };
    const std::string leading = frame(TextAlignment::Leading);
    EXPECT_EQ(textLayoutCacheSize(), 1u);
    EXPECT_EQ(frame(TextAlignment::Leading), leading);
    EXPECT_EQ(textLayoutCacheSize(), 1u);
    EXPECT_NE(frame(TextAlignment::Center), leading);  // the alignment set before the call holds
    EXPECT_EQ(textLayoutCacheSize(), 2u);
    // The cache does not lean on the caller's format: it may go, and a new one of another size differs.
    fmt.reset();
    fmt = format(20);
    EXPECT_NE(frame(TextAlignment::Leading), leading);
    clearTextLayoutCache();
    EXPECT_EQ(textLayoutCacheSize(), 0u);
}
