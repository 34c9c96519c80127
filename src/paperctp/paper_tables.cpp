#include "paperctp/paper_tables.h"

#include <type_traits>

#include "paperctp/paper_records.h"

namespace paperCTP {

namespace {

// Describes one member of record R (which may inherit it from C): its kind follows the member's type.
template <class R, class C, class M>
ColumnDef memberColumn(const char* name, const char* sqlType, M C::*member) {
  static_assert(std::is_base_of_v<C, R>);
  static const R probe{};
  const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                                reinterpret_cast<const char*>(&probe));
  ColumnKind kind;
  if constexpr (std::is_array_v<M>) {
    static_assert(std::is_same_v<std::remove_extent_t<M>, char>);
    kind = ColumnKind::Text;
  } else if constexpr (std::is_same_v<M, char>) {
    kind = ColumnKind::Char;
  } else if constexpr (std::is_same_v<M, int>) {
    kind = ColumnKind::Int;
  } else {
    static_assert(std::is_same_v<M, double>, "a stored member is a text, a character, an int or a double");
    kind = ColumnKind::Double;
  }
  return ColumnDef{name, sqlType, kind, offset, sizeof(M)};
}

#define KS_PAPER_COL(Record, Member, SqlType) memberColumn<Record>(#Member, SqlType, &Record::Member)

TableDef finish(const char* name, std::vector<ColumnDef> columns, std::vector<std::string> key) {
  TableDef t;
  t.name = name;
  t.columns = std::move(columns);
  t.key = std::move(key);
  t.createSql = "CREATE TABLE '" + t.name + "'(";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (i) t.createSql += ", ";
    t.createSql += "'" + std::string(t.columns[i].name) + "' " + t.columns[i].sqlType + " NOT NULL";
  }
  t.createSql += ", PRIMARY KEY(";
  for (std::size_t i = 0; i < t.key.size(); ++i) {
    if (i) t.createSql += ",";
    t.createSql += "\"" + t.key[i] + "\"";
  }
  t.createSql += "));";
  t.selectAllSql = "SELECT * FROM '" + t.name + "';";
  t.replacePrefix = "REPLACE INTO '" + t.name + "' VALUES (";
  t.replaceSql = t.replacePrefix;
  for (std::size_t i = 0; i < t.columns.size(); ++i) t.replaceSql += i ? ",?" : "?";
  t.replaceSql += ");";
  return t;
}

TableDef make_CThostFtdcInvestorPositionField() {
  return finish("CThostFtdcInvestorPositionField",
                {
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PosiDirection, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, HedgeFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PositionDate, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, YdPosition, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, Position, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, LongFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, ShortFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, LongFrozenAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, ShortFrozenAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, OpenVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CloseVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, OpenAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CloseAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PositionCost, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PreMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, UseMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, FrozenMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, FrozenCash, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, FrozenCommission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CashIn, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, Commission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CloseProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PositionProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PreSettlementPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, SettlementPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, TradingDay, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, SettlementID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, OpenCost, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, ExchangeMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CombPosition, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CombLongFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CombShortFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CloseProfitByDate, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, CloseProfitByTrade, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, TodayPosition, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, MarginRateByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, MarginRateByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, StrikeFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, StrikeFrozenAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, AbandonFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, YdStrikeFrozen, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, PositionCostOffset, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, TasPosition, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, TasPositionCost, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionField, InstrumentID, "VARCHAR(162)"),
                },
                {"BrokerID", "InvestorID", "HedgeFlag", "PositionDate", "InstrumentID", "PosiDirection"});
}

TableDef make_CThostFtdcInvestorPositionDetailField() {
  return finish("CThostFtdcInvestorPositionDetailField",
                {
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, HedgeFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, Direction, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, OpenDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, TradeID, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, Volume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, OpenPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, TradingDay, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, SettlementID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, TradeType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, reserve2, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, CloseProfitByDate, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, CloseProfitByTrade, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, PositionProfitByDate, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, PositionProfitByTrade, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, Margin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, ExchMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, MarginRateByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, MarginRateByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, LastSettlementPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, SettlementPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, CloseVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, CloseAmount, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, TimeFirstVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, SpecPosiType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, InstrumentID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcInvestorPositionDetailField, CombInstrumentID, "VARCHAR(162)"),
                },
                {"BrokerID", "InvestorID", "HedgeFlag", "OpenDate", "TradeID", "InstrumentID", "Direction", "TradeType"});
}

TableDef make_CThostFtdcOrderField() {
  return finish("CThostFtdcOrderField",
                {
                    KS_PAPER_COL(CThostFtdcOrderField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcOrderField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcOrderField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderRef, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcOrderField, UserID, "VARCHAR(32)"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderPriceType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, Direction, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, CombOffsetFlag, "VARCHAR(10)"),
                    KS_PAPER_COL(CThostFtdcOrderField, CombHedgeFlag, "VARCHAR(10)"),
                    KS_PAPER_COL(CThostFtdcOrderField, LimitPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcOrderField, VolumeTotalOriginal, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, TimeCondition, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, GTDDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, VolumeCondition, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, MinVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, ContingentCondition, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, StopPrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcOrderField, ForceCloseReason, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, IsAutoSuspend, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, BusinessUnit, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, RequestID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderLocalID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ParticipantID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ClientID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcOrderField, reserve2, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcOrderField, TraderID, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, InstallID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderSubmitStatus, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, NotifySequence, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, TradingDay, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, SettlementID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderSysID, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderSource, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderStatus, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, OrderType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcOrderField, VolumeTraded, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, VolumeTotal, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, InsertDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, InsertTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ActiveTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, SuspendTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, UpdateTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, CancelTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ActiveTraderID, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ClearingPartID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcOrderField, SequenceNo, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, FrontID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, SessionID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, UserProductInfo, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcOrderField, StatusMsg, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcOrderField, UserForceClose, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, ActiveUserID, "VARCHAR(32)"),
                    KS_PAPER_COL(CThostFtdcOrderField, BrokerOrderSeq, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, RelativeOrderSysID, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ZCETotalTradedVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, IsSwapOrder, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcOrderField, BranchID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcOrderField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(CThostFtdcOrderField, AccountID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcOrderField, CurrencyID, "VARCHAR(8)"),
                    KS_PAPER_COL(CThostFtdcOrderField, reserve3, "VARCHAR(32)"),
                    KS_PAPER_COL(CThostFtdcOrderField, MacAddress, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcOrderField, InstrumentID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcOrderField, ExchangeInstID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcOrderField, IPAddress, "VARCHAR(66)"),
                },
                {"BrokerID", "InvestorID", "TradingDay", "FrontID", "SessionID", "OrderRef"});
}

TableDef make_CThostFtdcTradeField() {
  return finish("CThostFtdcTradeField",
                {
                    KS_PAPER_COL(LocalTradeField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(LocalTradeField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(LocalTradeField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(LocalTradeField, OrderRef, "VARCHAR(26)"),
                    KS_PAPER_COL(LocalTradeField, UserID, "VARCHAR(32)"),
                    KS_PAPER_COL(LocalTradeField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(LocalTradeField, TradeID, "VARCHAR(42)"),
                    KS_PAPER_COL(LocalTradeField, Direction, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, OrderSysID, "VARCHAR(42)"),
                    KS_PAPER_COL(LocalTradeField, ParticipantID, "VARCHAR(22)"),
                    KS_PAPER_COL(LocalTradeField, ClientID, "VARCHAR(22)"),
                    KS_PAPER_COL(LocalTradeField, TradingRole, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, reserve2, "VARCHAR(62)"),
                    KS_PAPER_COL(LocalTradeField, OffsetFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, HedgeFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, Price, "DOUBLE"),
                    KS_PAPER_COL(LocalTradeField, Volume, "INTEGER"),
                    KS_PAPER_COL(LocalTradeField, TradeDate, "VARCHAR(18)"),
                    KS_PAPER_COL(LocalTradeField, TradeTime, "VARCHAR(18)"),
                    KS_PAPER_COL(LocalTradeField, TradeType, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, PriceSource, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, TraderID, "VARCHAR(42)"),
                    KS_PAPER_COL(LocalTradeField, OrderLocalID, "VARCHAR(26)"),
                    KS_PAPER_COL(LocalTradeField, ClearingPartID, "VARCHAR(22)"),
                    KS_PAPER_COL(LocalTradeField, BusinessUnit, "VARCHAR(42)"),
                    KS_PAPER_COL(LocalTradeField, SequenceNo, "INTEGER"),
                    KS_PAPER_COL(LocalTradeField, TradingDay, "VARCHAR(18)"),
                    KS_PAPER_COL(LocalTradeField, SettlementID, "INTEGER"),
                    KS_PAPER_COL(LocalTradeField, BrokerOrderSeq, "INTEGER"),
                    KS_PAPER_COL(LocalTradeField, TradeSource, "VARCHAR(1)"),
                    KS_PAPER_COL(LocalTradeField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(LocalTradeField, InstrumentID, "VARCHAR(162)"),
                    KS_PAPER_COL(LocalTradeField, ExchangeInstID, "VARCHAR(162)"),
                    KS_PAPER_COL(LocalTradeField, Commission, "DOUBLE"),
                    KS_PAPER_COL(LocalTradeField, CloseProfit, "DOUBLE"),
                    KS_PAPER_COL(LocalTradeField, CashIn, "DOUBLE"),
                },
                {"BrokerID", "InvestorID", "TradingDay", "ExchangeID", "TradeID", "TradeType"});
}

TableDef make_CThostFtdcTradingAccountField() {
  return finish("CThostFtdcTradingAccountField",
                {
                    KS_PAPER_COL(CThostFtdcTradingAccountField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, AccountID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreMortgage, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreCredit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreDeposit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreBalance, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, InterestBase, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Interest, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Deposit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Withdraw, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FrozenMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FrozenCash, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FrozenCommission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, CurrMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, CashIn, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Commission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, CloseProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PositionProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Balance, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Available, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, WithdrawQuota, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Reserve, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, TradingDay, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SettlementID, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Credit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, Mortgage, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, ExchangeMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, DeliveryMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, ExchangeDeliveryMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, ReserveBalance, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, CurrencyID, "VARCHAR(8)"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreFundMortgageIn, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, PreFundMortgageOut, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FundMortgageIn, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FundMortgageOut, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FundMortgageAvailable, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, MortgageableFund, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductFrozenMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductCommission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductFrozenCommission, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductPositionProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductCloseProfit, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductPositionProfitByAlg, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, SpecProductExchangeMargin, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, BizType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, FrozenSwap, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcTradingAccountField, RemainSwap, "DOUBLE"),
                },
                {"BrokerID", "AccountID"});
}

TableDef make_CThostFtdcInstrumentField() {
  return finish("CThostFtdcInstrumentField",
                {
                    KS_PAPER_COL(CThostFtdcInstrumentField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, InstrumentName, "VARCHAR(42)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, reserve2, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, reserve3, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ProductClass, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, DeliveryYear, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, DeliveryMonth, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, MaxMarketOrderVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, MinMarketOrderVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, MaxLimitOrderVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, MinLimitOrderVolume, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, VolumeMultiple, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, PriceTick, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, CreateDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, OpenDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ExpireDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, StartDelivDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, EndDelivDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, InstLifePhase, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, IsTrading, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, PositionType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, PositionDateType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, LongMarginRatio, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ShortMarginRatio, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, MaxMarginSideAlgorithm, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, reserve4, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, StrikePrice, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, OptionsType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, UnderlyingMultiple, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, CombinationType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, InstrumentID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ExchangeInstID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, ProductID, "VARCHAR(162)"),
                    KS_PAPER_COL(CThostFtdcInstrumentField, UnderlyingInstrID, "VARCHAR(162)"),
                },
                {"InstrumentID"});
}

TableDef make_CThostFtdcInstrumentMarginRateField() {
  return finish("CThostFtdcInstrumentMarginRateField",
                {
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, InvestorRange, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, HedgeFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, LongMarginRatioByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, LongMarginRatioByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, ShortMarginRatioByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, ShortMarginRatioByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, IsRelative, "INTEGER"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(CThostFtdcInstrumentMarginRateField, InstrumentID, "VARCHAR(162)"),
                },
                {"BrokerID", "InvestorID", "InstrumentID"});
}

TableDef make_CThostFtdcInstrumentCommissionRateField() {
  return finish("CThostFtdcInstrumentCommissionRateField",
                {
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, reserve1, "VARCHAR(62)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, InvestorRange, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, OpenRatioByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, OpenRatioByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, CloseRatioByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, CloseRatioByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, CloseTodayRatioByMoney, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, CloseTodayRatioByVolume, "DOUBLE"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, BizType, "VARCHAR(1)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, InvestUnitID, "VARCHAR(34)"),
                    KS_PAPER_COL(CThostFtdcInstrumentCommissionRateField, InstrumentID, "VARCHAR(162)"),
                },
                {"BrokerID", "InvestorID", "InstrumentID"});
}

TableDef make_CloseDetail() {
  return finish("CloseDetail",
                {
                    KS_PAPER_COL(CloseDetail, BrokerID, "VARCHAR(22)"),
                    KS_PAPER_COL(CloseDetail, InvestorID, "VARCHAR(26)"),
                    KS_PAPER_COL(CloseDetail, ExchangeID, "VARCHAR(18)"),
                    KS_PAPER_COL(CloseDetail, InstrumentID, "VARCHAR(162)"),
                    KS_PAPER_COL(CloseDetail, OpenDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CloseDetail, OpenPrice, "DOUBLE"),
                    KS_PAPER_COL(CloseDetail, OpenTradeID, "VARCHAR(42)"),
                    KS_PAPER_COL(CloseDetail, CloseDate, "VARCHAR(18)"),
                    KS_PAPER_COL(CloseDetail, CloseTime, "VARCHAR(18)"),
                    KS_PAPER_COL(CloseDetail, ClosePrice, "DOUBLE"),
                    KS_PAPER_COL(CloseDetail, CloseTradeID, "VARCHAR(42)"),
                    KS_PAPER_COL(CloseDetail, CloseVolume, "INTEGER"),
                    KS_PAPER_COL(CloseDetail, Direction, "VARCHAR(1)"),
                    KS_PAPER_COL(CloseDetail, PreSettlementPrice, "DOUBLE"),
                    KS_PAPER_COL(CloseDetail, CloseProfit, "DOUBLE"),
                    KS_PAPER_COL(CloseDetail, CloseFlag, "VARCHAR(1)"),
                    KS_PAPER_COL(CloseDetail, CashIn, "DOUBLE"),
                },
                {"BrokerID", "InvestorID", "ExchangeID", "OpenDate", "OpenTradeID", "CloseDate", "CloseTradeID"});
}

TableDef make_SettlementData() {
  auto text = [](const char* name, const char* type) {
    return ColumnDef{name, type, ColumnKind::LongText, 0, 0};
  };
  return finish("SettlementData",
                {text("BrokerID", "VARCHAR(22)"), text("InvestorID", "VARCHAR(26)"),
                 text("SettlementContent", "TEXT"), text("TradingDay", "VARCHAR(18)"),
                 text("ConfirmDay", "VARCHAR(18)"), text("ConfirmTime", "VARCHAR(18)")},
                {"BrokerID", "InvestorID", "TradingDay"});
}

struct Schema {
  TableDef tables[kPaperTableCount] = {
      make_CThostFtdcInvestorPositionField(),         make_CThostFtdcInvestorPositionDetailField(),
      make_CThostFtdcOrderField(),                    make_CThostFtdcTradeField(),
      make_CThostFtdcTradingAccountField(),           make_CThostFtdcInstrumentField(),
      make_CThostFtdcInstrumentMarginRateField(),     make_CThostFtdcInstrumentCommissionRateField(),
      make_CloseDetail(),                             make_SettlementData(),
  };
  std::vector<const TableDef*> list;
  Schema() {
    for (const auto& t : tables) list.push_back(&t);
  }
};

const Schema& schema() {
  static const Schema s;
  return s;
}

}  // namespace

const TableDef& paperTable(PaperTable table) { return schema().tables[static_cast<int>(table)]; }

const std::vector<const TableDef*>& paperTables() { return schema().list; }

std::vector<std::string> paperTableNames() {
  std::vector<std::string> names;
  for (const auto* t : paperTables()) names.push_back(t->name);
  return names;
}

}  // namespace paperCTP
