#pragma once
// The caret and input-method state the hosts read while painting and handling input (internal).

#include <string>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"

namespace platform::ui::detail {

struct CaretState {
    HWND hwnd = nullptr;
    POINT pos;
    SIZE size;
    int hideCount = 1;  // created hidden
    bool phaseOn = true;
};

struct ImeState {
    std::u16string comp, result;
    int cursor = 0;
    bool composing = false;
    POINT compositionAt;
    gfx::LOGFONTW font{};  // the composition font, answered to the input method
    bool hasFont = false;
};

const CaretState& caret();
bool caretVisible();  // created, shown and in the visible phase of its blink
ImeState& ime();

}  // namespace platform::ui::detail
