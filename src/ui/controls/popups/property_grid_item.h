#pragma once
// One row of the property grid: a plain record copied by value. Texts are GBK; the label holds at
// most 63 bytes and the value 255, never ending inside a two-byte character.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace ui::controls {

enum PropertyKind : int32_t { Group = 0, Bool = 1, Int = 2, Color = 3, Choice = 4, Text = 5, Custom = 6, HotKey = 7 };

struct PropertyGridItem {
  int32_t id = 0;
  int32_t kind = Group;
  int32_t group = 0;
  char label[64] = {};
  bool ticked = false;
  int32_t intValue = 0;
  int32_t minValue = 0;
  int32_t maxValue = 100;
  platform::ui::COLORREF color = 0xFFFFFF;
  int32_t choiceIndex = 0;
  std::vector<std::string> choices;
  char value[256] = {};
  bool multiLine = false;
  bool numeric = false;
  bool readOnly = false;
  bool password = false;
  int32_t customHeight = 0;
  platform::ui::HWND customWindow = nullptr;  // owned by the caller
  bool showAddRemove = false;
  platform::ui::RECT addRect{}, removeRect{};
  bool showMoveButtons = false;
  bool canMoveUp = true, canMoveDown = true;
  platform::ui::RECT moveUpRect{}, moveDownRect{};
  bool expanded = true;
  platform::ui::RECT rowRect{}, valueRect{}, spinUpRect{}, spinDownRect{};

  PropertyGridItem() = default;
  PropertyGridItem(int32_t id, int32_t kind, const char* label);
  void copyFrom(const PropertyGridItem& other) { *this = other; }
  void setLabel(const char* text);
  void setValue(const std::string& text);
};

}  // namespace ui::controls
