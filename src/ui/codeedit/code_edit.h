#pragma once
// The code editor window in which formulas are written: a self-drawn child window over a
// QKCodeDocument, in one font with per-character colours from a styler, a selection, the system
// caret, inline input-method compositions, two themed scroll bars and a non-activating completion
// list. No gutter, no word wrap. The editor's only timer (1) scrolls while a mouse selection runs
// outside the text view. UI thread only.
//
// Messages beyond the usual ones: WM_SETFONT carries a `const platform::gfx::HFONT*` in wParam
// (null: back to the theme font) and a redraw flag in lParam; WM_GETFONT answers the raw font object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"
#include "ui/codeedit/code_document.h"
#include "ui/codeedit/code_edit_geometry.h"
#include "ui/codeedit/code_text_painter.h"

class IQKCodeStyler;
class QKAutoCompleteWnd;
class QKLineLayout;
class QKStyleCache;
namespace ui::docking {
class QKScrollBar;
}

// Sets `text` as CF_UNICODETEXT (and its narrow form): up to three tries to open the clipboard,
// 10 ms apart. False, with nothing left behind, when the clipboard stays busy or the text cannot be
// set.
bool setClipboardText(platform::ui::HWND window, std::u16string_view text);

// Character classes of word movement and word selection: 0 blank, 1 word, 2 punctuation.
int codeCharClass(char16_t ch) noexcept;
// ASCII letters, digits and '_': the characters a completion prefix is made of.
bool isIdentifierChar(char16_t ch) noexcept;

class QKCodeEdit : public platform::ui::Window {
 public:
  static constexpr std::uintptr_t kSelectionScrollTimer = 1;
  static constexpr int kStyleTableSize = 32;
  // Context menu commands.
  enum MenuId : platform::ui::UINT { kMenuUndo = 1, kMenuRedo, kMenuCut, kMenuCopy, kMenuPaste, kMenuSelectAll };

  QKCodeEdit();
  ~QKCodeEdit() override;

  // Called after every content change and after setSelection.
  std::function<void()> onChange;

  // Set by the owner, which then invalidates (and after changing the styler or the style table calls
  // clearStyleCache).
  IQKCodeStyler* styler = nullptr;
  QKCodeStyle styleTable[kStyleTableSize];
  int styleCount = 1;
  bool readOnly = false;
  platform::gfx::COLORREF backgroundColour = kQKNoColour;  // none: the theme's
  platform::gfx::COLORREF textColour = kQKNoColour;        // none: the theme's

  bool create(const platform::ui::RECT& r, platform::ui::HWND parent, platform::ui::UINT controlId);

  QKCodeDocument& document() { return *document_; }
  const QKCodeDocument& document() const { return *document_; }
  void setMaxLineLength(std::int32_t n) { document_->maxLineLength = n; }
  void clearStyleCache();
  // WM_SETFONT: a font the owner keeps, or none for the theme font.
  void setFont(const platform::gfx::HFONT& font, bool redraw);
  const platform::gfx::HFONT& font() const { return font_; }

  // Operations for owners; positions are clamped to the document first.
  void selectToOffset(std::int64_t offset);
  void setSelection(const QKSelection& selection);
  void selectRange(QKTextPos anchor, QKTextPos caret);
  void moveCaret(QKTextPos pos, bool extend, bool navigation);
  bool deleteSelection();
  // `text` with LF line breaks.
  bool replaceSelection(std::u16string_view text);
  void updateScrollBars();
  void scrollTo(int firstLine, int offset);
  void ensureCaretVisible();
  platform::ui::POINT pointFromPosition(QKTextPos pos);
  QKTextPos positionFromPoint(platform::ui::POINT p);
  void updateCaret();

  // Completion.
  void updateCompletions();
  void hideCompletions();
  void acceptCompletion(const std::u16string& word);
  bool completionVisible() const;
  QKAutoCompleteWnd* completionPopup() const { return popup_; }

  // Commands and input.
  bool handleKey(int vk, bool ctrl, bool shift);  // true: handled
  void typeCharacter(char16_t ch);
  bool copy();
  bool cut();
  bool paste();
  QKTextPos wordLeft(QKTextPos pos) const;
  QKTextPos wordRight(QKTextPos pos) const;
  void insertNewline();
  void indentOrTab(bool shift);
  void pageMove(bool down, bool shift);
  void showContextMenu(platform::ui::POINT screen);

  // State, for owners and tests.
  QKTextPos caret() const { return caret_; }
  QKTextPos anchor() const { return anchor_; }
  QKSelection selection() const { return {anchor_, caret_}; }
  int firstVisibleLine() const { return firstLine_; }
  int horizontalOffset() const { return offset_; }
  const platform::ui::RECT& textView() const { return textView_; }
  int visibleLineCount() const;
  platform::ui::RECT textArea() const;
  bool composing() const { return composing_; }
  const std::u16string& compositionString() const { return compString_; }
  ui::docking::QKScrollBar& verticalBar() { return *vbar_; }
  ui::docking::QKScrollBar& horizontalBar() { return *hbar_; }
  QKLineLayout& layout() { return *layout_; }
  int lineHeight() const;
  int charWidth() const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  int px(int length96) const;
  QKEditMetrics metrics() const;
  void createFonts();
  void adoptFont(const platform::gfx::HFONT& font, bool owned);
  void recreateCaret();
  void onLinesChanged(int first, int removed, int inserted);
  void finishEdit(const QKSelection& before, bool resetPreferredX = true);
  void invalidateLines(int from, int to);
  void invalidateSelectionChange(const QKSelection& before, const QKSelection& after);
  void invalidateCaretLine();
  void paint();
  platform::gfx::COLORREF effectiveBackground() const;
  platform::gfx::COLORREF effectiveText() const;

  // Input method.
  void cancelComposition();
  int compositionWidth(int n) const;
  void positionImeWindows();
  void onImeComposition(platform::ui::LPARAM l);

  // Input.
  void onLeftButtonDown(platform::ui::POINT p, platform::ui::WPARAM keys);
  void onLeftButtonDoubleClick(platform::ui::POINT p);
  void onMouseMove(platform::ui::POINT p, platform::ui::WPARAM keys);
  void onSelectionTimer();
  void endMouseSelection();
  void onRightButtonDown(platform::ui::POINT p);
  void onWheel(int delta, platform::ui::WPARAM keys);
  void onHorizontalWheel(int delta);
  void extendSelectionTo(platform::ui::POINT p);
  void undoOrRedo(bool redo);
  void eraseTo(QKTextPos target);
  void backspaceKey(bool ctrl);
  void deleteKey(bool ctrl);
  void verticalMove(int direction, bool shift);
  QKTextPos characterLeft(QKTextPos p) const;
  QKTextPos characterRight(QKTextPos p) const;
  QKTextPos endOfText() const;
  void selectAll();
  bool copyText(std::u16string text);

  std::unique_ptr<QKCodeDocument> document_;
  std::unique_ptr<QKLineLayout> layout_;
  std::unique_ptr<ui::docking::QKScrollBar> vbar_;
  std::unique_ptr<ui::docking::QKScrollBar> hbar_;
  std::unique_ptr<QKStyleCache> styles_;
  QKTextPos caret_;
  QKTextPos anchor_;
  int firstLine_ = 0;
  int offset_ = 0;
  platform::ui::RECT textView_{};
  bool vbarShown_ = false;
  bool hbarShown_ = false;
  platform::ui::RECT vbarRect_{};
  platform::ui::RECT hbarRect_{};
  bool focused_ = false;
  bool mouseSelecting_ = false;
  bool composing_ = false;
  std::u16string compString_;
  int compCursor_ = 0;
  bool caretShown_ = false;
  platform::ui::DWORD lastClickTime_ = 0;
  platform::ui::POINT lastClickPoint_{};
  int clickState_ = 0;
  int preferredX_ = -1;
  QKAutoCompleteWnd* popup_ = nullptr;
  QKTextPos completionStart_;
  platform::gfx::HFONT font_;
  platform::gfx::HFONT boldFont_;
  bool ownsFont_ = false;
  bool useThemeFont_ = true;
  bool fontSetBeforeCreate_ = false;
  platform::gfx::LOGFONTW logFont_{};
  unsigned logFontDpi_ = 96;
};
