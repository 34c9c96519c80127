// Picker queries over the front end's contract tables and the proxy's product list: option products
// folded from their listings, series grouped per underlying and marker, stock-option underlyings and
// plain contract lists without options.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/contract_pickers.h"
#include "shared/records/contract_trade_info.h"
#include "contract/frontend_contract_tables.h"
#include "platform/os/debug_output.h"

namespace {

using tillerbay::ContractTable;

// One row of a test table. The defaults make a short row a filled, unnamed record that is not an
// option; cp is 1 for a call, -1 for a put and 0 for anything else.
struct Rec {
  const char* code;
  int kind;
  const char* product;
  const char* exchange;
  const char* underlying = "";
  int cp = 0;
  int month = 0;
  int expire = 0;
  const char* marker = "";
  const char* name = "";
  bool placeholder = false;
};

// Builds a contract table from rows: each code acquires its record, which is then filled in place.
// The bounded snprintf calls cut a text that is too long instead of overrunning the field.
std::shared_ptr<ContractTable> tableOf(std::initializer_list<Rec> recs) {
  auto t = std::make_shared<ContractTable>(64);
  for (const Rec& r : recs) {
    ContractTradeInfo* i = t->acquire(r.code);
    std::snprintf(i->contract, sizeof i->contract, "%s", r.code);
    i->kind = r.kind;
    std::snprintf(i->product, sizeof i->product, "%s", r.product);
    std::snprintf(i->exchange, sizeof i->exchange, "%s", r.exchange);
    std::snprintf(i->underlying, sizeof i->underlying, "%s", r.underlying);
    std::snprintf(i->optionSeries, sizeof i->optionSeries, "%s", r.marker);
    std::snprintf(i->name, sizeof i->name, "%s", r.name);
    i->callOrPut = r.cp;
    // Option status follows from cp, not from kind, so an option row that leaves cp out would be
    // entered as a plain contract.
    i->isOption = r.cp != 0;
    i->deliveryMonth = r.month;
    i->expireDate = r.expire;
    i->isPlaceholder = r.placeholder;
  }
  return t;
}

ProductEntry product(const char* code, const char* exchange) {
  ProductEntry e;
  std::snprintf(e.productCode, sizeof e.productCode, "%s", code);
  std::snprintf(e.exchangeId, sizeof e.exchangeId, "%s", exchange);
  return e;
}

class PickersTest : public ::testing::Test {
 protected:
  // The tables, the pickers' state and the product provider outlive a test, so they are all reset
  // here to keep one test's rows out of the next.
  void TearDown() override {
    tillerbay::resetFrontendContractTables();
    resetContractPickers();
    setProductListProvider(nullptr);
  }
};

// Keeps the list's order, so comparing the result checks the sorting as well as the members.
std::vector<std::string> codes(const std::vector<ProductEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.productCode);
  return out;
}

TEST_F(PickersTest, OptionProductsFoldTheirListingsAndSeriesGroupByUnderlyingAndMarker) {
  tillerbay::replaceFrontendContractTable(
      0, tableOf({
             {"m2409", 2, "m", "DCE", "", 0, 0, 0, "", "豆粕2409"},
             {"m2409-C-3000", 3, "m_o", "DCE", "m2409", 1, 202409, 1720000000},
             {"m2409-P-3000", 3, "m_o", "DCE", "m2409", -1, 202409, 1720000000},
             {"m", 2, "m", "DCE"},  // the plain product already named "m"
             {"SR409C5000", 3, "SRC", "CZCE", "SR409", 1, 202409, 1721000000},
             {"SR409P5000", 3, "SRP", "CZCE", "SR409", -1, 202409, 1721000000},
             {"sr409C5000", 3, "srC", "CZCE", "SR409", 1, 202409, 1721000000},  // case differs: no fold
             {"IO2406-C-3500", 3, "IO", "CFFEX", "IF2406", 1, 202406, 1718000000},
             {"IO2406A-C-3500", 3, "IO", "CFFEX", "IF2406", 1, 202406, 1718500000, "A"},
             {"IO2406-P-3400", 3, "IO", "CFFEX", "IF2406", -1, 202406, 1719000000},  // same series, other expiry
             {"XX", 3, "ph", "DCE", "m2409", 1, 202409, 1, "", "", true},            // placeholder
         }));
  // The plain product "m" and the option product "m_o" come back as a single "m". The placeholder
  // row's product "ph" adds no entry.
  EXPECT_EQ(codes(queryTradableProductsByExchange(0, "DCE")), (std::vector<std::string>{"m"}));
  // SRC and SRP, the call and put listings, fold into one SR, while srC keeps its full code.
  EXPECT_EQ(codes(queryTradableProductsByExchange(0, "CZCE")), (std::vector<std::string>{"SR", "srC"}));

  const auto m = queryContractsByProduct(0, "m_o");
  // The call and the put share underlying m2409 and an empty marker, so two option rows make one
  // series.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_STREQ(m[0]->contract, "m2409");
  EXPECT_STREQ(m[0]->contractName, "豆粕2409") << "named after the underlying's own record";
  EXPECT_EQ(m[0]->contractType, 2u);

  // The capture has to exist before the IO query, because the check line looked for below is
  // printed while it runs.
  platform::os::DebugCapture capture;
  resetContractPickers();
  const auto io = queryContractsByProduct(0, "IO");
  // The unmarked IF2406 rows expire at 1718000000 and 1719000000 yet form one series, and the
  // mismatch is only reported in the debug output; the row marked A forms the second.
  ASSERT_EQ(io.size(), 2u) << "two markers, two series; the differing expiry stays one series";
  EXPECT_STREQ(io[0]->contractMonth, "IF2406");
  EXPECT_STREQ(io[1]->contractMonth, "IF2406A");
  EXPECT_STREQ(io[1]->contractName, "IF2406A") << "no names anywhere: the code and the marker";
  EXPECT_NE(capture.joined().find("[SERIES-CHECK]"), std::string::npos);
  EXPECT_TRUE(queryContractsByProduct(0, "nosuch").empty());
  // A kind without a table gives an empty list, just as an unknown product does.
  EXPECT_TRUE(queryContractsByProduct(9, "IO").empty());
}

TEST_F(PickersTest, ExchangesProductsAndPlainContracts) {
  tillerbay::replaceFrontendContractTable(
      0, tableOf({
             {"rb2410", 2, "rb", "SHFE"},
             {"rb2501", 2, "rb", "SHFE"},
             {"cu2407", 2, "cu", "SHFE"},
             {"cu2407C70000", 3, "cu_o", "SHFE", "cu2407", 1, 202407},
             {"ag2412", 2, "ag", "SHFE", "", 0, 0, 0, "", "", true},  // placeholder
             {"i2409", 2, "i", "DCE"},
         }));
  // The provider offers more than the table can back: ag has only a placeholder record and zz has
  // none, so both must drop out of the product list.
  setProductListProvider([](int kind) {
    if (kind != 0) return std::vector<ProductEntry>{};
    return std::vector<ProductEntry>{product("rb", "SHFE"), product("cu", "SHFE"), product("ag", "SHFE"),
                                     product("i", "DCE"), product("zz", "SHFE")};
  });
  const auto exchanges = queryExchangeNamesByKind(0);
  // Five offered products lie on two exchanges, and each exchange is listed once.
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(exchanges[0].first, "SHFE");
  EXPECT_EQ(exchanges[0].second, "SHFE") << "no exchange name: the id";
  // The provider names rb before cu, so this order shows that the result is sorted by code.
  EXPECT_EQ(codes(queryProductByExchange(0, "SHFE")), (std::vector<std::string>{"cu", "rb"}));
  EXPECT_TRUE(queryProductByExchange(0, nullptr).empty());

  const auto list = queryContractByExchangeFromMemory(0, "SHFE");
  std::vector<std::string> got;
  for (const auto& c : list) got.push_back(c->contract);
  // The option cu2407C70000 and the placeholder ag2412 are both left out of the exchange's three
  // remaining contracts.
  EXPECT_EQ(got, (std::vector<std::string>{"cu2407", "rb2410", "rb2501"})) << "never an option, sorted";
  EXPECT_EQ(queryContractByProductFromMemory(0, "rb").size(), 2u);
  EXPECT_TRUE(queryContractByExchangeFromMemory(8, "SHFE").empty());
  EXPECT_TRUE(queryContractByExchangeFromMemory(1, "SHFE").empty()) << "no table for the kind";
}

TEST_F(PickersTest, StockOptionUnderlyingsAndTheirEtfSeries) {
  // The two rows with cp 0 are the underlyings themselves; the three options all belong to 510050,
  // which leaves 510300 without any.
  tillerbay::replaceFrontendContractTable(
      3, tableOf({
             {"510050", 0, "510050", "SSE"},
             {"510300", 0, "510300", "SSE"},
             {"10007001", 1, "510050", "SSE", "510050", 1, 202407},
             {"10007002", 1, "510050", "SSE", "510050", -1, 202406},
             {"10007003", 1, "510050", "SSE", "510050", -1, 202407},
         }));
  setProductListProvider([](int kind) {
    if (kind != 3) return std::vector<ProductEntry>{};
    return std::vector<ProductEntry>{product("510300", "SSE"), product("510050", "SSE")};
  });
  EXPECT_EQ(codes(queryProductByExchange(3, "SSE")), (std::vector<std::string>{"510050"}))
      << "only option underlyings list on a stock-option exchange";
  EXPECT_EQ(codes(querySoptUnderlyingProductsAllExchanges(3)), (std::vector<std::string>{"510050"}));
  const auto series = queryContractsByProduct(3, "510050");
  // Three options in two delivery months give two series. The table holds a 202407 row first, so
  // the expected order shows sorting by month.
  ASSERT_EQ(series.size(), 2u);
  EXPECT_STREQ(series[0]->contractMonth, "202406");
  EXPECT_STREQ(series[1]->contractMonth, "202407");
  // The stock code is the underlying's code with a suffix for its exchange, here ".ss" for SSE.
  EXPECT_STREQ(series[0]->stockCode, "510050.ss");
  EXPECT_EQ(codes(queryTradableProductsByExchange(3, "SSE")), (std::vector<std::string>{"510050"}));
  EXPECT_TRUE(queryContractsByProduct(3, "510300").empty()) << "no options on it";

  std::vector<int32_t> months;
  collectDeliveryMonths(3, "510050", months);
  // 202407 occurs on two options but is reported once. The order here is the reverse of the series
  // list's above.
  EXPECT_EQ(months, (std::vector<int32_t>{202407, 202406}));
  std::vector<std::unique_ptr<ZRContract>> puts;
  // Month and side must both match: 10007001 is a call and 10007002 expires in 202406, which
  // leaves 10007003.
  collectOptionsOfMonth(3, "510050", 202407, -1, puts);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_STREQ(puts[0]->contract, "10007003");
  std::vector<std::unique_ptr<ZRContract>> calls;
  // The side is the second argument here but the fourth in collectOptionsOfMonth. The null default
  // marker accepts any marker, and 10007001 is the only call.
  collectOptionsOfSeries(3, 1, "510050", nullptr, calls);
  EXPECT_EQ(calls.size(), 1u);
}

// A series is its underlying's code followed by its marker: the options of that underlying and
// marker on the asked side, filled ones only; without a marker in the code, the default marker.
TEST_F(PickersTest, ASeriesTakesTheFilledOptionsOfItsUnderlyingMarkerAndSide) {
  // The underlyings m24, m2409 and m24090 are prefixes of one another, so a match on the beginning
  // of the code alone would mix their options. The m2409-C-3100 placeholder and the plain m2409
  // must not appear in any chain.
  tillerbay::replaceFrontendContractTable(
      2, tableOf({
             {"m2409-C-3000", 3, "m_o", "DCE", "m2409", 1},
             {"m2409-P-3000", 3, "m_o", "DCE", "m2409", -1},
             {"m2409A-C-3000", 3, "m_o", "DCE", "m2409", 1, 0, 0, "A"},
             {"m24-C-3000", 3, "m_o", "DCE", "m24", 1},
             {"m24090-C-3000", 3, "m_o", "DCE", "m24090", 1},
             {"m2409-C-3100", 3, "m_o", "DCE", "m2409", 1, 0, 0, "", "", true},
             {"m2409", 2, "m", "DCE"},
         }));
  // The default marker has three meanings: null accepts any marker, an empty text accepts only
  // unmarked options, and a text such as "A" asks for that marker. It counts only when the series
  // code carries no marker of its own: "m2409A" finds the A option although its default is empty.
  struct Case {
    const char* series;
    int side;
    const char* defaultMarker;
    std::vector<std::string> want;
  } cases[] = {
      {"m2409", 1, "", {"m2409-C-3000"}},
      {"m2409", -1, "", {"m2409-P-3000"}},
      {"m2409", 1, nullptr, {"m2409-C-3000", "m2409A-C-3000"}},  // no default: any marker
      {"m2409", 1, "A", {"m2409A-C-3000"}},
      {"m2409A", 1, "", {"m2409A-C-3000"}},
      {"m2409B", 1, "", {}},
      {"m24", 1, "", {"m24-C-3000"}},
      {"m240", 1, "", {}},
      {"", 1, nullptr, {}},
  };
  for (const Case& c : cases) {
    // Each case collects into a fresh vector, so the comparison sees this call's options alone, in
    // the order they were delivered.
    std::vector<std::unique_ptr<ZRContract>> chain;
    collectOptionsOfSeries(2, c.side, c.series, c.defaultMarker, chain);
    std::vector<std::string> got;
    for (const auto& o : chain) got.push_back(o->contract);
    EXPECT_EQ(got, c.want) << c.series << " side " << c.side << " marker " << (c.defaultMarker ? c.defaultMarker : "null");
  }
}

}  // namespace
