// The spread market maker's options command: leg B, the legs' price bases and ratios, the ten
// settings and the tier table, checked whole before anything changes. A tier whose round holds a
// position or a batch keeps its run record when the new table has a tier of the same direction at
// the same price; a held tier cannot be removed. A standby round (no lots, no batch) whose run record
// the new table does not keep is closed, so a dropped tier leaves no round behind.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_commands.h"

namespace tillerbay {

namespace {

using SpreadTierObject = ZRAutoTradeRestingOrder_SpreadTier;

struct SpreadTierOptions {
    std::int32_t tierCount = 0;
    std::int64_t id = 0;
    std::string legA, legB, nameB;
    std::int64_t sourceStrategyId = 0;
    std::int32_t priceModeA = 0, priceModeB = 0, ratioA = 0, ratioB = 0;
    // ov_tick_a, ov_tick_b, cancel_wait_tick, send_insert_volume, max_insert_volume, updown_limit_tick,
    // cancel_limit_a, cancel_limit_b, info_limit_a, info_limit_b.
    std::int32_t settings[10] = {};
    SpreadTier tiers[kSpreadTierCount];
};

SpreadTierOptions readOptions(const unsigned char* r) {
    SpreadTierOptions o;
    o.tierCount = numberAt<std::int32_t>(r, 4);
    o.id = numberAt<std::int64_t>(r, 8);
    o.legA = textAt(r, 16, 33);
    o.legB = textAt(r, 49, 33);
    o.nameB = textAt(r, 82, 33);
    o.sourceStrategyId = numberAt<std::int64_t>(r, 120);
    o.priceModeA = numberAt<std::int32_t>(r, 128);
    o.priceModeB = numberAt<std::int32_t>(r, 132);
    o.ratioA = numberAt<std::int32_t>(r, 136);
    o.ratioB = numberAt<std::int32_t>(r, 140);
    for (int i = 0; i < 10; ++i) o.settings[i] = numberAt<std::int32_t>(r, 144 + 4 * static_cast<std::size_t>(i));
    for (int i = 0; i < kSpreadTierCount; ++i) {
        const unsigned char* t = r + 184 + 24 * static_cast<std::size_t>(i);
        SpreadTier& tier = o.tiers[i];
        tier.direction = static_cast<std::int8_t>(t[0]);
        tier.enabled = t[1];
        tier.maxPosition = numberAt<std::int32_t>(t, 4);
        tier.takeProfitTicks = numberAt<std::int32_t>(t, 8);
        tier.roundRuleTicks = numberAt<std::int32_t>(t, 12);
        tier.price = numberAt<double>(t, 16);
    }
    return o;
}

std::string tierRefusal(int index) {
    char text[96];
    std::snprintf(text, sizeof text, "tiers invalid (order/crossing/limit), tier index %d", index);
    return text;
}

// Empty when the first `count` tiers are in order: buys strictly falling, sells strictly rising,
// each with a positive max position, at most six a side, every buy below every sell.
std::string checkTiers(const SpreadTier* tiers, int count, double tick) {
    int buys = 0, sells = 0;
    double lowestBuy = 0, highestBuy = 0, highestSell = 0, lowestSell = 0;
    for (int i = 0; i < count; ++i) {
        const SpreadTier& t = tiers[i];
        const double ticks = t.price / tick;
        if (t.maxPosition <= 0) return tierRefusal(i);
        if (t.direction == 1) {
            if (buys > 0 && !(ticks < lowestBuy)) return tierRefusal(i);
            if (buys == 0) highestBuy = ticks;
            lowestBuy = ticks;
            ++buys;
        } else if (t.direction == -1) {
            if (sells > 0 && !(ticks > highestSell)) return tierRefusal(i);
            if (sells == 0) lowestSell = ticks;
            highestSell = ticks;
            ++sells;
        } else {
            return tierRefusal(i);
        }
    }
    if (buys > 6 || sells > 6) return tierRefusal(-1);
    if (buys > 0 && sells > 0 && !(highestBuy < lowestSell)) return tierRefusal(-1);
    return {};
}

std::int32_t heldPosition(CTPAccountWorker& worker, const SpreadTierObject::TierRun& run) {
    if (run.roundId == 0) return 0;
    const FutureStrategy* round = worker.strategyPool().find(run.roundId);
    return round != nullptr ? round->accumulate_quantity : 0;
}

// Closes a run's round while it stands by (live, no lots, no batch in flight), as the trader's close
// of the strategy does: a round that never traded is removed with its lines and rows.
void closeStandbyRound(SpreadTierObject& s, const SpreadTierObject::TierRun& run) {
    if (run.roundId == 0 || run.batchId != 0) return;
    FutureStrategyTools* tools = autoTradeEngine(s);
    const FutureStrategy* round = tools != nullptr ? tools->findStrategy(run.roundId) : nullptr;
    if (round == nullptr || round->status < 0 || round->status > 2 || round->accumulate_quantity != 0) return;
    const int sequence = round->sequence;
    const std::vector<std::string> tokens{"strategy_normal_close", round->user_id, round->account_id, "0",
                                          std::to_string(run.roundId), "0", "0"};
    const std::string result = dispatchStrategyCommand(*tools, tokens, nullptr, nullptr, 0);
    char line[256];
    std::snprintf(line, sizeof line, "价差做市 %sx%s 挡位表已改: 待命策略[%d]%s%s", s.contract, s.contractB, sequence,
                  result == "ok" ? "已关闭" : "关闭失败: ", result == "ok" ? "" : result.c_str());
    autoTradeLog(s, line);
}

}  // namespace

std::string AutoTradeManager::applySpreadTierOptions(const unsigned char* record) {
    const SpreadTierOptions o = readOptions(record);
    ZRAutoTrade* found = worker_.autoTrades().findOrLoad(o.id, o.legA.c_str());
    if (found == nullptr) return "can't find autotrade";
    auto* s = dynamic_cast<SpreadTierObject*>(found);
    if (s == nullptr || found->autotradeType != 37) return "autotrade type mismatch (not spread tier)";
    if (s->contractB[0] != '\0' && o.legB != s->contractB) return "legs immutable: rebuild object to change leg B";
    if (o.legB.empty()) return "leg B contract empty";
    if (o.legA == o.legB) return "leg A and leg B must differ";
    if (o.priceModeA == 0 && o.priceModeB == 0) return "template combo has no priceMode legs";
    if (o.tierCount < 0 || o.tierCount > kSpreadTierCount) return "tier count out of range";
    const ContractTradeInfo* infoA = worker_.contractInfo(s->contract);
    if (infoA == nullptr || !(infoA->minTick > 0)) return "leg A metadata not ready";
    const double tick = infoA->minTick;
    if (std::string refused = checkTiers(o.tiers, o.tierCount, tick); !refused.empty()) return refused;
    if (o.settings[3] <= 0) return "send_insert_volume must be > 0";
    for (int k : {4, 2, 5, 0, 1})
        if (o.settings[k] < 0) return "negative param not allowed";

    // The run records of the new table: a held or working tier moves to its new place.
    SpreadTierObject::TierRun runs[kSpreadTierCount];
    bool taken[kSpreadTierCount] = {};
    bool carried[kSpreadTierCount] = {};  // by old index
    for (int old = 0; old < kSpreadTierCount && old < s->table.count; ++old) {
        const SpreadTierObject::TierRun& run = s->runs[old];
        const bool held = heldPosition(worker_, run) != 0;
        if (!held && run.batchId == 0) continue;
        const SpreadTier& was = s->table.tiers[old];
        int match = -1;
        for (int j = 0; j < o.tierCount && match < 0; ++j)
            if (!taken[j] && o.tiers[j].direction == was.direction && std::fabs(o.tiers[j].price - was.price) < tick / 2)
                match = j;
        if (match < 0) {
            if (!held) continue;  // only a batch in flight: dropped with its tier
            char text[96];
            std::snprintf(text, sizeof text, "tier %d has open position, cannot remove/modify", old);
            return text;
        }
        taken[match] = true;
        carried[old] = true;
        runs[match] = run;
    }
    for (int old = 0; old < kSpreadTierCount; ++old)
        if (!carried[old]) closeStandbyRound(*s, s->runs[old]);

    if (s->contractB[0] == '\0') {
        std::snprintf(s->contractB, sizeof s->contractB, "%s", o.legB.c_str());
        std::snprintf(s->contractNameB, sizeof s->contractNameB, "%s", o.nameB.c_str());
        s->legPriceModeA = o.priceModeA;
        s->legPriceModeB = o.priceModeB;
        s->legNumA = std::max(1, o.ratioA);
        s->legNumB = std::max(1, o.ratioB);
        s->contractInfoB = worker_.contractInfo(s->contractB);
    }
    s->sourceStrategyId = o.sourceStrategyId;
    std::int32_t* settings[10] = {&s->ovTickA,         &s->ovTickB,         &s->cancelWaitTick, &s->sendInsertVolume,
                                  &s->maxInsertVolume, &s->updownLimitTick, &s->cancelLimitA,   &s->cancelLimitB,
                                  &s->infoLimitA,      &s->infoLimitB};
    for (int k = 0; k < 10; ++k) *settings[k] = o.settings[k];
    SpreadTierTable table;
    for (int i = 0; i < o.tierCount; ++i) table.tiers[i] = o.tiers[i];
    table.count = o.tierCount;
    s->table = table;
    for (int i = 0; i < kSpreadTierCount; ++i) s->runs[i] = runs[i];
    s->saveSpreadAutotrade();
    worker_.autoTrades().publishDetail(*s);
    return "ok";
}

}  // namespace tillerbay
