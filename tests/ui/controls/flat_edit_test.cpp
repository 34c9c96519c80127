// The flat edit: typed text reaches the box and its change callback, the cue text shows only while
// the box is empty, the frame follows the focus, the frame's margins narrow the text area, and the
// clear button (shown with text, hot under the pointer, clearing on a click, inert while disabled).

#include "ui_fixture.h"

#include <memory>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/paint.h"
#include "ui/controls/flat_edit.h"
#include "ui/docking/theme_manager.h"

namespace {

using namespace kestrune_ui_test;
using namespace ui::controls;

// Runs real edit windows inside a recording parent and reads back their text, font, frame colour
// and client area. Typed keys and pointer events pass through the message queue, so their effects
// are awaited with a pump, while sent messages and direct window calls are checked as soon as they
// return. The fixture owns the edits it makes and frees them before the base teardown. Expected
// pixel numbers come from the default 200 by 24 box.
class FlatEditTest : public UiTest {
protected:
    // Asks for a border and a client edge on purpose, so that the frame test can see both removed.
    // Creation is checked with EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    QKFlatEdit& edit(Recorder& parent, RECT r = RECT{10, 10, 210, 34}) {
        auto* e = new QKFlatEdit;
        // Ownership passes to the fixture before the window is created, so a failed creation still
        // leaves the object owned.
        edits_.emplace_back(e);
        EXPECT_TRUE(e->create(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, WS_EX_CLIENTEDGE, r,
                              parent.hwnd(), 77));
        return *e;
    }
    void TearDown() override {
        // Left to the member's destructor, the edits would outlive UiTest::TearDown, since the
        // fixture object is destroyed after it.
        edits_.clear();
        UiTest::TearDown();
    }
    // Holds pointers, so a reference returned by edit() stays valid when a later call makes the
    // vector grow.
    std::vector<std::unique_ptr<QKFlatEdit>> edits_;
};

TEST_F(FlatEditTest, TypingReachesTheTextAndTheCallback) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& e = edit(frame);
    std::vector<std::u16string> changes;
    e.onChange = [&](const std::u16string& t) { changes.push_back(t); };
    SetFocus(e.hwnd());
    uit::TypeText(u"IF2");
    ASSERT_TRUE(uit::PumpUntil([&] { return GetWindowText(e.hwnd()) == u"IF2"; }));
    ASSERT_FALSE(changes.empty());
    // Just the latest report is compared, because typing three characters may report the text
    // after each of them.
    EXPECT_EQ(changes.back(), u"IF2");
    uit::KeyPress(VK_BACK);
    ASSERT_TRUE(uit::PumpUntil([&] { return GetWindowText(e.hwnd()) == u"IF"; }));
    EXPECT_EQ(changes.back(), u"IF");
    SetWindowTextW(e.hwnd(), u"");
    // Setting the text reports before the call returns, so no pump is needed here, unlike after
    // the keys.
    EXPECT_EQ(changes.back(), u"");
    // The parent still hears of every change.
    const Seen* cmd = frame.last(WM_COMMAND);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(HIWORD(cmd->wParam), EN_CHANGE);
}

TEST_F(FlatEditTest, TakesItsParentsFontElseTheThemes) {
    auto& plain = top(RECT{0, 0, 400, 200});
    auto& withFont = top(RECT{0, 220, 400, 420});
    // WM_SETFONT is given the address of this object, not a copy of the font. Being static, it
    // stays valid for as long as a window might still use that address.
    static const platform::gfx::HFONT parentFont = ui::docking::getCachedFont(u"WenQuanYi Micro Hei", 19, true);
    // The parent must have its font before the edit is created, because the edit picks its font up
    // at creation.
    SendMessage(withFont.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(&parentFont), 0);
    auto fontOf = [](const QKFlatEdit& e) {
        const auto* f = reinterpret_cast<const platform::gfx::HFONT*>(SendMessage(e.hwnd(), WM_GETFONT, 0, 0));
        // A null answer becomes an empty font, so the comparison fails instead of a null pointer
        // being read.
        return f != nullptr ? *f : platform::gfx::HFONT{};
    };
    QKFlatEdit& inherits = edit(withFont);
    EXPECT_EQ(fontOf(inherits), parentFont);
    EXPECT_TRUE(inherits.ownsFont);
    QKFlatEdit& themed = edit(plain);
    EXPECT_EQ(fontOf(themed), ui::docking::getThemeFont(themed.hwnd()));
    // A DPI change picks the parent's font again.
    SendMessage(inherits.hwnd(), WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(fontOf(inherits), parentFont);
}

TEST_F(FlatEditTest, CueTextShowsOnlyWhileEmpty) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& e = edit(frame);
    EXPECT_FALSE(e.cueShown());  // no cue text yet
    e.setCueText(u"搜索合约");
    EXPECT_TRUE(e.cueShown());
    char16_t buf[32] = {};
    // Asks the window itself for its cue, so the text is proved to have reached the edit and not
    // just the wrapper's own state. The last argument is the buffer's size in characters.
    ASSERT_TRUE(SendMessage(e.hwnd(), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buf), 32));
    EXPECT_EQ(std::u16string(buf), u"搜索合约");
    SetFocus(e.hwnd());
    uit::TypeText(u"a");
    ASSERT_TRUE(uit::PumpUntil([&] { return GetWindowTextLengthW(e.hwnd()) == 1; }));
    EXPECT_FALSE(e.cueShown());
    uit::KeyPress(VK_BACK);
    ASSERT_TRUE(uit::PumpUntil([&] { return GetWindowTextLengthW(e.hwnd()) == 0; }));
    EXPECT_TRUE(e.cueShown());

    // A cue set before the window exists reaches the edit at creation.
    auto* early = new QKFlatEdit;
    edits_.emplace_back(early);
    early->setCueText(u"名称");
    ASSERT_TRUE(early->create(WS_VISIBLE, 0, RECT{10, 50, 210, 74}, frame.hwnd(), 78));
    // The buffer still holds the first cue, and the second one differs from it, so an edit that
    // wrote nothing would fail the comparison below.
    ASSERT_TRUE(SendMessage(early->hwnd(), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buf), 32));
    EXPECT_EQ(std::u16string(buf), u"名称");
    EXPECT_TRUE(early->cueShown());
}

TEST_F(FlatEditTest, FrameColourFollowsTheFocus) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& a = edit(frame);
    QKFlatEdit& b = edit(frame, RECT{10, 50, 210, 74});
    const auto& palette = ui::docking::QKThemeManager::instance().current();
    // With equal colours the checks below could not tell a focused frame from an unfocused one.
    ASSERT_NE(palette.editBorder, palette.focusHighlight);
    EXPECT_EQ(a.frameColour(), palette.editBorder);
    SetFocus(a.hwnd());
    EXPECT_TRUE(a.focused);
    EXPECT_EQ(a.frameColour(), palette.focusHighlight);
    EXPECT_EQ(b.frameColour(), palette.editBorder);
    // Focusing b has to undo a's highlight as well as set its own, which is why both frames are
    // compared after each move.
    SetFocus(b.hwnd());
    EXPECT_FALSE(a.focused);
    EXPECT_EQ(a.frameColour(), palette.editBorder);
    EXPECT_EQ(b.frameColour(), palette.focusHighlight);
    // A click into the text moves the focus through the editor itself.
    RECT ar;
    GetWindowRect(a.hwnd(), &ar);
    // Twelve pixels down is the middle of the 24-pixel box. The injected click arrives through the
    // queue, hence the wait for the flag.
    uit::Click(1, POINT{ar.left + 20, ar.top + 12});
    ASSERT_TRUE(uit::PumpUntil([&] { return a.focused; }));
    EXPECT_EQ(a.frameColour(), palette.focusHighlight);
    EXPECT_EQ(b.frameColour(), palette.editBorder);
}

TEST_F(FlatEditTest, OwnFrameReplacesTheBorderAndNarrowsTheText) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& e = edit(frame);
    EXPECT_EQ(GetWindowLongStyle(e.hwnd()) & WS_BORDER, 0u);
    EXPECT_EQ(GetWindowLongExStyle(e.hwnd()) & WS_EX_CLIENTEDGE, 0u);
    RECT c;
    GetClientRect(e.hwnd(), &c);
    // Each side gives up 3 pixels of margin and 1 of frame, so 200 becomes 192; top and bottom
    // give up the frame alone, so 24 becomes 22.
    EXPECT_EQ(c.right, 200 - 2 * (3 + 1));
    EXPECT_EQ(c.bottom, 24 - 2);
    // Channels are averaged separately and halves are cut off: (255 + 0) / 2 gives 127 and (255 +
    // 1) / 2 gives 128.
    EXPECT_EQ(averageColour(RGB(255, 255, 255), RGB(0, 0, 1)), RGB(127, 127, 128));
    EXPECT_TRUE(e.ownsFont);
}

TEST_F(FlatEditTest, ClearButtonShowsWithTextAndClearsOnAClick) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& e = edit(frame);
    std::vector<std::u16string> changes;
    e.onChange = [&](const std::u16string& t) { changes.push_back(t); };
    e.enableClearButton(true);
    EXPECT_FALSE(e.clearButtonVisible);  // empty: no button
    RECT c;
    GetClientRect(e.hwnd(), &c);
    EXPECT_EQ(c.right, 200 - 2 * (3 + 1));
    SetFocus(e.hwnd());
    uit::TypeText(u"a");
    ASSERT_TRUE(uit::PumpUntil([&] { return e.clearButtonVisible; }));
    GetClientRect(e.hwnd(), &c);
    EXPECT_EQ(c.right, 200 - 2 * (3 + 1) - 20);  // the text area narrows by the button
    const RECT b = e.clearButtonRect();
    // The button is 20 wide and stops one pixel short of the outer edge, where the frame runs: 179
    // to 199.
    EXPECT_EQ(b.left, 200 - 20 - 1);
    EXPECT_EQ(b.right, 199);

    RECT wr;
    GetWindowRect(e.hwnd(), &wr);
    // The button's rectangle is relative to the window's corner, not to the client area, which is
    // just 172 wide now. Adding the window's screen position is therefore enough.
    const POINT onButton{wr.left + (b.left + b.right) / 2, wr.top + (b.top + b.bottom) / 2};
    // The pointer comes onto the button from the text (a move to where it already is moves nothing).
    uit::MouseMove(POINT{wr.left + 20, wr.top + 12});
    uit::MouseMove(onButton);
    ASSERT_TRUE(uit::PumpUntil([&] { return e.clearButtonHot; }));
    uit::MouseMove(POINT{wr.left + 20, wr.top + 12});  // into the text: not hot at once
    EXPECT_TRUE(uit::PumpUntil([&] { return !e.clearButtonHot; }));

    // Focus is moved away first, so that finding it on the edit after the click shows that the
    // button gives it back.
    SetFocus(frame.hwnd());
    uit::Click(1, onButton);
    ASSERT_TRUE(uit::PumpUntil([&] { return GetWindowTextLengthW(e.hwnd()) == 0; }));
    EXPECT_EQ(changes.back(), u"");
    EXPECT_EQ(GetFocus(), e.hwnd());
    EXPECT_FALSE(e.clearButtonVisible);
    // The pointer still rests where the button was, yet hiding the button must drop the hot state
    // too.
    EXPECT_FALSE(e.clearButtonHot);
    GetClientRect(e.hwnd(), &c);
    EXPECT_EQ(c.right, 200 - 2 * (3 + 1));
}

TEST_F(FlatEditTest, DisabledClearButtonIgnoresTheMouse) {
    auto& frame = top(RECT{0, 0, 400, 200});
    QKFlatEdit& e = edit(frame);
    e.enableClearButton(true);
    SetWindowTextW(e.hwnd(), u"IF2406");
    ASSERT_TRUE(e.clearButtonVisible);
    // Disabled after the text is set, so the button is already showing and the test covers a
    // visible button that does not react.
    EnableWindow(e.hwnd(), false);
    RECT wr;
    GetWindowRect(e.hwnd(), &wr);
    const RECT b = e.clearButtonRect();
    const POINT onButton{wr.left + (b.left + b.right) / 2, wr.top + (b.top + b.bottom) / 2};
    uit::MouseMove(onButton);
    uit::Click(1, onButton);
    // The expected result is that nothing changes, so there is no condition to wait for; the queue
    // is simply given time to deliver the move and the click.
    uit::PumpFor(5);
    EXPECT_EQ(GetWindowText(e.hwnd()), u"IF2406");
    EXPECT_FALSE(e.clearButtonHot);
    // The result lies a quarter of the way from the first colour to the second: 255 / 4, cut to
    // 63.
    EXPECT_EQ(hotClearButtonColour(RGB(0, 0, 0), RGB(255, 255, 255)), RGB(63, 63, 63));
}

}  // namespace
