#pragma once
// Measurement of the code editor's lines: one x offset per column of each line (0 … length), laid out
// on demand in the editor font through a measuring device context, with tab stops every tab-width
// characters, cached per line and dropped only for the lines an edit changed. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/dc.h"

class QKCodeDocument;

// A run of non-tab characters: columns first … end − 1, drawn from x.
struct QKTextRun {
  int first = 0;
  int end = 0;
  int x = 0;
};

class QKLineLayout {
 public:
  explicit QKLineLayout(const QKCodeDocument* document);
  ~QKLineLayout();
  QKLineLayout(const QKLineLayout&) = delete;
  QKLineLayout& operator=(const QKLineLayout&) = delete;

  // No font means the stock GUI font. Takes the line height and character width from it and
  // forgets every measurement.
  void setFont(const platform::gfx::HGDIOBJ& font);
  void clear();
  // Keeps the cache in step with a document change reported as (first, removed, inserted).
  void linesChanged(int first, int removed, int inserted);

  int lineHeight() const noexcept { return lineHeight_; }
  int charWidth() const noexcept { return charWidth_; }
  int tabWidth() const noexcept { return tabWidth_; }

  int xOfColumn(int line, int column);
  int columnAtX(int line, int x);
  int lineWidth(int line) { return xOfColumn(line, INT32_MAX); }
  std::vector<QKTextRun> textRuns(int line, int maxColumn);
  // The widest line, cached until a line changes.
  int maxLineWidth();

  const platform::gfx::DC& measuringDC() const { return *dc_; }

 private:
  struct Entry {
    bool valid = false;
    std::vector<int> xs;
  };
  const std::vector<int>& layoutLine(int line);

  const QKCodeDocument* document_;
  std::unique_ptr<platform::gfx::DC> dc_;
  platform::gfx::HGDIOBJ font_;
  platform::gfx::HGDIOBJ previousFont_;
  bool previousSaved_ = false;
  int lineHeight_ = 16;
  int charWidth_ = 8;
  int tabWidth_ = 4;
  std::vector<Entry> entries_;
  int maxLineWidth_ = -1;
};

// The lines [first, end) of a view that a clip touches: view top and clip in pixels, first the first
// visible line. Empty (first == end) when the line height is not positive, the clip is empty or the
// clip ends at or above the view top.
struct QKRowRange {
  int first = 0;
  int end = 0;
};
QKRowRange visibleRowRange(int firstVisible, int lineCount, int lineHeight, int viewTop, int clipTop,
                           int clipBottom) noexcept;
