// The code editor's behaviour towards the user: key bindings, typing, line breaks with indentation,
// indenting and outdenting, word movement and erasure, mouse selection with automatic scrolling,
// double and triple clicks, the wheels, the clipboard commands and the context menu.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/clipboard.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/timers.h"
#include "ui/codeedit/auto_complete_wnd.h"
#include "ui/codeedit/code_edit.h"
#include "ui/codeedit/line_layout.h"
#include "ui/docking/scroll_bar.h"

namespace pui = platform::ui;
using pui::POINT;

namespace {

constexpr int kClipboardTries = 3;
constexpr auto kClipboardRetryDelay = std::chrono::milliseconds(10);
constexpr int kSelectionScrollMs = 50;

bool isBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// Another program may hold the clipboard open for a moment, which makes opening fail. The retries
// block the calling thread for up to about 30 ms. After true the caller must close the clipboard.
bool openClipboardWithRetries(pui::HWND window) {
  for (int attempt = 0; attempt < kClipboardTries; ++attempt) {
    if (pui::OpenClipboard(window)) return true;
    std::this_thread::sleep_for(kClipboardRetryDelay);
  }
  return false;
}

// LF becomes CR LF, as other programs expect text on the clipboard.
std::u16string withCrLf(const std::u16string& text) {
  // Expects bare LF line ends: a CR already in the text is kept, so CR LF would come out as CR CR
  // LF.
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (char16_t ch : text) {
    if (ch == u'\n') out.push_back(u'\r');
    out.push_back(ch);
  }
  return out;
}

}  // namespace

// Sorts characters into blanks (0), word characters (1) and punctuation (2); word movement and
// double clicks stop where the class changes. Digits, ASCII letters, the underscore (95) and
// everything from 128 up are class 1, so `a_1+=b` splits into `a_1`, `+=` and `b`.
int codeCharClass(char16_t ch) noexcept {
  if (isBlank(ch)) return 0;
  if (ch >= 128) return 1;
  if (ch < u'0') return 2;
  if ((ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 94) || ch == 96 || ch >= 123) return 2;
  return 1;
}

// Narrower than class 1 of codeCharClass(): ASCII only, so an accented letter belongs to a word
// for movement but ends a completion prefix.
bool isIdentifierChar(char16_t ch) noexcept {
  return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_';
}

bool setClipboardText(pui::HWND window, std::u16string_view text) {
  if (!openClipboardWithRetries(window)) return false;
  // Emptying comes before setting, as it drops the old content and makes the window that opened
  // the clipboard its owner. The clipboard is closed whether or not the text was stored.
  pui::EmptyClipboard();
  const bool ok = pui::SetClipboardText(text);
  pui::CloseClipboard();
  return ok;
}

// ---- word and character movement -------------------------------------------------------------------

QKTextPos QKCodeEdit::wordLeft(QKTextPos pos) const {
  // Skips blanks first and then one run of a single class, so it lands on the start of a word: in
  // `foo  bar`, column 8 goes to 5 and column 5 goes to 0. From column 0 it only steps to the end
  // of the line before.
  pos = document_->clamp(pos);
  if (pos.column == 0) return pos.line > 0 ? QKTextPos{pos.line - 1, document_->lineLength(pos.line - 1)} : pos;
  const std::u16string& text = document_->line(pos.line);
  int c = pos.column;
  while (c > 0 && isBlank(text[static_cast<size_t>(c - 1)])) --c;
  if (c > 0) {
    const int cls = codeCharClass(text[static_cast<size_t>(c - 1)]);
    while (c > 0 && codeCharClass(text[static_cast<size_t>(c - 1)]) == cls) --c;
  }
  return {pos.line, c};
}

QKTextPos QKCodeEdit::wordRight(QKTextPos pos) const {
  pos = document_->clamp(pos);
  const std::u16string& text = document_->line(pos.line);
  const int length = static_cast<int>(text.size());
  if (pos.column >= length) return pos.line + 1 < document_->lineCount() ? QKTextPos{pos.line + 1, 0} : pos;
  int c = pos.column;
  // The reverse order of wordLeft(): the run under the caret goes first, then the blanks after it,
  // so in `foo  bar` column 0 goes to 5. The move stops at the end of the line; only a call from
  // there enters the next one.
  const int cls = codeCharClass(text[static_cast<size_t>(c)]);
  while (c < length && codeCharClass(text[static_cast<size_t>(c)]) == cls) ++c;
  while (c < length && isBlank(text[static_cast<size_t>(c)])) ++c;
  return {pos.line, c};
}

QKTextPos QKCodeEdit::characterLeft(QKTextPos p) const {
  if (p.column == 0) return p.line > 0 ? QKTextPos{p.line - 1, document_->lineLength(p.line - 1)} : p;
  const std::u16string& text = document_->line(p.line);
  int c = p.column - 1;
  // A surrogate pair counts as one step, so the caret does not land between its halves: after one
  // letter and one pair, column 3 goes to 1. Unlike the word moves, this does not clamp p, which
  // must already lie in the document.
  if (c > 0 && text[static_cast<size_t>(c)] >= 0xDC00 && text[static_cast<size_t>(c)] <= 0xDFFF &&
      text[static_cast<size_t>(c - 1)] >= 0xD800 && text[static_cast<size_t>(c - 1)] <= 0xDBFF)
    --c;
  return {p.line, c};
}

QKTextPos QKCodeEdit::characterRight(QKTextPos p) const {
  const std::u16string& text = document_->line(p.line);
  const int length = static_cast<int>(text.size());
  if (p.column >= length) return p.line + 1 < document_->lineCount() ? QKTextPos{p.line + 1, 0} : p;
  int c = p.column + 1;
  // Here c - 1 is the unit just stepped over; if it is a high surrogate with its low half next,
  // both are passed.
  if (c < length && text[static_cast<size_t>(c - 1)] >= 0xD800 && text[static_cast<size_t>(c - 1)] <= 0xDBFF &&
      text[static_cast<size_t>(c)] >= 0xDC00 && text[static_cast<size_t>(c)] <= 0xDFFF)
    ++c;
  return {p.line, c};
}

// ---- keys ------------------------------------------------------------------------------------------------

bool QKCodeEdit::handleKey(int vk, bool ctrl, bool shift) {
  // While the list is open it gets these keys first, so Enter accepts a word instead of breaking
  // the line. Other keys go on to the normal bindings below.
  if (completionVisible()) {
    switch (vk) {
      case pui::VK_TAB:
      case pui::VK_RETURN:
        acceptCompletion(popup_->selectedWord());
        return true;
      case pui::VK_ESCAPE: hideCompletions(); return true;
      case pui::VK_PRIOR: popup_->moveSelection(-popup_->visibleRows()); return true;
      case pui::VK_NEXT: popup_->moveSelection(popup_->visibleRows()); return true;
      case pui::VK_UP: popup_->moveSelection(-1); return true;
      case pui::VK_DOWN: popup_->moveSelection(1); return true;
      default: break;
    }
  }
  // Horizontal moves drop the remembered x afterwards. verticalMove() and pageMove() do not go
  // through this lambda, because they need to keep it.
  auto move = [&](QKTextPos target) {
    moveCaret(target, shift, true);
    preferredX_ = -1;
  };
  switch (vk) {
    case pui::VK_BACK:
      // A read-only editor still reports its editing keys as handled, so the caller does not see
      // them as unused.
      if (!readOnly) backspaceKey(ctrl);
      return true;
    case pui::VK_TAB:
      if (!readOnly) indentOrTab(shift);
      return true;
    case pui::VK_RETURN:
      if (!readOnly) insertNewline();
      return true;
    case pui::VK_PRIOR:
    case pui::VK_NEXT:
      pageMove(vk == pui::VK_NEXT, shift);
      return true;
    case pui::VK_END:
      move(ctrl ? endOfText() : QKTextPos{caret_.line, document_->lineLength(caret_.line)});
      return true;
    case pui::VK_HOME: {
      if (ctrl) {
        move({0, 0});
        return true;
      }
      const std::u16string& text = document_->line(caret_.line);
      int first = 0;
      while (first < static_cast<int>(text.size()) && isBlank(text[static_cast<size_t>(first)])) ++first;
      // Toggles between the first non-blank and column 0: in a line indented by 4, column 9 goes
      // to 4, then to 0, then to 4 again.
      move({caret_.line, caret_.column == first ? 0 : first});
      return true;
    }
    case pui::VK_LEFT:
      // Without Ctrl or Shift, a selection collapses to its left edge and the caret takes no
      // further step; VK_RIGHT does the same with the right edge.
      if (ctrl) move(wordLeft(caret_));
      else if (shift || selection().empty()) move(characterLeft(caret_));
      else move(selection().start());
      return true;
    case pui::VK_RIGHT:
      if (ctrl) move(wordRight(caret_));
      else if (shift || selection().empty()) move(characterRight(caret_));
      else move(selection().end());
      return true;
    case pui::VK_UP:
    case pui::VK_DOWN: {
      const int direction = vk == pui::VK_UP ? -1 : 1;
      if (ctrl) {
        // Scrolls the view by one line and leaves the caret where it is.
        scrollTo(std::clamp(firstLine_ + direction, 0, scrollLimit(vbar_->maximum(), vbar_->page())), offset_);
      } else {
        verticalMove(direction, shift);
      }
      return true;
    }
    case pui::VK_INSERT:
      if (ctrl) {
        copy();
        return true;
      }
      if (shift) {
        paste();
        return true;
      }
      return false;
    case pui::VK_DELETE:
      // cut() deals with read-only itself by copying, so only the plain deletion is guarded here.
      // With Ctrl held as well, Shift+Delete is a deletion and not a cut.
      if (shift && !ctrl) cut();
      else if (!readOnly) deleteKey(ctrl);
      return true;
    case 'A':
      if (!ctrl || shift) return false;
      selectAll();
      return true;
    case 'C':
    case 'V':
    case 'X':
      // False tells the caller that the key was not used.
      if (!ctrl || shift) return false;
      if (vk == 'C') copy();
      else if (vk == 'V') paste();
      else cut();
      return true;
    case 'Z':
      if (!ctrl) return false;
      undoOrRedo(shift);
      return true;
    case 'Y':
      if (!ctrl || shift) return false;
      undoOrRedo(true);
      return true;
    default:
      return false;
  }
}

void QKCodeEdit::selectAll() { selectRange({0, 0}, endOfText()); }

void QKCodeEdit::undoOrRedo(bool redo) {
  if (readOnly) return;
  QKSelection sel;
  // The document fills sel with the selection belonging to the step; when there is no step to
  // take, the current selection stays.
  if (redo ? document_->redo(&sel) : document_->undo(&sel)) setSelection(sel);
}

void QKCodeEdit::verticalMove(int direction, bool shift) {
  // -1 means no x is remembered. The pixel position is taken at the first vertical move and kept
  // for the following ones, so passing through a short line does not pull the caret left for good.
  if (preferredX_ == -1) preferredX_ = layout_->xOfColumn(caret_.line, caret_.column);
  QKTextPos target;
  // With no line left in that direction, the caret goes to the very start or end of the text.
  if (direction < 0 && caret_.line == 0) {
    target = {0, 0};
  } else if (direction > 0 && caret_.line == document_->lineCount() - 1) {
    target = {caret_.line, document_->lineLength(caret_.line)};
  } else {
    const int line = caret_.line + direction;
    target = {line, layout_->columnAtX(line, preferredX_)};
  }
  moveCaret(target, shift, true);
}

void QKCodeEdit::pageMove(bool down, bool shift) {
  const int n = visibleLineCount();
  if (preferredX_ == -1) preferredX_ = layout_->xOfColumn(caret_.line, caret_.column);
  const int line = std::clamp(caret_.line + (down ? n : -n), 0, document_->lineCount() - 1);
  const QKTextPos target{line, layout_->columnAtX(line, preferredX_)};
  scrollTo(std::clamp(firstLine_ + (down ? n : -n), 0, scrollLimit(vbar_->maximum(), vbar_->page())), offset_);
  moveCaret(target, shift, true);
}

void QKCodeEdit::eraseTo(QKTextPos target) {
  // Nothing to erase, as with Ctrl+Backspace at the start of the text.
  if (target == caret_) return;
  selectRange(caret_, target);
  deleteSelection();
}

void QKCodeEdit::backspaceKey(bool ctrl) {
  // A deleted selection is all the key does; the word or character beside it stays.
  if (deleteSelection()) return;
  if (ctrl) {
    eraseTo(wordLeft(caret_));
    return;
  }
  // Read before the edit, so nothing the edit does to the list can change the answer. Backspace
  // refreshes an open list for the shorter prefix but does not open a closed one.
  const bool listWasVisible = completionVisible();
  const QKSelection before = selection();
  QKTextPos pos;
  if (!document_->backspace(caret_, before, &pos)) return;
  caret_ = anchor_ = pos;
  finishEdit(before);
  if (listWasVisible) updateCompletions();
}

void QKCodeEdit::deleteKey(bool ctrl) {
  if (deleteSelection()) return;
  if (ctrl) {
    eraseTo(wordRight(caret_));
    return;
  }
  const QKSelection before = selection();
  if (!document_->deleteForward(caret_, before)) return;
  // The caret keeps its position because the erased text lay after it; only the anchor has to be
  // brought to it.
  anchor_ = caret_;
  finishEdit(before, false);
}

void QKCodeEdit::typeCharacter(char16_t ch) {
  const bool identifier = isIdentifierChar(ch);
  // A selection is replaced as a whole, while a plain keystroke goes through the document's
  // typeChar(), which returns the new caret position in `end`.
  if (!selection().empty()) {
    replaceSelection(std::u16string_view(&ch, 1));
    if (identifier) updateCompletions();
    return;
  }
  const QKSelection before = selection();
  QKTextPos end;
  if (!document_->typeChar(caret_, ch, before, &end)) return;
  caret_ = anchor_ = end;
  finishEdit(before);
  if (identifier) updateCompletions();
  else hideCompletions();
}

void QKCodeEdit::insertNewline() {
  const std::u16string& text = document_->line(caret_.line);
  // Only blanks before the insertion point are copied: in a line indented by 4, a break at column
  // 2 carries over 2 of them, and the other 2 follow the caret to the new line.
  const int limit = selection().start().line == caret_.line ? selection().start().column : caret_.column;
  int n = 0;
  while (n < limit && n < static_cast<int>(text.size()) && isBlank(text[static_cast<size_t>(n)])) ++n;
  // Line break and indentation go in as one string, so a single replacement makes the whole edit.
  std::u16string insert = u"\n";
  insert.append(text, 0, static_cast<size_t>(n));
  replaceSelection(insert);
}

void QKCodeEdit::indentOrTab(bool shift) {
  const QKSelection before = selection();
  const QKTextPos s = before.start(), e = before.end();
  // Tab within one line types a tab in place of the selection; Shift+Tab outdents even a single
  // line without a selection.
  if (s.line == e.line && !shift) {
    replaceSelection(u"\t");
    return;
  }
  const int firstLine = s.line;
  const int lastLine = (e.line > s.line && e.column == 0) ? e.line - 1 : e.line;
  // The group must stay open over the whole loop, as every line is a separate edit. Each edit is
  // given the same selection from before the first one.
  document_->beginGroup();
  document_->clearMergeTyping();
  for (int line = firstLine; line <= lastLine; ++line) {
    const std::u16string& text = document_->line(line);
    if (!shift) {
      document_->insert({line, 0}, u"\t", before, nullptr);
    } else if (!text.empty() && text[0] == u'\t') {
      document_->erase({line, 0}, {line, 1}, before);
    } else {
      // Without a leading tab, up to four spaces go: six spaces leave two, and a line with none is
      // left alone.
      int spaces = 0;
      while (spaces < 4 && spaces < static_cast<int>(text.size()) && text[static_cast<size_t>(spaces)] == u' ') ++spaces;
      if (spaces > 0) document_->erase({line, 0}, {line, spaces}, before);
    }
  }
  document_->endGroup();
  // The old columns no longer fit the changed lines, so the selection is rebuilt to cover them
  // whole. It must be in place before it is handed to the document as the selection after the
  // edit.
  anchor_ = {firstLine, 0};
  caret_ = {lastLine, document_->lineLength(lastLine)};
  document_->setLastSelectionAfter(selection());
  invalidateSelectionChange(before, selection());
  updateScrollBars();
  ensureCaretVisible();
  if (onChange) onChange();
}

// ---- clipboard -------------------------------------------------------------------------------------------

bool QKCodeEdit::copyText(std::u16string text) { return setClipboardText(hwnd(), withCrLf(text)); }

bool QKCodeEdit::copy() {
  const QKSelection sel = selection();
  if (!sel.empty()) return copyText(document_->getRange(sel.start(), sel.end()));
  // Without a selection the whole line is copied, with a break added even when it is the last line
  // and has none of its own.
  return copyText(document_->line(caret_.line) + u"\n");
}

bool QKCodeEdit::cut() {
  if (readOnly) return copy();
  if (!selection().empty()) {
    // The text leaves the document only once it is safely on the clipboard.
    if (!copy()) return false;
    return deleteSelection();
  }
  const int line = caret_.line;
  QKTextPos from, to;
  if (line + 1 < document_->lineCount()) {
    from = {line, 0};
    to = {line + 1, 0};
  } else if (line > 0) {
    from = {line - 1, document_->lineLength(line - 1)};
    to = {line, document_->lineLength(line)};
  } else {
    from = {0, 0};
    to = {0, document_->lineLength(0)};
  }
  // This is a document of one empty line; leaving here keeps the clipboard's content.
  if (from == to) return false;
  if (!copyText(document_->line(line) + u"\n")) return false;
  selectRange(from, to);
  return deleteSelection();
}

bool QKCodeEdit::paste() {
  if (readOnly) return false;
  if (!openClipboardWithRetries(hwnd())) return false;
  // Unicode text is preferred and CF_TEXT is only the fallback. The clipboard is closed before the
  // edit, so other programs do not have to wait for it.
  std::optional<std::u16string> text = pui::GetClipboardText(pui::CF_UNICODETEXT);
  if (!text) text = pui::GetClipboardText(pui::CF_TEXT);
  pui::CloseClipboard();
  if (!text) return false;
  return replaceSelection(normalizeNewlines(*text));
}

// ---- mouse -------------------------------------------------------------------------------------------------

void QKCodeEdit::endMouseSelection() {
  if (hwnd()) pui::KillTimer(hwnd(), kSelectionScrollTimer);
  // The flag is cleared before ReleaseCapture(), which sends WM_CAPTURECHANGED before it returns;
  // a nested call then finds the selection already ended.
  const bool was = mouseSelecting_;
  mouseSelecting_ = false;
  if (was && hwnd() && pui::GetCapture() == hwnd()) pui::ReleaseCapture();
}

void QKCodeEdit::onLeftButtonDown(POINT p, pui::WPARAM keys) {
  pui::SetFocus(hwnd());
  hideCompletions();
  if (!pui::PtInRect(textView_, p)) return;
  const pui::DWORD now = pui::GetMessageTime();
  // A press close in time and place to a double click is the third click and selects the line.
  // clickState_ is 1 after a single press, 2 after a double click and 0 after the triple, so a
  // fourth press starts over.
  if (clickState_ == 2 && std::abs(p.x - lastClickPoint_.x) <= pui::GetSystemMetrics(pui::SM_CXDOUBLECLK) &&
      std::abs(p.y - lastClickPoint_.y) <= pui::GetSystemMetrics(pui::SM_CYDOUBLECLK) &&
      now - lastClickTime_ <= pui::GetDoubleClickTime()) {
    const int line = caret_.line;
    // Takes the line break in as well, except on the last line, which has none.
    const QKTextPos end =
        line + 1 < document_->lineCount() ? QKTextPos{line + 1, 0} : QKTextPos{line, document_->lineLength(line)};
    selectRange({line, 0}, end);
    clickState_ = 0;
    return;
  }
  clickState_ = 1;
  lastClickTime_ = now;
  lastClickPoint_ = p;
  moveCaret(positionFromPoint(p), (keys & pui::MK_SHIFT) != 0, true);
  preferredX_ = -1;
  mouseSelecting_ = true;
  // With the capture held, moves outside the window still arrive, which selecting beyond the edges
  // relies on. endMouseSelection() releases it.
  pui::SetCapture(hwnd());
}

void QKCodeEdit::onLeftButtonDoubleClick(POINT p) {
  if (!pui::PtInRect(textView_, p)) return;
  const QKTextPos at = positionFromPoint(p);
  const std::u16string& text = document_->line(at.line);
  if (text.empty()) {
    moveCaret(at, false, true);
  } else {
    const int length = static_cast<int>(text.size());
    // A click behind the end of the line counts as one on its last character.
    const int c = std::min(at.column, length - 1);
    const int cls = codeCharClass(text[static_cast<size_t>(c)]);
    // Grows from the clicked character in both directions while the class stays the same, so a
    // double click on blanks selects the run of blanks.
    int from = c, to = c + 1;
    while (from > 0 && codeCharClass(text[static_cast<size_t>(from - 1)]) == cls) --from;
    while (to < length && codeCharClass(text[static_cast<size_t>(to)]) == cls) ++to;
    selectRange({at.line, from}, {at.line, to});
  }
  clickState_ = 2;
  lastClickTime_ = pui::GetMessageTime();
  lastClickPoint_ = p;
}

void QKCodeEdit::extendSelectionTo(POINT p) {
  // Keeps the point on the last pixel inside the view, so a drag beyond the edge selects up to
  // what is visible. The inner max() keeps the upper bound from falling below the lower one in an
  // empty view, as std::clamp requires.
  p.x = std::clamp(p.x, textView_.left, std::max(textView_.left, textView_.right - 1));
  p.y = std::clamp(p.y, textView_.top, std::max(textView_.top, textView_.bottom - 1));
  moveCaret(positionFromPoint(p), true, false);
}

void QKCodeEdit::onMouseMove(POINT p, pui::WPARAM keys) {
  if (!mouseSelecting_ || !(keys & pui::MK_LBUTTON)) return;
  // The timer runs only while the pointer is outside the view; setting it again under the same id
  // restarts it and does not add a second one.
  if (pui::PtInRect(textView_, p)) pui::KillTimer(hwnd(), kSelectionScrollTimer);
  else pui::SetTimer(hwnd(), kSelectionScrollTimer, kSelectionScrollMs);
  extendSelectionTo(p);
}

void QKCodeEdit::onSelectionTimer() {
  if (!mouseSelecting_) {
    pui::KillTimer(hwnd(), kSelectionScrollTimer);
    return;
  }
  POINT p{};
  // A mouse held still sends no moves, so each tick asks for the cursor position itself.
  pui::GetCursorPos(&p);
  pui::ScreenToClient(hwnd(), &p);
  const int h = lineHeight();
  int first = firstLine_, offset = offset_;
  // The further outside, the faster: 40 px above the view with 16 px lines gives 40 / 16 + 1 = 3
  // lines per tick. Sideways, every 16 px add one character width.
  if (p.y < textView_.top) first -= (textView_.top - p.y) / h + 1;
  else if (p.y >= textView_.bottom) first += (p.y - textView_.bottom) / h + 1;
  if (p.x < textView_.left) offset -= ((textView_.left - p.x) / 16 + 1) * charWidth();
  else if (p.x >= textView_.right) offset += ((p.x - textView_.right) / 16 + 1) * charWidth();
  scrollTo(std::clamp(first, 0, scrollLimit(vbar_->maximum(), vbar_->page())),
           std::clamp(offset, 0, scrollLimit(hbar_->maximum(), hbar_->page())));
  // Must follow the scrolling, so that the point is matched against the lines now in view.
  extendSelectionTo(p);
}

void QKCodeEdit::onRightButtonDown(POINT p) {
  pui::SetFocus(hwnd());
  if (pui::PtInRect(textView_, p)) {
    const QKTextPos at = positionFromPoint(p);
    const QKSelection sel = selection();
    // A right click inside the selection, either end included, keeps it, so that the menu's
    // commands can act on it.
    if (sel.empty() || at < sel.start() || at > sel.end()) moveCaret(at, false, true);
  }
  POINT screen = p;
  pui::ClientToScreen(hwnd(), &screen);
  showContextMenu(screen);
}

void QKCodeEdit::onWheel(int delta, pui::WPARAM keys) {
  pui::UINT lines = 0;
  pui::SystemParametersInfoW(pui::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A setting of 0, or a failed query that leaves it at 0, falls back to three lines.
  if (lines == 0) lines = 3;
  hideCompletions();
  // One notch is a delta of 120, positive when the wheel turns away from the user, hence the
  // subtraction: a delta of 240 at three lines per notch moves the view up 6 lines.
  const int notches = delta / 120;
  if (keys & pui::MK_SHIFT) {
    const int offset = offset_ - notches * static_cast<int>(lines) * charWidth() * 3;
    scrollTo(firstLine_, std::clamp(offset, 0, scrollLimit(hbar_->maximum(), hbar_->page())));
  } else {
    const int first = firstLine_ - notches * static_cast<int>(lines);
    scrollTo(std::clamp(first, 0, scrollLimit(vbar_->maximum(), vbar_->page())), offset_);
  }
}

void QKCodeEdit::onHorizontalWheel(int delta) {
  // A positive delta means a tilt to the right, so it is added here; a notch moves three character
  // widths.
  const int offset = offset_ + (delta / 120) * charWidth() * 3;
  scrollTo(firstLine_, std::clamp(offset, 0, scrollLimit(hbar_->maximum(), hbar_->page())));
}

// ---- context menu -------------------------------------------------------------------------------------------

void QKCodeEdit::showContextMenu(POINT screen) {
  pui::HMENU menu = pui::CreatePopupMenu();
  if (!menu) return;
  const bool hasSelection = !selection().empty();
  auto grey = [](bool g) { return g ? pui::MF_GRAYED : pui::MF_STRING; };
  pui::AppendMenuW(menu, grey(readOnly || document_->undoCount() == 0), kMenuUndo, u"撤销(&U)\tCtrl+Z");
  // Steps past undoCount() are those left to redo: with 5 steps and undoCount() at 3, both items
  // can be chosen.
  pui::AppendMenuW(menu, grey(readOnly || document_->undoCount() >= document_->stepCount()), kMenuRedo,
                   u"重做(&R)\tCtrl+Y");
  pui::AppendMenuW(menu, pui::MF_SEPARATOR, 0, nullptr);
  // Stricter than Ctrl+X and Ctrl+C, which take the whole line when nothing is selected.
  pui::AppendMenuW(menu, grey(!hasSelection || readOnly), kMenuCut, u"剪切(&T)\tCtrl+X");
  pui::AppendMenuW(menu, grey(!hasSelection), kMenuCopy, u"复制(&C)\tCtrl+C");
  pui::AppendMenuW(menu, grey(readOnly), kMenuPaste, u"粘贴(&P)\tCtrl+V");
  pui::AppendMenuW(menu, pui::MF_SEPARATOR, 0, nullptr);
  pui::AppendMenuW(menu, pui::MF_STRING, kMenuSelectAll, u"全选(&A)\tCtrl+A");
  // TPM_RETURNCMD makes the call wait and return the chosen id, and TPM_NONOTIFY keeps the window
  // from being notified as well. A dismissed menu gives 0, which falls to the default below.
  const pui::UINT id = pui::TrackPopupMenu(menu, pui::TPM_RETURNCMD | pui::TPM_NONOTIFY | pui::TPM_RIGHTBUTTON,
                                           screen.x, screen.y, hwnd());
  pui::DestroyMenu(menu);
  switch (id) {
    case kMenuUndo: undoOrRedo(false); break;
    case kMenuRedo: undoOrRedo(true); break;
    case kMenuCut: cut(); break;
    case kMenuCopy: copy(); break;
    case kMenuPaste: paste(); break;
    case kMenuSelectAll: selectAll(); break;
    default: break;
  }
}
