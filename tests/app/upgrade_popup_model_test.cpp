/*
 * Checks the arithmetic behind the upgrade prompt and the progress box without opening a window:
 * wrapping and scrolling of the note, scaled sizes and rectangles, and when closing is allowed.
 * Text is measured by a function handed to the model, here a fixed width per byte, so sizes can be
 * worked out by hand. The prompt's lines are compared in the process code page, the progress texts
 * with UTF-8 literals. Rectangles come from a client area built from the model's own size.
 */
#include "app/upgrade_popup_model.h"

#include <gtest/gtest.h>

#include "core/code_page.h"

namespace {

// Ten pixels a byte: a GBK character is twenty.
int tenPerByte(std::string_view text) { return static_cast<int>(text.size()) * 10; }

// The widths expected below count two bytes per Chinese character, so they hold where the process
// code page is GBK.
std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

TEST(UpgradePrompt, NoteLinesWrapBetweenCharactersNeverInsideOne) {
    // Eight bytes measure 80 pixels; two characters take 40 and a third would need 60, over the
    // limit of 50.
    EXPECT_EQ(wrapNoteLine(gbk("中文测试"), 50, tenPerByte), (std::vector<std::string>{gbk("中文"), gbk("测试")}));
    // Thirty pixels would fit the first byte of the last character, so the break moves back to 20.
    EXPECT_EQ(wrapNoteLine(gbk("ab中"), 30, tenPerByte), (std::vector<std::string>{"ab", gbk("中")}));
    EXPECT_EQ(wrapNoteLine("abc", 5, tenPerByte), (std::vector<std::string>{"a", "b", "c"}));  // one at least
    EXPECT_EQ(wrapNoteLine("", 50, tenPerByte), (std::vector<std::string>{""}));
    // A lead byte at the very end is a character of its own.
    EXPECT_EQ(wrapNoteLine("a\xB2", 10, tenPerByte), (std::vector<std::string>{"a", "\xB2"}));
}

TEST(UpgradePrompt, HeadingsButtonsAndTheCloseRule) {
    const UpgradePromptModel later(1.8, 1.85, "", false, 1.0, 20, 100, tenPerByte);
    EXPECT_EQ(later.headingLines(),
              (std::vector<std::string>{gbk("当前版本 v1.80，最新版本 v1.85。"), gbk("建议更新到最新版本。")}));
    EXPECT_TRUE(later.hasLaterButton());
    EXPECT_TRUE(later.mayClose(kUpgradeResultLater));
    EXPECT_TRUE(later.noteLines().empty());
    EXPECT_EQ(later.width(), 430);
    EXPECT_EQ(later.height(), 2 * 16 + 30 + 2 * 20 + 16);

    const UpgradePromptModel forced(1.8, 2.0, "x", true, 1.5, 30, 700, tenPerByte);
    EXPECT_EQ(forced.headingLines()[1], gbk("这是一次重要升级，请立即更新。"));
    EXPECT_FALSE(forced.hasLaterButton());
    EXPECT_FALSE(forced.mayClose(kUpgradeResultLater));
    EXPECT_FALSE(forced.mayClose(0));
    EXPECT_TRUE(forced.mayClose(kUpgradeResultUpgrade));
    EXPECT_EQ(forced.width(), 700);  // the caption is wider than s(430) = 645
    const RECT client{0, 0, forced.width(), forced.height()};
    // From the top: margin 24, two headings of 30, gap 18, the note box (one line of 30 with 15
    // above and below), gap 24, button 45, margin 24, which makes 255.
    EXPECT_EQ(forced.height(), 2 * 24 + 45 + 2 * 30 + 24 + 18 + 1 * 30 + 2 * 15);
    EXPECT_EQ(forced.upgradeButton(client), (RECT{700 - 144 - 30, client.bottom - 45 - 24, 700 - 30, client.bottom - 24}));
    EXPECT_EQ(forced.laterButton(client).right, 700 - 30 - 144 - 18);
    EXPECT_EQ(forced.noteBox(client), (RECT{30, 60 + 24 + 18, 670, 60 + 24 + 18 + 30 + 30}));
    EXPECT_EQ(scaledLength(5, 1.25), 6);  // 6.25 → 6; half up
    EXPECT_EQ(scaledLength(10, 1.25), 13);  // 12.5 → 13
}

TEST(UpgradePrompt, ALongNoteShowsEightLinesAndScrollsToItsEnd) {
    std::string note;
    for (int i = 1; i <= 20; ++i) note += "line" + std::to_string(i) + "\r\n";
    note += "\n\n";  // empty lines at the end go
    UpgradePromptModel m(1.8, 1.9, note, false, 1.0, 20, 0, tenPerByte);
    ASSERT_EQ(m.noteLines().size(), 20u);
    EXPECT_EQ(m.noteLines()[0], "line1");
    EXPECT_EQ(m.visibleNoteLines(), 8);
    EXPECT_FALSE(m.onWheel(120));  // already at the top
    EXPECT_TRUE(m.onWheel(-240));
    EXPECT_EQ(m.firstVisibleLine(), 2);
    EXPECT_TRUE(m.onWheel(-120 * 50));
    EXPECT_EQ(m.firstVisibleLine(), 12);  // lines 13 to 20
    EXPECT_FALSE(m.onWheel(-120));
    const UpgradePromptModel blank(1.8, 1.9, "\n\n", false, 1.0, 20, 0, tenPerByte);
    EXPECT_EQ(blank.noteLines(), (std::vector<std::string>{""}));  // at least one line stays
    const UpgradePromptModel few(1.8, 1.9, "a\nb", false, 1.0, 20, 0, tenPerByte);
    EXPECT_EQ(few.visibleNoteLines(), 2);
}

TEST(UpgradeProgress, ThousandthsCancelOnceAndTheBar) {
    UpgradeProgressModel m(1.0, 20, 0);
    EXPECT_EQ(m.heading(), "正在准备升级…");
    EXPECT_EQ(m.height(), 16 + 16 + 40 + 30 + 18 + 8 + 12);
    EXPECT_TRUE(m.setProgress(512, 1024));
    EXPECT_EQ(m.permille(), 500);
    EXPECT_FALSE(m.setProgress(512, 1024));
    EXPECT_FALSE(m.setProgress(5, 0));  // unknown size: unchanged
    // More received than the total is held at 1000 thousandths.
    EXPECT_TRUE(m.setProgress(5000, 1024));
    EXPECT_EQ(m.permille(), 1000);
    const RECT client{0, 0, 430, m.height()};
    EXPECT_EQ(m.textRect(client), (RECT{20, 16, 410, 56}));
    EXPECT_EQ(m.barRect(client), (RECT{20, 68, 410, 76}));
    EXPECT_EQ(m.barFill(client), (RECT{20, 68, 410, 76}));
    // One thousandth of the 390 pixel bar is 0.39 pixel, so the fill is an empty rectangle.
    m.setProgress(1, 1000);
    EXPECT_EQ(m.barFill(client), RECT{});  // under one pixel
    EXPECT_EQ(m.cancelButton(client), (RECT{430 - 96 - 20, m.height() - 46, 430 - 20, m.height() - 16}));

    EXPECT_TRUE(m.setStatus("正在下载 a.so"));
    EXPECT_TRUE(m.requestCancel());
    EXPECT_FALSE(m.requestCancel());
    EXPECT_TRUE(m.cancelRequested());
    EXPECT_EQ(m.status(), "正在取消…");
    // After a cancel request the job may still report its steps; they must not overwrite the
    // cancelling text.
    EXPECT_FALSE(m.setStatus("正在校验 a.so"));
    EXPECT_EQ(m.status(), "正在取消…");
}

}  // namespace
