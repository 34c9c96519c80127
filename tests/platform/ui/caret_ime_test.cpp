/*
 * Drives the text caret and input-method composition through the UI fixture's recording window and
 * checks the state and messages that result. The caret test follows one caret from creation to
 * destruction, while the composition test feeds text to the focus window and reads back the
 * recorded message order. The last test probes for external tools and reports why the real X
 * server checks are skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/caret_ime.h"
#include "platform/ui/input.h"
#include "ui_fixture.h"

namespace kestrune_ui_test {
namespace {

using CaretImeTest = UiTest;

TEST_F(CaretImeTest, TheCaretIsCreatedHiddenShownAndMovedInItsWindow) {
    Recorder& w = top(RECT{0, 0, 200, 100});
    EXPECT_FALSE(SetCaretPos(1, 1));  // no caret yet
    ASSERT_TRUE(CreateCaret(w.hwnd(), 1, 16));
    EXPECT_FALSE(IsCaretShown());
    EXPECT_TRUE(ShowCaret(w.hwnd()));
    EXPECT_TRUE(IsCaretShown());
    EXPECT_TRUE(SetCaretPos(30, 4));
    POINT p;
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 30);
    EXPECT_TRUE(HideCaret(w.hwnd()));
    EXPECT_TRUE(HideCaret(w.hwnd()));
    EXPECT_TRUE(ShowCaret(w.hwnd()));
    // Hides are counted: two of them need two shows before the caret is visible again.
    EXPECT_FALSE(IsCaretShown());  // hidden twice, shown once
    EXPECT_TRUE(ShowCaret(w.hwnd()));
    EXPECT_TRUE(IsCaretShown());
    EXPECT_GT(GetCaretBlinkTime(), 0u);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(IsCaretShown());
}

TEST_F(CaretImeTest, ACompositionReachesTheFocusWindowAsImeMessagesAndCharacters) {
    Recorder& w = top(RECT{0, 0, 200, 100});
    // The window needs the focus first, because composition messages go to the focus window.
    SetFocus(w.hwnd());
    std::u16string seenComp;
    w.handler = [&](UINT m, WPARAM, LPARAM l, LRESULT&) {
        if (m == WM_IME_COMPOSITION && (l & GCS_COMPSTR)) {
            ImeComposition c;
            // The text is fetched while the message is being handled, when the composition it
            // announces is current.
            ImmGetComposition(w.hwnd(), GCS_COMPSTR, &c);
            seenComp = c.comp;
        }
        return false;
    };
    uit::ImeCompose(w.hwnd(), u"mai", u"");
    EXPECT_EQ(seenComp, u"mai");
    uit::ImeCompose(w.hwnd(), u"", u"买入");
    // Both calls belong to one composition: "mai" opens it and gives the first update, the
    // committed text gives the second and closes it.
    EXPECT_EQ(w.only({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    std::u16string chars;
    for (const Seen& s : w.seen)
        if (s.message == WM_CHAR) chars.push_back(static_cast<char16_t>(s.wParam));
    EXPECT_EQ(chars, u"买入");
    // The two committed characters each arrive as one WM_IME_CHAR as well as one WM_CHAR.
    EXPECT_EQ(w.count(WM_IME_CHAR), 2);
}

// Pointer grabs, input shapes and the window manager's move need a real X server; they are checked
// under Xvfb with xdotool where those are installed.
TEST(RealXServer, GrabsAndInputShapesNeedXvfbAndXdotool) {
    auto have = [](const char* tool) {
        const char* path = std::getenv("PATH");
        std::string p = path ? path : "";
        size_t pos = 0;
        // Walks PATH entry by entry: "/usr/bin::/bin" yields "/usr/bin", an empty entry that is
        // passed over, and "/bin". The last entry has no colon after it, which ends the loop.
        while (pos <= p.size()) {
            size_t colon = p.find(':', pos);
            std::string dir = p.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
            if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / tool)) return true;
            if (colon == std::string::npos) break;
            pos = colon + 1;
        }
        return false;
    };
    if (!have("Xvfb") || !have("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed: the real-X checks (pointer grab, input shape, "
                        "window-manager move) are skipped";
    GTEST_SKIP() << "run the UI tests with KESTRUNE_UI_TEST_X=1 under Xvfb for the real-X checks";
}

}  // namespace
}  // namespace kestrune_ui_test
