/*
 * Keeps style bytes per line and recomputes a line's bytes when their count differs from the
 * text's length. An edit that keeps the length is noticed because linesChanged puts an empty list
 * in the line's place; a change of styler needs clear().
 */
#include "ui/codeedit/style_cache.h"

#include <algorithm>

#include "ui/codeedit/code_document.h"
#include "ui/codeedit/code_styler.h"

void QKStyleCache::linesChanged(int first, int removed, int inserted) {
  const int count = static_cast<int>(lines_.size());
  const int from = std::clamp(first, 0, count);
  const int to = std::clamp(first + std::max(removed, 0), from, count);
  lines_.erase(lines_.begin() + from, lines_.begin() + to);
  lines_.insert(lines_.begin() + from, static_cast<std::size_t>(std::max(inserted, 0)), {});
}

const std::vector<std::uint8_t>& QKStyleCache::ensureLineStyled(const QKCodeDocument& doc,
                                                                const IQKCodeStyler* styler, int line) {
  lines_.resize(static_cast<std::size_t>(doc.lineCount()));
  std::vector<std::uint8_t>& bytes = lines_[static_cast<std::size_t>(line)];
  const std::u16string& text = doc.line(line);
  if (bytes.size() != text.size()) {
    bytes.assign(text.size(), 0);
    if (styler) styler->styleLine(text.data(), static_cast<int>(text.size()), bytes);
    // A styler may resize the list, and a wrong count would make the line look stale on each call.
    bytes.resize(text.size(), 0);
  }
  return bytes;
}
