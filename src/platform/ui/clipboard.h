#pragma once
// The clipboard: UTF-16 text (CF_UNICODETEXT), and CF_TEXT as GBK. UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace platform::ui {

constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;

bool OpenClipboard(HWND owner);  // false while it is open already
bool EmptyClipboard();           // inside Open/Close only
bool CloseClipboard();
// Sets the text (both forms); inside Open/Close only.
bool SetClipboardText(std::u16string_view text);
bool SetClipboardTextGbk(std::string_view gbk);
// CF_UNICODETEXT: the text; CF_TEXT: what the narrow form holds (characters GBK lacks become '?').
// Nothing when the clipboard holds no text.
std::optional<std::u16string> GetClipboardText(UINT cf = CF_UNICODETEXT);
std::optional<std::string> GetClipboardTextGbk();
bool IsClipboardFormatAvailable(UINT cf);

}  // namespace platform::ui
