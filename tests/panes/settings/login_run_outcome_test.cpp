// What the login list shows once a run has ended, by the number logged in, the contract wait and the
// failure lines.

#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "panes/settings/login/login_run.h"

namespace {

// A single call to loginRunOutcome per table row turns a login count, a contract wait result and
// failure lines into the box to show, or none.
TEST(LoginRunOutcome, TheBoxFollowsTheCountTheContractsAndTheFailures) {
  const std::string line = utf8ToAcpString("  - 甲: 密码错\n");
  // A failed contract wait outranks the failure lines: two logged in, no contracts and one line
  // give the contract box, whose text leaves that line out.
  struct Case {
    int loggedIn;
    bool contracts;
    std::string errors;
    bool show;
    const char* title;
    std::string text;
    bool left, ok;
  } cases[] = {
      {1, true, "", false, "", "", false, true},
      {1, true, line, true, "部分账户登录失败", line + utf8ToAcpString("其余账户已登录."), true, true},
      {0, true, line, true, "登录失败", line, true, false},
      {0, true, "", true, "登录失败", utf8ToAcpString("未能登录交易服务器。"), false, false},
      {2, false, line, true, "合约加载失败", utf8ToAcpString("账户已登录, 但合约数据加载超时。\n请检查网络后重试登录。"),
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const LoginRunOutcome out = loginRunOutcome(c.loggedIn, c.contracts, c.errors);
    EXPECT_EQ(out.show, c.show);
    // Title and text are compared for a shown box only, while alignment and the OK ending are
    // checked even without one.
    if (c.show) {
      EXPECT_EQ(out.title, utf8ToAcpString(c.title));
      EXPECT_EQ(out.text, c.text);
    }
    EXPECT_EQ(out.leftAligned, c.left);
    EXPECT_EQ(out.endsWithOk, c.ok);
  }
}

}  // namespace
