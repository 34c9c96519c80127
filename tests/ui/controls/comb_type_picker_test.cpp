// The combination-type picker: the default width of three chip columns and the preview, the saved
// panel size at another scale, hover moving the preview, stock-option mode greying "合成认沽" (id 26,
// with its note) while "备兑开仓" (id 21) stays selectable, a pick reported after it is gone, and a
// click that began before it opened not closing it.

#include <filesystem>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/window_system_bindings.h"
#include "gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "product_picker_fixture.h"
#include "scale_at_dpi.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/comb_select_wnd.h"

namespace {

using namespace kestrune_ui_test;
using namespace product_picker_test;
using namespace ui::controls;

class CombTypePickerTest : public ProductPickerFixture {
 protected:
  void SetUp() override {
    ProductPickerFixture::SetUp();
    const HWND h = main_->hwnd();
    installWindowSystemBindings([h] { return h; });
  }
  void TearDown() override {
    resetScale();
    ProductPickerFixture::TearDown();
  }
  CPopupCombSelectWnd* open(int32_t current, bool stockMode) {
    return CPopupCombSelectWnd::show(owner_, POINT{40, 40}, current, stockMode,
                                     [this](int32_t id) { picks.push_back(id); });
  }
  static int indexOf(const CPopupCombSelectWnd* p, int32_t id) {
    for (size_t i = 0; i < p->entries.size(); ++i)
      if (p->entries[i].type != nullptr && p->entries[i].type->id == id) return static_cast<int>(i);
    return -1;
  }
  static LPARAM at(const CPopupCombSelectWnd* p, int index) {
    const RECT& r = p->entryRects[static_cast<size_t>(index)];
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2 - p->scrollY);
  }
  std::vector<int32_t> picks;
};

TEST_F(CombTypePickerTest, CombTypePickerDefaultSizeAndTheSavedPanelAtAnotherScale) {
  EXPECT_EQ(combPickerDefaultWidth(96), 647) << "widest name 80 px: 96 px chips";
  CPopupCombSelectWnd* p = open(0, false);
  ASSERT_NE(p, nullptr);
  RECT wr;
  GetWindowRect(p->hwnd(), &wr);
  EXPECT_EQ(wr.right - wr.left, combPickerDefaultWidth(p->cellWidth));
  EXPECT_EQ(p->columns, 3);
  DestroyWindow(p->hwnd());

  Json::Value saved(Json::objectValue);
  saved["combinationType"]["normal"]["panel_w"] = 500;
  saved["combinationType"]["normal"]["panel_h"] = 400;
  ASSERT_TRUE(owner_->writeStateSection("state", saved, "popups"));
  scaleAtDpi(144);
  p = open(0, false);
  ASSERT_NE(p, nullptr);
  GetWindowRect(p->hwnd(), &wr);
  EXPECT_EQ(wr.right - wr.left, 750);
  EXPECT_EQ(wr.bottom - wr.top, 600);
  SendMessage(p->hwnd(), WM_EXITSIZEMOVE, 0, 0);
  DestroyWindow(p->hwnd());
  const Json::Value kept = owner_->readStateSection("state", "popups")["combinationType"]["normal"];
  EXPECT_EQ(kept["panel_w"].asInt(), 500);
  EXPECT_EQ(kept["panel_h"].asInt(), 400);

  // Sizes out of range are ignored.
  resetScale();
  saved["combinationType"]["normal"]["panel_w"] = 10000;
  saved["combinationType"]["normal"]["scrollY"] = -5;
  ASSERT_TRUE(owner_->writeStateSection("state", saved, "popups"));
  p = open(0, false);
  ASSERT_NE(p, nullptr);
  GetWindowRect(p->hwnd(), &wr);
  EXPECT_EQ(wr.right - wr.left, combPickerDefaultWidth(p->cellWidth));
  EXPECT_EQ(p->scrollY, 0);
  DestroyWindow(p->hwnd());
}

TEST_F(CombTypePickerTest, CombTypePickerStockOptionModeGreysId26AndPicksId21) {
  SetCursorPos(0, 799);
  CPopupCombSelectWnd* p = open(0, true);
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  const int i26 = indexOf(p, 26), i21 = indexOf(p, 21);
  ASSERT_GE(i26, 0);
  ASSERT_GE(i21, 0);
  SendMessage(h, WM_MOUSEMOVE, 0, at(p, i26));
  EXPECT_EQ(p->previewType, 26) << "hover moves the preview";
  SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(p->previewRect.left - 30, 2));
  EXPECT_EQ(p->hoverIndex, -1);
  EXPECT_EQ(p->previewType, 26) << "empty space keeps it";
  UpdateWindow(h);
  RECT wr;
  GetWindowRect(h, &wr);
  const std::string path = uit::OutputPath("comb_type_picker_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "comb_type_picker_stock", 24, 120);  // 26 grey, its preview with the note

  SendMessage(h, WM_LBUTTONDOWN, 0, at(p, i26));
  EXPECT_TRUE(IsWindow(h)) << "26 cannot be chosen for stock options";
  SendMessage(h, WM_LBUTTONDOWN, 0, at(p, i21));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(picks, std::vector<int32_t>{21});
}

TEST_F(CombTypePickerTest, CombTypePickerAClickBeganBeforeOpeningDoesNotCloseIt) {
  const POINT outside{790, 590};  // over the main window, beside the popup
  uit::MouseDown(1, outside);
  CPopupCombSelectWnd* p = open(12, false);
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  RECT wr;
  GetWindowRect(h, &wr);
  ASSERT_FALSE(PtInRect(wr, outside));
  p->poll();
  p->poll();
  EXPECT_TRUE(IsWindow(h)) << "the held button is not a click on the outside";
  EXPECT_FALSE(p->armed);
  uit::MouseUp(1, outside);
  ASSERT_TRUE(uit::PumpUntil([&] { return p->armed; }));
  uit::MouseDown(1, outside);
  EXPECT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); })) << "the next click outside closes it";
  uit::MouseUp(1, outside);
  EXPECT_TRUE(picks.empty());
}

}  // namespace
