// The database layer's error report: its text, its cut, and where it goes.
#include "db/db_error_report.h"

#include "core/backend_total_log.h"
#include "db/cppsqlite3.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(DbErrorReport, FormatsTheOperationAndMessageWithinFiveHundredElevenBytes) {
    EXPECT_EQ(formatDbError("updateStrategyTrailStopPrice", "SQLITE_BUSY[5]: database is locked"),
              "[DB异常] updateStrategyTrailStopPrice: SQLITE_BUSY[5]: database is locked");
    // A null and an empty message get the same placeholder, so a report does not end at the colon.
    EXPECT_EQ(formatDbError("op", nullptr), "[DB异常] op: (无信息)");
    EXPECT_EQ(formatDbError("op", ""), "[DB异常] op: (无信息)");

    std::string longMessage;
    for (int i = 0; i < 300; ++i) longMessage += "错";  // 3 bytes each
    const std::string text = formatDbError("op", longMessage.c_str());
    EXPECT_LE(text.size(), 511u);
    // The cut falls between characters, so up to 2 of the 511 bytes stay unused. Here the prefix
    // takes 15 bytes, 496 remain, 165 characters of 3 bytes fill 495, and the text ends at 510.
    EXPECT_GE(text.size(), 509u);
    std::string checked;
    EXPECT_TRUE(platform::os::utf8ToGbk(text, checked, platform::os::InvalidInput::Fail));  // no split character
}

TEST(DbErrorReport, GoesToTheTotalLogAtErrorLevelAndToTheDebugTrace) {
    DbTestFolder folder;
    // The log must be open before the reports are made, and the capture below must be in place to
    // see the same reports in the trace.
    BackendTotalLog(folder.root().string().c_str());
    platform::os::DebugCapture capture;
    reportDbError("loadMessageVolume", CppSQLite3Exception(1, "no such table: x"), "A1");
    reportDbUnknownError("queryStrategies");
    // Closed before the file is read, so that both lines are in it.
    closeBackendTotalLog();

    EXPECT_TRUE(capture.contains(platform::os::utf8ToGbk("[DB异常] loadMessageVolume: SQLITE_ERROR[1]: no such table: x\n")));
    EXPECT_TRUE(capture.contains(platform::os::utf8ToGbk("[DB异常] queryStrategies: unknown exception\n")));

    std::ifstream in(folder.root() / "logs" / "multileg.log");
    const std::string log(std::istreambuf_iterator<char>(in), {});
    // The log is compared as UTF-8, while the trace above holds GBK. A report without an account
    // shows a dash in its place.
    EXPECT_NE(log.find("\t错误\taccount=A1\t[DB异常] loadMessageVolume: SQLITE_ERROR[1]: no such table: x\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\t错误\taccount=-\t[DB异常] queryStrategies: unknown exception\n"), std::string::npos) << log;
}
