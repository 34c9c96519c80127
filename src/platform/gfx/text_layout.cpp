/*
 * Lays text out in a box through Qt, then reports its metrics and ink and draws it. Setters that
 * change the box, the settings or a style range mark the layout stale, and the metric queries and
 * drawOn call build(), which does work only when stale. build() breaks the text into lines, trims
 * them, and shapes each shown line again into runs of one colour and underline. Run positions are
 * relative to their line; the line's offset and the block's top are added on reading. A per-thread
 * cache keeps finished layouts for repeated text.
 */
#include "platform/gfx/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include "platform/gfx/d2d_resources.h"

namespace platform::gfx {
namespace {

constexpr char16_t kEllipsis = u'\u2026';

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// One styling call. An empty optional leaves that attribute to the other entries; where entries
// overlap, the later one wins.
struct RangeStyle {
    uint32_t start = 0, length = 0;
    std::optional<ColorF> colour;
    std::optional<int> weight;
    std::optional<bool> underline;
};

struct Run {
    QGlyphRun glyphs;
    std::optional<ColorF> colour;
    bool underline = false;
    double x0 = 0, x1 = 0;  // for the underline
};

// `start` and `length` index the full text and stay as they were when the line is trimmed; `shown`
// is what is drawn and may be shorter and end with the sign. `ink` is relative to the line's own
// origin.
struct Line {
    size_t start = 0, length = 0;  // characters of the text on this line (newline excluded)
    size_t newline = 0;
    bool trimmed = false;
    std::u16string shown;
    float x = 0, y = 0, width = 0, widthTrailing = 0;
    uint32_t trailingSpaces = 0;
    std::vector<Run> runs;
    QRectF ink;
};

QColor qcolour(ColorF c) {
    QColor q;
    q.setRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
              std::clamp(c.a, 0.0f, 1.0f));
    return q;
}

// Wrap and EmergencyBreak share the default, which splits a word too long for the box; WholeWord
// lets such a word overflow.
QTextOption::WrapMode wrapMode(WordWrapping w) {
    switch (w) {
        case WordWrapping::NoWrap: return QTextOption::NoWrap;
        case WordWrapping::WholeWord: return QTextOption::WordWrap;
        case WordWrapping::Character: return QTextOption::WrapAnywhere;
        default: return QTextOption::WrapAtWordBoundaryOrAnywhere;
    }
}

}  // namespace

struct TextLayout::Impl {
    std::u16string text;
    // Not owned: the format must outlive the layout. Its paragraph settings are copied into
    // `para`, so later changes to them in the format do not reach this layout.
    const TextFormat* format;
    float maxW, maxH;
    ParagraphSettings para;
    std::vector<RangeStyle> ranges;
    // Mutable so that const queries can build on demand. Those queries therefore write without a
    // lock, and one layout must not be used from two threads at once.
    mutable bool built = false;
    mutable std::vector<Line> lines;
    mutable float lineHeight = 0, ascent = 0, top = 0;

    const QFont& baseFont() const { return *static_cast<const QFont*>(format->font().native()); }

    // Formats for the characters [from, from + count) of the text, re-based to 0.
    QList<QTextLayout::FormatRange> formatsFor(size_t from, size_t count) const {
        QList<QTextLayout::FormatRange> out;
        for (const RangeStyle& r : ranges) {
            // The sum is made in size_t, so a range of the largest 32-bit length reaches the end
            // instead of wrapping round. A range of 2 to 12 cut to the slice 5 to 9 gives a = 5, b
            // = 9, which is start 0 and length 4.
            const size_t a = std::max<size_t>(r.start, from), b = std::min<size_t>(size_t(r.start) + r.length, from + count);
            // Colour does not affect shaping, so ranges with colour alone are left out here and
            // applied when build() splits runs.
            if (a >= b || (!r.weight && !r.underline)) continue;
            QTextLayout::FormatRange f;
            f.start = static_cast<int>(a - from);
            f.length = static_cast<int>(b - a);
            if (r.weight) f.format.setFontWeight(*r.weight);
            if (r.underline) f.format.setFontUnderline(*r.underline);
            out << f;
        }
        return out;
    }

    std::optional<ColorF> colourAt(size_t i) const {
        std::optional<ColorF> c;
        for (const RangeStyle& r : ranges)
            if (r.colour && i >= r.start && i < size_t(r.start) + r.length) c = r.colour;
        return c;
    }
    bool underlineAt(size_t i) const {
        // Starts from the font's own underline, so a range set to false can switch it off.
        bool u = baseFont().underline();
        for (const RangeStyle& r : ranges)
            if (r.underline && i >= r.start && i < size_t(r.start) + r.length) u = *r.underline;
        return u;
    }

    // Width of `s` (characters of the text from `from`) with and without trailing spaces.
    std::pair<float, float> measure(const std::u16string& s, size_t from) const {
        QTextLayout l(qs(s), baseFont());
        l.setFormats(formatsFor(from, s.size()));
        l.beginLayout();
        QTextLine ql = l.createLine();
        if (!ql.isValid()) {
            l.endLayout();
            return {0.0f, 0.0f};
        }
        // Far wider than real text, so Qt keeps everything on one line; wrapping was settled
        // before.
        ql.setLineWidth(1e7);
        l.endLayout();
        size_t end = s.size();
        while (end > 0 && isSpace(s[end - 1])) --end;
        return {static_cast<float>(ql.cursorToX(static_cast<int>(end))), static_cast<float>(ql.naturalTextWidth())};
    }

    // The longest start of the line that fits with the ellipsis sign (or alone) in the box.
    void trim(Line& l, const std::u16string& rest) const {
        // Shortens the text one character at a time and shapes it again each time, because kerning
        // and ligatures mean widths can't simply be subtracted. If nothing fits, `keep` reaches 0
        // and the sign stands alone, even when it is wider than the box.
        const std::u16string sign = para.ellipsisSign ? std::u16string(1, kEllipsis) : std::u16string();
        const float signWidth = sign.empty() ? 0.0f : static_cast<float>(QFontMetricsF(baseFont()).horizontalAdvance(qs(sign)));
        size_t keep = rest.size();
        while (keep > 0) {
            std::u16string head = rest.substr(0, keep);
            if (measure(head, l.start).first + signWidth <= maxW) break;
            --keep;
            // The first dropped unit is a low surrogate, so its high half would be left alone at
            // the end; drop that too.
            if (keep > 0 && keep < rest.size() && (rest[keep] & 0xFC00) == 0xDC00) --keep;
        }
        // Moves the cut back to the start of a word: "alpha beta gamma" cut at 8 ("alpha be") goes
        // back to 6 and shows "alpha" with the sign. A single long word has no space to go back to
        // and keeps the character cut.
        if (para.trimming.granularity == TrimmingGranularity::Word && keep < rest.size()) {
            size_t cut = keep;
            while (cut > 0 && !isSpace(rest[cut - 1])) --cut;
            if (cut > 0) keep = cut;
        }
        std::u16string head = rest.substr(0, keep);
        while (!head.empty() && isSpace(head.back())) head.pop_back();
        // Assigned last because `rest` may be a reference to l.shown itself.
        l.shown = head + sign;
        l.trimmed = true;
    }

    void build() const {
        if (built) return;
        built = true;
        lines.clear();
        const FontMetricsPx& fm = format->font().metrics();
        ascent = fm.ascentF;
        lineHeight = fm.ascentF + fm.descentF + fm.lineGapF;

        // Break into lines: paragraphs at line ends, then wrapping inside the box.
        size_t p = 0;
        for (;;) {
            // One pass per paragraph. Empty text still gives one empty line, and "a\n" gives two,
            // "a" and an empty one.
            size_t e = p;
            while (e < text.size() && text[e] != u'\n' && text[e] != u'\r' && text[e] != u'\u2028') ++e;
            size_t nl = 0;
            // "\r\n" is a single break of two characters; the others count one.
            if (e < text.size()) nl = (text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n') ? 2 : 1;
            const std::u16string para16 = text.substr(p, e - p);
            // Without wrapping a paragraph is a single line, and an empty one needs its line as
            // well, so neither goes through Qt.
            if (para.wordWrapping == WordWrapping::NoWrap || para16.empty()) {
                lines.push_back(Line{p, e - p, nl});
            } else {
                QTextLayout l(qs(para16), baseFont());
                QTextOption opt;
                opt.setWrapMode(wrapMode(para.wordWrapping));
                l.setTextOption(opt);
                l.setFormats(formatsFor(p, para16.size()));
                l.beginLayout();
                for (;;) {
                    QTextLine ql = l.createLine();
                    if (!ql.isValid()) break;
                    ql.setLineWidth(std::max(1.0f, maxW));
                }
                l.endLayout();
                for (int i = 0; i < l.lineCount(); ++i) {
                    const QTextLine ql = l.lineAt(i);
                    // Qt counts from the start of the paragraph, so p is added. Only the
                    // paragraph's last line owns the newline, which lets the line lengths add up
                    // to the whole text.
                    lines.push_back(Line{p + static_cast<size_t>(ql.textStart()), static_cast<size_t>(ql.textLength()),
                                         i + 1 == l.lineCount() ? nl : 0});
                }
            }
            if (e >= text.size()) break;
            p = e + nl;
        }

        // Trimming: lines below the box go, the last one shown says so; lines wider than the box are cut.
        const bool trimming = para.trimming.granularity != TrimmingGranularity::None;
        if (trimming && lineHeight > 0) {
            // The small term absorbs rounding, so a box exactly three lines high doesn't lose its
            // third line. A box 50 high with lines of 20 keeps 2, and a box lower than one line
            // still keeps one.
            const size_t fit = std::max<size_t>(1, static_cast<size_t>(std::floor(maxH / lineHeight + 1e-4)));
            if (lines.size() > fit) {
                lines.resize(fit);
                // trim() adds the sign even if this line's own text fits, which shows that lines
                // below were dropped.
                Line& last = lines.back();
                trim(last, text.substr(last.start, last.length) + u" ");  // the space forces the sign
                last.trimmed = true;
            }
        }
        for (Line& l : lines) {
            // The last line kept above already has its shown text; setting it again would lose the
            // sign.
            if (l.trimmed) continue;
            l.shown = text.substr(l.start, l.length);
            if (trimming && measure(l.shown, l.start).first > maxW) trim(l, l.shown);
        }

        // Shape each shown line on its own, position it, and split it into coloured runs.
        float y = 0;
        for (Line& l : lines) {
            const auto [w, wt] = measure(l.shown, l.start);
            l.width = w;
            l.widthTrailing = wt;
            for (size_t i = l.shown.size(); i > 0 && isSpace(l.shown[i - 1]); --i) ++l.trailingSpaces;
            // x turns negative when a line is wider than the box: 130 in 100 starts at −30 for
            // Trailing and at −15 for Center.
            switch (para.textAlignment) {
                case TextAlignment::Trailing: l.x = maxW - w; break;
                case TextAlignment::Center: l.x = (maxW - w) / 2; break;
                default: l.x = 0; break;
            }
            l.y = y;
            y += lineHeight;

            // The line is shaped whole and split by colour afterwards, so a colour change doesn't
            // disturb kerning or ligatures.
            QTextLayout ql(qs(l.shown), baseFont());
            ql.setFormats(formatsFor(l.start, l.shown.size()));
            ql.beginLayout();
            QTextLine line = ql.createLine();
            if (line.isValid()) {
                line.setLineWidth(1e7);
                line.setPosition(QPointF(0, 0));
            }
            ql.endLayout();
            if (!line.isValid()) continue;
            const double qtAscent = line.ascent();
            size_t i = 0;
            // In a trimmed line the sign counts as text too, so it takes the colour and underline
            // of the character whose place it holds.
            const size_t originalChars = l.trimmed ? l.shown.size() : l.length;
            while (i < l.shown.size()) {
                const bool inText = i < originalChars && l.start + i < text.size();
                const auto colour = inText ? colourAt(l.start + i) : std::nullopt;
                const bool under = inText && underlineAt(l.start + i);
                size_t j = i + 1;
                // Extends the run while colour and underline stay the same: six characters with 2
                // and 3 in red give the runs 0–2, 2–4 and 4–6. No colour differs from every
                // explicit one, since the default is not known until drawing.
                while (j < l.shown.size()) {
                    const bool jin = j < originalChars && l.start + j < text.size();
                    const auto cj = jin ? colourAt(l.start + j) : std::nullopt;
                    const bool uj = jin && underlineAt(l.start + j);
                    if (!(cj == colour) || uj != under) break;
                    ++j;
                }
                // One slice can give several glyph runs, for example when fallback fonts supply
                // some characters.
                for (QGlyphRun& g : line.glyphRuns(static_cast<int>(i), static_cast<int>(j - i))) {
                    // Glyph positions carry the toolkit's own baseline; move them to ours.
                    QVector<QPointF> pos = g.positions();
                    for (QPointF& pt : pos) pt.ry() += ascent - qtAscent;
                    g.setPositions(pos);
                    // drawOn paints underlines itself, so the toolkit must not add its own.
                    g.setUnderline(false);
                    Run r;
                    r.glyphs = g;
                    r.colour = colour;
                    r.underline = under;
                    r.x0 = line.cursorToX(static_cast<int>(i));
                    r.x1 = line.cursorToX(static_cast<int>(j));
                    // Taken after the glyphs were moved, so the ink matches what is drawn.
                    l.ink = l.ink.united(g.boundingRect());
                    l.runs.push_back(std::move(r));
                }
                i = j;
            }
        }
        const float height = lineHeight * static_cast<float>(lines.size());
        // Measured on the lines left after trimming. Text taller than the box gets a negative top:
        // 60 in 40 gives −20 for Far.
        switch (para.paragraphAlignment) {
            case ParagraphAlignment::Far: top = maxH - height; break;
            case ParagraphAlignment::Center: top = (maxH - height) / 2; break;
            default: top = 0; break;
        }
    }

    void invalidate() { built = false; }
};

TextLayout::TextLayout(std::u16string_view text, const TextFormat& format, float maxWidth, float maxHeight)
    : impl_(std::make_unique<Impl>()) {
    impl_->text = std::u16string(text);
    impl_->format = &format;
    impl_->maxW = std::max(0.0f, maxWidth);
    impl_->maxH = std::max(0.0f, maxHeight);
    impl_->para = format.paragraph();
}

TextLayout::~TextLayout() = default;

namespace {
// A range may start at the very end or run past it, since the lookups clip it to the text. A start
// beyond the end passes only with length 0.
bool rangeOk(const std::u16string& text, TextRange r) { return r.startPosition <= text.size() || r.length == 0; }
}  // namespace

HRESULT TextLayout::SetDrawingEffect(const SolidColorBrush* brush, TextRange range) {
    if (!rangeOk(impl_->text, range)) return E_INVALIDARG;
    RangeStyle s{range.startPosition, range.length};
    if (brush != nullptr) {
        // The brush is read now, so later changes to it don't affect the layout. Opacity is folded
        // into alpha: 0.5 at opacity 0.5 is stored as 0.25.
        ColorF c = brush->GetColor();
        c.a *= brush->GetOpacity();
        s.colour = c;
    }
    impl_->ranges.push_back(s);
    impl_->invalidate();
    return S_OK;
}

HRESULT TextLayout::SetFontWeight(FontWeight weight, TextRange range) {
    if (!rangeOk(impl_->text, range)) return E_INVALIDARG;
    RangeStyle s{range.startPosition, range.length};
    s.weight = static_cast<int>(weight);
    impl_->ranges.push_back(s);
    impl_->invalidate();
    return S_OK;
}

HRESULT TextLayout::SetUnderline(bool on, TextRange range) {
    if (!rangeOk(impl_->text, range)) return E_INVALIDARG;
    RangeStyle s{range.startPosition, range.length};
    s.underline = on;
    impl_->ranges.push_back(s);
    impl_->invalidate();
    return S_OK;
}

HRESULT TextLayout::SetMaxWidth(float w) {
    // A negative size is refused and the old one kept, whereas the constructor raises it to 0.
    if (w < 0) return E_INVALIDARG;
    impl_->maxW = w;
    impl_->invalidate();
    return S_OK;
}
HRESULT TextLayout::SetMaxHeight(float h) {
    if (h < 0) return E_INVALIDARG;
    impl_->maxH = h;
    impl_->invalidate();
    return S_OK;
}
HRESULT TextLayout::SetTextAlignment(TextAlignment a) {
    impl_->para.textAlignment = a;
    impl_->invalidate();
    return S_OK;
}
HRESULT TextLayout::SetParagraphAlignment(ParagraphAlignment a) {
    impl_->para.paragraphAlignment = a;
    impl_->invalidate();
    return S_OK;
}
HRESULT TextLayout::SetWordWrapping(WordWrapping w) {
    impl_->para.wordWrapping = w;
    impl_->invalidate();
    return S_OK;
}
HRESULT TextLayout::SetTrimming(const Trimming& t, bool ellipsisSign) {
    impl_->para.trimming = t;
    impl_->para.ellipsisSign = ellipsisSign;
    impl_->invalidate();
    return S_OK;
}
float TextLayout::GetMaxWidth() const { return impl_->maxW; }
float TextLayout::GetMaxHeight() const { return impl_->maxH; }
const std::u16string& TextLayout::text() const { return impl_->text; }
const TextFormat& TextLayout::format() const { return *impl_->format; }

TextMetrics TextLayout::GetMetrics() const {
    impl_->build();
    TextMetrics m;
    m.layoutWidth = impl_->maxW;
    m.layoutHeight = impl_->maxH;
    m.lineCount = static_cast<uint32_t>(impl_->lines.size());
    m.top = impl_->top;
    m.height = impl_->lineHeight * static_cast<float>(impl_->lines.size());
    bool first = true;
    for (const Line& l : impl_->lines) {
        m.width = std::max(m.width, l.width);
        m.widthIncludingTrailingWhitespace = std::max(m.widthIncludingTrailingWhitespace, l.widthTrailing);
        // The first line sets `left` directly, so a block whose lines all start to the right of 0
        // reports its true left edge.
        m.left = first ? l.x : std::min(m.left, l.x);
        first = false;
    }
    return m;
}

// Positive values mean ink outside the box, negative ones room inside it. In a box 100 wide, ink
// from −2 to 95 gives left 2 and right −5. Underlines are not counted here, though InkBounds
// includes them.
OverhangMetrics TextLayout::GetOverhangMetrics() const {
    impl_->build();
    QRectF ink;
    for (const Line& l : impl_->lines)
        if (!l.ink.isEmpty()) ink = ink.united(l.ink.translated(l.x, impl_->top + l.y));
    OverhangMetrics o;
    if (ink.isEmpty()) {
        o.left = 0;
        o.top = -impl_->top;
        o.right = -impl_->maxW;
        o.bottom = -impl_->maxH;
        return o;
    }
    o.left = static_cast<float>(-ink.left());
    o.top = static_cast<float>(-ink.top());
    o.right = static_cast<float>(ink.right() - impl_->maxW);
    o.bottom = static_cast<float>(ink.bottom() - impl_->maxH);
    return o;
}

RectF TextLayout::InkBounds() const {
    impl_->build();
    QRectF ink;
    for (const Line& l : impl_->lines) {
        const QPointF at(l.x, impl_->top + l.y);
        if (!l.ink.isEmpty()) ink = ink.united(l.ink.translated(at));
        for (const Run& r : l.runs) {
            if (!r.underline) continue;
            // Must stay the same as the position in drawOn, or the bounds miss the painted line. A
            // line height of 20 puts the underline 1 px below the baseline, and 40 puts it 2 px
            // below.
            const double uy = at.y() + impl_->ascent + std::max(1.0, std::round(impl_->lineHeight * 0.06));
            ink = ink.united(QRectF(at.x() + r.x0, uy, r.x1 - r.x0, 1));
        }
    }
    if (ink.isEmpty()) return RectF{};
    return RectF{static_cast<float>(ink.left()), static_cast<float>(ink.top()), static_cast<float>(ink.right()),
                 static_cast<float>(ink.bottom())};
}

HRESULT TextLayout::GetLineMetrics(LineMetrics* out, uint32_t maxCount, uint32_t* actualCount) const {
    impl_->build();
    const uint32_t n = static_cast<uint32_t>(impl_->lines.size());
    // Written before the check, so a caller can pass a null `out`, read the count despite
    // E_INVALIDARG, and call again with enough room. No partial result is written.
    if (actualCount != nullptr) *actualCount = n;
    if (out == nullptr || maxCount < n) return E_INVALIDARG;
    for (uint32_t i = 0; i < n; ++i) {
        const Line& l = impl_->lines[i];
        // A trimmed line still reports its full original length, not the length shown.
        out[i].length = static_cast<uint32_t>(l.length + l.newline);
        out[i].newlineLength = static_cast<uint32_t>(l.newline);
        out[i].trailingWhitespaceLength = l.trailingSpaces + static_cast<uint32_t>(l.newline);
        out[i].height = impl_->lineHeight;
        out[i].baseline = impl_->ascent;
        out[i].isTrimmed = l.trimmed;
    }
    return S_OK;
}

std::vector<std::u16string> TextLayout::shownLines() const {
    impl_->build();
    std::vector<std::u16string> out;
    for (const Line& l : impl_->lines) out.push_back(l.shown);
    return out;
}

// `painter` must point to a QPainter, and `origin` is the top left corner of the box. Nothing is
// clipped here, so lines that overflow the box are painted too.
void TextLayout::drawOn(void* painter, PointF origin, ColorF defaultColour) const {
    impl_->build();
    QPainter& p = *static_cast<QPainter*>(painter);
    const QColor base = qcolour(defaultColour);
    QColor last;
    // Makes the first run set the pen whatever the painter came with; after that it is set only
    // when the colour changes.
    bool havePen = false;
    for (const Line& l : impl_->lines) {
        const QPointF at(origin.x + l.x, origin.y + impl_->top + l.y);
        for (const Run& r : l.runs) {
            // The default colour is applied only now, so one cached layout can be drawn in
            // different default colours.
            const QColor c = r.colour ? qcolour(*r.colour) : base;
            if (!havePen || c != last) {
                p.setPen(c);
                last = c;
                havePen = true;
            }
            p.drawGlyphRun(at, r.glyphs);
            if (r.underline) {
                const double uy = at.y() + impl_->ascent + std::max(1.0, std::round(impl_->lineHeight * 0.06));
                p.fillRect(QRectF(at.x() + r.x0, uy, r.x1 - r.x0, 1), c);
            }
        }
    }
}

namespace {

// Fonts are compared by address: copies of a format share their font and match, while formats
// constructed separately do not, even with equal attributes.
struct LayoutKey {
    std::u16string text;
    const ResolvedFont* font;
    ParagraphSettings para;
    float width, height;
    bool operator==(const LayoutKey& o) const {
        return font == o.font && width == o.width && height == o.height && text == o.text &&
               para.textAlignment == o.para.textAlignment && para.paragraphAlignment == o.para.paragraphAlignment &&
               para.wordWrapping == o.para.wordWrapping && para.trimming.granularity == o.para.trimming.granularity &&
               para.trimming.delimiter == o.para.trimming.delimiter &&
               para.trimming.delimiterCount == o.para.trimming.delimiterCount && para.ellipsisSign == o.para.ellipsisSign;
    }
};

struct LayoutKeyHash {
    size_t operator()(const LayoutKey& k) const {
        size_t h = std::hash<std::u16string>()(k.text);
        auto mix = [&](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(k.font));
        uint32_t w = 0, ht = 0;
        // Hashing raw bits needs equal floats to have equal bits. CachedTextLayout ensures this
        // for zero: std::max with 0.0f first turns −0 into +0.
        std::memcpy(&w, &k.width, sizeof w);
        std::memcpy(&ht, &k.height, sizeof ht);
        mix(w);
        mix(ht);
        // Each enum has its own four bits. The trimming delimiters are left out, which can only
        // cause collisions, as operator== still compares them.
        mix(static_cast<size_t>(k.para.textAlignment) | static_cast<size_t>(k.para.paragraphAlignment) << 4 |
            static_cast<size_t>(k.para.wordWrapping) << 8 | static_cast<size_t>(k.para.trimming.granularity) << 12 |
            static_cast<size_t>(k.para.ellipsisSign) << 16);
        return h;
    }
};

// The format copy keeps the font (and so the key's font address) alive with the layout made from it.
struct CachedLayout {
    // Declared before the layout so that it is destroyed after it; the layout points to this
    // format.
    std::unique_ptr<TextFormat> format;
    std::unique_ptr<TextLayout> layout;
};

constexpr size_t kLayoutCacheLimit = 8192;

std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash>& layoutCache() {
    // Each thread has its own cache, so no lock is needed, and clearing or counting affects the
    // calling thread alone.
    thread_local std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> cache;
    return cache;
}

}  // namespace

const TextLayout& CachedTextLayout(std::u16string_view text, const TextFormat& format, float maxWidth, float maxHeight) {
    auto& cache = layoutCache();
    LayoutKey key{std::u16string(text), &format.font(), format.paragraph(), std::max(0.0f, maxWidth),
                  std::max(0.0f, maxHeight)};
    // The reference returned stays valid until this thread's cache is cleared, which a later miss
    // on a full cache also does. Callers should use it at once rather than store it.
    if (auto it = cache.find(key); it != cache.end()) return *it->second.layout;
    if (cache.size() >= kLayoutCacheLimit) cache.clear();
    CachedLayout entry;
    // On the heap, so its address survives moving the entry into the map. The layout is built on
    // this copy, not on the caller's format, which may be gone before the next hit.
    entry.format = std::make_unique<TextFormat>(format);
    entry.layout = std::make_unique<TextLayout>(text, *entry.format, key.width, key.height);
    return *cache.emplace(std::move(key), std::move(entry)).first->second.layout;
}

// Ends the life of the layouts that CachedTextLayout has returned on this thread.
void clearTextLayoutCache() { layoutCache().clear(); }

size_t textLayoutCacheSize() { return layoutCache().size(); }

}  // namespace platform::gfx
