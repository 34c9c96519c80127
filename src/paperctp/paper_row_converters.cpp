/*
 * Moves records to and from table rows by walking a table's column list, so one pair of loops
 * serves the fixed-layout records. The typed functions at the end pair a record with its TableDef
 * and pass it on as a void pointer, so the compiler cannot notice a record used with the wrong
 * table. Reading finds values by column name, while writing emits them by column position for the
 * statement's placeholders. Settlement data has std::string members and is therefore listed by
 * hand.
 */
#include "paperctp/paper_row_converters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "paperctp/paper_texts.h"

namespace paperCTP {

namespace {

// Columns whose text is Chinese: UTF-8 in the table, GBK in the record.
bool isUtf8Column(const TableDef& table, const ColumnDef& column) {
  return (table.name == "CThostFtdcInstrumentField" && std::strcmp(column.name, "InstrumentName") == 0) ||
         (table.name == "CThostFtdcOrderField" && std::strcmp(column.name, "StatusMsg") == 0);
}

// Members are filled one column at a time, so a throw leaves the earlier ones already overwritten.
// Row entries that the table does not list are ignored.
void fillRecord(const TableDef& table, void* record, const SqlRow& row) {
  auto* base = static_cast<char*>(record);
  for (const auto& column : table.columns) {
    auto it = row.find(column.name);
    if (it == row.end()) throw std::out_of_range("invalid map<K, T> key");
    const std::string& value = it->second;
    char* member = base + column.offset;
    switch (column.kind) {
      case ColumnKind::Text: {
        const std::string text = isUtf8Column(table, column) ? utf8ToGbkOrSame(value) : value;
        // The limit counts bytes after the conversion to GBK and keeps one for the terminator: a
        // char[9] date takes at most 8 bytes, and longer text is cut.
        const std::size_t n = std::min(text.size(), column.size - 1);
        std::memset(member, 0, column.size);
        std::memcpy(member, text.data(), n);
        break;
      }
      case ColumnKind::Char:
        *member = value.empty() ? '0' : value[0];
        break;
      case ColumnKind::Int: {
        // The store returns NULL as "", on which stoi throws.
        const int v = std::stoi(value);
        // The member is only a byte offset into the record, so memcpy avoids any assumption about
        // alignment or type.
        std::memcpy(member, &v, sizeof v);
        break;
      }
      case ColumnKind::Double: {
        const double v = std::stod(value);
        std::memcpy(member, &v, sizeof v);
        break;
      }
      case ColumnKind::LongText:
        break;
    }
  }
}

// Pushes exactly one value per column, in column order. The store binds by position, and treats
// the values as a typed row only when their count equals the column count.
ReplaceStatement makeStatement(const TableDef& table, const void* record) {
  const auto* base = static_cast<const char*>(record);
  ReplaceStatement s;
  s.sql = table.replaceSql;
  s.table = &table;
  s.values.reserve(table.columns.size());
  for (const auto& column : table.columns) {
    const char* member = base + column.offset;
    switch (column.kind) {
      case ColumnKind::Text: {
        // strnlen stops at the member's size, so an array filled to its last byte without a
        // terminator is not read past its end.
        const std::string text(member, strnlen(member, column.size));
        s.values.push_back(isUtf8Column(table, column) ? gbkToUtf8OrSame(text) : text);
        break;
      }
      case ColumnKind::Char:
        // A zero char is stored as "0", so it reads back as the character '0', not as zero.
        s.values.push_back(*member ? std::string(1, *member) : std::string("0"));
        break;
      case ColumnKind::Int: {
        int v;
        std::memcpy(&v, member, sizeof v);
        s.values.push_back(std::to_string(v));
        break;
      }
      case ColumnKind::Double: {
        double v;
        std::memcpy(&v, member, sizeof v);
        s.values.push_back(formatStoredDouble(v));
        break;
      }
      case ColumnKind::LongText:
        // The empty value holds the column's place; without it the later values would bind to the
        // wrong placeholders.
        s.values.emplace_back();
        break;
    }
  }
  return s;
}

}  // namespace

bool writeRowTo(CPaperSqliteHandler& store, const ReplaceStatement& s) {
  return s.table ? store.WriteRow(*s.table, s.values) : store.Insert(s.sql, s.values);
}

std::string formatStoredDouble(double value) {
  // The longest finite double needs 317 characters: a sign, 309 digits, the point and six
  // decimals.
  char buffer[400];
  // A whole number below 2^53 (most prices, lots and zeros) is its integer's digits and six zeros.
  constexpr double kExactWhole = 9007199254740992.0;
  // NaN and infinities fail the first comparison, so the cast to long long below only sees values
  // it holds exactly.
  if (std::fabs(value) < kExactWhole && value == std::trunc(value)) {
    char* end = buffer;
    // The sign is written apart from the digits so that -0.0 gives "-0.000000", as "%f" does; -3.0
    // gives "-3.000000".
    if (std::signbit(value)) *end++ = '-';
    end = std::to_chars(end, buffer + 32, static_cast<long long>(std::fabs(value))).ptr;
    std::string text(buffer, end);
    text += ".000000";
    return text;
  }
  // Fixed notation with six decimals, exact and rounded half to even as "%f" rounds, without the
  // format parser; the texts of infinities and NaNs stay printf's own.
  if (std::isfinite(value)) {
    // Anything finer than six decimals is lost here: 0.0000004 is stored as "0.000000".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec == std::errc()) return std::string(buffer, end);
  }
  const int n = std::snprintf(buffer, sizeof buffer, "%f", value);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void convertTradingAccountRow(CThostFtdcTradingAccountField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::TradingAccount), &out, row);
}
void convertInvestorPositionRow(CThostFtdcInvestorPositionField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::InvestorPosition), &out, row);
}
void convertPositionDetailRow(CThostFtdcInvestorPositionDetailField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::InvestorPositionDetail), &out, row);
}
// The record's address loses its type here, so the Trade table's offsets must count from the start
// of LocalTradeField, inherited members included.
void convertTradeRow(LocalTradeField& out, const SqlRow& row) { fillRecord(paperTable(PaperTable::Trade), &out, row); }
void convertOrderRow(CThostFtdcOrderField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::Order), &out, row);
}
void convertInstrumentRow(CThostFtdcInstrumentField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::Instrument), &out, row);
}
void convertMarginRateRow(CThostFtdcInstrumentMarginRateField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::InstrumentMarginRate), &out, row);
}
void convertCommissionRateRow(CThostFtdcInstrumentCommissionRateField& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::InstrumentCommissionRate), &out, row);
}
void convertCloseDetailRow(CloseDetail& out, const SqlRow& row) {
  fillRecord(paperTable(PaperTable::CloseDetail), &out, row);
}

ReplaceStatement makeTradingAccountReplace(const CThostFtdcTradingAccountField& in) {
  return makeStatement(paperTable(PaperTable::TradingAccount), &in);
}
ReplaceStatement makeInvestorPositionReplace(const CThostFtdcInvestorPositionField& in) {
  return makeStatement(paperTable(PaperTable::InvestorPosition), &in);
}
ReplaceStatement makePositionDetailReplace(const CThostFtdcInvestorPositionDetailField& in) {
  return makeStatement(paperTable(PaperTable::InvestorPositionDetail), &in);
}
ReplaceStatement makeTradeReplace(const LocalTradeField& in) { return makeStatement(paperTable(PaperTable::Trade), &in); }
ReplaceStatement makeOrderReplace(const CThostFtdcOrderField& in) {
  return makeStatement(paperTable(PaperTable::Order), &in);
}
ReplaceStatement makeInstrumentReplace(const CThostFtdcInstrumentField& in) {
  return makeStatement(paperTable(PaperTable::Instrument), &in);
}
ReplaceStatement makeCloseDetailReplace(const CloseDetail& in) {
  return makeStatement(paperTable(PaperTable::CloseDetail), &in);
}

// The table pointer stays null, so writeRowTo sends this through Insert and each value is bound as
// text.
ReplaceStatement makeSettlementDataReplace(const SettlementData& in) {
  ReplaceStatement s;
  s.sql = paperTable(PaperTable::SettlementData).replaceSql;
  // This order must match the placeholders of the table's replaceSql, since nothing checks it by
  // name.
  s.values = {in.BrokerID, in.InvestorID, in.SettlementContent, in.TradingDay, in.ConfirmDay, in.ConfirmTime};
  return s;
}

}  // namespace paperCTP
