#include "core/backend_total_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/async_log_file.h"
#include "core_test_dir.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"

namespace {

class TotalLog : public ::testing::Test {
protected:
    void TearDown() override { closeBackendTotalLog(); }
    static std::vector<std::string> closeAndRead(const CoreTestDir& dir) {
        closeBackendTotalLog();
        return readFileLines(dir.path() / "logs" / "multileg.log");
    }
    // The part of a line after its time stamp.
    static std::string afterStamp(const std::string& line) {
        static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\t)");
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        return line.size() > 20 ? line.substr(20) : std::string();
    }
};

}  // namespace

TEST_F(TotalLog, LinesCarryLevelAccountIdsAndText) {
    CoreTestDir dir;
    BackendTotalLog(dir.str().c_str());
    ASSERT_NE(totalLog.load(), nullptr);
    AsyncLogFile* first = totalLog.load();
    BackendTotalLog(dir.str().c_str());  // once only
    EXPECT_EQ(totalLog.load(), first);

    writeBackendTotalLog("A1", 12, 0, 5, total_log_level::Info, "[TEST] ids");
    writeBackendTotalLog("", 0, 0, 0, 7, "[TEST] level seven");
    writeBackendTotalLog(nullptr, 0, 3, 0, total_log_level::Error, nullptr);
    writeBackendTotalLog("B2", 0, 0, 0, total_log_level::Debug, "d");
    writeBackendTotalLog("B2", 0, 0, 0, total_log_level::Warning, "w");
    const auto lines = closeAndRead(dir);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(afterStamp(lines[0]), "信息\t==== multileg 总日志启动 ====");
    EXPECT_EQ(afterStamp(lines[1]), "信息\taccount=A1 strategy=12 autotrade=5\t[TEST] ids");
    EXPECT_EQ(afterStamp(lines[2]), "信息\taccount=-\t[TEST] level seven");
    EXPECT_EQ(afterStamp(lines[3]), "错误\taccount=- leg=3\t");
    EXPECT_EQ(afterStamp(lines[4]), "调试\taccount=B2\td");
    EXPECT_EQ(afterStamp(lines[5]), "警告\taccount=B2\tw");
    EXPECT_EQ(afterStamp(lines[6]), "信息\t==== multileg 总日志关闭 ====");
    EXPECT_EQ(totalLog.load(), nullptr);
}

TEST_F(TotalLog, NothingHappensWhileClosed) {
    writeBackendTotalLog("A1", 0, 0, 0, 1, "dropped");
    closeBackendTotalLog();
    EXPECT_EQ(totalLog.load(), nullptr);
}

TEST_F(TotalLog, SaidProblemsShutStagesGoToTheDiagnosticLogOnly) {
    CoreTestDir dir;
    platform::os::DebugCapture capture;
    BackendTotalLog(dir.str().c_str());
    logShutStage("", "step %d %s", 3, "完成");
    logShutStage("A9", "%s", std::string(600, 'x').c_str());
    const auto lines = closeAndRead(dir);
    ASSERT_EQ(lines.size(), 2u) << "the trader's log holds its start and end lines only";
    // The debug print carries the system code page; its default sink shows it as UTF-8 again.
    EXPECT_TRUE(capture.contains(platform::os::utf8ToGbk("[SHUTSTAGE] step 3 完成\n")));
    EXPECT_TRUE(capture.contains("[SHUTSTAGE] " + std::string(511, 'x') + "\n"));
}

TEST_F(TotalLog, OpenFailureLeavesTheLogOffWithANotice) {
    CoreTestDir dir;
    std::ofstream(dir.path() / "logs") << "a file where the folder should be";
    platform::os::DebugCapture capture;
    BackendTotalLog(dir.str().c_str());
    EXPECT_EQ(totalLog.load(), nullptr);
    const std::string expected = platform::os::utf8ToGbk("[BackendTotalLog] open failed: " + dir.str() +
                                                         "/logs/multileg.log (总日志缺失, 账户日志不受影响)");
    EXPECT_EQ(capture.joined(), expected);
    writeBackendTotalLog("A1", 0, 0, 0, 1, "ignored");
}
