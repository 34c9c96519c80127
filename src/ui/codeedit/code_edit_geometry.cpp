/*
 * Turns pixel sizes and scroll positions into the layout, line and scroll values of an editor
 * view. The functions keep no state: metrics and positions come in as arguments and results go out
 * by value. Line heights used as divisors are raised to at least 1, so a zero height cannot divide
 * by zero.
 */
#include "ui/codeedit/code_edit_geometry.h"

#include <algorithm>

namespace gfx = platform::gfx;

QKScrollBarsLayout decideScrollBars(const gfx::RECT& client, int contentWidth, int contentHeight,
                                    const QKEditMetrics& m) noexcept {
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  contentHeight = std::max(contentHeight, 1);
  QKScrollBarsLayout out;
  // Each bar takes room from the other axis, so one can bring on the other. With a client of 100
  // by 100, content of 90 by 120 and default metrics, pass one adds the vertical bar, pass two has
  // 76 px of width left and adds the horizontal one, and pass three confirms both.
  for (int pass = 0; pass < 3; ++pass) {
    const int availableWidth = clientWidth - 2 * m.padX - (out.vertical ? m.barThickness : 0);
    const int availableHeight = clientHeight - (out.horizontal ? m.barThickness : 0) - m.padY;
    const bool vertical = availableHeight < contentHeight;
    const bool horizontal = availableWidth < contentWidth;
    if (vertical == out.vertical && horizontal == out.horizontal) break;
    out.vertical = vertical;
    out.horizontal = horizontal;
  }
  out.textView = client;
  if (out.vertical) out.textView.right -= m.barThickness;
  if (out.horizontal) out.textView.bottom -= m.barThickness;
  return out;
}

gfx::RECT textAreaOf(const gfx::RECT& textView, const QKEditMetrics& m) noexcept {
  return {textView.left + m.padX, textView.top + m.padY, textView.right - m.padX, textView.bottom};
}

int visibleLineCount(int textViewHeight, int lineHeight, const QKEditMetrics& m) noexcept {
  return std::max(1, (textViewHeight - m.padY) / std::max(lineHeight, 1));
}

int scrollLimit(int maximum, int page) noexcept { return std::max(0, maximum - page + 1); }

int lineAtY(int y, int viewTop, int firstVisible, int lineHeight, const QKEditMetrics& m) noexcept {
  const int h = std::max(lineHeight, 1);
  if (y >= viewTop + m.padY) return (y - viewTop - m.padY) / h + firstVisible;
  // Division truncates towards zero, so the numerator is biased to round down. With h 16, viewTop
  // 0 and padY 2, y 1 and y -14 give the line before firstVisible, y -15 the one before that.
  return (y - h - m.padY - viewTop + 1) / h + firstVisible;
}

QKScrollPos scrollToShowCaret(QKScrollPos current, int caretLine, int caretX, int visibleLines, int charWidth,
                              int textViewWidth, const QKEditMetrics& m) noexcept {
  QKScrollPos next = current;
  if (caretLine < next.firstLine) {
    next.firstLine = caretLine;
  } else if (caretLine >= next.firstLine + visibleLines) {
    next.firstLine = caretLine - visibleLines + 1;
  }
  const int margin = 2 * charWidth;
  const int width = std::max(1, textViewWidth - 2 * m.padX);
  if (caretX < next.offset) {
    next.offset = std::max(0, caretX - margin);
  } else if (caretX - next.offset > width - margin) {
    // With charWidth 8, width 200 and offset 0, a caret at 190 is past 184 and the offset becomes
    // 6.
    next.offset = caretX + margin - width;
  }
  return next;
}
