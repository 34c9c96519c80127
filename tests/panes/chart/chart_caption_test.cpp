// The chart pane's caption and the periods its downloads fetch.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/chart_caption.h"
#include "panes/chart/contract_chart_pane.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

using namespace panes::chart;

// Two table-driven tests call free functions without opening a pane. The first fills a
// ChartCaptionInput from each row and compares the caption, converted from the ANSI code page back
// to UTF-8, with the expected text. The second checks which period is fetched first for a chart
// period and which periods a contract kind gets by default.
TEST(ChartPaneCaption, PartsByBindingAndAccounts) {
  tillerbay::ZRContract plain("rb2410", tillerbay::kContractFuture);
  std::snprintf(plain.contractName, sizeof plain.contractName, "%s", utf8ToAcp("螺纹钢2410"));
  std::snprintf(plain.accountId, sizeof plain.accountId, "A1");
  tillerbay::ZRContract unnamed("ag2412", tillerbay::kContractFuture);
  tillerbay::ZRContract combo("rb2410&rb2501", tillerbay::kContractFuture);
  combo.isMultiLeg = true;
  std::snprintf(combo.longName, sizeof combo.longName, "%s", utf8ToAcp("螺纹跨期"));
  FutureStrategy strategy;
  strategy.sequence = 12;
  std::snprintf(strategy.account_id, sizeof strategy.account_id, "A2");
  // The lookup knows A2 alone and gives an empty name for other ids, which the caption takes as a
  // reason to drop the account part.
  auto names = [](const std::string& id) { return id == "A2" ? std::string(utf8ToAcp("主账户")) : std::string(); };
  struct Case {
    const tillerbay::ZRContract* contract;
    const FutureStrategy* strategy;
    int32_t leg;
    bool multiple;
    const char* expected;  // UTF-8
  };
  // A bound strategy replaces the contract's name and account: plain carries A1, yet the rows with
  // the strategy show A2's name. legIndex counts from 0, so leg 1 reads 腿2, and -1 leaves the leg
  // out.
  const std::vector<Case> cases = {
      {nullptr, nullptr, -1, false, "行情"},
      {&plain, nullptr, -1, false, "行情-螺纹钢2410"},
      {&unnamed, nullptr, -1, false, "行情-ag2412"},
      {&combo, nullptr, -1, false, "行情-螺纹跨期"},
      {&plain, nullptr, -1, true, "行情-螺纹钢2410"},  // A1 unknown: no account part
      {&plain, &strategy, 1, false, "行情-策略12-腿2"},
      {&plain, &strategy, 1, true, "行情-主账户-策略12-腿2"},
      {&plain, &strategy, -1, true, "行情-主账户-策略12"},
  };
  for (const Case& c : cases) {
    ChartCaptionInput in;
    in.contract = c.contract;
    in.strategy = c.strategy;
    in.legIndex = c.leg;
    in.multipleAccounts = c.multiple;
    in.accountName = names;
    EXPECT_EQ(acpToUtf8(chartCaption(in).c_str()), std::string(c.expected));
  }
}

TEST(ChartPaneDownloads, PeriodsByChartPeriodAndContractKind) {
  struct First {
    int32_t period, first;
  };
  for (const First f : {First{8, 6}, First{6, 6}, First{15, 6}, First{2, 2}, First{5, 2}, First{16, 16}, First{1, 16}})
    EXPECT_EQ(firstStagePeriod(f.period), f.first) << f.period;
  EXPECT_EQ(defaultChartPeriods(0), (std::vector<int32_t>{16, 8}));
  for (uint32_t kind : {1u, 2u, 3u}) EXPECT_EQ(defaultChartPeriods(kind), (std::vector<int32_t>{16, 6, 2})) << kind;
  for (uint32_t kind : {4u, 6u}) EXPECT_EQ(defaultChartPeriods(kind), (std::vector<int32_t>{16, 8})) << kind;
  // Kind 5 has no default periods, so a caller must cope with an empty list.
  EXPECT_TRUE(defaultChartPeriods(5).empty());
}

}  // namespace
