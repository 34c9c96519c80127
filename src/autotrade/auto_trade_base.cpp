#include "autotrade/auto_trade_base.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "core/trace_print.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/autotrade_rule_set.h"
#include "core/code_page.h"
#include "db/db_write_record.h"
#include "db/id_manager.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/strategy_engine.h"

namespace tillerbay {

FutureStrategyTools* autoTradeEngine(const ZRAutoTrade& autoTrade) {
    if (autoTrade.worker == nullptr) return nullptr;
    auto* hooks = dynamic_cast<StrategyEngineHooks*>(autoTrade.worker->engineHooks());
    return hooks != nullptr ? &hooks->tools() : nullptr;
}

const char* counterExchange(CTPAccountWorker& worker, const StrategyBatchLegOrder& o) {
    const ContractTradeInfo* info = worker.contractInfo(o.leg->contract);
    return info != nullptr && info->exchange[0] != '\0' ? info->exchange : o.leg->exchange;
}

void autoTradeLog(ZRAutoTrade& autoTrade, const char* text) {
    if (autoTrade.worker != nullptr) autoTrade.worker->writeAutoTradeLog(autoTrade.id, text);
}

void writeAutoTradeLog(ZRAutoTrade& autoTrade, const char* text) {
    if (autoTrade.worker != nullptr) autoTrade.worker->writeOwnAutoTradeLog(autoTrade.id, text);
}

void nameAutoTradeStrategy(const ZRAutoTrade& autoTrade, FutureStrategy& strategy, const char* reason) {
    const std::string head = autoTrade.autotradeGroup[0] != '\0' ? std::string(autoTrade.autotradeGroup)
                                                                 : autoTrade.displayName();
    // The reason is UTF-8; the strategy's texts are kept in the system code page.
    const std::string why = utf8ToAcpString(reason != nullptr ? reason : "");
    std::snprintf(strategy.strategy_name, sizeof strategy.strategy_name, "%s-%s-%d", head.c_str(), why.c_str(),
                  autoTrade.sequence);
}

namespace {

void logIndexFull(ZRAutoTrade& a, std::int64_t strategyId) {
    char line[256];
    std::snprintf(line, sizeof line, "算法策略索引已满(%d), 策略[%lld]未登记 —— 平仓遍历可能漏, 请立即人工核查",
                  kAutoTradeStrategyIndexSize, static_cast<long long>(strategyId));
    autoTradeLog(a, line);
}

}  // namespace

FutureStrategy* createAutoTradeStrategy(ZRAutoTrade& a, int direction, int volume, double price, const char* reason,
                                        std::int64_t contextTime, int orderSlot) {
    FutureStrategyTools* tools = autoTradeEngine(a);
    if (tools == nullptr) return nullptr;
    CTPAccountWorker& w = *a.worker;
    const char* why = reason != nullptr ? reason : "";
    // A strategy the index cannot hold would never be seen by the closes: refuse the open before
    // any strategy, row or order of it exists (the line names the id it would have had).
    if (countActiveStrategies(a, 0) >= kAutoTradeStrategyIndexSize) {
        logIndexFull(a, IDManager::instance().current(IdSequence::Strategy) + 1);
        return nullptr;
    }
    const int64_t id = IDManager::instance().nextStrategyId();
    FutureStrategy* s = tools->newStrategy(id);
    if (s == nullptr) {
        autoTradeLog(a, "策略池已满, 自动交易建仓拒绝");
        char line[256];
        std::snprintf(line, sizeof line, "策略池已满, 跳过: %s", why);
        autoTradeLog(a, line);
        return nullptr;
    }
    s->sequence = static_cast<int32_t>(id & 0xffffffff);
    std::snprintf(s->user_id, sizeof s->user_id, "%s", a.userId);
    std::snprintf(s->account_id, sizeof s->account_id, "%s", a.accountId);
    std::snprintf(s->underlying, sizeof s->underlying, "%s", a.contract);
    std::snprintf(s->underlying_name, sizeof s->underlying_name, "%s", a.contractName);
    s->strategy_name[0] = '\0';
    s->strategy_type = 1;
    s->autotrade_id = a.id;
    s->plan_open_price = price;
    s->status = kStrategyNormal;
    s->direction = direction;
    s->init_position = volume;
    s->created_date = static_cast<int32_t>(contextTime);
    s->eventTime = static_cast<int32_t>(contextTime);
    s->ruleSet = a.ruleSet ? *a.ruleSet : AutotradeRuleSet{};
    if (a.ruleSet) s->ruleSet.isQ1 = true;
    a.appendLegs(*s);
    s->is_multi_leg = s->leg_count > 1 ? 1 : 0;
    std::snprintf(s->memo, sizeof s->memo, "%.127s", utf8ToAcpString(why).c_str());
    s->autoTradeSlot = orderSlot;
    nameAutoTradeStrategy(a, *s, why);
    if (a.initStopTick > 0 || a.trailStopTick > 0) {
        s->ruleSet.isA0 = true;
        if (a.initStopTick > 0) {
            s->init_stop_tick = a.initStopTick;
            s->ruleSet.a1 = a.initStopTick;
        }
        s->trail_stop_type = a.trailStopType;
        if (a.trailStopTick > 0) s->trail_stop_tick = a.trailStopTick;
    } else {
        s->init_stop_tick = 0;
        s->trail_stop_tick = 0;
        s->ruleSet.isA0 = false;
    }
    tools->ensureMultilegContract(s);
    const std::string setting = serializeAutotradeRuleSet(s->ruleSet);
    std::snprintf(s->setting_config, sizeof s->setting_config, "%.4000s", setting.c_str());
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i) {
        if (s->legs[i].id == 0) s->legs[i].id = IDManager::instance().nextStrategyLegId();
        s->legs[i].strategy_id = id;
    }
    enqueueStrategyWrite(&w, s, kDbStrategyInsert);
    for (int i = 0; i < s->leg_count && i < kStrategyMaxLegs; ++i) enqueueStrategyLegWrite(&w, s, &s->legs[i]);
    tools->registerStrategy(*s);
    tools->subscribeStrategyMarketData(*s);
    emitStrategyFull(w, *s);
    registerStrategy(a, id);
    return s;
}

void buildStrategyIndex(ZRAutoTrade& a) {
    a.strategyIdCount = 0;
    a.strategyIndexBuilt = true;
    if (a.worker == nullptr) return;
    int leftOver = 0;
    a.worker->strategyPool().forEachLive([&](FutureStrategy& s) {
        if (s.autotrade_id != a.id || s.id == 0) return;
        if (a.strategyIdCount < kAutoTradeStrategyIndexSize)
            a.strategyIds[a.strategyIdCount++] = s.id;
        else
            ++leftOver;
    });
    if (leftOver > 0) {
        char line[256];
        std::snprintf(line, sizeof line, "算法策略索引超上限(%d), %d 条未登记 —— 平仓遍历可能漏, 请立即人工核查",
                      kAutoTradeStrategyIndexSize, leftOver);
        autoTradeLog(a, line);
    }
}

void registerStrategy(ZRAutoTrade& a, std::int64_t strategyId) {
    if (!a.strategyIndexBuilt) buildStrategyIndex(a);
    for (int i = 0; i < a.strategyIdCount; ++i)
        if (a.strategyIds[i] == strategyId) return;
    if (a.strategyIdCount >= kAutoTradeStrategyIndexSize) {
        logIndexFull(a, strategyId);
        return;
    }
    a.strategyIds[a.strategyIdCount++] = strategyId;
}

namespace {

int walkIndex(ZRAutoTrade& a, int direction, bool collect) {
    if (!a.strategyIndexBuilt) buildStrategyIndex(a);
    if (a.strategyIdCount == 0) return 0;
    FutureStrategyTools* tools = autoTradeEngine(a);
    int count = 0;
    int i = 0;
    while (i < a.strategyIdCount) {
        FutureStrategy* s = tools != nullptr ? tools->findStrategy(a.strategyIds[i]) : nullptr;
        if (s == nullptr || s->status < kStrategyNew || s->status > kStrategyStopTriggered) {
            a.strategyIds[i] = a.strategyIds[--a.strategyIdCount];
            continue;
        }
        if (direction == 0 || s->direction == direction) {
            if (collect && count < kAutoTradeStrategyIndexSize) a.activeStrategies[count] = s;
            ++count;
        }
        ++i;
    }
    return count;
}

}  // namespace

int collectActiveStrategies(ZRAutoTrade& a, int direction) { return walkIndex(a, direction, true); }

int countActiveStrategies(ZRAutoTrade& a, int direction) { return walkIndex(a, direction, false); }

int autoTradeHhmm(std::int64_t epochSeconds, int exchangeType) noexcept {
    const std::int64_t local = epochSeconds + (exchangeType == 7 ? 0 : 28800);
    std::int64_t ofDay = local % 86400;
    if (ofDay < 0) ofDay += 86400;
    return static_cast<int>(ofDay / 3600 * 100 + ofDay % 3600 / 60);
}

AutoTradeContext makeAutoTradeContext(CTPAccountWorker& worker, const ZRAutoTrade& autoTrade,
                                      AutoTradeBarSeries* series) {
    return makeAutoTradeContextAt(worker, autoTrade, series, worker.nowWallSeconds(),
                                  worker.contractInfo(autoTrade.contract));
}

AutoTradeContext makeAutoTradeContextAt(CTPAccountWorker& worker, const ZRAutoTrade& autoTrade,
                                        AutoTradeBarSeries* series, std::int64_t time, ContractTradeInfo* info,
                                        AutoTradeClock* clock) {
    AutoTradeContext c;
    c.worker = &worker;
    c.contractInfo = info;
    c.time = time;
    c.series = series;
    c.lastSignalTime = autoTrade.lastSignalTime;
    c.account = worker.account();
    const int kind = c.account != nullptr ? c.account->exchange_type : worker.exchangeType();
    c.hhmm = clock != nullptr ? clock->hhmm(c.time, kind) : autoTradeHhmm(c.time, kind);
    if (c.account == nullptr) {
        char line[256];
        std::snprintf(line, sizeof line, "ZRAutoTradeTools::onHandleMarketData: %s not found. ", autoTrade.accountId);
        TracePrint("%s\n", line);
    }
    return c;
}

}  // namespace tillerbay
