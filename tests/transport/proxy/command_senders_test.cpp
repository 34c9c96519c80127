// The account, group, settlement, limit, table and order senders against a transport that answers
// at once: what goes on the wire, how replies become results, and the refusals made before sending.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

#include "backend/account_commands.h"
#include "contract/zr_contract.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Runs the proxy's senders against a transport that answers each command inside the send, so a
// test can look at the sent command and the result straight after the call. A test sets the
// responder to choose the reply, calls a sender, then checks the last command sent and what the
// reply was turned into. Refusals made before sending show as an unchanged count of sent commands.
// Answers meant for the UI thread wait in the poster until drain(). The poster is declared before
// the proxies and therefore destroyed after them, and a second proxy without transports covers the
// unconnected case.
struct Senders : ::testing::Test {
  void SetUp() override {
    auto t = std::make_unique<Answering>();
    fake = t.get();
    proxy = std::make_unique<QKClientProxy>(std::move(t), nullptr);
  }
  void login(const char* account) {
    QKAccountListUpdate u{};
    u.kind = 1;
    std::snprintf(u.accountId, sizeof u.accountId, "%s", account);
    proxy->onAccountListUpdate(u);
  }
  std::string payloadText(const QKCommand& c) { return reinterpret_cast<const char*>(c.payload); }

  QueuePoster ui;
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
  QKClientProxy bare{nullptr, nullptr};
};

TEST_F(Senders, StartAndStopAccount) {
  std::string text;
  int32_t code = 0;
  // An empty id is refused before the transport is touched, with the proxy's own text and code.
  EXPECT_FALSE(proxy->StartAccount("", &text, &code));
  EXPECT_EQ(text, "账户 id 为空");
  EXPECT_EQ(code, kResultInvalidArgument);
  EXPECT_TRUE(fake->sent.empty());
  EXPECT_FALSE(bare.StartAccount("8001", &text, &code));
  EXPECT_EQ(text, "transport 未就绪");

  EXPECT_TRUE(proxy->StartAccount("8001", &text, &code));
  EXPECT_EQ(fake->last().code, 120);
  EXPECT_STREQ(fake->last().accountId, "8001");
  // The reply's code reaches the caller unchanged, but its message does not: the text is the
  // proxy's own sentence with the account in it, not "busy".
  fake->responder = [](const QKCommand&) { return Answering::response(kResultLoggingIn, "busy"); };
  EXPECT_FALSE(proxy->StartAccount("8001", &text, &code));
  EXPECT_EQ(code, kResultLoggingIn);
  EXPECT_EQ(text, "账户启动请求被拒 8001");

  // A refused stop leaves the account logged in; an accepted one removes it at once.
  login("8001");
  proxy->StopAccount("8001", 0);
  EXPECT_TRUE(proxy->isAccountLoggedIn("8001"));
  // With no responder set the fake answers with success, which is what makes the second stop an
  // accepted one.
  fake->responder = {};
  proxy->StopAccount("8001", 0);
  EXPECT_FALSE(proxy->isAccountLoggedIn("8001"));
  EXPECT_EQ(fake->last().code, 121);
}

TEST_F(Senders, DefaultAccountIsTheSmallestLoggedInId) {
  EXPECT_EQ(proxy->defaultAccountId(), "");
  EXPECT_EQ(proxy->queryNotices("", 0), -1);
  EXPECT_TRUE(fake->sent.empty());
  // The larger id logs in first, so taking the first account to log in would give 9002 and fail.
  login("9002");
  login("1001");
  EXPECT_EQ(proxy->defaultAccountId(), "1001");
  EXPECT_FALSE(proxy->isAccountLoggedIn(""));
  // Kind 1 has a code of its own, 327; the other kinds tried, 0 and 2, share 326. The empty
  // account is replaced by the default, 1001, before sending.
  const struct {
    int32_t kind;
    uint16_t code;
  } cases[] = {{1, 327}, {0, 326}, {2, 326}};
  for (const auto& c : cases) {
    EXPECT_EQ(proxy->queryNotices("", c.kind), 0);
    EXPECT_EQ(fake->last().code, c.code);
    EXPECT_STREQ(fake->last().accountId, "1001");
  }
  EXPECT_EQ(proxy->querySettlementStatement(nullptr, "20240102"), 0);
  EXPECT_EQ(payloadText(fake->last()), "20240102");
  // The date is in the payload although the length stays 0, so the length does not tell whether a
  // date was given.
  EXPECT_EQ(fake->last().payloadLength, 0);
}

TEST_F(Senders, PasswordChangeSendsBothPasswordsAndRefusesALineFeed) {
  int32_t code = 0;
  std::string text;
  // The result -2 means nothing was sent: it stands for a missing account here and for a missing
  // transport at the end of the test.
  EXPECT_EQ(proxy->changeTradingPassword("", "a", "b", &code, &text), -2);  // no account
  login("8001");
  fake->responder = [](const QKCommand&) { return Answering::textResponse(0, "", "changed"); };
  // Never to the logged-in account in place of a named one.
  const std::size_t unsent = fake->sent.size();
  EXPECT_EQ(proxy->changeTradingPassword("", "old pw", "new pw", &code, &text), -2);
  EXPECT_EQ(fake->sent.size(), unsent);
  EXPECT_EQ(proxy->changeTradingPassword("8001", "old pw", "new pw", &code, &text), 0);
  EXPECT_EQ(fake->last().code, 122);
  EXPECT_STREQ(fake->last().accountId, "8001");
  // One line feed separates the two passwords in the payload. A line feed inside either would move
  // the split, which is why such a password is refused before sending.
  EXPECT_EQ(payloadText(fake->last()), "old pw\nnew pw");
  EXPECT_EQ(text, "changed");
  const std::size_t before = fake->sent.size();
  EXPECT_EQ(proxy->changeFundsPassword("8001", "old", "new\nline", &code, &text), kResultInvalidArgument);
  EXPECT_EQ(proxy->changeFundsPassword("8001", std::string(129, 'x'), "new", &code, &text), kResultInvalidArgument);
  EXPECT_EQ(fake->sent.size(), before);
  EXPECT_EQ(bare.changeFundsPassword("8001", "a", "b", &code, &text), -2);
}

TEST_F(Senders, RowTablesAreCheckedBeforeTheirRowsAreTaken) {
  // Starts with three rows, so the cases that expect none also prove that a refused reply empties
  // the caller's vector.
  std::vector<AccountGroupRecord> groups(3);
  // The row size in the reply must match the record's 848 bytes: two rows of 840 are refused
  // whole, even though the reply says success. No rows at all is a valid answer, and a successful
  // reply with a five-byte body that is no table is not.
  const struct {
    QKResponse reply;
    int32_t code;
    std::size_t rows;
  } cases[] = {
      {Answering::rowsResponse(848, 2, 2), 0, 2},
      {Answering::rowsResponse(840, 2, 2), kResultInvalidArgument, 0},
      {Answering::rowsResponse(848, 0, 0), 0, 0},
      {Answering::response(kResultNotLoggedIn, "no"), kResultNotLoggedIn, 0},
      {Answering::response(0, "", "short", 5), kResultInvalidArgument, 0},
  };
  for (const auto& c : cases) {
    fake->responder = [&](const QKCommand&) { return c.reply; };
    EXPECT_EQ(proxy->queryAccountGroups(groups), c.code);
    EXPECT_EQ(groups.size(), c.rows);
  }
  // A body shorter than the rows it announces.
  QKResponse torn = Answering::rowsResponse(52, 3, 3);
  // One byte short of three full rows: the two complete rows are not handed over either, because
  // the table is checked as a whole.
  torn.bodyLength -= 1;
  std::vector<ContractLimitSetting> limits;
  bool truncated = true;
  fake->responder = [&](const QKCommand&) { return torn; };
  EXPECT_EQ(proxy->queryContractLimitSettings("8001", limits, &truncated), kResultInvalidArgument);
  EXPECT_TRUE(limits.empty());
  // Pages of at most `perPage` rows from the offset in the volume; a second page that is torn keeps
  // the first and says the rows were cut short.
  for (auto [perPage, tornSecond, rows, cut] :
       {std::tuple{5, false, 7, false}, std::tuple{7, false, 7, false}, std::tuple{5, true, 5, true}}) {
    // Seven rows exist in all. With five a page, offset 0 gives 5 and offset 5 gives min(5, 7 - 5)
    // = 2; with seven a page the first reply is complete. When the second page is torn the call
    // still returns 0, so a caller has to look at the flag to learn that rows 6 and 7 are absent.
    fake->responder = [&](const QKCommand& c) {
      QKResponse page = Answering::rowsResponse(52, std::min(perPage, 7 - c.volume), 7, c.volume);
      if (tornSecond && c.volume > 0) page.bodyLength -= 1;
      return page;
    };
    limits.clear();
    EXPECT_EQ(proxy->queryContractLimitSettings("8001", limits, &truncated), 0);
    EXPECT_EQ(limits.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(truncated, cut);
  }
  EXPECT_EQ(proxy->queryContractLimitSettings("", limits, &truncated), kResultInvalidArgument);
}

TEST_F(Senders, GroupsAndLimits) {
  AccountGroupRecord g{};
  std::snprintf(g.name, sizeof g.name, "g1");
  int64_t id = 0;
  std::string text, detail;
  // Wider than 32 bits on purpose: an id cut to an int would come back as 0x34567890.
  const int64_t given = 0x1234567890LL;
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "saved", &given, 8); };
  EXPECT_EQ(proxy->saveAccountGroup(g, &id, &text), 0);
  EXPECT_EQ(id, given);
  EXPECT_EQ(fake->last().payloadLength, 848);
  const std::size_t before = fake->sent.size();
  // Id 0 is refused without sending.
  EXPECT_EQ(proxy->deleteAccountGroup(0, &text, false, &detail), kResultInvalidArgument);
  EXPECT_EQ(fake->sent.size(), before);
  // On a refusal the message and the body go to different outputs: "in use" to the text and the
  // two lines to the detail. The true argument travels as volume 1.
  fake->responder = [&](const QKCommand&) { return Answering::textResponse(1009, "in use", "s1\ns2"); };
  EXPECT_EQ(proxy->deleteAccountGroup(7, &text, true, &detail), 1009);
  EXPECT_EQ(fake->last().volume, 1);
  EXPECT_EQ(detail, "s1\ns2");
  EXPECT_EQ(text, "in use");

  ContractLimitSetting s{};
  EXPECT_EQ(proxy->saveContractLimitSetting("8001", s), kResultInvalidArgument);  // empty contract
  std::snprintf(s.contract, sizeof s.contract, "rb2510");
  fake->responder = {};
  EXPECT_EQ(proxy->saveContractLimitSetting("8001", s), 0);
  EXPECT_EQ(fake->last().payloadLength, 52);
  EXPECT_EQ(proxy->deleteContractLimitSetting("8001", "rb2510"), 0);
  EXPECT_EQ(payloadText(fake->last()), "rb2510");
  EXPECT_EQ(proxy->deleteContractLimitSetting("8001", ""), kResultInvalidArgument);
}

TEST_F(Senders, CallbackRowQueriesAnswerOnTheUiThread) {
  std::vector<std::tuple<int32_t, std::size_t, bool>> got;
  // Keeps the number of rows, not the rows, together with the code and the cut-short flag.
  auto record = [&](int32_t code, const RowBytes& rows, bool cut) { got.emplace_back(code, rows.size(), cut); };
  // 908 pages from the offset in the volume, two rows a page, until all three are in.
  fake->responder = [](const QKCommand& c) {
    return c.code == 908 ? Answering::rowsResponse(48, std::min(2, 3 - c.volume), 3, c.volume)
                         : Answering::rowsResponse(248, 1, 1);
  };
  proxy->queryDailyEquity("8001", "20240101", nullptr, record);
  // The transport answers at once, so the last command is already the second page; the checks
  // below show that it carries the dates again.
  const QKCommand sent = fake->last();
  // Two fields of nine bytes, eight digits and a terminator each. The null end date leaves the
  // second field, at offset 9, empty.
  EXPECT_EQ(sent.payloadLength, 18);
  EXPECT_STREQ(reinterpret_cast<const char*>(sent.payload), "20240101");
  EXPECT_STREQ(reinterpret_cast<const char*>(sent.payload + 9), "");
  proxy->queryStrategyPositionReconcile("8001", record);
  // Nothing is sent, yet the callback still gets its answer, through the UI queue like the others.
  // That is why three answers arrive for three sent commands although one query took two of them.
  proxy->queryMessageVolumesAsync("", record);  // refused: no account
  proxy->queryFollowDeviations("8001", {});       // no callback: nothing sent
  EXPECT_EQ(fake->sent.size(), 3u) << "two pages of 908 and one 905";
  EXPECT_EQ(fake->sent[1].volume, 2) << "the second page starts after the rows received";
  EXPECT_TRUE(got.empty());
  ui.drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_tuple(0, std::size_t{3}, false));
  EXPECT_EQ(got[1], std::make_tuple(0, std::size_t{1}, false));
  EXPECT_EQ(got[2], std::make_tuple(int32_t{kResultInvalidArgument}, std::size_t{0}, false));

  // A page that fails after the first keeps what came and says it is cut short; a first page that
  // fails gives its code and no rows.
  got.clear();
  // Failing at offset 2 loses the second page only: code 0, two rows, cut short. Failing at offset
  // 0 leaves nothing to keep, so the error code itself is reported.
  for (int32_t failingOffset : {2, 0}) {
    fake->responder = [failingOffset](const QKCommand& c) {
      return c.volume == failingOffset ? Answering::response(kResultNotLoggedIn, "gone")
                                       : Answering::rowsResponse(48, 2, 3, c.volume);
    };
    proxy->queryDailyEquity("8001", "20240101", "20240301", record);
  }
  ui.drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_tuple(0, std::size_t{2}, true));
  EXPECT_EQ(got[1], std::make_tuple(int32_t{kResultNotLoggedIn}, std::size_t{0}, false));
}

TEST_F(Senders, DiagnosticsSettlementsAndCommissionRefresh) {
  std::vector<std::string> lines;
  proxy->queryEngineDiagnostics(lines);  // no default account: nothing sent
  EXPECT_TRUE(fake->sent.empty());
  login("8001");
  // The empty line in the middle and the line feed at the end add no entries, so the four pieces
  // of this body become two lines.
  fake->responder = [](const QKCommand&) { return Answering::textResponse(0, "", "one\n\ntwo\n"); };
  proxy->queryEngineDiagnostics(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));

  std::vector<std::pair<std::string, bool>> downloads;
  // The four-byte body carries whether the download started; the callback gets it as its bool, and
  // false when the request is refused.
  const int32_t started = 1;
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "go", &started, 4); };
  proxy->downloadSettlements("8001", [&](const char* m, bool s) { downloads.emplace_back(m, s); });
  EXPECT_EQ(fake->last().payloadLength, 4);
  fake->responder = [&](const QKCommand&) { return Answering::response(2005, "no"); };
  proxy->downloadSettlements("8001", [&](const char* m, bool s) { downloads.emplace_back(m, s); });
  // Called on the transport's thread, not posted.
  EXPECT_EQ(downloads, (std::vector<std::pair<std::string, bool>>{{"go", true}, {"no", false}}));

  tillerbay::ZRContract spread("sp", 2);
  auto leg = [](const char* code) {
    auto l = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(l->contract, sizeof l->contract, "%s", code);
    return l;
  };
  spread.addLeg(leg("rb2510"));
  // A leg with an empty code is passed over, so the payload has no blank line between rb2510 and
  // rb2601.
  spread.addLeg(leg(""));
  spread.addLeg(leg("rb2601"));
  fake->responder = {};
  proxy->requestCommissionRefresh("", &spread);
  EXPECT_EQ(fake->last().code, 340);
  EXPECT_EQ(payloadText(fake->last()), "sp\nrb2510\nrb2601\n");  // the descriptor carries its own code as a leg
}

TEST_F(Senders, OrdersGoOutWhole) {
  OrderRequest o{};
  std::snprintf(o.contract, sizeof o.contract, "rb2510");
  std::snprintf(o.exchange, sizeof o.exchange, "SHFE");
  std::snprintf(o.accountId, sizeof o.accountId, "8001");
  std::snprintf(o.orderRef, sizeof o.orderRef, "12");
  o.direction = 1;
  o.offsetFlag = 3;
  o.price = 3500.5;
  o.volume = 2;
  // get() returns at once because the reply was made during the send; with a silent transport it
  // would block this thread.
  EXPECT_EQ(proxy->insertOrder(o).get().result, 0);
  const QKCommand c = fake->last();
  EXPECT_EQ(c.code, 302);
  EXPECT_STREQ(c.contract, "rb2510");
  EXPECT_STREQ(c.orderRef, "12");
  EXPECT_EQ(c.offsetFlag, 3);
  EXPECT_DOUBLE_EQ(c.price, 3500.5);
  EXPECT_NE(c.idempotencyKey[0], '\0');
  EXPECT_EQ(proxy->cancelOrder("12", nullptr, nullptr, "8001").get().result, 0);
  EXPECT_EQ(fake->last().code, 301);
  EXPECT_EQ(bare.insertOrder(o).get().result, kResultNotConnected);
  // Ties each snapshot request to its code. The last branch takes whatever is not named before it,
  // so a code added to the list needs its own branch, or the trigger-line request is sent for it
  // and the check fails.
  for (uint16_t code : {106, 221, 330, 331, 332, 522}) {
    (code == 106   ? proxy->requestBalanceSnapshot("8001")
     : code == 221 ? proxy->requestContractSnapshot("8001")
     : code == 330 ? proxy->requestPositionSnapshot("8001")
     : code == 331 ? proxy->requestOrderSnapshot("8001")
     : code == 332 ? proxy->requestCombPositionSnapshot("8001")
                   : proxy->requestTriggerLineSnapshot("8001"))
        .get();
    EXPECT_EQ(fake->last().code, code);
  }
}

TEST_F(Senders, AddStrategyAdoptsTheNewIdOrNamesTheRefusal) {
  FutureStrategy s;
  std::snprintf(s.account_id, sizeof s.account_id, "8001");
  s.leg_count = 2;
  // The new id comes as decimal text in the body. It is 2^32 + 5, so the id keeps all 64 bits
  // while the sequence, its low 32 bits, becomes 5. The id is also copied to the legs, checked
  // here on the second of two.
  fake->responder = [](const QKCommand&) { return Answering::textResponse(0, "", "4294967301"); };
  auto ok = proxy->addStrategyAndAdoptId(&s);
  EXPECT_EQ(ok.first, 0);
  EXPECT_EQ(ok.second, "");
  EXPECT_EQ(s.id, 4294967301LL);
  EXPECT_EQ(s.sequence, 5);
  EXPECT_EQ(s.legs[1].strategy_id, 4294967301LL);
  EXPECT_EQ(fake->last().payloadLength, 2136);
  fake->responder = [](const QKCommand&) { return Answering::response(2005, "strategy engine not running"); };
  auto refused = proxy->addStrategyAndAdoptId(&s);
  EXPECT_EQ(refused.first, 2005);
  EXPECT_EQ(refused.second, "新增策略失败 (code=2005): strategy engine not running  [accountId=8001]");
  // The refusal clears the id adopted above, so the strategy does not go on under an id from an
  // earlier success.
  EXPECT_EQ(s.id, 0);
  // A null strategy is accepted here: the refusal still has its full text, with a placeholder for
  // the account.
  EXPECT_EQ(bare.addStrategyAndAdoptId(nullptr).second,
            "新增策略失败 (code=2003): command transport not connected  [accountId=(empty)]");
}

}  // namespace
