// The strategy name editor floated modal over the main window: the rename editor's three buttons
// centred and the note editor's two, Enter, Esc and the frame's close each reporting once with the main
// window enabled again, a second editor closing the first, a default text arriving late, Ctrl+V and
// Shift+Insert pasting, and the 8,191-byte limit never cutting a character.

#include <string>
#include <vector>

#include <filesystem>

#include "gfx_test_support.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/layered.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "product_picker_fixture.h"
#include "ui/controls/popups/strategy_name_edit_pane.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/floating_frame_lookup.h"

namespace {

using namespace kestrune_ui_test;
using namespace product_picker_test;
using namespace ui::controls;

// One report of the editor. mainEnabled is sampled inside the callback, so it tells whether the
// main window was already enabled when the result arrived, not some time afterwards.
struct Done {
  int32_t result;
  std::string text;
  bool mainEnabled;
};

class StrategyNamePaneTest : public ProductPickerFixture {
 protected:
  // Without withDefault the fetch callback stays empty, and the pane then has no default button:
  // the note editor's form. The text goes in as GBK bytes, while the result comes back as UTF-8.
  CDockingStrategyNameEditWnd* open(const char* text, bool withDefault) {
    CDockingStrategyNameEditWnd::DefaultCallback fetch;
    if (withDefault) fetch = [this](CDockingStrategyNameEditWnd::TextSetter set) { setter = std::move(set); };
    // The text is copied into a std::string at once, so the record does not depend on the pointer
    // after the callback returns.
    CDockingStrategyNameEditWnd* p = CDockingStrategyNameEditWnd::show(
        nullptr, text, [this](int32_t r, const char* t) { done.push_back(Done{r, t, IsWindowEnabled(main_->hwnd())}); },
        fetch);
    if (p != nullptr) uit::PumpFor(1);
    return p;
  }
  // Reads at most 255 UTF-16 units, because the buffer's last place holds the terminator; a longer
  // text would come back cut.
  std::u16string fieldOf(CDockingStrategyNameEditWnd* p) {
    char16_t buf[256] = {};
    const int n = GetWindowTextW(p->edit.hwnd(), buf, 256);
    return std::u16string(buf, static_cast<size_t>(n));
  }
  std::vector<Done> done;
  // Filled when the default button asks for a text. It belongs to the fixture and so can be called
  // after its pane has closed.
  CDockingStrategyNameEditWnd::TextSetter setter;
};

// max counts UTF-8 bytes and wantUnits counts UTF-16 units. The last case needs 3000 * 3 = 9000
// bytes; 8191 / 3 leaves 2730 whole characters, 8190 bytes, and the one spare byte stays unused. A
// surrogate pair takes four bytes but two units, so "a" and the pair need 5 bytes and give 3
// units.
TEST(StrategyNamePaneLimit, StrategyNamePaneLimitNeverCutsACharacter) {
  const struct {
    std::u16string text;
    size_t max;
    size_t wantUnits;
  } cases[] = {
      {u"abc", 3, 3},
      {u"ab\u4e2d", 4, 2},            // the three-byte character does not fit
      {u"a\U0001F600", 4, 1},         // nor the four-byte pair
      {u"a\U0001F600", 5, 3},
      {std::u16string(3000, u'\u4e2d'), 8191, 2730},
  };
  for (const auto& c : cases) EXPECT_EQ(fitUtf8Bytes(c.text, c.max).size(), c.wantUnits) << c.max;
}

TEST_F(StrategyNamePaneTest, StrategyNamePaneEnterEscAndTheFrameCloseReportOnce) {
  CDockingStrategyNameEditWnd* p = open(platform::os::utf8ToGbk("价差一").c_str(), true);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(IsWindowEnabled(main_->hwnd())) << "modal to the main window";
  EXPECT_EQ(fieldOf(p), u"价差一");
  ASSERT_NE(p->defaultButton.hwnd(), nullptr);
  RECT ok, def, cancel, client;
  GetWindowRect(p->okButton.hwnd(), &ok);
  GetWindowRect(p->defaultButton.hwnd(), &def);
  GetWindowRect(p->cancelButton.hwnd(), &cancel);
  EXPECT_EQ(def.left - ok.right, 16);
  EXPECT_EQ(cancel.left - def.right, 16);
  GetClientRect(p->hwnd(), &client);
  POINT origin{0, 0};
  ClientToScreen(p->hwnd(), &origin);
  // The row is 3 * 84 + 2 * 16 = 284 pixels wide, and half of what the client width leaves over
  // lies to its left. ok.left is a screen coordinate, hence the origin taken off.
  EXPECT_EQ(ok.left - origin.x, (client.right - 3 * 84 - 2 * 16) / 2) << "three buttons centred";

  SetWindowTextW(p->edit.hwnd(), u"新名字");
  // The handle is kept by value, so the wait for the window to go does not touch the pane object.
  const HWND h = p->hwnd();
  SetFocus(p->edit.hwnd());
  uit::KeyPress(VK_RETURN);
  // A second Enter before the wait: it must not add another report.
  uit::KeyPress(VK_RETURN);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].result, 1);
  EXPECT_EQ(done[0].text, "新名字") << "UTF-8";
  EXPECT_TRUE(done[0].mainEnabled);

  // The note editor: two buttons; Esc cancels with an empty text.
  p = open("note", false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->defaultButton.hwnd(), nullptr);
  const HWND h2 = p->hwnd();
  SetFocus(p->edit.hwnd());
  uit::KeyPress(VK_ESCAPE);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h2); }));
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].result, 2);
  EXPECT_EQ(done[1].text, "");
  EXPECT_TRUE(IsWindowEnabled(main_->hwnd()));

  // The floating frame's close button: one cancel, the main window enabled.
  p = open("x", false);
  ASSERT_NE(p, nullptr);
  const HWND h3 = p->hwnd();
  const HWND frame = ui::docking::soleFloatingFrameOf(p);
  ASSERT_NE(frame, nullptr);
  auto* mini = dynamic_cast<ui::docking::QKDockingMiniFrame*>(platform::ui::Window::fromHandle(frame));
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->fixedSize);
  // The close is asked of the frame, not of the pane, and still has to arrive as result 2, the
  // same as Esc.
  mini->closeFrame();
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h3); }));
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[2].result, 2);
  EXPECT_TRUE(IsWindowEnabled(main_->hwnd()));
}

TEST_F(StrategyNamePaneTest, StrategyNamePaneRenameEditorAsDrawn) {
  CDockingStrategyNameEditWnd* p = open("spread-1", true);
  ASSERT_NE(p, nullptr);
  const HWND frame = ui::docking::soleFloatingFrameOf(p);
  ASSERT_NE(frame, nullptr);
  SetFocus(p->okButton.hwnd());  // no caret in the picture
  // The picture is copied from the desktop, so the frame must be uncloaked and the pane painted
  // first; otherwise the copy could show what lay there before.
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindowCloaked(frame) && p->paintedOnce(); }));
  UpdateWindow(frame);
  UpdateWindow(p->hwnd());
  RECT wr;
  GetWindowRect(frame, &wr);
  const std::string path = uit::OutputPath("strategy_name_pane_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), wr));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "strategy_name_pane", 24, 80);  // "确定", "缺省", "取消" under the field
  p->finish(2);
  uit::PumpFor(1);
}

TEST_F(StrategyNamePaneTest, StrategyNamePaneSecondEditorClosesTheFirstAndALateDefaultIsIgnored) {
  CDockingStrategyNameEditWnd* first = open("a", true);
  ASSERT_NE(first, nullptr);
  const HWND h1 = first->hwnd();
  // The messages go straight to the button in its own client coordinates, wherever the mouse is.
  // SendMessage returns after they are handled, so the setter can be checked without pumping.
  SendMessage(first->defaultButton.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  SendMessage(first->defaultButton.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(setter) << "缺省 asked for a default";
  setter("b2");
  EXPECT_EQ(fieldOf(first), u"b2");
  // This pane is opened without a default callback, so setter is still the one handed out by the
  // first pane.
  CDockingStrategyNameEditWnd* second = open("c", false);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h1); })) << "the older one closed";
  setter("late");  // the pane it was for is gone
  EXPECT_EQ(fieldOf(second), u"c");
  // The first pane's closing must not enable the main window while the second is open.
  EXPECT_FALSE(IsWindowEnabled(main_->hwnd())) << "the second one is modal";
  second->finish(2);
  uit::PumpFor(1);
  EXPECT_TRUE(IsWindowEnabled(main_->hwnd()));
}

TEST_F(StrategyNamePaneTest, StrategyNamePanePastesWithCtrlVAndShiftInsert) {
  CDockingStrategyNameEditWnd* p = open("", false);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(OpenClipboard(p->hwnd()));
  EmptyClipboard();
  SetClipboardText(u"粘贴");
  // The clipboard has to be closed before the keys are sent, since it cannot be opened for the
  // paste while another window holds it open.
  CloseClipboard();
  SetFocus(p->edit.hwnd());
  uit::KeyPress('V', uit::Ctrl);
  // The result of the wait is not checked here; after a timeout the comparison below fails and
  // prints the text that is really there.
  uit::PumpUntil([&] { return fieldOf(p) == u"粘贴"; }, 2000);
  EXPECT_EQ(fieldOf(p), u"粘贴");
  uit::KeyPress(VK_INSERT, uit::Shift);
  uit::PumpUntil([&] { return fieldOf(p) == u"粘贴粘贴"; }, 2000);
  EXPECT_EQ(fieldOf(p), u"粘贴粘贴");
  // With everything selected the paste replaces both copies; without the selection the field would
  // hold more than one.
  uit::KeyPress('A', uit::Ctrl);
  uit::KeyPress('V', uit::Ctrl);
  uit::PumpUntil([&] { return fieldOf(p) == u"粘贴"; }, 2000);
  EXPECT_EQ(fieldOf(p), u"粘贴") << "Ctrl+A selected the whole text";
  p->finish(2);
  uit::PumpFor(1);
}

}  // namespace
