#pragma once
// The quick toolbar setting pane (pane type 67): on the left every command of the main frame's
// "系统", "交易" and "期权" menus, grouped as there; on the right the commands of the quick toolbar in
// order. Add, remove and move the chosen ones; "确定" hands them to the main frame, writes the
// quick-toolbar file and rebuilds the toolbar, unless the frame's list changed since the pane opened.
// Nothing of the pane is saved. UI thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/widgets/round_button.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::trading {

constexpr int kQuickToolbarPaneType = 67;

struct QuickToolbarCandidate {
  int32_t kind = 0;  // 0 menu title, 1 group title, 2 command
  std::string text;  // GBK
  int32_t id = 0;
};

class CDockingToolbarQuickSettingWnd : public ui::docking::CDockingWndZRBase {
 public:
  enum Button { kAdd = 0, kRemove, kUp, kDown, kConfirm, kCancel };

  CDockingToolbarQuickSettingWnd();
  ~CDockingToolbarQuickSettingWnd() override;

  const char* className() const override { return "CDockingToolbarQuickSettingWnd"; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  void buildCandidates();
  void add();
  void remove();
  void moveUp();
  void moveDown();
  void confirm();

  const std::vector<QuickToolbarCandidate>& candidates() const { return candidates_; }
  const std::vector<int>& chosen() const { return chosen_; }
  int candidateSelection() const { return candidateSel_; }
  int chosenSelection() const { return chosenSel_; }
  const platform::ui::RECT& leftList() const { return leftList_; }
  const platform::ui::RECT& rightList() const { return rightList_; }
  ui::controls::ZRRoundButton& button(Button b) { return buttons_[static_cast<std::size_t>(b)]; }
  // The text a chosen id shows: its command's, or "(已失效的菜单项)" (GBK).
  std::string chosenText(int id) const;
  static int rowHeight();

 private:
  int onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void layout();
  void computeLists(const platform::ui::RECT& client);
  bool onLeftButtonDown(platform::ui::POINT p);
  bool onWheel(platform::ui::POINT screen, int delta);
  void repaint();

  std::vector<QuickToolbarCandidate> candidates_;
  std::vector<int> chosen_;
  std::vector<int> opening_;
  int candidateSel_ = -1, candidateScroll_ = 0;
  int chosenSel_ = -1, chosenScroll_ = 0;
  platform::ui::RECT leftList_{0, 0, 0, 0}, rightList_{0, 0, 0, 0};
  std::array<ui::controls::ZRRoundButton, 6> buttons_;
};

void registerQuickToolbarPaneType();

}  // namespace panes::trading
