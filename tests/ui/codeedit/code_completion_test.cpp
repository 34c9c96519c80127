// The completion list: when it opens, what it offers, the list keys, accepting a word as one undo
// step, and a styled formula with the list open compared with its kept reference picture.

#include "code_edit_fixture.h"

#include <filesystem>

#include "platform/gfx/gfx_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/monitors.h"

namespace kestrune_codeedit_test {

namespace {

class CompletionTest : public CodeEditTest {
 protected:
  // The base SetUp creates edit_, so it has to run before the styler is attached.
  void SetUp() override {
    CodeEditTest::SetUp();
    for (const char16_t* w : {u"MA", u"MAX", u"MIN", u"CROSS"}) styler_.addWord(w, 1, true);
    styler_.addWord(u"C", 2, false);
    edit_->styler = &styler_;
  }
  std::vector<std::u16string> shown() {
    if (!edit_->completionVisible()) return {};
    return edit_->completionPopup()->items();
  }
  // The editor gets only the address of this member. TearDown destroys the editor before the
  // fixture's members go, so the pointer stays valid for as long as the editor uses it.
  QKWordListStyler styler_{QKLexicalStyles{3, 4, 5, 6}};
};

using Words = std::vector<std::u16string>;

}  // namespace

// Matching ignores case, but accepting puts in the list's own spelling: "ma" becomes "MAX". The
// typed prefix is replaced as one undo step, so a single Ctrl+Z brings "ma" back.
TEST_F(CompletionTest, TypingOffersMatchingWordsAndTheListKeysChooseOne) {
  uit::TypeText(u"m");
  EXPECT_EQ(shown(), (Words{u"MA", u"MAX", u"MIN"}));
  EXPECT_EQ(edit_->completionPopup()->selectedIndex(), 0);
  EXPECT_EQ(GetFocus(), edit_->hwnd());  // the list never takes the focus
  uit::TypeText(u"a");
  EXPECT_EQ(shown(), (Words{u"MA", u"MAX"}));
  uit::KeyPress(VK_DOWN);
  EXPECT_EQ(edit_->completionPopup()->selectedIndex(), 1);
  EXPECT_EQ(edit_->caret(), (QKTextPos{0, 2}));  // the caret stays
  uit::KeyPress(VK_TAB);
  EXPECT_EQ(text(), u"MAX");
  EXPECT_FALSE(edit_->completionVisible());
  uit::KeyPress('Z', uit::Ctrl);
  EXPECT_EQ(text(), u"ma");

  // A space closes it; Backspace while open asks again.
  setText(u"");
  uit::TypeText(u"ma");
  // Backspace leaves "m", and the wider prefix brings MIN back into the list.
  uit::KeyPress(VK_BACK);
  EXPECT_EQ(shown(), (Words{u"MA", u"MAX", u"MIN"}));
  uit::TypeText(u" ");
  EXPECT_FALSE(edit_->completionVisible());
  uit::TypeText(u"mi");
  uit::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(edit_->completionVisible());
  EXPECT_EQ(text(), u"m mi");
  uit::TypeText(u"n");
  uit::KeyPress(VK_LEFT);  // navigation closes it
  EXPECT_FALSE(edit_->completionVisible());

  // The prefix starts after a non-ASCII character; Enter accepts.
  setText(u"");
  // The prefix is just "cr", so accepting replaces two characters and leaves the one before them
  // alone.
  uit::TypeText(u"中cr");
  EXPECT_EQ(shown(), (Words{u"CROSS"}));
  uit::KeyPress(VK_RETURN);
  EXPECT_EQ(text(), u"中CROSS");
  // No styler, no list.
  edit_->styler = nullptr;
  uit::TypeText(u" m");
  EXPECT_FALSE(edit_->completionVisible());
}

// Ten words share the prefix, two more than the eight rows the list shows, which is what brings up
// its scroll bar.
TEST_F(CompletionTest, LongListsScrollAndADoubleClickAccepts) {
  for (int i = 0; i < 10; ++i) styler_.addWord(u"K" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 1, true);
  uit::TypeText(u"k");
  QKAutoCompleteWnd* list = edit_->completionPopup();
  ASSERT_EQ(shown().size(), 10u);
  EXPECT_EQ(list->visibleRows(), 8);
  EXPECT_TRUE(list->scrollBarShown());
  RECT r;
  GetWindowRect(list->hwnd(), &r);
  // Eight rows of 18 pixels and 2 more make a window 146 pixels high.
  EXPECT_EQ(r.bottom - r.top, 8 * list->rowHeight() + 2);
  EXPECT_EQ(list->rowHeight(), 18);
  // Eight steps from row 0 select row 8. With eight rows visible, the top row has to become 8 - 8
  // + 1 = 1 to keep it in view.
  for (int i = 0; i < 8; ++i) uit::KeyPress(VK_DOWN);
  EXPECT_EQ(list->selectedIndex(), 8);
  EXPECT_EQ(list->topIndex(), 1);
  EXPECT_EQ(list->scrollBar().position(), 1);
  uit::KeyPress(VK_PRIOR);
  EXPECT_EQ(list->selectedIndex(), 0);
  EXPECT_EQ(list->topIndex(), 0);

  // A double click on the third row takes K2.
  POINT row{20, 2 * list->rowHeight() + 5};
  // Synthetic clicks take screen points. Client y is 2 * 18 + 5 = 41, inside the third row.
  ClientToScreen(list->hwnd(), &row);
  uit::DoubleClick(1, row, list->hwnd());
  EXPECT_EQ(text(), u"K2");
  EXPECT_FALSE(edit_->completionVisible());
  EXPECT_EQ(GetFocus(), edit_->hwnd());
}

TEST_F(CompletionTest, NearTheScreenBottomTheListOpensAboveTheLine) {
  MONITORINFOEXW info{};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(frame_->hwnd(), MONITOR_DEFAULTTONEAREST), &info));
  // The frame's top ends up 60 pixels above the bottom of the work area and the editor sits 10
  // further down, so fewer than 50 pixels remain under the line. Three rows need 3 * 18 + 2 = 56.
  SetWindowPos(frame_->hwnd(), nullptr, 100, info.rcWork.bottom - 60, 400, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  uit::TypeText(u"m");
  ASSERT_TRUE(edit_->completionVisible());
  RECT list;
  GetWindowRect(edit_->completionPopup()->hwnd(), &list);
  POINT lineTop = edit_->pointFromPosition({0, 0});
  // GetWindowRect reports screen coordinates, so the line's top is converted before the two are
  // compared.
  ClientToScreen(edit_->hwnd(), &lineTop);
  EXPECT_EQ(list.bottom, lineTop.y);
  EXPECT_LE(list.bottom, info.rcWork.bottom);
}

TEST_F(CompletionTest, AStyledFormulaWithTheListOpenMatchesItsReference) {
  QKWordListStyler formula{QKLexicalStyles{3, 4, 5, 7}};
  for (const char16_t* w : {u"MA", u"MAX", u"MIN", u"CROSS", u"COUNT"}) formula.addWord(w, 1, true);
  formula.addWord(u"C", 2, false);
  formula.addWord(u"DRAWTEXT", 6, true);
  edit_->styler = &formula;
  // The words use styles 1, 2 and 6 and the lexical styles are 3, 4, 5 and 7, so slots 1 to 7 are
  // filled here and styleCount is 8, counting slot 0.
  edit_->styleTable[1] = {0xC00000, kQKNoColour, true};
  edit_->styleTable[2] = {0x800080, kQKNoColour, false};
  edit_->styleTable[3] = {0x008000, kQKNoColour, false};
  edit_->styleTable[4] = {0x606060, kQKNoColour, false};
  edit_->styleTable[5] = {0x0000C0, kQKNoColour, true};
  edit_->styleTable[6] = {0x000000, 0x99FFFF, false};
  edit_->styleTable[7] = {0x2080A0, kQKNoColour, false};
  edit_->styleCount = 8;
  edit_->clearStyleCache();
  setText(u"MA5: MA(C, 5);\nX:=CROSS(MA5,\tC);\n\tDRAWTEXT(X, L, 'buy');\n");
  edit_->moveCaret({3, 0}, false, true);
  // The prefix starts after "=", so "M" alone is matched and COUNT and CROSS stay out.
  uit::TypeText(u"Y:=M");
  ASSERT_EQ(shown(), (Words{u"MA", u"MAX", u"MIN"}));
  uit::KeyPress(VK_DOWN);
  // Lets pending paint messages run, so that the picture shows the moved selection.
  uit::PumpFor(30);
  const std::string path = uit::OutputPath("code_edit_completion.png");
  // The list is a window of its own, so the picture is taken from the desktop, starting at the
  // frame's corner at 100, 100.
  ASSERT_TRUE(SaveDesktopPng(path.c_str(), RECT{100, 100, 430, 290}));
  auto shot = gfx::Image::loadPng(path);
  ASSERT_TRUE(shot.has_value());
  std::filesystem::remove(path);
  expectMatchesReference(*shot, "code_edit_completion", 40, 300);
}

}  // namespace kestrune_codeedit_test
