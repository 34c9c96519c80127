// Session senders of the client proxy: refusals before sending, default failure texts, answers of
// fixed size, the login round's limit, the replay clock, and the strategy market-data subscription.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/favorite_commands.h"
#include "contract/frontend_account_list.h"
#include "db/rate_and_maker_data.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Drives a QKClientProxy over a scripted transport and checks both what goes out and what the
// caller gets back. The fake records commands in `sent` and answers through `responder`, which
// stays in force until a test replaces it, so the order of steps inside a test matters. `bare` has
// neither transport nor second argument and gives the refusals for a missing connection. Refusals
// are told from failed answers by whether `sent` grew.
struct Sessions : ::testing::Test {
  void SetUp() override {
    auto t = std::make_unique<Answering>();
    // Taken before the move, since the proxy owns the transport afterwards. The pointer is good
    // for as long as `proxy` lives.
    fake = t.get();
    proxy = std::make_unique<QKClientProxy>(std::move(t), nullptr);
  }
  QueuePoster ui;
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
  QKClientProxy bare{nullptr, nullptr};
};

TEST_F(Sessions, BooleanSendersRefuseBadArgumentsAndNameTheirFailure) {
  std::string error;
  CsvPreview preview;
  // 512 bytes is one over the limit, and the refusal must come before anything is sent. The
  // 511-byte path below is the longest one accepted.
  EXPECT_FALSE(proxy->previewCsv(std::string(512, 'p').c_str(), preview, &error));
  EXPECT_EQ(error, "文件路径为空或超过511字节");
  EXPECT_TRUE(fake->sent.empty());
  EXPECT_TRUE(proxy->previewCsv(std::string(511, 'p').c_str(), preview, &error));
  EXPECT_EQ(fake->last().payloadLength, 520);
  EXPECT_FALSE(proxy->switchReplayDataSource("", "fmt", &error));
  EXPECT_EQ(error, "文件路径或格式名称为空或过长");
  // These two senders word a missing connection differently, so each text is pinned on its own.
  EXPECT_FALSE(bare.controlReplay(1, 0, "", "", &error));
  EXPECT_EQ(error, "transport 未就绪");
  EXPECT_FALSE(bare.updateSimBacktestSettings(true, &error));
  EXPECT_EQ(error, "连接尚未就绪");
  // The names are filled in so that the exchange type 8 is what gets refused.
  EXPECT_FALSE(proxy->SetMdAccount(8, "a", "b", "c", &error));
  EXPECT_EQ(error, "exchange_type 越界");
  int32_t code = 0;
  EXPECT_FALSE(proxy->switchMdAccount(1, "", &error, &code));
  EXPECT_EQ(error, "目标账户为空");
  EXPECT_EQ(code, kResultInvalidArgument);

  // An empty message in a failed answer is replaced by the sender's own default text; a message
  // that is there reaches the caller unchanged.
  const struct {
    const char* message;
    const char* expected;
  } failures[] = {{"", "回放控制失败"}, {"replay busy", "replay busy"}};
  for (const auto& f : failures) {
    fake->responder = [&](const QKCommand&) { return Answering::response(2005, f.message); };
    EXPECT_FALSE(proxy->controlReplay(3, 200, "a", "b", &error));
    EXPECT_EQ(error, f.expected);
  }
  // The last command was answered with a failure but was still sent, so its payload can be read
  // back.
  QKPaperCtpReplayControl sent;
  std::memcpy(&sent, fake->last().payload, sizeof sent);
  EXPECT_EQ(sent.action, 3);
  EXPECT_EQ(sent.value, 200);
  EXPECT_STREQ(sent.text2, "b");
}

TEST_F(Sessions, MarketDataAnchorAndLoginRound) {
  std::string account, error, serving;
  bool allowed = true;
  // A result of 0 is not enough: a body whose length differs from MdAnchorPayload's is refused.
  std::vector<unsigned char> body(271);
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", body.data(), static_cast<int32_t>(body.size())); };
  EXPECT_FALSE(proxy->QueryMdAccount(0, &account, &error, &allowed, &serving));
  EXPECT_EQ(error, "回包载荷长度不符");
  MdAnchorPayload p{};
  std::snprintf(p.accountId, sizeof p.accountId, "A1");
  p.switchAllowed = 1;
  std::snprintf(p.servingAccount, sizeof p.servingAccount, "A2");
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", &p, sizeof p); };
  EXPECT_TRUE(proxy->QueryMdAccount(2, &account, &error, &allowed, &serving));
  // The exchange kind travels in the command's volume field.
  EXPECT_EQ(fake->last().volume, 2);
  EXPECT_EQ(account, "A1");
  EXPECT_TRUE(allowed);
  EXPECT_EQ(serving, "A2");

  std::vector<std::string> ids;
  for (int i = 0; i < 40; ++i) ids.push_back("acct" + std::to_string(i));
  std::vector<LoginRoundAccount> round;
  // Filled after `ids` is complete, because growing `ids` could move its strings and leave these
  // c_str() pointers dangling.
  for (const auto& id : ids) round.push_back({id.c_str(), "9999", id.c_str(), 0});
  LoginSessionAnswer answer{};
  answer.header = 24;
  answer.count = 2;
  answer.entries[0] = {0, "acct0"};
  answer.entries[1] = {3, "acct7"};
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", &answer, sizeof answer); };
  std::map<int32_t, std::string> anchors;
  // False here does not mean that nothing happened: of the 40 accounts 32 are sent, the answer is
  // read, and the anchors are filled. The error reports the accounts left out.
  EXPECT_FALSE(proxy->BeginLoginSession(round, &error, &anchors));
  EXPECT_EQ(error, "本次登录账户数超过上限, 超出部分未纳入行情锚解析");
  int32_t count = 0;
  std::memcpy(&count, fake->last().payload + 4, 4);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(anchors, (std::map<int32_t, std::string>{{0, "acct0"}, {3, "acct7"}}));
}

TEST_F(Sessions, ReplayClockAndReplayState) {
  ReplayProgress progress{};
  // 93015 is 09:30:15 read as UTC+8, hence 01:30:15 UTC: midnight 1704153600 plus 5415 seconds
  // gives 1704159015.
  const int32_t state = 1, tod = 93015, date = 20240102;
  std::memcpy(progress.data(), &state, 4);
  std::memcpy(progress.data() + 28, &tod, 4);
  std::memcpy(progress.data() + 32, &date, 4);
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", progress.data(), 40); };
  EXPECT_EQ(proxy->getReplayClockTime(), 1704159015);  // 2024-01-02 01:30:15 UTC
  EXPECT_FALSE(proxy->isLocalReplayInactive(4));
  EXPECT_FALSE(proxy->isLocalReplayInactive(0));
  // The count is taken after the first queries, so an unchanged count shows that the second clock
  // read sent no command.
  const std::size_t sent = fake->sent.size();
  EXPECT_EQ(proxy->getReplayClockTime(), 1704159015);  // cached
  EXPECT_EQ(fake->sent.size(), sent);
  // A failed state query counts as inactive, even though an earlier answer reported state 1.
  fake->responder = [](const QKCommand&) { return Answering::response(2002, "not logged in"); };
  EXPECT_TRUE(proxy->isLocalReplayInactive(4));
  EXPECT_EQ(bare.getReplayClockTime(), 0);
}

TEST_F(Sessions, WaitingSendersCheckTheirArguments) {
  EXPECT_EQ(bare.deleteTradingAccount("A1"), kResultNotConnected);
  EXPECT_EQ(proxy->deleteTradingAccount(""), kResultInvalidArgument);
  EXPECT_EQ(proxy->setAccountLoginFlag("A1", 1), 0);
  EXPECT_EQ(fake->last().direction, 1);
  EXPECT_EQ(proxy->markStrategyForceClosed("u", "", 5), kResultInvalidArgument);
  EXPECT_EQ(proxy->markStrategyForceClosed("u", "A1", 5), 0);
  // The numeric id 5 travels as decimal text.
  EXPECT_STREQ(fake->last().idText, "5");
  EXPECT_EQ(fake->last().direction, 4);
  // 0x01000000 has just its fourth byte set, so a value cut to 24 bits or fewer would arrive as 0.
  proxy->applyAccountOption("A1", 3, 0x01000000);
  EXPECT_EQ(fake->last().payloadLength, 8);
  int32_t limits[2];
  std::memcpy(limits, fake->last().payload, 8);
  EXPECT_EQ(limits[1], 0x01000000);
  QKIndicator indicator;
  // A successful answer with too short a body gives the same code as the empty name refused
  // locally below.
  std::vector<unsigned char> shortBody(100);
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", shortBody.data(), 100); };
  EXPECT_EQ(proxy->getIndicator("u", "MA", indicator), kResultInvalidArgument);
  EXPECT_EQ(proxy->getIndicator("u", "", indicator), kResultInvalidArgument);
  NodeTradeOptions options{};
  options[6] = 5;
  // The 44 bytes are eleven int32 values, all 7, so the preset 5 turning into 7 shows that the
  // answer overwrote the caller's options.
  std::vector<int32_t> answer(11, 7);
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", answer.data(), 44); };
  EXPECT_EQ(proxy->fetchNodeTradeOptions(options), 0);
  EXPECT_EQ(options[6], 7);
  EXPECT_EQ(proxy->loadMakerUser(""), nullptr);
}

struct WindowHandler : ITickMarketDataHandler {
  void onTick(const QKTick&) override {}
  uintptr_t tickWindowHandle() const override { return window; }
  uintptr_t window = 0x51;
};

TEST_F(Sessions, StrategyMarketDataIsSubscribedOnTheAccountsKind) {
  tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
  auto a = std::make_unique<CTPAccount>();
  std::snprintf(a->id, sizeof a->id, "M1");
  // Both leg subscriptions must carry this kind, which the proxy finds through the strategy's
  // account id.
  a->exchange_type = 3;
  tillerbay::frontendAccountList->push_back(std::move(a));
  FutureStrategy s;
  s.id = 12;
  s.leg_count = 2;
  std::snprintf(s.account_id, sizeof s.account_id, "M1");
  std::snprintf(s.legs[0].contract, sizeof s.legs[0].contract, "10000001");
  std::snprintf(s.legs[1].contract, sizeof s.legs[1].contract, "10000002");
  WindowHandler h;
  EXPECT_EQ(proxy->subscribeStrategyMd(&s, &h), 0);
  EXPECT_EQ(proxy->ticks().keyCount(), 2u);
  std::vector<uint16_t> md;
  for (const auto& c : fake->sent)
    if (c.code == 200) md.push_back(static_cast<uint16_t>(c.volume));
  EXPECT_EQ(md, (std::vector<uint16_t>{3, 3}));
  h.window = 0;
  EXPECT_EQ(proxy->subscribeStrategyMd(&s, &h), -1);  // no window, no fallback
  std::snprintf(s.account_id, sizeof s.account_id, "UNKNOWN");
  // The window is restored so that the unknown account is the sole reason left for the -1.
  h.window = 0x51;
  EXPECT_EQ(proxy->subscribeStrategyMd(&s, &h), -1);
  // The handler is a local and the proxy outlives it, so its subscriptions are dropped before it
  // goes out of scope.
  proxy->ticks().unsubscribeTicksForHandler(&h);
  tillerbay::frontendAccountList.reset();
}

}  // namespace
