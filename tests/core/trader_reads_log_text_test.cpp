// The check the end-to-end tests make of the logs they leave, and the marked cut of a text that
// does not fit.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "core_test_dir.h"
#include "platform/os/code_page.h"
#include "support/readable_logs.h"

namespace {

// What the common mistake makes of UTF-8 text: its bytes read as GBK and converted once more.
std::string utf8ReadAsGbk(const std::string& utf8) { return platform::os::gbkToUtf8(utf8); }

}  // namespace

TEST(TraderReadsLogText, TheLogCheckTellsEachMistakeFromChineseText) {
  struct Case {
    std::string line;
    std::string problem;  // the start of the problem, empty for a readable line
  };
  const std::string statusMsg = "全部成交";
  const std::vector<Case> cases = {
      {"2026-12-17 09:30:01\t信息\t[资金初始化] settlement_result=0 可信=1 采用结算单持仓", ""},
      {"status=全部成交 status_msg=全部成交 …截断", ""},
      {"plain ascii line", ""},
      {"「触发线提示」，价格：３５００", ""},
      {"status=" + utf8ReadAsGbk("全部成交") + " status_msg=" + statusMsg, "UTF-8 text converted from GBK"},
      {utf8ReadAsGbk("[资金初始化] 结算单"), "UTF-8 text converted from GBK"},
      {"status_msg=" + platform::os::utf8ToGbk(statusMsg), "bytes that are not UTF-8"},
      {"cut in the middle \xE6\x8E", "bytes that are not UTF-8"},
      {"a replacement \xEF\xBF\xBD here", "a replacement character"},
  };
  for (const Case& c : cases) {
    const std::string problem = test_support::unreadableLineProblem(c.line);
    if (c.problem.empty()) EXPECT_EQ(problem, "") << c.line;
    else EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.line << " -> " << problem;
  }
  const std::vector<std::string> problems =
      test_support::unreadableTextProblems("fine\r\n" + utf8ReadAsGbk("资金") + "\nfine too\n\xB4\xA5\n");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind("line 2: UTF-8 text converted from GBK", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("line 4: bytes that are not UTF-8", 0), 0u) << problems[1];
}

TEST(TraderReadsLogText, TheLogCheckReadsEveryFileUnderLogs) {
  CoreTestDir dir;
  std::filesystem::create_directories(dir.path() / "logs" / "autotrade");
  std::ofstream(dir.path() / "logs" / "account_A.log") << "信息\t登录成功\n";
  std::ofstream(dir.path() / "logs" / "autotrade" / "1.log") << "ok\n" << utf8ReadAsGbk("成交") << "\n";
  int files = 0;
  EXPECT_NONFATAL_FAILURE(files = test_support::expectReadableLogs(dir.path()), "autotrade/1.log line 2");
  EXPECT_EQ(files, 2);
  CoreTestDir empty;
  EXPECT_NONFATAL_FAILURE(test_support::expectReadableLogs(empty.path()), "the run wrote no log");
}

TEST(TraderReadsLogText, ACutTextEndsOnACharacterWithAMark) {
  struct Case {
    const char* text;
    std::size_t capacity;
    bool gbk;
    const char* cut;
  };
  const Case cases[] = {
      {"全部排队等待", 100, false, "全部排队等待"},
      {"全部排队等待", 15, false, "全部排队…"},
      {"全部排队等待", 14, false, "全部排…"},  // never a part of 队
      {"ab全部", 8, false, "ab全部"},
      {"ab全部", 7, false, "ab…"},
      {"abc", 2, false, ""},                          // no room for the mark
      {"\xC8\xAB\xB2\xBF\xC5\xC5", 5, true, "\xC8\xAB\xA1\xAD"},  // 全部排 in GBK, 5 bytes: 全 and the mark
      {"a\xC8\xAB\xB2\xBF\xC5\xC5", 5, true, "a\xC8\xAB\xA1\xAD"},
      {"ab\xC8\xAB\xB2\xBF\xC5\xC5", 5, true, "ab\xA1\xAD"},
  };
  for (const Case& c : cases) {
    char out[128];
    std::memset(out, 'z', sizeof out);
    const std::size_t n = copyCutMarked(out, c.capacity, c.text, std::strlen(c.text), c.gbk);
    EXPECT_STREQ(out, c.cut) << c.text << " in " << c.capacity;
    EXPECT_EQ(n, std::strlen(c.cut));
    EXPECT_LE(n, c.capacity);
  }
}
