// The code editor's keys, typing, indenting, mouse selection, clipboard commands, wheel and context
// menu, driven through the window layer's synthetic input.

#include "code_edit_fixture.h"

#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/messages.h"

namespace kestrune_codeedit_test {

namespace {

// One step of a key case: a key with its modifiers, or (vk 0) text typed as characters.
struct Step {
  // A vk of 0 sends typed as characters; otherwise the key is pressed with mods and typed is
  // ignored.
  int vk;
  unsigned mods = uit::None;
  std::u16string_view typed = {};
};

// The selections hold anchor first, then caret, so the direction of a selection is compared as
// well.
struct KeyCase {
  const char* name;
  std::u16string_view text;
  QKSelection start;
  std::vector<Step> steps;
  std::u16string_view expected;
  QKSelection selection;
};

}  // namespace

// All cases run in the same editor, so each begins by setting its text and selection, which keeps
// the previous case from showing through.
TEST_F(CodeEditTest, KeysTypeMoveEraseAndIndentAsAnEditorDoes) {
  const KeyCase cases[] = {
      {"typing", u"", {}, {{0, uit::None, u"ab c"}}, u"ab c", {{0, 4}, {0, 4}}},
      {"home goes to the first non-blank", u"  x", {{0, 3}, {0, 3}}, {{VK_HOME}}, u"  x", {{0, 2}, {0, 2}}},
      {"home again goes to column 0", u"  x", {{0, 3}, {0, 3}}, {{VK_HOME}, {VK_HOME}}, u"  x", {{0, 0}, {0, 0}}},
      {"and back", u"  x", {{0, 3}, {0, 3}}, {{VK_HOME}, {VK_HOME}, {VK_HOME}}, u"  x", {{0, 2}, {0, 2}}},
      {"left from column 0", u"a\nb\nccc\nd", {{3, 0}, {3, 0}}, {{VK_LEFT}}, u"a\nb\nccc\nd", {{2, 3}, {2, 3}}},
      {"right at the very end", u"a\nb", {{1, 1}, {1, 1}}, {{VK_RIGHT}}, u"a\nb", {{1, 1}, {1, 1}}},
      {"left over a surrogate pair", u"a\U0001F600b", {{0, 3}, {0, 3}}, {{VK_LEFT}}, u"a\U0001F600b", {{0, 1}, {0, 1}}},
      {"left collapses a selection", u"abc", {{0, 1}, {0, 3}}, {{VK_LEFT}}, u"abc", {{0, 1}, {0, 1}}},
      {"shift+right extends", u"abc", {{0, 1}, {0, 1}}, {{VK_RIGHT, uit::Shift}}, u"abc", {{0, 1}, {0, 2}}},
      {"ctrl+right by words", u"foo(bar)", {}, {{VK_RIGHT, uit::Ctrl}}, u"foo(bar)", {{0, 3}, {0, 3}}},
      {"ctrl+right three times", u"foo(bar)", {}, {{VK_RIGHT, uit::Ctrl}, {VK_RIGHT, uit::Ctrl}, {VK_RIGHT, uit::Ctrl}},
       u"foo(bar)", {{0, 7}, {0, 7}}},
      {"ctrl+left over blanks and a word", u"foo  bar", {{0, 8}, {0, 8}}, {{VK_LEFT, uit::Ctrl}, {VK_LEFT, uit::Ctrl}},
       u"foo  bar", {{0, 0}, {0, 0}}},
      {"shift+end, ctrl+end", u"abc\ndef", {{0, 1}, {0, 1}}, {{VK_END, uit::Shift}, {VK_END, uit::Ctrl | uit::Shift}},
       u"abc\ndef", {{0, 1}, {1, 3}}},
      {"select all", u"abc\ndef", {}, {{'A', uit::Ctrl}}, u"abc\ndef", {{0, 0}, {1, 3}}},
      {"down keeps the preferred column", u"abcdef\nab\nabcdef", {{0, 5}, {0, 5}}, {{VK_DOWN}, {VK_DOWN}},
       u"abcdef\nab\nabcdef", {{2, 5}, {2, 5}}},
      {"up on the first line", u"abc", {{0, 2}, {0, 2}}, {{VK_UP}}, u"abc", {{0, 0}, {0, 0}}},
      {"backspace", u"abc", {{0, 3}, {0, 3}}, {{VK_BACK}}, u"ab", {{0, 2}, {0, 2}}},
      {"backspace joins lines", u"ab\ncd", {{1, 0}, {1, 0}}, {{VK_BACK}}, u"abcd", {{0, 2}, {0, 2}}},
      {"ctrl+backspace erases a word", u"foo bar", {{0, 7}, {0, 7}}, {{VK_BACK, uit::Ctrl}}, u"foo ", {{0, 4}, {0, 4}}},
      {"delete", u"ab", {}, {{VK_DELETE}}, u"b", {}},
      {"ctrl+delete erases to the next word", u"foo bar", {}, {{VK_DELETE, uit::Ctrl}}, u"bar", {}},
      {"typing replaces the selection", u"abc", {{0, 0}, {0, 2}}, {{0, uit::None, u"x"}}, u"xc", {{0, 1}, {0, 1}}},
      {"enter keeps the indentation", u"  ab", {{0, 3}, {0, 3}}, {{VK_RETURN}}, u"  a\n  b", {{1, 2}, {1, 2}}},
      {"enter inside the blanks copies only those before the caret", u"    x", {{0, 2}, {0, 2}}, {{VK_RETURN}},
       u"  \n    x", {{1, 2}, {1, 2}}},
      {"tab on one line", u"ab", {{0, 1}, {0, 1}}, {{VK_TAB}}, u"a\tb", {{0, 2}, {0, 2}}},
      {"tab indents the lines a selection covers", u"a\nbcd\nefg\nh", {{1, 2}, {3, 0}}, {{VK_TAB}},
       u"a\n\tbcd\n\tefg\nh", {{1, 0}, {2, 4}}},
      {"shift+tab removes four of six spaces", u"      x", {{0, 7}, {0, 7}}, {{VK_TAB, uit::Shift}}, u"  x",
       {{0, 0}, {0, 3}}},
      {"shift+tab removes a tab and leaves plain lines", u"\ta\nb", {{0, 1}, {1, 1}}, {{VK_TAB, uit::Shift}}, u"a\nb",
       {{0, 0}, {1, 1}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    setText(c.text);
    // The anchor goes first; swapping the two would reverse what Shift and the arrow keys extend.
    edit_->selectRange(c.start.anchor, c.start.caret);
    for (const Step& s : c.steps) {
      if (s.vk == 0) uit::TypeText(s.typed);
      else uit::KeyPress(s.vk, s.mods);
    }
    EXPECT_EQ(text(), c.expected);
    EXPECT_EQ(edit_->selection(), c.selection);
  }
}

TEST_F(CodeEditTest, IndentingIsOneUndoAndReadOnlyIgnoresEdits) {
  setText(u"a\nbcd\nefg\nh");
  edit_->selectRange({1, 2}, {3, 0});
  uit::KeyPress(VK_TAB);
  ASSERT_EQ(text(), u"a\n\tbcd\n\tefg\nh");
  // Two lines were indented, yet one undo takes both tabs away and restores the selection as it
  // was before Tab, not the widened one.
  uit::KeyPress('Z', uit::Ctrl);
  EXPECT_EQ(text(), u"a\nbcd\nefg\nh");
  EXPECT_EQ(edit_->selection(), (QKSelection{{1, 2}, {3, 0}}));
  uit::KeyPress('Y', uit::Ctrl);
  EXPECT_EQ(text(), u"a\n\tbcd\n\tefg\nh");

  // Typed characters merge into one step.
  setText(u"");
  uit::TypeText(u"abc");
  uit::KeyPress('Z', uit::Ctrl);
  EXPECT_EQ(text(), u"");

  // The flag stops the user's edits, not the owner's: setting the window text still works, and the
  // keys after it change nothing.
  edit_->readOnly = true;
  setText(u"fixed");
  uit::TypeText(u"x");
  uit::KeyPress(VK_BACK);
  uit::KeyPress(VK_RETURN);
  uit::KeyPress('V', uit::Ctrl);
  EXPECT_EQ(text(), u"fixed");
  uit::KeyPress(VK_END);  // movement still works
  EXPECT_EQ(edit_->caret(), (QKTextPos{0, 5}));
}

// The parts build on each other: Shift+click extends from the anchor the drag left, and the single
// click after the double click counts as the third.
TEST_F(CodeEditTest, MouseSelectsByDragWordsAndLinesAndScrollsOutsideTheView) {
  setText(u"alpha beta\ngamma delta\nlast line");
  uit::MouseMove(screenAt({0, 2}));
  uit::MouseDown(1, screenAt({0, 2}));
  // The capture keeps mouse moves coming to the editor when the pointer leaves it; letting go of
  // the button has to release it.
  EXPECT_EQ(GetCapture(), edit_->hwnd());
  uit::MouseMove(screenAt({1, 3}));
  uit::MouseUp(1, screenAt({1, 3}));
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 2}, {1, 3}}));
  EXPECT_EQ(GetCapture(), nullptr);

  uit::Click(1, screenAt({2, 4}), nullptr, uit::Shift);  // extends from the anchor
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 2}, {2, 4}}));

  // Column 7 lies inside "beta", which spans columns 6 to 10.
  uit::DoubleClick(1, screenAt({0, 7}));
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 6}, {0, 10}}));
  uit::Click(1, screenAt({0, 7}));  // the third click takes the whole line and its break
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 0}, {1, 0}}));

  // A click inside a surrogate pair lands before it.
  setText(u"a\U0001F600b");
  POINT inside = screenAt({0, 1});
  // The pair fills columns 1 and 2 and column 3 follows it. One pixel short of its middle is
  // nearer to the left edge, so the caret goes to column 1, never to 2 between the halves.
  inside.x += (edit_->layout().xOfColumn(0, 3) - edit_->layout().xOfColumn(0, 1)) / 2 - 1;
  uit::Click(1, inside);
  EXPECT_EQ(edit_->caret(), (QKTextPos{0, 1}));

  // Dragging below the view scrolls it on every tick of the selection timer.
  std::u16string many;
  for (int i = 0; i < 60; ++i) many += u"line\n";
  setText(many);
  uit::MouseDown(1, screenAt({1, 0}));
  RECT view = edit_->textView();
  POINT below{view.left + 20, view.bottom + 5};
  ClientToScreen(edit_->hwnd(), &below);
  uit::MouseMove(below);
  const int moved = edit_->firstVisibleLine();
  // Sends the timer message by hand, so that a scroll step happens without waiting for the real
  // timer.
  SendMessage(edit_->hwnd(), WM_TIMER, QKCodeEdit::kSelectionScrollTimer, 0);
  const int once = edit_->firstVisibleLine();
  SendMessage(edit_->hwnd(), WM_TIMER, QKCodeEdit::kSelectionScrollTimer, 0);
  EXPECT_GT(once, moved);
  EXPECT_GT(edit_->firstVisibleLine(), once);
  EXPECT_EQ(edit_->anchor(), (QKTextPos{1, 0}));
  // While the pointer is below the view the caret follows the last visible line, so the selection
  // grows with each tick as the anchor stays put.
  EXPECT_EQ(edit_->caret().line, edit_->firstVisibleLine() + edit_->visibleLineCount() - 1);
  uit::MouseUp(1, below);
  const int first = edit_->firstVisibleLine();
  // A tick that arrives after the button is up must not scroll any more.
  SendMessage(edit_->hwnd(), WM_TIMER, QKCodeEdit::kSelectionScrollTimer, 0);
  EXPECT_EQ(edit_->firstVisibleLine(), first);
}

// A notch is 120 units and scrolls three lines. The -60 alone moves nothing, and with the
// following -120 it makes a notch and a half, yet the view has moved by one notch.
TEST_F(CodeEditTest, WheelScrollsWholeNotchesOnly) {
  std::u16string many;
  for (int i = 0; i < 60; ++i) many += u"row\n";
  setText(many);
  const POINT at = screenAt({1, 0});
  uit::Wheel(-60, at);
  EXPECT_EQ(edit_->firstVisibleLine(), 0);
  uit::Wheel(-120, at);
  EXPECT_EQ(edit_->firstVisibleLine(), 3);
  uit::Wheel(240, at);
  EXPECT_EQ(edit_->firstVisibleLine(), 0);
  uit::KeyPress(VK_DOWN, uit::Ctrl);  // scrolls, the caret stays
  EXPECT_EQ(edit_->firstVisibleLine(), 1);
  EXPECT_EQ(edit_->caret(), (QKTextPos{0, 0}));
  uit::KeyPress(VK_NEXT);
  EXPECT_EQ(edit_->caret().line, edit_->visibleLineCount());
}

TEST_F(CodeEditTest, ClipboardCopyCutAndPaste) {
  setText(u"one two");
  edit_->selectRange({0, 0}, {0, 3});
  uit::KeyPress('C', uit::Ctrl);
  EXPECT_EQ(clipboard(), u"one");
  uit::KeyPress('X', uit::Ctrl);
  EXPECT_EQ(text(), u" two");
  // The cut left the caret at the start, so End moves it behind " two" before pasting.
  uit::KeyPress(VK_END);
  uit::KeyPress('V', uit::Ctrl);
  EXPECT_EQ(text(), u" twoone");

  // Pasted line breaks of every kind arrive as line breaks; copies go out as CR LF.
  ASSERT_TRUE(setClipboardText(edit_->hwnd(), u"a\r\nb\rc"));
  uit::KeyPress(VK_INSERT, uit::Shift);
  EXPECT_EQ(text(), u" twoonea\nb\nc");
  // The range takes "nea", the break and "b". The document stores LF alone, and the copy turns it
  // into CR LF.
  edit_->selectRange({0, 5}, {1, 1});
  uit::KeyPress(VK_INSERT, uit::Ctrl);
  EXPECT_EQ(clipboard(), u"nea\r\nb");

  // Nothing selected: the caret's whole line.
  setText(u"hello");
  // With nothing selected the line is copied with a CR LF even though this text has no break. The
  // document keeps one empty line, as it cannot have none.
  EXPECT_TRUE(edit_->cut());
  EXPECT_EQ(clipboard(), u"hello\r\n");
  EXPECT_EQ(text(), u"");
  EXPECT_EQ(edit_->document().lineCount(), 1);
  EXPECT_FALSE(edit_->cut());  // an empty single line: nothing happens
  // A cut that does nothing must leave the clipboard's earlier content in place.
  EXPECT_EQ(clipboard(), u"hello\r\n");
  setText(u"first\nsecond");
  edit_->selectRange({1, 2}, {1, 2});
  uit::KeyPress(VK_DELETE, uit::Shift);
  // The last line has no break after it, so the cut removes the one before it; otherwise an empty
  // second line would stay behind.
  EXPECT_EQ(text(), u"first");
  EXPECT_EQ(clipboard(), u"second\r\n");
  setText(u"x");
  EXPECT_TRUE(edit_->copy());
  EXPECT_EQ(clipboard(), u"x\r\n");
  // A paste that would pass the line limit changes nothing.
  edit_->setMaxLineLength(5);
  ASSERT_TRUE(setClipboardText(edit_->hwnd(), u"too long"));
  // Eight more characters would pass the limit of 5, so the whole paste is refused rather than
  // shortened.
  EXPECT_FALSE(edit_->paste());
  EXPECT_EQ(text(), u"x");
}

TEST_F(CodeEditTest, AnOwnersDirectUndoLeavesTheSelectionOnExistingLines) {
  setText(u"");
  uit::TypeText(u"a");
  uit::KeyPress(VK_RETURN);
  uit::TypeText(u"b");
  uit::KeyPress(VK_RETURN);
  ASSERT_EQ(edit_->caret(), (QKTextPos{2, 0}));
  QKSelection sel;
  ASSERT_TRUE(edit_->document().undo(&sel));  // as a formula pane does, before it sets the selection
  EXPECT_EQ(edit_->caret(), (QKTextPos{1, 0}));  // line 2 is gone
  uit::KeyPress(VK_END);
  uit::KeyPress(VK_HOME);
  uit::TypeText(u"c");
  EXPECT_EQ(text(), u"a\ncb");
  edit_->setSelection(sel);
}

TEST_F(CodeEditTest, ABusyClipboardLosesNothing) {
  setText(u"keep this");
  edit_->selectRange({0, 0}, {0, 4});
  // While another window has the clipboard open, the editor cannot open it, so all three commands
  // have to report failure.
  ASSERT_TRUE(OpenClipboard(frame_->hwnd()));  // someone else holds it
  EXPECT_FALSE(edit_->cut());
  EXPECT_FALSE(edit_->copy());
  EXPECT_FALSE(edit_->paste());
  CloseClipboard();
  // A cut has to erase only after the copy has succeeded, or the text would be gone from both
  // places.
  EXPECT_EQ(text(), u"keep this");
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 0}, {0, 4}}));
  // Once free again the cut goes through.
  EXPECT_TRUE(edit_->cut());
  EXPECT_EQ(text(), u" this");
  EXPECT_EQ(clipboard(), u"keep");
}

TEST_F(CodeEditTest, ContextMenuGreysWhatCannotRunAndRunsTheChoice) {
  setText(u"abc def");
  std::vector<MenuItemInfo> seen;
  UINT choice = QKCodeEdit::kMenuSelectAll;
  // The responder takes the user's place: it gets the menu about to be shown, notes its entries
  // and returns the id of the command to run. It holds choice by reference, so assigning choice
  // before a click picks the next command.
  SetMenuTestResponder([&](HMENU m) {
    seen.clear();
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      MenuItemInfo info;
      GetMenuItem(m, i, &info);
      seen.push_back(info);
    }
    return choice;
  });
  // Nothing is selected and setText left no history, so undo and cut are greyed. The returned id
  // then runs, which is why the whole text is selected afterwards.
  uit::Click(2, screenAt({0, 5}));
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].text, u"撤销(&U)\tCtrl+Z");
  EXPECT_TRUE(seen[0].flags & MF_GRAYED);   // nothing to undo
  EXPECT_TRUE(seen[3].flags & MF_GRAYED);   // nothing selected: no cut
  EXPECT_FALSE(seen[5].flags & MF_GRAYED);  // paste
  EXPECT_FALSE(seen[7].flags & MF_GRAYED);  // select all
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 0}, {0, 7}}));

  // A right click inside the selection keeps it; cut then runs on it.
  choice = QKCodeEdit::kMenuCut;
  uit::Click(2, screenAt({0, 3}));
  // Had the click moved the caret, the selection would be gone and cut greyed.
  EXPECT_FALSE(seen[3].flags & MF_GRAYED);
  EXPECT_EQ(text(), u"");
  choice = QKCodeEdit::kMenuUndo;
  uit::Click(2, screenAt({0, 0}));
  EXPECT_FALSE(seen[0].flags & MF_GRAYED);
  EXPECT_EQ(text(), u"abc def");
  // The lambda refers to locals of this test, so it has to be removed before they go out of scope.
  SetMenuTestResponder(nullptr);
}

}  // namespace kestrune_codeedit_test
