/*
 * Checks the path of a trace print: the formatted text goes to the debugger output and, if the
 * file is open, as a UTF-8 line through a bounded queue to a writer that fills trace.log. Closing
 * the file adds a final banner with the number of dropped lines. The log and its switch are shared
 * by the whole process, so the tests run between a set-up and a tear-down that restore them, and a
 * file is read only after it is closed.
 */
#include "core/trace_print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/async_log_file.h"
#include "core_test_dir.h"
#include "platform/os/debug_output.h"
#include "platform/os/thread.h"

namespace {

const std::string kStartBanner = "──────── TracePrint 落盘开始(本次进程) ────────";
// The marker takes 11 bytes in UTF-8, so a cut line keeps at most 756 bytes of text to stay within
// 767.
const std::string kCutMarker = "…[截断]";

// The trace log is one per process: every test leaves it closed and the switch at its start value.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override { traceFileEnabled = true; }
    void TearDown() override {
        // The writer is released before the close, so that closing does not meet a writer that is
        // still held.
        traceLogFile().releaseWriter();
        closeTracePrintFile();
        traceFileEnabled = true;
    }
    std::filesystem::path startIn(const CoreTestDir& dir, const char* separator = "/") {
        startTracePrintFile((dir.str() + separator).c_str());
        return dir.path() / "trace.log";
    }
    // Closing first puts the queued lines and the final banner into the file before it is read.
    static std::vector<std::string> closeAndRead(const std::filesystem::path& file) {
        closeTracePrintFile();
        return readFileLines(file);
    }
};

}  // namespace

TEST_F(TraceFile, BannersFrameTheLinesAndALineEndOnlyWritesNothing) {
    CoreTestDir dir;
    platform::os::DebugCapture capture;
    const auto file = startIn(dir);
    ASSERT_TRUE(traceLogFile().isOpen());
    startTracePrintFile("/nonexistent/elsewhere");  // the first caller decides the path
    TracePrint("\r\n");
    TracePrint("value=%d\r\n\n", 42);
    const auto lines = closeAndRead(file);
    // Two banners and one value line; the print of a bare line end left no line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kStartBanner);
    EXPECT_EQ(lines[1], "value=42");
    // The count is read from the log because it may include drops from an earlier test.
    EXPECT_EQ(lines[2], "──────── TracePrint 落盘结束; 队满丢弃 " + std::to_string(traceLogFile().droppedLineCount()) +
                            " 条" + (traceLogFile().droppedLineCount() ? " [!](日志不完整)" : "") + " ────────");
    // The debugger output saw both prints whole, line ends included.
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"\r\n", "value=42\r\n\n"}));
}

TEST_F(TraceFile, LongLinesAreCutOnACharacterBoundary) {
    CoreTestDir dir;
    platform::os::DebugCapture quiet;
    const auto file = startIn(dir);
    // 767 bytes is the longest line written whole. One byte more and the line is cut to 756 bytes
    // plus the marker.
    TracePrint("%s", std::string(767, 'a').c_str());
    TracePrint("%s", std::string(768, 'b').c_str());
    // 中 (two GBK bytes, three in UTF-8) spans byte 756 of the UTF-8 text: it is left out whole.
    TracePrint("%s\xD6\xD0%s", std::string(755, 'c').c_str(), std::string(100, 'd').c_str());
    const auto lines = closeAndRead(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], std::string(767, 'a'));
    EXPECT_EQ(lines[2], std::string(756, 'b') + kCutMarker);
    // Keeping half of the character would give invalid UTF-8, so the line ends at 755 bytes and
    // the marker makes it 766.
    EXPECT_EQ(lines[3], std::string(755, 'c') + kCutMarker);
    for (const auto& line : lines) EXPECT_LE(line.size(), 767u);
}

TEST_F(TraceFile, GbkTextIsWrittenAsUtf8) {
    CoreTestDir dir;
    platform::os::DebugCapture quiet;
    const auto file = startIn(dir, "");  // the folder without a final separator
    TracePrint("[TEST] %s\n", "\xD6\xD0\xCE\xC4");
    const auto lines = closeAndRead(file);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[TEST] 中文");
}

TEST_F(TraceFile, DebugOutputGetsAtMost16191Characters) {
    platform::os::DebugCapture capture;
    // No file is started here, so the limit belongs to the debugger output alone.
    TracePrint("%s", std::string(20000, 'z').c_str());
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(16191, 'z'));
}

TEST_F(TraceFile, SwitchedOffNothingIsOpenedOrWritten) {
    CoreTestDir dir;
    platform::os::DebugCapture capture;
    traceFileEnabled = false;
    startTracePrintFile(dir.str().c_str());
    EXPECT_FALSE(traceLogFile().isOpen());
    TracePrint("still reaches the debugger\n");
    // The direct call must respect the switch as well, not only TracePrint.
    writeTraceLine("nothing");
    closeTracePrintFile();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "trace.log"));
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"still reaches the debugger\n"});
}

TEST_F(TraceFile, FullRingDropsCountsAndMarksTheClosingBanner) {
    CoreTestDir dir;
    platform::os::DebugCapture quiet;
    const auto file = startIn(dir);
    AsyncLogFile& log = traceLogFile();
    // Drops add up over the life of the process, so this test works with the difference.
    const auto droppedBefore = log.droppedLineCount();
    // While the writer is held nothing leaves the queue, which makes the overflow certain.
    log.holdWriter();
    for (int i = 0; i < 5000; ++i) TracePrint("line %d", i);  // never blocks: the surplus is dropped
    const auto dropped = log.droppedLineCount() - droppedBefore;
    // 4096 cells hold the lines, less one when the writer had not yet taken the start banner.
    EXPECT_GE(dropped, 5000u - 4096);
    EXPECT_LE(dropped, 5000u + 1 - 4096);
    log.releaseWriter();
    while (log.queuedLineCount() != 0) platform::os::yieldThread();
    const auto total = log.droppedLineCount();
    const auto lines = closeAndRead(file);
    ASSERT_FALSE(lines.empty());
    // The banner reports the running total, not just the drops of this test.
    EXPECT_EQ(lines.back(), "──────── TracePrint 落盘结束; 队满丢弃 " + std::to_string(total) +
                                " 条 [!](日志不完整) ────────");
    // Without the two banners, written and dropped lines must add up to the 5000 prints, so no
    // line is lost uncounted. With 904 dropped the file has 4098 lines.
    EXPECT_EQ(lines.size() - 2 + dropped, 5000u);
}
