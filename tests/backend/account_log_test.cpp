/*
 * Checks the account log from the id that names the file to the bytes that end up in it. An id has
 * to pass the plain-name test before a path is built or a file opened, so a refused id gives an
 * empty path and no log. The write cases open a log in a temporary directory, write, close it and
 * only then read the file back. They cover the line layout, the cut of long lines and the
 * conversion to UTF-8.
 */
#include "backend/account_log.h"

#include <gtest/gtest.h>

#include <string>

#include "backend_test_dirs.h"
#include "core/async_log_file.h"
#include "core/code_page.h"

namespace {

TEST(AccountLog, OnlyPlainIdsBecomeFileNames) {
  // The longest accepted id has 32 characters; the list below holds the same pattern with 33,
  // which is refused.
  for (const char* ok : {"A1", "PAPERCTP", "8001-77_x.y", "abcdefghijabcdefghijabcdefghij12"})
    EXPECT_TRUE(isSafeAccountLogId(ok)) << ok;
  for (const char* bad : {"", "../x", "a/b", "a\\b", "a b", "x\n", "abcdefghijabcdefghijabcdefghij123", "\xC4\xA3"})
    EXPECT_FALSE(isSafeAccountLogId(bad)) << bad;
  EXPECT_FALSE(isSafeAccountLogId(nullptr));
  EXPECT_EQ(accountLogPath("/r", "A1"), "/r/logs/account_A1.log");
  // An empty root falls back to the current directory instead of yielding a path from the file
  // system's root.
  EXPECT_EQ(accountLogPath("", "A1"), "./logs/account_A1.log");
  EXPECT_EQ(accountLogPath("/r", "../../etc/passwd"), "");
}

TEST(AccountLog, WritesTabSeparatedLinesCutAt767Bytes) {
  TestDir dir;
  std::string error;
  // A refused id returns null and fills in the error text.
  EXPECT_EQ(openAccountLog(dir.str(), "a/b", &error), nullptr);
  EXPECT_FALSE(error.empty());
  auto log = openAccountLog(dir.str(), "A1", &error);
  ASSERT_NE(log, nullptr) << error;
  writeAccountLogLine(log.get(), 2, "hello");
  writeAccountLogLine(log.get(), 1, std::string(1000, 'x').c_str());
  log->close();
  writeAccountLogLine(log.get(), 1, "after close");  // ignored
  const std::string text = dir.read("logs/account_A1.log");
  const auto first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.substr(0, first).find("\t2\thello"), std::string::npos);
  const auto second = text.find('\n', first + 1);
  // 765 bytes of the line and the cut's mark, "…", two bytes in the system code page and three here.
  EXPECT_EQ(second - first - 1, 768u);
  EXPECT_EQ(text.substr(second - 3, 3), "…");
  EXPECT_EQ(text.find("after close"), std::string::npos);
}

TEST(AccountLog, LinesGivenInTheSystemCodePageAreWrittenAsUtf8) {
  TestDir dir;
  std::string error;
  auto log = openAccountLog(dir.str(), "A2", &error);
  ASSERT_NE(log, nullptr) << error;
  writeAccountLogLine(log.get(), 1, utf8ToAcp("报单被拒: 资金不足"));
  log->appendLine(utf8ToAcp("=====查询投资者资金账户成功====="));
  log->close();
  const std::string text = dir.read("logs/account_A2.log");
  EXPECT_NE(text.find("\t1\t报单被拒: 资金不足\n"), std::string::npos) << text;
  EXPECT_NE(text.find("=====查询投资者资金账户成功=====\n"), std::string::npos) << text;
}

}  // namespace
