// The dialogs on the popup base: the confirmation popup's buttons per kind, its line split and wrap,
// its size floor, its result once after the window is gone, Esc ending a modal loop with 0, a failed
// creation; the time prompt's selected "14:55", Enter, Esc and "取消"; the sign-in window's form; and
// both dialogs as drawn.

#include <filesystem>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "platform/os/code_page.h"
#include "platform/ui/application.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/text_input_wnd.h"
#include "ui/docking/docking_pane_base.h"
#include "ui_fixture.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;
using platform::os::utf8ToGbk;

class PopupDialogTest : public UiTest {
 protected:
  void TearDown() override {
    // Dialogs left open by a failing expectation go with their windows.
    for (HWND h : opened_)
      if (IsWindow(h)) DestroyWindow(h);
    // One test installs a main window function that returns a destroyed handle; putting back empty
    // services keeps it from reaching later tests.
    ui::docking::installPaneBaseServices(ui::docking::PaneBaseServices{});
    UiTest::TearDown();
  }
  // The time prompt over an active owner; what it hands on goes into `got`.
  CPopupTextInputWnd* openTimePrompt(std::string& got) {
    auto& owner = top(RECT{0, 0, 800, 600});
    SetActiveWindow(owner.hwnd());
    // The callback writes through a reference, so the caller's string has to outlive the prompt.
    // The flag is dropped, since these tests look at the text alone.
    CPopupTextInputWnd* p = CPopupTextInputWnd::show(owner.hwnd(), [&got](bool, const char* t) { got = t; });
    if (p != nullptr) opened_.push_back(p->hwnd());
    return p;
  }
  // Screen coordinates, as the simulated clicks expect. It has to be worked out while the window
  // still exists.
  POINT centre(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Handles are kept rather than dialog pointers: IsWindow can be asked about a handle whose
  // window has gone, while a pointer could not be checked.
  std::vector<HWND> opened_;
};

// The callback returns true to keep the enumeration going, and the count travels through the
// LPARAM as a pointer to `n`.
int childCount(HWND h) {
  int n = 0;
  EnumChildWindows(
      h, [](HWND, LPARAM l) { ++*reinterpret_cast<int*>(l); return true; }, reinterpret_cast<LPARAM>(&n));
  return n;
}

TEST_F(PopupDialogTest, PopupDialogConfirmButtonsFollowTheKind) {
  // The codes are 1 for "确定", 2 for "是", 3 for "否" and 4 for "取消". Kind 9 has no entry of its own
  // and falls back to the single "确定" of kind 0.
  const struct {
    int kind;
    std::vector<int> codes;
    std::vector<const char*> names;
  } cases[] = {
      {0, {1}, {"确定"}},
      {1, {1, 4}, {"确定", "取消"}},
      {2, {2, 3}, {"是", "否"}},
      {3, {2, 3, 4}, {"是", "否", "取消"}},
      {9, {1}, {"确定"}},
  };
  auto& owner = top(RECT{0, 0, 800, 600});
  for (const auto& c : cases) {
    // The button list is checked on its own first, then against a real popup, whose child windows
    // must match it in number.
    const auto buttons = CPopupConfirmWnd::buttonsForKind(c.kind);
    ASSERT_EQ(buttons.size(), c.codes.size()) << c.kind;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].code, c.codes[i]) << c.kind;
      EXPECT_EQ(std::string(buttons[i].name), utf8ToGbk(c.names[i])) << c.kind;
    }
    // The popup is owned by the active window, so the owner is activated anew before each round.
    SetActiveWindow(owner.hwnd());
    CPopupConfirmWnd* p = CPopupConfirmWnd::show("T", "text", c.kind, nullptr);
    ASSERT_NE(p, nullptr);
    const HWND h = p->hwnd();
    opened_.push_back(h);
    EXPECT_EQ(childCount(h), static_cast<int>(c.codes.size())) << c.kind;
    EXPECT_EQ(std::string(p->roundButtons[0].caption), utf8ToGbk(c.names[0]));
    EXPECT_EQ(p->roundButtons[0].normalBack, primaryButtonColors.normalBack);
    EXPECT_FALSE(IsWindowEnabled(owner.hwnd())) << "the owner waits for the answer";
    SendMessage(h, WM_KEYDOWN, VK_ESCAPE, 0);
    // Waits for the window to go instead of testing at once, as the closing may need messages to
    // be pumped. The owner must be enabled again by then, or it would stay dead to input.
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

TEST_F(PopupDialogTest, PopupDialogConfirmSplitsAndWrapsItsText) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"word\n\n", {"word"}},
      {"", {""}},
      {"\nword", {"", "word"}},
      {"a\r\nb", {"a\r", "b"}},
      {"a\n\nb", {"a", "", "b"}},
  };
  // Trailing line breaks are dropped, while leading and inner empty lines are kept. An empty text
  // still gives one empty line, and a carriage return stays with its line: "a\r\nb" becomes "a\r"
  // and "b".
  for (const auto& c : cases) EXPECT_EQ(CPopupConfirmWnd::splitLines(c.text), c.lines) << c.text;

  // A line wider than the room breaks into pieces that each fit, never inside a two-byte character.
  const std::string wide = utf8ToGbk(std::string(60, 'a') + "中文字符" + std::string(40, 'b'));
  const auto& font = uiFont(2);
  // The room is measured in the same font as the wrapping, so it is 30 letters wide whatever font
  // is in use. The sixty 'a' at the start of the wide line alone need two pieces.
  const int room = gbkTextWidth(std::string(30, 'a').c_str(), font);
  const auto pieces = CPopupConfirmWnd::wrapLines({wide, "short"}, room, font);
  ASSERT_GE(pieces.size(), 4u);
  std::string joined;
  // Stops before the last piece, which belongs to "short". Joining the others must give back the
  // wide line byte for byte, so a break may neither drop nor add anything.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_LE(gbkTextWidth(pieces[i].c_str(), font), room);
    joined += pieces[i];
  }
  EXPECT_EQ(joined, wide) << "nothing lost, nothing split";
  EXPECT_EQ(pieces.back(), "short");
}

TEST_F(PopupDialogTest, PopupDialogConfirmKeepsItsFloorAndWrapsAtTheWorkArea) {
  auto& owner = top(RECT{0, 0, 800, 600});
  SetActiveWindow(owner.hwnd());
  // No title and a one-letter text need almost no room, so the size found is the floor itself, 280
  // by 140.
  CPopupConfirmWnd* p = CPopupConfirmWnd::show(nullptr, "x", 0, nullptr);
  ASSERT_NE(p, nullptr);
  opened_.push_back(p->hwnd());
  RECT r;
  GetWindowRect(p->hwnd(), &r);
  EXPECT_EQ(Width(r), 280);
  EXPECT_EQ(Height(r), 140);
  DestroyWindow(p->hwnd());

  // The first popup has been destroyed, so the owner is made active again for the second one to
  // belong to.
  SetActiveWindow(owner.hwnd());
  std::string huge;
  // 2000 characters without a line break, so more than one line can come from wrapping alone.
  for (int i = 0; i < 400; ++i) huge += "word ";
  CPopupConfirmWnd* q = CPopupConfirmWnd::show("T", huge.c_str(), 1, nullptr);
  ASSERT_NE(q, nullptr);
  opened_.push_back(q->hwnd());
  GetWindowRect(q->hwnd(), &r);
  EXPECT_LE(Width(r), 1280) << "never wider than the monitor";
  EXPECT_GT(q->lines.size(), 1u);
  DestroyWindow(q->hwnd());
}

TEST_F(PopupDialogTest, PopupDialogConfirmReportsOnceAfterItsWindowIsGone) {
  auto& owner = top(RECT{0, 0, 800, 600});
  SetActiveWindow(owner.hwnd());
  std::vector<int> results;
  bool goneAtCall = false;
  // Assigned once show() has returned and read in the callback, which runs later. Were it still
  // null there, IsWindow would be false and goneAtCall would prove nothing.
  HWND h = nullptr;
  CPopupConfirmWnd* p = CPopupConfirmWnd::show("T", "sure?", 2, [&](int32_t code) {
    results.push_back(code);
    goneAtCall = !IsWindow(h);
  });
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  opened_.push_back(h);
  uit::PumpFor(2);
  // For kind 2 the second button is "否" with code 3. The double click presses it again while the
  // popup is on its way out, and that second press must not report.
  uit::DoubleClick(1, centre(p->roundButtons[1].hwnd()));
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  // Pumps on after the window has gone, so that a second report still in the queue would arrive
  // before the check.
  uit::PumpFor(5);
  EXPECT_EQ(results, std::vector<int>{3}) << "\"否\" once";
  EXPECT_TRUE(goneAtCall);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));

  // Esc ends a modal loop with 0 and reports nothing.
  results.clear();
  SetActiveWindow(owner.hwnd());
  CPopupConfirmWnd* q = CPopupConfirmWnd::show("T", "sure?", 3, [&](int32_t code) { results.push_back(code); });
  ASSERT_NE(q, nullptr);
  opened_.push_back(q->hwnd());
  // Posted, not sent: the key waits in the queue until runModalLoop() pumps it. Sent, it would be
  // handled before the loop had started.
  PostMessage(q->hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(q->runModalLoop(), 0);
  uit::PumpFor(2);
  EXPECT_TRUE(results.empty());

  // A button ends it with its code.
  SetActiveWindow(owner.hwnd());
  CPopupConfirmWnd* y = CPopupConfirmWnd::show("T", "sure?", 3, [&](int32_t code) { results.push_back(code); });
  ASSERT_NE(y, nullptr);
  opened_.push_back(y->hwnd());
  const POINT yes = centre(y->roundButtons[0].hwnd());
  // Press and release go straight to the button in its own coordinates and wait in the queue for
  // the loop, so the loop itself has to deliver them.
  PostMessage(y->roundButtons[0].hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  PostMessage(y->roundButtons[0].hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  (void)yes;
  // Unlike Esc, a button gives its code twice over: as the loop's return value and, once, through
  // the callback.
  EXPECT_EQ(y->runModalLoop(), 2);
  uit::PumpFor(2);
  EXPECT_EQ(results, std::vector<int>{2});
}

TEST_F(PopupDialogTest, PopupDialogFailedCreationCallsNothingAndDisablesNothing) {
  auto& bystander = top(RECT{0, 0, 300, 300});
  auto& gone = top(RECT{0, 0, 100, 100});
  const HWND stale = gone.hwnd();
  DestroyWindow(stale);
  // No active window and a main window that is gone: the popup cannot be owned.
  SetActiveWindow(nullptr);
  ui::docking::PaneBaseServices services;
  services.mainFrameWindow = [stale] { return stale; };
  ui::docking::installPaneBaseServices(services);
  // With an active window left the popup would find an owner and could be created, so the failure
  // this test is about could not be brought about.
  if (GetActiveWindow() != nullptr) GTEST_SKIP() << "the window layer keeps an active window";
  // The count is compared afterwards to show that a failed creation leaves no popup registered.
  const int before = openPopupCount();
  bool called = false;
  EXPECT_EQ(CPopupConfirmWnd::show("T", "x", 1, [&](int32_t) { called = true; }), nullptr);
  EXPECT_FALSE(called);
  EXPECT_EQ(openPopupCount(), before);
  // A live window that has nothing to do with the popup must not be disabled in place of the
  // missing owner.
  EXPECT_TRUE(IsWindowEnabled(bystander.hwnd()));
}

TEST_F(PopupDialogTest, PopupDialogTimePromptAnswersOnceForEveryWayOut) {
  auto& owner = top(RECT{0, 0, 800, 600});
  // Holds its own copy of the text, so an answer can be checked after the prompt that passed the
  // pointer has gone.
  struct Answer {
    bool ok;
    std::string text;
  };
  std::vector<Answer> answers;
  auto record = [&](bool ok, const char* text) { answers.push_back(Answer{ok, text}); };

  // Typing replaces the selected "14:55"; Enter twice answers once.
  SetActiveWindow(owner.hwnd());
  CPopupTextInputWnd* p = CPopupTextInputWnd::show(owner.hwnd(), record);
  ASSERT_NE(p, nullptr);
  HWND h = p->hwnd();
  opened_.push_back(h);
  // The keys typed below go to the window with the focus, so the edit must have it from the start.
  EXPECT_EQ(GetFocus(), p->edit.hwnd());
  EXPECT_FALSE(IsWindowEnabled(owner.hwnd()));
  // The preset is selected, so the first character replaces it; without the selection the answer
  // would contain both times.
  uit::TypeText(u"09:30");
  uit::KeyPress(VK_RETURN);
  // The second Enter comes when the first has already decided the answer. It must neither answer
  // again nor change the text.
  uit::KeyPress(VK_RETURN);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::PumpFor(2);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[0].text, "09:30");
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));

  // "取消" after an edit and Esc both answer (false, "").
  for (int way = 0; way < 2; ++way) {
    // Emptied for each way out, so a size of 1 means this prompt answered exactly once.
    answers.clear();
    SetActiveWindow(owner.hwnd());
    p = CPopupTextInputWnd::show(owner.hwnd(), record);
    ASSERT_NE(p, nullptr);
    h = p->hwnd();
    opened_.push_back(h);
    uit::TypeText(u"10:00");
    if (way == 0)
      uit::Click(1, centre(p->cancelButton.hwnd()));
    else
      uit::KeyPress(VK_ESCAPE);
    ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); })) << way;
    uit::PumpFor(2);
    ASSERT_EQ(answers.size(), 1u) << way;
    EXPECT_FALSE(answers[0].ok);
    // The typed "10:00" must not leak out: a cancelled prompt hands on an empty text, not what the
    // edit held.
    EXPECT_EQ(answers[0].text, "");
  }

  // "确定" without typing hands on "14:55"; a DPI change lays the same children out again.
  answers.clear();
  SetActiveWindow(owner.hwnd());
  p = CPopupTextInputWnd::show(owner.hwnd(), record);
  ASSERT_NE(p, nullptr);
  h = p->hwnd();
  opened_.push_back(h);
  // The children are the edit and two buttons. Creating them again instead of moving them would
  // push the count past 3.
  SendMessage(h, WM_DPICHANGED_AFTERPARENT, 0, 0);
  EXPECT_EQ(childCount(h), 3);
  uit::Click(1, centre(p->okButton.hwnd()));
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::PumpFor(2);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[0].text, "14:55");
}

TEST_F(PopupDialogTest, PopupDialogTimePromptKeepsWithinItsField) {
  // The limit counts bytes. 510 letters and a two-byte character make 512, and cutting at 511
  // would leave the character's first byte alone, so the cut falls back to 510.
  EXPECT_EQ(cutGbk(std::string(600, 'a'), 511).size(), 511u);
  const std::string two = utf8ToGbk("中");
  EXPECT_EQ(cutGbk(std::string(510, 'a') + two, 511).size(), 510u) << "never half a character";

  std::string got;
  CPopupTextInputWnd* p = openTimePrompt(got);
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  const std::u16string longer(600, u'7');
  // Sets the text in one go instead of typing it, so 600 characters are offered to the prompt at
  // once; what it hands on must still be within 511 bytes.
  SendMessage(p->edit.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longer.c_str()));
  // Closes with the code of "确定", so the text is handed on as if the button had been pressed.
  p->closeWithResult(1);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::PumpFor(2);
  EXPECT_LE(got.size(), 511u);
  EXPECT_EQ(got, std::string(got.size(), '7'));
}

TEST_F(PopupDialogTest, PopupDialogTimePromptTakesNoCharacterPastItsField) {
  std::string got;
  CPopupTextInputWnd* p = openTimePrompt(got);
  ASSERT_NE(p, nullptr);
  const HWND h = p->hwnd();
  // Removes the preset "14:55", which would otherwise take up 5 bytes of the field.
  SendMessage(p->edit.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  // 300 two-byte characters typed: 255 of them fill 510 bytes, one more would pass 511.
  for (int i = 0; i < 300; ++i) SendMessage(p->edit.hwnd(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"中"));
  // The length is checked in GBK because the limit is in GBK bytes: counted as UTF-16 units, all
  // 300 characters would fit.
  const std::string shown = platform::os::utf16ToGbk(GetWindowText(p->edit.hwnd()));
  EXPECT_EQ(shown.size(), 510u);
  p->closeWithResult(1);
  ASSERT_TRUE(uit::PumpUntil([&] { return !IsWindow(h); }));
  uit::PumpFor(2);
  EXPECT_EQ(got, shown) << "what was shown is what is handed on";
}

TEST_F(PopupDialogTest, PopupDialogSignInWindowHasNoCaptionNoOwnerAndItsName) {
  // The base leaves paintBody to its subclasses, so an empty one is enough to create the bare
  // window.
  class SignIn : public CPopupWndBase {
    void paintBody(platform::gfx::DC&, const RECT&) override {}
  };
  auto* w = new SignIn;
  ASSERT_TRUE(w->createAppWindow());
  opened_.push_back(w->hwnd());
  EXPECT_TRUE(w->thinFrame);
  EXPECT_TRUE(w->title.empty());
  EXPECT_EQ(w->captionHeight(), 1);
  EXPECT_EQ(GetWindow(w->hwnd(), GW_OWNER), nullptr);
  EXPECT_NE(GetWindowLongExStyle(w->hwnd()) & WS_EX_APPWINDOW, 0u);
  // The drawn title is empty, yet the window still carries a name of its own for the system to
  // show; 32 units are ample for it.
  char16_t name[32] = {};
  GetWindowTextW(w->hwnd(), name, 32);
  EXPECT_EQ(std::u16string(name), u"Kestrune 登录");
  DestroyWindow(w->hwnd());
}

TEST_F(PopupDialogTest, PopupDialogsMatchTheirReferencePictures) {
  auto& owner = top(RECT{0, 0, 1280, 800});
  SetActiveWindow(owner.hwnd());
  CPopupConfirmWnd* p = CPopupConfirmWnd::show("Confirm", "first line\nsecond line", 3, nullptr);
  ASSERT_NE(p, nullptr);
  opened_.push_back(p->hwnd());
  RECT r;
  GetWindowRect(p->hwnd(), &r);
  UpdateWindow(p->hwnd());
  // The capture is taken from the desktop, so paints still pending for the popup and its children
  // have to be through first.
  uit::PumpFor(2);
  std::string path = uit::OutputPath("confirm_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), r));
  auto shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "confirm_popup", 24, 60);
  // Destroyed before the second dialog opens, so that it neither shows in the next picture nor
  // keeps the owner disabled.
  DestroyWindow(p->hwnd());

  SetActiveWindow(owner.hwnd());
  CPopupTextInputWnd* t = CPopupTextInputWnd::show(owner.hwnd(), nullptr);
  ASSERT_NE(t, nullptr);
  opened_.push_back(t->hwnd());
  GetWindowRect(t->hwnd(), &r);
  SendMessage(t->edit.hwnd(), EM_SETSEL, 0, 0);  // no selection or caret blink in the picture
  // Moves the focus from the edit to the dialog itself, so the edit has no caret to draw.
  SetFocus(t->hwnd());
  UpdateWindow(t->hwnd());
  uit::PumpFor(2);
  path = uit::OutputPath("text_input_actual.png");
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), r));
  shot = platform::gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  expectMatchesReference(*shot, "text_input_popup", 24, 60);
  DestroyWindow(t->hwnd());
  std::filesystem::remove(path);
}

}  // namespace
