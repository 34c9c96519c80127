/*
 * Sends commands 230 to 233 through the loopback command handler and checks their replies. They
 * set a market data account, query it, start a session from a set of accounts and switch to
 * another account. The fixture resets the configuration and policy and installs the handlers
 * before each test, since the outcome depends on that shared state.
 */
#include "backend/md_switch_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "backend/acct_registry.h"
#include "backend/backend_config.h"
#include "shared/records/ctp_account.h"
#include "backend/node_command_handlers.h"
#include "backend/node_command_router.h"
#include "broker/md_anchor_policy.h"

namespace {

std::unique_ptr<QKCommand> command(int code) {
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof *c);
  c->code = static_cast<uint16_t>(code);
  c->requestId = 9;
  return c;
}

class MdSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBackendConfigForTest();
    resetMdPolicyForTest();
    installNodeCommandHandlers();
  }
  void TearDown() override {
    // Joined first, so that no switch thread is still running while the handlers, accounts and
    // configuration are taken down.
    joinMdSwitchThreads();
    clearNodeCommandGroupHandlers();
    AcctRegistry::destroyAll();
    AcctRegistry::setLoader(nullptr);
    resetBackendConfigForTest();
  }
};

}  // namespace

TEST_F(MdSwitchTest, SetRefusesWrongLengthsAndKinds) {
  auto c = command(230);
  // One byte either side of the required 272 is refused, and the message names both the length
  // received and the length wanted. With the right length the check moves on to the exchange type,
  // where 9 is out of range.
  for (int length : {271, 273}) {
    c->payloadLength = length;
    const QKResponse r = handleLoopbackDbCommand(*c);
    EXPECT_EQ(r.result, kResultInvalidArgument);
    EXPECT_NE(std::string(r.message).find(std::to_string(length)), std::string::npos);
    EXPECT_NE(std::string(r.message).find("272"), std::string::npos);
  }
  MdAccountWire w{};
  w.exchangeType = 9;
  std::memcpy(c->payload, &w, sizeof w);
  c->payloadLength = sizeof w;
  EXPECT_STREQ(handleLoopbackDbCommand(*c).message, "exchange_type 越界: 9");
}

// The policy flag is reported even when there is no account to describe, in which case the account
// id is empty.
TEST_F(MdSwitchTest, QueryReportsPolicyWithoutEntry) {
  backendConfig().mdSwitchAllow = 1;
  auto c = command(231);
  c->volume = 2;
  const QKResponse r = handleLoopbackDbCommand(*c);
  ASSERT_EQ(r.bodyLength, 272);
  MdAccountWire w;
  std::memcpy(&w, r.body, sizeof w);
  EXPECT_EQ(w.header, 24);
  EXPECT_EQ(w.switchAllowed, 1);
  EXPECT_STREQ(w.accountId, "");
}

TEST_F(MdSwitchTest, SessionClampsTheSetAndReportsAnchors) {
  auto c = command(232);
  // The set holds a header at byte 0, a count at byte 4 and entries from byte 8, with the first
  // entry's texts 33 bytes apart. The count claims 40 entries, though text is written for the
  // first one alone. In the reply the count is again at byte 4, but the first account id starts at
  // byte 12.
  std::vector<unsigned char> set(6536, 0);
  const int32_t header = 24, count = 40;
  std::memcpy(set.data(), &header, 4);
  std::memcpy(set.data() + 4, &count, 4);
  std::strcpy(reinterpret_cast<char*>(set.data() + 8), "A1");
  std::strcpy(reinterpret_cast<char*>(set.data() + 8 + 33), "9999");
  std::strcpy(reinterpret_cast<char*>(set.data() + 8 + 66), "inv");
  std::memcpy(c->payload, set.data(), set.size());
  c->payloadLength = 6536;
  const QKResponse r = handleLoopbackDbCommand(*c);
  ASSERT_EQ(r.result, 0) << r.message;
  ASSERT_EQ(r.bodyLength, 328);
  int32_t n = 0;
  std::memcpy(&n, r.body + 4, 4);
  EXPECT_GE(n, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.body + 12), "A1");
  c->payloadLength = 100;
  EXPECT_EQ(handleLoopbackDbCommand(*c).result, kResultInvalidArgument);
}

// The loaded account has exchange type 1 while the zeroed request asks for 0, so it would be
// refused in any case. Getting 2010 while switching is disallowed shows that the policy is checked
// before the mismatch.
TEST_F(MdSwitchTest, SwitchChecksPolicyFirstThenTheAccountKind) {
  AcctRegistry::setLoader([](const char* id) {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    a->exchange_type = 1;
    return a;
  });
  auto c = command(233);
  copyFixedText(c->accountId, "T1");
  backendConfig().mdSwitchAllow = 0;
  EXPECT_EQ(handleLoopbackDbCommand(*c).result, 2010);
  backendConfig().mdSwitchAllow = 1;
  const QKResponse r = handleLoopbackDbCommand(*c);
  EXPECT_EQ(r.result, kResultInvalidArgument);
  EXPECT_NE(std::string(r.message).find("账户 ex=1, 请求 ex=0"), std::string::npos);
}
