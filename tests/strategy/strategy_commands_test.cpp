// The strategy command intake and dispatcher on a worker driven from the test thread: refusals of the
// record itself, ids of another account, revision conflicts, commands without a handler, the life
// commands and the trigger-line commands.

#include "strategy_engine_fixture.h"

#include <cmath>

#include "backend/worker/front_end_records.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/strategy_data.h"
#include "strategy/multi_leg_commands.h"
#include "strategy/strategy_commands.h"

namespace {

// Builds raw command records at fixed byte offsets and hands them to the strategy command handler,
// so the tests below pin the record layout as well as the behaviour. Whatever a test does not set
// stays zero.
struct Commands : EngineFixture {
  // A strategy command record with the worker's own ids.
  std::unique_ptr<QKCommand> record(int code, int64_t strategyId = 0, int64_t lineId = 0, const char* contract = "rb2410") {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = static_cast<uint16_t>(code);
    c->payloadLength = 6904;
    std::memcpy(c->payload + 4, &code, 4);
    std::memcpy(c->payload + 8, &strategyId, 8);
    std::memcpy(c->payload + 16, &lineId, 8);
    std::memcpy(c->payload + 96, account->user_id, std::strlen(account->user_id));
    std::memcpy(c->payload + 129, account->id, std::strlen(account->id));
    std::memcpy(c->payload + 162, contract, std::strlen(contract));
    return c;
  }
  // Arguments are numbered from 1: integer 1 sits at offset 72 and integer 2 at 76. The reals
  // start at 40, so real 4 fills bytes 64 to 71 and a fifth real would overwrite integer 1.
  void setInt(QKCommand& c, int n, int32_t v) { std::memcpy(c.payload + 72 + 4 * (n - 1), &v, 4); }
  void setReal(QKCommand& c, int n, double v) { std::memcpy(c.payload + 40 + 8 * (n - 1), &v, 8); }
  // Copies the terminator too, so a shorter text correctly replaces a longer one already in the
  // field.
  void setText(QKCommand& c, std::size_t offset, const char* text) { std::memcpy(c.payload + offset, text, std::strlen(text) + 1); }
  // The expected revision counts only together with the flag behind it, which is why both are
  // written. Records that skip this call carry zero in both fields.
  void setRevision(QKCommand& c, int32_t expected) {
    const int32_t on = 1;
    std::memcpy(c.payload + 6856, &expected, 4);
    std::memcpy(c.payload + 6860, &on, 4);
  }
  // A refusal still counts as handled: the handler returns true and the reason comes back in the
  // result text. A false return fails the calling test here, so the tests compare only the text.
  // The body, where new ids are returned, is copied out on request.
  std::string run(QKCommand& c, std::string* bodyOut = nullptr) {
    std::string result, body;
    EXPECT_TRUE(handleStrategyCommandRecord(tools(), c, result, body));
    if (bodyOut) *bodyOut = body;
    return result;
  }
};

TEST_F(Commands, TheRecordItselfIsCheckedBeforeAnythingRuns) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  auto empty = record(433, s->id);
  // The bytes of the record remain filled in, so it is the declared length alone that gets it
  // refused.
  empty->payloadLength = 0;
  EXPECT_EQ(run(*empty), "bad strategy command payload");
  auto unknown = record(439, s->id);
  EXPECT_EQ(run(*unknown), "unknown strategy command enum");
  auto foreign = record(435, s->id);
  // The six bytes include a terminator, which cuts off whatever is left of the longer account id
  // behind it.
  std::memcpy(foreign->payload + 129, "OTHER\0", 6);
  EXPECT_EQ(run(*foreign), "account mismatch");
  auto mock = record(903, s->id);
  EXPECT_EQ(run(*mock), "invalid command: mock_send_order1\r\n");
  EXPECT_EQ(s->revision, 0) << "nothing above bumped the revision";
  auto missing = record(434, 424242);
  EXPECT_EQ(run(*missing), "invalid strategy id");
  // The strategy exists here and only the contract code is unknown, which separates this refusal
  // from the one for a missing strategy.
  auto noContract = record(434, s->id, 0, "zz9999");
  EXPECT_EQ(run(*noContract), "no contractInfo.");
}

// Both records are built against revision 3. The first matches and raises it to 4, so the second,
// still expecting 3, is refused although its content is identical.
TEST_F(Commands, AStaleCommandIsAConflictAndTheFirstOfTwoWins) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  s->revision = 3;
  auto first = record(437, s->id);
  setInt(*first, 1, 1);
  setRevision(*first, 3);
  auto second = record(437, s->id);
  setInt(*second, 1, 1);
  setRevision(*second, 3);
  EXPECT_EQ(run(*first), "ok");
  // Fetched again by id, so the checks below read what a lookup returns after the command rather
  // than trusting the earlier pointer.
  FutureStrategy* again = tools().findStrategy(s->id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->revision, 4);
  EXPECT_EQ(run(*second), "version_conflict");
  EXPECT_EQ(again->revision, 4) << "a conflict changes nothing";
}

TEST_F(Commands, PositionCommandsNeedUsableTicksAndPassEngineRefusalsThrough) {
  // A contract of its own: the tick maps are the process's, and other tests tick IF2406.
  addContract("IF2412", "CFFEX", 0.2, 300);
  FutureStrategy* s = strategy({{"IF2412", 1, 1}});
  // One record is sent three times while the surroundings change: no tick, then a tick with the
  // strategy locked, then unlocked. The single insert counted at the end shows that neither
  // refusal let an order through.
  auto open = record(433, s->id, 0, "IF2412");
  setInt(*open, 1, 1);
  setInt(*open, 2, 1);
  EXPECT_EQ(run(*open), "行情tick不满足交易条件");
  tick("IF2412", 3600, 3600.2, 3600);
  deliver("IF2412");
  s->is_trade_locked = 1;
  EXPECT_EQ(run(*open), "策略已锁定交易, 已拦下本笔");
  s->is_trade_locked = 0;
  EXPECT_EQ(run(*open), "ok");
  ASSERT_EQ(trader->inserts.size(), 1u);
  // The order takes the tick's second price, 3600.2, and not the 3600 given as its first and
  // third.
  EXPECT_DOUBLE_EQ(trader->inserts[0].price, 3600.2);
  auto leg = record(436, s->id, 0, "IF2406");
  setText(*leg, 323, "open");  // only "OPEN" and "CLOSE" act
  EXPECT_EQ(run(*leg), "未知的仓位操作: open");
}

// Three outcomes of closing: a position of -2 blocks the ordinary close 432, a strategy that never
// traded is dropped from memory, and the forced close 431 goes ahead despite the open lots.
TEST_F(Commands, CloseRemovesANeverTradedStrategyAndRefusesOneWithAPosition) {
  FutureStrategy* held = strategy({{"rb2410", 1, 1}});
  held->accumulate_quantity = -2;
  auto close = record(432, held->id);
  EXPECT_EQ(run(*close), "头寸不为0,不能关闭");
  EXPECT_NE(tools().findStrategy(held->id), nullptr);
  FutureStrategy* fresh = strategy({{"rb2410", 1, 1}});
  fresh->status = 0;
  auto closeFresh = record(432, fresh->id);
  EXPECT_EQ(run(*closeFresh), "ok");
  EXPECT_EQ(tools().findStrategy(fresh->id), nullptr);
  auto force = record(431, held->id);
  EXPECT_EQ(run(*force), "ok");
  EXPECT_EQ(held->status, 4) << "a force close needs no order";
  EXPECT_EQ(tools().findStrategy(held->id), nullptr);
}

// A close that meets its strategy closed already (it closed itself when its last lot was sold, and
// left memory) is answered as done: the stored strategy is not taken back into memory to be closed a
// second time, whatever its row still holds.
TEST_F(Commands, ACloseOfAStrategyClosedAlreadyIsAnsweredDone) {
  // Written to the database only and never registered with the engine, which reproduces a strategy
  // that has closed and left memory.
  FutureStrategy closed{};
  closed.id = 990431;
  copyFixedText(closed.user_id, account->user_id);
  copyFixedText(closed.account_id, account->id);
  closed.status = kStrategyClosed;
  ASSERT_EQ(insertStrategy(programDatabase(), closed), 0);
  while (worker->peekOutboundEvent() != nullptr) worker->popOutboundEvent();
  auto close = record(432, closed.id);
  EXPECT_EQ(run(*close), "ok");
  EXPECT_EQ(tools().findStrategy(closed.id), nullptr) << "not taken back into memory";
  // Counts events of type 4 with codes 400 to 499. The outbound queue was emptied just before the
  // command, so anything counted here was caused by it.
  int strategyEvents = 0;
  for (; const StreamEvent* ev = worker->peekOutboundEvent(); worker->popOutboundEvent())
    strategyEvents += ev->type == 4 && ev->code >= 400 && ev->code < 500 ? 1 : 0;
  EXPECT_EQ(strategyEvents, 0) << "the closed strategy is not closed (and told) again";
  const auto stored = loadStrategy(programDatabase(), account->user_id, account->id, closed.id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->status, kStrategyClosed);
  // No row exists for this id, so the command is refused. The "ok" above therefore depends on the
  // stored closed row and is not the answer to every id missing from memory.
  auto unknown = record(432, 990432);
  EXPECT_EQ(run(*unknown), "策略不存在");
}

// A new strategy is announced in the operation log: a spread by its spread's name, never by its
// first leg (which the front end also sends as the underlying), a single contract by its code.
TEST_F(Commands, TraderReadsANewSpreadByItsSpreadsName) {
  // Command 404 has a layout of its own: user id at 0, account id at 33, leg count at 560 and legs
  // of 392 bytes from 568. Four legs end exactly at the declared length, 568 + 4 * 392 = 2136. The
  // block is cleared first because record() has already written ids at the offsets of the common
  // layout.
  auto add = [&](std::initializer_list<const char*> legs) {
    auto c = record(404);
    c->payloadLength = 2136;
    unsigned char* p = c->payload;
    std::memset(p, 0, 2136);
    std::memcpy(p, account->user_id, std::strlen(account->user_id));
    std::memcpy(p + 33, account->id, std::strlen(account->id));
    // The underlying is the first leg's code in both calls, the very value that must not be
    // mistaken for a spread's name.
    std::memcpy(p + 340, "rb2410", 6);
    const int32_t status = 1, count = static_cast<int32_t>(legs.size());
    std::memcpy(p + 512, &status, 4);
    std::memcpy(p + 560, &count, 4);
    int i = 0;
    for (const char* code : legs) {
      // The second leg starts at 568 + 392 = 960. The first leg is long and any later one short,
      // each with a ratio of 1.
      unsigned char* l = p + 568 + 392 * i;
      const int32_t direction = i == 0 ? 1 : -1, num = 1;
      const double multiplier = 10, tick = 1;
      std::memcpy(l + 4, code, std::strlen(code));
      std::memcpy(l + 165, code, std::strlen(code));
      std::memcpy(l + 326, "SHFE", 4);
      std::memcpy(l + 360, &multiplier, 8);
      std::memcpy(l + 368, &tick, 8);
      std::memcpy(l + 380, &direction, 4);
      std::memcpy(l + 384, &num, 4);
      ++i;
    }
    std::string body;
    EXPECT_EQ(run(*c, &body), "ok");
    // On success the body holds the new strategy's id as decimal text, which is used to look the
    // strategy up.
    return tools().findStrategy(std::atoll(body.c_str()));
  };
  worker->setEventSinkAttached(true);
  operationLog();
  const FutureStrategy* spread = add({"rb2410", "m2409"});
  ASSERT_NE(spread, nullptr);
  ASSERT_NE(spread->multilegContract, nullptr);
  // The contract name is kept in the system's ANSI code page while the log is searched as UTF-8,
  // so it is converted before the comparison. It must also differ from "rb2410", or the two
  // searches below would contradict each other.
  const std::string name = acpToUtf8(spread->multilegContract->name);
  ASSERT_FALSE(name.empty());
  ASSERT_NE(name, "rb2410");
  const std::string log = operationLog();
  // The newline is part of both searches so that a whole name is matched. Without it, a spread
  // name that merely begins with rb2410 would trip the second check.
  EXPECT_NE(log.find("新增策略 " + name + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("新增策略 rb2410\n"), std::string::npos) << log;

  ASSERT_NE(add({"rb2410"}), nullptr);
  EXPECT_NE(operationLog().find("新增策略 rb2410\n"), std::string::npos);
}

TEST_F(Commands, AnAddedLineTakesOnlyWhatTheUserEdits) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  auto add = record(510, s->id);
  // The wire line mixes fields a user may edit, such as coordinates, action, lots and description,
  // with fields the engine owns. The id 77, status 2, foreign account and order id "X1" are
  // planted to prove that they are ignored.
  TriggerLineWire wire{};
  wire.id = 77;
  wire.x1 = 10;
  wire.x2 = 20;
  wire.y1 = wire.y2 = 3600;
  wire.trigged_action = 2;
  wire.trigged_position = 3;
  wire.status = 2;
  std::snprintf(wire.account_id, sizeof wire.account_id, "OTHER");
  std::snprintf(wire.order_sys_id, sizeof wire.order_sys_id, "X1");
  std::snprintf(wire.trigged_desc, sizeof wire.trigged_desc, "sell on 3600");
  // A variable-size argument travels as a four-byte length at offset 708 with its bytes following
  // at 712.
  const int32_t length = sizeof wire;
  std::memcpy(add->payload + 708, &length, 4);
  std::memcpy(add->payload + 712, &wire, sizeof wire);
  std::string body;
  ASSERT_EQ(run(*add, &body), "ok");
  StrategyTriggerLine* line = tools().findTriggerLine(std::stoll(body));
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->id, 77);
  EXPECT_EQ(line->strategy_id, s->id);
  EXPECT_STREQ(line->account_id, id.c_str());
  EXPECT_EQ(line->status, 0);
  EXPECT_STREQ(line->order_sys_id, "");
  EXPECT_EQ(line->trigged_action, 2);
  EXPECT_EQ(line->trigged_position, 3);
  EXPECT_DOUBLE_EQ(line->y1, 3600);
  EXPECT_STREQ(line->trigged_desc, "sell on 3600");
  // NaN stands for no price seen yet. A zero would look like a real price to a later comparison.
  EXPECT_TRUE(std::isnan(line->lastSeenPrice));

  // The reals arrive as x, y, x, y, so the line moves to (11, 3610) and (21, 3610).
  auto move = record(512, s->id, line->id);
  setReal(*move, 1, 11);
  setReal(*move, 2, 3610);
  setReal(*move, 3, 21);
  setReal(*move, 4, 3610);
  EXPECT_EQ(run(*move), "ok");
  EXPECT_DOUBLE_EQ(line->y1, 3610);
  // A line in status 5 can no longer be moved, yet the removal that follows still accepts it.
  // Removing it a second time fails because the lookup no longer finds it.
  line->status = 5;
  EXPECT_EQ(run(*move), "触发线已不在可修改状态") << "a line that is not live is refused, not \"ok\"";
  auto remove = record(513, s->id, line->id);
  EXPECT_EQ(run(*remove), "ok");
  EXPECT_EQ(tools().findTriggerLine(line->id), nullptr);
  EXPECT_EQ(run(*remove), "invalid trigerline id");

  // The two expiry times lie one second apart to fix the boundary: 86400 seconds past expiry is
  // refused, 86399 is still accepted. A contract thus stays usable for a full day after its
  // expireDate.
  info("rb2410")->expireDate = static_cast<int32_t>(tools().now() - 86400);
  EXPECT_EQ(run(*add), "合约已到期, 不能建触发线");
  info("rb2410")->expireDate = static_cast<int32_t>(tools().now() - 86399);
  EXPECT_EQ(run(*add), "ok");
}

// The strategy holds 5 lots but the account can close only 2 of today and 2 of earlier days. The
// close of 5 therefore sends two orders of 2 and reports the missing lot. The body still names the
// line, because deleting it would leave the placed orders without their owner.
TEST_F(Commands, ARestingCloseThatFitsOnlyInPartKeepsItsLineAndItsOrders) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  s->accumulate_quantity = s->legs[0].accumulate_quantity = 5;
  s->direction = 1;
  info("rb2410")->tdLongLots = 2;
  info("rb2410")->ydLongLots = 2;
  auto add = record(510, s->id);
  TriggerLineWire wire{};
  wire.x1 = 1;
  wire.x2 = 2;
  wire.y1 = wire.y2 = 3600;
  wire.trigged_action = 4;
  wire.trigged_position = 5;
  const int32_t length = sizeof wire;
  std::memcpy(add->payload + 708, &length, 4);
  std::memcpy(add->payload + 712, &wire, sizeof wire);
  std::string body;
  const std::string result = run(*add, &body);
  EXPECT_NE(result.find("实际可平多头仓位不足"), std::string::npos) << result;
  ASSERT_EQ(trader->inserts.size(), 2u) << "close today 2, close 2";
  ASSERT_FALSE(body.empty());
  const StrategyTriggerLine* line = tools().findTriggerLine(std::stoll(body));
  ASSERT_NE(line, nullptr) << "the line stays with the orders it placed";
  EXPECT_EQ(line->status, 0);
}

TEST_F(Commands, ARestingLineCrossingAnOppositeRestingOrderIsRefused) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // An opposite order already resting at 3600. It is given an order id because the check concerns
  // orders that are in the market, not lines that are merely drawn.
  StrategyTriggerLine* sell = tools().newTriggerLine(880001);
  ASSERT_NE(sell, nullptr);
  sell->id = 880001;
  copyFixedText(sell->contract, "rb2410");
  sell->trigged_action = 4;
  sell->trigged_position = 1;
  sell->y1 = 3600;
  copyFixedText(sell->order_sys_id, "S1");
  struct Case {
    const char* name;
    int horizon;
    double price;
    bool refused;
  } cases[] = {
      {"a buy at the sell's price", 1, 3600, true},
      {"a buy above it", 1, 3601, true},
      {"a buy below it", 1, 3599, false},
      {"another line shape is not checked", 0, 3600, false},
  };
  for (const Case& k : cases) {
    // Cleared for each case, so that an empty list later proves that this case sent nothing.
    trader->inserts.clear();
    auto add = record(510, s->id);
    TriggerLineWire wire{};
    wire.x1 = 1;
    wire.x2 = 2;
    wire.y1 = wire.y2 = k.price;
    wire.horizon_type = k.horizon;
    wire.trigged_action = 3;
    wire.trigged_position = 1;
    const int32_t length = sizeof wire;
    std::memcpy(add->payload + 708, &length, 4);
    std::memcpy(add->payload + 712, &wire, sizeof wire);
    std::string body;
    const std::string result = run(*add, &body);
    ASSERT_FALSE(body.empty()) << k.name;
    const StrategyTriggerLine* line = tools().findTriggerLine(std::stoll(body));
    ASSERT_NE(line, nullptr) << k.name;
    // A refused line is still created and returned by id, but in status 5 and without an order.
    // For the other cases only the absence of this particular refusal is checked, whatever else
    // the result says.
    if (k.refused) {
      EXPECT_EQ(result, "自成交规避 rb2410 价格3600存在反向挂单，当前操作取消") << k.name;
      EXPECT_EQ(line->status, 5) << k.name;
      EXPECT_TRUE(trader->inserts.empty()) << k.name;
    } else {
      EXPECT_EQ(result.find("自成交规避"), std::string::npos) << k.name << ": " << result;
    }
  }
}

// The cases share one account and their order matters. The short position is 2 + 1 = 3 lots; the
// first case claims 2, so the last, asking for 2 again, finds only 1 unclaimed.
TEST_F(Commands, AStrategyIsBuiltAroundAHeldPosition) {
  struct Case {
    const char* name;
    const char* contract;
    int lots;
    const char* result;
  } cases[] = {
      {"a short of two", "rb2410", 2, "ok"},
      {"no lots", "rb2410", 0, "数量不能小于等于0"},
      {"an unknown contract", "xx9999", 2, "no contractInfo."},
      // The short of two is the first strategy's now; of three held, one is left to take.
      {"more than no strategy holds", "rb2410", 2, "rb2410 空仓未归属策略的只有1手(账户持仓3手, 策略已占2手), 请求2手, 未建策略"},
  };
  info("rb2410")->tdShortLots = 2;
  info("rb2410")->ydShortLots = 1;
  for (const Case& k : cases) {
    auto c = record(438, 0, 0, k.contract);
    // Integer 1 is the side, -1 for a short, integer 2 the lots and real 1 the average price.
    setInt(*c, 1, -1);
    setInt(*c, 2, k.lots);
    setReal(*c, 1, 3500.5);
    std::string body;
    EXPECT_EQ(run(*c, &body), k.result) << k.name;
    if (std::string(k.result) != "ok") {
      EXPECT_TRUE(body.empty()) << k.name << ": no id is taken";
      continue;
    }
    ASSERT_FALSE(body.empty());
    const FutureStrategy* s = tools().findStrategy(std::stoll(body));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->status, 1);
    EXPECT_EQ(s->leg_count, 1);
    EXPECT_EQ(s->accumulate_quantity, -2);
    // Two lots at 3500.5 with a multiplier of 10 give 70010. The amount is positive for a short as
    // well; only the lot counts carry the sign.
    EXPECT_DOUBLE_EQ(s->hold_accumulate_amount, 2 * 3500.5 * 10);
    EXPECT_DOUBLE_EQ(s->hold_average_cost_price, 3500.5);
    EXPECT_TRUE(s->ruleSet.isQ1) << "closed once flat";
    EXPECT_STREQ(s->legs[0].contract, "rb2410");
    EXPECT_EQ(s->legs[0].accumulate_quantity, -2);
    // The leg's direction is its side within the strategy, not the side of the position: a short
    // of two is direction 1 with -2 lots.
    EXPECT_EQ(s->legs[0].direction, 1);
    EXPECT_NE(s->legs[0].id, 0) << "the leg takes an id of its own";
    EXPECT_EQ(s->legs[0].strategy_id, s->id);
  }
}

// The mended commands: positions stay where their orders book them, and a command that changes
// nothing says so.
struct StrategyMend : Commands {
  // A one-leg strategy on a contract of its own with a usable tick.
  FutureStrategy* tradable(const char* code) {
    addContract(code, "SHFE", 1.0, 10);
    FutureStrategy* s = strategy({{code, 1, 1}});
    tick(code, 3500, 3501, 3500);
    deliver(code);
    return s;
  }
  // The leg as commands such as 611 carry it: 688 bytes with direction at 40, ratio at 44 and
  // contract at 299. This is not the 392-byte leg of command 404.
  std::vector<unsigned char> wireLeg(const char* contract, int32_t direction, int32_t num) {
    std::vector<unsigned char> w(688, 0);
    std::memcpy(&w[40], &direction, 4);
    std::memcpy(&w[44], &num, 4);
    std::memcpy(&w[299], contract, std::strlen(contract));
    return w;
  }
  // Uses the same length and data offsets as the trigger lines above.
  void setBlob(QKCommand& c, const std::vector<unsigned char>& blob) {
    const int32_t n = static_cast<int32_t>(blob.size());
    std::memcpy(c.payload + 708, &n, 4);
    std::memcpy(c.payload + 712, blob.data(), blob.size());
  }
};

// A forced status reloads the stored row while an order is half filled. Settings must come from
// the row, but lots must come from memory, and the object must stay at its address so that the
// second fill reaches it.
TEST_F(StrategyMend, AForcedStatusKeepsTheStrategyInItsSlotSoItsWorkingOrdersFillIt) {
  FutureStrategy* s = tradable("rb2501");
  copyFixedText(s->strategy_name, "live");
  s->trail_stop_tick = 3;
  // The stored row: another name and trailing distance, and no position at all.
  FutureStrategy stored = *s;
  copyFixedText(stored.strategy_name, "stored");
  stored.trail_stop_tick = 7;
  ASSERT_EQ(insertStrategy(programDatabase(), stored), 0);

  // Two lots are ordered and one is filled before the command, which leaves the order working
  // across the reload.
  const std::string batchId = tools().placeStrategyOrder(s, nullptr, 1, 2);
  StrategyBatchOrder* batch = batchOf(batchId);
  ASSERT_NE(batch, nullptr) << worker->lastErrorText();
  StrategyBatchLegOrder& leg = *batch->legOrders[0];
  tools().onLegFill(leg, trade(leg, 3501, 1), 0, 0);
  ASSERT_EQ(s->accumulate_quantity, 1);

  auto force = record(437, s->id, 0, "rb2501");
  setInt(*force, 1, 1);
  ASSERT_EQ(run(*force), "ok");
  // Compares addresses, not just ids: a fresh object under the same id would pass a lookup but
  // fail here.
  ASSERT_EQ(tools().findStrategy(s->id), s) << "the strategy stays in its slot";
  EXPECT_STREQ(s->strategy_name, "stored") << "stored settings are taken";
  EXPECT_EQ(s->trail_stop_tick, 7);
  EXPECT_EQ(s->accumulate_quantity, 1) << "live figures are kept";
  EXPECT_EQ(s->legs[0].accumulate_quantity, 1);
  EXPECT_EQ(s->status, 1);

  tools().onLegFill(leg, trade(leg, 3502, 1), 0, 0);
  EXPECT_EQ(tools().findStrategy(s->id)->accumulate_quantity, 2) << "the later fill lands on the strategy in the map";

  // A strategy only in the database is read and adopted.
  FutureStrategy away = stored;
  // This id has a row but no object in memory. The sequence 77 read back below shows that the
  // adopted strategy was filled from that row.
  away.id = stored.id + 1;
  away.sequence = 77;
  away.leg_count = 0;
  ASSERT_EQ(insertStrategy(programDatabase(), away), 0);
  auto forceAway = record(437, away.id, 0, "rb2501");
  setInt(*forceAway, 1, 1);
  EXPECT_EQ(run(*forceAway), "ok");
  const FutureStrategy* adopted = tools().findStrategy(away.id);
  ASSERT_NE(adopted, nullptr);
  EXPECT_EQ(adopted->sequence, 77);
}

TEST_F(StrategyMend, ALegWithLotsOrOrdersInFlightKeepsItsContractDirectionAndRatio) {
  FutureStrategy* s = tradable("rb2502");
  addContract("rb2503", "SHFE", 1.0, 10);
  s->legs[0].accumulate_quantity = s->accumulate_quantity = 1;
  struct Case {
    const char* name;
    std::vector<unsigned char> leg;
    bool refused;
  } cases[] = {
      {"another contract", wireLeg("rb2503", 1, 1), true},
      {"another direction", wireLeg("rb2502", -1, 1), true},
      {"another ratio", wireLeg("rb2502", 1, 2), true},
      {"the same leg", wireLeg("rb2502", 1, 1), false},
  };
  for (const Case& k : cases) {
    auto update = record(611, s->id, 0, "rb2502");
    // The leg index counts from 0.
    setInt(*update, 1, 0);
    setBlob(*update, k.leg);
    const std::string result = run(*update);
    if (k.refused) EXPECT_NE(result.find("该腿仍有持仓"), std::string::npos) << k.name << ": " << result;
    else EXPECT_EQ(result, "ok") << k.name;
    EXPECT_STREQ(s->legs[0].contract, "rb2502") << k.name;
    EXPECT_EQ(s->legs[0].direction, 1) << k.name;
    EXPECT_EQ(s->legs[0].num, 1) << k.name;
  }
  // Flat, but with an order under way.
  s->legs[0].accumulate_quantity = s->accumulate_quantity = 0;
  // The lots are now zero, so only the unfilled order can be what blocks the change.
  ASSERT_FALSE(tools().placeStrategyOrder(s, nullptr, 1, 1).empty()) << worker->lastErrorText();
  auto update = record(611, s->id, 0, "rb2502");
  setBlob(*update, wireLeg("rb2503", 1, 1));
  EXPECT_NE(run(*update).find("在途订单"), std::string::npos);
  auto replace = record(616, s->id, 0, "rb2503");
  std::string result, body;
  // Command 616 is passed straight to the multi-leg handler instead of through run(), which calls
  // the handler for ordinary strategy commands. It has to respect the same order in flight.
  ASSERT_TRUE(handleMultilegContractCommand(tools(), *replace, result, body));
  EXPECT_NE(result.find("在途订单"), std::string::npos) << result;
  EXPECT_STREQ(s->legs[0].contract, "rb2502");
  // Out of range, the leg commands say so.
  auto outside = record(611, s->id, 0, "rb2502");
  // Index 4 is past the last leg slot. The order from above is still under way, so the exact text
  // also shows that the range is checked before the orders.
  setInt(*outside, 1, 4);
  setBlob(*outside, wireLeg("rb2503", 1, 1));
  EXPECT_EQ(run(*outside), "leg index out of range");
  auto remove = record(612, s->id, 0, "rb2502");
  setInt(*remove, 1, 4);
  EXPECT_EQ(run(*remove), "leg index out of range");
}

TEST_F(StrategyMend, CommandsThatChangeNothingSaySo) {
  // A label of an unknown strategy, a force close of one stored nowhere.
  auto xy = record(430, 424242);
  setReal(*xy, 1, 1700000000);
  setReal(*xy, 2, 3500);
  EXPECT_EQ(run(*xy), "invalid strategy id");
  // The forced close falls back on the database when memory has no such strategy. The id 424243 is
  // in neither place and is refused, while 424244 below has a row and is closed there.
  auto force = record(431, 424243);
  EXPECT_EQ(run(*force), "策略不存在");
  FutureStrategy stored{};
  stored.id = 424244;
  copyFixedText(stored.user_id, "u1");
  copyFixedText(stored.account_id, id.c_str());
  stored.status = 1;
  ASSERT_EQ(insertStrategy(programDatabase(), stored), 0);
  auto forceStored = record(431, stored.id);
  EXPECT_EQ(run(*forceStored), "ok") << "a stored strategy is closed in the database";

  // A strategy around a position takes a long or a short, nothing else.
  auto fromPosition = record(438, 0, 0, "rb2410");
  // Only 1 and -1 are valid sides, so 2 must be refused before an id is handed out.
  setInt(*fromPosition, 1, 2);
  setInt(*fromPosition, 2, 1);
  setReal(*fromPosition, 1, 3500);
  std::string body;
  EXPECT_NE(run(*fromPosition, &body).find("方向参数非法"), std::string::npos);
  EXPECT_TRUE(body.empty()) << "no strategy is made";

  // The multi-leg and quick-create records are checked for the account like the others.
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  // These go through the engine's own entry point because 616 and 739 belong to other command
  // families. The account check has to come before the choice of handler's work, or a foreign
  // record could alter this strategy's legs.
  for (int code : {616, 739}) {
    auto foreign = record(code, s->id, 0, "m2409");
    std::memcpy(foreign->payload + 129, "OTHER\0", 6);
    std::string result, ignored;
    EXPECT_TRUE(engine->handleStrategyCommand(*worker, *foreign, result, ignored)) << code;
    EXPECT_EQ(result, "account mismatch") << code;
  }
  EXPECT_EQ(s->leg_count, 1) << "nothing was changed";
}

}  // namespace
