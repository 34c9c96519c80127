#pragma once
// Toolkit key codes to virtual-key codes (internal to platform/ui). Plain integers keep the toolkit's
// types out of this header.

#include <cstdint>

namespace platform::ui::detail {

// `qtKey` is a Qt::Key value, `modifiers` a Qt::KeyboardModifiers value.
int virtualKeyOf(int qtKey, uint32_t nativeVirtualKey, unsigned modifiers);
// Keys the window system marks as extended in lParam (navigation block, right Ctrl/Alt, ...).
bool isExtendedKey(int vk);

}  // namespace platform::ui::detail
