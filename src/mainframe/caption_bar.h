#pragma once
// The main frame's caption row of buttons: text buttons ("系统", "交易", "期权", the quick-toolbar
// commands, "帮助") placed one after the other from the left, and glyph buttons aligned to the right
// end. A click on an item sends message 0xC10 with the item's id to the owner window. UI thread only.

#include <string>
#include <vector>

#include "platform/ui/types.h"

inline constexpr platform::ui::UINT kCaptionButtonMessage = 0xC10;

struct CaptionItem {
  platform::ui::RECT rect{};
  std::u16string text;
  platform::ui::COLORREF normalColor = 0xFFFFFF;
  platform::ui::COLORREF hotColor = 0xFF9966;
  int id = 0;
  bool visible = true;
  int icon = 0;  // 0: a text item
  bool glyph = false;
  int order = 0;
};

class CaptionBar {
 public:
  platform::ui::HWND owner = nullptr;
  platform::ui::POINT origin{0, 0};  // the bar's top-left in the owner's client area

  // Appends a text button from x: as wide as its text in the caption font + round(16 s). Returns its rectangle.
  platform::ui::RECT addTextButton(int id, const std::u16string& text, int x, int height);
  // A glyph button of the bar's height, square, at the right end of a bar `width` wide.
  void addGlyphButton(int id, int icon, int width, int height);
  void removeItem(int id);
  CaptionItem* find(int id);
  const CaptionItem* find(int id) const;
  const std::vector<CaptionItem>& items() const { return items_; }
  // Moves the right-aligned glyph buttons to the right end of a bar `width` wide.
  void alignGlyphs(int width);
  // Multiplies every rectangle by `factor` (a change of UI scale).
  void rescale(float factor);

  // The id of the first visible item containing the client point, 0 for none.
  int itemAt(platform::ui::POINT client) const;
  // Sends 0xC10 for the item at the point; true when an item was hit.
  bool hitTestClick(platform::ui::POINT client) const;
  void paint(platform::ui::HDC dc, platform::ui::POINT cursor) const;

 private:
  std::vector<CaptionItem> items_;
};

// Width of a caption text button: the text in font slot 1 + round(16 s).
int captionButtonWidth(const std::u16string& text);
