// The paper CTP store, its schema and the row converters: bound values, file mirroring, deletes
// that reach the file with the copy, and records that come back as they were written.
#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/paper_tables.h"
#include "paperctp/paper_texts.h"
#include "paper_test_support.h"

using namespace paperCTP;
using namespace papertest;

namespace {

// Counts the rows of `table` on a connection of its own, so the result shows what has reached the
// disk file and not what the store holds. It gives -1 if the statement can't be prepared or yields
// no row, so a missing table (-1) can be told from an empty one (0).
int fileRowCount(const char* path, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open(path, &db);
  sqlite3_stmt* st = nullptr;
  int n = -1;
  // A table name can't be a bound parameter, so it is pasted into the text between quotes.
  if (sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM '") + table + "';").c_str(), -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  // The statement has to go before the connection: sqlite3_close refuses to close while a
  // statement is open. Finalizing null, as after a failed prepare, does nothing.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// A failed creation ends this helper at that table and marks the test failed, but the calling test
// runs on, since ASSERT_TRUE only returns from the function it stands in.
void createStoreTables(CPaperSqliteHandler& store) {
  for (const TableDef* t : paperTables()) ASSERT_TRUE(store.CreateTable(t->createSql, t->name)) << t->name;
}

TEST(PaperSchema, EveryColumnMatchesItsMemberAndTheCreateTextHasTheKey) {
  // Column counts in the order of paperTables(). A table that is added, moved or widened needs its
  // number changed at the same position.
  const int expected[] = {50, 31, 66, 36, 49, 35, 13, 14, 17, 6};
  // Fatal on purpose: the loop indexes `expected` by table position, so the sizes must agree
  // first.
  ASSERT_EQ(paperTables().size(), 10u);
  for (std::size_t i = 0; i < paperTables().size(); ++i) {
    const TableDef& t = *paperTables()[i];
    EXPECT_EQ(static_cast<int>(t.columns.size()), expected[i]) << t.name;
    for (const auto& c : t.columns) {
      std::string deduced;
      switch (c.kind) {
        case ColumnKind::Char: deduced = "VARCHAR(1)"; break;
        // A text column is declared twice as wide as its member: a size of 11 gives VARCHAR(22).
        case ColumnKind::Text: deduced = "VARCHAR(" + std::to_string(2 * c.size) + ")"; break;
        case ColumnKind::Int: deduced = "INTEGER"; break;
        case ColumnKind::Double: deduced = "DOUBLE"; break;
        // No type is deduced for this kind; the declared one stands.
        case ColumnKind::LongText: deduced = c.sqlType; break;
      }
      // Members whose width differs from the declared column width only document the column.
      if (c.kind != ColumnKind::Text) {
        EXPECT_EQ(deduced, c.sqlType) << t.name << "." << c.name;
      }
    }
  }
  EXPECT_EQ(paperTable(PaperTable::TradingAccount).selectAllSql, "SELECT * FROM 'CThostFtdcTradingAccountField';");
  // These six columns identify an order, so a REPLACE with the same six overwrites the stored row
  // instead of adding one. Only the key clause is searched for; the columns before it are covered
  // by the loop above.
  EXPECT_NE(paperTable(PaperTable::Order).createSql.find(
                "PRIMARY KEY(\"BrokerID\",\"InvestorID\",\"TradingDay\",\"FrontID\",\"SessionID\",\"OrderRef\"));"),
            std::string::npos);
  EXPECT_EQ(paperTable(PaperTable::CloseDetail).replacePrefix, "REPLACE INTO 'CloseDetail' VALUES (");
}

TEST(PaperStore, RowsAreMirroredToTheFileAndDeletesReachItWithTheNextCopy) {
  WorkingFolder folder;
  {
    CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
    ASSERT_TRUE(store.isOpen());
    createStoreTables(store);
    CThostFtdcTradingAccountField a{};
    std::strcpy(a.BrokerID, "9999");
    std::strcpy(a.AccountID, "O'Brien");  // a quote in a value is stored as it is
    a.Balance = 1234.5678901;
    const auto s = makeTradingAccountReplace(a);
    ASSERT_TRUE(store.Insert(s.sql, s.values));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(store.Select("SELECT * FROM 'CThostFtdcTradingAccountField' WHERE AccountID=?;", {"O'Brien"}, rows));
    ASSERT_EQ(rows.size(), 1u);
    CThostFtdcTradingAccountField back{};
    convertTradingAccountRow(back, rows[0]);
    EXPECT_STREQ(back.AccountID, "O'Brien");
    // Doubles are bound as texts with six decimals: 1234.5678901 is written as 1234.567890, and
    // the seventh decimal doesn't come back.
    EXPECT_DOUBLE_EQ(back.Balance, 1234.56789);
    EXPECT_EQ(fileRowCount("PaperCTP.db", "CThostFtdcTradingAccountField"), 0);  // not copied yet
    ASSERT_TRUE(store.syncToFile());
    EXPECT_EQ(fileRowCount("PaperCTP.db", "CThostFtdcTradingAccountField"), 1);
    ASSERT_TRUE(store.Delete("DELETE FROM 'CThostFtdcTradingAccountField';"));
    EXPECT_EQ(fileRowCount("PaperCTP.db", "CThostFtdcTradingAccountField"), 1);  // in the journal until then
    ASSERT_TRUE(store.syncToFile());
    EXPECT_EQ(fileRowCount("PaperCTP.db", "CThostFtdcTradingAccountField"), 0);
    // A second creation only reloads the file's rows.
    EXPECT_TRUE(store.CreateTable(paperTable(PaperTable::TradingAccount).createSql, "CThostFtdcTradingAccountField"));
    // `rows` still holds the record of the first Select, so the check below also shows that Select
    // empties its output.
    ASSERT_TRUE(store.Select("SELECT * FROM 'CThostFtdcTradingAccountField';", rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(store.Insert(""));
  }
}

// The store lives in an inner block so that its destructor runs while the output is still being
// captured; closing is tested along with opening.
TEST(PaperStore, OpeningAndClosingTheStorePrintNothingOnTheTerminal) {
  WorkingFolder folder;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
    ASSERT_TRUE(store.isOpen());
    createStoreTables(store);
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// The exception unwinds the block, which destroys `tx` before the handler is entered. The row
// found afterwards shows that leaving by an exception keeps the writes instead of rolling them
// back.
TEST(PaperStore, ATransactionHoldsTheStoreAndAlwaysCommits) {
  WorkingFolder folder;
  CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
  createStoreTables(store);
  try {
    auto tx = store.BeginTransaction();
    CloseDetail d{};
    std::strcpy(d.BrokerID, "9999");
    std::strcpy(d.OpenTradeID, "1");
    const auto s = makeCloseDetailReplace(d);
    // The insert is made by the thread that has the transaction open, so holding the store must
    // not shut out its own holder.
    ASSERT_TRUE(store.Insert(s.sql, s.values));
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  std::vector<SqlRow> rows;
  ASSERT_TRUE(store.Select("SELECT * FROM 'CloseDetail';", rows));
  EXPECT_EQ(rows.size(), 1u);
}

TEST(PaperRowConverters, ValuesComeBackAsStored) {
  WorkingFolder folder;
  CPaperSqliteHandler store("PaperCTP.db", paperTableNames());
  createStoreTables(store);
  CThostFtdcOrderField o{};
  std::strcpy(o.BrokerID, "9999");
  std::strcpy(o.InvestorID, "PAPER01");
  std::strcpy(o.OrderRef, "12");
  std::strcpy(o.StatusMsg, orderStatusText('5').c_str());
  o.Direction = 0;          // a zero character is stored as "0"
  o.LimitPrice = 0.0000001;  // below half a millionth: stored as 0
  o.VolumeTotal = -5;
  // Fills all but the last byte, which stays zero from the initializer: the longest text the
  // member can hold. The length check at the end shows that nothing is cut off.
  std::memset(o.InstrumentID, 'x', sizeof o.InstrumentID - 1);
  const auto s = makeOrderReplace(o);
  // One value per column, the same 66 as in the schema test's list.
  EXPECT_EQ(s.values.size(), 66u);
  ASSERT_TRUE(store.Insert(s.sql, s.values));
  std::vector<SqlRow> rows;
  ASSERT_TRUE(store.Select("SELECT * FROM 'CThostFtdcOrderField';", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["StatusMsg"], "已撤单");  // UTF-8 in the table
  CThostFtdcOrderField back{};
  convertOrderRow(back, rows[0]);
  EXPECT_EQ(back.Direction, '0');
  EXPECT_EQ(back.LimitPrice, 0.0);
  EXPECT_EQ(back.VolumeTotal, -5);
  EXPECT_STREQ(back.StatusMsg, orderStatusText('5').c_str());  // GBK again
  EXPECT_EQ(std::strlen(back.InstrumentID), sizeof back.InstrumentID - 1);

  // Conversion needs the columns it reads: a missing one throws out_of_range, and an empty text in
  // a number column throws invalid_argument instead of passing as 0.
  SqlRow missing = rows[0];
  missing.erase("OrderRef");
  CThostFtdcOrderField fail{};
  EXPECT_THROW(convertOrderRow(fail, missing), std::out_of_range);
  SqlRow notNumber = rows[0];
  notNumber["VolumeTotal"] = "";
  EXPECT_THROW(convertOrderRow(fail, notNumber), std::invalid_argument);
  EXPECT_EQ(formatStoredDouble(1234.5678901), "1234.567890");
  // Large values are written out in full, without an exponent.
  EXPECT_EQ(formatStoredDouble(1e20), "100000000000000000000.000000");
}

// A whole row written with its plain numbers bound as numbers is stored exactly as its REPLACE of
// texts stores it: each column's type and value, for whole and fractional doubles, signed zeros,
// the edges of exact whole doubles, huge ones and those that are no number, and the int range.
TEST(PaperStore, AWholeRowWrittenWithItsNumbersStoresWhatItsTextsStore) {
  WorkingFolder folder;
  // Each record goes to both stores, as texts to one and through writeRowTo to the other, and the
  // two tables are then compared.
  CPaperSqliteHandler texts("texts.db", paperTableNames()), numbers("numbers.db", paperTableNames());
  createStoreTables(texts);
  createStoreTables(numbers);
  // Up to here each whole number has a double of its own; 2^53 + 1 has none.
  const double exactEdge = 9007199254740992.0;  // 2^53
  // The position in this list becomes the account number and picks the int, and the checks on rows
  // 2 and 3 below rely on it, so new values belong at the end.
  const double doubles[] = {0.0,         -0.0,       3400.0,         -3400.0,           0.5,     -0.25,
                            0.0000001,   1e20,       exactEdge - 1,  -(exactEdge - 1),  exactEdge, DBL_MAX,
                            -DBL_MAX,    1.0 / 3.0,  std::nan(""),   HUGE_VAL,          -HUGE_VAL};
  const int ints[] = {0, -5, 7, INT32_MAX, INT32_MIN};
  int n = 0;
  for (const double d : doubles) {
    CThostFtdcTradingAccountField a{};
    std::strcpy(a.BrokerID, "9999");
    // The zero padding makes the text order the loop order: without it A10 would sort before A2.
    std::snprintf(a.AccountID, sizeof a.AccountID, "A%02d", n);
    a.Balance = d;
    // The negated value in a second column puts each double through both signs.
    a.Available = -d;
    a.SettlementID = ints[n % 5];
    // Odd rows carry a zero character, even rows a '1'.
    a.BizType = static_cast<char>(n % 2 ? 0 : '1');
    ++n;
    const auto row = makeTradingAccountReplace(a);
    ASSERT_TRUE(texts.Insert(row.sql, row.values));
    ASSERT_TRUE(writeRowTo(numbers, row));
  }
  CThostFtdcOrderField o{};
  std::strcpy(o.BrokerID, "9999");
  std::strcpy(o.OrderRef, "12");
  std::strcpy(o.StatusMsg, orderStatusText('3').c_str());
  o.LimitPrice = 3401;
  o.VolumeTotalOriginal = 2;
  const auto order = makeOrderReplace(o);
  ASSERT_TRUE(texts.Insert(order.sql, order.values));
  ASSERT_TRUE(writeRowTo(numbers, order));

  // Reads each column as type and literal, such as "real:3400.0". The type is part of the text
  // because an integer 3400 and a real 3400.0 would otherwise count as equal in SQL.
  const auto stored = [](CPaperSqliteHandler& store, const TableDef& table, const char* orderBy) {
    std::string sql = "SELECT ";
    for (const auto& c : table.columns)
      sql += std::string("typeof(\"") + c.name + "\") || ':' || quote(\"" + c.name + "\") AS \"" + c.name + "\", ";
    // Cuts the ", " left after the last column.
    sql.resize(sql.size() - 2);
    sql += " FROM '" + table.name + "' ORDER BY " + orderBy + ";";
    std::vector<SqlRow> rows;
    EXPECT_TRUE(store.Select(sql, rows));
    return rows;
  };
  const TableDef& accounts = paperTable(PaperTable::TradingAccount);
  const auto accountRows = stored(numbers, accounts, "AccountID");
  ASSERT_EQ(accountRows.size(), std::size(doubles));
  EXPECT_EQ(accountRows, stored(texts, accounts, "AccountID"));
  EXPECT_EQ(accountRows[2].at("Balance"), "real:3400.0");
  // Row 3 takes ints[3 % 5], which is INT32_MAX.
  EXPECT_EQ(accountRows[3].at("SettlementID"), "integer:" + std::to_string(INT32_MAX));
  const TableDef& orders = paperTable(PaperTable::Order);
  EXPECT_EQ(stored(numbers, orders, "OrderRef"), stored(texts, orders, "OrderRef"));
}

// A stored double reads as printf's "%f" gives it, digit for digit: halfway cases rounded to even,
// the largest double (CTP's "no price") in full, signed zeros, tiny and negative values, and the
// texts of infinities and NaNs.
TEST(PaperStoredDouble, TextIsTheFixedSixDecimalsOfPrintf) {
  // 0.0078125 and 0.0234375 are exact in binary and lie halfway between two sixth decimals: the
  // first goes down to 0.007812, the second up to 0.023438, both to the even digit.
  const double cases[] = {0.0, -0.0, 0.0078125, 0.0234375, -0.0078125, 2.5e-7, 4.9999995e-7, 1e-7, 0.1, 1.0 / 3,
                          3499.9999995, 3500.0000005, 12345678.123456789, -98765.4321, 1e15 + 0.3, 9007199254740993.0,
                          DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, HUGE_VAL, -HUGE_VAL, NAN, -NAN,
                          1.0, 3400.0, -3400.0, 9007199254740991.0, -9007199254740991.0, 9007199254740992.0,
                          -9007199254740992.0, 4503599627370497.0};
  for (const double v : cases) {
    // DBL_MAX takes 309 digits before the point, so with sign, point, six decimals and terminator
    // the longest text needs 318 bytes.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", v);
    EXPECT_EQ(formatStoredDouble(v), expected) << expected;
  }
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Odd rounds keep the raw bits, which may be any double, infinities and NaNs included. Even
    // rounds take a whole number below 2^53 and divide it by 2^0 to 2^59, which gives values of
    // ordinary size with a fraction.
    if (i % 2 == 0) v = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 60));  // prices, lots
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", v);
    ASSERT_EQ(formatStoredDouble(v), expected) << expected;
  }
  for (int i = 0; i < 5000; ++i) {  // whole numbers of every size up to 2^53 and a little past it
    // The shifted random number is below 2^54, so the difference runs from -2^53 to just under
    // 2^53 and converts exactly; the division by up to 2^53 then spreads the sizes.
    const double v = std::ldexp(static_cast<double>(static_cast<int64_t>(random() >> 10) - (1LL << 53)), -(i % 54));
    // Every third value is multiplied by 4 and so can reach past 2^53. Small negatives truncate to
    // -0.0, which has to print as "-0.000000".
    const double whole = std::trunc(v) * (i % 3 == 0 ? 4 : 1);
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", whole);
    ASSERT_EQ(formatStoredDouble(whole), expected) << expected;
  }
}

}  // namespace
