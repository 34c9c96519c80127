// The spread market maker's object: its legs, settings, stored row and detail record, and its
// market-data step (rounds armed, the spread against each tier's open and close thresholds).

#include "autotrade/spread_tier_auto_trade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <sqlite3.h>

#include "autotrade/auto_trade_base.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "broker/qk_trader_api.h"
#include "broker/tick_map.h"
#include "core/byte_fields.h"
#include "core/trace_print.h"
#include "db/async_db_writer.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/id_manager.h"
#include "db/program_database.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/future_strategy_tools.h"

namespace tillerbay {

namespace {

double priceByBasis(const QKTick& t, int basis) {
    if (basis == 1) return t.bidPrice1;
    if (basis == 2) return t.askPrice1;
    return t.lastPrice;
}

bool liveRound(const FutureStrategy* s) { return s != nullptr && s->status >= 0 && s->status <= 2; }

int roundTicks(double value, double tick) { return static_cast<int>(std::llround(value / tick)); }

}  // namespace

ZRAutoTradeRestingOrder_SpreadTier::ZRAutoTradeRestingOrder_SpreadTier() {
    for (SpreadTier& t : table.tiers) {
        t.enabled = 1;
        t.direction = 0;
    }
}

void ZRAutoTradeRestingOrder_SpreadTier::log(const char* text) { autoTradeLog(*this, text); }

std::string ZRAutoTradeRestingOrder_SpreadTier::displayName() const {
    return std::string(contract) + "x" + contractB;
}

void ZRAutoTradeRestingOrder_SpreadTier::addFurtherContracts(std::vector<std::string>& contracts) const {
    if (contractB[0] == '\0') return;
    if (std::find(contracts.begin(), contracts.end(), contractB) == contracts.end()) contracts.emplace_back(contractB);
}

void ZRAutoTradeRestingOrder_SpreadTier::appendLegs(FutureStrategy& s) {
    const struct {
        const char* code;
        const char* name;
        const ContractTradeInfo* info;
        int num, basis, sign;
    } legs[2] = {{contract, contractName, contractInfo, legNumA, legPriceModeA, 1},
                 {contractB, contractNameB, contractInfoB, legNumB, legPriceModeB, -1}};
    if (contractInfoB == nullptr) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "价差做市: 建轮策略时腿B元数据缺失(%s), 腿字段以 0 兜底 —— 就绪闸疑似被绕过, 请核查", contractB);
        log(line);
    }
    for (const auto& l : legs) {
        if (s.leg_count < 0 || s.leg_count >= kStrategyMaxLegs) return;
        FutureStrategyLeg& leg = s.legs[s.leg_count];
        initStrategyLeg(&leg);
        std::snprintf(leg.user_id, sizeof leg.user_id, "%s", userId);
        std::snprintf(leg.account_id, sizeof leg.account_id, "%s", accountId);
        leg.id = IDManager::instance().nextStrategyLegId();
        leg.strategy_id = s.id;
        leg.sequence = s.leg_count + 1;
        std::snprintf(leg.underlying, sizeof leg.underlying, "%s", l.code);
        std::snprintf(leg.contract, sizeof leg.contract, "%s", l.code);
        std::snprintf(leg.contract_name, sizeof leg.contract_name, "%s", l.name);
        leg.multiplier = l.info != nullptr ? l.info->multiplier : 0;
        leg.mintick = l.info != nullptr ? l.info->minTick : 0;
        if (l.info != nullptr) std::snprintf(leg.exchange, sizeof leg.exchange, "%s", l.info->exchange);
        leg.num = std::max(1, l.num);
        leg.price_mode = l.basis;
        leg.direction = l.sign;
        leg.is_real_trade = true;
        leg.created_date = s.created_date;
        ++s.leg_count;
    }
}

void ZRAutoTradeRestingOrder_SpreadTier::onInit(CTPAccountWorker* host, ContractTradeInfo*) {
    manualOrdersInFlight = 0;
    newBarFlag = false;
    pendingManualStrategies.clear();
    worker = host;
    contractInfo = host != nullptr ? host->contractInfo(contract) : nullptr;
    contractInfoB = host != nullptr && contractB[0] != '\0' ? host->contractInfo(contractB) : nullptr;
    char line[512];
    std::snprintf(line, sizeof line, "价差做市 init: %s x %s 挡位[%d] 腿B元数据[%s]", contract, contractB, table.count,
                  contractInfoB != nullptr ? "就绪" : "缺失");
    log(line);
}

void ZRAutoTradeRestingOrder_SpreadTier::loadParams(ProgramDatabase* database) {
    if (database == nullptr) return;
    std::lock_guard<DataAccessLock> lock(database->dataAccessLock);
    CachedStatement st(*database,
                       "select contract_b, contract_name_b, source_strategy_id, leg_price_mode_a, leg_price_mode_b, "
                       "leg_num_a, leg_num_b, ov_tick_a, ov_tick_b, cancel_wait_tick, send_insert_volume, "
                       "max_insert_volume, updown_limit_tick, cancel_limit_a, cancel_limit_b, info_limit_a, "
                       "info_limit_b, tiers_content, stats_content from future_autotrade_spread where user_id = ? and "
                       "account_id = ? and autotrade_id = ? ");
    if (!st) return;
    st.bind(1, userId).bind(2, accountId).bind(3, static_cast<std::int64_t>(id));
    if (st.step() != SQLITE_ROW) return;
    std::snprintf(contractB, sizeof contractB, "%.32s", st.text(0));
    dbutil::copyGbk(contractNameB, dbutil::fromUtf8(st.text(1)).c_str());
    sourceStrategyId = st.int64(2);
    legPriceModeA = st.int32(3);
    legPriceModeB = st.int32(4);
    legNumA = std::max(1, st.int32(5));
    legNumB = std::max(1, st.int32(6));
    std::int32_t* settings[] = {&ovTickA,      &ovTickB,      &cancelWaitTick, &sendInsertVolume, &maxInsertVolume,
                                &updownLimitTick, &cancelLimitA, &cancelLimitB, &infoLimitA,      &infoLimitB};
    for (int i = 0; i < 10; ++i) *settings[i] = st.int32(7 + i);
    table = parseSpreadTiers(st.text(17));
    statistics = parseSpreadStatistics(st.text(18));
}

void ZRAutoTradeRestingOrder_SpreadTier::saveParams(const unsigned char*, std::size_t) {
    log("价差做市: 收到 737 通用参数命令(不适用, 已忽略) —— 本类型参数走专用命令");
}

namespace {

// The object's row operations as copies of what they write: the writer's thread never reads the
// live object, which may be gone by the time the task runs.
struct SpreadRowKey {
    std::string userId, accountId;
    std::int64_t id = 0;
};

// Hands the write to the asynchronous database writer; runs it at once on this (the worker's)
// thread when there is no writer or it refuses. Either way the write takes the database's lock.
void writeSpreadRow(ProgramDatabase& db, std::function<void(ProgramDatabase&)> write) {
    AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
    ProgramDatabase* target = &db;
    if (writer != nullptr && writer->tryPostTask([target, write] { write(*target); })) return;
    write(db);
}

}  // namespace

void ZRAutoTradeRestingOrder_SpreadTier::deleteParams(ProgramDatabase* database) {
    const SpreadRowKey key{userId, accountId, static_cast<std::int64_t>(id)};
    writeSpreadRow(database != nullptr ? *database : programDatabase(), [key](ProgramDatabase& db) {
        std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
        CachedStatement st(db, "delete from future_autotrade_spread where user_id = ? and account_id = ? and autotrade_id = ?");
        if (!st.okOrReport("deleteSpreadParams", key.accountId.c_str())) return;
        st.bind(1, key.userId.c_str()).bind(2, key.accountId.c_str()).bind(3, key.id);
        st.execOrReport("deleteSpreadParams", key.accountId.c_str());
    });
}

void ZRAutoTradeRestingOrder_SpreadTier::saveSpreadAutotrade() {
    struct Row {
        SpreadRowKey key;
        std::string contract, contractB, contractNameB;
        std::int64_t sourceStrategyId;
        std::int32_t modes[4];
        std::int32_t settings[10];
        std::string tiers, statistics;
        std::int64_t updated;
    };
    const Row row{{userId, accountId, static_cast<std::int64_t>(id)},
                  contract,
                  contractB,
                  dbutil::toUtf8(contractNameB),
                  sourceStrategyId,
                  {legPriceModeA, legPriceModeB, std::max(1, legNumA), std::max(1, legNumB)},
                  {ovTickA, ovTickB, cancelWaitTick, sendInsertVolume, maxInsertVolume, updownLimitTick, cancelLimitA,
                   cancelLimitB, infoLimitA, infoLimitB},
                  formatSpreadTiers(table),
                  formatSpreadStatistics(statistics),
                  static_cast<std::int64_t>(std::time(nullptr))};
    ProgramDatabase& target = worker != nullptr && worker->database() != nullptr ? *worker->database() : programDatabase();
    writeSpreadRow(target, [row](ProgramDatabase& db) {
        std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
        CachedStatement st(db,
                           "replace into future_autotrade_spread (autotrade_id, user_id, account_id, contract, contract_b, "
                           "contract_name_b, source_strategy_id, leg_price_mode_a, leg_price_mode_b, leg_num_a, leg_num_b, "
                           "ov_tick_a, ov_tick_b, cancel_wait_tick, send_insert_volume, max_insert_volume, "
                           "updown_limit_tick, cancel_limit_a, cancel_limit_b, info_limit_a, info_limit_b, tiers_content, "
                           "last_updated_date, stats_content) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?)");
        if (!st.okOrReport("saveSpreadAutotrade", row.key.accountId.c_str())) return;
        st.bind(1, row.key.id)
            .bind(2, row.key.userId.c_str())
            .bind(3, row.key.accountId.c_str())
            .bind(4, row.contract.c_str())
            .bind(5, row.contractB.c_str())
            .bind(6, row.contractNameB)
            .bind(7, row.sourceStrategyId);
        for (int i = 0; i < 4; ++i) st.bind(8 + i, row.modes[i]);
        for (int i = 0; i < 10; ++i) st.bind(12 + i, row.settings[i]);
        st.bind(22, row.tiers).bind(23, row.updated).bind(24, row.statistics);
        st.execOrReport("saveSpreadAutotrade", row.key.accountId.c_str());
    });
}

void ZRAutoTradeRestingOrder_SpreadTier::fillKindDetail(ZRAutoTradeData& out) const {
    out.totalFinalGainLoss += openRoundsResult();
    unsigned char* p = out.spreadTierPart;
    std::snprintf(reinterpret_cast<char*>(p + 8), 33, "%s", contractB);
    putNumberAt(p, 44, std::clamp(table.count, 0, kSpreadTierCount));
    const std::int32_t ints[] = {legPriceModeA, legPriceModeB, legNumA,          legNumB,         ovTickA,
                                 ovTickB,       cancelWaitTick, sendInsertVolume, maxInsertVolume, updownLimitTick,
                                 cancelLimitA,  cancelLimitB,   infoLimitA,       infoLimitB};
    for (int i = 0; i < 14; ++i) putNumberAt(p, 48 + 4 * static_cast<std::size_t>(i), ints[i]);
    putNumberAt(p, 104, sourceStrategyId);
    for (int i = 0; i < kSpreadTierCount; ++i) {
        const SpreadTier& t = table.tiers[i];
        const TierRun& r = runs[i];
        unsigned char* q = p + 112 + 48 * static_cast<std::size_t>(i);
        q[0] = static_cast<unsigned char>(t.direction);
        q[1] = t.enabled;
        putNumberAt(q, 4, t.maxPosition);
        putNumberAt(q, 8, t.takeProfitTicks);
        putNumberAt(q, 12, t.roundRuleTicks);
        putNumberAt(q, 16, t.price);
        const FutureStrategy* round = nullptr;
        if (worker != nullptr && r.roundId != 0) round = worker->strategyPool().find(r.roundId);
        const std::int32_t position = round != nullptr ? std::abs(round->accumulate_quantity) : 0;
        std::int32_t state = 0;
        if (t.enabled == 0) state = 4;
        else if (r.batchId != 0) state = 1;
        else if (position >= t.maxPosition && t.maxPosition > 0) state = 3;
        else if (position > 0) state = 2;
        putNumberAt(q, 24, position);
        putNumberAt(q, 28, r.batchesSent);
        putNumberAt(q, 32, r.batchesAbandoned);
        putNumberAt(q, 36, state);
        putNumberAt(q, 40, r.roundId);
        unsigned char* k = p + 792 + 48 * static_cast<std::size_t>(i);
        for (int c = 0; c < 8; ++c) putNumberAt(k, 4 * static_cast<std::size_t>(c), r.counters[c]);
        putNumberAt(k, 32, r.slippageA);
        putNumberAt(k, 40, r.slippageB);
    }
    unsigned char* s = p + 688;
    for (int c = 0; c < 8; ++c) putNumberAt(s, 4 * static_cast<std::size_t>(c), statistics.counters[c]);
    putNumberAt(s, 32, statistics.slippageA);
    putNumberAt(s, 40, statistics.slippageB);
    putNumberAt(s, 48, statistics.realisedProfit);
    putNumberAt(s, 56, statistics.fees);
    putNumberAt(s, 64, statistics.tradedVolume);
    putNumberAt(s, 72, statistics.lastOpenSpread);
    putNumberAt(s, 80, statistics.lastCloseSpread);
    std::memcpy(s + 88, statistics.tradingDay, 8);
}

bool ZRAutoTradeRestingOrder_SpreadTier::legsReady() const {
    return contractInfo != nullptr && contractInfoB != nullptr && contractInfo->minTick > 0 && contractInfoB->minTick > 0;
}

bool ZRAutoTradeRestingOrder_SpreadTier::readLegTicks(QKTick& a, QKTick& b) {
    TickMap* map = worker != nullptr ? worker->tickMap() : nullptr;
    return map != nullptr && map->read(contract, a) && map->read(contractB, b);
}

bool ZRAutoTradeRestingOrder_SpreadTier::anyBatchInFlight() const {
    for (const TierRun& r : runs)
        if (r.batchId != 0) return true;
    return false;
}

FutureStrategy* ZRAutoTradeRestingOrder_SpreadTier::roundOf(int tier) {
    const std::int64_t roundId = runs[tier].roundId;
    if (roundId == 0 || worker == nullptr) return nullptr;
    if (engine_ == nullptr) engine_ = autoTradeEngine(*this);
    return engine_ != nullptr ? engine_->findStrategy(roundId) : nullptr;
}

double ZRAutoTradeRestingOrder_SpreadTier::currentSpread() { return spreadOf(nullptr, nullptr); }

bool ZRAutoTradeRestingOrder_SpreadTier::priceLimitGuardTrips() { return guardTrips(nullptr, nullptr); }

double ZRAutoTradeRestingOrder_SpreadTier::spreadOf(const QKTick* a, const QKTick* b) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TickMap* map = worker != nullptr ? worker->tickMap() : nullptr;
    if (map == nullptr) return nan;
    // The tick of a leg: the step's own reading of leg A or B, else the map's.
    QKTick read;
    auto tickOf = [&](const char* code) -> const QKTick* {
        if (a != nullptr && std::strcmp(code, contract) == 0) return a;
        if (b != nullptr && std::strcmp(code, contractB) == 0) return b;
        return map->read(code, read) ? &read : nullptr;
    };
    for (int i = 0; i < kSpreadTierCount; ++i) {
        FutureStrategy* s = roundOf(i);
        if (!liveRound(s) || s->leg_count < 2) continue;
        if (s->is_multi_leg == 0) {
            const QKTick* t = tickOf(s->legs[0].contract);
            return t != nullptr ? priceByBasis(*t, s->legs[0].price_mode) : nan;
        }
        double sum = 0, largest = 1;
        for (int k = 0; k < s->leg_count && k < kStrategyMaxLegs; ++k) {
            const FutureStrategyLeg& leg = s->legs[k];
            const QKTick* t = tickOf(leg.contract);
            if (t == nullptr) return nan;
            sum += leg.direction * priceByBasis(*t, leg.price_mode) * leg.num * leg.multiplier;
            largest = std::max(largest, leg.multiplier);
        }
        return sum / largest;
    }
    return nan;
}

bool ZRAutoTradeRestingOrder_SpreadTier::guardTrips(const QKTick* a, const QKTick* b) {
    if (updownLimitTick <= 0) return false;
    TickMap* map = worker != nullptr ? worker->tickMap() : nullptr;
    if (map == nullptr) return true;
    const struct {
        const char* code;
        const ContractTradeInfo* info;
        const QKTick* tick;
    } legs[2] = {{contract, contractInfo, a}, {contractB, contractInfoB, b}};
    for (const auto& l : legs) {
        QKTick read;
        const QKTick* t = l.tick;
        if (t == nullptr && map->read(l.code, read)) t = &read;
        if (t == nullptr || l.info == nullptr || !(l.info->minTick > 0)) return true;
        const double room = updownLimitTick * l.info->minTick;
        if (t->upperLimitPrice > 0 && t->upperLimitPrice - t->lastPrice <= room) return true;
        if (t->lowerLimitPrice > 0 && t->lastPrice - t->lowerLimitPrice <= room) return true;
    }
    return false;
}

void ZRAutoTradeRestingOrder_SpreadTier::rollTradingDay() {
    if (worker == nullptr || worker->trader() == nullptr) return;
    char dayText[9] = {};
    worker->trader()->copyTradingDay(dayText);
    const std::string day(dayText, strnlen(dayText, sizeof dayText));
    if (day.empty() || day == statistics.tradingDay) return;
    const double open = statistics.lastOpenSpread, close = statistics.lastCloseSpread;
    statistics = SpreadTierStatistics{};
    statistics.lastOpenSpread = open;
    statistics.lastCloseSpread = close;
    std::snprintf(statistics.tradingDay, sizeof statistics.tradingDay, "%.8s", day.c_str());
    for (TierRun& r : runs) {
        std::fill(std::begin(r.counters), std::end(r.counters), 0);
        r.slippageA = r.slippageB = 0;
    }
    statisticsDirty = true;
}

void ZRAutoTradeRestingOrder_SpreadTier::saveStatisticsWhenDue() {
    if (!statisticsDirty || worker == nullptr) return;
    const std::int64_t now = worker->nowWallSeconds() * 1000;
    if (now - lastStatisticsSaveMs <= 4999) return;
    lastStatisticsSaveMs = now;
    statisticsDirty = false;
    const SpreadRowKey key{userId, accountId, static_cast<std::int64_t>(id)};
    writeSpreadRow(worker->database() != nullptr ? *worker->database() : programDatabase(),
                   [key, text = formatSpreadStatistics(statistics)](ProgramDatabase& db) {
                       std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
                       CachedStatement st(db,
                                          "update future_autotrade_spread set stats_content = ? where user_id = ? and "
                                          "account_id = ? and autotrade_id = ?");
                       if (!st.okOrReport("saveSpreadStatistics", key.accountId.c_str())) return;
                       st.bind(1, text).bind(2, key.userId.c_str()).bind(3, key.accountId.c_str()).bind(4, key.id);
                       st.execOrReport("saveSpreadStatistics", key.accountId.c_str());
                   });
}

double ZRAutoTradeRestingOrder_SpreadTier::openRoundsResult() const {
    if (worker == nullptr) return 0;
    double result = 0;
    for (const TierRun& r : runs) {
        const FutureStrategy* round = r.roundId != 0 ? worker->strategyPool().find(r.roundId) : nullptr;
        // A closed round's final result is in the total already.
        if (round == nullptr || round->status < 0 || round->status > 2) continue;
        result += round->offset_gain_loss - round->accumulate_commission;
    }
    return result;
}

void ZRAutoTradeRestingOrder_SpreadTier::publishDetailWhenDirty() {
    if (!detailDirty || worker == nullptr) return;
    detailDirty = false;
    worker->autoTrades().publishDetail(*this);
}

void ZRAutoTradeRestingOrder_SpreadTier::publishRoundsAtTheMarket() {
    const double rounds = openRoundsResult();
    if (std::fabs(rounds - shownRoundsResult) >= 0.005) {
        shownRoundsResult = rounds;
        detailDirty = true;
    }
    publishDetailWhenDirty();
}

void ZRAutoTradeRestingOrder_SpreadTier::armRounds(std::int64_t now) {
    for (int i = 0; i < kSpreadTierCount && i < table.count; ++i) {
        if (table.tiers[i].enabled == 0) continue;
        TierRun& r = runs[i];
        FutureStrategy* old = roundOf(i);
        if (liveRound(old)) continue;
        const bool replaced = r.roundId != 0;
        if (old != nullptr && old->accumulate_quantity == 0) {
            rollTradingDay();
            statistics.realisedProfit += old->final_gain_loss;
            statisticsDirty = true;
        }
        const TierRun kept = r;
        r = TierRun{};
        std::copy(std::begin(kept.counters), std::end(kept.counters), std::begin(r.counters));
        r.slippageA = kept.slippageA;
        r.slippageB = kept.slippageB;
        char reason[16];
        std::snprintf(reason, sizeof reason, "挡%d", i + 1);
        const SpreadTier& t = table.tiers[i];
        FutureStrategy* s = createAutoTradeStrategy(*this, t.direction > 0 ? 1 : -1, 0, t.price, reason, now, i + 1);
        if (s == nullptr) continue;
        r.roundId = s->id;
        char line[256];
        std::snprintf(line, sizeof line, "价差做市 %sx%s 挡%d %s 待命策略[%d]就绪", contract, contractB, i + 1,
                      replaced ? "轮终," : "", s->sequence);
        log(line);
        detailDirty = true;
    }
}

double ZRAutoTradeRestingOrder_SpreadTier::cost() const {
    double c = 0;
    if (ovTickA > 0 && contractInfo != nullptr && contractInfo->minTick > 0) c += ovTickA * contractInfo->minTick;
    if (ovTickB > 0 && contractInfoB != nullptr && contractInfoB->minTick > 0) c += ovTickB * contractInfoB->minTick;
    return c;
}

bool ZRAutoTradeRestingOrder_SpreadTier::openSignal(int tier, int spreadTicks, int position) const {
    const SpreadTier& t = table.tiers[tier];
    if (position >= t.maxPosition) return false;
    const double tick = contractInfo->minTick;
    if (t.direction > 0) return spreadTicks <= roundTicks(t.price - cost(), tick);
    if (t.direction < 0) return spreadTicks >= roundTicks(t.price + cost(), tick);
    return false;
}

bool ZRAutoTradeRestingOrder_SpreadTier::closeSignal(int tier, int spreadTicks) const {
    const SpreadTier& t = table.tiers[tier];
    if (t.takeProfitTicks <= 0) return false;
    const double tick = contractInfo->minTick;
    if (t.direction > 0) return spreadTicks >= roundTicks(t.price + cost() + t.takeProfitTicks * tick, tick);
    if (t.direction < 0) return spreadTicks <= roundTicks(t.price - cost() - t.takeProfitTicks * tick, tick);
    return false;
}

int ZRAutoTradeRestingOrder_SpreadTier::batchVolume(const SignalBlock& block) const {
    if (sendInsertVolume <= 0) return 0;
    int volume = sendInsertVolume * std::max(1, block.multiplier);
    if (maxInsertVolume > 0) volume = std::min(volume, maxInsertVolume);
    volume = std::min(volume, block.target - block.done);
    return std::max(volume, 0);
}

void ZRAutoTradeRestingOrder_SpreadTier::prepareOpen(int tier, FutureStrategy& round) {
    const SpreadTier& t = table.tiers[tier];
    round.direction = t.direction > 0 ? 1 : -1;
    round.plan_open_price = t.price;
    if (t.roundRuleTicks > 0) {
        round.ruleSet.isA0 = true;
        round.ruleSet.a1 = t.roundRuleTicks;
        round.init_stop_tick = t.roundRuleTicks;
    }
}

bool ZRAutoTradeRestingOrder_SpreadTier::sendTierBatch(int tier, int direction, int volume, int side) {
    FutureStrategy* round = roundOf(tier);
    if (round == nullptr || engine_ == nullptr || volume <= 0) return false;
    const std::string answer = engine_->placeStrategyOrder(round, nullptr, direction, volume);
    if (answer.empty() || answer.rfind("error:", 0) == 0) {
        char line[512];
        std::snprintf(line, sizeof line, "价差做市 挡%d %s批发送失败: %s", tier + 1, side == 0 ? "开" : "平",
                      worker->lastErrorText().c_str());
        log(line);
        return false;
    }
    TierRun& r = runs[tier];
    r.batchId = std::atoll(answer.c_str());
    r.batchSide = side;
    r.batchVolume = volume;
    ++r.batchesSent;
    detailDirty = true;
    return true;
}

int ZRAutoTradeRestingOrder_SpreadTier::onMarketData(AutoTradeContext& context) {
    const std::int64_t now = context.worker != nullptr ? context.time : static_cast<std::int64_t>(std::time(nullptr));
    engine_ = autoTradeEngine(*this);
    pollTierBatches();
    rollTradingDay();
    saveStatisticsWhenDue();
    publishRoundsAtTheMarket();
    if (isEnabled == 0) return 0;
    if (legsReady()) armRounds(now);
    QKTick tickA, tickB;
    if (!legsReady() || !readLegTicks(tickA, tickB) || anyBatchInFlight()) return 0;
    const double spread = spreadOf(&tickA, &tickB);
    if (std::isnan(spread)) return 0;
    const int s = roundTicks(spread, contractInfo->minTick);
    char line[512];
    for (int i = 0; i < table.count; ++i) {
        if (table.tiers[i].enabled == 0) continue;
        FutureStrategy* round = roundOf(i);
        if (round == nullptr) continue;
        const int n = std::abs(round->accumulate_quantity);
        TierRun& r = runs[i];
        if (n == 0) {
            if (r.close.active) r.close.reset();
            continue;
        }
        if (!closeSignal(i, s)) continue;
        if (!r.close.active) r.close = SignalBlock{true, n, 0, 1};
        const int volume = batchVolume(r.close);
        if (volume <= 0) continue;
        std::snprintf(line, sizeof line, "价差做市 %sx%s 挡%d 触发平仓 spread=%.4f basis=%.4f 批量%d (信号 %d/%d)", contract,
                      contractB, i + 1, spread, table.tiers[i].price, volume, r.close.done, r.close.target);
        log(line);
        sendTierBatch(i, table.tiers[i].direction > 0 ? -1 : 1, volume, 1);
        if (anyBatchInFlight()) return 0;
    }
    if (isCanOpen == 0 || guardTrips(&tickA, &tickB)) return 0;
    for (int i = 0; i < table.count; ++i) {
        const SpreadTier& t = table.tiers[i];
        if (t.enabled == 0) continue;
        FutureStrategy* round = roundOf(i);
        if (round == nullptr) continue;
        const int n = std::abs(round->accumulate_quantity);
        TierRun& r = runs[i];
        if (n >= t.maxPosition) {
            if (r.open.active && r.open.target - r.open.done <= 0) r.open.reset();
            continue;
        }
        if (!openSignal(i, s, n)) continue;
        if (!r.open.active) {
            if (t.maxPosition - n <= 0) continue;
            r.open = SignalBlock{true, t.maxPosition - n, 0, 1};
        }
        const int volume = batchVolume(r.open);
        if (volume <= 0) continue;
        prepareOpen(i, *round);
        std::snprintf(line, sizeof line, "价差做市 %sx%s 挡%d 触发%s spread=%.4f basis=%.4f 批量%d (信号 %d/%d)", contract,
                      contractB, i + 1, t.direction > 0 ? "买" : "卖", spread, t.price, volume, r.open.done,
                      r.open.target);
        log(line);
        sendTierBatch(i, t.direction > 0 ? 1 : -1, volume, 0);
        if (anyBatchInFlight()) return 0;
    }
    return 0;
}

void ZRAutoTradeRestingOrder_SpreadTier::onTrade(StrategyBatchLegOrder&, const QKTradeData&) {
    pollTierBatches();
    // The fill has just re-valued its round: the card follows it without waiting for a tick (a
    // stopped maker's last leg can fill after the last tick of leg A).
    publishRoundsAtTheMarket();
}

}  // namespace tillerbay
