#include "db/strategy_order_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

uint64_t fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const char* batchOffsetText(int32_t offset) {
    switch (offset) {
    case 0: return "OPEN";
    case 1: return "CLOSE";
    case 2: return "FORCE_CLOSE";
    case 3: return "CLOSE_TODAY";
    case 4: return "CLOSE_YESTERDAY";
    default: return "UNKNOWN";
    }
}

const char* combOffsetText(char flag) {
    switch (flag) {
    case '0': return "OPEN";
    case '1': return "CLOSE";
    case '2': return "FORCE_CLOSE";
    case '3': return "CLOSE_TODAY";
    case '4': return "CLOSE_YESTERDAY";
    case '5': return "FORCE_OFF";
    case '6': return "LOCAL_FORCE_CLOSE";
    default: return "UNKNOWN";
    }
}

const char* tradeOffsetText(int32_t offset) {
    switch (offset) {
    case 1: return "CLOSE";
    case 2: return "CLOSE_TODAY";
    case 3: return "CLOSE_YESTERDAY";
    default: return "OPEN";
    }
}

// A character field stored as the number of its character.
int64_t charCode(char c) { return static_cast<unsigned char>(c); }

std::string oneChar(char c) { return c == '\0' ? std::string() : std::string(1, c); }

}  // namespace

int64_t strategyOrderRowKey(const char* accountId, const char* tradingDay, const char* orderRef) {
    const std::string text = std::string(accountId ? accountId : "") + "|" + (tradingDay ? tradingDay : "") + "|" +
                             (orderRef ? orderRef : "");
    return static_cast<int64_t>(fnv1a(text) & 0x7FFFFFFFFFFFFFFFull);
}

int64_t strategyTradeRowKey(const char* accountId, const char* tradingDay, const char* exchangeId,
                            const char* tradeId) {
    const std::string text = std::string(exchangeId ? exchangeId : "") + "-" + (tradeId ? tradeId : "") + "-" +
                             (accountId ? accountId : "") + "-" + (tradingDay ? tradingDay : "");
    return static_cast<int64_t>(fnv1a(text));
}

BatchOrderRowValues makeBatchOrderRowValues(const StrategyBatchOrder& b) {
    BatchOrderRowValues r;
    r.id = b.id;
    const FutureStrategy* s = b.pStrategy;
    if (s != nullptr) {
        r.userId = dbutil::field(s->user_id);
        r.accountId = dbutil::field(s->account_id);
        r.strategyId = s->id;
        r.autotradeId = s->autotrade_id;
        r.underlying = dbutil::field(s->underlying);
        r.underlyingName = dbutil::field(s->underlying_name);
        if (s->leg_count == 1) {
            r.contract = dbutil::field(s->legs[0].contract);
            r.contractName = dbutil::field(s->legs[0].contract_name);
        }
        r.isRealTrade = s->is_real_trade;
        r.memo = dbutil::field(s->memo);
        r.accumulateQuantity = s->accumulate_quantity;
        r.accumulateAmount = s->accumulate_amount;
        r.accumulateCommission = s->accumulate_commission;
        r.lastOpenTradePrice = s->last_open_trade_price;
        r.createdDate = s->lastTradeTime;  // the time of the batch's latest fill
    }
    if (b.leg != nullptr) {
        r.legId = b.leg->id;
    } else if (b.legOrderCount == 1 && b.legOrders[0] != nullptr && b.legOrders[0]->leg != nullptr) {
        r.legId = b.legOrders[0]->leg->id;
    }
    r.triggerLineId = b.triggerLine != nullptr ? b.triggerLine->id : 0;
    r.type = b.type;
    r.direction = b.direction;
    r.offset = b.offset;
    r.originVolume = b.origin_volume;
    r.tradeVolume = b.trade_volume;
    r.originPrice = b.origin_price;
    r.tradePrice = b.trade_price;
    r.amount = b.amount;
    r.orderRef = dbutil::field(b.order_ref);
    r.orderSysId = dbutil::field(b.order_sys_id);
    r.orderSysId2 = dbutil::field(b.order_sys_id2);
    r.orderStatus = dbutil::field(b.order_status);
    r.errorId = b.error_id;
    r.errorMsg = dbutil::field(b.error_msg);
    return r;
}

LegOrderRowValues makeLegOrderRowValues(const StrategyBatchLegOrder& o) {
    LegOrderRowValues r;
    r.id = o.id;
    if (const FutureStrategyLeg* leg = o.leg) {
        r.userId = dbutil::field(leg->user_id);
        r.accountId = dbutil::field(leg->account_id);
        r.strategyId = leg->strategy_id;
        r.legId = leg->id;
        r.underlying = dbutil::field(leg->underlying);
        r.underlyingName = dbutil::field(leg->underlying_name);
        r.contract = dbutil::field(leg->contract);
        r.contractName = dbutil::field(leg->contract_name);
        r.legStatus = leg->status;
    }
    if (const StrategyBatchOrder* batch = o.pBatchOrder) {
        r.batchId = batch->id;
        r.triggerLineId = batch->triggerLine != nullptr ? batch->triggerLine->id : 0;
        if (batch->pStrategy != nullptr) {
            r.autotradeId = batch->pStrategy->autotrade_id;
            r.isRealTrade = batch->pStrategy->is_real_trade;
        }
    }
    r.type = o.type;
    r.direction = o.direction;
    r.action = o.action;
    r.price = o.price;
    r.timeCondition = o.priceMode;
    r.originVolume = o.origin_volume;
    r.tradeVolume = o.trade_volume;
    r.tradePrice = o.trade_price;
    r.memo = dbutil::field(o.memo);
    r.accumulateQuantity = o.accumulate_quantity;
    r.accumulateAmount = o.accumulate_amount;
    r.accumulateCommission = o.accumulate_commission;
    r.lastOpenTradePrice = o.last_open_trade_price;
    r.retryCount = o.retry_count;
    r.createdDate = o.created_date;
    r.orderRef = dbutil::field(o.order_ref);
    r.orderSysId = dbutil::field(o.order_sys_id);
    return r;
}

StrategyEventContext makeStrategyEventContext(const FutureStrategy* strategy, const FutureStrategyLeg* leg,
                                              const StrategyTriggerLine* triggerLine) {
    StrategyEventContext c;
    if (strategy != nullptr) {
        c.userId = dbutil::field(strategy->user_id);
        c.accountId = dbutil::field(strategy->account_id);
        c.strategyId = strategy->id;
        c.memo = dbutil::field(strategy->memo);
        c.eventTime = strategy->eventTime;
    }
    c.legId = leg != nullptr ? leg->id : 0;
    c.hasTriggerLine = triggerLine != nullptr;
    c.triggerLineId = triggerLine != nullptr ? triggerLine->id : 0;
    return c;
}

int deleteStrategyLeg(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t legId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM future_strategy_leg WHERE user_id = ? AND account_id = ? AND id = ?");
    st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "").bind(3, legId);
    return st.execOrThrow();
}

int countStrategyOrders(ProgramDatabase& pdb, const FutureStrategy& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(pdb, "SELECT COUNT(*) FROM future_strategy_ctp_order WHERE "
                                                   "user_id = ? AND account_id = ? AND strategy_id = ?");
    st.bind(1, dbutil::field(s.user_id)).bind(2, dbutil::field(s.account_id)).bind(3, s.id);
    if (!st.stepRowOrThrow()) return 0;
    return static_cast<int>(st.int64(0));
}

int deleteAccountStrategyOrderHistory(ProgramDatabase& pdb, const char* userId, const char* accountId) {
    static const char* const kDeletes[] = {
        "DELETE FROM future_strategy_ctp_trade WHERE user_id = ? AND account_id = ?",
        "DELETE FROM future_strategy_ctp_order WHERE user_id = ? AND account_id = ?",
        "DELETE FROM future_strategy_leg_order WHERE user_id = ? AND account_id = ?",
        "DELETE FROM future_strategy_batch_order WHERE user_id = ? AND account_id = ?",
    };
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    int deleted = 0;
    for (const char* sql : kDeletes) {
        auto st = CachedStatement::prepareOrThrow(pdb, sql);
        st.bind(1, userId ? userId : "").bind(2, accountId ? accountId : "");
        deleted += st.execOrThrow();
    }
    return deleted;
}

int replaceStrategyLegBody(ProgramDatabase& pdb, const FutureStrategyLeg& l) {
    CachedStatement st(pdb,
                       "INSERT OR REPLACE INTO future_strategy_leg (id, user_id, account_id, strategy_id, sequence, "
                       "underlying, underlying_name, contract, contract_name, multiplier, mintick, autotrade_id, "
                       "is_real_trade, status, direction, num, setting_config, memo, accumulate_quantity, "
                       "hold_average_cost_price, hold_offset_gain_loss, hold_accumulate_amount, "
                       "hold_accumulate_commission, hold_begin_time, average_cost_price, offset_gain_loss, "
                       "accumulate_amount, accumulate_commission, last_open_trade_price, trail_stop_gain_loss, "
                       "final_close_price, final_gain_loss, final_close_time, created_date, last_updated_date, "
                       "price_mode, is_trade_locked) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("replaceStrategyLeg")) return -1;
    st.bind(1, l.id).bind(2, dbutil::field(l.user_id)).bind(3, dbutil::field(l.account_id)).bind(4, l.strategy_id);
    st.bind(5, l.sequence).bind(6, dbutil::field(l.underlying)).bind(7, dbutil::toUtf8(dbutil::field(l.underlying_name)));
    st.bind(8, dbutil::field(l.contract)).bind(9, dbutil::toUtf8(dbutil::field(l.contract_name)));
    st.bind(10, l.multiplier).bind(11, l.mintick).bind(12, l.autotrade_id).bind(13, l.is_real_trade ? 1 : 0);
    st.bind(14, l.status).bind(15, l.direction).bind(16, l.num).bind(17, dbutil::field(l.setting_config));
    // The leg memo is held in UTF-8 (as the leg reader returns it): written unchanged.
    st.bind(18, dbutil::field(l.memo)).bind(19, l.accumulate_quantity);
    st.bind(20, l.hold_average_cost_price).bind(21, l.hold_offset_gain_loss).bind(22, l.hold_accumulate_amount);
    st.bind(23, l.hold_accumulate_commission).bind(24, l.hold_begin_time).bind(25, l.average_cost_price);
    st.bind(26, l.offset_gain_loss).bind(27, l.accumulate_amount).bind(28, l.accumulate_commission);
    st.bind(29, l.last_open_trade_price).bind(30, l.trail_stop_gain_loss).bind(31, l.final_close_price);
    st.bind(32, l.final_gain_loss).bind(33, l.final_close_time).bind(34, l.created_date);
    st.bind(35, dbutil::nowSeconds32()).bind(36, l.price_mode).bind(37, l.is_trade_locked);
    if (!st.execOrReport("replaceStrategyLeg")) return -1;
    return 0;
}

int replaceStrategyLeg(ProgramDatabase& pdb, const FutureStrategyLeg& leg) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return replaceStrategyLegBody(pdb, leg);
}

int insertStrategyBatchOrderBody(ProgramDatabase& pdb, const BatchOrderRowValues& r) {
    CachedStatement st(pdb,
                       "INSERT OR REPLACE INTO future_strategy_batch_order (id, user_id, account_id, strategy_id, "
                       "leg_id, trigerline_id, autotrade_id, batch_id, underlying, underlying_name, contract, "
                       "contract_name, is_real_trade, type, direction, comb_offset_flag, origin_volume, "
                       "trade_volume, origin_price, trade_price, amount, memo, accumulate_quantity, "
                       "accumulate_amount, accumulate_commission, last_open_trade_price, order_ref, order_sys_id, "
                       "order_sys_id2, order_status, error_id, error_msg, created_date) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("insertStrategyBatchOrder")) return -1;
    st.bind(1, r.id).bind(2, r.userId).bind(3, r.accountId).bind(4, r.strategyId).bind(5, r.legId);
    st.bind(6, r.triggerLineId).bind(7, r.autotradeId).bind(8, r.id).bind(9, r.underlying);
    st.bind(10, dbutil::toUtf8(r.underlyingName)).bind(11, r.contract).bind(12, dbutil::toUtf8(r.contractName));
    st.bind(13, r.isRealTrade ? 1 : 0).bind(14, r.type).bind(15, r.direction).bind(16, batchOffsetText(r.offset));
    st.bind(17, r.originVolume).bind(18, r.tradeVolume).bind(19, r.originPrice).bind(20, r.tradePrice);
    st.bind(21, r.amount).bind(22, dbutil::toUtf8(r.memo)).bind(23, r.accumulateQuantity);
    st.bind(24, r.accumulateAmount).bind(25, r.accumulateCommission).bind(26, r.lastOpenTradePrice);
    st.bind(27, r.orderRef).bind(28, r.orderSysId).bind(29, r.orderSysId2).bind(30, r.orderStatus);
    st.bind(31, r.errorId).bind(32, r.errorMsg).bind(33, r.createdDate);
    if (!st.execOrReport("insertStrategyBatchOrder")) return -1;
    return sqlite3_changes(pdb.db.handle());
}

int insertStrategyBatchOrder(ProgramDatabase& pdb, const StrategyBatchOrder* batch) {
    if (batch == nullptr) return -1;
    const BatchOrderRowValues row = makeBatchOrderRowValues(*batch);
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return insertStrategyBatchOrderBody(pdb, row);
}

int insertStrategyBatchLegOrderBody(ProgramDatabase& pdb, const LegOrderRowValues& r) {
    CachedStatement st(pdb,
                       "INSERT OR REPLACE INTO future_strategy_leg_order (id, user_id, account_id, strategy_id, "
                       "leg_id, batch_id, autotrade_id, trigerline_id, underlying, underlying_name, contract, "
                       "contract_name, is_real_trade, type, status, direction, action, price, time_condition, "
                       "origin_volume, trade_volume, trade_price, memo, accumulate_quantity, accumulate_amount, "
                       "accumulate_commission, last_open_trade_price, retry_count, created_date, last_updated_date, "
                       "order_ref, order_sys_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st.okOrReport("insertStrategyBatchLegOrder")) return -1;
    const int32_t now = dbutil::nowSeconds32();
    st.bind(1, r.id).bind(2, r.userId).bind(3, r.accountId).bind(4, r.strategyId).bind(5, r.legId);
    st.bind(6, r.batchId).bind(7, r.autotradeId).bind(8, r.triggerLineId).bind(9, r.underlying);
    st.bind(10, dbutil::toUtf8(r.underlyingName)).bind(11, r.contract).bind(12, dbutil::toUtf8(r.contractName));
    st.bind(13, r.isRealTrade ? 1 : 0).bind(14, r.type).bind(15, r.legStatus).bind(16, r.direction);
    st.bind(17, r.action).bind(18, r.price).bind(19, r.timeCondition).bind(20, r.originVolume);
    st.bind(21, r.tradeVolume).bind(22, r.tradePrice).bind(23, dbutil::toUtf8(r.memo));
    st.bind(24, r.accumulateQuantity).bind(25, r.accumulateAmount).bind(26, r.accumulateCommission);
    st.bind(27, r.lastOpenTradePrice).bind(28, r.retryCount).bind(29, r.createdDate != 0 ? r.createdDate : now);
    st.bind(30, now).bind(31, r.orderRef).bind(32, r.orderSysId);
    if (!st.execOrReport("insertStrategyBatchLegOrder")) return -1;
    return 0;
}

int insertStrategyBatchLegOrder(ProgramDatabase& pdb, const StrategyBatchLegOrder& legOrder) {
    const LegOrderRowValues row = makeLegOrderRowValues(legOrder);
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    return insertStrategyBatchLegOrderBody(pdb, row);
}

int updateLegOrderClaimResult(ProgramDatabase& pdb, int64_t legOrderId, int32_t tradedLots, double tradePrice,
                              int64_t nowSeconds, const char* accountId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, "UPDATE future_strategy_leg_order SET trade_volume = ?, trade_price = ?, "
                            "last_updated_date = ? WHERE id = ?");
    if (!st.okOrReport("updateLegOrderClaimResult", accountId)) return -1;
    st.bind(1, tradedLots).bind(2, tradePrice).bind(3, nowSeconds).bind(4, legOrderId);
    if (!st.execOrReport("updateLegOrderClaimResult", accountId)) return -1;
    return 0;
}

int insertStrategyCtpOrder(ProgramDatabase& pdb, const QKOrderData* o, const StrategyEventContext& c) {
    if (o == nullptr) return 0;
    const std::string orderRef = dbutil::field(o->OrderRef);
    // The reference must be a whole number (the program allocates numeric references).
    errno = 0;
    char* end = nullptr;
    std::strtoll(orderRef.c_str(), &end, 10);
    if (orderRef.empty() || *end != '\0' || errno == ERANGE) {
        reportDbError("insertStrategyCtpOrder", ("order reference is not a whole number: " + orderRef).c_str(),
                      c.accountId.c_str());
        return -1;
    }
    CachedStatement st(pdb,
                       "INSERT OR REPLACE INTO future_strategy_ctp_order (id, user_id, account_id, strategy_id, "
                       "strategy_leg_id, trigerline_id, broker_id, investor_id, contract, exchange, order_ref, "
                       "order_price_type, direction, comb_offset_flag, comb_edge_flag, price, volume_total_origin, "
                       "time_condition, volume_condition, client_id, trader_id, Install_id, order_submit_status, "
                       "notify_sequence, trading_day, settlement_id, order_sys_id, order_source, order_status, "
                       "volume_traded, volume_total, insert_date, insert_time, active_time, suspend_time, "
                       "update_time, cancel_time, active_trader_id, clearing_part_id, sequence_no, front_id, "
                       "session_id, user_product_info, status_msg, user_force_close, active_user_id, "
                       "broker_order_seq, relative_order_sys_id, zce_total_traded_volume, branch_id, "
                       "invest_unit_id, ctp_account_id, currency_id, ip_address, mac_address, created_date, "
                       "last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?)");
    if (!st.okOrReport("insertStrategyCtpOrder", c.accountId.c_str())) return -1;
    const std::string tradingDay = dbutil::field(o->TradingDay);
    st.bind(1, strategyOrderRowKey(c.accountId.c_str(), tradingDay.c_str(), orderRef.c_str()));
    st.bind(2, c.userId).bind(3, c.accountId).bind(4, c.strategyId).bind(5, c.legId);
    if (c.hasTriggerLine) st.bind(6, std::to_string(c.triggerLineId)); else st.bind(6, "");
    st.bind(7, dbutil::field(o->BrokerID)).bind(8, dbutil::field(o->InvestorID));
    st.bind(9, dbutil::field(o->InstrumentID)).bind(10, dbutil::field(o->ExchangeID)).bind(11, orderRef);
    st.bind(12, charCode(o->OrderPriceType)).bind(13, o->direction == 0 ? "BUY" : "SELL");
    st.bind(14, combOffsetText(o->CombOffsetFlag[0])).bind(15, dbutil::field(o->CombHedgeFlag));
    st.bind(16, o->LimitPrice).bind(17, o->VolumeTotalOriginal).bind(18, charCode(o->TimeCondition));
    st.bind(19, charCode(o->VolumeCondition)).bind(20, dbutil::field(o->ClientID)).bind(21, dbutil::field(o->TraderID));
    st.bind(22, o->InstallID).bind(23, charCode(o->OrderSubmitStatus)).bind(24, o->NotifySequence);
    st.bind(25, tradingDay).bind(26, o->SettlementID).bind(27, dbutil::field(o->OrderSysID));
    st.bind(28, charCode(o->OrderSource)).bind(29, o->status).bind(30, o->VolumeTraded).bind(31, o->VolumeTotal);
    st.bind(32, dbutil::field(o->InsertDate)).bind(33, dbutil::field(o->InsertTime));
    st.bind(34, dbutil::field(o->ActiveTime)).bind(35, dbutil::field(o->SuspendTime));
    st.bind(36, dbutil::field(o->UpdateTime)).bind(37, dbutil::field(o->CancelTime));
    st.bind(38, dbutil::field(o->ActiveTraderID)).bind(39, dbutil::field(o->ClearingPartID));
    st.bind(40, o->SequenceNo).bind(41, o->FrontID).bind(42, o->SessionID).bind(43, dbutil::field(o->UserProductInfo));
    st.bind(44, dbutil::toUtf8(dbutil::field(o->StatusMsg))).bind(45, o->UserForceClose);
    st.bind(46, dbutil::field(o->ActiveUserID)).bind(47, o->BrokerOrderSeq);
    st.bind(48, dbutil::field(o->RelativeOrderSysID)).bind(49, o->ZCETotalTradedVolume);
    st.bind(50, dbutil::field(o->BranchID)).bind(51, dbutil::field(o->InvestUnitID));
    st.bind(52, dbutil::field(o->AccountID)).bind(53, dbutil::field(o->CurrencyID));
    st.bind(54, dbutil::field(o->IPAddress)).bind(55, dbutil::field(o->MacAddress));
    st.bind(56, c.eventTime).bind(57, dbutil::nowSeconds32());
    if (!st.execOrReport("insertStrategyCtpOrder", c.accountId.c_str())) return -1;
    return 0;
}

int insertTrade(ProgramDatabase& pdb, const QKTradeData* t, const StrategyEventContext& c) {
    if (t == nullptr) return -1;
    CachedStatement st(pdb,
                       "INSERT OR REPLACE INTO future_strategy_ctp_trade (id, user_id, account_id, strategy_id, "
                       "strategy_leg_id, trigerline_id, broker_id, investor_id, contract, exchange, order_ref, "
                       "order_sys_id, trade_id, client_id, direction, offset_flag, hedge_flag, price, volume, "
                       "trade_date, trade_time, order_local_id, clearing_part_id, business_unit, sequence_no, "
                       "settlement_id, broker_order_seq, trade_source, invest_unit_id, memo, created_date, "
                       "last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) {
        TracePrint("insertTrade prepare error: %s\n", st.errorText());
        return -1;
    }
    const int64_t key = strategyTradeRowKey(c.accountId.c_str(), dbutil::field(t->TradingDay).c_str(),
                                            dbutil::field(t->ExchangeID).c_str(), dbutil::field(t->TradeID).c_str());
    st.bind(1, key).bind(2, c.userId).bind(3, c.accountId).bind(4, c.strategyId).bind(5, c.legId);
    st.bind(6, c.triggerLineId).bind(7, dbutil::field(t->BrokerID)).bind(8, dbutil::field(t->InvestorID));
    st.bind(9, dbutil::field(t->InstrumentID)).bind(10, dbutil::field(t->ExchangeID));
    st.bind(11, dbutil::field(t->OrderRef)).bind(12, dbutil::field(t->OrderSysID)).bind(13, dbutil::field(t->TradeID));
    st.bind(14, dbutil::field(t->ClientID)).bind(15, t->direction == 0 ? "BUY" : "SELL");
    st.bind(16, tradeOffsetText(t->offsetFlag)).bind(17, oneChar(t->HedgeFlag)).bind(18, t->Price);
    st.bind(19, t->Volume).bind(20, dbutil::field(t->TradeDate)).bind(21, dbutil::field(t->TradeTime));
    st.bind(22, dbutil::field(t->OrderLocalID)).bind(23, dbutil::field(t->ClearingPartID));
    st.bind(24, dbutil::field(t->BusinessUnit)).bind(25, t->SequenceNo).bind(26, t->SettlementID);
    st.bind(27, t->BrokerOrderSeq).bind(28, oneChar(t->TradeSource)).bind(29, dbutil::field(t->InvestUnitID));
    st.bind(30, dbutil::toUtf8(c.memo)).bind(31, c.eventTime).bind(32, dbutil::nowSeconds32());
    if (st.step() != SQLITE_DONE) {
        char message[512];
        std::snprintf(message, sizeof message, "%s (dbTradeId=%lld)", st.errorText(), static_cast<long long>(key));
        reportDbError("insertTrade", message, c.accountId.c_str());
        return -1;
    }
    return 0;
}
