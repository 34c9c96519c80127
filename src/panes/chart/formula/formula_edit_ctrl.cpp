/*
 * Builds the word list that colours and completes formula text, applies the editor's look, and
 * handles its clipboard and editing keys. One styler object serves the whole process, so every
 * editor set up by applyFormulaEditorStyle points at the same word list. Keys come in through
 * handleFormulaEditorKey, which leaves pasting to the function its caller passes;
 * pasteIntoFormulaEditor has the signature for that.
 */
#include "panes/chart/formula/formula_edit_ctrl.h"

#include <optional>
#include <string>

#include "panes/chart/formula/formula_word_lists.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/codeedit/word_list_styler.h"

namespace {

// Takes ASCII alone: each byte becomes one UTF-16 unit, with no decoding.
std::u16string widen(const char* ascii) {
  std::u16string out;
  for (const char* p = ascii; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

template <std::size_t N>
void addWords(QKWordListStyler& styler, const char* const (&words)[N], std::uint8_t style, bool completion) {
  for (const char* word : words) styler.addWord(widen(word), style, completion);
}

void fillVocabulary(QKWordListStyler& styler) {
  addWords(styler, kEditorFunctions, kFormulaStyleFunction, true);
  addWords(styler, kEditorDrawFunctions, kFormulaStyleDrawFunction, true);
  addWords(styler, kEditorDrawStyles, kFormulaStyleDrawStyle, false);
  addWords(styler, kEditorPriceWords, kFormulaStylePrice, true);
  // The list holds bare colour names, so an entry RED would be registered as COLORRED.
  for (const char* colour : kEditorColourNames) styler.addWord(u"COLOR" + widen(colour), kFormulaStyleColour, false);
}

// Entry 0 keeps colour 0: the editor draws style 0 in its default text colour.
constexpr platform::gfx::COLORREF kStyleColours[kFormulaStyleCount] = {
    0x000000, 0x3A3EF1, 0x3A3EF1, 0xBF57F7, 0x3A3EF1, 0xBF57F7, 0x5FB828, 0x80766F, 0x00A3E3, 0x78BE6A,
};

}  // namespace

QKWordListStyler* formulaWordListStyler() {
  static QKWordListStyler styler(
      QKLexicalStyles{kFormulaStyleNumber, kFormulaStyleOperator, kFormulaStyleOutputName, kFormulaStyleQuoted});
  // The comma expression fills the styler once, when the static is initialised; later calls only
  // return the pointer.
  static const bool filled = (fillVocabulary(styler), true);
  (void)filled;
  return &styler;
}

void applyFormulaEditorStyle(QKCodeEdit& editor) {
  editor.backgroundColour = kFormulaEditorBackground;
  editor.textColour = kFormulaEditorText;
  // Clears the whole table first, so entries past the ten formula styles keep nothing from an
  // earlier set-up.
  for (int i = 0; i < QKCodeEdit::kStyleTableSize; ++i) editor.styleTable[i] = QKCodeStyle{};
  for (int i = 0; i < kFormulaStyleCount; ++i) editor.styleTable[i].colour = kStyleColours[i];
  editor.styleCount = kFormulaStyleCount;
  editor.styler = formulaWordListStyler();
  editor.clearStyleCache();
  editor.setMaxLineLength(kFormulaEditorMaxLineLength);
  if (editor.hwnd() != nullptr) platform::ui::InvalidateRect(editor.hwnd(), nullptr, false);
}

CZrFormulaEditCtrl::~CZrFormulaEditCtrl() = default;

void pasteIntoFormulaEditor(CZrFormulaEditCtrl& editor) {
  if (editor.hwnd() == nullptr) return;
  if (editor.paste()) return;
  std::optional<std::u16string> text = platform::ui::GetClipboardText(platform::ui::CF_UNICODETEXT);
  if (!text || text->empty() || editor.readOnly) return;
  std::u16string s;
  for (size_t i = 0; i < text->size(); ++i) {
    const char16_t c = (*text)[i];
    if (c == u'\r') {
      s.push_back(u'\n');
      // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc" with no empty line in
      // between.
      if (i + 1 < text->size() && (*text)[i + 1] == u'\n') ++i;
    } else {
      s.push_back(c);
    }
  }
  editor.replaceSelection(normalizeNewlines(s));
}

// Shift is tested first, so with both flags set Insert pastes rather than copies.
bool handleFormulaEditorKey(CZrFormulaEditCtrl& e, int vk, bool shift, bool ctrl, void (*paste)(CZrFormulaEditCtrl&)) {
  namespace pui = platform::ui;
  if (shift && vk == pui::VK_INSERT) paste(e);
  else if (shift && vk == pui::VK_DELETE) e.cut();
  else if (ctrl && (vk == pui::VK_INSERT || vk == 'C')) e.copy();
  else if (ctrl && vk == 'A') e.selectToOffset(static_cast<std::int64_t>(e.document().getText().size()));
  else if (ctrl && vk == 'V') paste(e);
  else if (ctrl && vk == 'X') e.cut();
  else if (ctrl && vk == 'Z') {
    // A read-only editor still takes Ctrl+Z and returns true, but its text stays as it is.
    if (!e.readOnly) {
      QKSelection sel;
      if (e.document().undo(&sel)) e.setSelection(sel);
    }
  } else {
    return false;
  }
  return true;
}
