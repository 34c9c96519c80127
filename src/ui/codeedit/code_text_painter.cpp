/*
 * Fills the clip with the background, then draws each row it touches from back to front:
 * selection, inline composition, styled text. Measurements come from the line layout and style
 * bytes from the style cache, both asked line by line during the paint. Text is cut into pieces of
 * one style, and each is placed by its own measured x, so its position does not depend on the
 * piece drawn before it.
 */
#include "ui/codeedit/code_text_painter.h"

#include <algorithm>
#include <vector>

#include "ui/codeedit/line_layout.h"
#include "ui/codeedit/style_cache.h"

namespace gfx = platform::gfx;

namespace {

void fill(gfx::DC& dc, const gfx::RECT& r, gfx::COLORREF colour) {
  if (r.right > r.left && r.bottom > r.top) dc.FillRect(r, gfx::CreateSolidBrush(colour));
}

}  // namespace

void paintCodeText(gfx::DC& dc, const QKCodePaintState& s, const gfx::RECT& clip) {
  if (clip.right <= clip.left || clip.bottom <= clip.top || !s.document || !s.layout || !s.styles) return;
  fill(dc, clip, s.background);

  const gfx::RECT area = textAreaOf(s.textView, s.metrics);
  // The RestoreDC() at the end undoes the clip, background mode and font together; a return in
  // between would leave them set in the caller's DC.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
  dc.SetBkMode(gfx::TRANSPARENT);
  const gfx::HGDIOBJ normalFont = s.font ? s.font : gfx::GetStockObject(gfx::DEFAULT_GUI_FONT);
  // Mirrors the font selected in dc, so that SelectObject() runs only on a change; code that
  // selects another font must update it.
  gfx::HGDIOBJ current = normalFont;
  dc.SelectObject(normalFont);

  const QKCodeDocument& doc = *s.document;
  QKLineLayout& layout = *s.layout;
  const int lh = layout.lineHeight();
  const int top = s.textView.top + s.metrics.padY;
  const int x0 = s.textView.left + s.metrics.padX - s.offset;
  const QKTextPos selStart = s.selection.start(), selEnd = s.selection.end();
  const QKCodeStyle plain;

  const QKRowRange rows = visibleRowRange(s.firstLine, doc.lineCount(), lh, top, clip.top, clip.bottom);
  for (int line = rows.first; line < rows.end; ++line) {
    const int y = top + (line - s.firstLine) * lh;
    if (y >= s.textView.bottom) break;

    if (!s.selection.empty() && line >= selStart.line && line <= selEnd.line) {
      const int from = layout.xOfColumn(line, line == selStart.line ? selStart.column : 0);
      int to = layout.xOfColumn(line, line == selEnd.line ? selEnd.column : doc.lineLength(line));
      // One character width stands for the selected line break and keeps empty lines inside a
      // selection visible.
      if (line < selEnd.line) to += layout.charWidth();
      fill(dc, {x0 + from, y, x0 + to, y + lh}, s.selectionColour);
    }

    // The composition sits at its column; the text from there on moves right by its width.
    const bool composingHere = !s.composition.empty() && line == s.compositionAt.line;
    int splitColumn = -1, shift = 0;
    if (composingHere) {
      splitColumn = std::clamp(s.compositionAt.column, 0, doc.lineLength(line));
      // The row before may have left the bold font selected, which would measure and draw the
      // composition too wide.
      if (current != normalFont) {
        dc.SelectObject(normalFont);
        current = normalFont;
      }
      gfx::SIZE size{};
      dc.GetTextExtentPoint32W(s.composition.data(), static_cast<int>(s.composition.size()), &size);
      const int cx = x0 + layout.xOfColumn(line, splitColumn);
      dc.SetTextColor(s.textColour);
      dc.ExtTextOutW(cx, y, 0, nullptr, s.composition.data(), static_cast<int>(s.composition.size()));
      fill(dc, {cx, y + lh - 1, cx + size.cx, y + lh}, s.textColour);
      shift = size.cx;
    }

    const std::u16string& text = doc.line(line);
    // Comes after the composition, which has to show on an empty line too.
    if (text.empty()) continue;
    const std::vector<std::uint8_t>& bytes = s.styles->ensureLineStyled(doc, s.styler, line);
    for (const QKTextRun& run : layout.textRuns(line, static_cast<int>(text.size()))) {
      int piece = run.first;
      while (piece < run.end) {
        const std::uint8_t byte = bytes[static_cast<std::size_t>(piece)];
        // A piece ends at a style change or at the split. Bytes 1 1 1 2 with splitColumn 2 give
        // columns 0 to 1, then 2, then 3, and the last two are shifted.
        int end = piece + 1;
        while (end < run.end && bytes[static_cast<std::size_t>(end)] == byte && end != splitColumn) ++end;
        const int id = byte < s.styleCount ? byte : 0;
        const QKCodeStyle& style = s.styleTable && id < s.styleCount ? s.styleTable[id] : plain;
        const gfx::HGDIOBJ& font = style.bold && s.boldFont ? s.boldFont : normalFont;
        if (font != current) {
          dc.SelectObject(font);
          current = font;
        }
        const int dx = splitColumn >= 0 && piece >= splitColumn ? shift : 0;
        const int px = x0 + layout.xOfColumn(line, piece) + dx;
        if (style.background != kQKNoColour) {
          fill(dc, {px, y, x0 + layout.xOfColumn(line, end) + dx, y + lh}, style.background);
        }
        // Style 0 takes its text colour from the paint state, not from its table entry.
        dc.SetTextColor(id > 0 ? style.colour : s.textColour);
        dc.ExtTextOutW(px, y, 0, nullptr, text.data() + piece, end - piece);
        piece = end;
      }
    }
  }
  dc.RestoreDC(saved);
}
