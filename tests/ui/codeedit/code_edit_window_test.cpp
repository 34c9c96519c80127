// The code editor window: its text and font messages, scroll bars, caret and input-method
// compositions driven through the window layer's test hooks.

#include "code_edit_fixture.h"

#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "ui/docking/theme_manager.h"

namespace kestrune_codeedit_test {

// Storing the text turns each CR LF pair into a single line break, so the eight units passed in
// count as 2 + 1 + 4 = 7. Setting the text reports one change, however many lines it brings.
TEST_F(CodeEditTest, TextMessagesSetAndReadTheDocument) {
  edit_->selectRange({0, 0}, {0, 0});
  int changes = 0;
  edit_->onChange = [&] { ++changes; };
  setText(u"ab\r\ncdef");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit_->document().lineCount(), 2);
  EXPECT_EQ(SendMessage(edit_->hwnd(), WM_GETTEXTLENGTH, 0, 0), 7);
  char16_t buffer[5] = {u'?', u'?', u'?', u'?', u'?'};
  // The size of 5 includes the terminator, so four characters come back. The array starts full of
  // '?', so the comparison below holds only if a terminator was written behind them. A size of 0
  // leaves no room even for that and returns 0.
  EXPECT_EQ(SendMessage(edit_->hwnd(), WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_EQ(std::u16string(buffer), u"ab\nc");
  EXPECT_EQ(SendMessage(edit_->hwnd(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(SendMessage(edit_->hwnd(), WM_GETDLGCODE, 0, 0), 135);

  // Offsets count a line break as one; a negative one selects all.
  edit_->selectToOffset(4);
  // The first line takes offsets 0 and 1 and its break takes 2, so 'c' sits at offset 3 and offset
  // 4 is column 1 of the second line.
  EXPECT_EQ(edit_->caret(), (QKTextPos{1, 1}));
  edit_->selectToOffset(-1);
  EXPECT_EQ(edit_->selection(), (QKSelection{{0, 0}, {1, 4}}));

  // An edit past the line limit changes nothing.
  edit_->setMaxLineLength(6);
  edit_->selectRange({1, 4}, {1, 4});
  // Typed characters arrive one by one: "cdef" has room for two more under the limit of 6, so x
  // and y go in and z is refused. The replacement below is judged as a whole, and as 6 + 4 exceeds
  // the limit none of it is inserted.
  uit::TypeText(u"xyz");
  EXPECT_EQ(text(), u"ab\ncdefxy");
  EXPECT_FALSE(edit_->replaceSelection(u"long"));
  EXPECT_EQ(text(), u"ab\ncdefxy");
}

TEST_F(CodeEditTest, ScrollBarsFollowTheContent) {
  setText(u"x");
  EXPECT_FALSE(IsWindowVisible(edit_->verticalBar().hwnd()));
  EXPECT_FALSE(IsWindowVisible(edit_->horizontalBar().hwnd()));
  EXPECT_EQ(edit_->verticalBar().maximum(), 0);

  // Wider than the view but short: only the horizontal bar.
  setText(std::u16string(80, u'w'));
  EXPECT_TRUE(IsWindowVisible(edit_->horizontalBar().hwnd()));
  EXPECT_FALSE(IsWindowVisible(edit_->verticalBar().hwnd()));
  RECT client;
  GetClientRect(edit_->hwnd(), &client);
  // The horizontal bar takes its 16 pixels from the bottom of the text view, so text is not laid
  // out beneath it.
  EXPECT_EQ(edit_->textView().bottom, client.bottom - 16);

  // Tall: the vertical bar, whose moves scroll the text.
  std::u16string many;
  // Forty line breaks make 41 lines, the last one empty. The bar's maximum is therefore 40, the
  // index of the last line, and its page is the number of lines that fit.
  for (int i = 0; i < 40; ++i) many += u"line\n";
  setText(many);
  EXPECT_TRUE(IsWindowVisible(edit_->verticalBar().hwnd()));
  EXPECT_EQ(edit_->verticalBar().maximum(), 40);
  EXPECT_EQ(edit_->verticalBar().page(), edit_->visibleLineCount());
  edit_->verticalBar().scrollTo(5);
  EXPECT_EQ(edit_->firstVisibleLine(), 5);
  // The caret brought into view scrolls back.
  edit_->moveCaret({40, 0}, false, true);
  EXPECT_EQ(edit_->firstVisibleLine(), 41 - edit_->visibleLineCount());
  EXPECT_EQ(edit_->verticalBar().position(), edit_->firstVisibleLine());
}

TEST_F(CodeEditTest, FontsComeFromTheOwnerOrTheTheme) {
  EXPECT_EQ(edit_->font(), font_);
  const int monoWidth = edit_->charWidth();
  EXPECT_GT(monoWidth, 0);
  // A null font gives up the owner's font and returns to the one of the theme.
  SendMessage(edit_->hwnd(), WM_SETFONT, 0, 1);  // back to the theme font
  EXPECT_EQ(edit_->font(), ui::docking::getThemeFont(edit_->hwnd()));
  EXPECT_EQ(SendMessage(edit_->hwnd(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(edit_->font().get()));
  const gfx::HFONT mine = editorFont();
  // WM_SETFONT takes the address of the font handle object in wParam, while WM_GETFONT above
  // returns the raw pointer held inside it. The two values are not interchangeable.
  SendMessage(edit_->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(&mine), 1);
  EXPECT_EQ(edit_->font(), mine);
  // The caret follows the font's line height.
  setText(u"a\nb");
  edit_->moveCaret({1, 1}, false, true);
  POINT caret;
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(caret.y, edit_->pointFromPosition({1, 1}).y);
  EXPECT_EQ(caret.x, edit_->pointFromPosition({1, 1}).x);
}

TEST_F(CodeEditTest, OnAScreenOfAnotherDpiTheFontAndLengthsScale) {
  // The long line brings up the horizontal bar, whose scaled height is measured below.
  setText(std::u16string(80, u'w'));
  ASSERT_TRUE(SetWindowPos(frame_->hwnd(), nullptr, 1400, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  // The new DPI takes effect while messages are handled, so the test pumps until the window
  // reports it before reading the font and the lengths.
  ASSERT_TRUE(uit::PumpUntil([&] { return GetDpiForWindow(edit_->hwnd()) == 144u; }));
  gfx::LOGFONTW lf;
  ASSERT_TRUE(gfx::GetObjectLogFont(edit_->font(), &lf));
  // The factor is 144 / 96 = 1.5, and -13 * 1.5 = -19.5 becomes -20. The bar grows by the same
  // factor from 16 to 24.
  EXPECT_EQ(lf.lfHeight, -20);  // -13 at 96 DPI, rounded away from zero
  RECT client;
  GetClientRect(edit_->hwnd(), &client);
  EXPECT_EQ(edit_->textView().bottom, client.bottom - 24);  // the bar is 16 px at 96 DPI
  EXPECT_EQ(edit_->textArea().left, edit_->textView().left + 6);
  SetWindowPos(frame_->hwnd(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(uit::PumpUntil([&] { return GetDpiForWindow(edit_->hwnd()) == 96u; }));
  ASSERT_TRUE(gfx::GetObjectLogFont(edit_->font(), &lf));
  EXPECT_EQ(lf.lfHeight, -13);
}

TEST_F(CodeEditTest, AThemeChangeRecreatesTheThemeFont) {
  // Drops the font set by the fixture, because only an editor using the theme font follows a theme
  // change.
  SendMessage(edit_->hwnd(), WM_SETFONT, 0, 0);
  ui::docking::QKThemeManager& themes = ui::docking::QKThemeManager::instance();
  const std::u16string name = themes.currentThemeName();
  const ui::docking::ThemePalette saved = themes.current();
  ui::docking::ThemePalette bigger = saved;
  bigger.gdiFontSize = saved.gdiFontSize + 4;
  themes.registerTheme(name.c_str(), bigger);
  // The result is kept and checked only after the saved palette is back. The theme manager is a
  // shared instance, and an assertion failing here would leave the larger font to later tests.
  const bool followed = uit::PumpUntil([&] { return edit_->font() == ui::docking::getThemeFont(edit_->hwnd()); });
  const int height = edit_->lineHeight();
  themes.registerTheme(name.c_str(), saved);
  ASSERT_TRUE(uit::PumpUntil([&] { return edit_->font() == ui::docking::getThemeFont(edit_->hwnd()); }));
  EXPECT_TRUE(followed);
  EXPECT_GT(height, edit_->lineHeight());
}

TEST_F(CodeEditTest, InputMethodCompositionsShowInlineAndCommitAsOneStep) {
  setText(u"ab");
  edit_->selectRange({0, 0}, {0, 1});
  // The second text is the one still being composed, the third the one being committed. Starting a
  // composition over a selection deletes the selection first.
  uit::ImeCompose(edit_->hwnd(), u"zh", u"");
  EXPECT_TRUE(edit_->composing());
  EXPECT_EQ(edit_->compositionString(), u"zh");
  EXPECT_EQ(text(), u"b");  // the selection went at the start
  POINT caret;
  ASSERT_TRUE(GetCaretPos(&caret));
  gfx::SIZE size{};
  edit_->layout().measuringDC().GetTextExtentPoint32W(u"zh", 2, &size);
  // The caret stands behind the composed text, although that text is not part of the document yet:
  // the x of column 0 plus the width of "zh".
  EXPECT_EQ(caret.x, edit_->pointFromPosition({0, 0}).x + size.cx);
  gfx::LOGFONTW imeFont;
  ASSERT_TRUE(ImmGetCompositionFont(edit_->hwnd(), &imeFont));
  EXPECT_EQ(std::u16string(imeFont.lfFaceName), u"Consolas");
  EXPECT_EQ(imeFont.lfHeight, -13);

  uit::ImeCompose(edit_->hwnd(), u"", u"中文");
  EXPECT_FALSE(edit_->composing());
  EXPECT_EQ(text(), u"中文b");
  EXPECT_EQ(edit_->caret(), (QKTextPos{0, 2}));
  uit::KeyPress('Z', uit::Ctrl);
  // A single undo takes back both committed characters but not the 'a' removed when the
  // composition began, so the result is "b" and not "ab".
  EXPECT_EQ(text(), u"b");

  // Losing the focus cancels a composition; a read-only editor takes none.
  uit::ImeCompose(edit_->hwnd(), u"x", u"");
  ASSERT_TRUE(edit_->composing());
  SetFocus(frame_->hwnd());
  EXPECT_FALSE(edit_->composing());
  SetFocus(edit_->hwnd());
  edit_->readOnly = true;
  uit::ImeCompose(edit_->hwnd(), u"y", u"yes");
  EXPECT_FALSE(edit_->composing());
  EXPECT_EQ(text(), u"b");
  // The focus leaves and returns with readOnly already set, so the caret state is checked after a
  // fresh focus gain.
  SetFocus(frame_->hwnd());
  SetFocus(edit_->hwnd());
  EXPECT_FALSE(IsCaretShown());
}

}  // namespace kestrune_codeedit_test
