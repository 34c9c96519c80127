#pragma once
// The caret and the input-method calls of the self-drawn editors. The layer draws the caret after
// the window's WM_PAINT (a solid bar in the text colour's inverse is not kept: a repaint always
// restores the text) and blinks it at half the toolkit's cursor flash time. An input method's
// pre-edit and commit reach the focus window as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION
// (GCS_COMPSTR / GCS_RESULTSTR in lParam), WM_IME_CHAR per committed character and
// WM_IME_ENDCOMPOSITION; ImmGetComposition reads the texts while they are handled. UI thread only.

#include <string>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"

namespace platform::ui {

bool CreateCaret(HWND h, int width, int height);
bool DestroyCaret();
bool SetCaretPos(int x, int y);  // client coordinates of the caret's window
bool GetCaretPos(POINT* p);
bool ShowCaret(HWND h);
bool HideCaret(HWND h);
UINT GetCaretBlinkTime();
bool IsCaretShown();             // created, shown and in the visible phase of its blink

struct ImeComposition {
    std::u16string comp, result;
    int cursor = 0;
};
bool ImmGetComposition(HWND h, DWORD gcsFlags, ImeComposition* out);
bool ImmNotifyCancel(HWND h);                 // drops the pre-edit
bool ImmSetCompositionWindow(HWND h, POINT pt);  // where the pre-edit shows (client coordinates)
bool ImmSetCandidateWindow(HWND h, POINT pt);
// The font the input method shows the pre-edit and candidates in (its face mapped as for drawing).
bool ImmSetCompositionFont(HWND h, const gfx::LOGFONTW& font);
bool ImmGetCompositionFont(HWND h, gfx::LOGFONTW* font);

}  // namespace platform::ui
