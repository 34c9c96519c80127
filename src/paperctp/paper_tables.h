#pragma once
// The schema of the paper CTP's store: ten tables, eight of them one column per member of a CTP
// record (same names, declared order), plus the close details and the settlement statements. Each
// table carries its create, select-all and replace statement texts, built once.

#include <cstddef>
#include <string>
#include <vector>

namespace paperCTP {

enum class ColumnKind : unsigned char { Char, Text, Int, Double, LongText };

struct ColumnDef {
  const char* name;
  const char* sqlType;  // VARCHAR(1), VARCHAR(2k) for a k-byte text, INTEGER, DOUBLE or TEXT
  ColumnKind kind;
  std::size_t offset;   // of the member in its record (unused for LongText)
  std::size_t size;     // bytes of the member
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<std::string> key;
  std::string createSql;     // CREATE TABLE 'name'('col' TYPE NOT NULL, ..., PRIMARY KEY("a","b"));
  std::string selectAllSql;  // SELECT * FROM 'name';
  std::string replacePrefix; // REPLACE INTO 'name' VALUES (
  std::string replaceSql;    // the prefix, one ? per column, ");"
};

enum class PaperTable : int {
  InvestorPosition = 0,
  InvestorPositionDetail,
  Order,
  Trade,
  TradingAccount,
  Instrument,
  InstrumentMarginRate,
  InstrumentCommissionRate,
  CloseDetail,
  SettlementData,
};
inline constexpr int kPaperTableCount = 10;

const TableDef& paperTable(PaperTable table);
// The ten runtime tables in their order.
const std::vector<const TableDef*>& paperTables();
std::vector<std::string> paperTableNames();

}  // namespace paperCTP
