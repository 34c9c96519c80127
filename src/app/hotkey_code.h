#pragma once
// Hot-key codes as the settings keep them: the virtual key in bits 0-15, Ctrl in bit 16, Shift in
// bit 17, Alt in bit 18; 0 is no key.

#include <cstdint>

inline constexpr int32_t kHotkeyCtrl = 1 << 16, kHotkeyShift = 1 << 17, kHotkeyAlt = 1 << 18;

// The code of a key with the modifiers held now (the key state of the message being handled).
int32_t makeHotkeyCode(int virtualKey);
// "未设置" for 0; else the modifiers ("Ctrl+", "Shift+", "Alt+") and the key's name, in GBK.
void formatHotkeyText(int32_t code, char out[64]);
