// The strategy, trigger-line, multi-leg and auto-trade senders: the records they fill, the refusals
// made before sending, the revision bump and the stale-data popup, and the record layouts at their
// limits (four and five legs, the longest formula).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"

namespace {

using namespace proxy_test;
using Answering = AnsweringCommandTransport;

// Sends strategy, trigger-line, multi-leg and auto-trade commands over a scripted transport and
// checks the record bytes, the refusals and the revisions held locally. Senders that take a
// callback deliver their outcome through the UI queue, so a test calls ui.drain() before it looks
// at the results; waited senders return code and message directly. The account list, the client
// strategy and trigger-line maps and the popup hook are shared by the whole process, so the
// fixture sets up what it needs and clears it after each test. Popup titles are collected in a
// global because the hook is a lambda without captures.
std::vector<std::string> g_popups;

// Collects callback outcomes in the order they are delivered. The callback holds `this`, so the
// object must outlive whatever is still queued; the message is copied into a string and does not
// depend on the sender's buffer.
struct Results {
  std::vector<std::pair<int32_t, std::string>> got;
  QKClientProxy::ResultCallback cb() {
    return [this](int32_t status, const char* message, const char*) { got.emplace_back(status, message); };
  }
};

struct StrategySenders : ::testing::Test {
  void SetUp() override {
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "S1");
    std::snprintf(a->user_id, sizeof a->user_id, "user-1");
    tillerbay::frontendAccountList->push_back(std::move(a));
    auto t = std::make_unique<Answering>();
    fake = t.get();
    proxy = std::make_unique<QKClientProxy>(std::move(t), nullptr);
    // The account list alone is not enough: the proxy also has to hear that S1 is there. After the
    // opposite update, kind 2, commands for S1 are refused as not logged in.
    QKAccountListUpdate u{};
    u.kind = 1;
    std::snprintf(u.accountId, sizeof u.accountId, "S1");
    proxy->onAccountListUpdate(u);
    g_popups.clear();
    // Popups are held back for 2 s after one is shown, so without the reset a popup from an
    // earlier test could swallow the one expected here.
    QKClientProxy::resetStaleDataPopupClockForTest();
    QKClientProxy::setStaleDataPopup([](const char* title, const char*) { g_popups.push_back(title); });
    strategy = std::make_shared<FutureStrategy>();
    strategy->id = 4242;
    strategy->revision = 7;
    strategy->leg_count = 2;
    std::snprintf(strategy->account_id, sizeof strategy->account_id, "S1");
    std::snprintf(strategy->strategy_name, sizeof strategy->strategy_name, "spread");
    std::snprintf(strategy->legs[0].contract, sizeof strategy->legs[0].contract, "rb2510");
    std::snprintf(strategy->legs[1].contract, sizeof strategy->legs[1].contract, "rb2601");
  }
  void TearDown() override {
    // Runs first, so that queued callbacks still find the proxy, `results` and the shared maps in
    // place.
    ui.drain();
    QKClientProxy::setStaleDataPopup(nullptr);
    purgeClientStrategiesOfAccount("S1");
    resetClientTriggerLines();
    tillerbay::frontendAccountList.reset();
  }
  // Needs at least one sent command, and the last one must carry a full strategy record. The
  // length check is an EXPECT because an ASSERT cannot be used in a function that returns a value,
  // so the copy runs even after a mismatch.
  StrategyCommandRecord lastRecord() {
    StrategyCommandRecord r;
    const QKCommand c = fake->last();
    EXPECT_EQ(c.payloadLength, 6912);
    std::memcpy(&r, c.payload, sizeof r);
    return r;
  }
  // Sets the answer for all following commands until the next call. The body is copied into the
  // responder but the message is kept as a pointer, so pass a literal or a string that outlives
  // its use.
  void answer(int32_t result, const char* message = "", const std::string& body = "") {
    fake->responder = [=](const QKCommand&) { return Answering::textResponse(result, message, body); };
  }

  QueuePoster ui;
  Answering* fake = nullptr;
  std::unique_ptr<QKClientProxy> proxy;
  std::shared_ptr<FutureStrategy> strategy;
  Results results;
};

TEST_F(StrategySenders, RecordsCarryTheCommonPartAndTheirOwnFields) {
  proxy->sendStrategyUpdateName(nullptr, strategy.get(), results.cb());
  StrategyCommandRecord r = lastRecord();
  EXPECT_EQ(r.header, 24);
  EXPECT_EQ(r.code, 450);
  EXPECT_EQ(r.strategyId, 4242);
  EXPECT_STREQ(r.userId, "user-1");
  EXPECT_STREQ(r.accountId, "S1");
  EXPECT_STREQ(r.contract, "rb2510");  // no descriptor: the first leg's contract
  EXPECT_STREQ(r.text1, "spread");
  EXPECT_STREQ(r.text2, "-");  // empty sub-name
  EXPECT_EQ(r.expectedRevision, 7);
  EXPECT_EQ(r.checkRevision, 1);

  // A descriptor with an empty contract name falls back to the first leg, just like a null
  // descriptor.
  tillerbay::ZRContract empty("", 2);
  // The largest int64 travels as text and keeps all its digits; as a double it would round to
  // 9223372036854775808.
  proxy->sendStrategyUpdateLegTradeLock(&empty, strategy.get(), 9223372036854775807LL, true, results.cb());
  r = lastRecord();
  EXPECT_STREQ(r.text1, "9223372036854775807");
  EXPECT_STREQ(r.contract, "rb2510");
  EXPECT_EQ(r.intArg1, 1);

  // A descriptor with a name wins over the first leg, which is rb2510.
  tillerbay::ZRContract named("rb2601", 2);
  proxy->sendStrategyCreateFromPosition(&named, strategy.get(), 3, 4, 1.5, results.cb());
  r = lastRecord();
  EXPECT_STREQ(r.contract, "rb2601");
  EXPECT_EQ(r.idArg1, 4242);
  EXPECT_DOUBLE_EQ(r.value1, 1.5);

  strategy->x = 57;
  strategy->y = 3501.5;
  EXPECT_EQ(proxy->sendStrategyUpdateXy(nullptr, strategy.get()).code, 0);
  r = lastRecord();
  EXPECT_DOUBLE_EQ(r.value1, 57.0);
  EXPECT_DOUBLE_EQ(r.value2, 3501.5);

  // Fills all but the last byte, the longest text the field can hold. The blob length leaves out
  // the terminator.
  std::memset(strategy->setting_config, 'a', sizeof strategy->setting_config - 1);
  proxy->updateStrategyTrailStopAndSetting(nullptr, strategy.get(), results.cb());
  EXPECT_EQ(lastRecord().blobLength, static_cast<int32_t>(sizeof strategy->setting_config - 1));
  strategy->trail_stop_divisor = 0;
  proxy->sendStrategyUpdateTrailstop(nullptr, strategy.get(), results.cb(), 1);
  EXPECT_EQ(lastRecord().intArg3, 2);  // the divisor is never below 2
  proxy->sendStrategyMultilegUpdateLeg(nullptr, strategy.get(), 1, results.cb());
  r = lastRecord();
  EXPECT_EQ(r.blobLength, 688);
  // Leg index 1 was asked for, so the second leg's contract must stand at this offset of the blob.
  EXPECT_STREQ(reinterpret_cast<const char*>(r.blob + 299), "rb2601");
  proxy->sendAutotradeUpdateIsDebug("S1", 77, "rb2510", 1, results.cb());
  r = lastRecord();
  EXPECT_EQ(r.idArg1, 77);
  // Auto-trade commands carry no strategy revision, so the check is switched off.
  EXPECT_EQ(r.checkRevision, 0);
  ui.drain();
  // Seven callback senders ran; sendStrategyUpdateXy returned its result directly and adds no
  // entry.
  EXPECT_EQ(results.got.size(), 7u);
}

TEST_F(StrategySenders, RefusalsBeforeSending) {
  strategy->is_trade_locked = 1;
  // The lock is looked up in the client map, so the locked strategy has to be stored there before
  // the senders run.
  storeClientStrategy(strategy->id, strategy);
  proxy->sendStrategyIncreasePosition(nullptr, strategy.get(), 1, results.cb());
  EXPECT_TRUE(fake->sent.empty());
  proxy->sendStrategyUpdateName(nullptr, strategy.get(), results.cb());  // not a trading command: sent
  EXPECT_EQ(fake->sent.size(), 1u);
  // The copy is locked too, yet its command is sent: the lock flag on the object passed in is not
  // what decides.
  FutureStrategy unknown = *strategy;
  unknown.id = 1;  // not in the mirror: no lock to look at
  proxy->sendStrategyForceClose(nullptr, &unknown, results.cb());
  EXPECT_EQ(fake->sent.size(), 2u);
  FutureStrategy stranger = unknown;
  std::snprintf(stranger.account_id, sizeof stranger.account_id, "NOPE");
  proxy->sendStrategyNormalClose(nullptr, &stranger, results.cb());
  // The same strategy was sent a moment ago with a callback, so the missing callback alone stops
  // this one.
  proxy->sendStrategyNormalClose(nullptr, &unknown, {});  // no callback: nothing at all
  // S1 stays in the front end's account list, which is why the refusal speaks of an account not
  // logged in and not of missing account data.
  QKAccountListUpdate gone{};
  gone.kind = 2;
  std::snprintf(gone.accountId, sizeof gone.accountId, "S1");
  proxy->onAccountListUpdate(gone);
  proxy->sendStrategyNormalClose(nullptr, &unknown, results.cb());
  EXPECT_EQ(fake->sent.size(), 2u);
  ui.drain();
  // In order: the locked increase, the rename, the force close, the unknown account and the
  // logged-out account. The call without a callback leaves no trace.
  ASSERT_EQ(results.got.size(), 5u);
  EXPECT_EQ(results.got[0], std::make_pair(-1, std::string("策略已锁定交易, 已拦下本笔")));
  EXPECT_EQ(results.got[3], std::make_pair(-1, std::string("账户信息缺失, 命令未发送")));
  EXPECT_EQ(results.got[4], std::make_pair(-1, std::string("目标账户未登录或正在关闭, 命令未发送")));

  auto line = std::shared_ptr<StrategyTriggerLine>(newStrategyTriggerLine());
  std::snprintf(line->account_id, sizeof line->account_id, "S1");
  // A waited sender hands its refusal back as the return value, so the UI queue must stay empty.
  const auto w = proxy->sendTriggerLineUpdateXy(nullptr, nullptr, line.get());
  EXPECT_EQ(w.code, -1);
  EXPECT_EQ(w.message, "目标账户未登录或正在关闭, 命令未发送");
  EXPECT_TRUE(ui.drain().empty());  // nothing posted
  EXPECT_EQ(proxy->sendTriggerLineDelete(nullptr, nullptr, nullptr).code, -1);
  EXPECT_EQ(proxy->sendTriggerLineUpdatePrice(nullptr, strategy.get(), nullptr).code, -1);
}

TEST_F(StrategySenders, AutotradeCommandsNameTheAutotradeAndOnlyTradingOnesCarryAKey) {
  using Sender = void (QKClientProxy::*)(const char*, int64_t, const char*, int32_t, QKClientProxy::ResultCallback);
  // One row per sender, called through a member pointer. `keyed` says whether the command must
  // carry a non-empty idempotency key, which of these three holds just for the one that closes a
  // position.
  struct Case {
    Sender send;
    int32_t code;
    int32_t value;
    bool keyed;
  };
  const Case cases[] = {
      {&QKClientProxy::sendAutotradeClosePosition, 732, -1, true},
      {&QKClientProxy::sendAutotradeUpdateStatus, 733, 2, false},
      {&QKClientProxy::sendAutotradeUpdateIsDebug, 735, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    (proxy.get()->*c.send)("S1", 4243, "rb2601", c.value, results.cb());
    EXPECT_EQ(fake->last().code, c.code);
    EXPECT_EQ(std::strlen(fake->last().idempotencyKey) != 0, c.keyed);
    const StrategyCommandRecord r = lastRecord();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.idArg1, 4243);
    // The auto-trade's id goes into idArg1; strategyId stays 0 so that the two kinds of id are not
    // mixed up.
    EXPECT_EQ(r.strategyId, 0);
    EXPECT_EQ(r.intArg1, c.value);
    EXPECT_STREQ(r.accountId, "S1");
    EXPECT_STREQ(r.userId, "user-1");
    EXPECT_STREQ(r.contract, "rb2601");
    EXPECT_EQ(r.checkRevision, 0);
  }
  const std::size_t before = fake->sent.size();
  proxy->sendAutotradeUpdateStatus("NOPE", 4243, "rb2601", 1, results.cb());
  EXPECT_EQ(fake->sent.size(), before);
  ui.drain();
  ASSERT_EQ(results.got.size(), 4u);
  EXPECT_EQ(results.got[3].first, -1);  // an unknown account: reported, not sent
}

TEST_F(StrategySenders, RevisionBumpAndStaleDataPopup) {
  storeClientStrategy(strategy->id, strategy);
  // Sent with revision 7; the successful answer raises the mirrored strategy to 8.
  proxy->sendStrategyUpdateTradeLock(nullptr, strategy.get(), true, results.cb());
  ui.drain();
  const auto mirrored = [&] { return getClientFutureStrategy(strategy->id)->revision; };
  EXPECT_EQ(mirrored(), 8);
  // A copy older than the map's goes out with the revision it holds (the back end tells this front
  // end's own changes since from another client's); a broadcast that moves the map on while the
  // command is under way keeps its revision at the answer.
  FutureStrategy seen = *strategy;
  seen.revision = 7;
  proxy->sendStrategyUpdateTradeLock(nullptr, &seen, false, results.cb());
  EXPECT_EQ(lastRecord().expectedRevision, 7);
  // Moves the map on between sending and handling the answer. The answer to a command sent with 7
  // must neither push 9 up to 10 nor pull it back to 8.
  withClientStrategy(strategy->id, [](FutureStrategy& s, ClientStrategyAnnex&) { s.revision = 9; });
  ui.drain();
  EXPECT_EQ(mirrored(), 9);

  answer(2004, "timeout");
  seen.revision = 9;
  // The callback hears -1 with the server's message, not the raw 2004.
  proxy->sendStrategyNormalClose(nullptr, &seen, results.cb());
  ui.drain();
  EXPECT_EQ(mirrored(), 10);  // a failure after the check bumps too
  EXPECT_EQ(results.got.back(), std::make_pair(-1, std::string("timeout")));

  auto line = std::shared_ptr<StrategyTriggerLine>(newStrategyTriggerLine());
  line->id = 501;
  line->revision = 3;
  std::snprintf(line->account_id, sizeof line->account_id, "S1");
  // The map shares ownership of this object, so the checks below read the mirrored revision
  // straight from `line`.
  upsertClientTriggerLine(line);
  // 2011 means that the revision check itself failed. Unlike the timeout above, it leaves the
  // local revision at 3, and it raises the popup.
  answer(2011, "stale");
  EXPECT_EQ(proxy->sendTriggerLineUpdatePrice(nullptr, nullptr, line.get()).code, -1);
  EXPECT_EQ(proxy->sendTriggerLineUpdatePrice(nullptr, nullptr, line.get()).code, -1);
  ui.drain();
  EXPECT_EQ(line->revision, 3);
  EXPECT_EQ(g_popups, std::vector<std::string>{"操作被拒绝"});  // the second within 2 s shows none
  StrategyCommandRecord r = lastRecord();
  // Unset values still go out as text: "-" for an empty string and "0" for a zero number.
  EXPECT_STREQ(r.text1, "-");
  EXPECT_STREQ(r.text2, "0");
  EXPECT_STREQ(r.text3, "0");
  EXPECT_EQ(r.triggerLineId, 501);

  answer(0);
  // A successful delete counts as a change too and takes the line from 3 to 4.
  proxy->sendTriggerLineDelete(nullptr, nullptr, line.get());
  ui.drain();
  EXPECT_EQ(line->revision, 4);
}

// A command waited for on the UI thread raises the local revision before it returns: the caller's next
// command from the front end's copy, sent before the UI queue runs, carries the revision the back end
// now holds.
TEST_F(StrategySenders, AWaitedCommandRaisesTheRevisionBeforeItReturns) {
  storeClientStrategy(strategy->id, strategy);
  answer(0);
  ASSERT_EQ(proxy->sendStrategyUpdateXy(nullptr, strategy.get()).code, 0);
  // Checked before any drain: the raise from 7 to 8 must not wait for the UI queue, or the next
  // command would go out with 7 and look stale.
  EXPECT_EQ(getClientFutureStrategy(strategy->id)->revision, 8);
  ASSERT_EQ(proxy->sendStrategyUpdateXy(nullptr, getClientFutureStrategy(strategy->id).get()).code, 0);
  EXPECT_EQ(lastRecord().expectedRevision, 8);

  auto line = std::shared_ptr<StrategyTriggerLine>(newStrategyTriggerLine());
  line->id = 502;
  line->revision = 3;
  std::snprintf(line->account_id, sizeof line->account_id, "S1");
  upsertClientTriggerLine(line);
  // The first call goes out with 3 and raises the line to 4; the second carries 4 and raises it to
  // 5.
  ASSERT_EQ(proxy->sendTriggerLineUpdatePrice(nullptr, nullptr, line.get()).code, 0);
  ASSERT_EQ(proxy->sendTriggerLineUpdatePrice(nullptr, nullptr, line.get()).code, 0);
  EXPECT_EQ(lastRecord().expectedRevision, 4);
  EXPECT_EQ(line->revision, 5);
  // Running the queue afterwards must not count the same answers again: the line stays at 5 and
  // the strategy at 9.
  ui.drain();
  EXPECT_EQ(line->revision, 5);
  EXPECT_EQ(getClientFutureStrategy(strategy->id)->revision, 9);
  EXPECT_TRUE(g_popups.empty());
}

TEST_F(StrategySenders, TriggerLineAddTakesTheNewId) {
  StrategyTriggerLine line{};
  std::snprintf(line.account_id, sizeof line.account_id, "S1");
  std::snprintf(line.contract, sizeof line.contract, "rb2510");
  // A negative value shows that x1 is carried as a signed 64-bit number, read back from offset 56
  // of the blob.
  line.x1 = -3;
  answer(0, "", "");
  EXPECT_EQ(proxy->sendTriggerLineAdd(nullptr, nullptr, &line).code, 0);
  EXPECT_EQ(line.id, 0);  // empty body: unchanged
  StrategyCommandRecord r = lastRecord();
  EXPECT_EQ(r.blobLength, 1216);
  int64_t x1 = 0;
  std::memcpy(&x1, r.blob + 56, 8);
  EXPECT_EQ(x1, -3);
  EXPECT_STREQ(r.contract, "rb2510");
  // 8589934593 is 2^33 + 1, so an id cut to 32 bits would come back as 1.
  answer(0, "", "8589934593");
  // With a strategy given, the record names it; the line's new id is written into the caller's own
  // object.
  EXPECT_EQ(proxy->sendTriggerLineAdd(nullptr, strategy.get(), &line).code, 0);
  EXPECT_EQ(line.id, 8589934593LL);
  EXPECT_EQ(lastRecord().strategyId, 4242);
}

// Builds a combination for S1 with exactly `legs` legs named leg0, leg1 and so on. Existing legs
// are cleared first so that the count is exact, and the preset GUID lets a test see whether an
// answer replaced it. The contract takes ownership of each leg.
std::unique_ptr<tillerbay::ZRContract> combination(int legs) {
  auto c = std::make_unique<tillerbay::ZRContract>("combo", 2);
  c->clearLegs();
  c->isMultiLeg = true;
  std::snprintf(c->accountId, sizeof c->accountId, "S1");
  std::snprintf(c->GUID, sizeof c->GUID, "GUID-OLD");
  for (int i = 0; i < legs; ++i) {
    auto l = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(l->contract, sizeof l->contract, "leg%d", i);
    c->addLeg(std::move(l));
  }
  return c;
}

TEST_F(StrategySenders, CombinationsOfMoreThanFourLegsAreRefused) {
  auto four = combination(4);
  answer(0, "", "GUID-NEW");
  EXPECT_EQ(proxy->saveMultilegContract(four.get()).code, 0);
  const QKCommand sent = fake->last();
  EXPECT_EQ(sent.payloadLength, 1536);
  int32_t legCount = 0;
  std::memcpy(&legCount, sent.payload + 8, 4);
  EXPECT_EQ(legCount, 4);
  // Legs start at 576 and take 224 bytes each, so the fourth begins at 576 + 3 * 224 = 1248 and
  // the fourth ends at 1472. A fifth would end at 1696, past the 1536-byte record, hence the limit
  // of four.
  EXPECT_STREQ(reinterpret_cast<const char*>(sent.payload + 576 + 3 * 224 + 48), "leg3");
  // The answer's body is the new id and replaces the one held by the caller's object.
  EXPECT_STREQ(four->GUID, "GUID-NEW");

  // Both kinds of sender refuse with the same text and send nothing: the waited one returns it,
  // the other delivers it through its callback.
  auto five = combination(5);
  const std::size_t before = fake->sent.size();
  const auto refused = proxy->saveMultilegContract(five.get());
  EXPECT_EQ(refused.code, -1);
  EXPECT_EQ(refused.message, "组合腿数超过4条, 命令未发送");
  std::vector<std::string> names;
  proxy->queryMultilegAutoName(five.get(), nullptr,
                               [&](int32_t, const char* m, const QKClientProxy::QKMultilegAutoNameResult&) { names.push_back(m); });
  EXPECT_EQ(fake->sent.size(), before);
  ui.drain();
  EXPECT_EQ(names, std::vector<std::string>{"组合腿数超过4条, 命令未发送"});
  EXPECT_EQ(proxy->saveMultilegContract(nullptr).message, "组合对象为空，命令未发送");

  auto three = combination(3);
  proxy->queryMultilegAutoName(three.get(), nullptr, [](int32_t, const char*, const auto&) {});
  StrategyCommandRecord r = lastRecord();
  EXPECT_EQ(r.blobLength, 1536);
  std::memcpy(&legCount, r.blob + 8, 4);
  EXPECT_EQ(legCount, 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.blob + 16), "");  // no id for a name query
  // With a strategy given, the query sends no combination at all.
  proxy->queryMultilegAutoName(three.get(), strategy.get(), [](int32_t, const char*, const auto&) {});
  EXPECT_EQ(lastRecord().blobLength, 0);

  // Just result 1 means that the combination exists. An error such as 1009 also reads as false, so
  // a caller cannot tell it from "not there".
  for (auto [result, exists] : {std::pair{1, true}, std::pair{0, false}, std::pair{1009, false}}) {
    answer(result);
    EXPECT_EQ(proxy->multilegContractExists(three.get()), exists);
  }
}

TEST_F(StrategySenders, LegEditsCallBackWithTheirResultRecord) {
  auto combo = combination(2);
  std::vector<std::pair<int32_t, int>> got;
  // Keeps the first byte of the result record: 5 when it came from the answer body, 0 when a
  // refusal passed an empty record.
  auto cb = [&](int32_t result, const char*, const QKClientProxy::QKMultilegSetLegResult& rec) {
    got.emplace_back(result, rec[0]);
  };
  std::vector<unsigned char> body(1048, 5);
  fake->responder = [&](const QKCommand&) { return Answering::response(0, "", body.data(), 1048); };
  proxy->setMultilegLegNum(combo.get(), strategy.get(), 1, 3, cb);
  StrategyCommandRecord r = lastRecord();
  EXPECT_EQ(r.intArg1, 1);
  EXPECT_EQ(r.intArg2, 3);
  EXPECT_STREQ(r.text1, "GUID-OLD");
  EXPECT_EQ(r.checkRevision, 1);
  // This edit passes no strategy, so there is no revision to check.
  proxy->setMultilegLegPriceMode(combo.get(), 0, 2, cb);
  EXPECT_EQ(lastRecord().checkRevision, 0);
  std::string refusal;
  // Without an account on the combination and with no strategy passed, the sender has nothing to
  // address the command to. It still calls back, with a zeroed record.
  combo->accountId[0] = '\0';
  proxy->setMultilegLegPriceMode(combo.get(), 0, 2,
                                 [&](int32_t, const char* m, const QKClientProxy::QKMultilegSetLegResult& rec) {
                                   refusal = m;
                                   got.emplace_back(-1, rec[0]);
                                 });
  ui.drain();
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int>>{{0, 5}, {0, 5}, {-1, 0}}));
  EXPECT_EQ(refusal, "账户信息缺失(策略/组合上都没有账户号)，命令未发送  [cmd=?]");
}

TEST_F(StrategySenders, AnsweredLegEditsRaiseTheLocalRevisionBeforeTheCallerHears) {
  storeClientStrategy(strategy->id, strategy);
  auto combo = combination(2);
  const auto mirrored = [&] { return getClientFutureStrategy(strategy->id)->revision; };
  // The rows build on each other, since the map keeps its revision between them: 7 rises to 8, 9
  // and 10 in the first three and stays at 10 for the two stale answers. Reordering them changes
  // the expected numbers.
  const struct {
    uint16_t code;
    int32_t result;
    int32_t heard;  // the local revision when the callback runs
  } cases[] = {
      {617, 0, 8},
      {617, -1, 9},  // the engine refused after the check passed: the back end's counter moved too
      {616, 0, 10},
      {616, 2011, 10},  // stale: the back end's counter did not move
      {617, 2011, 10},
  };
  for (const auto& k : cases) {
    answer(k.result, k.result == 0 ? "" : "refused");
    // A copy by value, so that it keeps the revision it was sent with while the mirrored one is
    // raised.
    const FutureStrategy sent = *getClientFutureStrategy(strategy->id);
    // No revision here is -1, so a callback that never ran fails the check as well.
    int32_t heard = -1;
    auto cb = [&](int32_t, const char*, const QKClientProxy::QKMultilegSetLegResult&) { heard = mirrored(); };
    if (k.code == 616) proxy->setMultilegLeg(combo.get(), &sent, 1, "rb2605", 0, cb);
    else proxy->setMultilegLegNum(combo.get(), &sent, 0, 2, cb);
    ui.drain();
    EXPECT_EQ(heard, k.heard) << k.code << " " << k.result;
  }
}

TEST_F(StrategySenders, AutotradeSendersAndTheFormulaLimit) {
  tillerbay::ZRAutoTradeData d{};
  d.id = 31;
  d.type = 1;
  std::snprintf(d.accountId, sizeof d.accountId, "S1");
  std::snprintf(d.contract, sizeof d.contract, "rb2510");
  AutoTradeSpecialInput in;
  // The longest formula accepted: 6874 characters and the terminator make 6875 bytes. They follow
  // the length at offset 1252, so the payload is 1252 + 4 + 6875 = 8131 bytes.
  in.formula = std::string(6874, 'f');
  proxy->sendAutotradeSpecialOption(d, in, results.cb());
  QKCommand c = fake->last();
  EXPECT_EQ(c.code, 737);
  EXPECT_EQ(c.payloadLength, 8131);
  int32_t n = 0;
  std::memcpy(&n, c.payload + 1252, 4);
  EXPECT_EQ(n, 6875);
  // One more character is refused before sending, and the callback hears why.
  in.formula.push_back('f');
  const std::size_t before = fake->sent.size();
  proxy->sendAutotradeSpecialOption(d, in, results.cb());
  EXPECT_EQ(fake->sent.size(), before);

  SpreadTierOptions options{};
  // The sender writes version 1 itself, whatever the caller left in the field.
  options.version = 9;
  proxy->sendSpreadTierOption("S1", options, results.cb());
  int32_t version = 0;
  std::memcpy(&version, fake->last().payload, 4);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(fake->last().payloadLength, 472);
  proxy->sendAutotradeBasicOption(d, results.cb());
  EXPECT_EQ(fake->last().payloadLength, 1560);

  // An account that is not in the list makes both option senders refuse.
  std::snprintf(d.accountId, sizeof d.accountId, "OFFLINE");
  const std::size_t sentBefore = fake->sent.size();
  proxy->sendAutotradeBasicOption(d, results.cb());
  proxy->sendSpreadTierOption("OFFLINE", options, results.cb());
  EXPECT_EQ(fake->sent.size(), sentBefore);
  proxy->addAutotrade(d, results.cb());  // creating needs no logged-in account
  EXPECT_EQ(fake->last().code, 700);
  EXPECT_EQ(fake->last().payloadLength, 144);
  ui.drain();
  // Entry 1 is the formula that was too long; entries 4 and 5 are the two refusals for the unknown
  // account; the creation comes last.
  ASSERT_EQ(results.got.size(), 7u);
  EXPECT_EQ(results.got[1], std::make_pair(-1, std::string("指标公式过长, 无法保存")));
  EXPECT_EQ(results.got[4], std::make_pair(-1, std::string("账户信息缺失, 命令未发送")));
}

}  // namespace
