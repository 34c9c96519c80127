// The spread market maker's batches: following the one in flight (done, abandoned, exposed, resting
// too far from the market, ended unbalanced), their statistics and message limits, and the
// trigger-line signals of a round.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "autotrade/auto_trade_base.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/order_state_machines.h"
#include "broker/tick_map.h"
#include "db/db_write_record.h"
#include "db/db_write_request.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/leg_order_returns.h"

namespace tillerbay {

using Tier = ZRAutoTradeRestingOrder_SpreadTier;

// Turns the opening switch off in memory first, then stores and shows the new status. Without a
// worker only the flag changes and the line is logged. Rounds and their blocks are left alone
// here: a caller that wants a block dropped resets it itself, as the exposed and unbalanced
// branches of pollTierBatches() do.
void Tier::stopOpening(const char* line) {
    isCanOpen = 0;
    if (worker != nullptr) {
        worker->persist(makeAutoTradeKeyedWrite(kDbAutoTradeStatus, userId, accountId, id, isEnabled, isCanOpen, isArchived));
        emitAutoTradeStatus(*worker, *this);
    }
    log(line);
}

// Sends the next batch of a block after the previous one ended. An inactive block has target 0 and
// done 0, so it falls into the first branch and is simply reset.
void Tier::continueBlock(int tier, SignalBlock& block, int side) {
    if (block.target - block.done <= 0) {
        block.reset();
        return;
    }
    const int volume = batchVolume(block);
    if (roundOf(tier) == nullptr || volume <= 0) return;  // kept for a later signal
    // An open goes in the tier's own direction and a close against it: a tier with direction -1
    // opens with -1 and closes with 1.
    const int direction = table.tiers[tier].direction > 0 ? 1 : -1;
    sendTierBatch(tier, side == 0 ? direction : -direction, volume, side);
}

// Books one ended batch into the tier's run and the object's statistics, then tests the message
// limits on the new totals. It adds without checking for repeats, so it must run exactly once per
// batch.
void Tier::accountBatch(int tier, const StrategyBatchOrder& batch, int side) {
    rollTradingDay();
    TierRun& r = runs[tier];
    // Signed sums per leg: a buy adds volume and takes cash, a sell does the opposite. Several
    // orders of one leg, such as a re-priced one, merge into one average price.
    struct LegSum {
        double volume = 0, cash = 0, multiple = 0, tick = 0, sign = 0, reference = 0;
        bool filled = false;
    } sums[2];
    for (int i = 0; i < batch.legOrderCount && i < kBatchMaxLegOrders; ++i) {
        const StrategyBatchLegOrder* o = batch.legOrders[i];
        if (o == nullptr || o->leg == nullptr) continue;
        // Index 0 is leg A, the object's own contract; whatever else the batch trades counts as
        // leg B.
        const int leg = std::strcmp(o->leg->contract, contract) != 0 ? 1 : 0;
        const int s = o->state;
        // An order without a fill counts only in one of the listed states; in any other state it
        // leaves the counters untouched.
        const bool counts = o->trade_volume > 0 || s == kLegSucc || s == kLegPart || s == kLegAccepted ||
                            s == kLegCancelling || s == kLegCancelled;
        if (counts) {
            ++r.counters[leg];
            ++statistics.counters[leg];
            if (o->trade_volume > 0) {
                ++r.counters[2 + leg];
                ++statistics.counters[2 + leg];
            }
            if (s == kLegCancelled) {
                // Counter layout, leg A before leg B in each pair: 0-1 orders, 2-3 orders with a
                // fill, 4-5 cancels while opening, 6-7 cancels while closing. A cancelled closing
                // order of leg B lands in 6 + 1 = 7.
                const int column = (side == 0 ? 4 : 6) + leg;
                ++r.counters[column];
                ++statistics.counters[column];
            }
        }
        LegSum& sum = sums[leg];
        const double sign = o->direction == 1 ? 1.0 : -1.0;
        sum.multiple = o->leg->multiplier;
        sum.tick = o->leg->mintick;
        if (o->trade_volume > 0) {
            sum.volume += sign * o->trade_volume;
            sum.cash -= sign * o->trade_price * o->trade_volume * o->leg->multiplier;
            sum.filled = true;
        }
        // Only the first priced order of a leg sets the reference, so slippage also contains what
        // later orders at other prices cost.
        if (sum.sign == 0 && o->price > 0) {
            sum.sign = sign;
            sum.reference = o->price;
        }
        statistics.tradedVolume += o->trade_volume;
        statistics.fees += o->accumulate_commission;
    }
    double average[2] = {0, 0};
    for (int leg = 0; leg < 2; ++leg) {
        const LegSum& sum = sums[leg];
        // The signs cancel out for both sides: buying 2 at 100 with multiplier 10 gives volume 2
        // and cash -2000, so 2000 / 20 = 100; selling gives -2 and 2000, again 100. A net volume
        // of 0 leaves the average at 0, which also keeps the slippage at 0.
        if (sum.volume != 0 && sum.multiple > 0) average[leg] = -sum.cash / (sum.volume * sum.multiple);
        // In ticks, positive when the fill was worse than the reference: with a tick of 0.5, a buy
        // referenced at 100 and filled at 101 gives 2, and so does a sell filled at 99.
        double slip = 0;
        if (sum.sign != 0 && average[leg] > 0 && sum.reference > 0 && sum.tick > 0)
            slip = (average[leg] - sum.reference) * sum.sign / sum.tick;
        if (leg == 0) {
            r.slippageA += slip;
            statistics.slippageA += slip;
        } else {
            r.slippageB += slip;
            statistics.slippageB += slip;
        }
    }
    // Kept only when both legs traded, since one leg alone has no spread. It is the plain price
    // difference A minus B, without the leg ratio.
    if (sums[0].filled && sums[1].filled && sums[0].multiple > 0 && sums[1].multiple > 0)
        (side == 1 ? statistics.lastCloseSpread : statistics.lastOpenSpread) = average[0] - average[1];
    statisticsDirty = true;
    detailDirty = true;
    checkMessageLimits();
}

// Compares the object-wide counters, not a single tier's, with the four limits. Returning early
// when opening is already off keeps the message from repeating. If opening is switched on again
// while a counter is still at its limit, the next ended batch switches it off again.
void Tier::checkMessageLimits() {
    if (isCanOpen == 0) return;
    const std::int32_t* c = statistics.counters;
    const struct {
        const char* name;
        int value, limit;
    } limits[] = {{"撤单限制A", c[4] + c[6], cancelLimitA},
                  {"撤单限制B", c[5] + c[7], cancelLimitB},
                  {"信息量限制A", c[4] + c[6] + c[0], infoLimitA},
                  {"信息量限制B", c[5] + c[7] + c[1], infoLimitB}};
    for (const auto& l : limits) {
        // A limit of 0 or less is disabled, and reaching the limit is enough: 460 opening plus 10
        // closing cancels trip a limit of 470.
        if (l.limit <= 0 || l.value < l.limit) continue;
        char line[512];
        std::snprintf(line, sizeof line, "价差做市 %sx%s 触发%s(%d≥%d): 已停开新轮(isCanOpen=关), 持仓轮止盈止损照跑",
                      contract, contractB, l.name, l.value, l.limit);
        stopOpening(line);
        return;
    }
}

// Advances each tier that has a batch, according to the batch's state. States not handled here,
// including idle without a finish time, leave the tier waiting for a later poll.
void Tier::pollTierBatches() {
    if (worker == nullptr) return;
    if (engine_ == nullptr) engine_ = autoTradeEngine(*this);
    for (int i = 0; i < kSpreadTierCount; ++i) {
        TierRun& r = runs[i];
        if (r.batchId == 0) continue;
        SignalBlock& block = r.batchSide == 0 ? r.open : r.close;
        StrategyBatchOrder* batch = worker->batchPool().find(r.batchId);
        // The pool no longer knows the batch, so its result cannot be read: nothing is booked and
        // the block is dropped.
        if (batch == nullptr) {
            r.batchId = 0;
            block.reset();
            continue;
        }
        const int state = batch->state;
        const bool ended = state == kBatchCompleted || state == kBatchErrorNoExposure || state == kBatchErrorExposed ||
                           (state == kBatchIdle && batch->finishTime != 0);
        // Booked before the branches below, which clear the batch id and may send a successor.
        // Each ended state clears the id in this same pass, so no batch is booked twice.
        if (ended) accountBatch(i, *batch, r.batchSide);
        char line[512];
        if (state == kBatchCompleted) {
            r.batchId = 0;
            if (!block.active) {
                block.reset();
                continue;
            }
            if (r.batchVolume > 0) block.done += r.batchVolume;
            // Doubles per completed batch, 1, 2, 4, and batchVolume() derives the next volume from
            // it.
            block.multiplier *= 2;
            continueBlock(i, block, r.batchSide);
        } else if (state == kBatchErrorNoExposure) {
            // No leg is left exposed, so only this block is given up; opening stays allowed and a
            // later signal can start a new block.
            r.batchId = 0;
            ++r.batchesAbandoned;
            block.reset();
        } else if (state == kBatchErrorExposed) {
            // Copied because the id is cleared before the message prints it. Both blocks are
            // dropped, as going on with either would trade on top of an uneven position.
            const long long batchId = static_cast<long long>(r.batchId);
            r.batchId = 0;
            r.open.reset();
            r.close.reset();
            std::snprintf(line, sizeof line,
                          "价差做市 %s x %s 挡%d 批[%lld]裸敞口(ErrorExposed): 已停开新轮(isCanOpen=关), 请人工处置持仓",
                          contract, contractB, i + 1, batchId);
            stopOpening(line);
        } else if (state == kBatchWaitingFill && worker->tickMap() != nullptr) {
            for (int k = 0; k < batch->legOrderCount && k < kBatchMaxLegOrders; ++k) {
                StrategyBatchLegOrder* o = batch->legOrders[k];
                // Only a resting leg order is re-priced: an immediate one crosses the book and ends by itself.
                if (o == nullptr || o->leg == nullptr || !isRestingLegOrder(*o) ||
                    (o->state != kLegAccepted && o->state != kLegPart))
                    continue;
                QKTick t;
                if (!worker->tickMap()->read(o->leg->contract, t)) continue;
                const double tick = o->leg->mintick;
                // A buy is measured against the best bid and a sell against the best ask, its own
                // side of the book.
                const double reference = o->direction == 1 ? t.bidPrice1 : t.askPrice1;
                if (!(tick > 0) || !(reference > 0)) continue;
                // The price the order rests at: its own, or the book's when it was sent without one.
                const double resting = o->price != 0 ? o->price : legOrderSentPrice(*o);
                // Both prices are rounded to whole ticks first, so floating-point noise cannot add
                // a tick. With tick 0.2, bid 3500.6 and an order at 3500.2 give 17503 - 17501 = 2,
                // which exceeds a cancelWaitTick of 1; a distance of 1 would leave the order
                // resting.
                const long long distance = std::llabs(std::llround(reference / tick) - std::llround(resting / tick));
                if (distance <= cancelWaitTick) continue;
                if (worker->trader() == nullptr) {
                    worker->setLastErrorText("撤单失败: 交易接口未初始化(trader为空)");
                } else if (o->order_sys_id[0] == '\0') {
                    std::snprintf(line, sizeof line, "撤单失败: 无 OrderSysID(交易所未受理?) leg=%lld",
                                  static_cast<long long>(o->id));
                    worker->setLastErrorText(line);
                } else if (worker->enqueueCancelRequest(o->order_sys_id, o->leg->contract, counterExchange(*worker, *o)) ==
                           0) {
                    // Named to the counter by its exchange order id and exchange, the order is found there.
                    worker->applyLegOrderEvent(o, kLegCancelSent);
                    LegOrderTimes times = legOrderTimes(*o);
                    times.cancelSentMs = worker->steadyNowMs();
                    setLegOrderTimes(*o, times);
                    worker->logProgramCancel(*o, "改价");
                }
                break;  // one cancel per tier and poll
            }
        } else if (state == kBatchIdle && batch->finishTime != 0) {
            // Balanced: both legs traded the same number of spread units (volume over ratio).
            int tradedA = 0, tradedB = 0, legs = 0;
            bool allEnded = true;
            for (int k = 0; k < batch->legOrderCount && k < kBatchMaxLegOrders; ++k) {
                const StrategyBatchLegOrder* o = batch->legOrders[k];
                if (o == nullptr || o->leg == nullptr) continue;
                (std::strcmp(o->leg->contract, contract) != 0 ? tradedB : tradedA) += o->trade_volume;
                allEnded = allEnded && isTerminalLegState(o->state);
                ++legs;
            }
            // Multiplied crosswise because integer division would hide a remainder: at ratio 1:2,
            // fills of 3 and 7 give 6 against 7, unbalanced, though 7 / 2 is also 3.
            const bool balanced = tradedA * std::max(1, legNumB) == tradedB * std::max(1, legNumA);
            // For the message only: it shows the smaller and the larger fill, not leg A and leg B.
            const int least = std::min(tradedA, tradedB), largest = std::max(tradedA, tradedB);
            const long long batchId = static_cast<long long>(r.batchId);
            r.batchId = 0;
            if (legs >= 2 && balanced && allEnded) {
                // Leg A's fill in spread units: 4 lots at a ratio of 2 are 2 units. With no fill
                // on either leg the batch is balanced too, done stays put and the same remainder
                // is sent again, from multiplier 1.
                const int units = tradedA / std::max(1, legNumA);
                if (units > 0) block.done += units;
                block.multiplier = 1;
                continueBlock(i, block, r.batchSide);
            } else {
                r.open.reset();
                r.close.reset();
                std::snprintf(line, sizeof line,
                              "价差做市 %s x %s 挡%d 批[%lld]收场失衡(腿成交 %d/%d): 裸敞口, 已停开新轮(isCanOpen=关), 请人工处置",
                              contract, contractB, i + 1, batchId, least, largest);
                stopOpening(line);
            }
        }
    }
}

// Checks run from the cheapest to those needing market data, and each refusal returns its reason
// as text. The direction is compared with the tier's own: equal means open, anything else means
// close.
std::string Tier::onTierTriggerLineSignal(FutureStrategy* strategy, int direction) {
    if (strategy == nullptr) return "策略为空";
    engine_ = autoTradeEngine(*this);
    int tier = -1;
    // Idle tiers hold round id 0, so the first test keeps them from matching a strategy whose id
    // is 0.
    for (int i = 0; i < kSpreadTierCount; ++i)
        if (runs[i].roundId != 0 && runs[i].roundId == strategy->id) tier = i;
    if (tier < 0) return "线所在策略不是任何挡位的当前轮(轮终线亡)";
    if (isEnabled == 0) return "对象已停用";
    const SpreadTier& t = table.tiers[tier];
    if (t.enabled == 0) return "挡已停用";
    // Read once and handed to both the spread and the price-limit guard, so they judge the same
    // prices.
    QKTick tickA, tickB;
    if (!legsReady() || !readLegTicks(tickA, tickB)) return "两腿元数据/行情未就绪";
    if (anyBatchInFlight()) return "已有在途批(单批闸)";
    const double spread = spreadOf(&tickA, &tickB);
    if (std::isnan(spread)) return "口径价差不可判";
    TierRun& r = runs[tier];
    // The absolute position lets tiers of either direction share the arithmetic below.
    const int n = std::abs(strategy->accumulate_quantity);
    const int tierDirection = t.direction > 0 ? 1 : -1;
    char line[512];
    if (direction == tierDirection) {
        // The opening switch, the price-limit guard and the maximum position are tested only on
        // this path, so a close still goes through when they refuse an open.
        if (isCanOpen == 0) return "对象停开新仓(isCanOpen=关)";
        if (guardTrips(&tickA, &tickB)) return "距涨跌停过近";
        if (n >= t.maxPosition) return "净敞口已打满";
        // A block still active is resumed with its progress; otherwise the target is the room
        // left, 5 - 2 = 3 for a maximum of 5 and a position of 2.
        if (!r.open.active && t.maxPosition - n > 0) r.open = SignalBlock{true, t.maxPosition - n, 0, 1};
        if (!r.open.active || r.open.target - r.open.done <= 0) return "开仓信号无剩余空间";
        const int volume = batchVolume(r.open);
        if (volume <= 0) return "批量为 0";
        // Called after the last refusal, so a rejected signal leaves the round unprepared.
        prepareOpen(tier, *strategy);
        std::snprintf(line, sizeof line, "价差做市 %sx%s 挡%d 触发线开仓信号 spread=%.4f 批量%d (信号 %d/%d)", contract,
                      contractB, tier + 1, spread, volume, r.open.done, r.open.target);
        log(line);
        return sendTierBatch(tier, tierDirection, volume, 0) ? std::string() : std::string("发批失败(见上一行日志)");
    }
    if (n == 0) return "无持仓可平";
    // The target is the position at the moment the block starts; an active block keeps its earlier
    // target.
    if (!r.close.active) r.close = SignalBlock{true, n, 0, 1};
    if (r.close.target - r.close.done <= 0) return "平仓信号无剩余空间";
    const int volume = batchVolume(r.close);
    if (volume <= 0) return "批量为 0";
    std::snprintf(line, sizeof line, "价差做市 %sx%s 挡%d 触发线平仓信号 spread=%.4f 批量%d (N=%d)", contract, contractB,
                  tier + 1, spread, volume, n);
    log(line);
    return sendTierBatch(tier, -tierDirection, volume, 1) ? std::string() : std::string("发批失败(见上一行日志)");
}

}  // namespace tillerbay
