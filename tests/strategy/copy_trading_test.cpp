// Copy trading inside one worker: the refusals of turning it on and off, the shadow a master's record
// creates or re-links, the difference drive of a master's cumulative fills (targets, in-flight lots,
// the mirrored leg, the deviation check), the close of a flat shadow with its master, a member's
// refusal reaching the master, the enable's answer waiting for the members' and the follow-deviation
// table.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "db/account_group_data.h"
#include "db/node_option.h"
#include "db/strategy_data.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "backend/worker/copy_deviation_row.h"
#include "backend/worker/worker_events.h"
#include "shared/runtime/fixed_object_pool.h"
#include "strategy/copy_trading.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "broker/fixed_object_pools.h"
#include "db/trade_account_data.h"
#include "shared/records/ctp_account.h"
#include "strategy_engine_fixture.h"
#include "support/node_option_field.h"

namespace {

// The tests play the other account's part here: they build the records a second worker would send
// and hand the raw bytes straight to CopyTrading. Orders, relations and pending lots can therefore
// be checked as soon as a call returns, with no threads or polling.
struct CopyTradingTest : EngineFixture {
  CopyTrading& copy() { return engine->copyTrading(); }

  // The strategy id goes at payload offset 8 and the first id argument at 24; the rest stays zero.
  // The result refers to command_, so the next call frees it: finish with one command before
  // building another. A length of 0 declares an empty payload although the ids are still in the
  // buffer.
  QKCommand& strategyCommand(uint16_t code, int64_t strategyId, int64_t argId1, int length = 6904) {
    command_ = std::make_unique<QKCommand>();
    std::memset(command_.get(), 0, sizeof(QKCommand));
    command_->code = code;
    std::memcpy(command_->payload + 8, &strategyId, 8);
    std::memcpy(command_->payload + 24, &argId1, 8);
    command_->payloadLength = length;
    return *command_;
  }

  // The record is zeroed first because it travels as raw bytes, so unset text and numbers must
  // read as empty or 0. The shadow id is the master id plus 500 (7001 gives 7501), which lets a
  // test look the shadow up; master ids within one test must not lie 500 apart. The contract has
  // to be one that info() knows.
  CopyShadowCreateRecord shadowRecord(int64_t masterId, const char* contract, double ratio, int legDirection = 1) {
    CopyShadowCreateRecord r;
    std::memset(&r, 0, sizeof r);
    r.masterId = masterId;
    r.groupId = 7;
    r.shadowId = masterId + 500;
    copyFixedText(r.masterAccountId, "MASTER");
    copyFixedText(r.userId, "u1");
    copyFixedText(r.masterName, "spread");
    r.ratio = ratio;
    r.direction = 1;
    copyFixedText(r.underlying, contract);
    copyFixedText(r.contract, contract);
    copyFixedText(r.exchange, contract[0] == 'I' ? "CFFEX" : "SHFE");
    const ContractTradeInfo* c = info(contract);
    r.multiplier = c->multiplier;
    r.mintick = c->minTick;
    r.legDirection = legDirection;
    r.legNum = 1;
    return r;
  }
  // Looks the shadow up by the id in the record, so null means that no strategy has that id. This
  // is the result of a refusal, but also of a re-link, where the existing shadow keeps its own id;
  // for a re-link, check the relation instead.
  FutureStrategy* createShadow(const CopyShadowCreateRecord& r) {
    copy().createShadowStrategy(reinterpret_cast<const unsigned char*>(&r), sizeof r);
    return tools().findStrategy(r.shadowId);
  }
  // Lots are the master's running totals, not the size of one fill: after buying 1 and then 1
  // more, the second call passes 2. Repeating a total is therefore legal and must not order again
  // what is already filled or in flight.
  void drive(int64_t masterId, int buys, int sells, double price, const char* contract) {
    CopyFillDriveRecord r;
    std::memset(&r, 0, sizeof r);
    r.masterId = masterId;
    r.masterBuyLots = buys;
    r.masterSellLots = sells;
    r.price = price;
    copyFixedText(r.contract, contract);
    copy().followMasterFill(reinterpret_cast<const unsigned char*>(&r), sizeof r);
  }
  void masterClosed(int64_t masterId) {
    const CopyMasterClosedRecord r{masterId};
    copy().onMasterClosed(reinterpret_cast<const unsigned char*>(&r), sizeof r);
  }
  // Call this after the shadow exists: the routes are rebuilt between the tick and its delivery,
  // so that strategies added since the last rebuild are included.
  void ready(const char* contract, double last) {
    tick(contract, last, last, last);
    tools().routes().rebuildRoutes();
    deliver(contract);
  }

  // Owned by the fixture because strategyCommand returns a reference that has to outlive the
  // helper.
  std::unique_ptr<QKCommand> command_;
};

// Each case fails exactly one check, or fails several to show which one is reported. Group 5 holds
// this account plus a member that has no slot, so it reaches the last check; group 6 lacks this
// account.
TEST_F(CopyTradingTest, TurningCopyTradingOnAndOffIsRefusedWithItsReason) {
  FutureStrategy* single = strategy({{"rb2410", 1, 1}});
  FutureStrategy* spread = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}});
  FutureStrategy* shadow = strategy({{"m2409", 1, 1}});
  // A nonzero source id alone makes a strategy a shadow here, and a nonzero follow_group_id alone
  // makes one count as enabled; no relation is set up for either.
  shadow->follow_source_strategy_id = 42;
  FutureStrategy* bound = strategy({{"IF2406", 1, 1}});
  bound->follow_group_id = 3;
  AccountGroup alone{};
  alone.id = 5;
  alone.member_count = 2;
  copyFixedText(alone.members[0].account_id, id.c_str());
  alone.members[0].ratio = 1;
  copyFixedText(alone.members[1].account_id, "LOGGEDOUT");
  alone.members[1].ratio = 2;
  ASSERT_EQ(saveAccountGroup(programDatabase(), alone), 0);
  AccountGroup foreign{};
  foreign.id = 6;
  foreign.member_count = 1;
  copyFixedText(foreign.members[0].account_id, "SOMEONE");
  ASSERT_EQ(saveAccountGroup(programDatabase(), foreign), 0);

  // The order of checks shows in the mixed cases: the two-leg spread with group 0 gets the leg
  // refusal, not the missing-group one, and a zero length is reported although strategy and group
  // are both valid.
  struct Case {
    int64_t strategyId, groupId;
    int length;
    std::string refusal;
  } cases[] = {
      {single->id, 5, 0, "启用跟单载荷缺失"},
      {123456, 5, 6904, "策略不存在"},
      {shadow->id, 5, 6904, "影子策略不能再启用跟单"},
      {bound->id, 5, 6904, "该策略已启用跟单, 请先停用再换组"},
      {spread->id, 0, 6904, "只有单腿策略可启用跟单(多腿本期不支持, 方案裁决13c)"},
      {single->id, 0, 6904, "未指定跟单组"},
      {single->id, 99, 6904, "跟单组不存在(可能已被删除)"},
      {single->id, 6, 6904, "策略所属账户[" + id + "]不在账号组内"},
      {single->id, 5, 6904, "无可用跟随成员, 未启用(未登录/不可达已剔除: LOGGEDOUT)"},
  };
  // The same single strategy is used for most cases, so each refusal must leave it unbound;
  // otherwise the following case would answer that copy trading is already enabled.
  for (const Case& c : cases)
    EXPECT_EQ(copy().enableCopyTrading(strategyCommand(459, c.strategyId, c.groupId, c.length)), c.refusal)
        << c.strategyId << " group " << c.groupId;
  EXPECT_EQ(single->follow_group_id, 0) << "a refused enable leaves the master as it was";
  EXPECT_EQ(copy().findMasterRelation(single->id), nullptr);

  EXPECT_EQ(copy().disableCopyTrading(strategyCommand(460, single->id, 0, 0)), "停用跟单载荷缺失");
  EXPECT_EQ(copy().disableCopyTrading(strategyCommand(460, 123456, 0)), "策略不存在");
  EXPECT_EQ(copy().disableCopyTrading(strategyCommand(460, single->id, 0)), "该策略未启用跟单");
  // Planted so that the zero expected below proves that disabling clears the fill count, not just
  // that it started at zero.
  bound->followFills[0] = 3;
  EXPECT_EQ(copy().disableCopyTrading(strategyCommand(460, bound->id, 0)), "ok");
  EXPECT_EQ(bound->follow_group_id, 0);
  EXPECT_EQ(bound->followFills[0], 0);
}

TEST_F(CopyTradingTest, AShadowIsCreatedOnceReLinkedAndRefusedWhereItWouldClash) {
  FutureStrategy* shadow = createShadow(shadowRecord(7001, "rb2410", 0.5));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->follow_source_strategy_id, 7001);
  EXPECT_DOUBLE_EQ(shadow->follow_ratio, 0.5);
  // The suffix is converted before comparing because the stored name is in the system code page,
  // while this source is UTF-8.
  EXPECT_STREQ(shadow->strategy_name, (std::string("spread") + utf8ToAcp("-跟")).c_str());
  EXPECT_STREQ(shadow->account_id, id.c_str()) << "the shadow is this account's";
  EXPECT_EQ(shadow->status, 1);
  EXPECT_EQ(shadow->leg_count, 1);
  EXPECT_STREQ(shadow->legs[0].contract, "rb2410");
  EXPECT_GT(shadow->legs[0].id, 0);
  const CopyFollowerRelation* relation = copy().findFollowerRelation(7001);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->shadowId, shadow->id);

  // The same master again (a second enable): the shadow is re-linked with the new ratio.
  shadow->followFills[0] = 4;
  // A repeated enable arrives with a fresh shadow id. The relation is found by master id, so the
  // new id is dropped and the existing shadow takes over the new ratio.
  CopyShadowCreateRecord again = shadowRecord(7001, "rb2410", 2.0);
  again.shadowId = 9999999;
  createShadow(again);
  EXPECT_EQ(tools().findStrategy(9999999), nullptr) << "no second shadow";
  // The 4 planted above is gone: a re-link starts counting the shadow's fills from zero.
  EXPECT_EQ(shadow->followFills[0], 0);
  EXPECT_DOUBLE_EQ(copy().findFollowerRelation(7001)->ratio, 2.0);

  // Another master on the same contract is refused; a short record is ignored.
  EXPECT_EQ(createShadow(shadowRecord(7002, "rb2410", 1)), nullptr);
  EXPECT_EQ(copy().findFollowerRelation(7002), nullptr);
  // No shadow stands on m2409 yet, so the missing last byte is the only thing that can refuse this
  // record.
  const CopyShadowCreateRecord cut = shadowRecord(7003, "m2409", 1);
  copy().createShadowStrategy(reinterpret_cast<const unsigned char*>(&cut), sizeof cut - 1);
  EXPECT_EQ(tools().findStrategy(cut.shadowId), nullptr);

  // Sixteen relations fill the table: the seventeenth master's record is refused.
  for (int i = 1; i < kCopyRelationSlots; ++i) {
    // The loop starts at 1 because master 7001 already holds a slot; with 16 slots it adds masters
    // 8001 to 8015.
    CopyShadowCreateRecord r = shadowRecord(8000 + i, "m2409", 1);
    // One shadow per contract: these already-linked shadows are entered as their re-links.
    FutureStrategy* s = strategy({{"IF2406", 1, 1}});
    // Naming the record's master as source sends createShadow down the re-link path, which has no
    // contract clash. The strategies trade IF2406, not the record's m2409, so m2409 still has no
    // shadow when the loop ends and the refusal after it can only come from the full table.
    s->follow_source_strategy_id = r.masterId;
    createShadow(r);
    ASSERT_NE(copy().findFollowerRelation(r.masterId), nullptr) << i;
  }
  EXPECT_EQ(createShadow(shadowRecord(8100, "m2409", 1)), nullptr) << "the relation table is full";
}

// What gets ordered is floor(master total x ratio) minus lots filled minus lots in flight. No fill
// is reported in this test, so the ordered lot stays in flight to the end.
TEST_F(CopyTradingTest, MasterFillsDriveTheShadowByDifference) {
  FutureStrategy* shadow = createShadow(shadowRecord(7101, "rb2410", 0.5));
  ASSERT_NE(shadow, nullptr);
  ready("rb2410", 3500);
  drive(7101, 1, 0, 3500, "rb2410");
  EXPECT_TRUE(trader->inserts.empty()) << "target floor(0.5) is 0";
  // floor(2 x 0.5) is 1, with nothing filled or pending, so one lot is sent.
  drive(7101, 2, 0, 3500, "rb2410");
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].direction, 0) << "a buy";
  EXPECT_EQ(trader->inserts[0].volume, 1);
  // The second argument picks the side: 1 counts pending buys, 0 pending sells.
  EXPECT_EQ(copy().shadowPendingLots(*shadow, 1), 1);
  EXPECT_EQ(copy().shadowPendingLots(*shadow, 0), 0);
  drive(7101, 2, 0, 3500, "rb2410");
  EXPECT_EQ(trader->inserts.size(), 1u) << "the lot in flight counts against the target";
  // The relation keeps the master's latest total even when the drive sends no order.
  EXPECT_EQ(copy().findFollowerRelation(7101)->masterBuyLots, 2);

  // A contract that is not the shadow's is refused.
  drive(7101, 10, 0, 3500, "m2409");
  // Without the contract check this drive would order 4 more: floor(10 x 0.5) is 5, less the 1 in
  // flight.
  EXPECT_EQ(trader->inserts.size(), 1u);
}

TEST_F(CopyTradingTest, TargetsFilledLotsSidesAndTheMirroredLeg) {
  // Ratio 1.5, master bought 3: target 4; with 1 filled and 1 in flight the shadow buys 2.
  FutureStrategy* shadow = createShadow(shadowRecord(7201, "rb2410", 1.5));
  // Leg direction -1 makes the strategy's side the opposite of the contract's side, which the
  // later checks tell apart.
  FutureStrategy* mirrored = createShadow(shadowRecord(7202, "m2409", 1, -1));
  ASSERT_TRUE(shadow && mirrored);
  ready("rb2410", 3500);
  ready("m2409", 3000);
  // Stands in for an earlier fill, so that filled and in-flight lots are both taken off the target
  // below.
  shadow->followFills[0] = 1;
  drive(7201, 1, 0, 3500, "rb2410");  // target 1, already filled: nothing
  EXPECT_TRUE(trader->inserts.empty());
  drive(7201, 2, 0, 3500, "rb2410");  // target 3: 2 more, now in flight
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].volume, 2);
  drive(7201, 3, 0, 3500, "rb2410");  // target 4 = 1 filled + 2 in flight + 1
  ASSERT_EQ(trader->inserts.size(), 2u);
  EXPECT_EQ(trader->inserts[1].volume, 1);

  // A leg against the strategy: the shadow strategy goes short, which buys the contract as the
  // master did, and the buy in flight counts.
  drive(7202, 2, 0, 3000, "m2409");
  ASSERT_EQ(trader->inserts.size(), 3u);
  EXPECT_EQ(trader->inserts[2].direction, 0) << "the contract is bought";
  EXPECT_EQ(trader->inserts[2].volume, 2);
  const StrategyBatchOrder* shortBatch = nullptr;
  // The order itself only shows the contract side. The strategy side is on the batch, so the pool
  // is searched for the one belonging to the mirrored shadow.
  worker->batchPool().forEachLive([&](StrategyBatchOrder& b) {
    if (b.pStrategy == mirrored) shortBatch = &b;
  });
  ASSERT_NE(shortBatch, nullptr);
  EXPECT_EQ(shortBatch->direction, -1) << "the shadow strategy sells";
  // Lots in flight have to be counted by contract side. Counted by strategy side, this batch would
  // look like a sell, the buys would seem uncovered and 2 more lots would go out.
  drive(7202, 2, 0, 3000, "m2409");
  EXPECT_EQ(trader->inserts.size(), 3u) << "the buy in flight covers the master's buys";
  // The master's sell side is driven on its own: the sell of floor(1 x 1.5) meets the buys still in
  // flight and is refused by the self-trade guard (the gap stays open for the next fill); the buy
  // side is unchanged.
  drive(7201, 3, 1, 3500, "rb2410");
  EXPECT_NE(worker->lastErrorText().find("反向订单在飞"), std::string::npos) << worker->lastErrorText();
  EXPECT_EQ(copy().shadowPendingLots(*shadow, 0), 0);
  // The 3 are the orders of 2 and 1 from above; with 1 filled they meet the target floor(3 x 1.5)
  // = 4, so the buy side sends nothing either.
  EXPECT_EQ(copy().shadowPendingLots(*shadow, 1), 3);
  EXPECT_EQ(trader->inserts.size(), 3u);
}

TEST_F(CopyTradingTest, TheDeviationCheckSkipsADriveFarFromTheMastersPrice) {
  // The option is shared by the whole process, so the old value is put back at the end for the
  // tests that follow.
  const int saved = nodeOption().m_follow_giveup_deviation_tick;
  setNodeOptionField(&NodeOption::m_follow_giveup_deviation_tick, 5);
  FutureStrategy* shadow = createShadow(shadowRecord(7301, "IF2406", 1));
  ASSERT_NE(shadow, nullptr);
  ready("IF2406", 101.2);
  drive(7301, 1, 0, 100.0, "IF2406");
  EXPECT_TRUE(trader->inserts.empty()) << "6 ticks of 0.2 away, over the limit of 5";
  ready("IF2406", 101.0);
  // Same master total as the skipped drive. Skipping placed no order, so the lot is still owed and
  // goes out once the price is back in range: 1.0 / 0.2 is 5 ticks, and the limit itself is
  // allowed.
  drive(7301, 1, 0, 100.0, "IF2406");
  ASSERT_EQ(trader->inserts.size(), 1u) << "5 ticks away is within the limit";
  EXPECT_EQ(std::string(shadow->memo), utf8ToAcpString("跟单驱动")) << "memos are kept in the system code page";
  setNodeOptionField(&NodeOption::m_follow_giveup_deviation_tick, saved);
}

TEST_F(CopyTradingTest, AClosedMasterClosesAFlatShadowAndLeavesAHoldingOne) {
  FutureStrategy* holding = createShadow(shadowRecord(7401, "rb2410", 1));
  FutureStrategy* flat = createShadow(shadowRecord(7402, "m2409", 1));
  ASSERT_TRUE(holding && flat);
  // Set directly, without a fill: the position is what separates this shadow from the flat one
  // when both masters close.
  holding->accumulate_quantity = 2;
  masterClosed(7401);
  masterClosed(7402);
  EXPECT_EQ(holding->status, 1) << "a shadow still holding is left to the user";
  EXPECT_EQ(flat->status, 3);
  EXPECT_EQ(std::string(flat->memo), utf8ToAcpString("主策略关闭联动")) << "memos are kept in the system code page";
  EXPECT_GT(flat->final_close_time, 0);
  // The relation ends for the holding shadow too, so later fills of its old master no longer reach
  // it.
  EXPECT_EQ(copy().findFollowerRelation(7401), nullptr) << "both relations end";
  EXPECT_EQ(copy().findFollowerRelation(7402), nullptr);
  // The next master on the closed shadow's contract gets a shadow of its own; on the holding
  // one's contract it is still refused.
  FutureStrategy* next = createShadow(shadowRecord(7403, "m2409", 1));
  ASSERT_NE(next, nullptr) << "a closed shadow does not clash";
  EXPECT_NE(next, flat);
  // Contract 7401 traded is still taken although its relation is gone: the clash check looks at
  // shadows that are still open, not at the relation table.
  EXPECT_EQ(createShadow(shadowRecord(7404, "rb2410", 1)), nullptr);
}

TEST_F(CopyTradingTest, ATriggerLineOnAShadowIsRefusedAndPointsAtTheMaster) {
  FutureStrategy* own = strategy({{"rb2410", 1, 1}});
  FutureStrategy* shadow = createShadow(shadowRecord(7501, "m2409", 1));
  ASSERT_NE(shadow, nullptr);
  // An empty string lets the command through; any text is the refusal to show.
  EXPECT_EQ(copy().followerGuard(strategyCommand(510, own->id, 0)), "");
  const std::string refused = copy().followerGuard(strategyCommand(510, shadow->id, 0));
  EXPECT_EQ(refused, id + " 策略" + std::to_string(shadow->sequence) + " 跟单影子策略当前不允许手工下单，请在主策略上下单")
      << "the master is not in the database";
  std::string result, body;
  // True says that the command was dealt with, not that it succeeded; the refusal comes back in
  // result.
  EXPECT_TRUE(engine->handleStrategyCommand(*worker, strategyCommand(510, shadow->id, 0), result, body));
  EXPECT_EQ(result, refused);
}

TEST_F(CopyTradingTest, AMembersRefusalTakesOnlyThatMemberOffTheMastersList) {
  // Attached so that the log line can be read back from the outbound events below.
  worker->setEventSinkAttached(true);
  FutureStrategy* master = strategy({{"rb2410", 1, 1}});
  master->follow_group_id = 3;
  for (const char* account : {"F1", "F2"}) {
    auto row = std::make_unique<FutureStrategy>();
    // The digit in the account name spaces the ids: F1 gets the master's id plus 1, F2 plus 2, so
    // the rows collide neither with each other nor with the master.
    row->id = master->id + (account[1] - '0');
    copyFixedText(row->account_id, account);
    row->follow_source_strategy_id = master->id;
    ASSERT_EQ(insertStrategy(programDatabase(), *row), 0);
  }
  // The member list is built from the stored rows whose source is this master, so no enable has to
  // run first.
  copy().rebuildMasterMemberLists();
  const CopyMasterRelation* relation = copy().findMasterRelation(master->id);
  ASSERT_NE(relation, nullptr);
  ASSERT_EQ(relation->followerCount, 2);

  // The length is passed apart from the record so that a cut record can be tried with otherwise
  // valid contents.
  auto refused = [&](int64_t masterId, const char* account, int32_t length) {
    CopyShadowAnswerRecord r;
    std::memset(&r, 0, sizeof r);
    r.masterId = masterId;
    copyFixedText(r.followerAccountId, account);
    copyFixedText(r.reason, "该合约已存在其他跟单影子(裁决13b)");
    copy().onShadowRefused(reinterpret_cast<const unsigned char*>(&r), length);
  };
  const int32_t full = sizeof(CopyShadowAnswerRecord);
  // In turn: a record one byte short, a master without a relation, and an account that is not on
  // the list. Each must leave both members in place.
  const struct {
    int64_t masterId;
    const char* account;
    int32_t length;
  } ignored[] = {{master->id, "F1", full - 1}, {master->id + 99, "F1", full}, {master->id, "F9", full}};
  for (const auto& c : ignored) {
    refused(c.masterId, c.account, c.length);
    EXPECT_EQ(relation->followerCount, 2) << c.account << " " << c.length;
  }
  refused(master->id, "F1", full);
  ASSERT_EQ(relation->followerCount, 1);
  // F2 moves into the freed first place and the last entry is blanked, so the first followerCount
  // entries stay the valid ones.
  EXPECT_STREQ(relation->followers[0], "F2");
  EXPECT_STREQ(relation->followers[1], "");
  bool reported = false;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    if (ev->type == 4 && ev->code == 900) {
      QKLogEventRecord r;
      // Copied out before the pop, since ev points into the queue and must not be used afterwards.
      std::memcpy(&r, ev->payload, sizeof r);
      reported = reported || std::string(r.text).find("成员F1 建影子失败: 该合约已存在其他跟单影子") != std::string::npos;
    }
    worker->popOutboundEvent();
  }
  EXPECT_TRUE(reported) << "the master's log names the member as failed";
  worker->setEventSinkAttached(false);
}

// A following account's worker that never drains its ring: its shadow-create records wait there.
struct SilentFollower : ManagedAccountWorker {
  // The stubs do nothing: the test itself speaks for this member by handing its answers to
  // CopyTrading.
  SilentFollower() : ManagedAccountWorker(4) {}
  void attachTrader(QKTraderApi*) override {}
  bool setup() override { return true; }
  void clearAll() override {}
  bool pushCodedEvent(int32_t, const void*) override { return true; }
};

TEST_F(CopyTradingTest, TheEnableAnswersOnceTheMembersHaveAnsweredOrTheWaitIsOver) {
  ASSERT_TRUE(createFixedObjectPools());
  auto follower = std::make_unique<SilentFollower>();  // a worker's rings do not fit on the stack
  // The slot and its ready flag make F1 a member that can be posted to. Without them the enable
  // would drop it at once, as with LOGGEDOUT in the first test, and there would be no wait to
  // examine.
  ASSERT_TRUE(accountSlotTable().register_worker("F1", follower.get()));
  accountSlotTable().setReady(accountSlotTable().findAccountSlot("F1"), true);
  CTPAccount row{};
  copyFixedText(row.id, "F1");
  copyFixedText(row.investor_id, "F1");
  row.exchange_type = 4;
  saveTradeAccount(programDatabase(), row);
  AccountGroup group{};
  group.id = 8;
  group.member_count = 2;
  copyFixedText(group.members[0].account_id, id.c_str());
  group.members[0].ratio = 1;
  copyFixedText(group.members[1].account_id, "F1");
  group.members[1].ratio = 2;
  ASSERT_EQ(saveAccountGroup(programDatabase(), group), 0);

  FixedObjectPool none(1, 8);
  // Goes through onCommand rather than calling enableCopyTrading, because a deferred answer is
  // only visible as a response of the worker.
  auto enable = [&](int64_t masterId) {
    QKCommand& c = strategyCommand(459, masterId, 8);
    c.requestId = 4590 + static_cast<int32_t>(masterId % 100);
    worker->onCommand(c, none);
  };
  auto answered = [&](QKResponse& r) { return worker->readResponse(r); };
  auto shadowAnswer = [&](int64_t masterId, const char* account, bool made) {
    CopyShadowAnswerRecord a;
    std::memset(&a, 0, sizeof a);
    a.masterId = masterId;
    copyFixedText(a.followerAccountId, account);
    a.made = made ? 1 : 0;
    if (!made) copyFixedText(a.reason, "该合约已存在其他跟单影子(裁决13b)");
    copy().onShadowAnswer(reinterpret_cast<const unsigned char*>(&a), sizeof a);
  };

  // Made: the answer waits for the member's, then the master follows it.
  FutureStrategy* made = strategy({{"rb2410", 1, 1}});
  enable(made->id);
  auto response = std::make_unique<QKResponse>();
  QKResponse& r = *response;
  EXPECT_FALSE(answered(r)) << "no answer before the member's";
  // Called directly, so its refusal comes back as text and leaves no response behind that the next
  // checks could mistake for the first enable's. Building this command also frees the one the
  // waiting enable came from, so the wait must not depend on it.
  EXPECT_EQ(copy().enableCopyTrading(strategyCommand(459, made->id, 8)), "该策略的跟单正在启用, 请等待成员答复");
  shadowAnswer(made->id, "SOMEONE", true);
  EXPECT_FALSE(answered(r)) << "only a member posted to answers for itself";
  shadowAnswer(made->id, "F1", true);
  ASSERT_TRUE(answered(r));
  EXPECT_EQ(r.result, 0) << r.message;
  EXPECT_EQ(made->follow_group_id, 8);
  const CopyMasterRelation* relation = copy().findMasterRelation(made->id);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->followerCount, 1);

  // Refused, or never answered: the master stays as it was and the answer names the member.
  const struct {
    const char* contract;
    bool answers;
    const char* text;
  } cases[] = {{"m2409", true, "无可用跟随成员, 未启用(建影子失败: F1)"},
               {"IF2406", false, "无可用跟随成员, 未启用(未登录/不可达已剔除: F1(未答复))"}};
  for (const auto& c : cases) {
    FutureStrategy* master = strategy({{c.contract, 1, 1}});
    enable(master->id);
    ASSERT_FALSE(answered(r));
    if (c.answers) {
      shadowAnswer(master->id, "F1", false);
    } else {
      // The time is an argument, so the deadline can be passed without sleeping. The second call
      // adds the full wait to a clock read after the enable began, which puts it at or beyond the
      // deadline.
      copy().answerOverdueEnables(workerSteadyNowNs());
      EXPECT_FALSE(answered(r)) << "still within the wait";
      copy().answerOverdueEnables(workerSteadyNowNs() + CopyTrading::kShadowAnswerWaitNs);
    }
    ASSERT_TRUE(answered(r)) << c.contract;
    EXPECT_NE(r.result, 0);
    EXPECT_STREQ(r.message, c.text);
    EXPECT_EQ(master->follow_group_id, 0);
    EXPECT_EQ(copy().findMasterRelation(master->id), nullptr);
  }
  // The slot table holds a plain pointer to follower, which is destroyed when the test returns, so
  // it has to be taken out first.
  accountSlotTable().unregister_worker("F1");
}

TEST_F(CopyTradingTest, TheFollowDeviationTableShowsEveryShadowRelation) {
  auto table = [&] {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = 904;
    c->requestId = 9041;
    copyFixedText(c->accountId, id.c_str());
    FixedObjectPool none(1, 8);
    worker->onCommand(*c, none);
    QKResponse r{};
    EXPECT_TRUE(worker->readResponse(r));
    EXPECT_EQ(r.result, 0);
    return r;
  };
  QKResponse empty = table();
  int32_t header[4];
  // The body opens with a 24-byte header, of which the first four integers are read: header size,
  // row size and, in the last two, 2 and 2 when two rows follow. Rows start at offset 24, so two
  // rows make 24 + 2 x 232 = 488 bytes.
  std::memcpy(header, empty.body, sizeof header);
  EXPECT_EQ(header[0], 24);
  EXPECT_EQ(header[1], 232);
  EXPECT_EQ(header[2], 0) << "no relation, no row";
  EXPECT_EQ(empty.bodyLength, 24);

  FutureStrategy* held = createShadow(shadowRecord(7601, "rb2410", 1.5));
  FutureStrategy* gone = createShadow(shadowRecord(7602, "m2409", 0.5, -1));
  ASSERT_TRUE(held && gone);
  // Totals are written into the relations directly, so that the table can be checked without any
  // drive or order.
  CopyFollowerRelation* first = copy().findFollowerRelation(7601);
  first->masterBuyLots = 3;
  first->masterSellLots = 1;
  held->followFills[0] = 2;
  held->followFills[1] = 1;
  held->legs[0].accumulate_quantity = 1;
  CopyFollowerRelation* second = copy().findFollowerRelation(7602);
  second->masterBuyLots = 5;
  gone->followFills[0] = 2;
  // Deleted after its fills were set to 2, so the blank values below show that the row drops them.
  gone->is_deleted = 1;

  const QKResponse r = table();
  std::memcpy(header, r.body, sizeof header);
  ASSERT_EQ(header[2], 2);
  EXPECT_EQ(header[3], 2);
  ASSERT_EQ(r.bodyLength, 24 + 2 * 232);
  CopyDeviationRow rows[2];
  std::memcpy(rows, r.body + 24, sizeof rows);
  const CopyDeviationRow& a = rows[0];
  EXPECT_EQ(a.masterStrategyId, 7601);
  EXPECT_EQ(a.followerStrategyId, held->id);
  EXPECT_STREQ(a.followerName, held->strategy_name);
  EXPECT_STREQ(a.followerContract, "rb2410");
  EXPECT_DOUBLE_EQ(a.ratio, 1.5);
  EXPECT_EQ(a.masterLongLots, 3);
  EXPECT_EQ(a.masterShortLots, 1);
  EXPECT_EQ(a.expectedLongLots, 4) << "floor(3 x 1.5)";
  EXPECT_EQ(a.expectedShortLots, 1);
  EXPECT_EQ(a.filledLongLots, 2);
  EXPECT_EQ(a.filledShortLots, 1);
  // Taken from the leg's position of 1, not from the fills: a positive quantity shows as long and
  // leaves the short side at 0.
  EXPECT_EQ(a.longPosition, 1);
  EXPECT_EQ(a.shortPosition, 0);
  EXPECT_EQ(a.followerStatus, 1);
  // A deleted shadow: its master's side stays, its own is blank.
  const CopyDeviationRow& b = rows[1];
  EXPECT_EQ(b.masterStrategyId, 7602);
  EXPECT_EQ(b.expectedLongLots, 2) << "floor(5 x 0.5)";
  EXPECT_EQ(b.followerStatus, -1);
  EXPECT_STREQ(b.followerName, "");
  EXPECT_STREQ(b.followerContract, "");
  EXPECT_EQ(b.filledLongLots, 0);
  EXPECT_EQ(b.longPosition + b.shortPosition, 0);
}

}  // namespace
