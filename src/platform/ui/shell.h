#pragma once
// Opening a web address in the user's browser. Only http and https addresses with a host are
// opened; anything else (file:, javascript:, a program path, text with spaces or control
// characters) is refused, so outside text cannot start a program.

#include <functional>
#include <string_view>

namespace platform::ui {

bool IsOpenableWebAddress(std::u16string_view url);
bool OpenWebAddress(std::u16string_view url);  // false when refused or the desktop cannot open it
// Tests see the address instead of a browser starting.
void SetWebOpenerForTest(std::function<bool(std::u16string_view)> opener);

}  // namespace platform::ui
