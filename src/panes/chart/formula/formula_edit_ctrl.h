#pragma once
// The formula source editor: the code editor dressed for the formula language, with a dark scheme,
// ten style colours and the process-wide word-list styler that colours and completes the language's
// vocabulary. The formula manager puts one in each tab; the auto-trade property pane uses the same
// control and set-up. UI thread only.

#include <cstdint>

#include "ui/codeedit/code_edit.h"

class QKWordListStyler;

// Style ids of the formula editor.
enum FormulaEditorStyle : std::uint8_t {
  kFormulaStylePlain = 0,
  kFormulaStyleFunction = 1,
  kFormulaStyleDrawFunction = 2,
  kFormulaStyleDrawStyle = 3,
  kFormulaStylePrice = 4,
  kFormulaStyleColour = 5,
  kFormulaStyleNumber = 6,
  kFormulaStyleOperator = 7,
  kFormulaStyleOutputName = 8,
  kFormulaStyleQuoted = 9,
  kFormulaStyleCount = 10,
};

inline constexpr platform::gfx::COLORREF kFormulaEditorBackground = 0x1E1E1E;
inline constexpr platform::gfx::COLORREF kFormulaEditorText = 0xD6B90D;
inline constexpr std::int32_t kFormulaEditorMaxLineLength = 512;

// The one styler of every formula editor, filled on first use and never changed afterwards.
QKWordListStyler* formulaWordListStyler();

// The set-up every formula editor gets right after its window is created: colours, the style table,
// the styler and lines of at most 512 characters; all lines are styled anew and repainted. The host
// sets the font.
void applyFormulaEditorStyle(QKCodeEdit& editor);

class CZrFormulaEditCtrl : public QKCodeEdit {
 public:
  ~CZrFormulaEditCtrl() override;
};

// Pastes the clipboard's text over the selection: through the editor, or, when it refuses, its
// Unicode text with CR LF and lone CR turned into LF (nothing into a read-only editor).
void pasteIntoFormulaEditor(CZrFormulaEditCtrl& editor);
// The editing keys the formula panes take for their editor (Shift+Insert and Ctrl+V paste through
// `paste`, Shift+Delete and Ctrl+X cut, Ctrl+Insert and Ctrl+C copy, Ctrl+A selects all, Ctrl+Z undoes
// unless read-only); true when the key was one of them.
bool handleFormulaEditorKey(CZrFormulaEditCtrl& editor, int vk, bool shift, bool ctrl, void (*paste)(CZrFormulaEditCtrl&));
