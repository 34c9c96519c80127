/*
 * Works out where DrawText-style text goes, in whole pixels, without drawing it. PlaceDrawText
 * splits the text into paragraphs, wraps them if asked, drops lines that do not fit, shortens
 * lines with an ellipsis, and then measures and aligns what is left. That order matters: alignment
 * needs the final widths, and the ellipsis on the last line depends on how many lines were
 * dropped. Shortening and partial extents read positions from one layout of the whole run, so
 * kerning between characters is counted.
 */
#include "platform/gfx/gdi_text_layout.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace platform::gfx {
namespace {

// native() returns an untyped pointer to the QFont inside the ResolvedFont; the reference lasts no
// longer than that object.
const QFont& qfont(const ResolvedFont& f) { return *static_cast<const QFont*>(f.native()); }

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Rounds a finished width once. Rounding each character and adding up would let the errors grow
// with the length of the text.
int px(double advance) { return static_cast<int>(std::lround(advance)); }

std::u16string_view trimTrailingSpaces(std::u16string_view s) {
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

// One line of source text after prefixes are removed. `underline` is an index into `text`, or -1
// for none; a later prefix in the same paragraph replaces an earlier one.
struct Paragraph {
    std::u16string text;
    int underline = -1;
};

// Removes prefix characters ("&x" underlines x, "&&" is one "&") and splits at line ends.
std::vector<Paragraph> paragraphs(std::u16string_view text, UINT flags, int tabWidthSpaces) {
    // Starts with one paragraph, so empty text still gives one empty line with a height.
    std::vector<Paragraph> out(1);
    const bool prefixes = (flags & DT_NOPREFIX) == 0;
    const bool single = (flags & DT_SINGLELINE) != 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            // A single line drops its line ends without putting a space there: "a\nb" becomes
            // "ab".
            if (single) continue;
            // Takes CR LF as one line end; otherwise it would add an empty paragraph.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out.emplace_back();
            continue;
        }
        if (c == u'\t') {
            if ((flags & DT_EXPANDTABS) != 0) {
                const size_t col = out.back().text.size();
                // Fills up to the next tab stop, counted in characters. With stops every 8, a tab
                // at column 3 adds 8 - 3 = 5 spaces, and one at column 8 adds a full 8.
                out.back().text.append(static_cast<size_t>(tabWidthSpaces) - col % static_cast<size_t>(tabWidthSpaces), u' ');
            }
            continue;
        }
        // An ampersand at the very end has nothing to mark and is kept as text. For "a&bc" the
        // text becomes "abc" and underline is 1, the index `b` is about to take.
        if (prefixes && c == u'&' && i + 1 < text.size()) {
            ++i;
            c = text[i];
            if (c != u'&') out.back().underline = static_cast<int>(out.back().text.size());
        }
        out.back().text.push_back(c);
    }
    return out;
}

// `s` when it fits in `width` (and no ellipsis is forced), else the longest start of `s` that,
// followed by "...", fits; `shownWidth` is the width of what is returned.
std::u16string withEndEllipsis(const ResolvedFont& font, std::u16string_view s, int width, int& shownWidth,
                               bool force = false) {
    if (!force) {
        shownWidth = px(font.measure(s));
        if (shownWidth <= width) return std::u16string(s);
    }
    const QString text = qs(s);
    const QFont& f = qfont(font);
    const double dots = font.measure(u"...");
    // The starts' widths from one layout of the whole run; they grow with their length, so the
    // longest start that fits is found by halving over the places a cut may fall (never inside a
    // surrogate pair). The empty start is what is left when nothing fits.
    QTextLayout layout(text, f);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width no text reaches, so that the whole run stays on one line.
    if (line.isValid()) line.setLineWidth(1e9);
    layout.endLayout();
    auto widthWith = [&](size_t keep) {
        const double start = keep == 0 || !line.isValid() ? 0.0 : line.cursorToX(static_cast<int>(keep));
        return px(start + dots);
    };
    std::vector<size_t> cuts;
    cuts.reserve(s.size() + 1);
    // `cuts` holds the allowed lengths in rising order, from 0 to the full text, so the search
    // below works on indexes into it and not on lengths.
    for (size_t k = 0; k <= s.size(); ++k)
        if (k == 0 || k == s.size() || !QChar::isLowSurrogate(s[k])) cuts.push_back(k);
    size_t lo = 0, hi = cuts.size() - 1;
    while (lo < hi) {
        // Rounds up so that `lo = mid` makes progress: with lo 0 and hi 1, rounding down would
        // pick 0 again and never end. Cut 0 is not tested, so the dots are returned even when they
        // are wider than `width`.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (widthWith(cuts[mid]) <= width) lo = mid;
        else hi = mid - 1;
    }
    shownWidth = widthWith(cuts[lo]);
    return std::u16string(s.substr(0, cuts[lo])) + u"...";
}

}  // namespace

int TextExtentPx(const ResolvedFont& font, std::u16string_view text) { return px(font.measure(text)); }

// Entry i is the width of the first i + 1 characters, read from one layout and rounded on its own;
// the last entry is the width of the whole text.
std::vector<int> PartialExtentsPx(const ResolvedFont& font, std::u16string_view text) {
    std::vector<int> out(text.size(), 0);
    if (text.empty()) return out;
    QTextLayout layout(qs(text), qfont(font));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    for (size_t i = 0; i < text.size(); ++i) out[i] = px(line.cursorToX(static_cast<int>(i + 1)));
    return out;
}

DrawTextPlacement PlaceDrawText(const ResolvedFont& font, std::u16string_view text, const RECT& rect, UINT flags) {
    DrawTextPlacement out;
    const QFont& f = qfont(font);
    const FontMetricsPx& fm = font.metrics();
    const int lineHeight = fm.height + ((flags & DT_EXTERNALLEADING) != 0 ? fm.externalLeading : 0);
    const int width = rect.right - rect.left;
    const bool single = (flags & DT_SINGLELINE) != 0;
    const bool wrap = !single && (flags & DT_WORDBREAK) != 0;
    // The word and path ellipsis flags are treated like the end ellipsis: the cut is made at the
    // end of the line.
    const bool ellipsis = (flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
    const bool calc = (flags & DT_CALCRECT) != 0;

    std::vector<TextLinePlacement> lines;
    for (Paragraph& p : paragraphs(text, flags, 8)) {
        // An empty paragraph is added directly even when wrapping, so blank lines keep their
        // height.
        if (!wrap || p.text.empty()) {
            TextLinePlacement l;
            l.text = p.text;
            l.underline = p.underline;
            lines.push_back(std::move(l));
            continue;
        }
        QTextLayout layout(qs(p.text), f);
        QTextOption opt;
        opt.setWrapMode((flags & DT_EDITCONTROL) != 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine ql = layout.createLine();
            if (!ql.isValid()) break;
            // At least 1, so that an empty or inverted rectangle still gives Qt a positive width
            // to break lines at.
            ql.setLineWidth(std::max(1, width));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine ql = layout.lineAt(i);
            TextLinePlacement l;
            l.text = p.text.substr(static_cast<size_t>(ql.textStart()), static_cast<size_t>(ql.textLength()));
            // Turns the paragraph index into a line index. With underline 12 and a line starting
            // at 10 with 6 characters, the mark is at 2; the paragraph's other lines keep none.
            if (p.underline >= ql.textStart() && p.underline < ql.textStart() + ql.textLength())
                l.underline = p.underline - ql.textStart();
            lines.push_back(std::move(l));
        }
    }

    // Lines that wrapping put below the rectangle do not show; with an ellipsis the last one that
    // shows says that more follows.
    bool forceLast = false;
    if (wrap && ellipsis && !calc && lineHeight > 0) {
        // Counts whole lines but at least one: a height of 50 with lines of 16 shows 3, and a
        // height of 10 still shows 1. Measuring with DT_CALCRECT skips this, since it needs the
        // full height.
        const int fit = std::max(1, (rect.bottom - rect.top) / lineHeight);
        if (static_cast<int>(lines.size()) > fit) {
            lines.resize(static_cast<size_t>(fit));
            forceLast = true;
        }
    }

    int maxWidth = 0;
    for (TextLinePlacement& l : lines) {
        // Spaces left at a wrap would shift centred and right-aligned lines, so they are cut
        // before measuring. Unwrapped text keeps them.
        std::u16string_view shown = wrap ? trimTrailingSpaces(l.text) : std::u16string_view(l.text);
        // Stays -1 unless the ellipsis code supplies a width, which saves measuring the line
        // again.
        int measured = -1;
        if (forceLast && &l == &lines.back()) {
            l.text = withEndEllipsis(font, shown, width, measured, true);
        } else if (ellipsis && !calc) {
            l.text = withEndEllipsis(font, shown, width, measured);
        } else {
            // `shown` may point into l.text itself, so a separate string is built before l.text is
            // replaced.
            l.text = std::u16string(shown);
        }
        l.width = measured >= 0 ? measured : px(font.measure(l.text));
        maxWidth = std::max(maxWidth, l.width);
    }

    const int total = lineHeight * static_cast<int>(lines.size());
    int y = rect.top;
    // Vertical alignment applies to single lines; other text starts at the top. In a height of 30
    // a line of 16 starts 7 pixels down. A line taller than the rectangle gets a negative offset
    // and sticks out on both sides.
    if (single && (flags & DT_VCENTER) != 0) y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    else if (single && (flags & DT_BOTTOM) != 0) y = rect.bottom - lineHeight;
    for (TextLinePlacement& l : lines) {
        if ((flags & DT_CENTER) != 0) l.x = rect.left + (width - l.width) / 2;
        else if ((flags & DT_RIGHT) != 0) l.x = rect.right - l.width;
        else l.x = rect.left;
        l.y = y;
        y += lineHeight;
    }

    out.calcRect = rect;
    if (calc) {
        if (!wrap) {
            if ((flags & DT_CENTER) != 0) {
                // The measured rectangle keeps the centre of the given one: left 10, width 100 and
                // text 40 wide give a middle of 60 and a result from 40 to 80.
                const int mid = rect.left + width / 2;
                out.calcRect.left = mid - maxWidth / 2;
                out.calcRect.right = out.calcRect.left + maxWidth;
            } else if ((flags & DT_RIGHT) != 0) {
                out.calcRect.left = rect.right - maxWidth;
            } else {
                out.calcRect.right = rect.left + maxWidth;
            }
        } else {
            // Wrapped text keeps the left edge whatever its alignment. The right edge follows the
            // widest line, which can lie beyond the given rectangle when a long word cannot be
            // broken.
            out.calcRect.right = rect.left + std::max(maxWidth, 0);
        }
        out.calcRect.bottom = rect.top + total;
    }
    // By now y is one line below the last line's top, so for centred or bottom-aligned single
    // lines the height runs from the rectangle's top to the text's bottom: 7 + 16 = 23 in the
    // example of height 30.
    out.height = (single && (flags & (DT_VCENTER | DT_BOTTOM)) != 0) ? (y - rect.top) : total;
    out.lines = std::move(lines);
    return out;
}

}  // namespace platform::gfx
