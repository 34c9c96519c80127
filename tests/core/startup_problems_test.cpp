/*
 * Follows startup problems from the report to the user's notice and to the log. Without a sink
 * they are held and grouped by file; installing a sink delivers the held ones at once and empties
 * the list, and later reports go straight through. The list, the sink and the log outlive a single
 * test, so the fixture resets them.
 */
#include "core/startup_problems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/backend_total_log.h"
#include "core_test_dir.h"

namespace {

class SaidProblems : public ::testing::Test {
protected:
    void SetUp() override { resetStartupProblemsForTest(); }
    void TearDown() override {
        resetStartupProblemsForTest();
        closeBackendTotalLog();
    }
    std::vector<std::string> shown;
    // The lambda keeps a pointer to the fixture, so it must not be called after the fixture is
    // destroyed.
    StartupProblemSink sink() {
        return [this](const std::string& notice) { shown.push_back(notice); };
    }
};

TEST_F(SaidProblems, HeldUntilTheProgramCanShowThemThenOneNoticePerFile) {
    CoreTestDir dir;
    BackendTotalLog(dir.str().c_str());
    reportStartupProblem("/w/conf/backend.json", "paperctp.initial_balance 非法(须>0), 用默认 500000");
    reportStartupProblem("/w/conf/config.json", "无法解析, 本次全部使用默认设置");
    reportStartupProblem("/w/conf/backend.json", "md_account 不是对象, 整段忽略");
    reportStartupProblem("/w/conf/backend.json", "");  // nothing to say
    // Three real problems about two files make two notices; the empty text adds nothing.
    EXPECT_EQ(heldStartupProblemNotices().size(), 2u);

    installStartupProblemSink(sink());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0],
              "文件问题 /w/conf/backend.json: paperctp.initial_balance 非法(须>0), 用默认 500000; md_account 不是对象, 整段忽略");
    EXPECT_EQ(shown[1], "文件问题 /w/conf/config.json: 无法解析, 本次全部使用默认设置");
    EXPECT_TRUE(heldStartupProblemNotices().empty());

    // Once the program shows notices, each problem is one at once.
    reportStartupProblem("data/paperctp/ticks.csv", "3 行读不成行情, 已跳过");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "文件问题 data/paperctp/ticks.csv: 3 行读不成行情, 已跳过");

    // Every problem is a warning line of the user's log.
    closeBackendTotalLog();
    // The log is closed before it is read. Grouping does not apply there: three held problems and
    // one direct one give four warnings.
    const auto lines = readFileLines(dir.path() / "logs" / "multileg.log");
    int warnings = 0;
    for (const std::string& line : lines)
        if (line.find("警告\taccount=-\t[启动问题] 文件问题 ") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 4);

    // Without a sink (the program's exit) problems are held again.
    installStartupProblemSink(nullptr);
    reportStartupProblem("x.json", "late");
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(heldStartupProblemNotices().size(), 1u);
}

TEST_F(SaidProblems, TheHeldListIsBoundedAndSaysHowManyMore) {
    // The checks below imply a bound of 64: 69 reports keep p0 to p63, and p64 to p68 become the
    // "5 more" of the notice.
    for (int i = 0; i < kHeldStartupProblems + 5; ++i) reportStartupProblem("f.json", ("p" + std::to_string(i)).c_str());
    installStartupProblemSink(sink());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("p63"), std::string::npos);
    EXPECT_EQ(shown[0].find("p64"), std::string::npos);
    EXPECT_NE(shown[0].find("另有 5 条问题见日志"), std::string::npos) << shown[0];
}

}  // namespace
