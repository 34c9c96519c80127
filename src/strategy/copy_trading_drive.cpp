// Copy trading, the drive: a master's fills post its cumulative lots to the followers, each shadow
// trades the difference between its target and what it filled or has in flight (skipped when its
// price has moved too far from the master's), and a master that has closed closes its flat shadows.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/worker/copy_deviation_row.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/code_page.h"
#include "db/node_option.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/copy_trading.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"

namespace {

// Shared by both kinds of message sent here, fill drives and master-closed notices, as the attempt
// count handed to postCopyCommand.
constexpr int kPeerCommandAttempts = 10;

}  // namespace

// The small addend keeps a product that floating point leaves just under a whole number from
// losing a lot: 100 x 0.29 computes as 28.999999999999996 and still gives 29, while 3 x 0.5 gives
// 1. Writing the test as !(ratio > 0) turns away NaN along with zero and negative ratios.
int copyTargetLots(int32_t masterLots, double ratio) noexcept {
  if (masterLots < 1 || !(ratio > 0)) return 0;
  return static_cast<int>(std::floor(static_cast<double>(masterLots) * ratio + 0.000000001));
}

// Sends running totals instead of the single trade, so a follower that missed one drive sees those
// lots in the next one that reaches it.
void CopyTrading::driveFollowersOnFill(FutureStrategy& master, const QKTradeData& trade) {
  // Counted before the relation is looked up, so the totals stay complete even when the fill
  // cannot be passed on. Slot 0 holds buys and slot 1 sells, the layout the shadow's own counters
  // are read with.
  master.followFills[trade.direction == 0 ? 0 : 1] += trade.Volume;
  const CopyMasterRelation* relation = findMasterRelation(master.id);
  if (relation == nullptr || relation->followerCount < 1) {
    char text[192];
    std::snprintf(text, sizeof text, "[跟单] 策略%d 有成交但成员名单槽为空, 本笔未驱动(重启后名单重建失败?)", master.sequence);
    worker_.writeOperationLog(&master, nullptr, 3, text);
    return;
  }
  CopyFillDriveRecord record;
  std::memset(&record, 0, sizeof record);
  record.masterId = master.id;
  record.masterBuyLots = master.followFills[0];
  record.masterSellLots = master.followFills[1];
  record.price = trade.Price;
  std::snprintf(record.contract, sizeof record.contract, "%.32s", master.legs[0].contract);
  const int count = std::min(relation->followerCount, kCopyMaxFollowers);
  for (int i = 0; i < count; ++i) {
    const char* account = relation->followers[i];
    // One unreachable follower is logged and the loop goes on, so it does not hold back the
    // others.
    if (postCopyCommand(account, kCopyFillDriveCode, &record, sizeof record, kPeerCommandAttempts)) continue;
    char text[320];
    std::snprintf(text, sizeof text, "[跟单] 策略%d 成交驱动投递失败: 成员%s 不可达(掉线?) —— 本笔不补, 偏离人工处置(方案§3)",
                  master.sequence, account);
    worker_.writeOperationLog(&master, nullptr, 3, text);
  }
}

// Sums the lots on one contract side that the shadow has ordered or planned but not yet filled.
// followMasterFill subtracts them from the target; without that, two master fills in quick
// succession would order the same lots twice. Example: a leg order for 6 with 2 traded plus a
// remaining plan of 4 gives 4 + 4 = 8.
int CopyTrading::shadowPendingLots(const FutureStrategy& shadow, int buySide) {
  const int wanted = buySide == 1 ? 1 : -1;
  int lots = 0;
  worker_.batchPool().forEachLive([&](StrategyBatchOrder& b) {
    if (b.pStrategy != &shadow) return;
    // A batch being cancelled still counts, as its orders may trade until the cancel is done.
    if (b.state != kBatchWaitingOrderConfirm && b.state != kBatchWaitingFill && b.state != kBatchCancelling) return;
    const int legs = std::clamp(b.legOrderCount, 0, kBatchMaxLegOrders);
    for (int i = 0; i < legs; ++i) {
      const StrategyBatchLegOrder* leg = b.legOrders[i];
      if (leg == nullptr || leg->direction != wanted) continue;
      // Only the untraded rest counts, because the caller subtracts the filled lots separately.
      lots += std::max(0, leg->origin_volume - leg->trade_volume);
    }
    // Legs still planned (a batch split by the per-order cap) are in flight as well.
    for (int i = std::max(0, b.nextPlan); i < std::min(b.planCount, kBatchMaxLegOrders); ++i)
      if (b.plans[i].direction == wanted) lots += std::max(0, b.plans[i].lots);
  });
  return lots;
}

// Brings the shadow up to the master's totals, each contract side on its own. It works from
// totals, so receiving the same drive twice places nothing more once the first order is pending or
// filled.
void CopyTrading::followMasterFill(const unsigned char* payload, int32_t length) {
  if (payload == nullptr || length < static_cast<int32_t>(sizeof(CopyFillDriveRecord))) return;
  CopyFillDriveRecord r;
  // Copied out because the byte pointer carries no alignment guarantee for the record's 8-byte
  // fields.
  std::memcpy(&r, payload, sizeof r);
  // Terminated here because strcmp and the log formats below read the contract as a C string.
  r.contract[sizeof r.contract - 1] = '\0';
  CopyFollowerRelation* relation = findFollowerRelation(r.masterId);
  if (relation == nullptr) return;
  // Stored before the shadow is checked, so deviationRows reports the master's latest totals even
  // when this drive is refused or given up.
  relation->masterBuyLots = r.masterBuyLots;
  relation->masterSellLots = r.masterSellLots;
  FutureStrategy* shadow = tools_.findStrategy(relation->shadowId);
  if (!liveInMap(shadow)) return;
  if (shadow->leg_count < 1 || std::strcmp(shadow->legs[0].contract, r.contract) != 0) {
    char text[192];
    std::snprintf(text, sizeof text, "[跟单] 影子%d 合约与主成交(%s)不符, 拒绝驱动", shadow->sequence, r.contract);
    worker_.writeOperationLog(nullptr, nullptr, 3, text);
    return;
  }
  const FutureStrategyLeg& leg = shadow->legs[0];
  // Any leg direction other than -1 counts as 1. With a leg of -1, a master buy makes orderSide
  // -1: the strategy is sold so that its leg buys the contract.
  const int sign = leg.direction == -1 ? -1 : 1;
  const int limit = nodeOption().m_follow_giveup_deviation_tick;
  // Buys are handled before sells, and a side that is skipped or fails does not stop the other.
  for (int buySide = 1; buySide >= 0; --buySide) {
    const int target = copyTargetLots(buySide ? r.masterBuyLots : r.masterSellLots, relation->ratio);
    // The counters are contract sides: a leg against the strategy buys the contract when the
    // strategy sells, so the strategy's side is the leg's sign on the buy side.
    const int orderSide = buySide ? sign : -sign;
    const int filled = shadow->followFills[buySide ? 0 : 1];
    const int pending = shadowPendingLots(*shadow, buySide);
    // Example: 10 master lots at ratio 0.5 give a target of 5; with 2 filled and 1 pending, 2 are
    // ordered. A gap of zero or less places nothing, so excess lots are not traded back here.
    const int gap = target - filled - pending;
    if (gap < 1) continue;
    const char* word = buySide ? "买" : "卖";
    // A limit below 1 switches the price check off. The check is also passed over when there is no
    // tick or either price is not positive, and the order is then placed.
    if (limit >= 1 && leg.mintick > 0 && r.contract[0] != '\0') {
      QKTick tick;
      TickMap* map = worker_.tickMap();
      if (map != nullptr && map->read(r.contract, tick) && tick.lastPrice > 0 && r.price > 0) {
        const double deviation = std::fabs(tick.lastPrice - r.price) / leg.mintick;
        // With a mintick of 1 and a limit of 5, a last price of 3506 against a master price of
        // 3500 is 6 ticks away and is given up; exactly 5 ticks still trades. The gap is not
        // stored: the next drive works it out again from the totals.
        if (deviation > limit) {
          char text[320];
          std::snprintf(text, sizeof text, "[跟单] 影子%d %s 现价%g距主成交价%g偏离%.0f tick(阈值%d), 本笔放弃 —— 差额入偏离, 人工处置",
                        shadow->sequence, r.contract, tick.lastPrice, r.price, deviation, limit);
          worker_.writeOperationLog(shadow, nullptr, 3, text);
          emitStrategySnapshot(worker_, *shadow, worker_.liteStrategyUpdates());
          continue;
        }
      }
    }
    copyGbkText(shadow->memo, sizeof shadow->memo, utf8ToAcpString("跟单驱动"));
    // Cleared first so that the text logged after a failed placement cannot be left over from an
    // earlier error.
    worker_.setLastErrorText({});
    // An empty batch id means that nothing was placed.
    const std::string batch = tools_.placeStrategyOrder(shadow, nullptr, orderSide, gap);
    char text[512];
    if (!batch.empty()) {
      std::snprintf(text, sizeof text, "[跟单] 影子%d 差额驱动: %s%d手(目标%d 已达%d)", shadow->sequence, word, gap, target,
                    filled + pending);
      worker_.writeOperationLog(shadow, nullptr, 1, text);
    } else {
      std::snprintf(text, sizeof text, "[跟单] 影子%d %s %s%d手 发单失败: %s —— 差额未补, 见偏离(方案§2 不自适应)",
                    shadow->sequence, r.contract, word, gap, worker_.lastErrorText().c_str());
      worker_.writeOperationLog(shadow, nullptr, 3, text);
      emitStrategySnapshot(worker_, *shadow, worker_.liteStrategyUpdates());
    }
  }
}

// Tells the followers of each closed master once, then frees the relation slot.
void CopyTrading::linkClosedMasters() {
  for (CopyMasterRelation& relation : masters_) {
    if (relation.masterId == 0) continue;
    // A master that is no longer live in the map is treated as closed, like one with status 3 or
    // 4.
    const FutureStrategy* master = tools_.findStrategy(relation.masterId);
    // A master closed by force counts as closed as well.
    if (liveInMap(master) && master->status != 3 && master->status != 4) continue;
    const CopyMasterClosedRecord record{relation.masterId};
    const int count = std::min(relation.followerCount, kCopyMaxFollowers);
    for (int i = 0; i < count; ++i) {
      const char* account = relation.followers[i];
      if (postCopyCommand(account, kCopyMasterClosedCode, &record, sizeof record, kPeerCommandAttempts)) continue;
      char text[256];
      std::snprintf(text, sizeof text, "[跟单] 主策略%lld已关闭, 但成员%s不可达 —— 该影子未联动, 请人工核查",
                    static_cast<long long>(relation.masterId), account);
      worker_.writeOperationLog(nullptr, nullptr, 3, text);
    }
    // Freed even if some followers could not be reached, so the notice is not repeated on the next
    // pass; the log entry is what remains of the failure.
    relation = CopyMasterRelation{};
  }
}

// Ends the link on the follower's side, and closes the shadow only when it holds no position.
void CopyTrading::onMasterClosed(const unsigned char* payload, int32_t length) {
  if (payload == nullptr || length < static_cast<int32_t>(sizeof(CopyMasterClosedRecord))) return;
  CopyMasterClosedRecord r;
  std::memcpy(&r, payload, sizeof r);
  CopyFollowerRelation* relation = findFollowerRelation(r.masterId);
  if (relation == nullptr) return;
  // Looked up before the slot is cleared, since the shadow's id is held there. Once cleared, later
  // drives from this master find no relation and are ignored.
  FutureStrategy* shadow = tools_.findStrategy(relation->shadowId);
  *relation = CopyFollowerRelation{};
  if (!liveInMap(shadow) || shadow->status == 3) return;
  char text[256];
  // A shadow with a position keeps its status and is only reported, but its link is already gone,
  // so it also drops out of deviationRows.
  if (shadow->accumulate_quantity != 0) {
    std::snprintf(text, sizeof text, "[跟单] 主策略%lld已关闭, 影子%d仍有持仓%d —— 请人工处置(平仓/保留, 裁决6)",
                  static_cast<long long>(r.masterId), shadow->sequence, shadow->accumulate_quantity);
    worker_.writeOperationLog(shadow, nullptr, 3, text);
    emitStrategySnapshot(worker_, *shadow, worker_.liteStrategyUpdates());
    return;
  }
  copyGbkText(shadow->memo, sizeof shadow->memo, utf8ToAcpString("主策略关闭联动"));
  // Close time and status are set before the write is queued and the full record is sent, so that
  // both are issued for the closed state.
  shadow->final_close_time = static_cast<int32_t>(worker_.nowWallSeconds());
  shadow->status = 3;
  enqueueStrategyWrite(&worker_, shadow, kDbStrategyStatusAndCloseTime);
  emitStrategyFull(worker_, *shadow);
  std::snprintf(text, sizeof text, "[跟单] 影子%d 已随主策略%lld关闭(无持仓, 裁决6)", shadow->sequence,
                static_cast<long long>(r.masterId));
  worker_.writeOperationLog(shadow, nullptr, 1, text);
}

// Fills at most capacity rows, one per occupied follower slot, and returns the number written.
int CopyTrading::deviationRows(CopyDeviationRow* rows, int capacity) {
  int n = 0;
  for (const CopyFollowerRelation& relation : followers_) {
    if (relation.masterId == 0 || n >= capacity) continue;
    CopyDeviationRow& row = rows[n++];
    std::memset(&row, 0, sizeof row);
    row.masterStrategyId = relation.masterId;
    row.followerStrategyId = relation.shadowId;
    row.ratio = relation.ratio;
    row.masterLongLots = relation.masterBuyLots;
    row.masterShortLots = relation.masterSellLots;
    row.expectedLongLots = copyTargetLots(relation.masterBuyLots, relation.ratio);
    row.expectedShortLots = copyTargetLots(relation.masterSellLots, relation.ratio);
    const FutureStrategy* shadow = tools_.findStrategy(relation.shadowId);
    // The row is kept for a shadow that is not live: status -1 marks it, the expected lots stay
    // filled in, and its name, fills and position remain zero.
    if (!liveInMap(shadow)) {
      row.followerStatus = -1;
      continue;
    }
    copyGbkText(row.followerName, sizeof row.followerName,
                std::string_view(shadow->strategy_name, strnlen(shadow->strategy_name, sizeof shadow->strategy_name)));
    row.followerStatus = shadow->status;
    row.filledLongLots = shadow->followFills[0];
    row.filledShortLots = shadow->followFills[1];
    if (shadow->leg_count < 1) continue;
    // The position on the contract's sides, as the fill counters count them.
    copyGbkText(row.followerContract, sizeof row.followerContract,
                std::string_view(shadow->legs[0].contract, strnlen(shadow->legs[0].contract, sizeof shadow->legs[0].contract)));
    // The signed holding is split over two columns: -3 becomes long 0 and short 3.
    const int held = shadow->legs[0].accumulate_quantity;
    row.longPosition = std::max(held, 0);
    row.shortPosition = std::max(-held, 0);
  }
  return n;
}
