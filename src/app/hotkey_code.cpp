#include "app/hotkey_code.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"

namespace pui = platform::ui;

namespace {

struct NamedKey {
  int vk;
  const char* name;
};

constexpr NamedKey kNamedKeys[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},      {0x0D, "Enter"},    {0x13, "Pause"},   {0x14, "CapsLock"},
    {0x1B, "Esc"},       {0x20, "Space"},    {0x21, "PageUp"},   {0x22, "PageDown"}, {0x23, "End"},
    {0x24, "Home"},      {0x25, "Left"},     {0x26, "Up"},       {0x27, "Right"},   {0x28, "Down"},
    {0x2C, "PrintScreen"}, {0x2D, "Insert"}, {0x2E, "Delete"},   {0x6A, "Num*"},    {0x6B, "Num+"},
    {0x6D, "Num-"},      {0x6E, "Num."},     {0x6F, "Num/"},     {0x90, "NumLock"}, {0x91, "ScrollLock"},
    {0xBA, ";"},         {0xBB, "="},        {0xBC, ","},        {0xBD, "-"},       {0xBE, "."},
    {0xBF, "/"},         {0xC0, "`"},        {0xDB, "["},        {0xDC, "\\"},      {0xDD, "]"},
    {0xDE, "'"},
};

}  // namespace

int32_t makeHotkeyCode(int virtualKey) {
  int32_t code = virtualKey & 0xFFFF;
  if (pui::GetKeyState(pui::VK_CONTROL) < 0) code |= kHotkeyCtrl;
  if (pui::GetKeyState(pui::VK_SHIFT) < 0) code |= kHotkeyShift;
  if (pui::GetKeyState(pui::VK_MENU) < 0) code |= kHotkeyAlt;
  return code;
}

void formatHotkeyText(int32_t code, char out[64]) {
  if (code == 0) {
    const std::string none = platform::os::utf8ToGbk("未设置");
    std::snprintf(out, 64, "%s", none.c_str());
    return;
  }
  std::string text;
  if (code & kHotkeyCtrl) text += "Ctrl+";
  if (code & kHotkeyShift) text += "Shift+";
  if (code & kHotkeyAlt) text += "Alt+";
  const int vk = code & 0xFFFF;
  char key[16] = {};
  const char* name = nullptr;
  for (const NamedKey& k : kNamedKeys)
    if (k.vk == vk) name = k.name;
  if (name != nullptr)
    text += name;
  else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    text += static_cast<char>(vk);
  else if (vk >= 0x70 && vk <= 0x87)
    (std::snprintf(key, sizeof key, "F%d", vk - 0x70 + 1), text += key);
  else if (vk >= 0x60 && vk <= 0x69)
    (std::snprintf(key, sizeof key, "Num%d", vk - 0x60), text += key);
  else
    (std::snprintf(key, sizeof key, "Key%d", vk), text += key);
  std::snprintf(out, 64, "%s", text.c_str());
}
