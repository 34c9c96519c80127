#include "ui/codeedit/code_document.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t kLf = u'\n';
constexpr char16_t kCr = u'\r';

bool isBlank(char16_t ch) noexcept { return ch == u'\t' || ch == kLf || ch == u' '; }

}  // namespace

std::u16string normalizeNewlines(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCr) {
      if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
      out.push_back(kLf);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

QKCodeDocument::QKCodeDocument() : lines_(1) {}

void QKCodeDocument::report(int first, int before, int after) {
  if (onLinesChanged) onLinesChanged(first, before, after);
}

void QKCodeDocument::setText(std::u16string_view text) {
  const int oldCount = lineCount();
  std::vector<std::u16string> lines;
  std::u16string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == kCr) {
      if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
      lines.push_back(std::move(current));
      current.clear();
    } else if (ch == kLf) {
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(ch);
    }
  }
  lines.push_back(std::move(current));
  lines_ = std::move(lines);
  steps_.clear();
  undoCount_ = 0;
  groupDepth_ = 0;
  currentGroupId_ = 0;
  mergeTyping_ = false;
  report(0, oldCount, lineCount());
}

std::u16string QKCodeDocument::getText() const {
  std::u16string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out.push_back(kLf);
    out += lines_[i];
  }
  return out;
}

QKTextPos QKCodeDocument::clamp(QKTextPos pos) const noexcept {
  pos.line = std::clamp(pos.line, 0, lineCount() - 1);
  pos.column = std::clamp(pos.column, 0, lineLength(pos.line));
  return pos;
}

std::int64_t QKCodeDocument::offsetOf(QKTextPos pos) const noexcept {
  pos = clamp(pos);
  std::int64_t offset = 0;
  for (int i = 0; i < pos.line; ++i) offset += lineLength(i) + 1;
  return offset + pos.column;
}

QKTextPos QKCodeDocument::positionOfOffset(std::int64_t offset) const noexcept {
  std::int64_t remaining = std::max<std::int64_t>(offset, 0);
  for (int i = 0; i < lineCount(); ++i) {
    if (remaining <= lineLength(i)) return {i, static_cast<std::int32_t>(remaining)};
    remaining -= lineLength(i) + 1;
  }
  return {lineCount() - 1, lineLength(lineCount() - 1)};
}

std::u16string QKCodeDocument::getRange(QKTextPos a, QKTextPos b) const {
  a = clamp(a);
  b = clamp(b);
  if (b < a) std::swap(a, b);
  if (a == b) return {};
  const std::u16string& first = line(a.line);
  if (a.line == b.line) return first.substr(a.column, b.column - a.column);
  std::u16string out = first.substr(a.column);
  for (int i = a.line + 1; i < b.line; ++i) {
    out.push_back(kLf);
    out += line(i);
  }
  out.push_back(kLf);
  out += line(b.line).substr(0, b.column);
  return out;
}

QKTextPos QKCodeDocument::insertRaw(QKTextPos pos, std::u16string_view text) {
  pos = clamp(pos);
  std::u16string& target = lines_[pos.line];
  std::u16string tail = target.substr(pos.column);
  target.resize(pos.column);

  const std::size_t firstBreak = text.find(kLf);
  if (firstBreak == std::u16string_view::npos) {
    target += text;
    const QKTextPos end{pos.line, static_cast<std::int32_t>(target.size())};
    target += tail;
    report(pos.line, 1, 1);
    return end;
  }
  target += text.substr(0, firstBreak);
  std::vector<std::u16string> added;
  std::size_t from = firstBreak + 1;
  for (;;) {
    const std::size_t next = text.find(kLf, from);
    if (next == std::u16string_view::npos) {
      added.emplace_back(text.substr(from));
      break;
    }
    added.emplace_back(text.substr(from, next - from));
    from = next + 1;
  }
  const int k = static_cast<int>(added.size());
  const QKTextPos end{pos.line + k, static_cast<std::int32_t>(added.back().size())};
  added.back() += tail;
  lines_.insert(lines_.begin() + pos.line + 1, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  report(pos.line, 1, k + 1);
  return end;
}

void QKCodeDocument::eraseRaw(QKTextPos a, QKTextPos b) {
  a = clamp(a);
  b = clamp(b);
  if (b < a) std::swap(a, b);
  if (a == b) return;
  if (a.line == b.line) {
    lines_[a.line].erase(a.column, b.column - a.column);
    report(a.line, 1, 1);
    return;
  }
  std::u16string joined = lines_[a.line].substr(0, a.column) + lines_[b.line].substr(b.column);
  lines_[a.line] = std::move(joined);
  lines_.erase(lines_.begin() + a.line + 1, lines_.begin() + b.line + 1);
  report(a.line, b.line - a.line + 1, 1);
}

namespace {

// Would inserting `text` at `column`, with `remainder` characters after the insertion point on the
// last line, give some line more than `limit` characters?
bool insertionExceeds(std::int64_t column, std::u16string_view text, std::int64_t remainder,
                      std::int32_t limit) noexcept {
  if (limit <= 0) return false;
  std::int64_t counter = column;
  for (char16_t ch : text) {
    if (ch == kLf) {
      if (counter > limit) return true;
      counter = 0;
    } else {
      ++counter;
    }
  }
  return counter + remainder > limit;
}

}  // namespace

bool QKCodeDocument::exceedsLineLimit(QKTextPos pos, std::u16string_view text) const {
  pos = clamp(pos);
  return insertionExceeds(pos.column, text, lineLength(pos.line) - pos.column, maxLineLength);
}

void QKCodeDocument::pushUndo(QKUndoStep step) {
  if (undoCount_ < stepCount()) steps_.erase(steps_.begin() + undoCount_, steps_.end());
  step.groupId = groupDepth_ >= 1 ? currentGroupId_ : 0;
  mergeTyping_ = step.mergeable;
  steps_.push_back(std::move(step));
  if (stepCount() > kMaxUndoSteps) {
    std::size_t drop = 1;
    const std::int32_t group = steps_.front().groupId;
    if (group != 0) {
      while (drop < steps_.size() && steps_[drop].groupId == group) ++drop;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  undoCount_ = stepCount();
}

void QKCodeDocument::beginGroup() noexcept {
  if (groupDepth_++ == 0) currentGroupId_ = nextGroupId_++;
}

void QKCodeDocument::endGroup() noexcept {
  if (groupDepth_ <= 0) return;
  if (--groupDepth_ == 0) {
    currentGroupId_ = 0;
    mergeTyping_ = false;
  }
}

void QKCodeDocument::setLastSelectionAfter(const QKSelection& selection) noexcept {
  if (undoCount_ > 0) steps_[undoCount_ - 1].selectionAfter = selection;
}

bool QKCodeDocument::insert(QKTextPos pos, std::u16string_view text, const QKSelection& before,
                            QKTextPos* end) {
  pos = clamp(pos);
  if (text.empty()) {
    if (end) *end = pos;
    return true;
  }
  if (exceedsLineLimit(pos, text)) return false;
  const QKTextPos e = insertRaw(pos, text);
  pushUndo({QKUndoKind::Insert, pos, std::u16string(text), before, {e, e}, 0, false});
  if (end) *end = e;
  return true;
}

bool QKCodeDocument::erase(QKTextPos a, QKTextPos b, const QKSelection& before) {
  a = clamp(a);
  b = clamp(b);
  if (b < a) std::swap(a, b);
  if (a == b) return true;
  if (maxLineLength > 0 && a.line != b.line &&
      static_cast<std::int64_t>(a.column) + lineLength(b.line) - b.column > maxLineLength) {
    return false;
  }
  std::u16string text = getRange(a, b);
  eraseRaw(a, b);
  pushUndo({QKUndoKind::Erase, a, std::move(text), before, {a, a}, 0, false});
  return true;
}

bool QKCodeDocument::replace(QKTextPos a, QKTextPos b, std::u16string_view text,
                             const QKSelection& before, QKTextPos* end) {
  a = clamp(a);
  b = clamp(b);
  if (b < a) std::swap(a, b);
  if (insertionExceeds(a.column, text, lineLength(b.line) - b.column, maxLineLength)) return false;

  beginGroup();
  mergeTyping_ = false;
  if (a != b) {
    std::u16string erased = getRange(a, b);
    eraseRaw(a, b);
    pushUndo({QKUndoKind::Erase, a, std::move(erased), before, {a, a}, 0, false});
  }
  QKTextPos result = a;
  if (!text.empty()) {
    result = insertRaw(a, text);
    pushUndo({QKUndoKind::Insert, a, std::u16string(text), before, {result, result}, 0, false});
  }
  endGroup();

  // Every step of the group restores the final caret on redo. A replace that recorded nothing must
  // not touch the steps of an earlier group.
  const bool recorded = a != b || !text.empty();
  if (recorded && !steps_.empty() && steps_.back().groupId != 0) {
    const std::int32_t group = steps_.back().groupId;
    for (auto it = steps_.rbegin(); it != steps_.rend() && it->groupId == group; ++it) {
      it->selectionAfter = {result, result};
    }
  }
  if (end) *end = result;
  return true;
}

bool QKCodeDocument::typeChar(QKTextPos pos, char16_t ch, const QKSelection& before,
                              QKTextPos* end) {
  pos = clamp(pos);
  const std::u16string_view one(&ch, 1);
  if (exceedsLineLimit(pos, one)) return false;
  const QKTextPos e = insertRaw(pos, one);
  const bool blank = isBlank(ch);
  if (mergeTyping_ && !steps_.empty() && undoCount_ == stepCount() && !blank && groupDepth_ == 0) {
    QKUndoStep& last = steps_.back();
    if (last.kind == QKUndoKind::Insert && last.mergeable && last.groupId == 0 &&
        pos == last.selectionAfter.caret) {
      last.text.push_back(ch);
      last.selectionAfter = {e, e};
      if (end) *end = e;
      return true;
    }
  }
  pushUndo({QKUndoKind::Insert, pos, std::u16string(one), before, {e, e}, 0, !blank});
  if (end) *end = e;
  return true;
}

bool QKCodeDocument::lastStepMergeableErase(QKTextPos at, char16_t erased) const noexcept {
  if (!mergeTyping_ || erased == kLf || undoCount_ != stepCount() || undoCount_ <= 0 ||
      groupDepth_ != 0) {
    return false;
  }
  const QKUndoStep& last = steps_.back();
  return last.kind == QKUndoKind::Erase && last.mergeable && last.groupId == 0 && last.position == at;
}

bool QKCodeDocument::backspace(QKTextPos pos, const QKSelection& before, QKTextPos* newPos) {
  pos = clamp(pos);
  if (pos.line == 0 && pos.column == 0) return false;
  QKTextPos start;
  char16_t erased;
  if (pos.column > 0) {
    start = {pos.line, pos.column - 1};
    erased = line(pos.line)[pos.column - 1];
  } else {
    start = {pos.line - 1, lineLength(pos.line - 1)};
    erased = kLf;
    if (maxLineLength > 0 &&
        static_cast<std::int64_t>(lineLength(pos.line - 1)) + lineLength(pos.line) > maxLineLength) {
      return false;
    }
  }
  eraseRaw(start, pos);
  if (lastStepMergeableErase(pos, erased)) {
    QKUndoStep& last = steps_.back();
    last.text.insert(last.text.begin(), erased);
    last.position = start;
    last.selectionAfter = {start, start};
  } else {
    pushUndo({QKUndoKind::Erase, start, std::u16string(1, erased), before, {start, start}, 0,
              erased != kLf});
  }
  if (newPos) *newPos = start;
  return true;
}

bool QKCodeDocument::deleteForward(QKTextPos pos, const QKSelection& before) {
  pos = clamp(pos);
  QKTextPos end;
  char16_t erased;
  if (pos.column < lineLength(pos.line)) {
    end = {pos.line, pos.column + 1};
    erased = line(pos.line)[pos.column];
  } else if (pos.line + 1 < lineCount()) {
    end = {pos.line + 1, 0};
    erased = kLf;
    if (maxLineLength > 0 &&
        static_cast<std::int64_t>(lineLength(pos.line)) + lineLength(pos.line + 1) > maxLineLength) {
      return false;
    }
  } else {
    return false;
  }
  eraseRaw(pos, end);
  if (lastStepMergeableErase(pos, erased)) {
    steps_.back().text.push_back(erased);
  } else {
    pushUndo({QKUndoKind::Erase, pos, std::u16string(1, erased), before, {pos, pos}, 0,
              erased != kLf});
  }
  return true;
}

// Redoing a step applies it as recorded; undoing applies its opposite.
void QKCodeDocument::applyStep(const QKUndoStep& step, bool redoing) {
  if ((step.kind == QKUndoKind::Insert) == redoing) {
    insertRaw(step.position, step.text);
  } else {
    eraseRaw(step.position,
             positionOfOffset(offsetOf(step.position) + static_cast<std::int64_t>(step.text.size())));
  }
}

bool QKCodeDocument::undo(QKSelection* selection) {
  if (undoCount_ < 1) return false;
  mergeTyping_ = false;
  const std::int32_t group = steps_[undoCount_ - 1].groupId;
  const QKUndoStep* last = nullptr;
  do {
    --undoCount_;
    last = &steps_[undoCount_];
    applyStep(*last, false);
  } while (group != 0 && undoCount_ > 0 && steps_[undoCount_ - 1].groupId == group);
  if (selection) *selection = last->selectionBefore;
  return true;
}

bool QKCodeDocument::redo(QKSelection* selection) {
  if (undoCount_ >= stepCount()) return false;
  mergeTyping_ = false;
  const std::int32_t group = steps_[undoCount_].groupId;
  const QKUndoStep* last = nullptr;
  do {
    last = &steps_[undoCount_];
    applyStep(*last, true);
    ++undoCount_;
  } while (group != 0 && undoCount_ < stepCount() && steps_[undoCount_].groupId == group);
  if (selection) *selection = last->selectionAfter;
  return true;
}
