/*
 * Answers pixel questions about a document's lines: where a column starts, which column a point
 * hits, which pieces to draw. The queries all go through layoutLine, which measures a line once
 * and then serves the stored offsets. setFont and clear mark everything stale, while linesChanged
 * moves stored entries along with an edit.
 */
#include "ui/codeedit/line_layout.h"

#include <algorithm>

#include "ui/codeedit/code_document.h"

namespace gfx = platform::gfx;

QKLineLayout::QKLineLayout(const QKCodeDocument* document)
    : document_(document), dc_(gfx::DC::CreateMeasuringDC()) {}

QKLineLayout::~QKLineLayout() {
  // This body runs before the members are destroyed, so the DC still exists and lets go of font_
  // first.
  if (previousSaved_ && previousFont_) dc_->SelectObject(previousFont_);
}

void QKLineLayout::setFont(const gfx::HGDIOBJ& font) {
  font_ = font ? font : gfx::GetStockObject(gfx::DEFAULT_GUI_FONT);
  gfx::HGDIOBJ previous = dc_->SelectObject(font_);
  // Just the first call gets the DC's original font back; later calls return a font set here
  // earlier, which must not replace it.
  if (!previousSaved_) {
    previousFont_ = previous;
    previousSaved_ = true;
  }
  gfx::TEXTMETRICW tm;
  if (dc_->GetTextMetricsW(&tm)) lineHeight_ = tm.tmHeight + tm.tmExternalLeading;
  gfx::SIZE zero{};
  if (dc_->GetTextExtentPoint32W(u"0", 1, &zero) && zero.cx > 0) {
    charWidth_ = zero.cx;
  } else if (tm.tmAveCharWidth > 0) {
    charWidth_ = tm.tmAveCharWidth;
  } else {
    charWidth_ = 8;
  }
  clear();
}

void QKLineLayout::clear() {
  for (Entry& e : entries_) e.valid = false;
  if (document_) entries_.resize(static_cast<std::size_t>(document_->lineCount()));
  // -1 means unknown, as a real width is never negative.
  maxLineWidth_ = -1;
}

void QKLineLayout::linesChanged(int first, int removed, int inserted) {
  if (!document_) {
    clear();
    return;
  }
  const int count = static_cast<int>(entries_.size());
  const int from = std::clamp(first, 0, count);
  // With 10 entries, first 3, removed 2 and inserted 1, entries 3 and 4 go, a blank one lands at 3
  // and the old entry 5 becomes 4, still valid.
  const int to = std::clamp(first + std::max(removed, 0), from, count);
  entries_.erase(entries_.begin() + from, entries_.begin() + to);
  entries_.insert(entries_.begin() + from, static_cast<std::size_t>(std::max(inserted, 0)), Entry{});
  entries_.resize(static_cast<std::size_t>(document_->lineCount()));
  maxLineWidth_ = -1;
}

// Callers check the document and the range of line first. The returned reference points into
// entries_ and holds until the cache next changes.
const std::vector<int>& QKLineLayout::layoutLine(int line) {
  if (entries_.size() != static_cast<std::size_t>(document_->lineCount())) {
    entries_.resize(static_cast<std::size_t>(document_->lineCount()));
  }
  Entry& entry = entries_[static_cast<std::size_t>(line)];
  if (entry.valid) return entry.xs;
  const std::u16string& text = document_->line(line);
  const int n = static_cast<int>(text.size());
  entry.xs.assign(static_cast<std::size_t>(n) + 1, 0);
  const int tabStep = std::max(1, tabWidth_ * charWidth_);
  std::vector<int> partial;
  int s = 0;
  int i = 0;
  while (i < n) {
    if (text[i] == u'\t') {
      entry.xs[i] = s;
      // A tab on a stop still moves a full step: with a step of 32, both 32 and 40 go to 64.
      s = (s / tabStep + 1) * tabStep;
      ++i;
      continue;
    }
    int end = i;
    while (end < n && text[end] != u'\t') ++end;
    const int runLength = end - i;
    partial.assign(static_cast<std::size_t>(runLength), 0);
    gfx::SIZE size{};
    int fit = 0;
    if (!dc_->GetTextExtentExPointW(text.data() + i, runLength, INT32_MAX, &fit, partial.data(), &size)) {
      for (int k = 0; k < runLength; ++k) partial[k] = (k + 1) * charWidth_;
      size.cx = runLength * charWidth_;
    }
    entry.xs[i] = s;
    // partial holds running widths to the end of each character: with s = 32 and partial {7, 15,
    // 22} the columns start at 32, 39 and 47.
    for (int k = 1; k < runLength; ++k) entry.xs[i + k] = s + partial[k - 1];
    s += size.cx;
    i = end;
  }
  entry.xs[n] = s;
  entry.valid = true;
  return entry.xs;
}

int QKLineLayout::xOfColumn(int line, int column) {
  if (!document_ || line < 0 || line >= document_->lineCount()) return 0;
  const std::vector<int>& xs = layoutLine(line);
  // The clamp lets lineWidth pass INT32_MAX and get the last offset, which is the line's width.
  return xs[static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(xs.size()) - 1))];
}

int QKLineLayout::columnAtX(int line, int x) {
  if (!document_ || line < 0 || line >= document_->lineCount() || x <= 0) return 0;
  const std::vector<int>& xs = layoutLine(line);
  const int length = static_cast<int>(xs.size()) - 1;
  if (x >= xs[length]) return length;
  // The last column whose x is at or before the point, then the nearer of it and the next.
  int c = static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
  c = std::clamp(c, 0, length - 1);
  // With offsets 0, 8, 16, 24, x = 13 is nearer to 16 and gives column 2; x = 12 is a tie and
  // stays at column 1.
  if (xs[c + 1] - x < x - xs[c]) ++c;
  if (c > 0 && c < length) {
    const char16_t ch = document_->line(line)[static_cast<std::size_t>(c)];
    if (ch >= 0xDC00 && ch <= 0xDFFF) --c;  // never between the halves of a surrogate pair
  }
  return c;
}

std::vector<QKTextRun> QKLineLayout::textRuns(int line, int maxColumn) {
  std::vector<QKTextRun> runs;
  if (!document_ || line < 0 || line >= document_->lineCount()) return runs;
  const std::vector<int>& xs = layoutLine(line);
  const std::u16string& text = document_->line(line);
  const int limit = std::min(maxColumn, static_cast<int>(text.size()));
  int i = 0;
  while (i < limit) {
    if (text[i] == u'\t') {
      ++i;
      continue;
    }
    int end = i;
    while (end < limit && text[end] != u'\t') ++end;
    // Tabs need no run of their own, since their width is already in the x of the run after them.
    runs.push_back({i, end, xs[i]});
    i = end;
  }
  return runs;
}

int QKLineLayout::maxLineWidth() {
  if (maxLineWidth_ < 0) {
    int widest = 0;
    for (int i = 0; document_ && i < document_->lineCount(); ++i) widest = std::max(widest, lineWidth(i));
    maxLineWidth_ = widest;
  }
  return maxLineWidth_;
}

QKRowRange visibleRowRange(int firstVisible, int lineCount, int lineHeight, int viewTop, int clipTop,
                           int clipBottom) noexcept {
  if (lineHeight <= 0 || clipBottom <= clipTop || clipBottom <= viewTop) return {};
  const int first = std::min(firstVisible + std::max(0, (clipTop - viewTop) / lineHeight), lineCount);
  const int end = std::min(firstVisible + (clipBottom - viewTop + lineHeight - 1) / lineHeight, lineCount);
  return {first, std::max(first, end)};
}
