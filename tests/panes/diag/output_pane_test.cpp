// The log output pane: operation-log lines read as China time and filtered, notices appended in
// their colours, the bounded ring, copying, and its picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "docking_fixture.h"
#include "gfx_test_support.h"

#include "app/app_settings.h"
#include "core/china_time.h"
#include "panes/diag/output_pane.h"
#include "platform/os/debug_output.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

using namespace kestrune_docking_test;
using namespace panes::diag;
using tillerbay::UiNotice;

// "警告", "信息"
const std::string kWarn = "\xBE\xAF\xB8\xE6";
const std::string kInfo = "\xD0\xC5\xCF\xA2";

// The buffer has one character more than the text because GetWindowTextW also writes a terminating
// zero. The resize to the returned count drops it again, so an empty view gives an empty string.
std::u16string viewText(HWND h) {
    std::u16string s(static_cast<size_t>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

TEST(OutputPaneLines, ParsesOperationLogLines) {
    UiNotice e;
    // The level word becomes the number 2, the line end is cut off, and the time is read at the
    // China offset, so the result does not depend on the time zone of the machine.
    ASSERT_TRUE(parseOperationLogLine("2026-12-15 09:30:05\t" + kWarn + "\tmargin low\r\n", e));
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.time, makeTimeAtZone(2026, 12, 15, 9, 30, 5, kChinaZoneOffset));
    EXPECT_STREQ(e.text, "margin low");
    EXPECT_EQ(formatOutputLine(e), "12-15 09:30:05 " + kWarn + ": margin low\r\n");
    // 2040 lies beyond 2147483647 seconds, the largest time a signed 32-bit number holds, so a
    // narrowed time field would show up here as a wrong date.
    ASSERT_TRUE(parseOperationLogLine("2040-01-01 09:02:03\t" + kWarn + "\tlater", e));
    EXPECT_EQ(formatOutputLine(e), "01-01 09:02:03 " + kWarn + ": later\r\n") << "a time past 2038 stays whole";
    ASSERT_TRUE(parseOperationLogLine("2026-12-15 09:30:05\t3\tthe writers' digit", e));
    EXPECT_EQ(e.level, 3);
    // Plain seconds are accepted in place of a date, and a level that is neither a known word nor
    // a digit counts as 1 instead of rejecting the line.
    ASSERT_TRUE(parseOperationLogLine("1700000000\tnoise\tx", e));
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.time, 1700000000);
    // A line needs exactly three tab-separated fields, so two or four are refused, and so are
    // lines carrying one of the slow-event marks.
    for (const char* bad : {"a\tb", "a\tb\tc\td", "2026-12-15 09:30:05\t2\tslow [SLOW-EVENT] x",
                            "t\t1\t[SLOW-PERIODIC]"})
        EXPECT_FALSE(parseOperationLogLine(bad, e)) << bad;
    // Text that is too long is cut, not refused: 1023 of the 2000 characters stay, and the result
    // is still terminated.
    const std::string longText(2000, 'x');
    ASSERT_TRUE(parseOperationLogLine("1\t1\t" + longText, e));
    EXPECT_EQ(std::strlen(e.text), 1023u);
    EXPECT_EQ(outputLevelColour(2), 0x00FFFFu);
    EXPECT_EQ(outputLevelColour(3), 0x0000FFu);
    EXPECT_EQ(outputLevelColour(7), 0xFFFFFFu);
}

TEST(OutputPaneLines, ReadsOnlyTheLastLines) {
    const std::string path = platform::ui::testing::OutputPath("tail_test.log");
    for (int lines : {10, 200}) {
        {
            // The inner block closes the stream, which writes out its buffer before the file is
            // read. Truncating lets the second round reuse the path.
            std::ofstream out(path, std::ios::trunc);
            for (int i = 0; i < lines; ++i) out << "1\t1\tline " << i << "\n";
        }
        std::vector<std::string> got;
        ASSERT_TRUE(readLastLines(path, 50, got));
        ASSERT_EQ(got.size(), static_cast<size_t>(std::min(lines, 50)));
        EXPECT_EQ(got.back(), "1\t1\tline " + std::to_string(lines - 1));
        EXPECT_EQ(got.front(), "1\t1\tline " + std::to_string(lines <= 50 ? 0 : lines - 50));
    }
    std::filesystem::remove(path);
    std::vector<std::string> got;
    EXPECT_FALSE(readLastLines(path, 50, got));
}

class OutputPaneTest : public DockingTest {
protected:
    CDockingOutputWnd* make(kestrune_ui_test::Recorder& host) {
        // The static is initialised at the first call in the process, so the pane type is
        // registered once however many tests build a pane.
        static bool once = (registerOutputPaneType(), true);
        (void)once;
        auto* p = static_cast<CDockingOutputWnd*>(createPaneByType(kOutputPaneType, u"Log", 1006, host.hwnd()));
        if (p != nullptr) {
            MoveWindow(p->hwnd(), 0, 0, 520, 160, false);
            ShowWindow(p->hwnd(), SW_SHOW);
        }
        return p;
    }
    // The pointer travels inside the message and belongs to the receiver from then on, so the test
    // neither deletes nor touches it. It is posted, not sent: nothing arrives until messages are
    // pumped.
    static void notice(CDockingOutputWnd* p, int level, const char* text) {
        auto* n = new UiNotice;
        n->level = level;
        std::snprintf(n->text, sizeof n->text, "%s", text);
        PostMessage(p->hwnd(), tillerbay::kUiNoticeMessage, 0, reinterpret_cast<LPARAM>(n));
    }
};

TEST_F(OutputPaneTest, ShowsTheFileTailAndNoticesByLevel) {
    auto& host = top(RECT{0, 0, 520, 160});
    CDockingOutputWnd* p = make(host);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->logView(), nullptr);
    const std::string path = uit::OutputPath("account_TEST.log");
    {
        // The log file is UTF-8, as the account logs are written.
        std::ofstream out(path, std::ios::trunc);
        // Only the first of the three lines becomes an entry: the second carries a slow-event mark
        // and the third has no tabs.
        out << "2026-12-15 09:30:05\t警告\tmargin low\n";
        out << "2026-12-15 09:30:06\t警告\tslow [SLOW-EVENT] 12ms\n";
        out << "broken line\n";
    }
    p->loadAccountLog(path);
    std::filesystem::remove(path);
    ASSERT_EQ(p->entries().size(), 1u);
    // The line is formatted with \r\n, but the view gives its text back with a plain \n.
    EXPECT_EQ(viewText(p->logView()), u"12-15 09:30:05 \u8B66\u544A: margin low\n");

    const int saved = appSettings().displayOutputLevel;
    // At output level 2 a level 1 notice is still kept as an entry but gets no text in the view.
    // The setting is shared by the process and is applied as a notice arrives, so it is put back
    // only once both are in.
    appSettings().displayOutputLevel = 2;
    notice(p, 1, "kept but hidden");
    notice(p, 3, "order refused");
    ASSERT_TRUE(uit::PumpUntil([&] { return p->entries().size() == 3; }));
    appSettings().displayOutputLevel = saved;
    const std::u16string text = viewText(p->logView());
    EXPECT_EQ(text.find(u"kept but hidden"), std::u16string::npos);
    EXPECT_NE(text.find(u"\u9519\u8BEF: order refused"), std::u16string::npos);
    EXPECT_GT(p->entries().back()->time, 0);

    // Ctrl+A then Ctrl+C copies the whole log.
    SetFocus(p->logView());
    uit::KeyPress('A', uit::Ctrl);
    uit::KeyPress('C', uit::Ctrl);
    EXPECT_TRUE(uit::PumpUntil([&] {
        auto copied = GetClipboardText();
        return copied && *copied == viewText(p->logView());
    }));

    // The capture has to exist before the call, or the message about the missing file would go
    // unrecorded.
    platform::os::DebugCapture log;
    p->loadAccountLog(path);  // gone now
    EXPECT_TRUE(log.contains(path));
    EXPECT_EQ(p->entries().size(), 3u);  // nothing lost
    DestroyWindow(p->hwnd());
}

TEST_F(OutputPaneTest, KeepsABoundedRing) {
    auto& host = top(RECT{0, 0, 520, 160});
    CDockingOutputWnd* p = make(host);
    ASSERT_NE(p, nullptr);
    // One entry over the limit triggers a single trim of a whole batch from the oldest end. With a
    // limit of 100 and a batch of 10, 101 entries would become 91 and the oldest one left would be
    // n10.
    for (size_t i = 0; i < kMaxEntries + 1; ++i) {
        auto n = std::make_unique<UiNotice>();
        n->level = 1;
        std::snprintf(n->text, sizeof n->text, "n%zu", i);
        p->append(std::move(n));
    }
    EXPECT_EQ(p->entries().size(), kMaxEntries + 1 - kTrimBatch);
    EXPECT_STREQ(p->entries().front()->text, ("n" + std::to_string(kTrimBatch)).c_str());
    DestroyWindow(p->hwnd());
}

TEST_F(OutputPaneTest, MatchesItsReferencePicture) {
    auto& host = top(RECT{0, 0, 520, 160});
    CDockingOutputWnd* p = make(host);
    ASSERT_NE(p, nullptr);
    const struct {
        int level;
        const char* text;
    } lines[] = {{1, "backend up"}, {2, "margin below 20%"}, {3, "order 1214 refused: no position"}, {0, "trace"}};
    for (const auto& l : lines) {
        auto n = std::make_unique<UiNotice>();
        n->level = l.level;
        // The time is part of the drawn line, so it has to be fixed for the picture to match on
        // another day.
        n->time = makeTimeAtZone(2026, 12, 15, 9, 30, 0, kChinaZoneOffset);
        std::snprintf(n->text, sizeof n->text, "%s", l.text);
        p->append(std::move(n));
    }
    // The shot is taken from the desktop, so the pane must have finished painting first. The
    // window stands at 0,0, which makes its area and the screen rectangle the same.
    PumpFor(20);
    UpdateWindow(host.hwnd());
    const std::string shotPath = uit::OutputPath("output_pane_actual.png");
    ASSERT_TRUE(SaveDesktopPng(shotPath.c_str(), RECT{0, 0, 520, 160}));
    auto shot = platform::gfx::Image::loadPng(shotPath);
    ASSERT_TRUE(shot.has_value());
    expectMatchesReference(*shot, "output_pane", 40, 600);
    std::filesystem::remove(shotPath);
    DestroyWindow(p->hwnd());
}

}  // namespace
