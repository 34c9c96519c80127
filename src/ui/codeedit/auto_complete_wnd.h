#pragma once
// The code editor's completion list: a small popup under the word being typed that never takes the
// focus. The editor fills it, moves its highlight with the list keys it forwards, and is called back
// with the chosen word on a double click (or accepts the highlighted one on Tab and Enter). At most
// eight rows show; a themed scroll bar appears when there are more words. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace ui::docking {
class QKScrollBar;
}

class QKAutoCompleteWnd : public platform::ui::Window {
 public:
  static constexpr int kMaxRows = 8;

  QKAutoCompleteWnd();
  ~QKAutoCompleteWnd() override;

  std::function<void(const std::u16string&)> onAccept;

  // A hidden non-activating popup owned by `owner` (the editor's top-level window).
  bool create(platform::ui::HWND owner);
  // The font to draw with (not owned); none: the theme font.
  void setFont(const platform::gfx::HFONT& font) { font_ = font; }

  // Fills the list and shows it at `screen` (under the word), or above the word's line (of
  // `lineHeight`) when it would pass the bottom of the work area. No words: hidden.
  void showList(platform::ui::POINT screen, int lineHeight, std::vector<std::u16string> words);
  void moveSelection(int delta);
  int rowHeight() const;
  void updateScrollBar();

  const std::vector<std::u16string>& items() const { return items_; }
  int selectedIndex() const { return selected_; }
  int topIndex() const { return top_; }
  int visibleRows() const { return visibleRows_; }
  // The highlighted word; empty when no valid row is highlighted.
  std::u16string selectedWord() const;
  ui::docking::QKScrollBar& scrollBar() { return *bar_; }
  bool scrollBarShown() const { return barShown_; }

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  int rowAt(platform::ui::POINT p) const;
  void setTop(int top);

  std::vector<std::u16string> items_;
  int selected_ = 0;
  int top_ = 0;
  int visibleRows_ = kMaxRows;
  platform::gfx::HFONT font_;
  std::unique_ptr<ui::docking::QKScrollBar> bar_;
  bool barShown_ = false;
};
