/*
 * Runs the edit control laid over a table cell, from opening to commit or cancel. show records the
 * cell, places the control and loads the text; each EN_CHANGE then passes through judgeChange,
 * which restores the last accepted text when the new one is not allowed. Enter, Esc and loss of
 * focus go to the table's endEdit when there is a table, else to finish or closeCancelled. row >=
 * 0 marks an open editor, and the committed and cancelled flags keep hiding the control from
 * starting a second commit.
 */
#include "ui/controls/tables/inplace_edit.h"

#include <algorithm>
#include <cctype>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/tables/table_view.h"

namespace ui::controls {

namespace pui = platform::ui;

namespace {
const platform::gfx::HFONT* editorFont(const ZRTableScrollViewWnd* table) {
  // A null result means no font is set and show leaves the cell rectangle unchanged.
  if (table == nullptr || table->editorFontSlot < 0 || table->editorFontSlot > 6) return nullptr;
  return chart::engine::getUIScaleFontSet()->slot(table->editorFontSlot);
}
}  // namespace

bool CZRInplaceEdit::create(ZRTableScrollViewWnd* owner, pui::HWND parent) {
  table = owner;
  if (parent == nullptr && owner != nullptr) parent = owner->hwnd();
  const pui::DWORD style = pui::WS_CHILD | pui::WS_BORDER | pui::ES_AUTOHSCROLL | pui::ES_CENTER;
  if (!Window::create("Edit", u"", style, 0, pui::RECT{0, 0, 0, 0}, parent, kInplaceEditId)) return false;
  if (const platform::gfx::HFONT* font = editorFont(owner))
    pui::SendMessage(hwnd(), pui::WM_SETFONT, reinterpret_cast<pui::WPARAM>(font), 0);
  pui::ShowWindow(hwnd(), pui::SW_HIDE);
  return true;
}

void CZRInplaceEdit::show(int32_t editRow, int32_t editColumn, int32_t editKind, const pui::RECT& rect, const char* text) {
  row = editRow;
  column = editColumn;
  kind = editKind;
  committed = cancelled = false;
  pui::RECT r = rect;
  if (const platform::gfx::HFONT* font = editorFont(table)) {
    auto dc = platform::gfx::DC::CreateMeasuringDC();
    dc->SelectObject(*font);
    platform::gfx::TEXTMETRICW tm;
    if (dc->GetTextMetricsW(&tm)) {
      const int h = tm.tmHeight + 6;
      // Centres the editor in a taller cell. A 30 pixel cell with text height 16 gives h = 22, so
      // top moves down by 4. A lower cell keeps its full rectangle.
      if (h < r.bottom - r.top) {
        r.top += (r.bottom - r.top - h) / 2;
        r.bottom = r.top + h;
      }
    }
  }
  pui::MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  pui::ShowWindow(hwnd(), pui::SW_SHOW);
  reverting_ = true;  // the host's own text is taken as it is
  pui::SetWindowTextA(hwnd(), text != nullptr ? text : "");
  reverting_ = false;
  // Read back from the control, this becomes the first text judgeChange can return to.
  accepted_ = pui::GetWindowTextA(hwnd());
  pui::UpdateWindow(hwnd());
  pui::SetFocus(hwnd());
  // Selects the whole text, so the first typed character replaces it.
  pui::SendMessage(hwnd(), pui::EM_SETSEL, 0, -1);
  pui::SendMessage(hwnd(), pui::EM_SCROLLCARET, 0, 0);
}

bool CZRInplaceEdit::finish(bool commit) {
  if (commit) {
    std::string text = pui::GetWindowTextA(hwnd());
    // Cut before validation, so the host validates and commits the same text.
    if (text.size() > 511) text.resize(511);
    IZRTableScrollViewWndCallback* cb = table != nullptr ? table->callback : nullptr;
    // Without a callback any text is accepted and nothing is reported.
    if (cb != nullptr && !cb->validateCellEdit(table, row, column, text.c_str())) {
      pui::MessageBeep(pui::MB_ICONINFORMATION);
      // A refusal never pulls the focus back out of another program.
      if (!focusLeftProgram_) pui::SetFocus(hwnd());
      pui::SendMessage(hwnd(), pui::EM_SETSEL, 0, -1);
      pui::SendMessage(hwnd(), pui::EM_SCROLLCARET, 0, 0);
      return false;
    }
    // Set before the callback and before hiding, since either may take the focus away.
    // WM_KILLFOCUS sees the flag and does not commit again.
    committed = true;
    if (cb != nullptr) cb->commitCellEdit(table, row, column, text.c_str());
  } else {
    cancelled = true;
  }
  pui::ShowWindow(hwnd(), pui::SW_HIDE);
  // Closes the editor for isOpen. The flags are cleared last, after hiding has sent its focus
  // messages.
  row = column = -1;
  kind = 0;
  committed = cancelled = false;
  return true;
}

void CZRInplaceEdit::closeCancelled() {
  // Set before hiding for the same reason as committed in finish: otherwise the focus loss would
  // commit the abandoned text.
  cancelled = true;
  pui::ShowWindow(hwnd(), pui::SW_HIDE);
  row = column = -1;
  kind = 0;
  committed = cancelled = false;
}

// Judges whether typing may continue, not whether the number is complete: an empty text, "-" and,
// for kind 3, "." pass. "-1.5" passes for kind 3 but fails for kind 2 at the point; "1-2" fails
// for both.
bool CZRInplaceEdit::acceptsText(int32_t editKind, const std::string& text) {
  if (editKind != 2 && editKind != 3) return true;
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // isdigit needs a non-negative value, and bytes above 127 may be negative as plain char.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c)) continue;
    if (c == '-' && i == 0) continue;
    if (c == '.' && editKind == 3 && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return true;
}

// Every change of the text is judged as a whole (typed, pasted or composed): a text that may not stand
// is replaced by the last one that could, the caret kept where the user was.
void CZRInplaceEdit::judgeChange() {
  // Setting the text raises EN_CHANGE again; without this guard the replacement would be judged in
  // turn.
  if (reverting_) return;
  const std::string now = pui::GetWindowTextA(hwnd());
  if (acceptsText(kind, now)) {
    accepted_ = now;
    return;
  }
  const pui::LRESULT sel = pui::SendMessage(hwnd(), pui::EM_GETSEL, 0, 0);
  // The caret moves back by as much as the text had grown. With "12" accepted and x typed after
  // the 1, the text is "1x2" with the caret at 2, so it returns to 2 - 1 = 1. The clamp covers
  // replacements that shorten the text.
  const int caret = static_cast<int>(sel & 0xFFFF) - static_cast<int>(now.size() - accepted_.size());
  const int at = std::clamp(caret, 0, static_cast<int>(accepted_.size()));
  reverting_ = true;
  pui::SetWindowTextA(hwnd(), accepted_.c_str());
  pui::SendMessage(hwnd(), pui::EM_SETSEL, static_cast<pui::WPARAM>(at), at);
  reverting_ = false;
}

pui::LRESULT CZRInplaceEdit::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_GETDLGCODE:
      // Asks for all keys, so a dialog's key handling does not take Enter, Esc or the arrows.
      return pui::DLGC_WANTARROWS | pui::DLGC_WANTALLKEYS | pui::DLGC_WANTCHARS;
    case pui::WM_KEYDOWN:
      if (w == pui::VK_RETURN) {
        if (table != nullptr)
          table->endEdit(true);
        else
          finish(true);
        return 0;
      }
      if (w == pui::VK_ESCAPE) {
        if (table != nullptr)
          table->endEdit(false);
        else
          closeCancelled();
        return 0;
      }
      break;
    case pui::WM_CHAR:
      // The key press has already ended the edit, so the matching character must not reach the
      // control.
      if (w == 13 || w == 27) return 0;  // handled on the key press
      break;
    case pui::OCM_COMMAND:
      if (((w >> 16) & 0xFFFF) == pui::EN_CHANGE) judgeChange();
      break;
    case pui::WM_KILLFOCUS: {
      // The control finishes its own focus handling first, because the commit below may hide it or
      // set the focus back.
      const pui::LRESULT r = defWindowProc(m, w, l);
      if (!committed && !cancelled && isOpen()) {
        // w is the window gaining the focus; zero means it is none of this thread's windows, and
        // finish then does not take the focus back after a refusal.
        focusLeftProgram_ = w == 0;
        if (table != nullptr)
          table->endEdit(true);
        else
          finish(true);
        focusLeftProgram_ = false;
      }
      return r;
    }
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls
