// The code editor window itself: creation and messages, fonts, scroll bars, scrolling, painting, the
// caret and the input method. Keys, mouse, clipboard and the context menu are in code_edit_input.cpp,
// the editor's side of completion in code_edit_completion.cpp.

#include "ui/codeedit/code_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/dc.h"
#include "platform/ui/caret_ime.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/codeedit/auto_complete_wnd.h"
#include "ui/codeedit/line_layout.h"
#include "ui/codeedit/style_cache.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/scroll_bar.h"
#include "ui/docking/theme_manager.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;
using ui::docking::QKScrollBar;
using ui::docking::QKThemeManager;

namespace {

constexpr const char* kCodeEditClass = "QKCodeEdit";
constexpr pui::LPARAM kShowUiCompositionWindow = static_cast<pui::LPARAM>(0x80000000u);
constexpr int kDefaultMaxLineLength = 512;

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The selected columns of `line` under `sel`: none (from −1) when the selection misses it; `more`
// when the selection runs on past the line's end (drawn a character wider).
struct LineSpan {
  int from = -1;
  int to = -1;
  bool more = false;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

LineSpan spanOf(const QKSelection& sel, int line, int lineLength) {
  if (sel.empty()) return {};
  const QKTextPos s = sel.start(), e = sel.end();
  if (line < s.line || line > e.line) return {};
  return {line == s.line ? s.column : 0, line == e.line ? e.column : lineLength, line < e.line};
}

}  // namespace

QKCodeEdit::QKCodeEdit()
    : document_(std::make_unique<QKCodeDocument>()),
      layout_(std::make_unique<QKLineLayout>(document_.get())),
      vbar_(std::make_unique<QKScrollBar>()),
      hbar_(std::make_unique<QKScrollBar>()),
      styles_(std::make_unique<QKStyleCache>()) {
  document_->maxLineLength = kDefaultMaxLineLength;
  document_->onLinesChanged = [this](int first, int removed, int inserted) {
    onLinesChanged(first, removed, inserted);
  };
}

QKCodeEdit::~QKCodeEdit() {
  // Destroy the window while this object can still answer its messages.
  if (hwnd()) destroyWindow();
  delete popup_;
  popup_ = nullptr;
}

bool QKCodeEdit::create(const RECT& r, pui::HWND parent, pui::UINT controlId) {
  if (!pui::IsClassRegistered(kCodeEditClass)) pui::RegisterClass(pui::WNDCLASS{kCodeEditClass, pui::CS_DBLCLKS, nullptr, nullptr});
  return Window::create(kCodeEditClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPSIBLINGS | pui::WS_CLIPCHILDREN,
                        0, r, parent, controlId);
}

int QKCodeEdit::px(int length96) const { return ui::docking::scaleForWindow(length96, hwnd()); }

QKEditMetrics QKCodeEdit::metrics() const { return QKEditMetrics{px(16), px(4), px(2)}; }

int QKCodeEdit::lineHeight() const { return std::max(layout_->lineHeight(), 1); }
int QKCodeEdit::charWidth() const { return layout_->charWidth(); }

int QKCodeEdit::visibleLineCount() const {
  return ::visibleLineCount(textView_.bottom - textView_.top, lineHeight(), metrics());
}

RECT QKCodeEdit::textArea() const { return textAreaOf(textView_, metrics()); }

void QKCodeEdit::clearStyleCache() { styles_->clear(); }

// ---- fonts ---------------------------------------------------------------------------------------

void QKCodeEdit::adoptFont(const gfx::HFONT& font, bool owned) {
  font_ = font;
  ownsFont_ = owned;
  logFontDpi_ = ui::docking::windowDpi(hwnd());
  gfx::GetObjectLogFont(font_, &logFont_);
  gfx::LOGFONTW bold = logFont_;
  bold.lfWeight = 700;
  boldFont_ = gfx::CreateFontIndirectW(bold);
  layout_->setFont(font_);
  if (focused_) recreateCaret();
}

void QKCodeEdit::createFonts() {
  gfx::HFONT font;
  bool owned = false;
  if (useThemeFont_) {
    font = ui::docking::getThemeFont(hwnd());
  } else {
    gfx::LOGFONTW lf = logFont_;
    const unsigned dpi = ui::docking::windowDpi(hwnd());
    if (dpi != 0 && logFontDpi_ != 0 && dpi != logFontDpi_)
      lf.lfHeight = static_cast<int32_t>(std::lround(static_cast<double>(lf.lfHeight) * dpi / logFontDpi_));
    font = gfx::CreateFontIndirectW(lf);
    owned = true;
  }
  if (!font) return;
  adoptFont(font, owned);
}

void QKCodeEdit::setFont(const gfx::HFONT& font, bool redraw) {
  if (font) {
    useThemeFont_ = false;
    fontSetBeforeCreate_ = !hwnd();
    adoptFont(font, false);
  } else {
    useThemeFont_ = true;
    createFonts();
  }
  if (!hwnd()) return;
  updateScrollBars();
  updateCaret();
  if (redraw) pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKCodeEdit::recreateCaret() {
  if (!hwnd()) return;
  pui::DestroyCaret();
  const unsigned dpi = ui::docking::windowDpi(hwnd());
  int width = static_cast<int>(std::lround(2.0 * dpi / 96.0));
  if (width < 2) width = 1;
  pui::CreateCaret(hwnd(), width, lineHeight());
  caretShown_ = false;
  updateCaret();
}

// ---- document changes and invalidation -------------------------------------------------------------

void QKCodeEdit::onLinesChanged(int first, int removed, int inserted) {
  // Owners may change the document directly (undo from a pane): keep the selection on its lines.
  caret_ = document_->clamp(caret_);
  anchor_ = document_->clamp(anchor_);
  layout_->linesChanged(first, removed, inserted);
  styles_->linesChanged(first, removed, inserted);
  if (removed == inserted) invalidateLines(first, first + inserted);
  else invalidateLines(first, INT32_MAX);
}

void QKCodeEdit::invalidateLines(int from, int to) {
  if (!hwnd() || to <= from) return;
  const RECT area = textArea();
  const int64_t lh = lineHeight();
  const int64_t top = textView_.top + metrics().padY + (static_cast<int64_t>(from) - firstLine_) * lh;
  const int64_t bottom = top + (static_cast<int64_t>(to) - from) * lh;
  RECT r{area.left, static_cast<int32_t>(std::clamp<int64_t>(top, area.top, area.bottom)), area.right,
         static_cast<int32_t>(std::clamp<int64_t>(bottom, area.top, area.bottom))};
  if (r.right <= r.left || r.bottom <= r.top) return;
  pui::InvalidateRect(hwnd(), &r, false);
}

void QKCodeEdit::invalidateCaretLine() { invalidateLines(caret_.line, caret_.line + 1); }

void QKCodeEdit::invalidateSelectionChange(const QKSelection& before, const QKSelection& after) {
  if (!hwnd()) return;
  const int last = std::min(document_->lineCount(), firstLine_ + visibleLineCount() + 1);
  for (int line = std::max(firstLine_, 0); line < last; ++line) {
    const int length = document_->lineLength(line);
    if (!(spanOf(before, line, length) == spanOf(after, line, length))) invalidateLines(line, line + 1);
  }
  if (composing_ && before.caret != after.caret) {
    invalidateLines(before.caret.line, before.caret.line + 1);
    invalidateLines(after.caret.line, after.caret.line + 1);
  }
}

// ---- operations ----------------------------------------------------------------------------------

void QKCodeEdit::finishEdit(const QKSelection& before, bool resetPreferredX) {
  document_->setLastSelectionAfter({caret_, caret_});
  if (resetPreferredX) preferredX_ = -1;
  invalidateSelectionChange(before, selection());
  updateScrollBars();
  ensureCaretVisible();
  if (onChange) onChange();
}

void QKCodeEdit::selectToOffset(std::int64_t offset) {
  anchor_ = {0, 0};
  caret_ = offset < 0 ? endOfText() : document_->positionOfOffset(offset);
  ensureCaretVisible();
}

void QKCodeEdit::setSelection(const QKSelection& sel) {
  const QKSelection before = selection();
  anchor_ = document_->clamp(sel.anchor);
  caret_ = document_->clamp(sel.caret);
  preferredX_ = -1;
  invalidateSelectionChange(before, selection());
  updateScrollBars();
  ensureCaretVisible();
  if (onChange) onChange();
}

void QKCodeEdit::selectRange(QKTextPos anchor, QKTextPos caret) {
  const QKSelection before = selection();
  anchor_ = document_->clamp(anchor);
  caret_ = document_->clamp(caret);
  document_->clearMergeTyping();
  invalidateSelectionChange(before, selection());
  updateCaret();
}

void QKCodeEdit::moveCaret(QKTextPos pos, bool extend, bool navigation) {
  const QKSelection before = selection();
  caret_ = document_->clamp(pos);
  if (!extend) anchor_ = caret_;
  if (navigation) {
    document_->clearMergeTyping();
    hideCompletions();
  }
  invalidateSelectionChange(before, selection());
  ensureCaretVisible();
}

bool QKCodeEdit::deleteSelection() {
  const QKSelection before = selection();
  if (before.empty()) return false;
  if (!document_->erase(before.start(), before.end(), before)) return false;
  caret_ = anchor_ = before.start();
  finishEdit(before);
  return true;
}

bool QKCodeEdit::replaceSelection(std::u16string_view text) {
  const QKSelection before = selection();
  QKTextPos end;
  const bool ok = before.empty() ? document_->insert(caret_, text, before, &end)
                                 : document_->replace(before.start(), before.end(), text, before, &end);
  if (!ok) return false;
  caret_ = anchor_ = end;
  finishEdit(before);
  return true;
}

QKTextPos QKCodeEdit::endOfText() const {
  const int last = document_->lineCount() - 1;
  return {last, document_->lineLength(last)};
}

// ---- scrolling ---------------------------------------------------------------------------------------

void QKCodeEdit::updateScrollBars() {
  if (!hwnd()) return;
  const QKEditMetrics m = metrics();
  RECT client{};
  pui::GetClientRect(hwnd(), &client);
  const int lh = lineHeight();
  const int contentWidth = layout_->maxLineWidth() + 2 * charWidth();
  const int64_t tall = static_cast<int64_t>(document_->lineCount()) * lh;
  const int contentHeight = static_cast<int>(std::clamp<int64_t>(tall, 1, INT32_MAX));
  const QKScrollBarsLayout bars = decideScrollBars(client, contentWidth, contentHeight, m);
  const RECT oldView = textView_;
  const int oldFirst = firstLine_, oldOffset = offset_;
  textView_ = bars.textView;

  vbar_->setRange(std::max(0, document_->lineCount() - 1), visibleLineCount());
  hbar_->setRange(contentWidth - 1, std::max(1, textView_.right - textView_.left - 2 * m.padX));
  firstLine_ = std::clamp(firstLine_, 0, scrollLimit(vbar_->maximum(), vbar_->page()));
  offset_ = std::clamp(offset_, 0, scrollLimit(hbar_->maximum(), hbar_->page()));
  vbar_->setPosition(firstLine_);
  hbar_->setPosition(offset_);

  const RECT vr{textView_.right, client.top, textView_.right + m.barThickness, textView_.bottom};
  const RECT hr{client.left, textView_.bottom, textView_.right, textView_.bottom + m.barThickness};
  if (vbar_->hwnd()) {
    if (!sameRect(vr, vbarRect_)) pui::MoveWindow(vbar_->hwnd(), vr.left, vr.top, vr.right - vr.left, vr.bottom - vr.top, true);
    if (bars.vertical != vbarShown_) pui::ShowWindow(vbar_->hwnd(), bars.vertical ? pui::SW_SHOWNOACTIVATE : pui::SW_HIDE);
  }
  if (hbar_->hwnd()) {
    if (!sameRect(hr, hbarRect_)) pui::MoveWindow(hbar_->hwnd(), hr.left, hr.top, hr.right - hr.left, hr.bottom - hr.top, true);
    if (bars.horizontal != hbarShown_) pui::ShowWindow(hbar_->hwnd(), bars.horizontal ? pui::SW_SHOWNOACTIVATE : pui::SW_HIDE);
  }
  vbarRect_ = vr;
  hbarRect_ = hr;
  vbarShown_ = bars.vertical;
  hbarShown_ = bars.horizontal;
  if (!sameRect(oldView, textView_) || oldFirst != firstLine_ || oldOffset != offset_)
    pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKCodeEdit::scrollTo(int firstLine, int offset) {
  if (firstLine == firstLine_ && offset == offset_) return;
  if (!hwnd()) {
    firstLine_ = firstLine;
    offset_ = offset;
    return;
  }
  const int64_t dx = static_cast<int64_t>(offset_) - offset;
  const int64_t dy = static_cast<int64_t>(lineHeight()) * (static_cast<int64_t>(firstLine_) - firstLine);
  hideCompletions();
  const RECT area = textArea();
  const int w = area.right - area.left, h = area.bottom - area.top;
  bool scrolled = false;
  if (pui::IsWindowVisible(hwnd()) && w > 0 && h > 0 && (dx != 0 || dy != 0) && std::llabs(dx) < w &&
      std::llabs(dy) < h) {
    pui::UpdateWindow(hwnd());
    scrolled = pui::ScrollWindowEx(hwnd(), static_cast<int>(dx), static_cast<int>(dy), &area, &area, pui::SW_INVALIDATE);
  }
  if (!scrolled) pui::InvalidateRect(hwnd(), &area, false);
  if (caretShown_) {
    pui::HideCaret(hwnd());
    caretShown_ = false;
  }
  firstLine_ = firstLine;
  offset_ = offset;
  vbar_->setPosition(firstLine);
  hbar_->setPosition(offset);
  updateCaret();
}

void QKCodeEdit::ensureCaretVisible() {
  const QKScrollPos next =
      scrollToShowCaret({firstLine_, offset_}, caret_.line, layout_->xOfColumn(caret_.line, caret_.column),
                        visibleLineCount(), charWidth(), textView_.right - textView_.left, metrics());
  const int first = std::clamp(next.firstLine, 0, scrollLimit(vbar_->maximum(), vbar_->page()));
  const int offset = std::clamp(next.offset, 0, scrollLimit(hbar_->maximum(), hbar_->page()));
  scrollTo(first, offset);
  updateCaret();
}

POINT QKCodeEdit::pointFromPosition(QKTextPos pos) {
  pos = document_->clamp(pos);
  const QKEditMetrics m = metrics();
  return {textView_.left + m.padX + layout_->xOfColumn(pos.line, pos.column) - offset_,
          textView_.top + m.padY + (pos.line - firstLine_) * lineHeight()};
}

QKTextPos QKCodeEdit::positionFromPoint(POINT p) {
  const QKEditMetrics m = metrics();
  const int line = std::clamp(lineAtY(p.y, textView_.top, firstLine_, lineHeight(), m), 0, document_->lineCount() - 1);
  return {line, layout_->columnAtX(line, offset_ + p.x - textView_.left - m.padX)};
}

void QKCodeEdit::updateCaret() {
  if (!focused_ || !hwnd()) return;
  if (readOnly) {
    if (caretShown_) {
      pui::HideCaret(hwnd());
      caretShown_ = false;
    }
    return;
  }
  POINT pt = pointFromPosition(caret_);
  if (composing_) pt.x += compositionWidth(compCursor_);
  if (pui::PtInRect(textView_, pt)) {
    pui::SetCaretPos(pt.x, pt.y);
    if (!caretShown_) {
      pui::ShowCaret(hwnd());
      caretShown_ = true;
    }
  } else if (caretShown_) {
    pui::HideCaret(hwnd());
    caretShown_ = false;
  }
  positionImeWindows();
}

// ---- painting ------------------------------------------------------------------------------------------

gfx::COLORREF QKCodeEdit::effectiveBackground() const {
  return backgroundColour != kQKNoColour ? backgroundColour : QKThemeManager::instance().current().codeBackground;
}

gfx::COLORREF QKCodeEdit::effectiveText() const {
  return textColour != kQKNoColour ? textColour : QKThemeManager::instance().current().codeText;
}

void QKCodeEdit::paint() {
  // The window layer draws the caret after the paint and keeps no inverted pixels, so the caret
  // needs no hiding around it.
  pui::PaintScope ps(hwnd());
  RECT client{};
  pui::GetClientRect(hwnd(), &client);
  RECT area{};
  if (!gfx::IntersectRect(&area, ps.rcPaint(), client)) return;
  ui::docking::BufferedPaint buffer(ps.dc(), area);
  gfx::DC* dc = &buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  const ui::docking::ThemePalette& theme = QKThemeManager::instance().current();
  QKCodePaintState st;
  st.document = document_.get();
  st.layout = layout_.get();
  st.styles = styles_.get();
  st.styler = styler;
  st.styleTable = styleTable;
  st.styleCount = std::clamp(styleCount, 1, kStyleTableSize);
  st.background = effectiveBackground();
  st.textColour = effectiveText();
  st.selectionColour = focused_ ? theme.codeSelection : theme.codeSelectionInactive;
  st.font = font_;
  st.boldFont = boldFont_;
  st.textView = textView_;
  gfx::OffsetRect(st.textView, dx, dy);
  st.firstLine = firstLine_;
  st.offset = offset_;
  st.selection = selection();
  st.metrics = metrics();
  if (composing_ && !compString_.empty()) {
    st.composition = compString_;
    st.compositionAt = caret_;
  }
  RECT clip = area;
  gfx::OffsetRect(clip, dx, dy);
  paintCodeText(*dc, st, clip);
  if (vbarShown_ && hbarShown_) {
    RECT corner{textView_.right, textView_.bottom, client.right, client.bottom};
    gfx::OffsetRect(corner, dx, dy);
    dc->FillRect(corner, ui::docking::getThemeSolidBrush(theme.scrollTrack));
  }
}

// ---- input method --------------------------------------------------------------------------------------

void QKCodeEdit::cancelComposition() {
  invalidateCaretLine();
  if (hwnd()) pui::ImmNotifyCancel(hwnd());
  composing_ = false;
  compString_.clear();
  compCursor_ = 0;
}

int QKCodeEdit::compositionWidth(int n) const {
  if (n <= 0 || compString_.empty()) return 0;
  gfx::SIZE size{};
  layout_->measuringDC().GetTextExtentPoint32W(compString_.data(), std::min<int>(n, static_cast<int>(compString_.size())),
                                               &size);
  return size.cx;
}

void QKCodeEdit::positionImeWindows() {
  if (!focused_ || !hwnd()) return;
  const POINT at = pointFromPosition(caret_);
  pui::ImmSetCompositionWindow(hwnd(), at);
  pui::ImmSetCandidateWindow(hwnd(), POINT{at.x + compositionWidth(compCursor_), at.y + lineHeight()});
  pui::ImmSetCompositionFont(hwnd(), logFont_);
}

void QKCodeEdit::onImeComposition(pui::LPARAM l) {
  if (readOnly) return;  // cancelled at its start: nothing is accepted
  invalidateCaretLine();
  if (l & pui::GCS_RESULTSTR) {
    pui::ImeComposition c;
    pui::ImmGetComposition(hwnd(), pui::GCS_RESULTSTR, &c);
    compString_.clear();
    compCursor_ = 0;
    if (!c.result.empty()) replaceSelection(normalizeNewlines(c.result));
  }
  if (l & pui::GCS_COMPSTR) {
    pui::ImeComposition c;
    pui::ImmGetComposition(hwnd(), pui::GCS_COMPSTR | pui::GCS_CURSORPOS, &c);
    composing_ = true;
    compString_ = c.comp;
    compCursor_ = std::clamp(c.cursor, 0, static_cast<int>(compString_.size()));
    updateCaret();
    invalidateCaretLine();
  }
  if (l == 0) {
    compString_.clear();
    compCursor_ = 0;
    updateCaret();
    invalidateCaretLine();
  }
}

// ---- messages ------------------------------------------------------------------------------------------

pui::LRESULT QKCodeEdit::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  switch (m) {
    case pui::WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(l);
      document_->setText(text ? std::u16string_view(text) : std::u16string_view());
      caret_ = anchor_ = {0, 0};
      firstLine_ = offset_ = 0;
      preferredX_ = -1;
      updateScrollBars();
      updateCaret();
      pui::InvalidateRect(hwnd(), nullptr, false);
      if (onChange) onChange();
      return 1;
    }
    case pui::WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(l);
      if (!buffer || w == 0) return 0;
      const std::u16string text = document_->getText();
      const size_t n = std::min<size_t>(text.size(), w - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = u'\0';
      return static_cast<pui::LRESULT>(n);
    }
    case pui::WM_GETTEXTLENGTH:
      return static_cast<pui::LRESULT>(document_->getText().size());
    case pui::WM_SETFONT: {
      const auto* font = reinterpret_cast<const gfx::HFONT*>(w);
      setFont(font ? *font : gfx::HFONT{}, l != 0);
      return 0;
    }
    case pui::WM_GETFONT:
      return reinterpret_cast<pui::LRESULT>(font_ ? font_.get() : gfx::GetStockObject(gfx::DEFAULT_GUI_FONT).get());
    case ui::docking::kThemeChangedMessage:
      if (useThemeFont_) createFonts();
      updateScrollBars();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_DPICHANGED_AFTERPARENT:
      createFonts();
      updateScrollBars();
      ensureCaretVisible();
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_CREATE: {
      const pui::LRESULT r = defWindowProc(m, w, l);
      if (r == -1) return r;
      QKThemeManager::instance().registerWindow(hwnd());
      vbar_->create(false, hwnd(), 1);
      hbar_->create(true, hwnd(), 2);
      vbar_->onScroll = [this](int32_t p) {
        scrollTo(std::clamp(p, 0, scrollLimit(vbar_->maximum(), vbar_->page())), offset_);
      };
      hbar_->onScroll = [this](int32_t p) {
        scrollTo(firstLine_, std::clamp(p, 0, scrollLimit(hbar_->maximum(), hbar_->page())));
      };
      if (!fontSetBeforeCreate_) createFonts();
      else logFontDpi_ = ui::docking::windowDpi(hwnd());
      updateScrollBars();
      return r;
    }
    case pui::WM_DESTROY:
      pui::KillTimer(hwnd(), kSelectionScrollTimer);
      if (composing_) cancelComposition();
      if (popup_) {
        popup_->destroyWindow();
        delete popup_;
        popup_ = nullptr;
      }
      endMouseSelection();
      if (focused_) pui::DestroyCaret();
      focused_ = caretShown_ = false;
      QKThemeManager::instance().unregisterWindow(hwnd());
      return defWindowProc(m, w, l);
    case pui::WM_SIZE:
      if (pui::LOWORD(static_cast<uintptr_t>(l)) > 0 && pui::HIWORD(static_cast<uintptr_t>(l)) > 0) {
        hideCompletions();
        updateScrollBars();
        updateCaret();
        pui::InvalidateRect(hwnd(), nullptr, false);
      }
      return defWindowProc(m, w, l);
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_SETFOCUS:
      focused_ = true;
      recreateCaret();
      if (!selection().empty()) invalidateLines(selection().start().line, selection().end().line + 1);
      return 0;
    case pui::WM_KILLFOCUS:
      if (composing_) cancelComposition();
      hideCompletions();
      endMouseSelection();
      if (focused_) pui::DestroyCaret();
      focused_ = caretShown_ = false;
      if (!selection().empty()) invalidateLines(selection().start().line, selection().end().line + 1);
      return 0;
    case pui::WM_GETDLGCODE:
      return pui::DLGC_WANTARROWS | pui::DLGC_WANTTAB | pui::DLGC_WANTALLKEYS | pui::DLGC_WANTCHARS;
    case pui::WM_SETCURSOR: {
      if (reinterpret_cast<pui::HWND>(w) != hwnd() || pui::LOWORD(static_cast<uintptr_t>(l)) != pui::HTCLIENT)
        return defWindowProc(m, w, l);
      POINT cursor{};
      pui::GetCursorPos(&cursor);
      pui::ScreenToClient(hwnd(), &cursor);
      pui::SetCursor(pui::LoadCursor(pui::PtInRect(textView_, cursor) ? pui::IDC_IBEAM : pui::IDC_ARROW));
      return 1;
    }
    case pui::WM_IME_SETCONTEXT:
      return defWindowProc(m, w, l & ~kShowUiCompositionWindow);
    case pui::WM_IME_STARTCOMPOSITION:
      if (readOnly) {
        pui::ImmNotifyCancel(hwnd());
        return 0;
      }
      deleteSelection();
      composing_ = true;
      compString_.clear();
      compCursor_ = 0;
      document_->clearMergeTyping();
      positionImeWindows();
      return 0;
    case pui::WM_IME_COMPOSITION:
      onImeComposition(l);
      return 0;
    case pui::WM_IME_ENDCOMPOSITION:
      composing_ = false;
      compString_.clear();
      compCursor_ = 0;
      updateCaret();
      invalidateCaretLine();
      return 0;
    case pui::WM_KEYDOWN:
      if (handleKey(static_cast<int>(w), pui::GetKeyState(pui::VK_CONTROL) < 0, pui::GetKeyState(pui::VK_SHIFT) < 0))
        return 0;
      return defWindowProc(m, w, l);
    case pui::WM_CHAR:
      if (w >= 32 && w != 127 && w <= 0xFFFF && !readOnly) typeCharacter(static_cast<char16_t>(w));
      return 0;
    case pui::WM_LBUTTONDOWN:
      onLeftButtonDown(pt, w);
      return 0;
    case pui::WM_LBUTTONDBLCLK:
      onLeftButtonDoubleClick(pt);
      return 0;
    case pui::WM_LBUTTONUP:
      if (mouseSelecting_) endMouseSelection();
      return 0;
    case pui::WM_MOUSEMOVE:
      onMouseMove(pt, w);
      return 0;
    case pui::WM_TIMER:
      if (w == kSelectionScrollTimer) {
        onSelectionTimer();
        return 0;
      }
      return defWindowProc(m, w, l);
    case pui::WM_CAPTURECHANGED:
      if (mouseSelecting_ && reinterpret_cast<pui::HWND>(l) != hwnd()) {
        mouseSelecting_ = false;
        pui::KillTimer(hwnd(), kSelectionScrollTimer);
      }
      return defWindowProc(m, w, l);
    case pui::WM_RBUTTONDOWN:
      onRightButtonDown(pt);
      return 0;
    case pui::WM_MOUSEWHEEL:
      onWheel(pui::GET_WHEEL_DELTA_WPARAM(w), static_cast<pui::WPARAM>(pui::GET_KEYSTATE_WPARAM(w)));
      return 0;
    case pui::WM_MOUSEHWHEEL:
      onHorizontalWheel(pui::GET_WHEEL_DELTA_WPARAM(w));
      return 0;
    default:
      return defWindowProc(m, w, l);
  }
}
