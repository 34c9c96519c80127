/*
 * Runs the order cycle of an immediate-order auto-trade: signals wait in signalQueue, and one at a
 * time becomes currentSignal and goes out as a batch order. onMarketData drives the steps in a
 * fixed order: look for new signals, follow the batches in flight, do a close that waited for an
 * open, take the next signal, send it. For the four operations a Requested flag says that the
 * operation is wanted and an InFlight flag that its batch is out; endOperation clears both and
 * frees currentSignal. Batches and waiting closes are remembered by id and looked up again when
 * needed.
 */
#include "autotrade/immediate_order_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "autotrade/auto_trade_base.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_persistence.h"
#include "core/code_page.h"
#include "db/db_write_record.h"
#include "db/db_write_request.h"
#include "db/node_option.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/records/qk_tick_book.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/future_strategy_tools.h"

namespace tillerbay {

namespace {

// Bounds what parsePartialTakeProfit writes into a strategy's profitSteps, so it must not exceed
// the size of that array.
inline constexpr int kTakeProfitEntries = 10;

// A missing contract record counts as no lots, which makes sendOperations skip the close.
int longLots(const ContractTradeInfo* info) { return info ? info->ydLongLots + info->tdLongLots : 0; }
int shortLots(const ContractTradeInfo* info) { return info ? info->ydShortLots + info->tdShortLots : 0; }

// An empty answer or one that begins with "error:" is a refusal; sendOperation reads other answers
// as the batch id in digits.
bool sendFailed(const std::string& answer) {
    return answer.empty() || answer.rfind("error:", 0) == 0;
}

// Minutes of day of an HHMM value.
int minutesOf(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

// True when `now` lies in the `minutes` before `end` (both HHMM), wrapping over midnight.
bool inWindowBefore(int now, int end, int minutes) {
    // The remainder keeps the sign of its operand in C++, so 1440 is added and the remainder taken
    // again: from 2359 to 0002 the difference is -1437 and the gap 3. At the end time itself the
    // gap is 0 and the window is over.
    const int gap = ((minutesOf(end) - minutesOf(now)) % 1440 + 1440) % 1440;
    return gap > 0 && gap <= minutes;
}

}  // namespace

ZRAutoTradeImmediateOrderBase::~ZRAutoTradeImmediateOrderBase() = default;

void ZRAutoTradeImmediateOrderBase::log(const char* text) { autoTradeLog(*this, text); }

const QKTick* ZRAutoTradeImmediateOrderBase::latestTick() const {
    if (!tickList) return nullptr;
    // The borrowed tick goes before stored copies; onTick clears one when it sets the other. Null
    // until a first tick has come.
    if (tickList->kept != nullptr) return tickList->kept;
    return !tickList->ticks.empty() ? &tickList->ticks.back() : nullptr;
}

// Shows as many decimals as the contract's minimum tick needs: 0.05 becomes 0.5 and then 5, which
// gives two; a tick of 1 gives none. Without a valid tick two are used. The text lives in
// priceText until the next call, so one statement must not use two results.
const char* ZRAutoTradeImmediateOrderBase::formatPrice(double price) {
    const double tick = contractInfo != nullptr ? contractInfo->minTick : 0.0;
    int decimals = 2;
    if (tick > 0) {
        decimals = 0;
        // The tolerance absorbs the rounding errors of repeated multiplication, and the limit of 6
        // ends the loop for ticks that never come out whole.
        for (double t = tick; decimals < 6 && std::fabs(t - std::round(t)) > 1e-9; t *= 10) ++decimals;
    }
    std::snprintf(priceText, sizeof priceText, "%.*f", decimals, price);
    return priceText;
}

void ZRAutoTradeImmediateOrderBase::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    ZRAutoTrade::onInit(host, info);
    // The old list goes: a new one of capacity 1.
    tickStore = AutoTradeTickList{};
    // A capacity of 1 lets onMarketData work from the first tick on and allows onTick to keep a
    // pointer instead of a copy.
    tickStore.capacity = 1;
    tickList = &tickStore;
    tickStateChanged = true;
    currentSignal.reset();
    openLongRequested = openShortRequested = closeShortRequested = closeLongRequested = 0;
    longOpenInFlight = shortOpenInFlight = closeShortInFlight = closeLongInFlight = 0;
    longOpenVolume = shortOpenVolume = closeShortVolume = closeLongVolume = 0;
    longOpenPrice = shortOpenPrice = closeShortPrice = closeLongPrice = 0.0;
    longOpenBatchId = closeLongBatchId = shortOpenBatchId = closeShortBatchId = 0;
    insertResends = 0;
    closeAfterOpenStrategyId = 0;
    lastSignalTime = 0;
}

void ZRAutoTradeImmediateOrderBase::onTick(const QKTick& tick, std::int64_t, double) {
    if (!tickList) return;
    std::vector<QKTick>& ticks = tickList->ticks;
    // The address is compared, not the content: a pointer may be kept only to the object that the
    // host itself keeps. Another reference may end with this call and is copied below.
    if (&tick == keptTick && tickList->capacity == 1) {
        // The hosting keeps the latest tick until the next: no copy.
        tickList->kept = &tick;
        ticks.clear();
        return;
    }
    tickStateChanged = true;
    tickList->kept = nullptr;
    // A capacity of 0 sets no bound, and ticks are then simply appended.
    if (tickList->capacity > 0 && !ticks.empty() && ticks.size() >= tickList->capacity) {
        // Full: the oldest goes, the new tick takes the last place without a reallocation.
        std::move(ticks.begin() + 1, ticks.end(), ticks.begin());
        ticks.back() = tick;
        return;
    }
    ticks.push_back(tick);
}

StrategyBatchOrder* ZRAutoTradeImmediateOrderBase::findBatch(std::int64_t batchId) const {
    // Id 0 stands for no batch. Batches are found by id at each use, so one that has left the pool
    // shows up as null instead of a dangling pointer.
    if (worker == nullptr || batchId == 0) return nullptr;
    return worker->batchPool().find(batchId);
}

char ZRAutoTradeImmediateOrderBase::batchOrderStatus(std::int64_t batchId) const {
    const StrategyBatchOrder* b = findBatch(batchId);
    return b != nullptr ? b->order_status[0] : '\0';
}

int ZRAutoTradeImmediateOrderBase::batchOrderTradedVolume(std::int64_t batchId) const {
    const StrategyBatchOrder* b = findBatch(batchId);
    return b != nullptr ? b->trade_volume : 0;
}

double ZRAutoTradeImmediateOrderBase::batchOrderAveragePrice(std::int64_t batchId) const {
    const StrategyBatchOrder* b = findBatch(batchId);
    if (b == nullptr) return 0.0;
    // Falls back to the order's own price while no trade price is booked.
    return b->trade_price != 0.0 ? b->trade_price : b->origin_price;
}

// Returns 0 while the batch is still working, 1 when it is filled and 2 when it ended otherwise or
// is gone. followOperations ends the operation on 1 and 2 alike.
int ZRAutoTradeImmediateOrderBase::batchOutcome(std::int64_t batchId) const {
    const StrategyBatchOrder* b = findBatch(batchId);
    if (b == nullptr) return 2;  // gone: nothing more will happen to it
    // The booked volume decides before the status is read: 5 of 5 lots are a fill even if the
    // status lags behind. A batch without volume must not pass as filled at once.
    if (b->origin_volume > 0 && b->trade_volume >= b->origin_volume) return 1;
    const bool traded = b->order_status[0] == '0';
    const bool over = traded || b->order_status[0] == '5' || b->state == kBatchCompleted ||
                      b->state == kBatchErrorNoExposure || b->state == kBatchErrorExposed;
    if (!over) return 0;
    // The counter's final report of an order may come before the trades it counts: until they are
    // booked the strategy's position is short of them, and what follows the operation (a close of
    // the strategy above all) would miss them.
    if (tradesToBook(*b)) return 0;
    return traded ? 1 : 2;
}

// Needs a worker; batchOutcome has one here because findBatch returns null without it.
bool ZRAutoTradeImmediateOrderBase::tradesToBook(const StrategyBatchOrder& b) const {
    for (int k = 0; k < b.legOrderCount && k < kBatchMaxLegOrders; ++k) {
        const StrategyBatchLegOrder* o = b.legOrders[k];
        // A leg order without a system id cannot be looked up in the slot table.
        if (o == nullptr || o->leg == nullptr || o->order_sys_id[0] == '\0') continue;
        const OrderSlot* slot =
            worker->orderSlots().findSlotByOrderSysId(o->order_sys_id, counterExchange(*worker, *o));
        // The slot must belong to this very leg order. An ended order with 3 trades seen of 5
        // expected holds the outcome back until the rest is booked.
        if (slot != nullptr && slot->legOrderId == o->id && slot->ended != 0 && slot->tradedSeen < slot->tradedExpected)
            return true;
    }
    return false;
}

// Destroys currentSignal, so callers must have finished with its texts and volume. This is also
// what lets takeSignal take the next signal, and the resend count starts again with it.
void ZRAutoTradeImmediateOrderBase::endOperation(Operation op) {
    tickStateChanged = true;
    switch (op) {
    case Operation::LongOpen: openLongRequested = 0; longOpenInFlight = 0; break;
    case Operation::LongClose: closeLongRequested = 0; closeLongInFlight = 0; break;
    case Operation::ShortOpen: openShortRequested = 0; shortOpenInFlight = 0; break;
    case Operation::ShortClose: closeShortRequested = 0; closeShortInFlight = 0; break;
    }
    currentSignal.reset();
    insertResends = 0;
}

void ZRAutoTradeImmediateOrderBase::queueOpenSignal(int direction, const char* reason, int volume) {
    auto s = std::make_unique<AutoTradeSignal>();
    // The side is that of the order, 1 for buying and 2 for selling: opening a long is 1, and so
    // is closing a short in closeStrategy. An open carries no strategy yet; it is created on
    // sending.
    s->side = direction == 1 ? 1 : 2;
    s->closeFlag = 0;
    s->volume = volume;
    std::snprintf(s->reason, sizeof s->reason, "%s", reason != nullptr ? reason : "");
    tickStateChanged = true;
    signalQueue.push(std::move(s));
}

void ZRAutoTradeImmediateOrderBase::openLong(AutoTradeContext&, const char* reason, int volume) {
    queueOpenSignal(1, reason, volume);
}

void ZRAutoTradeImmediateOrderBase::openShort(AutoTradeContext&, const char* reason, int volume) {
    queueOpenSignal(-1, reason, volume);
}

void ZRAutoTradeImmediateOrderBase::closeLong(AutoTradeContext&, const char* reason) {
    const int n = collectActiveStrategies(*this, 1);
    if (n == 0) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: 本算法名下无活跃多头策略 —— 本次平多未产生任何委托", reason ? reason : "");
        log(line);
        return;
    }
    // Works on a copy, since another collect would overwrite the shared activeStrategies. The
    // minimum keeps the read inside the array if the count is larger than its size.
    std::vector<FutureStrategy*> list(activeStrategies, activeStrategies + std::min(n, kAutoTradeStrategyIndexSize));
    for (FutureStrategy* s : list) closeStrategy(*s, reason, 0);
}

void ZRAutoTradeImmediateOrderBase::closeShort(AutoTradeContext&, const char* reason) {
    const int n = collectActiveStrategies(*this, -1);
    if (n == 0) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: 本算法名下无活跃空头策略 —— 本次平空未产生任何委托", reason ? reason : "");
        log(line);
        return;
    }
    std::vector<FutureStrategy*> list(activeStrategies, activeStrategies + std::min(n, kAutoTradeStrategyIndexSize));
    for (FutureStrategy* s : list) closeStrategy(*s, reason, 0);
}

// Direction 0 asks for longs and shorts alike; strategies in another state than normal are passed
// over.
void ZRAutoTradeImmediateOrderBase::closeAllAtSessionEnd() {
    const int n = collectActiveStrategies(*this, 0);
    std::vector<FutureStrategy*> list(activeStrategies, activeStrategies + std::min(n, kAutoTradeStrategyIndexSize));
    for (FutureStrategy* s : list)
        if (s->status == kStrategyNormal) closeStrategy(*s, "收盘平仓", 0);
}

// Chooses by the strategy's state: a working open is cancelled first and the close deferred, a new
// strategy or one without lots is marked closed without an order, and one with a position gets a
// close signal. The log line at the end is written in every case, also for a deferred close.
void ZRAutoTradeImmediateOrderBase::closeStrategy(FutureStrategy& s, const char* reason, int volume) {
    const char* why = reason != nullptr && reason[0] != '\0' ? reason : "(无)";
    const int position = std::abs(s.accumulate_quantity);
    // A volume of 0, or one above the position, means the whole position: with 5 lots, 2 stays 2
    // while 0 and 8 become 5.
    int requested = volume != 0 && volume <= position ? volume : position;
    char line[512];
    if (s.status == kStrategyNormal && openWorking(s)) {
        // Marking it closed now would leave whatever the open still trades unowned by any close.
        closeAfterOpenStrategyId = s.id;
        // Keeps the volume as asked for, not the computed one, because the open may still trade. A
        // 0 then covers whatever the position has become.
        closeAfterOpenVolume = volume;
        std::snprintf(closeAfterOpenReason, sizeof closeAfterOpenReason, "%s", why);
        cancelWorkingOpen();
    } else if (s.status == kStrategyNew) {
        s.status = kStrategyClosed;
        if (worker) enqueueStrategyWrite(worker, &s, kDbStrategyActualPrice);
        std::snprintf(line, sizeof line, "策略[%d](id=%lld) 算法关闭[NEW态直接关]: 原因[%s] 关闭前status=%d 持仓=%d%s",
                      s.sequence, static_cast<long long>(s.id), why, 0, position, position != 0 ? "  [!]带仓关闭" : "");
        if (worker) worker->writeOperationLog(&s, nullptr, 2, line);
    } else if (s.status == kStrategyNormal && position != 0) {
        // A long is closed by selling, a short by buying.
        const int side = s.accumulate_quantity > 0 ? 2 : 1;
        char key[33];
        std::snprintf(key, sizeof key, "%lld", static_cast<long long>(s.id));
        AutoTradeSignal* waiting = nullptr;
        // A close for the same strategy and side that already waits in the ring is reused, because
        // two of them could ask for more than the position.
        signalQueue.forEachInRing([&](AutoTradeSignal& g) {
            if (waiting == nullptr && g.closeFlag == 1 && g.side == side && std::strcmp(g.strategyKey, key) == 0)
                waiting = &g;
        });
        if (waiting != nullptr) {
            // The larger volume wins and the two are not added: 3 waiting and 5 requested give 5.
            waiting->volume = std::max(waiting->volume, requested);
            std::snprintf(waiting->reason, sizeof waiting->reason, "%s", why);
        } else {
            auto g = std::make_unique<AutoTradeSignal>();
            g->side = side;
            g->closeFlag = 1;
            g->volume = requested;
            std::snprintf(g->strategyKey, sizeof g->strategyKey, "%s", key);
            g->strategy = &s;
            std::snprintf(g->reason, sizeof g->reason, "%s", why);
            tickStateChanged = true;
            signalQueue.push(std::move(g));
        }
    } else if (s.status == kStrategyNormal) {
        // Without lots there is nothing to order, so the strategy is closed on the spot.
        s.status = kStrategyClosed;
        if (worker) enqueueStrategyWrite(worker, &s, kDbStrategyActualPrice);
        std::snprintf(line, sizeof line, "策略[%d](id=%lld) 算法关闭[ACTIVE零仓]: 原因[%s] 关闭前status=%d 持仓=0",
                      s.sequence, static_cast<long long>(s.id), why, 1);
        if (worker) worker->writeOperationLog(&s, nullptr, 2, line);
    }
    if (const QKTick* b = latestTick()) {
        std::snprintf(line, sizeof line, "【%s】策略[%d] 数量[%d] BID[%g] CLOSE[%g] ASK[%g] ", why, s.sequence, requested,
                      b->bidPrice1, b->lastPrice, b->askPrice1);
    } else {
        std::snprintf(line, sizeof line, "【%s】策略[%d](id=%lld) 数量[%d] —— 无行情快照(登录期/未订阅), 盘口价缺省", why,
                      s.sequence, static_cast<long long>(s.id), requested);
    }
    writeAutoTradeLog(*this, line);
}

bool ZRAutoTradeImmediateOrderBase::openWorking(const FutureStrategy& s) const {
    if (!currentSignal || currentSignal->closeFlag != 0 || currentSignal->strategy != &s) return false;
    // The Requested flags count as well: an open refused at the counter and waiting to be sent
    // again is no longer in flight but can still trade later.
    return longOpenInFlight == 1 || shortOpenInFlight == 1 || openLongRequested != 0 || openShortRequested != 0;
}

// True only while a close waits for an open, and only for the batch of the open in flight.
bool ZRAutoTradeImmediateOrderBase::stopsOpenBatch(std::int64_t batchId) const {
    if (closeAfterOpenStrategyId == 0 || batchId == 0) return false;
    return (longOpenInFlight == 1 && batchId == longOpenBatchId) || (shortOpenInFlight == 1 && batchId == shortOpenBatchId);
}

void ZRAutoTradeImmediateOrderBase::cancelWorkingOpen() {
    if (worker == nullptr) return;
    // Only an open whose batch is out has something to cancel; otherwise the id is 0 and findBatch
    // returns null.
    const std::int64_t batchId = longOpenInFlight == 1 ? longOpenBatchId : shortOpenInFlight == 1 ? shortOpenBatchId : 0;
    StrategyBatchOrder* b = findBatch(batchId);
    if (b == nullptr) return;
    for (int k = 0; k < b->legOrderCount && k < kBatchMaxLegOrders; ++k) {
        StrategyBatchLegOrder* o = b->legOrders[k];
        // A leg without a system id cannot be named in a cancel request yet; closeAfterOpenEnded
        // calls again at later steps and reaches it then.
        if (o == nullptr || o->leg == nullptr || o->order_sys_id[0] == '\0') continue;
        if (o->state != kLegAccepted && o->state != kLegPart) continue;
        // The leg is marked as cancel-sent only if the request was queued, so a leg whose request
        // failed can be tried again.
        if (worker->enqueueCancelRequest(o->order_sys_id, o->leg->contract, counterExchange(*worker, *o)) == 0) {
            worker->applyLegOrderEvent(o, kLegCancelSent);
            worker->logProgramCancel(*o, "平仓前");
        }
    }
}

// Second half of a close that closeStrategy deferred. If an open of 5 lots was cancelled after 2
// had traded, the strategy now holds 2, and a deferred volume of 0 closes exactly those.
void ZRAutoTradeImmediateOrderBase::closeAfterOpenEnded() {
    if (closeAfterOpenStrategyId == 0) return;
    FutureStrategyTools* tools = autoTradeEngine(*this);
    // Looked up by id, because the strategy may have gone while its open was being cancelled.
    FutureStrategy* s = tools != nullptr ? tools->findStrategy(closeAfterOpenStrategyId) : nullptr;
    if (s != nullptr && openWorking(*s)) {
        if (longOpenInFlight == 1 || shortOpenInFlight == 1) {
            cancelWorkingOpen();  // legs accepted since the last step
            return;
        }
        // Refused at the counter and waiting to be sent again: it is not sent; nothing of it traded.
        endOperation(openLongRequested != 0 ? Operation::LongOpen : Operation::ShortOpen);
    }
    // Cleared before closeStrategy runs, which may set it again.
    closeAfterOpenStrategyId = 0;
    if (s == nullptr) return;
    // A copy is needed: closeStrategy may print its reason into closeAfterOpenReason, and source
    // and target of that print must not overlap.
    const std::string reason = closeAfterOpenReason;
    closeStrategy(*s, reason.c_str(), closeAfterOpenVolume);
}

bool ZRAutoTradeImmediateOrderBase::inWorkingHours(const AutoTradeContext& context) const {
    // No configured hours mean no restriction. Both ends of a range belong to it.
    if (workingHours.empty()) return true;
    for (const auto& [from, to] : workingHours)
        if (context.hhmm >= from && context.hhmm <= to) return true;
    return false;
}

// True shortly before a trading break or close. With the default of 3 minutes, 1127 to 1129 lie in
// the window before 1130, while 1126 and 1130 do not. Without a contract record nothing is
// forbidden.
bool ZRAutoTradeImmediateOrderBase::inCloseForbidWindow(const AutoTradeContext& context) const {
    const ContractTradeInfo* info = context.contractInfo;
    if (info == nullptr) return false;
    const int minutes = closeForbidAheadMinute > 0 ? closeForbidAheadMinute : 3;
    const std::string_view exchange(info->exchange, strnlen(info->exchange, sizeof info->exchange));
    // The 1015 break does not apply to these three exchanges.
    const bool morningBreak = exchange != "CFFEX" && exchange != "SSE" && exchange != "SZSE";
    const int now = context.hhmm;
    if (morningBreak && inWindowBefore(now, 1015, minutes)) return true;
    if (inWindowBefore(now, 1130, minutes)) return true;
    const int dayClose = info->dayClose > 0 ? info->dayClose : 1500;
    if (inWindowBefore(now, dayClose, minutes)) return true;
    // A night close of 0 is midnight and counts; a negative value means that there is none.
    return info->nightClose >= 0 && inWindowBefore(now, info->nightClose, minutes);
}

// Returns the engine's answer, or an empty text if the order was held back. sendOperation treats
// both an empty text and an error as the end of the signal.
std::string ZRAutoTradeImmediateOrderBase::A_SendImmediateBatchOrder(const char* reason, int direction, int closeFlag,
                                                                     int volume, double price, AutoTradeSignal& signal,
                                                                     AutoTradeContext& context) {
    char line[512];
    const char* why = reason != nullptr ? reason : "";
    // The three checks hold back opens only; a close passes them, so a position can still be left
    // with opening switched off or shortly before the close.
    if (closeFlag == 0) {
        if (isCanOpen == 0) {
            std::snprintf(line, sizeof line, "%s 信号触发但[允许开仓]关闭, 观察模式跳过: %s", contract, why);
            log(line);
            return {};
        }
        if (!isReady()) {
            std::snprintf(line, sizeof line, "%s 数据预热未完成(not ready), 跳过开仓: %s", contract, why);
            log(line);
            return {};
        }
        if (inCloseForbidWindow(context)) {
            std::snprintf(line, sizeof line, "%s 收盘前%d分钟禁开新仓, 跳过: %s", contract,
                          closeForbidAheadMinute > 0 ? closeForbidAheadMinute : 3, why);
            log(line);
            return {};
        }
    }
    FutureStrategyTools* tools = autoTradeEngine(*this);
    if (tools == nullptr) return {};
    FutureStrategy* s = signal.strategy;
    // A signal sent again after a refusal already carries its strategy, so no second one is
    // created for it.
    if (s == nullptr) {
        s = createAutoTradeStrategy(*this, direction, volume, price, signal.reason, context.time, 1);
        if (s == nullptr) return {};
        std::snprintf(signal.strategyKey, sizeof signal.strategyKey, "%lld", static_cast<long long>(s->id));
        signal.strategy = s;
    }
    // followOperations takes the sequence number and position for its log lines from here.
    currentStrategy = s;
    // The reason is UTF-8 and is converted to the system code page, then cut to 127 bytes.
    std::snprintf(s->memo, sizeof s->memo, "%.127s", utf8ToAcpString(signal.reason).c_str());
    // The strategy and the auto-trade are handed over for writing before the order goes out.
    enqueueStrategyWrite(worker, s, kDbStrategyActualPrice);
    worker->persist(makeAutoTradeWrite(kDbAutoTradeResult, *this));
    const std::string answer = tools->placeStrategyOrder(s, nullptr, direction, volume);
    if (sendFailed(answer)) {
        std::snprintf(line, sizeof line, "***A_SendImmediateBatchOrder error:%s", worker->lastErrorText().c_str());
        log(line);
    }
    return answer;
}

// Polls the batches in flight and ends an operation once its batch is over; outcome 0 leaves it
// alone until the next step. It must run before takeSignal, which takes nothing while
// currentSignal is set.
void ZRAutoTradeImmediateOrderBase::followOperations() {
    if (longOpenInFlight != 1 && !closeLongInFlight && shortOpenInFlight != 1 && !closeShortInFlight) return;
    char line[512];
    if (longOpenInFlight == 1) {
        const int outcome = batchOutcome(longOpenBatchId);
        const int sequenceNo = currentStrategy ? currentStrategy->sequence : 0;
        if (outcome == 1) {
            std::snprintf(line, sizeof line, "【多头开仓：买开委托成交！】策略[%d] %s %d", sequenceNo,
                          formatPrice(batchOrderAveragePrice(longOpenBatchId)),
                          currentStrategy ? std::abs(currentStrategy->accumulate_quantity) : 0);
            log(line);
            endOperation(Operation::LongOpen);
        } else if (outcome == 2) {
            // A cancelled open may have traded in part. The operation ends all the same, and what
            // was traded stays with the strategy.
            std::snprintf(line, sizeof line, "【多头开仓：买开委托已撤！】 策略[%d] 已成[%d]", sequenceNo,
                          batchOrderTradedVolume(longOpenBatchId));
            log(line);
            endOperation(Operation::LongOpen);
        }
    }
    if (closeLongInFlight) {
        const int outcome = batchOutcome(closeLongBatchId);
        const int sequenceNo = currentStrategy ? currentStrategy->sequence : 0;
        if (outcome == 1) {
            std::snprintf(line, sizeof line, "【多头平仓：卖平委托成交！】 策略[%d] %s %d/%d %.2f", sequenceNo,
                          formatPrice(batchOrderAveragePrice(closeLongBatchId)), batchOrderTradedVolume(closeLongBatchId),
                          currentStrategy ? currentStrategy->accumulate_quantity : 0,
                          currentStrategy ? currentStrategy->final_gain_loss : 0.0);
            log(line);
            endOperation(Operation::LongClose);
        } else if (outcome == 2) {
            std::snprintf(line, sizeof line, "【多头平仓：卖平委托已撤！】 策略[%d]", sequenceNo);
            log(line);
            endOperation(Operation::LongClose);
        }
    }
    if (shortOpenInFlight == 1) {
        const int outcome = batchOutcome(shortOpenBatchId);
        const int sequenceNo = currentStrategy ? currentStrategy->sequence : 0;
        if (outcome == 1) {
            std::snprintf(line, sizeof line, "【空头开仓：卖开委托成交！】 策略[%d] %s %d", sequenceNo,
                          formatPrice(batchOrderAveragePrice(shortOpenBatchId)),
                          currentStrategy ? std::abs(currentStrategy->accumulate_quantity) : 0);
            log(line);
            endOperation(Operation::ShortOpen);
        } else if (outcome == 2) {
            std::snprintf(line, sizeof line, "【空头开仓：卖开委托已撤！】 策略[%d] 已成[%d]", sequenceNo,
                          batchOrderTradedVolume(shortOpenBatchId));
            log(line);
            endOperation(Operation::ShortOpen);
        }
    }
    if (closeShortInFlight) {
        const int outcome = batchOutcome(closeShortBatchId);
        const int sequenceNo = currentStrategy ? currentStrategy->sequence : 0;
        if (outcome == 1) {
            std::snprintf(line, sizeof line, "【空头平仓：买平委托成交！】策略[%d] %s %d/%d %.2f", sequenceNo,
                          formatPrice(batchOrderAveragePrice(closeShortBatchId)),
                          batchOrderTradedVolume(closeShortBatchId),
                          currentStrategy ? currentStrategy->accumulate_quantity : 0,
                          currentStrategy ? currentStrategy->final_gain_loss : 0.0);
            log(line);
            endOperation(Operation::ShortClose);
        } else if (outcome == 2) {
            // Ends whatever the account's short position: the batch is over either way.
            log("【空头止损：买平委托已撤！】");
            endOperation(Operation::ShortClose);
        }
    }
}

void ZRAutoTradeImmediateOrderBase::takeSignal(AutoTradeContext& context) {
    if (currentSignal) return;
    tickStateChanged = true;
    if (isEnabled == 0) {
        // While the auto-trade is disabled, waiting signals are dropped instead of being kept for
        // later.
        signalQueue.dropRing();
        return;
    }
    if (signalQueue.empty()) return;
    signalQueue.drainOverflow();
    // The signal is out of the queue from here on, so an early return below discards it for good.
    std::unique_ptr<AutoTradeSignal> s = signalQueue.take();
    if (!s) return;
    if (s->closeFlag == 0) {
        if (!inWorkingHours(context)) {
            log("不在预设工作时间之内，跳过开仓");
            return;
        }
        const double tick = contractInfo != nullptr ? contractInfo->minTick : 0.0;
        const AutoTradeBarSeries* series = context.series;
        // Skips an open after a jump between the two bars before the newest: with a tick of 0.2,
        // closes of 4000 and 4003 are 15 ticks apart, too many for a threshold of 10. A jump equal
        // to the threshold passes, and a threshold of 0 turns the check off.
        if (openOrderPriceJumpTickThreshold > 0 && series != nullptr && series->barCount() >= 3 && tick > 0) {
            const int n = series->barCount();
            const double jump = std::fabs(series->barClose(n - 2) - series->barClose(n - 3)) / tick;
            if (jump > openOrderPriceJumpTickThreshold) return;
        }
        if (s->side == 1) openLongRequested = 1;
        else if (s->side == 2) openShortRequested = 1;
        else return;
        currentSignal = std::move(s);
        return;
    }
    // Closes skip the working hours and the jump check. The sides are crossed here: buying closes
    // a short, selling closes a long.
    if (s->side == 1) closeShortRequested = 1;
    else if (s->side == 2) closeLongRequested = 1;
    else return;
    currentSignal = std::move(s);
}

// The format must take the strategy key as a string and then the volume as an int. Both are read
// before endOperation destroys the signal.
void ZRAutoTradeImmediateOrderBase::skipCloseWithoutPosition(Operation op, const char* format) {
    char line[256];
    std::snprintf(line, sizeof line, format, currentSignal->strategyKey, currentSignal->volume);
    log(line);
    if (FutureStrategyTools* tools = autoTradeEngine(*this)) {
        FutureStrategy* s = tools->findStrategy(std::atoll(currentSignal->strategyKey));
        if (s != nullptr && s->status == kStrategyNormal) s->status = kStrategyOrderError;
    }
    currentStrategy = nullptr;
    endOperation(op);
}

void ZRAutoTradeImmediateOrderBase::sendOperation(Operation op, const char* reason, int direction, int closeFlag,
                                                  int volume, double price, AutoTradeContext& context) {
    const std::string answer = A_SendImmediateBatchOrder(reason, direction, closeFlag, volume, price, *currentSignal,
                                                         context);
    char* end = nullptr;
    // The end pointer stays null when the answer was a refusal and no number was parsed.
    const long long batchId = sendFailed(answer) ? 0 : std::strtoll(answer.c_str(), &end, 10);
    // The whole answer has to be a positive number: "123" is a batch id, while "123x" ends the
    // operation. A signal that fails here is dropped, not sent again.
    if (batchId <= 0 || (end != nullptr && *end != '\0')) {
        endOperation(op);
        return;
    }
    tickStateChanged = true;
    switch (op) {
    case Operation::LongOpen: longOpenBatchId = batchId; longOpenInFlight = 1; break;
    case Operation::LongClose: closeLongBatchId = batchId; closeLongInFlight = 1; break;
    case Operation::ShortOpen: shortOpenBatchId = batchId; shortOpenInFlight = 1; break;
    case Operation::ShortClose: closeShortBatchId = batchId; closeShortInFlight = 1; break;
    }
}

// Sends at most one operation per call. Without a tick there is no price, so the signal stays and
// waits for the next step.
void ZRAutoTradeImmediateOrderBase::sendOperations(AutoTradeContext& context) {
    if (!currentSignal) return;
    const QKTick* b = latestTick();
    if (b == nullptr) return;
    const double tick = contractInfo != nullptr ? contractInfo->minTick : 0.0;
    const int l = longLots(context.contractInfo ? context.contractInfo : contractInfo);
    const int sh = shortLots(context.contractInfo ? context.contractInfo : contractInfo);
    // Wanted but not in flight also describes an order refused at the counter, which is how it
    // goes out again, with a price taken from the current tick.
    if (openLongRequested && !longOpenInFlight) {
        longOpenVolume = currentSignal->volume;
        // With an ask of 4000, 2 added ticks and a tick of 0.2 the price is 4000.4. It goes into
        // the strategy created for the signal; placeStrategyOrder itself receives only direction
        // and volume.
        longOpenPrice = bookAskOf(*b) + openOrderAddTick * tick;
        sendOperation(Operation::LongOpen, "多头开仓", 1, 0, longOpenVolume, longOpenPrice, context);
    } else if (closeLongRequested && !closeLongInFlight) {
        // Tests the lots in the contract record, not those of the strategy to be closed.
        if (l < 1) {
            skipCloseWithoutPosition(Operation::LongClose, "【多头仓位不足，跳过卖平！】 策略[%s] %d ");
        } else {
            closeLongVolume = currentSignal->volume;
            closeLongPrice = bookBidOf(*b);
            sendOperation(Operation::LongClose, "多头平仓", -1, 1, closeLongVolume, closeLongPrice, context);
        }
    } else if (openShortRequested && !shortOpenInFlight) {
        shortOpenVolume = currentSignal->volume;
        shortOpenPrice = bookBidOf(*b) - openOrderAddTick * tick;
        sendOperation(Operation::ShortOpen, "空头开仓", -1, 0, shortOpenVolume, shortOpenPrice, context);
    } else if (closeShortRequested && !closeShortInFlight) {
        if (sh < 1) {
            skipCloseWithoutPosition(Operation::ShortClose, "【空头仓位不足，跳过买平！】 策略[%s] %d");
        } else {
            closeShortVolume = currentSignal->volume;
            closeShortPrice = bookAskOf(*b);
            sendOperation(Operation::ShortClose, "空头平仓", 1, 1, closeShortVolume, closeShortPrice, context);
        }
    }
}

void ZRAutoTradeImmediateOrderBase::takeProfitStep() {
    if (strategyIdCount == 0) return;  // no strategy to take profit on
    const QKTick* b = latestTick();
    const double tick = contractInfo != nullptr ? contractInfo->minTick : 0.0;
    if (b == nullptr || tick <= 0) return;
    const int n = collectActiveStrategies(*this, 0);
    std::vector<FutureStrategy*> list(activeStrategies, activeStrategies + std::min(n, kAutoTradeStrategyIndexSize));
    for (FutureStrategy* s : list) {
        if (s->status != kStrategyNormal || s->profitStepCount <= 0) continue;
        // Profit in ticks, valued at the side of the book that a close would meet: a long bought
        // at 4000 with a bid of 4003 and a tick of 0.2 is 15 ticks ahead.
        const double profit = s->accumulate_quantity > 0 ? (bookBidOf(*b) - s->hold_average_cost_price) / tick
                                                         : (s->hold_average_cost_price - bookAskOf(*b)) / tick;
        const ProfitTakeStep first = s->profitSteps[0];
        // The profit must exceed the distance: 15 ticks do not yet trigger a step at 15. Only the
        // first step is looked at, so a strategy takes at most one per call.
        if (!(profit > first.tickDistance)) continue;
        const int position = std::abs(s->accumulate_quantity);
        // Kind 1 gives a number of lots, the other kind a fraction of the position: 0.5 of 5 lots
        // is 2.5 and rounds to 3.
        double volume = first.kind == 1 ? first.amount : std::round(position * first.amount);
        int lots = static_cast<int>(volume);
        if (lots > position) lots = position;
        // The step is removed before the close is queued, so the next tick cannot trigger it
        // again.
        for (int i = 1; i < s->profitStepCount; ++i) s->profitSteps[i - 1] = s->profitSteps[i];
        --s->profitStepCount;
        ++s->profitStepsTaken;
        char line[160];
        // A 0 must not reach closeStrategy, which would read it as the whole position. It arises
        // when a fraction rounds down, such as 0.3 of 1 lot.
        if (lots <= 0) {
            std::snprintf(line, sizeof line, "分批止盈 tick:%d 数量为0, 该档丢弃(策略[%d])", first.tickDistance, s->sequence);
            log(line);
            continue;
        }
        std::snprintf(line, sizeof line, "分批止盈 tick:%d, volume:%d", first.tickDistance, lots);
        closeStrategy(*s, line, lots);
    }
}

void ZRAutoTradeImmediateOrderBase::idleWork(AutoTradeContext& context) {
    // New signals are looked for only when no operation is under way and none waits in the ring,
    // so signals do not pile up while an order is working.
    if (currentSignal || !signalQueue.ringEmpty() || isEnabled == 0) return;
    evaluateSignals();
    takeProfitStep();
    if (closePositionTimeOutSecond == 0 || strategyIdCount == 0) return;
    const int n = collectActiveStrategies(*this, 0);
    std::vector<FutureStrategy*> list(activeStrategies, activeStrategies + std::min(n, kAutoTradeStrategyIndexSize));
    // With a limit of 60 seconds a strategy is closed from second 61 on. If a take-profit step has
    // just queued a partial close, closeStrategy raises that signal to the full position.
    for (FutureStrategy* s : list)
        if (s->status == kStrategyNormal && context.time - s->hold_begin_time > closePositionTimeOutSecond)
            closeStrategy(*s, "超时平仓", 0);
}

int ZRAutoTradeImmediateOrderBase::onMarketData(AutoTradeContext& context) {
    // Returns 255 without doing anything until the tick list is filled, and 0 after a full step.
    if (!tickList || tickList->size() < tickList->capacity || tickList->size() == 0) return 255;
    // The order matters: a signal found here can be sent in the same step, and a batch that ends
    // in followOperations frees currentSignal for takeSignal. closeAfterOpenEnded must come after
    // followOperations, which tells whether the open is over.
    idleWork(context);
    followOperations();
    closeAfterOpenEnded();
    takeSignal(context);
    sendOperations(context);
    return 0;
}

// Reads pieces separated by semicolons: one leading character that is skipped unread, the ticks, a
// comma, V for lots or P for a fraction, and the value. "T10,V2;T20,P0.5" gives 2 lots beyond 10
// ticks and then half the position beyond 20. The steps keep the order of the text, and
// takeProfitStep looks at the first alone, so smaller distances belong in front.
void ZRAutoTradeImmediateOrderBase::parsePartialTakeProfit(FutureStrategy& s) {
    s.profitStepCount = 0;
    s.profitStepsTaken = 0;
    std::string_view rest(profitStopConfig);
    int piece = 0;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view text = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        const std::size_t comma = text.find(',');
        // Guards the index and substr calls below: a digit must fit between the first character
        // and the comma, and a marker must follow. "T,V2" and "T10," are both skipped.
        if (text.size() < 2 || comma == std::string_view::npos || comma < 2 || comma + 2 > text.size()) continue;
        const std::string ticksText(text.substr(1, comma - 1));
        const char marker = text[comma + 1];
        const std::string valueText(text.substr(comma + 2));
        const int ticks = std::atoi(ticksText.c_str());
        ProfitTakeStep step;
        step.tickDistance = ticks;
        if (marker == 'V') {
            step.kind = 1;
            step.amount = std::atoi(valueText.c_str());
        } else if (marker == 'P') {
            step.kind = 2;
            step.amount = std::atof(valueText.c_str());
        } else {
            continue;
        }
        // atoi and atof return 0 for text without a number, so unreadable pieces are dropped here
        // together with zero and negative ones.
        if (!(step.amount > 0) || ticks <= 0) continue;
        ++piece;
        if (s.profitStepCount >= kTakeProfitEntries) {
            char line[160];
            std::snprintf(line, sizeof line, "分批止盈配置超过%d档, 第%d档起已忽略(策略[%lld])", kTakeProfitEntries,
                          kTakeProfitEntries + 1, static_cast<long long>(s.id));
            log(line);
            continue;
        }
        s.profitSteps[s.profitStepCount++] = step;
    }
    (void)piece;
}

void ZRAutoTradeImmediateOrderBase::onOpenTrade(StrategyBatchLegOrder& leg, const QKTradeData&) {
    FutureStrategy* s = leg.pBatchOrder != nullptr ? leg.pBatchOrder->pStrategy : nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "算法开仓成交: 策略[%d]", s != nullptr ? s->sequence : 0);
    log(line);
    // Parsing resets the list, so the steps start afresh whenever this runs.
    if (s != nullptr && !profitStopConfig.empty() && latestTick() != nullptr) parsePartialTakeProfit(*s);
}

void ZRAutoTradeImmediateOrderBase::onStrategyClosed(FutureStrategy& s) {
    char line[128];
    std::snprintf(line, sizeof line, "算法策略关闭: 策略[%d] 累计盈亏%.2f", s.sequence, totalFinalGainLoss);
    log(line);
}

void ZRAutoTradeImmediateOrderBase::onTrade(StrategyBatchLegOrder&, const QKTradeData& trade) {
    // A closing trade works on the opposite side: after 5 lots sold to open, a closing buy of 2
    // leaves shortPosition at 3, while maxShortPosition stays at 5.
    const bool buy = trade.direction == 0;
    if (trade.offsetFlag == 0) {
        if (buy) longPosition += trade.Volume;
        else shortPosition += trade.Volume;
    } else if (trade.offsetFlag == 1) {
        if (buy) shortPosition -= trade.Volume;
        else longPosition -= trade.Volume;
    }
    maxLongPosition = std::max(maxLongPosition, longPosition);
    maxShortPosition = std::max(maxShortPosition, shortPosition);
}

void ZRAutoTradeImmediateOrderBase::onAutoTradeRspOrderInsert(std::int64_t strategyId, StrategyBatchLegOrder&,
                                                             const QKOrderData& order, int errorId,
                                                             const char* errorText) {
    // The engine has already ended the refused leg order and its batch; the operation is sent again
    // at the next step, at most the node's resend count of times for one signal.
    const bool buy = order.direction == 0;
    const bool open = order.offsetFlag == 0;
    // With a retry count of 2 the first two refusals of a signal lead to another attempt and the
    // third ends the operation.
    const bool resend = insertResends < nodeOption().m_ctp_order_resend_retry_count;
    Operation op = buy ? (open ? Operation::LongOpen : Operation::ShortClose)
                       : (open ? Operation::ShortOpen : Operation::LongClose);
    tickStateChanged = true;
    // Only the InFlight flag is cleared; the Requested flag and currentSignal stay, and from them
    // sendOperations sends the order again.
    switch (op) {
    case Operation::LongOpen: longOpenInFlight = 0; break;
    case Operation::LongClose: closeLongInFlight = 0; break;
    case Operation::ShortOpen: shortOpenInFlight = 0; break;
    case Operation::ShortClose: closeShortInFlight = 0; break;
    }
    if (resend) ++insertResends;
    else endOperation(op);
    static const char* const kOffsets[] = {"开", "平", "平今", "平昨"};
    // The range check keeps an offset flag beyond the table from reading outside it.
    const char* offset = order.offsetFlag >= 0 && order.offsetFlag <= 3 ? kOffsets[order.offsetFlag] : "未知";
    char line[512];
    std::snprintf(line, sizeof line, "onAutoTradeRspOrderInsert错误 contract[%s] strategy[%lld] %s%s %d手@%g %s[%d]",
                  contract, static_cast<long long>(strategyId), buy ? "买" : "卖", offset, order.VolumeTotalOriginal,
                  order.LimitPrice, errorText != nullptr ? errorText : "", errorId);
    log(line);
}

void ZRAutoTradeImmediateOrderBase::onAutoTradeRspOrderAction(std::int64_t strategyId, StrategyBatchLegOrder&,
                                                             const QKOrderData& order, int errorId,
                                                             const char* errorText) {
    // A refused cancel is only logged. The operation stays in flight, and batchOutcome goes on
    // deciding when it is over.
    char line[512];
    std::snprintf(line, sizeof line, "onAutoTradeRspOrderAction错误  orderSysId[%.21s] strategy[%lld] contract[%s] 撤单 @%g %s[%d]",
                  order.OrderSysID, static_cast<long long>(strategyId), contract, order.LimitPrice,
                  errorText != nullptr ? errorText : "", errorId);
    log(line);
}

}  // namespace tillerbay
