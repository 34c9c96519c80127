// The indicator setting pane: its grid's three footer buttons ("应用" keeps the pane, "确定" and
// "取消" close it after the caller heard the code), the clamped tab, the caption, a second fill of
// an open pane, and its picture at two UI scales.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docking_fixture.h"
#include "gfx_test_support.h"
#include "panes/chart/formula/indicator_setting_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "scale_at_dpi.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/workspace.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::chart_formula;
using platform::os::utf8ToGbk;
using ui::controls::CPopupPropertyGridWnd;
using ui::controls::PropertyGridItem;
using kestrune_ui_test::resetScale;
using kestrune_ui_test::scaleAtDpi;

// Two rows of different kinds and groups. A test that needs a third row appends it with the unused
// id 3, so the ids stay distinct.
std::vector<PropertyGridItem> settingRows() {
  std::vector<PropertyGridItem> rows;
  PropertyGridItem n(1, ui::controls::Int, utf8ToGbk("周期").c_str());
  n.intValue = 5;
  n.group = 0;
  rows.push_back(n);
  PropertyGridItem c(2, ui::controls::Color, utf8ToGbk("颜色").c_str());
  c.color = 0x00FFFF;
  c.group = 1;
  rows.push_back(c);
  return rows;
}

std::vector<std::string> tabs() { return {utf8ToGbk("参数"), utf8ToGbk("样式")}; }

class IndicatorSettingTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    registerIndicatorSettingPaneType();
    // The workspace name carries the running test's name, so tests of this fixture do not share
    // one.
    setUpWorkspace(("is_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str(),
                   31700);
  }
  // A floating setting pane filled with two rows, its callback recording the codes.
  CDockingIndicatorSettingWnd* open(RECT at = RECT{700, 100, 1020, 400}) {
    auto* p = static_cast<CDockingIndicatorSettingWnd*>(pane(u"S", 7301, kIndicatorSettingPaneType));
    if (p == nullptr) return nullptr;
    floatPane(p, at, true);
    p->showSettings(utf8ToGbk("MA 设置"), tabs(), settingRows(),
                    [this](int code, CPopupPropertyGridWnd* grid) {
                      codes_.push_back(code);
                      EXPECT_NE(grid, nullptr);
                    },
                    0, false);
    PumpFor(5);
    return p;
  }
  // The footer button of a result code, found by its caption.
  static HWND button(CDockingIndicatorSettingWnd* p, int code) {
    // Code 2 is the delete button, which these panes should not show. A code not named here falls
    // through to the cancel caption, which is how kSettingCancel finds its button.
    const char* caption = code == kSettingOk ? "确定" : code == kSettingApply ? "应用" : code == 2 ? "删除" : "取消";
    for (const auto& b : p->propertyGrid->buttons)
      if (utf8ToGbk(caption) == b.caption) return b.hwnd();
    return nullptr;
  }
  // Clicks at the button's place on the screen, so the button has to be visible. A failed ASSERT
  // leaves only this helper; the calling test goes on and then fails on the codes it expected.
  void press(CDockingIndicatorSettingWnd* p, int code) {
    const HWND b = button(p, code);
    ASSERT_TRUE(b != nullptr && IsWindowVisible(b)) << code;
    RECT r;
    GetWindowRect(b, &r);
    uit::Click(1, centre(r));
  }
  std::vector<int> codes_;
};

TEST_F(IndicatorSettingTest, IndicatorSettingApplyKeepsThePaneWhileOkAndCancelCloseIt) {
  const struct {
    int code;
    bool closes;
  } cases[] = {{kSettingApply, false}, {kSettingOk, true}, {kSettingCancel, true}};
  for (const auto& c : cases) {
    codes_.clear();
    CDockingIndicatorSettingWnd* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->saveInLayout());
    EXPECT_EQ(p->minFloatWidth(), 240);
    EXPECT_EQ(p->minFloatHeight(), 160);
    const HWND deleteButton = button(p, 2);
    EXPECT_TRUE(deleteButton == nullptr || !IsWindowVisible(deleteButton)) << "no delete button";
    // Taken before the click: OK and cancel destroy the pane, after which p must not be used. The
    // id can still be looked up.
    const uint64_t id = p->instanceId();
    press(p, c.code);
    // Checked without pumping first: the callback has run by the time the press returns, while the
    // closing below is waited for.
    EXPECT_EQ(codes_, std::vector<int>{c.code});
    if (c.closes) {
      EXPECT_TRUE(uit::PumpUntil([id] { return findPaneByInstanceId(id) == nullptr; })) << c.code;
    } else {
      // Gives a close that was wrongly posted time to happen before the pane is looked up.
      PumpFor(20);
      ASSERT_EQ(findPaneByInstanceId(id), p) << "applying leaves the pane open";
      press(p, kSettingApply);
      EXPECT_EQ(codes_, (std::vector<int>{c.code, c.code})) << "as often as pressed";
      // Nothing else closes the pane in this case, and the next case opens one under the same id.
      p->destroyWindow();
    }
  }
}

TEST_F(IndicatorSettingTest, IndicatorSettingClampsTheTabAndASecondFillReplacesRowsAndCallback) {
  CDockingIndicatorSettingWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->title(), u"MA 设置");
  const struct {
    int requested;
    size_t tabs;
    // With two tabs, 5 falls back to the last index 1 and -1 rises to 0. Without tabs there is no
    // last index, and the answer is still 0.
    int shown;
  } clamps[] = {{5, 2, 1}, {-1, 2, 0}, {1, 2, 1}, {3, 0, 0}};
  for (const auto& c : clamps) EXPECT_EQ(clampSettingTab(c.requested, c.tabs), c.shown) << c.requested;

  p->propertyGrid->scrollY = 0;
  // The callback below holds a reference to this vector. The later fill with a null callback
  // replaces it before the vector goes.
  std::vector<int> second;
  std::vector<PropertyGridItem> rows = settingRows();
  rows.push_back(PropertyGridItem(3, ui::controls::Bool, utf8ToGbk("显示").c_str()));
  // Asks for tab 5 of two, so the pane has to clamp it to 1, the same rule as in the table above.
  p->showSettings("", tabs(), rows, [&second](int code, CPopupPropertyGridWnd*) { second.push_back(code); }, 5, true);
  EXPECT_EQ(p->title(), u"MA 设置") << "an empty title leaves the caption";
  EXPECT_EQ(p->propertyGrid->currentTab, 1);
  EXPECT_EQ(p->propertyGrid->rows.size(), 3u);
  press(p, kSettingApply);
  EXPECT_TRUE(codes_.empty()) << "the first callback is replaced";
  EXPECT_EQ(second, std::vector<int>{kSettingApply});
  p->showSettings(utf8ToGbk("KDJ 设置"), tabs(), rows, nullptr, -4, false);
  EXPECT_EQ(p->title(), u"KDJ 设置");
  EXPECT_EQ(p->propertyGrid->currentTab, 0);
  const uint64_t id = p->instanceId();
  // With a null callback nobody hears the code, yet the pane must still close by itself.
  press(p, kSettingOk);
  EXPECT_TRUE(uit::PumpUntil([id] { return findPaneByInstanceId(id) == nullptr; })) << "closes without a callback";
}

TEST_F(IndicatorSettingTest, IndicatorSettingMatchesItsReferencesAtBothScales) {
  const struct {
    const char* name;
    uint32_t dpi;
  } shots[] = {{"indicator_setting_100", 96}, {"indicator_setting_150", 144}};
  for (const auto& s : shots) {
    scaleAtDpi(s.dpi);
    // Multiplying before dividing matters with integers: 320 * 144 / 96 is 480, while 144 / 96
    // alone would be cut to 1 and leave 320.
    const int w = static_cast<int>(320 * s.dpi / 96), h = static_cast<int>(240 * s.dpi / 96);
    CDockingIndicatorSettingWnd* p = open(RECT{700, 100, 700 + w, 100 + h});
    ASSERT_NE(p, nullptr);
    // Parks the cursor outside the frame, which reaches x 1180 and y 460 at the larger scale, so
    // no hover highlight gets into the picture.
    SetCursorPos(1270, 790);
    PumpFor(20);
    RECT frame;
    GetWindowRect(GetAncestor(p->hwnd(), GA_ROOT), &frame);
    const std::string path = uit::OutputPath(std::string(s.name) + "_actual.png");
    const bool saved = SaveDesktopPng(path.c_str(), frame);
    // The pane and the scale are put back before the result is asserted, so a failed capture does
    // not leave them to the next test.
    p->destroyWindow();
    PumpFor(5);
    resetScale();
    ASSERT_TRUE(saved);
    auto shot = platform::gfx::Image::loadPng(path);
    ASSERT_TRUE(shot.has_value());
    std::filesystem::remove(path);
    expectMatchesReference(*shot, s.name, 40, 300);
  }
}

}  // namespace
