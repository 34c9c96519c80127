#pragma once
// The daily settlement statement of one paper CTP account, in the layout of a broker's
// mark-to-market statement: header, account summary, the day's trades, the day's closed lots, the
// open position details and the positions summed per instrument. The text is GBK, each line ending
// with CR LF, formatted from a built-in template of 91 printf formats (GBK as well).
//
// Sections read the store through bound parameters only. Every row a section counts is listed and
// summed: a row whose instrument or product is not in the reference tables shows what the row itself
// tells (its exchange, the product id or the contract's letters for the product, no turnover or
// average price without a multiplier). A table section with no rows prints nothing at all.
//
// Options held are valued at their settlement price (price x lots x multiplier): per lot in the
// details, per side in the positions, and in the summary's long and short market values, from which
// the market-value equity is the client equity plus the long and less the short options' value.

#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_sqlite_handler.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// Converts every stored row into a record; false with error set at the first unreadable row, since
// a settlement that went on without it would lose it or misstate the totals.
template <class Record, class Convert>
bool convertStoredRows(const std::vector<SqlRow>& rows, Convert convert, std::vector<Record>& out, std::string& error) {
  out.clear();
  out.reserve(rows.size());
  for (const auto& row : rows) {
    Record r{};
    try {
      convert(r, row);
    } catch (const std::exception& e) {
      error = std::string("unreadable stored row: ") + e.what();
      return false;
    }
    out.push_back(r);
  }
  return true;
}

// The 91 template values by key, each without its leading underscore. Built once per process.
class StatementTemplate {
 public:
  static constexpr int kKeyCount = 91;
  // The GBK key=value text the values are read from ("key=_value" lines separated by LF).
  static const std::string& builtInText();
  // The value of a key; empty for an unknown key.
  const std::string& operator[](std::string_view key) const;
  int size() const { return static_cast<int>(values_.size()); }

 private:
  friend const StatementTemplate& loadStatementTemplate();
  std::map<std::string, std::string, std::less<>> values_;
};

// Reads the built-in template on the first call of the process; later calls return the same values.
const StatementTemplate& loadStatementTemplate();

// The reference tables the sections look instruments and products up in.
struct StatementReference {
  InstrumentMap instruments;
  std::map<std::string, CThostFtdcProductField, std::less<>> products;
  // A copy of the paper CTP's tables as they are now.
  static StatementReference current();
  // The instrument or product of an id; null when the table does not hold it.
  const CThostFtdcInstrumentField* instrument(std::string_view instrumentId) const;
  const CThostFtdcProductField* product(std::string_view productId) const;
};

// One statement being written: whose it is, where it reads from, and the text so far.
struct StatementContext {
  CPaperSqliteHandler& store;
  const StatementTemplate& tpl;
  const StatementReference& reference;
  std::string brokerId;
  std::string investorId;  // the account's AccountID
  std::string tradingDay;  // T, yyyymmdd
  RunningMode mode = REALTIME_MODE;
  std::string writtenAt;   // wall-clock time of writing, "%Y-%m-%d %H:%M:%S"
  std::string text;        // the statement (GBK, CRLF lines)
  std::string error;       // why a section failed
};

// Each section appends its lines; false (with ctx.error) when its query fails.
bool writeStatementHeader(StatementContext& ctx);
bool writeAccountSummary(StatementContext& ctx, const CThostFtdcTradingAccountField& account);
bool writeTradeRecords(StatementContext& ctx);
bool writeClosedPositions(StatementContext& ctx);
bool writePositionDetails(StatementContext& ctx);
bool writePositionSummary(StatementContext& ctx);

// The six sections in their order.
bool buildSettlementStatement(StatementContext& ctx, const CThostFtdcTradingAccountField& account);

}  // namespace paperCTP
