// The editor's side of the completion list: when it opens under the word being typed, and what
// accepting a word does.

#include <algorithm>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/styles.h"
#include "ui/codeedit/auto_complete_wnd.h"
#include "ui/codeedit/code_edit.h"
#include "ui/codeedit/code_styler.h"

namespace pui = platform::ui;
namespace gfx = platform::gfx;

// Asks the window itself, so the answer holds however the list came to be hidden; false until a
// list has been created.
bool QKCodeEdit::completionVisible() const { return popup_ && popup_->hwnd() && pui::IsWindowVisible(popup_->hwnd()); }

void QKCodeEdit::hideCompletions() {
  if (completionVisible()) pui::ShowWindow(popup_->hwnd(), pui::SW_HIDE);
}

void QKCodeEdit::updateCompletions() {
  if (!styler || readOnly || composing_ || !hwnd()) {
    hideCompletions();
    return;
  }
  const std::u16string& text = document_->line(caret_.line);
  // Walks back over identifier characters to the start of the word. For `int cou` with the caret
  // at column 7, start ends at 4 and the prefix is `cou`; start equal to the caret means no word
  // is being typed.
  int start = std::min(caret_.column, static_cast<int>(text.size()));
  while (start > 0 && isIdentifierChar(text[static_cast<size_t>(start - 1)])) --start;
  if (start == caret_.column) {
    hideCompletions();
    return;
  }
  std::vector<std::u16string> words;
  styler->completions(text.substr(static_cast<size_t>(start), static_cast<size_t>(caret_.column - start)), words);
  if (words.empty()) {
    hideCompletions();
    return;
  }
  // popup_ is set only once create() has succeeded, so after a failure the next call tries again.
  if (!popup_) {
    auto* popup = new QKAutoCompleteWnd;
    if (!popup->create(pui::GetAncestor(hwnd(), pui::GA_ROOT))) {
      delete popup;
      return;
    }
    popup_ = popup;
    popup_->onAccept = [this](const std::u16string& word) { acceptCompletion(word); };
  }
  popup_->setFont(font_ ? font_ : gfx::GetStockObject(gfx::DEFAULT_GUI_FONT));
  // acceptCompletion() replaces from here up to the caret, which takes in letters typed since.
  completionStart_ = {caret_.line, start};
  pui::POINT at = pointFromPosition(completionStart_);
  at.y += lineHeight();
  pui::ClientToScreen(hwnd(), &at);
  popup_->showList(at, lineHeight(), std::move(words));
}

void QKCodeEdit::acceptCompletion(const std::u16string& word) {
  hideCompletions();
  // The caret may have left the word meanwhile; on another line or before the start, the stored
  // range no longer applies.
  if (word.empty() || readOnly || caret_.line != completionStart_.line || caret_.column < completionStart_.column)
    return;
  document_->clearMergeTyping();
  selectRange(completionStart_, caret_);
  replaceSelection(word);
  pui::SetFocus(hwnd());
}
