// After a restart the login reconciliation hands a resting line's working order back to the line
// with its batch and leg order rebuilt, so that the order's fills reach the line's strategy as they
// did before the restart; a line whose strategy is not loaded keeps the order for itself.

#include <cstring>
#include <vector>

#include "strategy_engine_fixture.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "shared/runtime/fixed_object_pool.h"
#include "core/strategy_trigger_line.h"

namespace {

QKOrderData workingBuy(const char* ref, const char* sysId, int traded) {
  QKOrderData o;
  std::memset(&o, 0, sizeof o);
  copyFixedText(o.OrderRef, ref);
  copyFixedText(o.OrderSysID, sysId);
  copyFixedText(o.InstrumentID, "rb2410");
  copyFixedText(o.ExchangeID, "SHFE");
  o.status = traded > 0 ? order_status::PartTraded : order_status::Accepted;
  o.direction = 0;
  o.offsetFlag = 0;
  o.VolumeTotalOriginal = 3;
  o.VolumeTraded = traded;
  o.LimitPrice = 3400;
  o.FrontID = 7;
  o.SessionID = 8;
  return o;
}

struct RestingOrderAdoption : EngineFixture {
  StrategyTriggerLine* restingBuy(int64_t lineId, int64_t strategyId, const char* ref) {
    StrategyTriggerLine* line = tools().newTriggerLine(lineId);
    line->strategy_id = strategyId;
    copyFixedText(line->account_id, id.c_str());
    copyFixedText(line->contract, "rb2410");
    copyFixedText(line->order_ref, ref);
    line->trigged_action = 3;
    line->trigged_position = 3;
    line->y1 = line->y2 = 3400;
    line->status = 0;
    return line;
  }
};

TEST_F(RestingOrderAdoption, TheFillOfAnAdoptedOrderReachesTheLinesStrategy) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  ASSERT_NE(s, nullptr);
  s->accumulate_quantity = s->legs[0].accumulate_quantity = 1;  // the lot traded before the restart
  StrategyTriggerLine* owned = restingBuy(7001, s->id, "1215000042");
  StrategyTriggerLine* alone = restingBuy(7002, 987654, "1215000043");  // its strategy is not loaded
  worker->reconcileLoginOrders({workingBuy("1215000042", "  88001", 1), workingBuy("1215000043", "88002", 0)},
                               worker->nowWallSeconds());
  EXPECT_EQ(worker->loginCancelCount(), 0u);

  OrderSlot* slot = worker->orderSlots().findOrderSlot("1215000042", 7, 8);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->triggerLine, owned);
  StrategyBatchLegOrder* leg = worker->legOrderPool().find(slot->legOrderId);
  ASSERT_NE(leg, nullptr) << "the line's leg order is back";
  ASSERT_NE(leg->pBatchOrder, nullptr);
  EXPECT_EQ(leg->pBatchOrder->pStrategy, s);
  EXPECT_EQ(leg->pBatchOrder->triggerLine, owned);
  EXPECT_EQ(owned->restingOrderLink, leg->pBatchOrder);
  EXPECT_EQ(leg->leg, &s->legs[0]);
  EXPECT_EQ(leg->state, kLegPart);
  EXPECT_EQ(leg->trade_volume, 1) << "what traded before the restart";
  EXPECT_EQ(leg->origin_volume, 3);
  OrderSlot* other = worker->orderSlots().findOrderSlot("1215000043", 7, 8);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->triggerLine, alone);
  EXPECT_EQ(other->legOrderId, 0);
  EXPECT_EQ(alone->restingOrderLink, nullptr);

  // The remaining two lots fill: the strategy books them and the line is done.
  QKTradeData t;
  std::memset(&t, 0, sizeof t);
  copyFixedText(t.TradeID, "T88001");
  copyFixedText(t.OrderRef, "1215000042");
  copyFixedText(t.OrderSysID, "  88001");
  copyFixedText(t.InstrumentID, "rb2410");
  copyFixedText(t.ExchangeID, "SHFE");
  t.Price = 3400;
  t.Volume = 2;
  FixedObjectPool none(1, 8);
  worker->onTrade(t, none);
  EXPECT_EQ(leg->state, kLegSucc);
  EXPECT_EQ(s->legs[0].accumulate_quantity, 3);
  EXPECT_EQ(s->accumulate_quantity, 3);
  EXPECT_EQ(owned->status, 2);
}

}  // namespace
