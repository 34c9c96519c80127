#include "strategy/exchange_product_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_worker_services.h"
#include "backend/transport_hooks.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/code_page.h"
#include "core/fixed_string.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

struct ListsTest : ::testing::Test {
  void SetUp() override {
    installStreamPublisher([this](const StreamEvent& e) { events.push_back(e); });
  }
  void TearDown() override { installStreamPublisher(nullptr); }
  std::unique_ptr<CTPAccount> account(int kind) {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, "A77");
    a->exchange_type = kind;
    return a;
  }
  template <class Row>
  std::vector<Row> rowsOf(const StreamEvent& e) {
    std::vector<Row> rows(static_cast<std::size_t>(e.recordCount));
    std::memcpy(rows.data(), e.payload, rows.size() * sizeof(Row));
    return rows;
  }
  std::vector<StreamEvent> events;
};

TEST_F(ListsTest, ExchangesFromBrokerOrBuiltInListOfTheKind) {
  struct Case {
    int kind;
    std::vector<std::pair<std::string, std::string>> broker;
    std::vector<std::string> ids;
  } cases[] = {
      {0, {}, {"SHFE", "DCE", "CZCE", "CFFEX", "INE", "GFEX"}},
      {4, {{"DCE", "dalian"}, {"SHFE", "shanghai"}}, {"DCE", "SHFE"}},
      {3, {}, {"SSE", "SZSE"}},
      {7, {}, {""}},
  };
  for (const Case& c : cases) {
    events.clear();
    auto a = account(c.kind);
    publishExchangeList(*a, c.broker);
    ASSERT_EQ(events.size(), 1u) << c.kind;
    const StreamEvent& e = events[0];
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.code, 240);
    EXPECT_STREQ(e.key, "A77");
    EXPECT_EQ(e.payloadLength, e.recordCount * 128);
    const auto rows = rowsOf<ExchangeListRow>(e);
    ASSERT_EQ(rows.size(), c.ids.size()) << c.kind;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_STREQ(rows[i].accountId, "A77");
      EXPECT_EQ(rows[i].exchangeId, c.ids[i]) << c.kind;
      EXPECT_EQ(rows[i].first, i == 0 ? 1 : 0);
      EXPECT_EQ(rows[i].last, i + 1 == rows.size() ? 1 : 0);
    }
    const char* lastName = c.kind == 0 ? "广期所" : c.kind == 4 ? "shanghai" : c.kind == 3 ? "深交所" : "";
    EXPECT_STREQ(acpToUtf8(rows.back().exchangeName), lastName) << c.kind;
  }
}

TEST_F(ListsTest, FuturesProductsGoOutInFramesOf42) {
  auto a = account(2);
  publishProductList(*a);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].recordCount, 42);
  EXPECT_EQ(events[1].recordCount, 42);
  EXPECT_EQ(events[2].recordCount, 7);
  std::vector<ProductListRow> all;
  for (const StreamEvent& e : events) {
    EXPECT_EQ(e.code, 250);
    EXPECT_EQ(e.payloadLength, e.recordCount * 192);
    for (const ProductListRow& r : rowsOf<ProductListRow>(e)) all.push_back(r);
  }
  ASSERT_EQ(all.size(), 91u);
  EXPECT_EQ(all.front().first, 1);
  EXPECT_EQ(all.back().last, 1);
  int czce = 0, dce = 0, shfe = 0, cffex = 0, ine = 0, gfex = 0;
  for (const ProductListRow& r : all) {
    const std::string ex = r.exchangeId;
    czce += ex == "CZCE";
    dce += ex == "DCE";
    shfe += ex == "SHFE";
    cffex += ex == "CFFEX";
    ine += ex == "INE";
    gfex += ex == "GFEX";
    EXPECT_EQ(r.exchangeType, 2);
  }
  EXPECT_EQ(czce, 27);
  EXPECT_EQ(dce, 23);
  EXPECT_EQ(shfe, 20);
  EXPECT_EQ(cffex, 11);
  EXPECT_EQ(ine, 5);
  EXPECT_EQ(gfex, 5);
  // ag: silver on SHFE, a night session past midnight; T: a bond with no night session.
  const ProductListRow& ag = all[2];
  EXPECT_STREQ(ag.productId, "ag");
  EXPECT_STREQ(acpToUtf8(ag.productName), "白银");
  EXPECT_STREQ(acpToUtf8(ag.exchangeName), "上期所");
  EXPECT_EQ(ag.multiplier, 15);
  EXPECT_EQ(ag.tick, 1);
  EXPECT_DOUBLE_EQ(ag.marginRatio, 0.12);
  EXPECT_EQ(ag.dayOpen, 900);
  EXPECT_EQ(ag.nightOpen, 2100);
  EXPECT_EQ(ag.nightClose, 230);
  const auto t = std::find_if(all.begin(), all.end(), [](const ProductListRow& r) { return std::strcmp(r.productId, "T") == 0; });
  ASSERT_NE(t, all.end());
  EXPECT_EQ(t->dayClose, 1515);
  EXPECT_EQ(t->nightOpen, -1);
  EXPECT_EQ(t->nightClose, -1);
}

TEST_F(ListsTest, StockOptionProductsAreTheNineEtfsWithSixDigitCodes) {
  auto a = account(3);
  publishProductList(*a);
  ASSERT_EQ(events.size(), 1u);
  const auto rows = rowsOf<ProductListRow>(events[0]);
  ASSERT_EQ(rows.size(), 9u);
  for (const ProductListRow& r : rows) {
    EXPECT_EQ(std::strlen(r.productId), 6u) << r.productId;
    EXPECT_EQ(r.multiplier, 10000);
    EXPECT_DOUBLE_EQ(r.tick, 0.001);
    EXPECT_EQ(r.dayOpen, 930);
    EXPECT_EQ(r.nightOpen, 0);
  }
  EXPECT_STREQ(rows[0].productId, "159901");
  EXPECT_STREQ(rows[0].exchangeId, "SZSE");
  EXPECT_STREQ(rows[4].productId, "510050");
  EXPECT_STREQ(rows[4].exchangeId, "SSE");
  EXPECT_STREQ(acpToUtf8(rows[4].exchangeName), "上交所");
  EXPECT_STREQ(acpToUtf8(rows[8].productName), "科创50ETF易方达");
}

TEST_F(ListsTest, OtherKindsSendNoProductsAndNothingGoesOutWithoutAPublisher) {
  auto a = account(7);
  publishProductList(*a);
  EXPECT_TRUE(events.empty());
  installStreamPublisher(nullptr);
  auto f = account(0);
  publishExchangeList(*f, {});
  publishProductList(*f);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(exchangeListRows(nullptr, {}).empty());
}

TEST(LoginContractLists, TheLoginNamesAFreshlyLoadedTable) {
  const AccountWorkerServices saved = accountWorkerServices();
  installLoginContractLists();
  const AccountWorkerServices services = accountWorkerServices();
  ASSERT_TRUE(services.publishExchangeList && services.publishProductList && services.prepareContractTable);
  FIX_STRING_OBJECT_POOL_MAP table(8);
  ContractTradeInfo* rb = table.findOrAcquire("rb2505");
  copyFixedText(rb->contract, "rb2505");
  copyFixedText(rb->product, "rb");
  copyFixedText(rb->exchange, "SHFE");
  rb->kind = 2;
  services.prepareContractTable(table, 4);
  EXPECT_STREQ(acpToUtf8(rb->name), "螺纹2505");
  EXPECT_EQ(rb->nightOpen, 2100);
  installAccountWorkerServices(saved);
}

}  // namespace
