// Copy trading end to end on the simulated CTP: two simulated accounts run in one back end, grouped
// with a ratio of 2 for the follower. Turning copy trading on creates the shadow on the follower; the
// master's buy makes the shadow buy twice as much; a sell far from the follower's last price is not
// copied, and the gap shows in the follow-deviation table; the master's close then leaves the
// holding shadow to the user. Each enable answers only once the follower has made or refused its
// shadow: a second master on the same contract is refused by the follower, so its enable answers
// the refusal; a third on another contract is copied both ways and its flat shadow closes with it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/code_page.h"
#include "paper_backend.h"
#include "support/on_worker_thread.h"
#include "support/poll_for.h"
#include "backend/worker/copy_deviation_row.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "db/account_group_data.h"
#include "db/node_option.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/copy_trading.h"
#include "strategy/strategy_engine.h"
#include "support/node_option_field.h"

namespace {

using namespace std::chrono_literals;
using namespace paper_backend;

constexpr const char* kFollower = "PAPERFOLLOW";

// The add-strategy record of a one-leg strategy buying one lot of a contract.
std::vector<unsigned char> oneLegRecord(const CTPAccount& account, const char* contract, const char* exchange) {
  std::vector<unsigned char> p(2136, 0);
  putText(p, 0, account.user_id);
  putText(p, 33, account.id);
  putText(p, 66, "master");
  putText(p, 340, contract);
  const int32_t status = 1, legs = 1, direction = 1, num = 1;
  const double multiplier = 10, tick = 1;
  put(p, 512, &status, 4);
  put(p, 560, &legs, 4);
  putText(p, 568 + 4, contract);
  putText(p, 568 + 165, contract);
  putText(p, 568 + 326, exchange);
  put(p, 568 + 360, &multiplier, 8);
  put(p, 568 + 368, &tick, 8);
  put(p, 568 + 380, &direction, 4);
  put(p, 568 + 384, &num, 4);
  return p;
}

// A strategy command record: the strategy, the first id argument and the first number.
std::vector<unsigned char> strategyCommand(const CTPAccount& account, int32_t code, int64_t strategyId, int64_t argId1,
                                           int32_t int1, const char* contract) {
  std::vector<unsigned char> p(6904, 0);
  const int32_t header = 24;
  put(p, 0, &header, 4);
  put(p, 4, &code, 4);
  put(p, 8, &strategyId, 8);
  put(p, 24, &argId1, 8);
  put(p, 72, &int1, 4);
  putText(p, 96, account.user_id);
  putText(p, 129, account.id);
  putText(p, 162, contract);
  for (std::size_t at : {195u, 323u, 451u}) putText(p, at, "0");
  return p;
}

struct CopyTradingPaper : ::testing::Test {
  // The follower: a kind-4 account row of its own, or the second simulated account the working
  // folder's conf/backend.json names.
  virtual const char* followerId() const { return kFollower; }
  virtual bool followerConfigured() const { return false; }
  void SetUp() override {
    savedDeviation = nodeOption().m_follow_giveup_deviation_tick;
    setNodeOptionField(&NodeOption::m_follow_giveup_deviation_tick, 5);
    // New strategies close themselves once flat by default; these masters stay open when their sells
    // make them flat, so that their relations (and the deviation rows) last until they are closed.
    savedAutoClose = nodeOption().m_is_strategy_auto_close_after_zero_position;
    setNodeOptionField(&NodeOption::m_is_strategy_auto_close_after_zero_position, 0);
    BootOptions options;
    options.secondPaperAccount = followerId();
    options.secondFromConfiguration = followerConfigured();
    ASSERT_TRUE(session.boot("copy-e2e", options)) << "both simulated accounts log in through the lifecycle command";
    master = session.worker;
    follower = session.second;
    ASSERT_NE(follower, nullptr);
    masterDrain = std::make_unique<EventDrain>(master);
    followerDrain = std::make_unique<EventDrain>(follower);
    AccountGroup group{};
    group.id = 1;
    group.member_count = 2;
    copyFixedText(group.members[0].account_id, kPaperAccountId);
    group.members[0].ratio = 1;
    copyFixedText(group.members[1].account_id, followerId());
    group.members[1].ratio = 2;
    ASSERT_EQ(saveAccountGroup(programDatabase(), group), 0);
  }
  void TearDown() override {
    if (followerDrain) followerDrain->detach();
    if (masterDrain) masterDrain->detach();
    setNodeOptionField(&NodeOption::m_follow_giveup_deviation_tick, savedDeviation);
    setNodeOptionField(&NodeOption::m_is_strategy_auto_close_after_zero_position, savedAutoClose);
  }

  CopyTrading& copyOf(CTPAccountWorker* w) { return dynamic_cast<StrategyEngineHooks*>(w->engineHooks())->copyTrading(); }
  void replayTicks(const std::string& rows) {
    const std::filesystem::path moves = session.root.path() / "data" / "paperctp" / "moves.csv";
    {
      std::ofstream out(moves);
      out << rows;
    }
    ASSERT_TRUE(session.replay->setSource(moves.string().c_str(), nullptr));
    session.replay->startReplay();
    ASSERT_TRUE(pollFor([&] { return session.replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  }
  int64_t addMaster(const char* contract, const char* exchange) {
    const std::vector<unsigned char> r = oneLegRecord(*master->account(), contract, exchange);
    const QKResponse added = command(*master, 404, r.data(), static_cast<int>(r.size()));
    EXPECT_EQ(added.result, 0) << added.message;
    return std::atoll(reinterpret_cast<const char*>(added.body));
  }
  QKResponse strategyCode(int32_t code, int64_t strategyId, int64_t argId1, int32_t int1, const char* contract) {
    const std::vector<unsigned char> r = strategyCommand(*master->account(), code, strategyId, argId1, int1, contract);
    return command(*master, static_cast<uint16_t>(code), r.data(), static_cast<int>(r.size()));
  }
  // What the workers' copy trading holds, read on their own threads: whether the follower keeps a
  // relation to a master, the id of the master's shadow while it stands and is in the follower's map
  // (0 otherwise), and how many followers a master counts (-1 without a relation).
  bool followerRelationStands(int64_t masterId) {
    return onWorkerThread(*follower, [&] { return copyOf(follower).findFollowerRelation(masterId) != nullptr; });
  }
  int64_t shadowIdOf(int64_t masterId) {
    return onWorkerThread(*follower, [&]() -> int64_t {
      const CopyFollowerRelation* r = copyOf(follower).findFollowerRelation(masterId);
      return r != nullptr && follower->strategyPool().find(r->shadowId) != nullptr ? r->shadowId : 0;
    });
  }
  int masterFollowerCount(int64_t masterId) {
    return onWorkerThread(*master, [&] {
      const CopyMasterRelation* r = copyOf(master).findMasterRelation(masterId);
      return r != nullptr ? r->followerCount : -1;
    });
  }
  std::vector<CopyDeviationRow> deviationRows() {
    const QKResponse r = command(*follower, 904, nullptr, 0);
    EXPECT_EQ(r.result, 0) << r.message;
    int32_t header[4];
    std::memcpy(header, r.body, sizeof header);
    std::vector<CopyDeviationRow> rows(static_cast<std::size_t>(header[2]));
    if (!rows.empty()) std::memcpy(rows.data(), r.body + 24, rows.size() * sizeof(CopyDeviationRow));
    return rows;
  }

  int savedDeviation = 0;
  int savedAutoClose = 1;
  Session session;
  CTPAccountWorker* master = nullptr;
  CTPAccountWorker* follower = nullptr;
  std::unique_ptr<EventDrain> masterDrain, followerDrain;
};

TEST_F(CopyTradingPaper, AMastersFillsAreCopiedByRatioAndItsCloseReachesTheShadow) {
  replayTicks(tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) + tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500));
  const int64_t masterId = addMaster("rb2410", "SHFE");
  ASSERT_GT(masterId, 0);
  // While the follower's account row names another node, the enable is refused and changes nothing.
  const std::unique_ptr<CTPAccount> row = loadTradeAccount(programDatabase(), kFollower);
  ASSERT_TRUE(row);
  const std::unique_ptr<CTPAccount> moved = loadTradeAccount(programDatabase(), kFollower);
  copyFixedText(moved->host_node, "elsewhere");
  saveTradeAccount(programDatabase(), *moved);
  const QKResponse remote = strategyCode(459, masterId, 1, 0, "rb2410");
  EXPECT_NE(remote.result, 0);
  EXPECT_STREQ(remote.message, "成员 PAPERFOLLOW 不在本节点托管, 跨host跟单本期不支持(方案裁决12)");
  EXPECT_FALSE(followerRelationStands(masterId)) << "no shadow was asked for";
  const std::unique_ptr<FutureStrategy> refused = strategyCopy(*master, masterId);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->follow_group_id, 0);
  saveTradeAccount(programDatabase(), *row);
  const QKResponse enabled = strategyCode(459, masterId, 1, 0, "rb2410");
  ASSERT_EQ(enabled.result, 0) << enabled.message;
  const int64_t shadowId = shadowIdOf(masterId);
  ASSERT_NE(shadowId, 0) << "the enable answered once the follower had made its shadow";
  EXPECT_EQ(masterFollowerCount(masterId), 1);
  {
    const std::unique_ptr<FutureStrategy> shadow = strategyCopy(*follower, shadowId);
    ASSERT_NE(shadow, nullptr);
    EXPECT_STREQ(shadow->account_id, kFollower);
    EXPECT_STREQ(shadow->legs[0].contract, "rb2410");
  }
  EXPECT_TRUE(pollFor([&] { return masterDrain->logged("跟单已启用"); })) << "the master's log names the enable";
  {
    const std::unique_ptr<FutureStrategy> m = strategyCopy(*master, masterId);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->follow_group_id, 1);
  }
  // The paper CTP passes on ticks of subscribed instruments only; a new strategy's contract is
  // subscribed from the market-data hub's thread after the command's answer.
  ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("rb2410"); }));
  replayTicks(tickRow(2, "rb2410", "09:10:02", 3500, 3499, 3500) + tickRow(3, "rb2410", "09:10:03", 3500, 3499, 3500));
  // Its ticks reached the strategy (it is valued only once its market data is ready): the replay's
  // end does not wait for the worker to take them.
  ASSERT_TRUE(strategyComesTo(*master, masterId, [](const FutureStrategy& m) { return m.internalPrice > 0; }, 20s));

  // The master buys one: the shadow buys two.
  const QKResponse bought = strategyCode(434, masterId, 0, 1, "rb2410");
  ASSERT_EQ(bought.result, 0) << bought.message;
  ASSERT_TRUE(strategyComesTo(*master, masterId, [](const FutureStrategy& m) { return m.accumulate_quantity == 1; }))
      << "the master bought";
  ASSERT_TRUE(strategyComesTo(
      *follower, shadowId, [](const FutureStrategy& s) { return s.accumulate_quantity == 2 && s.followFills[0] == 2; }, 20s))
      << "the shadow bought by ratio 2";
  EXPECT_TRUE(pollFor([&] { return followerDrain->logged("差额驱动: 买2手(目标2 已达0)"); }));

  // A book whose last price lies far below: the master's sell fills more than 5 ticks from it, and
  // the follower does not copy it.
  replayTicks(tickRow(4, "rb2410", "09:10:04", 3490, 3499, 3500) + tickRow(5, "rb2410", "09:10:05", 3490, 3499, 3500));
  const QKResponse sold = strategyCode(435, masterId, 0, 1, "rb2410");
  ASSERT_EQ(sold.result, 0) << sold.message;
  ASSERT_TRUE(strategyComesTo(*master, masterId, [](const FutureStrategy& m) { return m.accumulate_quantity == 0; }))
      << "the master sold";
  EXPECT_EQ(strategyCopy(*master, masterId)->status, 1) << "a flat master stays open";
  ASSERT_TRUE(pollFor([&] { return followerDrain->logged("本笔放弃"); })) << "the deviation check skipped the sell";
  {
    const std::unique_ptr<FutureStrategy> shadow = strategyCopy(*follower, shadowId);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->accumulate_quantity, 2);
  }
  const std::vector<CopyDeviationRow> rows = deviationRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].masterStrategyId, masterId);
  EXPECT_EQ(rows[0].followerStrategyId, shadowId);
  EXPECT_EQ(rows[0].masterLongLots, 1);
  EXPECT_EQ(rows[0].masterShortLots, 1);
  EXPECT_EQ(rows[0].expectedShortLots, 2);
  EXPECT_EQ(rows[0].filledShortLots, 0) << "the gap the user sees";
  EXPECT_EQ(rows[0].longPosition, 2);

  // The master closes: the shadow still holds two lots and is left open, reported.
  const QKResponse closed = strategyCode(432, masterId, 0, 0, "rb2410");
  ASSERT_EQ(closed.result, 0) << closed.message;
  ASSERT_TRUE(pollFor([&] { return followerDrain->logged("仍有持仓2"); }, 20s)) << "the close reached the follower";
  EXPECT_FALSE(followerRelationStands(masterId));
  {
    const std::unique_ptr<FutureStrategy> shadow = strategyCopy(*follower, shadowId);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->status, 1) << "a holding shadow is the user's";
  }

  // A second master on the same contract: the follower refuses a second shadow there and tells the
  // master, whose enable then answers the refusal and leaves the master as it was.
  const int64_t clash = addMaster("rb2410", "SHFE");
  const QKResponse clashed = strategyCode(459, clash, 1, 0, "rb2410");
  EXPECT_NE(clashed.result, 0);
  EXPECT_EQ(std::string(clashed.message), std::string("无可用跟随成员, 未启用(建影子失败: ") + kFollower + ")");
  ASSERT_TRUE(pollFor([&] { return masterDrain->logged(std::string("成员") + kFollower + " 建影子失败"); }))
      << "the master's log names the refusal";
  EXPECT_EQ(masterFollowerCount(clash), -1) << "no member follows it";
  EXPECT_FALSE(followerRelationStands(clash));
  {
    const std::unique_ptr<FutureStrategy> c = strategyCopy(*master, clash);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->follow_group_id, 0);
  }

  // A master on another contract: bought and sold twice as much, its flat shadow closes with it.
  replayTicks(tickRow(6, "m2409", "09:10:06", 3000, 3000, 3001) + tickRow(7, "m2409", "09:10:07", 3000, 3000, 3001));
  const int64_t third = addMaster("m2409", "DCE");
  ASSERT_EQ(strategyCode(459, third, 1, 0, "m2409").result, 0);
  const int64_t flatId = shadowIdOf(third);
  ASSERT_NE(flatId, 0);
  ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("m2409"); }));
  replayTicks(tickRow(8, "m2409", "09:10:08", 3000, 3000, 3001) + tickRow(9, "m2409", "09:10:09", 3000, 3000, 3001));
  ASSERT_NE(strategyCopy(*master, third), nullptr);
  // Its ticks reached the strategy (it is valued only once its market data is ready).
  ASSERT_TRUE(strategyComesTo(*master, third, [](const FutureStrategy& t) { return t.internalPrice > 0; }, 20s));
  const QKResponse increased = strategyCode(434, third, 0, 1, "m2409");
  ASSERT_EQ(increased.result, 0) << increased.message;
  ASSERT_TRUE(strategyComesTo(*follower, flatId, [](const FutureStrategy& f) { return f.accumulate_quantity == 2; }, 20s));
  ASSERT_EQ(strategyCode(435, third, 0, 1, "m2409").result, 0);
  ASSERT_TRUE(pollFor([&] {
    const std::unique_ptr<FutureStrategy> t = strategyCopy(*master, third), flat = strategyCopy(*follower, flatId);
    return t && flat && t->accumulate_quantity == 0 && flat->accumulate_quantity == 0 && flat->followFills[1] == 2;
  }, 20s)) << "the sell was copied";
  ASSERT_EQ(strategyCode(432, third, 0, 0, "m2409").result, 0);
  ASSERT_TRUE(strategyComesTo(*follower, flatId, [](const FutureStrategy& f) { return f.status == 3; }, 20s))
      << "the flat shadow closed with its master";
  const std::unique_ptr<FutureStrategy> flat = strategyCopy(*follower, flatId);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(std::string(flat->memo), utf8ToAcpString("主策略关闭联动")) << "memos are kept in the system code page";
}

// A shadow no pane of the front end made is announced like a changed strategy, so that the open
// strategy lists show it before it trades.
TEST_F(CopyTradingPaper, ANewShadowIsAnnouncedToTheStrategyLists) {
  replayTicks(tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) + tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500));
  const int64_t masterId = addMaster("rb2410", "SHFE");
  ASSERT_GT(masterId, 0);
  const QKResponse enabled = strategyCode(459, masterId, 1, 0, "rb2410");
  ASSERT_EQ(enabled.result, 0) << enabled.message;
  const int64_t shadowId = shadowIdOf(masterId);
  ASSERT_NE(shadowId, 0);
  EXPECT_TRUE(pollFor([&] { return followerDrain->noticed(shadowId); })) << "the follower told of its new shadow";
}

// The working folder's second simulated account: made up by the back end from conf/backend.json (no
// account row), it logs in beside PAPERCTP and follows it.
struct CopyTradingSecondPaperAccount : CopyTradingPaper {
  const char* followerId() const override { return "PAPERCTP2"; }
  bool followerConfigured() const override { return true; }
};

TEST_F(CopyTradingSecondPaperAccount, FollowsTheFirstOnceItsShadowIsMade) {
  EXPECT_EQ(loadTradeAccount(programDatabase(), "PAPERCTP2"), nullptr) << "no account row behind it";
  ASSERT_NE(follower->account(), nullptr);
  EXPECT_EQ(follower->account()->exchange_type, 4);
  EXPECT_EQ(std::string(follower->account()->account_name), utf8ToAcpString("模拟回测2"));
  // A real account cannot join the two.
  CTPAccount real{};
  copyFixedText(real.id, "REAL1");
  copyFixedText(real.investor_id, "8001");
  real.exchange_type = 0;
  saveTradeAccount(programDatabase(), real);
  const QKResponse refused = lifecycle(120, "REAL1");
  EXPECT_EQ(refused.result, 1009);
  EXPECT_STREQ(refused.message, "模拟回测须单独登录，且需启用模拟回测。");

  replayTicks(tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) + tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500));
  const int64_t masterId = addMaster("rb2410", "SHFE");
  ASSERT_GT(masterId, 0);
  const QKResponse enabled = strategyCode(459, masterId, 1, 0, "rb2410");
  ASSERT_EQ(enabled.result, 0) << enabled.message;
  const int64_t shadowId = shadowIdOf(masterId);
  ASSERT_NE(shadowId, 0) << "the shadow stood when the enable answered";
  EXPECT_EQ(masterFollowerCount(masterId), 1);
  EXPECT_TRUE(pollFor([&] { return masterDrain->logged("[模拟回测2 策略"); })) << "the enabled list names the follower";

  ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("rb2410"); }));
  replayTicks(tickRow(2, "rb2410", "09:10:02", 3500, 3499, 3500) + tickRow(3, "rb2410", "09:10:03", 3500, 3499, 3500));
  ASSERT_TRUE(strategyComesTo(*master, masterId, [](const FutureStrategy& m) { return m.internalPrice > 0; }, 20s));
  ASSERT_EQ(strategyCode(434, masterId, 0, 1, "rb2410").result, 0);
  ASSERT_TRUE(strategyComesTo(
      *follower, shadowId, [](const FutureStrategy& f) { return f.accumulate_quantity == 2; }, 20s))
      << "the second simulated account bought by ratio 2 on the same paper counter";
  // The shadow is valued on the follower's ticks as any strategy is, no chart open on it: a higher bid
  // lifts the profit of its two lots (the figures its lite records carry).
  replayTicks(tickRow(4, "rb2410", "09:10:04", 3520, 3519, 3520) + tickRow(5, "rb2410", "09:10:05", 3520, 3519, 3520));
  EXPECT_TRUE(strategyComesTo(
      *follower, shadowId, [](const FutureStrategy& f) { return f.internalPrice > 3510 && f.hold_offset_gain_loss > 300; }, 20s))
      << "the shadow follows the market";
}

}  // namespace
