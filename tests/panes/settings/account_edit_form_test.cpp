// The account editor's checks and the record it stores: required rows in order, front addresses
// normalised for the broker kinds and taken as typed for the others, over-long texts refused naming
// the field, an edit keeping the account's id, login tick and (when left empty) its credentials.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "panes/settings/accounts/account_edit_form.h"
#include "platform/os/code_page.h"

namespace {

using Rows = std::array<std::string, kAccountEditRows>;

// Feeds rows of editor text to the record builder and checks either the error it returns or the
// record it makes. The helper supplies a form that passes, and a test spoils or empties just the
// rows it is about. The stored record, the new-account flag and the kind decide what is required
// and what is carried over, so they vary with the rows.
Rows filled() {
  Rows r;
  r[kRowAccountName] = platform::os::utf8ToGbk("主账户");
  r[kRowInvestor] = "880001";
  r[kRowPassword] = r[kRowPasswordAgain] = "pw";
  r[kRowBrokerId] = "9999";
  r[kRowTradeAddress] = "tcp://180.168.146.187:40001";
  r[kRowMdAddress] = "180.168.146.187:40011";
  return r;
}

// Each case changes one row of a valid form, so the error can come from that row alone. Emptying
// the password also makes it differ from its repeat, and the expected text shows that the empty
// check runs before the comparison.
TEST(AccountEditorForm, ChecksComeInOrderAndNameTheField) {
  struct Case {
    int row;
    std::string text;
    int kind;
    const char* error;
  } cases[] = {
      {kRowAccountName, "", 0, "账户名不能为空!"},
      {kRowInvestor, "", 0, "用户名不能为空!"},
      {kRowPassword, "", 0, "密码不能为空!"},
      {kRowPasswordAgain, "", 0, "重复密码不能为空!"},
      {kRowPasswordAgain, "PW", 0, "密码和重复密码不一致!"},
      {kRowTradeAddress, "tcp://1.2.3.4", 0, "交易地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40001)"},
      {kRowTradeAddress, "tcp://:40001", 1, "交易地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40001)"},
      {kRowTradeAddress, "tcp://a/b:40001", 2, "交易地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40001)"},
      {kRowMdAddress, "1.2.3.4:400111", 3, "行情地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40011)"},
      {kRowMdAddress, "1.2.3.4:40a1", 0, "行情地址格式错误, 应为 tcp://IP:端口 (例: tcp://180.168.146.187:40011)"},
      {kRowBrokerId, std::string(33, '9'), 0, "BrokerId过长, 最多 32 字节!"},
  };
  // The forms are built as new accounts, which is why an empty password is an error here; an edit
  // accepts it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Rows rows = filled();
    rows[static_cast<std::size_t>(c.row)] = c.text;
    EXPECT_EQ(buildAccountRecord(QKAccountConfig{}, true, c.kind, rows, "u").error, c.error);
  }
  Rows longPassword = filled();
  // Both password rows get the same 128 characters, one over the limit of 127. Changing just one
  // would bring up the mismatch error instead.
  longPassword[kRowPassword] = longPassword[kRowPasswordAgain] = std::string(128, 'p');
  EXPECT_EQ(buildAccountRecord(QKAccountConfig{}, true, 0, longPassword, "u").error, "密码过长, 最多 127 字节!")
      << "refused, never cut";
}

// The two fronts in the form are written differently on purpose: the trade address has its scheme
// and must come out unchanged, the market-data address lacks it and must gain it.
TEST(AccountEditorForm, ANewAccountGetsAnIdAndNormalFronts) {
  const AccountEditOutcome out = buildAccountRecord(QKAccountConfig{}, true, 0, filled(), "owner");
  ASSERT_TRUE(out.error.empty()) << out.error;
  EXPECT_EQ(std::strlen(out.record.accountId), 32u);
  EXPECT_STREQ(out.record.userId, "owner");
  EXPECT_STREQ(out.record.accountName, "主账户") << "stored as UTF-8";
  EXPECT_STREQ(out.record.tradeAddress, "tcp://180.168.146.187:40001");
  EXPECT_STREQ(out.record.mdAddress, "tcp://180.168.146.187:40011") << "a bare host and port get tcp://";
  EXPECT_STREQ(out.record.tradeInterface, "Interfaces/CTP/libthosttraderapi_se.so");

  // The simulated and the Binance kinds take any front text, even none.
  for (int kind : {4, 7}) {
    Rows rows = filled();
    rows[kRowTradeAddress] = "";
    // This text has no port, which the broker kinds would refuse, and it must reach the record
    // exactly as typed.
    rows[kRowMdAddress] = "wss://x";
    const AccountEditOutcome other = buildAccountRecord(QKAccountConfig{}, true, kind, rows, "owner");
    EXPECT_TRUE(other.error.empty()) << other.error;
    EXPECT_STREQ(other.record.mdAddress, "wss://x");
  }
}

// The stored record is the base of the result. Id, login tick and extra credential are carried
// over from it, while the password is left empty instead of being copied, so an empty field stands
// for "unchanged".
TEST(AccountEditorForm, AnEditKeepsItsIdTickAndUntouchedCredentials) {
  QKAccountConfig stored{};
  std::snprintf(stored.accountId, sizeof stored.accountId, "acct-1");
  std::snprintf(stored.password, sizeof stored.password, "stored-secret");
  std::snprintf(stored.credentialExtra, sizeof stored.credentialExtra, "extra");
  stored.isLogin = 1;
  EXPECT_TRUE(accountEditInitialText(stored, kRowPassword).empty()) << "a stored password never reaches the editor";
  Rows rows = filled();
  rows[kRowPassword] = rows[kRowPasswordAgain] = "";
  // The false marks an edit of an existing account; with true the two empty password rows would be
  // refused.
  const AccountEditOutcome out = buildAccountRecord(stored, false, 0, rows, "owner");
  ASSERT_TRUE(out.error.empty()) << out.error;
  EXPECT_STREQ(out.record.accountId, "acct-1");
  EXPECT_EQ(out.record.isLogin, 1);
  EXPECT_STREQ(out.record.credentialExtra, "extra");
  EXPECT_STREQ(out.record.password, "") << "empty: the back end keeps the stored one";
}

}  // namespace
