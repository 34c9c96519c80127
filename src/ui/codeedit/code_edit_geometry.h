#pragma once
// The code editor's geometry as small pure functions the window paints and scrolls from: which scroll
// bars the content needs, the text view and text area, the visible line count, the scroll limits,
// the line under a point and the scroll position that brings the caret into view. Lengths are pixels
// already scaled to the window's DPI.

#include "platform/gfx/win_types.h"

struct QKEditMetrics {
  int barThickness = 16;  // scroll-bar thickness
  int padX = 4;           // text inset left and right
  int padY = 2;           // text inset at the top (and the bottom slack of the height test)
};

struct QKScrollBarsLayout {
  bool vertical = false;
  bool horizontal = false;
  platform::gfx::RECT textView;  // the client rectangle less the shown bars
};

// Starting with neither bar, re-decides until the choice settles: the vertical bar when the content
// is taller than the room left, the horizontal bar when it is wider.
QKScrollBarsLayout decideScrollBars(const platform::gfx::RECT& client, int contentWidth, int contentHeight,
                                    const QKEditMetrics& m) noexcept;

// The text view less the insets: 4 px left and right, 2 px at the top.
platform::gfx::RECT textAreaOf(const platform::gfx::RECT& textView, const QKEditMetrics& m) noexcept;
// Whole lines that fit in the text view, at least 1.
int visibleLineCount(int textViewHeight, int lineHeight, const QKEditMetrics& m) noexcept;
// The largest first position of a bar with range 0 … maximum and the given page.
int scrollLimit(int maximum, int page) noexcept;

// The document line under y (not clamped): rows above the text start count towards earlier lines.
int lineAtY(int y, int viewTop, int firstVisible, int lineHeight, const QKEditMetrics& m) noexcept;

struct QKScrollPos {
  int firstLine = 0;
  int offset = 0;
};
// The first line and horizontal offset that show the caret (at `caretX` pixels into its line) with a
// margin of two character widths, changing as little as possible.
QKScrollPos scrollToShowCaret(QKScrollPos current, int caretLine, int caretX, int visibleLines, int charWidth,
                              int textViewWidth, const QKEditMetrics& m) noexcept;
