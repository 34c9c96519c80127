#pragma once
// File dialogs and message boxes. Tests answer them through a responder instead of the toolkit's
// nested dialog loop. UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace platform::ui {

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
               MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

// `filter` in the "Name|*.csv;*.txt|All|*.*||" form; `defExt` is appended to a name without one.
// Nothing when the user cancels.
std::optional<std::u16string> GetOpenFileName(HWND owner, std::u16string_view filter, std::u16string_view defExt,
                                              std::u16string_view initial);
std::optional<std::u16string> GetSaveFileName(HWND owner, std::u16string_view filter, std::u16string_view defExt,
                                              std::u16string_view name, bool confirmOverwrite);
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT mb);

// The responder gets "open:<initial>", "save:<name>" or "message:<text>" and answers the chosen path
// (file dialogs) or the button id in decimal (message boxes); nothing: cancelled.
void SetDialogTestResponder(std::function<std::optional<std::u16string>(std::u16string_view)> responder);

// The filter in the toolkit's form ("Name (*.csv *.txt);;All (*.*)"), for tests and the dialogs.
std::u16string DialogFilterOf(std::u16string_view filter);

}  // namespace platform::ui
