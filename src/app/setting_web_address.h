#pragma once
// Web addresses that come from the settings are opened in the user's browser only when they parse as
// https addresses with a host: a scheme of "https" (any letter case), "://", a host of letters, digits,
// dots and hyphens (an optional port), then an optional path without spaces or control characters.

#include <string_view>

bool isHttpsWebAddress(std::string_view utf8);
// Opens the address; false, with a trace line naming the refusal, when it is not https or the desktop
// cannot open it.
bool openSettingWebAddress(std::string_view utf8);
