#pragma once
// Conversions between the paper CTP's records and the rows of its tables. A row converter fills a
// record (callers start from a zeroed one) from one row of a "SELECT *" on the record's table; a
// statement maker gives the record's REPLACE statement with one value text per column, bound by the
// store.
//
// Row converters throw std::out_of_range("invalid map<K, T> key") for a missing column and the
// number parse's std::invalid_argument / std::out_of_range for a numeric column that holds no
// number; rows this system wrote never fail. Statement makers do not fail.

#include <string>

#include "paperctp/paper_records.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/paper_tables.h"

namespace paperCTP {

struct ReplaceStatement {
  std::string sql;
  SqlParams values;
  const TableDef* table = nullptr;  // the table of the row
};

// Writes the statement's row through the store's WriteRow (its plain numbers bound as numbers), or as
// a plain Insert for a statement of no table.
bool writeRowTo(CPaperSqliteHandler& store, const ReplaceStatement& s);

void convertTradingAccountRow(CThostFtdcTradingAccountField& out, const SqlRow& row);
void convertInvestorPositionRow(CThostFtdcInvestorPositionField& out, const SqlRow& row);
void convertPositionDetailRow(CThostFtdcInvestorPositionDetailField& out, const SqlRow& row);
void convertTradeRow(LocalTradeField& out, const SqlRow& row);
void convertOrderRow(CThostFtdcOrderField& out, const SqlRow& row);
void convertInstrumentRow(CThostFtdcInstrumentField& out, const SqlRow& row);
void convertMarginRateRow(CThostFtdcInstrumentMarginRateField& out, const SqlRow& row);
void convertCommissionRateRow(CThostFtdcInstrumentCommissionRateField& out, const SqlRow& row);
void convertCloseDetailRow(CloseDetail& out, const SqlRow& row);

ReplaceStatement makeTradingAccountReplace(const CThostFtdcTradingAccountField& in);
ReplaceStatement makeInvestorPositionReplace(const CThostFtdcInvestorPositionField& in);
ReplaceStatement makePositionDetailReplace(const CThostFtdcInvestorPositionDetailField& in);
ReplaceStatement makeTradeReplace(const LocalTradeField& in);
ReplaceStatement makeOrderReplace(const CThostFtdcOrderField& in);
ReplaceStatement makeInstrumentReplace(const CThostFtdcInstrumentField& in);
ReplaceStatement makeCloseDetailReplace(const CloseDetail& in);
ReplaceStatement makeSettlementDataReplace(const SettlementData& in);

// The value text of a double as stored: fixed notation with six decimals ("%f").
std::string formatStoredDouble(double value);

}  // namespace paperCTP
