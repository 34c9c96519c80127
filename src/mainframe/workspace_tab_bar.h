#pragma once
// The workspace tab bar drawn by the main frame in its caption row: one tab per workspace docked in the
// main window, a ">>" button when not every tab fits (the current workspace's tab is always shown, the
// window of tabs slides to it), a "+" button, the insertion marker of a tab drag and the drop highlight
// of a floating workspace dragged over the strip. It also owns the in-place rename editor.
//
// The layout is computed by layoutTabStrip, a pure function over the tab widths, and kept from the
// last paint: hit tests and insertion indexes always use what was drawn. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdi_objects.h"
#include "platform/ui/types.h"
#include "ui/controls/flat_edit.h"

namespace platform::ui {
class Window;
}

inline constexpr int kRenameEditorId = 31489;
inline constexpr int kMaxRenameChars = 16;

struct TabRect {
  platform::ui::RECT tab{};
  platform::ui::RECT closeBox{};
  int index = -1;  // position in the workspace list
};

struct WorkspaceTabHit {
  enum Kind { None = 0, Tab = 1, CloseBox = 2, AddButton = 3, ListButton = 4 };
  int kind = None;
  int index = -1;  // the workspace for Tab and CloseBox
};

// Lengths of the strip at UI scale s.
struct TabStripMetrics {
  int inset, closeBox, titleGap, tabGap, radius, button, tabTopOffset;
  static TabStripMetrics at(float scale);
};

struct TabStripLayout {
  std::vector<TabRect> tabs;
  platform::ui::RECT addButton{};
  platform::ui::RECT listButton{};
};

// Places the tabs of the docked workspaces (`indexes` in list order, their tab widths in `widths`) in
// the strip; `currentPos` is the current workspace's position among them, -1 for none.
TabStripLayout layoutTabStrip(const platform::ui::RECT& strip, const std::vector<int>& indexes,
                              const std::vector<int>& widths, int currentPos, float scale);

// The longest start of a GBK title that, followed by "...", fits `room` pixels as `measure` sees it;
// a two-byte character is never split. Titles that fit are returned unchanged.
std::string fitTitle(const std::string& gbk, int room, const std::function<int(const std::string&)>& measure);

class WorkspaceTabBar {
 public:
  WorkspaceTabBar();
  ~WorkspaceTabBar();
  WorkspaceTabBar(const WorkspaceTabBar&) = delete;
  WorkspaceTabBar& operator=(const WorkspaceTabBar&) = delete;

  std::function<bool(int index, const std::u16string& title)> renameCallback;
  int insertionIndex = -1;
  bool dropHighlight = false;

  // Lays out and draws the strip of the frame's client area; `cursor` in client coordinates.
  void paint(platform::ui::HDC dc, platform::ui::HWND frame, const platform::ui::RECT& strip,
             platform::ui::POINT cursor);
  WorkspaceTabHit hitTest(platform::ui::POINT client) const;
  int insertionIndexAt(int x) const;

  void beginRename(platform::ui::HWND frame, int index, const std::u16string& title);
  void commitRename();
  void cancelRename();
  // Removes line breaks and turns tabs into spaces in the editor's text (its change notification).
  void cleanEditorInput();

  bool renaming() const { return editingIndex_ >= 0; }
  int editingIndex() const { return editingIndex_; }
  platform::ui::HWND editorWindow() const;
  // The rename editor while a rename is under way, else null.
  const ui::controls::QKFlatEdit* editor() const { return editor_.get(); }
  bool ending() const { return ending_; }
  const platform::ui::RECT& stripRect() const { return strip_; }
  const std::vector<TabRect>& visibleTabs() const { return layout_.tabs; }
  const platform::ui::RECT& addButtonRect() const { return layout_.addButton; }
  const platform::ui::RECT& listButtonRect() const { return layout_.listButton; }

 private:
  platform::ui::RECT strip_{};
  TabStripLayout layout_;
  std::unique_ptr<ui::controls::QKFlatEdit> editor_;
  std::unique_ptr<ui::controls::QKFlatEdit> retiredEditor_;
  platform::gfx::HFONT editorFont_;
  platform::ui::HWND frame_ = nullptr;
  int editingIndex_ = -1;
  bool ending_ = false;
};
