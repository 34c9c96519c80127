/*
 * Tests how one account per kind is elected as market data anchor and how other logins wait for
 * it. An election matches the configuration against the login set and falls back to the first
 * account of the kind. Applying the policy records the anchors and puts the kinds into a pending
 * state, which a published outcome or a timeout ends for the waiters. This state is global, so it
 * is reset around each test.
 */
#include "broker/md_anchor_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The id fills both the first and the fourth field, so these tests cannot tell which of the two a
// lookup or a text uses.
MdLoginSetEntry entry(const char* id, const char* broker, const char* investor, int kind) {
  return MdLoginSetEntry{id, broker, investor, id, kind};
}

struct AnchorPolicyTest : ::testing::Test {
  std::vector<MdAnchorConfig> config = std::vector<MdAnchorConfig>(8);
  void SetUp() override {
    resetMdPolicyForTest();
    // The provider reads the vector at each call, so a test can change config between elections.
    // Kinds index it directly and must stay within 0 to 7.
    setMdAnchorConfigProvider([this](int kind) { return config[kind]; });
  }
  void TearDown() override {
    // The provider captures this fixture, so it has to be removed before the fixture is destroyed.
    setMdAnchorConfigProvider(nullptr);
    setMdAnchorWaitForTest(0);
    resetMdPolicyForTest();
  }
};

TEST_F(AnchorPolicyTest, ElectionCasesAndTheirTexts) {
  std::vector<MdLoginSetEntry> set = {entry("A1", "9999", "inv1", 0), entry("A2", "9999", "inv2", 0),
                                      entry("S1", "8888", "s1", 3)};
  // Outcome 1 means the configured account was found, 2 a fallback to the first account of the
  // kind. Detail gives the reason: 1 nothing configured, 2 configured but not in the login set, 3
  // contradictory settings. In the contradictory case the id A2 points to index 1 and broker 9999
  // with inv1 to index 0; the account id wins, so the index is 1.
  struct Case {
    MdAnchorConfig cfg;
    uint8_t outcome;
    int index;
    uint8_t detail;
    const char* textPart;
  } cases[] = {
      {{}, 2, 0, 1, "未配行情锚账户, 沿用现状: 取本次第一个账户 [A1]"},
      {{true, "A2", "", ""}, 1, 1, 0, "行情锚账户 = [A2] (来源: 配置)"},
      {{true, "", "9999", "inv2"}, 1, 1, 0, "行情锚账户 = [A2]"},
      {{true, "A2", "9999", "inv1"}, 1, 1, 3, "配置自相矛盾"},
      {{true, "ZZ", "", "inv9"}, 2, 0, 2, "(account_id=ZZ broker=- investor=inv9) **不在本次登录集合内**, 已回落到 [A1]"},
  };
  for (const auto& c : cases) {
    config[0] = c.cfg;
    config[0].configured = c.cfg.configured;
    MdAnchorResolution r = resolveMdAnchor(0, set.data(), static_cast<int>(set.size()));
    EXPECT_EQ(r.outcome, c.outcome) << c.textPart;
    EXPECT_EQ(r.index, c.index) << c.textPart;
    EXPECT_EQ(r.detail, c.detail) << c.textPart;
    char text[512];
    formatMdPolicyMessage(r, 0, set.data(), static_cast<int>(set.size()), text);
    EXPECT_NE(std::string(text).find(c.textPart), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("exchange=CTP"), std::string::npos) << text;
  }
  EXPECT_EQ(resolveMdAnchor(1, set.data(), 3).outcome, 0) << "no account of the kind";
  // A null set counts as empty even when the given count is 3.
  EXPECT_EQ(resolveMdAnchor(0, nullptr, 3).outcome, 0);
}

TEST_F(AnchorPolicyTest, ApplyRecordsAnchorsAndTalksOnlyAboutKindsWithAccounts) {
  std::vector<MdLoginSetEntry> set = {entry("A1", "9999", "inv1", 0), entry("P", "9999", "PAPERCTP", 4)};
  std::vector<std::string> texts;
  applyMdPolicy(set.data(), 2, [&](const char* t) { texts.emplace_back(t); });
  // One text for kind 0 and one for kind 4; kinds without an account stay silent.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].find("md_account.?"), std::string::npos) << "kind 4 has no configuration key";
  EXPECT_EQ(mdAnchorOf(0), "A1");
  EXPECT_EQ(mdAnchorOf(4), "P");
  EXPECT_EQ(mdAnchorOf(3), "");
}

TEST_F(AnchorPolicyTest, WaitersAreReleasedByReadyOrFailedOrTimeOut) {
  EXPECT_EQ(waitForMdAnchor(0), kMdGateGo) << "no election yet";
  std::vector<MdLoginSetEntry> set = {entry("A1", "9999", "inv1", 0), entry("A2", "9999", "inv2", 0),
                                      entry("B1", "7777", "b1", 2)};
  applyMdPolicy(set.data(), 3, nullptr);

  int result = -1;
  std::thread waiter([&] { result = waitForMdAnchor(0); });
  // Gives the thread time to block, so that the publish has to wake it. The result is read only
  // after join, which keeps the plain int free of a race.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  publishMdAnchorOutcome(0, true);
  waiter.join();
  EXPECT_EQ(result, kMdGateGo);
  EXPECT_EQ(waitForMdAnchor(0), kMdGateGo) << "a ready anchor lets later logins through at once";

  std::thread failing([&] { result = waitForMdAnchor(2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A failed anchor releases its waiters too, with a result of their own, so they need not sit out
  // the timeout.
  publishMdAnchorOutcome(2, false);
  failing.join();
  EXPECT_EQ(result, kMdGateAnchorFailed);

  applyMdPolicy(set.data(), 3, nullptr);  // a new batch: every kind pending again
  // Nothing is published for the new batch, so the wait must last the full 50 ms and then report a
  // timeout. The earlier ready state of kind 0 no longer counts.
  setMdAnchorWaitForTest(50);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(waitForMdAnchor(0), kMdGateTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
  // A kind outside the range is not gated at all.
  EXPECT_EQ(waitForMdAnchor(9), kMdGateGo);
}

}  // namespace
