// Login reconciliation of the broker's orders: the program's own references, trigger-line owners by
// reference or blank-trimmed sys id, owned orders kept working, own leftovers cancelled (a close
// frozen first), another terminal's orders left alone unless the account takes them over, resting
// trigger lines brought to their final state, and the retries of the login cancels on the steady
// clock.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/backend_test_dirs.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_login_reconciliation.h"
#include "core/china_time.h"
#include "db/database_open.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "shared/records/ctp_account.h"

namespace {

// 2026-12-15 10:00 China time.
constexpr int64_t kNow = 1'797'300'000 + 0;

// Builds the month-and-day head of an order reference in China time (28800 s east of UTC). The
// month is unpadded and the day has two digits, so kNow gives "1215" and six days back gives
// "1209"; a January day yields only three characters.
std::string todayPrefix(int64_t now, int daysBack) {
  ZoneTime t{};
  breakDownAtZone(now - daysBack * 86400, 28800, &t);
  char s[8];
  std::snprintf(s, sizeof s, "%d%02d", t.month, t.day);
  return s;
}

// Makes a broker report with the fields the reconciliation tests read; the rest is zeroed. Each
// order has 3 lots with 1 traded, so 2 remain, the figure behind the frozen volume checked later.
// Front 7 and session 8 form the key, together with the reference, by which the tests look up
// booked orders and slots.
QKOrderData order(const char* ref, const char* sysId, int status, int direction = 0, int offset = 0) {
  QKOrderData o;
  std::memset(&o, 0, sizeof o);
  std::snprintf(o.OrderRef, sizeof o.OrderRef, "%s", ref);
  std::snprintf(o.OrderSysID, sizeof o.OrderSysID, "%s", sysId);
  std::snprintf(o.InstrumentID, sizeof o.InstrumentID, "lr_rb");
  std::snprintf(o.ExchangeID, sizeof o.ExchangeID, "SHFE");
  o.status = status;
  o.direction = direction;
  o.offsetFlag = offset;
  o.VolumeTotalOriginal = 3;
  o.VolumeTraded = 1;
  o.LimitPrice = 3500;
  o.FrontID = 7;
  o.SessionID = 8;
  return o;
}

// A reference counts as own when it is a recent month and day followed by a numeric, non-zero
// sequence. "1209000123" is six days old and passes, "1207000001" is eight days old and fails;
// month 13, a zero sequence and a trailing letter fail as well.
TEST(LoginReconciliation, OwnReferencesCarryARecentMonthAndDay) {
  const std::string today = todayPrefix(kNow, 0);
  struct Case {
    std::string ref;
    bool own;
  } cases[] = {
      {today + "000001", true},  {todayPrefix(kNow, 6) + "000123", true}, {todayPrefix(kNow, 8) + "000001", false},
      {today + "000000", false}, {"1301000001", false},                  {"ABC", false},
      {"", false},               {today + "00000x", false},
  };
  for (const Case& k : cases) EXPECT_EQ(isOwnLeftoverReference(k.ref.c_str(), kNow), k.own) << k.ref;
}

// The order's reference "1" plays no part in the first checks: the line's padded "  77001 "
// matches "77001" once blanks are trimmed. The same sys id on another contract must not match,
// since the id alone does not identify the order.
TEST(LoginReconciliation, ATriggerLineOwnsByReferenceOrByTrimmedSysIdOfItsContract) {
  StrategyTriggerLine line;
  std::snprintf(line.contract, sizeof line.contract, "lr_rb");
  std::snprintf(line.order_sys_id, sizeof line.order_sys_id, "  77001 ");
  EXPECT_TRUE(triggerLineOwnsOrder(line, order("1", "77001", 2)));
  EXPECT_FALSE(triggerLineOwnsOrder(line, order("1", "77002", 2)));
  QKOrderData other = order("1", "77001", 2);
  std::snprintf(other.InstrumentID, sizeof other.InstrumentID, "lr_m");
  EXPECT_FALSE(triggerLineOwnsOrder(line, other)) << "another contract";
  // With the line's sys id emptied, ownership has to come from order_ref.
  line.order_sys_id[0] = '\0';
  std::snprintf(line.order_ref, sizeof line.order_ref, "1215000009");
  EXPECT_TRUE(triggerLineOwnsOrder(line, order("1215000009", "", 2)));
}

class CancelTrader : public QueryFakeTrader {
 public:
  // The login's front and session (1, 2) differ from the 7 and 8 in the reported orders, so those
  // orders look as if an earlier or another session had placed them.
  std::pair<int32_t, int32_t> sessionIds() const override { return {1, 2}; }
};

// A worker without a database, on an account whose contract table knows only lr_rb. The table is
// stored under the account id before the worker is built, so the contract of a reported order can
// be resolved when its closing volume is reserved.
struct LoginOrders : ::testing::Test {
  LoginOrders() {
    id = "LOGINREC";
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(8);
    ContractTradeInfo* c = table->findOrAcquire("lr_rb");
    copyFixedText(c->contract, "lr_rb");
    copyFixedText(c->exchange, "SHFE");
    storeAccountContractTable(id.c_str(), table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, id.c_str());
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    worker->attachTrader(new CancelTrader());
  }
  ~LoginOrders() override { worker->clearAll(); }
  // Puts a trigger line straight into the worker's pool, as if it had been loaded before login. An
  // empty ref or sysId means the line has no such key to be matched by; status is left at what the
  // pool hands out.
  StrategyTriggerLine* line(int64_t lineId, const char* ref, const char* sysId, int action = 3) {
    StrategyTriggerLine* l = worker->triggerLinePool().acquire(lineId);
    l->id = lineId;
    copyFixedText(l->contract, "lr_rb");
    copyFixedText(l->order_ref, ref);
    copyFixedText(l->order_sys_id, sysId);
    l->trigged_action = action;
    return l;
  }
  std::string id;
  // Declared before worker, so it is destroyed after it: the worker keeps working on the raw
  // account pointer given to its constructor.
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
};

// Four orders take the four paths of one reconciliation. All are booked, but only the leftover may
// be cancelled. The first one's reference, 1215999999, also has the shape of an own reference, so
// ownership by a trigger line must win over the leftover rule or a working order would be lost.
TEST_F(LoginOrders, OwnedOrdersKeepWorkingLeftoversAreCancelledAndForeignOnesOnlyOnTakeOver) {
  const std::string own = todayPrefix(kNow, 0) + "000042";
  StrategyTriggerLine* owner = line(1, "", "SYS-OWNED", 1);
  std::vector<QKOrderData> orders = {
      order("1215999999", " SYS-OWNED", order_status::Accepted),     // a trigger line's order
      order(own.c_str(), "SYS-LEFT", order_status::Accepted, 1, 1),  // our close, left over
      order("FOREIGN1", "SYS-EXT", order_status::PartTraded),         // another terminal's
      order("1215000001", "SYS-DONE", order_status::AllTraded),       // finished: nothing to do
  };
  worker->reconcileLoginOrders(orders, kNow);
  EXPECT_EQ(worker->orderBookSize(), 4u);
  EXPECT_STREQ(worker->findBookedOrder(7, 8, "FOREIGN1")->reserved0, id.c_str());
  const OrderSlot* kept = worker->orderSlots().findOrderSlot("1215999999", 7, 8);
  ASSERT_NE(kept, nullptr) << "the owned order keeps working under its line";
  EXPECT_EQ(kept->triggerLine, owner);
  const OrderSlot* frozen = worker->orderSlots().findOrderSlot(own.c_str(), 7, 8);
  ASSERT_NE(frozen, nullptr) << "the leftover close holds its remaining lots until the cancel is confirmed";
  // Of the 3 original lots 1 is traded, so 3 - 1 = 2 stay reserved. Without this, the same
  // position could be closed a second time while the cancel is still under way.
  EXPECT_EQ(frozen->frozen, 2);
  EXPECT_EQ(worker->gate().cancelCount(), 1u) << "only our leftover is cancelled";
  EXPECT_EQ(worker->loginCancelCount(), 1u);

  // A second worker starts with empty counters and an empty book, so the one cancel counted below
  // can only come from the take-over setting. The fixture's destructor does not know this worker,
  // hence its own clearAll.
  auto again = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
  again->attachTrader(new CancelTrader());
  again->setTakeOverForeignOrders(true);
  again->reconcileLoginOrders({order("FOREIGN1", "SYS-EXT", order_status::PartTraded)}, kNow);
  EXPECT_EQ(again->gate().cancelCount(), 1u) << "taken over on the account's setting";
  again->clearAll();
}

// A stored row overrides the worker's default in both directions, and the default decides only
// when there is no row. The value is read as a number, not compared with "1": "2.5" also switches
// the take-over on.
TEST_F(LoginOrders, TheAccountsStoredSettingDecidesTheTakeOverOfForeignOrders) {
  TestDir dir;
  openBackendDatabase(programDatabase(), (dir.path() / "tamsilk.db").string(), "login-reconciliation");
  // The option is saved under user "u1" and the account id, so the account must carry the same
  // pair for its row to be found.
  copyFixedText(account->user_id, "u1");
  struct Case {
    const char* stored;  // null: no row
    bool workerDefault;
    std::size_t cancels;
  };
  // The order matters: rows stay in the database from one case to the next, so both cases without
  // a row must run before the first save.
  const Case cases[] = {{nullptr, false, 0}, {nullptr, true, 1}, {"1", false, 1}, {"0", true, 0}, {"2.5", false, 1}};
  for (const Case& c : cases) {
    if (c.stored != nullptr) {
      // The lock covers only the write and is released at the end of this block, before the worker
      // reconciles.
      std::lock_guard<DataAccessLock> lock(programDatabase().dataAccessLock);
      saveAccountOption(programDatabase(), "u1", id.c_str(), kOptionTakeOverExternalOrders, c.stored);
    }
    auto w = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    w->attachTrader(new CancelTrader());
    w->setTakeOverForeignOrders(c.workerDefault);
    w->reconcileLoginOrders({order("FOREIGN1", "SYS-EXT", order_status::Accepted)}, kNow);
    EXPECT_EQ(w->gate().cancelCount(), c.cancels) << (c.stored ? c.stored : "no row") << " " << c.workerDefault;
    w->clearAll();
  }
  programDatabase().close();
}

// Each line meets one outcome: without any order key it ends as 5, with a reference the broker no
// longer reports as 4, with a rejected order as 3, with a cancelled order as 4. The cancelled one
// also takes over the 1 lot its order had traded, so a part fill is not lost.
TEST_F(LoginOrders, RestingTriggerLinesTakeTheFinalStateOfTheirOrder) {
  StrategyTriggerLine* never = line(1, "", "");
  StrategyTriggerLine* missing = line(2, "1208000001", "");
  StrategyTriggerLine* rejected = line(3, "", "SYS-R");
  StrategyTriggerLine* cancelled = line(4, "1215000004", "");
  StrategyTriggerLine* working = line(5, "1215000005", "");
  QKOrderData part = order("1215000004", "SYS-C", order_status::PartCancelled);
  worker->reconcileLoginOrders({order("X1", " SYS-R ", order_status::Rejected), part,
                                order("1215000005", "SYS-W", order_status::Accepted)},
                               kNow);
  EXPECT_EQ(never->status, 5);
  EXPECT_EQ(missing->status, 4);
  EXPECT_EQ(rejected->status, 3) << "sys ids equal but for blanks";
  EXPECT_EQ(cancelled->status, 4);
  EXPECT_EQ(cancelled->tradedVolume, 1);
  EXPECT_EQ(working->status, 0) << "still working: left as it is";
  for (const StrategyTriggerLine* ended : {never, missing, rejected, cancelled})
    EXPECT_NE(ended->finishedTime, 0) << "line " << ended->id << " is recycled a minute after it ended";
  EXPECT_EQ(working->finishedTime, 0);
}

// The waits between cancels are 30, 60 and 120 seconds, and the next is 120 again, which puts the
// sends at 30, 90, 210 and 330. The steps at 29, 89 and 209 check that none goes out a second
// early.
TEST_F(LoginOrders, LoginCancelsAreRetriedAtThirtyNinetyAndTwoHundredTenSecondsUntilTheOrderEnds) {
  const std::string own = todayPrefix(kNow, 0) + "000050";
  worker->reconcileLoginOrders({order(own.c_str(), "SYS-L", order_status::Accepted)}, kNow);
  ASSERT_EQ(worker->gate().cancelCount(), 1u);
  // Milliseconds on the retry clock, unrelated to the wall-clock seconds in kNow. The first call,
  // at t0, sends nothing; the expected intervals count from it.
  const int64_t t0 = 5'000'000;
  struct Step {
    int64_t atSeconds;
    uint32_t cancels;
  } steps[] = {{0, 1}, {29, 1}, {30, 2}, {89, 2}, {90, 3}, {209, 3}, {210, 4}, {330, 5}};
  for (const Step& s : steps) {
    worker->retryLoginCancels(t0 + s.atSeconds * 1000);
    EXPECT_EQ(worker->gate().cancelCount(), s.cancels) << s.atSeconds;
  }
  // Its cancel report arrives: the order is done, the entry goes without a further cancel.
  QKOrderData done = order(own.c_str(), "SYS-L", order_status::Cancelled);
  worker->reconcileLoginOrders({done}, kNow);
  // At 2000 seconds a further retry would be long overdue, so a count still at 5 shows that the
  // finished order stopped it. This call is also what the test relies on before expecting the
  // entry to be gone.
  worker->retryLoginCancels(t0 + 2'000'000);
  EXPECT_EQ(worker->loginCancelCount(), 0u);
  EXPECT_EQ(worker->gate().cancelCount(), 5u);
}

// The order's reference has the own-leftover shape and no trigger line owns it, so only the stored
// leg order row saves it from the cancel. The worker needs the database for that, which is why the
// fixture with its null database is not used.
TEST(LoginReconciliationStored, WorkerMendAStrategysWorkingLegOrderIsTakenBackUnderItsOwnerNotCancelled) {
  TestDir dir;
  openBackendDatabase(programDatabase(), (dir.path() / "tamsilk.db").string(), "login-reconciliation");
  const std::string id = "LOGINSTORED";
  auto* table = new FIX_STRING_OBJECT_POOL_MAP(8);
  ContractTradeInfo* c = table->findOrAcquire("lr_rb");
  copyFixedText(c->contract, "lr_rb");
  copyFixedText(c->exchange, "SHFE");
  storeAccountContractTable(id.c_str(), table);
  auto account = std::make_unique<CTPAccount>();
  copyFixedText(account->id, id.c_str());
  copyFixedText(account->user_id, "u1");
  auto worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
  worker->attachTrader(new CancelTrader());
  // The strategy must be in the pool before the reconciliation: a rebuilt leg order is tied to its
  // running strategy and leg by ids 61 and 611.
  FutureStrategy* s = worker->strategyPool().acquire(61);
  s->id = 61;
  s->leg_count = 1;
  s->legs[0].id = 611;
  copyFixedText(s->legs[0].contract, "lr_rb");
  const std::string ref = todayPrefix(kNow, 0) + "000077";
  // A leg order row as the report write stores it, ten minutes old: id, then strategy id, leg id,
  // batch id, contract, direction, action, origin and traded lots.
  auto storeLegOrder = [&](const std::string& legOrderId, const std::string& columns, const std::string& orderRef) {
    // The columns argument fills the eight values from strategy_id to trade_volume in the order of
    // the column list, so text such as the contract must bring its own quotes.
    programDatabase().db.execDML(
        ("INSERT INTO future_strategy_leg_order (id, user_id, account_id, strategy_id, leg_id, batch_id, contract, "
         "direction, action, origin_volume, trade_volume, order_ref, created_date) VALUES (" + legOrderId +
         ", 'u1', '" + id + "', " + columns + ", '" + orderRef + "', " + std::to_string(kNow - 600) + ")")
            .c_str());
  };
  storeLegOrder("6101", "61, 611, 6100, 'lr_rb', -1, 1, 3, 0", ref);

  worker->reconcileLoginOrders({order(ref.c_str(), "SYS-LEG", order_status::PartTraded, 1, 1)}, kNow);
  EXPECT_EQ(worker->gate().cancelCount(), 0u) << "not a leftover";
  EXPECT_EQ(worker->loginCancelCount(), 0u);
  StrategyBatchLegOrder* leg = worker->legOrderPool().find(6101);
  ASSERT_NE(leg, nullptr) << "rebuilt from its stored row";
  EXPECT_EQ(leg->leg, &s->legs[0]);
  ASSERT_NE(leg->pBatchOrder, nullptr);
  EXPECT_EQ(leg->pBatchOrder->id, 6100);
  EXPECT_EQ(leg->pBatchOrder->pStrategy, s);
  // The stored row says 0 traded lots and the broker's report says 1; the report wins.
  EXPECT_EQ(leg->trade_volume, 1);
  EXPECT_EQ(leg->state, kLegPart);
  const OrderSlot* slot = worker->orderSlots().findOrderSlot(ref.c_str(), 7, 8);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->legOrderId, 6101) << "its fills reach its strategy";
  // A working order of a strategy no longer running is still a leftover.
  const std::string other = todayPrefix(kNow, 0) + "000078";
  storeLegOrder("6201", "62, 621, 6200, 'lr_rb', 1, 0, 1, 0", other);
  worker->reconcileLoginOrders({order(other.c_str(), "SYS-GONE", order_status::Accepted)}, kNow);
  EXPECT_EQ(worker->gate().cancelCount(), 1u);
  worker->clearAll();
  // The worker holds a pointer to the program database, so it goes before the database is closed.
  worker.reset();
  programDatabase().close();
}

}  // namespace
