// The front end's contract and product tables assembled from pushes: capacity, replacement with its
// CSV dump, accounts waiting for their kind's table, commission rates per account, product lists.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "proxy_test_support.h"
#include "transport/proxy/contract_tables.h"

namespace {

using namespace proxy_test;

ContractListRecord contractRecord(int32_t kind, const char* code, bool first, bool last) {
  ContractListRecord r;
  std::memset(&r, 0, sizeof r);
  r.exchangeType = kind;
  r.isFirst = first;
  r.isLast = last;
  ContractListFields f{};
  std::snprintf(f.contract, sizeof f.contract, "%s", code);
  std::snprintf(f.product, sizeof f.product, "rb");
  std::snprintf(f.exchange, sizeof f.exchange, "SHFE");
  f.multiplier = 10;
  f.minTick = 1;
  f.longMarginRatio = 0.1;
  f.shortMarginRatio = 0.12;
  f.commission[1] = 3.0;
  std::memcpy(r.contract, &f, sizeof f);
  return r;
}

void sendList(ContractTables& t, int32_t kind, const std::vector<std::string>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i)
    t.onContractListRecord(contractRecord(kind, codes[i].c_str(), i == 0, i + 1 == codes.size()));
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Tables : ::testing::Test {
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("ks_ctables_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    tables.setDumpFolder(dir.string());
    tillerbay::resetFrontendContractTables();
  }
  void TearDown() override {
    tillerbay::resetFrontendContractTables();
    std::filesystem::remove_all(dir);
  }
  QueuePoster ui;
  std::vector<std::string> snapshotRequests;
  ContractTables tables{[this](const std::string& a) { snapshotRequests.push_back(a); }};
  std::filesystem::path dir;
};

TEST_F(Tables, AFullTableDropsTheRestAndAWholeListReplacesTheOld) {
  tables.setCapacityForTest(0, 3);
  sendList(tables, 0, {"a1", "a2", "a3", "a4"});
  auto first = tillerbay::frontendContractTable(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 3u);  // the fourth was dropped
  EXPECT_EQ(first->find("a4"), nullptr);

  auto placeholder = contractRecord(0, "p1", false, false);
  ContractListFields f;
  std::memcpy(&f, placeholder.contract, sizeof f);
  f.isPlaceholder = 1;
  f.longMarginRatio = DBL_MAX;
  std::memcpy(placeholder.contract, &f, sizeof f);
  tables.onContractListRecord(contractRecord(0, "b1", true, false));
  tables.onContractListRecord(placeholder);
  auto huge = contractRecord(0, "b2", false, true);
  std::memcpy(&f, huge.contract, sizeof f);
  f.longMarginRatio = DBL_MAX;
  std::memcpy(huge.contract, &f, sizeof f);
  tables.onContractListRecord(huge);

  auto second = tillerbay::frontendContractTable(0);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->find("a1"), nullptr);
  ASSERT_NE(second->find("p1"), nullptr);  // a placeholder stays in the table
  EXPECT_DOUBLE_EQ(second->find("b1")->openRatioByVolume, 3.0);
  EXPECT_EQ(first->size(), 3u);  // the replaced table lives on while held
  const std::string csv = readFile(dir / "instrument_list_0.csv");
  EXPECT_EQ(csv,
            "contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
            "shortMarginRatio\n"
            "b1,rb,,0,0.0000,0,10.00,SHFE,1,0.1,0.12\n"
            "b2,rb,,0,0.0000,0,10.00,SHFE,1,0,0.12\n");
}

TEST_F(Tables, AccountsWaitForTheirKindsTableAndReachTheHandlerOnce) {
  tables.onAccountLoggedIn("A1", 3);
  tables.onAccountLoggedIn("A2", 3);
  tables.onAccountLoggedIn("A2", 3);
  EXPECT_EQ(snapshotRequests, std::vector<std::string>{"A1"});  // one request for the kind
  EXPECT_TRUE(tables.isAccountAwaitingContracts("A2"));
  tables.onAccountLoggedIn("X", 9);  // out of range: ignored
  EXPECT_FALSE(tables.isAccountAwaitingContracts("X"));

  sendList(tables, 3, {"10000001"});
  EXPECT_TRUE(tables.contractReady(3));
  EXPECT_TRUE(tables.isAccountAwaitingContracts("A1"));  // pending: no handler yet
  std::vector<std::vector<std::string>> released;
  tables.setPostLoginHandler([&](const ContractTables::AccountList& a) { released.push_back(a); });
  ui.drain();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0], (std::vector<std::string>{"A1", "A2"}));
  EXPECT_FALSE(tables.isAccountAwaitingContracts("A1"));

  tables.onAccountLoggedIn("A3", 3);  // the table is there: released at once
  ui.drain();
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[1], std::vector<std::string>{"A3"});
  EXPECT_EQ(snapshotRequests.size(), 1u);
}

TEST_F(Tables, CommissionRatesStayWithTheirAccount) {
  sendList(tables, 0, {"rb2510"});
  CommissionRateRecord r{};
  r.exchangeType = 0;
  std::snprintf(r.accountId, sizeof r.accountId, "A1");
  std::snprintf(r.contract, sizeof r.contract, "rb2510");
  r.rates[1] = 9.0;
  tables.onCommissionRates(r);
  std::snprintf(r.accountId, sizeof r.accountId, "A2");
  r.rates[1] = 5.0;
  tables.onCommissionRates(r);
  EXPECT_DOUBLE_EQ(tables.commissionRates("A1", "rb2510")->rates[1], 9.0);
  EXPECT_DOUBLE_EQ(tables.commissionRates("A2", "rb2510")->rates[1], 5.0);
  // The shared table of the kind keeps its own rates.
  EXPECT_DOUBLE_EQ(tillerbay::frontendContractTable(0)->find("rb2510")->openRatioByVolume, 3.0);
  tables.dropAccount("A1");
  EXPECT_FALSE(tables.commissionRates("A1", "rb2510"));
  EXPECT_TRUE(tables.commissionRates("A2", "rb2510"));
}

TEST_F(Tables, ProductNamesAndProducts) {
  auto name = [](const char* key, const char* code, bool first, bool last) {
    ProductNameRecord r{};
    std::snprintf(r.key, sizeof r.key, "%s", key);
    std::snprintf(r.code, sizeof r.code, "%s", code);
    std::snprintf(r.name, sizeof r.name, "name-%s", code);
    r.first = first;
    r.last = last;
    return r;
  };
  tables.onProductNames(name("A1", "rb", true, false));
  tables.onProductNames(name("A1", "", false, false));
  tables.onProductNames(name("A1", "hc", false, true));
  auto list = tables.findProductNames("A1");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_STREQ((*list)[1].name, "name-hc");
  tables.removeProductNames("A1");
  EXPECT_FALSE(tables.findProductNames("A1"));
  EXPECT_EQ(list->size(), 2u);  // a holder keeps its list

  auto product = [](int32_t kind, const char* id, bool first, bool last) {
    ProductRecord r{};
    r.exchangeType = kind;
    std::snprintf(r.productId, sizeof r.productId, "%s", id);
    r.first = first;
    r.last = last;
    return r;
  };
  tables.onProducts(product(1, "rb", true, false));
  tables.onProducts(product(1, "hc", false, true));
  auto held = tables.getProductsByExchange(1);
  ASSERT_EQ(held.size(), 2u);
  tables.onProducts(product(1, "cu", true, true));  // a new complete list replaces the old
  auto now = tables.getProductsByExchange(1);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_STREQ(now[0]->productId, "cu");
  EXPECT_STREQ(held[1]->productId, "hc");
  EXPECT_TRUE(tables.getProductsByExchange(8).empty());
}

}  // namespace
