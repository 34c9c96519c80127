// The auto-trade manager's commands: start, stop and archive, the opening switch, the debug flag,
// delete and the hand orders. Refusals leave the worker's state as it was.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/autotrade_rule_set.h"
#include "core/strategy_trigger_line.h"
#include "db/autotrade_data.h"
#include "db/db_write_record.h"
#include "db/db_write_request.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/future_strategy_tools.h"

namespace tillerbay {

namespace {

const char* onOff(int value) { return value != 0 ? "开" : "关"; }

std::string notFound(const char* contract, std::int64_t id) {
    return std::string("算法交易未找到: contract:") + (contract != nullptr ? contract : "") + " id:" + std::to_string(id);
}

}  // namespace

// Writes all three switches in one record, so a caller sets every flag it changes before calling
// this.
void AutoTradeManager::storeSwitches(const ZRAutoTrade& a) {
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeStatus, a.userId, a.accountId, a.id, a.isEnabled, a.isCanOpen,
                                            a.isArchived));
}

// True when a line of status 0 with action 3 or 4 exists on this contract. The account is compared
// only when the worker has one.
bool AutoTradeManager::hasPendingManualRestingLine(const char* contract) {
    const CTPAccount* account = worker_.account();
    bool pending = false;
    worker_.triggerLinePool().forEachLive([&](StrategyTriggerLine& line) {
        // The walk is not broken off at the first match; the remaining lines just return here.
        if (pending || line.status != 0 || (line.trigged_action != 3 && line.trigged_action != 4)) return;
        if (std::strcmp(line.contract, contract) != 0) return;
        if (account != nullptr && std::strcmp(line.account_id, account->id) != 0) return;
        pending = true;
    });
    return pending;
}

// Reports the lots left behind by a stop, both to the auto-trade's log and to the operation log;
// says nothing when no leg holds any.
void AutoTradeManager::sayWhatStaysOpen(ZRAutoTrade& a) {
    // Every leg that still holds lots, strategy by strategy (a round may hold one leg only).
    std::string held;
    // The count is limited to the size of activeStrategies before it is used to index that array.
    const int n = std::min(collectActiveStrategies(a, 0), kAutoTradeStrategyIndexSize);
    for (int i = 0; i < n; ++i) {
        const FutureStrategy* s = a.activeStrategies[i];
        if (s == nullptr) continue;
        std::string legs;
        for (int k = 0; k < s->leg_count && k < kStrategyMaxLegs; ++k) {
            const FutureStrategyLeg& leg = s->legs[k];
            // Tested leg by leg, since the sign of each leg's own quantity decides between long
            // and short in the text.
            if (leg.accumulate_quantity == 0) continue;
            char part[96];
            std::snprintf(part, sizeof part, " %s %s%d手", leg.contract, leg.accumulate_quantity > 0 ? "多" : "空",
                          std::abs(leg.accumulate_quantity));
            legs += part;
        }
        if (legs.empty()) continue;
        char head[64];
        std::snprintf(head, sizeof head, "%s策略[%d]", held.empty() ? "" : "; ", s->sequence);
        held += head + legs;
    }
    if (held.empty()) return;
    char text[900];
    std::snprintf(text, sizeof text, "%s 算法交易[%d] 已停止, 仍持仓: %s —— 停止后不再自动开平, 请手工处置", a.contract,
                  a.sequence, held.c_str());
    autoTradeLog(a, text);
    worker_.writeOperationLog(nullptr, nullptr, 2, text);
}

// Looks at the status alone: a strategy in another status does not count here even if it still
// holds lots. The call also refreshes activeStrategies.
bool AutoTradeManager::hasRunningStrategy(ZRAutoTrade& a) {
    const int n = collectActiveStrategies(a, 0);
    for (int i = 0; i < n && i < kAutoTradeStrategyIndexSize; ++i)
        if (a.activeStrategies[i] != nullptr && a.activeStrategies[i]->status == kStrategyNormal) return true;
    return false;
}

// Runs its checks first, then prepares the auto-trade, and sets and stores the enabled flag last.
// A refusal returns -1 with the reason in error and leaves the switches unchanged.
int AutoTradeManager::startAutotrade(ZRAutoTrade& a, const char* contract, std::string& error) {
    char text[512];
    const int type = a.autotradeType;
    // Only types 1, 36 and 37 can be started; any other is refused as sealed.
    if (type != 1 && type != 36 && type != 37) {
        std::snprintf(text, sizeof text, "%s 算法交易[%d] 类型[%s]已封存, 禁止激活！", a.contract, a.sequence,
                      autotradeTypeName(type).c_str());
        error = text;
        return -1;
    }
    // A hand-made resting order still pending on the contract has to be cancelled before the
    // auto-trade may start there.
    if (hasPendingManualRestingLine(a.contract)) {
        std::snprintf(text, sizeof text, "%s 有在途手工挂单，先撤单再启动算法", a.contract);
        error = text;
        return -1;
    }
    // Parameters are read before onInit or the series build, so both work from the loaded values.
    // The contract check below comes after this, so its refusal leaves the parameters reloaded.
    a.loadParams(worker_.database());
    if (worker_.contractInfo(a.contract) == nullptr) {
        std::snprintf(text, sizeof text, "%s 合约已不在合约表, 不能启用算法交易", a.contract);
        error = text;
        return -1;
    }
    // Types 37 and 36 are initialised here in the call. Type 1 needs a bar series, whose build is
    // only scheduled, so this function can return before the series is there.
    if (type == 37) {
        a.onInit(&worker_, worker_.contractInfo(a.contract));
    } else if (type == 36) {
        std::snprintf(text, sizeof text, "#### autotrade init %lld (tick 型, 缓存回放灌入) ####", static_cast<long long>(a.id));
        writeAutoTradeLog(a, text);
        a.onInit(&worker_, worker_.contractInfo(a.contract));
    } else {
        scheduleAutotradeSeriesBuild(a);
    }
    if (FutureStrategyTools* engine = autoTradeEngine(a)) {
        // The caller's contract name is preferred when it is not empty. Without an engine the
        // subscriptions are skipped and the start still goes on.
        engine->subscribeContract(contract != nullptr && contract[0] != '\0' ? contract : a.contract, true);
        std::vector<std::string> further;
        a.addFurtherContracts(further);
        for (const std::string& code : further) engine->subscribeContract(code.c_str(), true);
    }
    worker_.openAutoTradeLog(a.id, a.sequence);
    // Only the enabled flag changes; isCanOpen keeps its value, so an auto-trade may run with
    // opening switched off.
    a.isEnabled = 1;
    storeSwitches(a);
    emitAutoTradeStatus(worker_, a);
    std::snprintf(text, sizeof text, "修改 %s 算法交易[%d] 信号开(允许开仓保持%s)", a.contract, a.sequence, onOff(a.isCanOpen));
    autoTradeLog(a, text);
    return 0;
}

// Takes 1 to start, 0 to suspend and 2 to archive. Returns 0 when done or when there is nothing to
// do, and -1 with a text in error when refused.
int AutoTradeManager::switchAutotradeStatus(const char* contract, const char*, const char*, std::int64_t id, int status,
                                            std::string& error) {
    WorkerAutoTrades& hosted = worker_.autoTrades();
    // An auto-trade that is not hosted yet is loaded first, so one can be switched by id and
    // contract.
    ZRAutoTrade* a = hosted.findOrLoad(id, contract);
    if (a == nullptr) {
        error = notFound(contract, id);
        return -1;
    }
    char text[512];
    switch (status) {
    case 1:
        // A repeated start counts as success and does not initialise a running auto-trade a second
        // time.
        if (a->isEnabled != 0) return 0;
        return startAutotrade(*a, contract, error);
    case 0:
        if (a->isEnabled == 0) return 0;
        // Suspending leaves isCanOpen and the positions as they are, which is why the lots still
        // held are reported at the end.
        a->isEnabled = 0;
        storeSwitches(*a);
        emitAutoTradeStatus(worker_, *a);
        std::snprintf(text, sizeof text, "修改 %s 算法交易[%d] 挂起(允许开仓保持%s)", a->contract, a->sequence,
                      onOff(a->isCanOpen));
        autoTradeLog(*a, text);
        sayWhatStaysOpen(*a);
        return 0;
    case 2: {
        // Checked before any flag changes, so a refused archive leaves the auto-trade running as
        // before.
        if (hasRunningStrategy(*a)) {
            std::snprintf(text, sizeof text, "%s 算法交易[%d] 还有活动的策略，不能关闭！", a->contract, a->sequence);
            error = text;
            return -1;
        }
        // Archiving also clears the two other switches, and all three go into the same stored
        // record.
        a->isArchived = 1;
        a->isEnabled = 0;
        a->isCanOpen = 0;
        storeSwitches(*a);
        emitAutoTradeStatus(worker_, *a);
        std::snprintf(text, sizeof text, "修改 %s 算法交易[%d] 归档", a->contract, a->sequence);
        autoTradeLog(*a, text);
        // The name is copied because a->contract lies inside the object about to be unloaded; a
        // must not be used after that call.
        const std::string listed = a->contract;
        unloadAutotrade(listed.c_str(), id);
        worker_.closeAutoTradeLog(id);
        return 0;
    }
    default:
        // An unknown status is ignored and reported as success.
        return 0;
    }
}

int AutoTradeManager::updateAutotradeSwitch(const char*, const char*, std::int64_t id, int allowed, std::string& error) {
    // Looks among the hosted auto-trades only; unlike the status switch, this does not load a
    // missing one.
    ZRAutoTrade* a = worker_.autoTrades().find(id);
    if (a == nullptr) {
        error = "无效的算法交易ID";
        return -1;
    }
    char text[256];
    // Archiving cleared the opening switch, and this refusal keeps it from being set again on an
    // archived auto-trade.
    if (a->isArchived != 0) {
        std::snprintf(text, sizeof text, "%s 算法交易[%d] 已归档, 不能修改开关", a->contract, a->sequence);
        error = text;
        return -1;
    }
    // Any nonzero input is stored as 1.
    a->isCanOpen = allowed != 0 ? 1 : 0;
    storeSwitches(*a);
    emitAutoTradeStatus(worker_, *a);
    std::snprintf(text, sizeof text, "修改 %s 算法交易[%d] 允许开仓: %s", a->contract, a->sequence,
                  a->isCanOpen != 0 ? "开" : "关(观察模式)");
    autoTradeLog(*a, text);
    return 0;
}

int AutoTradeManager::updateAutotradeDebug(const char* contract, const char*, const char*, std::int64_t id, int debug,
                                           std::string& error) {
    ZRAutoTrade* a = worker_.autoTrades().findOrLoad(id, contract);
    if (a == nullptr) {
        error = notFound(contract, id);
        return -1;
    }
    a->isDebug = debug != 0;
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeDebugFlag, a->userId, a->accountId, a->id, a->isDebug ? 1 : 0));
    emitAutoTradeStatus(worker_, *a);
    return 0;
}

// Removes the auto-trade from the engine, the database, the front end and the worker, in that
// order. The return value is "ok" or the reason for the refusal.
std::string AutoTradeManager::handleAutotradeDelete(const char* contract, const char*, const char*, std::int64_t id) {
    ZRAutoTrade* a = worker_.autoTrades().findOrLoad(id, contract);
    if (a == nullptr) return "无效的R策略ID";
    // Archiving is refused while a strategy runs, so asking for the archived state first puts that
    // check ahead of a delete.
    if (a->isArchived == 0) return "未归档的算法交易不能删除(请先关闭归档)";
    if (FutureStrategyTools* engine = autoTradeEngine(*a)) engine->removeStrategiesOfAutoTrade(id);
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeDeleteWithStrategies, a->userId, a->accountId, id));
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeDeleteRow, a->userId, a->accountId, id));
    a->deleteParams(worker_.database());
    // Published while the object still exists, since the record is made from it; the unload has to
    // stay last.
    emitAutoTradeStatus(worker_, *a, true);
    const std::string listed = a->contract;
    unloadAutotrade(listed.c_str(), id);
    return "ok";
}

// Deletes the strategies but keeps the auto-trade itself, which ends up disabled, closed for
// opening and no longer archived.
std::string AutoTradeManager::clearAutotradeStrategies(const char* contract, const char*, const char*,
                                                       std::int64_t id) {
    ZRAutoTrade* a = worker_.autoTrades().findOrLoad(id, contract);
    if (a == nullptr) return "无效的自动交易ID";
    // Clearing a strategy that still trades or holds lots would leave them without an owner.
    bool live = false;
    // Scans the worker's whole strategy pool by auto-trade id. Either condition blocks the
    // clearing: a running strategy without lots does, and so does an ended one that still holds
    // some.
    worker_.strategyPool().forEachLive([&](FutureStrategy& s) {
        if (s.autotrade_id == id && (s.status == kStrategyNormal || s.accumulate_quantity != 0)) live = true;
    });
    char text[256];
    if (live) {
        std::snprintf(text, sizeof text, "%s 算法交易[%d] 还有活动或持仓的策略，不能清空！", a->contract, a->sequence);
        return text;
    }
    if (FutureStrategyTools* engine = autoTradeEngine(*a)) engine->removeStrategiesOfAutoTrade(id);
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeDeleteWithStrategies, a->userId, a->accountId, id));
    a->isEnabled = 0;
    a->isCanOpen = 0;
    a->isArchived = 0;
    // The index listed strategies that have just been removed, so it is marked as not built.
    a->strategyIndexBuilt = false;
    worker_.persist(makeAutoTradeKeyedWrite(kDbAutoTradeSetStatus, a->userId, a->accountId, id, 0));
    emitAutoTradeStatus(worker_, *a);
    // Set to zero before the result record is made from the object; in the other order the old
    // total would be stored.
    a->totalFinalGainLoss = 0;
    worker_.persist(makeAutoTradeWrite(kDbAutoTradeResult, *a));
    return "ok";
}

std::string AutoTradeManager::handleAutotradeUnload(const char* contract, std::int64_t id) {
    const ZRAutoTrade* a = worker_.autoTrades().find(id);
    // A hosted auto-trade's own contract name wins over the caller's. It is copied because the
    // object holding it is being unloaded, and a null name becomes an empty one.
    const std::string listed = a != nullptr ? a->contract : (contract != nullptr ? contract : "");
    unloadAutotrade(listed.c_str(), id);
    return "ok";
}

std::string AutoTradeManager::updateDefaultStrategySetting(const char* userId, const char* accountId, std::int64_t id,
                                                           const std::string& text) {
    // Cut to leave room for the terminating zero. The rule set, the field and the database all get
    // this same cut text.
    const std::string kept = text.substr(0, sizeof(ZRAutoTrade::defaultStrategySetting) - 1);
    // When the auto-trade is not hosted, only the database is updated.
    if (ZRAutoTrade* a = worker_.autoTrades().find(id)) {
        parseAutotradeRuleSet(kept, a->ensureRuleSet());
        std::memcpy(a->defaultStrategySetting, kept.c_str(), kept.size() + 1);
    }
    const DbWriteRequest r = makeAutoTradeKeyedWrite(kDbAutoTradeDefaultSetting, userId, accountId, id, 0, 0, 0,
                                                     kept.c_str());
    // A text too long for a request is written at once.
    if (r.type != 0) worker_.persist(r);
    else if (ProgramDatabase* db = worker_.database())
        updateAutotradeDefaultStrategySetting(*db, userId, accountId, id, kept.c_str());
    return "ok";
}

std::string AutoTradeManager::handleAutotradeOpenPosition(std::int64_t id, int direction, const ContractTradeInfo* info) {
    ZRAutoTrade* a = worker_.autoTrades().find(id);
    if (a == nullptr) return "无效的策略ID";
    // Opening by hand needs the signal switch on; closing by hand has no such condition.
    if (a->isEnabled == 0) return "信号开关关闭的算法交易不能开仓";
    if (info == nullptr && worker_.contractInfo(a->contract) == nullptr) return "ok";
    AutoTradeContext context = makeAutoTradeContext(worker_, *a, seriesOf(id));
    // Only 1 and -1 act. Another direction places nothing and still returns "ok", so that answer
    // does not prove an order was sent.
    if (direction == 1) a->openLong(context, "手动开仓", a->longInitPosition);
    else if (direction == -1) a->openShort(context, "手动开仓", a->shortInitPosition);
    return "ok";
}

// Works with the signal switch off too, so lots left after a stop can still be closed by hand.
std::string AutoTradeManager::handleAutotradeClosePosition(std::int64_t id, int direction, const ContractTradeInfo*) {
    ZRAutoTrade* a = worker_.autoTrades().find(id);
    if (a == nullptr) return "无效的策略ID";
    AutoTradeContext context = makeAutoTradeContext(worker_, *a, seriesOf(id));
    if (direction == 1) a->closeLong(context, "手动平仓");
    else if (direction == -1) a->closeShort(context, "手动平仓");
    return "ok";
}

// Builds the object from the setup and hands its ownership to the caller; nothing is stored,
// published or hosted here.
std::unique_ptr<ZRAutoTrade> AutoTradeManager::createSpreadTierAutoTrade(const SpreadTierSetup& setup) {
    auto a = std::make_unique<ZRAutoTradeRestingOrder_SpreadTier>();
    a->autotradeType = 37;
    a->id = setup.id;
    // The sequence is the low 32 bits of the id: 4294967301, which is 2^32 + 5, gives 5.
    a->sequence = static_cast<int32_t>(setup.id & 0xffffffff);
    // A text longer than its field is cut and still ends in a zero, here and in the copies below.
    std::snprintf(a->userId, sizeof a->userId, "%s", setup.userId.c_str());
    std::snprintf(a->accountId, sizeof a->accountId, "%s", setup.accountId.c_str());
    std::snprintf(a->contract, sizeof a->contract, "%s", setup.contractA.c_str());
    std::snprintf(a->contractName, sizeof a->contractName, "%s", setup.nameA.c_str());
    std::snprintf(a->contractB, sizeof a->contractB, "%s", setup.contractB.c_str());
    std::snprintf(a->contractNameB, sizeof a->contractNameB, "%s", setup.nameB.c_str());
    a->legPriceModeA = setup.basisA;
    a->legPriceModeB = setup.basisB;
    // A ratio below 1 is raised to 1, so 0 or -2 both become 1 and neither leg has a count of
    // zero.
    a->legNumA = std::max(1, setup.ratioA);
    a->legNumB = std::max(1, setup.ratioB);
    a->sourceStrategyId = setup.multilegContractId;
    a->worker = &worker_;
    return a;
}

// Does nothing for an auto-trade of another class.
void AutoTradeManager::saveSpreadAutotrade(ZRAutoTrade& autoTrade) {
    if (auto* spread = dynamic_cast<ZRAutoTradeRestingOrder_SpreadTier*>(&autoTrade)) spread->saveSpreadAutotrade();
}

// Passes a touched trigger line to the spread auto-trade as a signal. An empty result means it was
// accepted, otherwise it is the reason for the refusal.
std::string AutoTradeManager::onTriggerLineTouched(ZRAutoTrade& autoTrade, FutureStrategy& strategy,
                                                   StrategyTriggerLine& line) {
    auto* spread = dynamic_cast<ZRAutoTradeRestingOrder_SpreadTier*>(&autoTrade);
    // Both the class and the type number have to match before the signal is passed on.
    if (spread == nullptr || autoTrade.autotradeType != 37) return "策略所属对象不是价差做市";
    // Action 1 becomes signal 1, and every other action becomes -1.
    const std::string refused = spread->onTierTriggerLineSignal(&strategy, line.trigged_action == 1 ? 1 : -1);
    // A refusal is logged with the line's id and also returned, so the caller can act on it.
    if (!refused.empty()) {
        char text[512];
        std::snprintf(text, sizeof text, "价差做市 触发线[%lld]信号被弃: %s (策略[%d])", static_cast<long long>(line.id),
                      refused.c_str(), strategy.sequence);
        autoTradeLog(autoTrade, text);
    }
    return refused;
}

}  // namespace tillerbay
