#pragma once
// The text model of the code editor: lines of UTF-16 code units addressed by (line, column), a
// maximum line length, and a bounded undo and redo history in which consecutive typing and deleting
// merge into one step and compound edits form groups undone and redone as one.
//
// UI thread only, no locking. No operation fails on a bad position: every position is first clamped
// (the line to the existing lines, the column to that line's length). An edit that would give a line
// more than maxLineLength characters returns false and changes neither the text nor the history.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct QKTextPos {
  std::int32_t line = 0;
  std::int32_t column = 0;

  friend bool operator==(const QKTextPos&, const QKTextPos&) = default;
  friend auto operator<=>(const QKTextPos&, const QKTextPos&) = default;
};

// Anchor is where the selection started, caret its moving end; empty when both are equal.
struct QKSelection {
  QKTextPos anchor;
  QKTextPos caret;

  bool empty() const noexcept { return anchor == caret; }
  QKTextPos start() const noexcept { return anchor < caret ? anchor : caret; }
  QKTextPos end() const noexcept { return anchor < caret ? caret : anchor; }
  friend bool operator==(const QKSelection&, const QKSelection&) = default;
};

enum class QKUndoKind : std::int32_t { Insert = 0, Erase = 1 };

struct QKUndoStep {
  QKUndoKind kind = QKUndoKind::Insert;
  QKTextPos position;      // where the text was inserted, or from where it was erased
  std::u16string text;     // line breaks as LF
  QKSelection selectionBefore;  // restored by undo
  QKSelection selectionAfter;   // restored by redo
  std::int32_t groupId = 0;     // 0: a step of its own
  bool mergeable = false;       // one typed or deleted character other than a line break (or blank)
};

// CR LF and a lone CR become LF, as the document's edits expect of pasted text.
std::u16string normalizeNewlines(std::u16string_view text);

class QKCodeDocument {
 public:
  static constexpr int kMaxUndoSteps = 1000;

  // Called after every change of the lines: the first changed line, the number of lines that were
  // there before and the number that are there now.
  std::function<void(int first, int before, int after)> onLinesChanged;
  // The most characters a line may hold after an edit; 0 or less turns the check off.
  std::int32_t maxLineLength = 0;

  QKCodeDocument();

  // Replaces the whole text (line breaks CR LF, lone CR or lone LF) and clears the history.
  void setText(std::u16string_view text);
  // The whole text, lines joined by LF, no trailing LF.
  std::u16string getText() const;

  int lineCount() const noexcept { return static_cast<int>(lines_.size()); }
  const std::u16string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  int lineLength(int index) const { return static_cast<int>(line(index).size()); }

  QKTextPos clamp(QKTextPos pos) const noexcept;
  std::int64_t offsetOf(QKTextPos pos) const noexcept;
  QKTextPos positionOfOffset(std::int64_t offset) const noexcept;
  std::u16string getRange(QKTextPos a, QKTextPos b) const;

  // Edits without history; the text must use LF line breaks (CR is an ordinary character here).
  QKTextPos insertRaw(QKTextPos pos, std::u16string_view text);
  void eraseRaw(QKTextPos a, QKTextPos b);
  bool exceedsLineLimit(QKTextPos pos, std::u16string_view text) const;

  // Recorded edits; each returns false, changing nothing, when the line limit would be exceeded.
  bool insert(QKTextPos pos, std::u16string_view text, const QKSelection& before, QKTextPos* end);
  bool erase(QKTextPos a, QKTextPos b, const QKSelection& before);
  bool replace(QKTextPos a, QKTextPos b, std::u16string_view text, const QKSelection& before,
               QKTextPos* end);
  bool typeChar(QKTextPos pos, char16_t ch, const QKSelection& before, QKTextPos* end);
  bool backspace(QKTextPos pos, const QKSelection& before, QKTextPos* newPos);
  bool deleteForward(QKTextPos pos, const QKSelection& before);

  bool undo(QKSelection* selection);
  bool redo(QKSelection* selection);

  // Compound edits: steps recorded between the outermost begin and end share one group id.
  void beginGroup() noexcept;
  void endGroup() noexcept;
  // The editor stops the next keystroke from merging into the last step (caret moved, etc.).
  void clearMergeTyping() noexcept { mergeTyping_ = false; }
  // The editor writes its final selection into the last applied step after each of its edits.
  void setLastSelectionAfter(const QKSelection& selection) noexcept;

  int undoCount() const noexcept { return undoCount_; }
  int stepCount() const noexcept { return static_cast<int>(steps_.size()); }
  const QKUndoStep& step(int index) const { return steps_[static_cast<std::size_t>(index)]; }

 private:
  void report(int first, int before, int after);
  void pushUndo(QKUndoStep step);
  bool lastStepMergeableErase(QKTextPos at, char16_t erased) const noexcept;
  void applyStep(const QKUndoStep& step, bool redoing);

  std::vector<std::u16string> lines_;
  std::vector<QKUndoStep> steps_;
  std::int32_t undoCount_ = 0;
  std::int32_t groupDepth_ = 0;
  std::int32_t currentGroupId_ = 0;
  std::int32_t nextGroupId_ = 1;
  bool mergeTyping_ = false;
};
