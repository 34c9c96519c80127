#pragma once
// The frame's status row: the last notice as one GBK line.

#include <string>

#include "contract/frontend_services.h"

namespace tillerbay {

// "HH:MM:SS 信息: text" in GBK, the notice's text cut to its first 60 bytes and never inside a
// two-byte character.
std::string statusNoticeLine(const UiNotice& notice);

}  // namespace tillerbay
