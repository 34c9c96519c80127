// The strategy order history pane offscreen, on a proxy with scripted answers and history records fed
// as the stream would: a binding titles the pane and asks 414, an answer keeps only the bound
// strategy's filled leg orders, a second binding keeps the rows until its answer, the cell texts as a
// table, and the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/ui_scale.h"
#include "backend/worker/history_answer_records.h"
#include "contract/frontend_contract_tables.h"
#include "core/code_page.h"
#include "panes/trading/history/strategy_history_cells.h"
#include "panes/trading/history/strategy_history_pane.h"
#include "platform/ui/input.h"
#include "shared/strategy_model/future_strategy.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingCTPStrategyOrderHistoryWnd;
namespace pt = panes::trading;

struct Leg {
  int64_t strategy = 11;
  int64_t batch = 5;
  int32_t direction = 1, action = 0, status = 2, type = 0;
  int32_t traded = 1, quantity = 1;
  double price = 3512;
  const char* memo = "";
};

StrategyHistoryLegOrder legOrder(const Leg& l) {
  StrategyHistoryLegOrder o;
  std::memset(&o, 0, sizeof o);
  o.id = l.batch * 10 + l.action;
  std::snprintf(o.account_id, sizeof o.account_id, "8001");
  o.strategy_id = l.strategy;
  o.batch_id = l.batch;
  std::snprintf(o.contract, sizeof o.contract, "rb2410");
  std::snprintf(o.contract_name, sizeof o.contract_name, "%s", utf8ToAcpString("螺纹钢2410").c_str());
  o.direction = l.direction;
  o.action = l.action;
  o.status = l.status;
  o.type = l.type;
  o.trade_volume = l.traded;
  o.accumulate_quantity = l.quantity;
  o.trade_price = l.price;
  o.accumulate_amount = l.price * 10 * std::abs(l.quantity);
  o.accumulate_commission = 1.5;
  std::snprintf(o.memo, sizeof o.memo, "%s", utf8ToAcpString(l.memo).c_str());
  o.created_date = 1'718'000'000 + l.batch * 60;
  return o;
}

std::shared_ptr<FutureStrategy> strategy(int64_t id, int32_t sequence, const char* name) {
  auto s = std::make_shared<FutureStrategy>();
  s->id = id;
  s->sequence = sequence;
  std::snprintf(s->user_id, sizeof s->user_id, "trader");
  std::snprintf(s->account_id, sizeof s->account_id, "8001");
  std::snprintf(s->strategy_name, sizeof s->strategy_name, "%s", utf8ToAcpString(name).c_str());
  return s;
}

class StrategyHistoryPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerStrategyHistoryPaneType();
    listAccount("8001", "主账户");
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    ContractTradeInfo* info = table->acquire("rb2410");
    info->multiplier = 10;
    info->minTick = 1;
    tillerbay::replaceFrontendContractTable(0, table);
  }
  void TearDown() override {
    TradingPaneTest::TearDown();
    tillerbay::replaceFrontendContractTable(0, nullptr);
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  CDockingCTPStrategyOrderHistoryWnd* open(RECT r = RECT{0, 0, 1000, 200}) {
    return make<CDockingCTPStrategyOrderHistoryWnd>(pt::kStrategyHistoryPaneType, r);
  }
  // One answer as the stream carries it (event 330, first and last flags) and the pane's showing of it.
  void answer(CDockingCTPStrategyOrderHistoryWnd* p, const std::vector<Leg>& legs) {
    const uint64_t before = p->historiesShown();
    std::vector<LegOrderHistoryRecord> records;
    for (const Leg& l : legs) records.push_back(LegOrderHistoryRecord{legOrder(l), 0, 0, {}});
    if (records.empty()) records.push_back(LegOrderHistoryRecord{});
    records.front().first = 1;
    records.back().last = 1;
    for (const LegOrderHistoryRecord& r : records)
      proxy_->onCodedEvent(330, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
    ASSERT_TRUE(PumpUntil([&] { return p->historiesShown() > before; }, 30000));
  }
  static std::vector<int64_t> batches(CDockingCTPStrategyOrderHistoryWnd* p) {
    std::vector<int64_t> out;
    for (const StrategyHistoryLegOrder& o : p->rows()) out.push_back(o.batch_id);
    return out;
  }
  std::size_t sent414() {
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::size_t n = 0;
    for (const QKCommand& c : command_->sent) n += c.code == 414 ? 1 : 0;
    return n;
  }
};

TEST_F(StrategyHistoryPaneTest, ABindingAsksAndKeepsOnlyTheBoundStrategysFilledLegOrders) {
  CDockingCTPStrategyOrderHistoryWnd* p = open();
  ASSERT_NE(p, nullptr);
  p->bindStrategy(nullptr, nullptr);
  EXPECT_EQ(sent414(), 0u) << "no strategy, no question";
  p->bindStrategy(nullptr, strategy(11, 3, "螺纹多头"));
  EXPECT_EQ(p->title(), u"历史成交-螺纹多头-策略[3]");
  EXPECT_EQ(sent414(), 1u);
  answer(p, {{.batch = 1}, {.batch = 2, .traded = 0}, {.strategy = 12, .batch = 3}, {.batch = 4, .action = 1}});
  EXPECT_EQ(batches(p), (std::vector<int64_t>{1, 4})) << "unfilled and other strategies' orders are left out";
  EXPECT_EQ(p->table().rowCount, 2);

  // Another binding keeps the rows until its own answer, which may be empty.
  p->bindStrategy(nullptr, strategy(12, 4, "套利"));
  EXPECT_EQ(p->title(), u"历史成交-套利-策略[4]");
  EXPECT_EQ(batches(p), (std::vector<int64_t>{1, 4}));
  answer(p, {{.strategy = 12, .batch = 3}});
  EXPECT_EQ(batches(p), (std::vector<int64_t>{3}));
  answer(p, {});
  EXPECT_TRUE(batches(p).empty());
  EXPECT_EQ(p->table().rowCount, 0);
}

TEST_F(StrategyHistoryPaneTest, CellsShowTheLegOrderAsTheTraderReadsIt) {
  const struct {
    Leg leg;
    int column;
    const char* text;  // UTF-8
  } cases[] = {
      {{}, pt::kHistSequence, "2"},
      {{.batch = 7}, pt::kHistBatch, "7"},
      {{}, pt::kHistContract, "螺纹钢2410-rb2410"},
      {{.direction = 1, .action = 0}, pt::kHistOperation, "买开"},
      {{.direction = -1, .action = 3}, pt::kHistOperation, "卖平今"},
      {{.direction = 0, .action = 2}, pt::kHistOperation, "卖强平"},
      {{.action = 7}, pt::kHistOperation, "买开"},
      {{.price = 3512.4}, pt::kHistOrderPrice, "3512"},
      {{.quantity = -3}, pt::kHistLots, "3"},
      {{.quantity = -3}, pt::kHistAmount, "105360.00"},
      {{}, pt::kHistFee, "1.50"},
      {{.type = 1}, pt::kHistType, "单腿"},
      {{.type = 0}, pt::kHistType, "普通"},
      {{.status = 4}, pt::kHistStatus, "部分成交"},
      {{.status = 9}, pt::kHistStatus, "新建"},
      {{.memo = "补单"}, pt::kHistRemark, "补单"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(pt::strategyHistoryCell(legOrder(k.leg), 2, k.column), utf8ToAcpString(k.text)) << k.text;
  // The price needs the contract of the account's kind.
  StrategyHistoryLegOrder unknown = legOrder({});
  std::snprintf(unknown.contract, sizeof unknown.contract, "zz9999");
  EXPECT_EQ(pt::strategyHistoryCell(unknown, 1, pt::kHistOrderPrice), "");
  EXPECT_EQ(pt::strategyHistoryCell(legOrder({}), 1, pt::kHistTime).size(), 19u);
}

// Every cell's text lies whole between the margins of its column, as the pane first lays them out:
// the date and time, the contract's name and code, the amounts right-aligned under their padded titles.
TEST_F(StrategyHistoryPaneTest, EveryCellReadsWholeInTheFirstWidths) {
  for (const RECT where : {RECT{0, 0, 1000, 200}, RECT{1400, 100, 2900, 400}}) {
    CDockingCTPStrategyOrderHistoryWnd* p = open(where);
    ASSERT_NE(p, nullptr);
    p->bindStrategy(nullptr, strategy(11, 3, "螺纹多头"));
    answer(p, {{.batch = 1, .price = 3512, .memo = "开仓"}, {.batch = 2, .direction = -1, .action = 3, .quantity = -3},
               {.batch = 3, .quantity = 30, .price = 4512}});
    const ui::controls::ZRTableScrollViewWnd& table = p->table();
    int margin = 0;
    {
      const UiScaleScope scale(p->hwnd());
      margin = static_cast<int>(std::lround(currentUiScale() * static_cast<float>(table.cellPadding)));
    }
    const std::vector<StrategyHistoryLegOrder> rows = p->rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (int column = 0; column < pt::kStrategyHistoryColumnCount; ++column) {
        const std::string text = pt::strategyHistoryCell(rows[r], static_cast<int32_t>(r + 1), column);
        EXPECT_GE(table.columns[static_cast<std::size_t>(column)]->layoutWidth, table.measureText(text.c_str()) + 2 * margin)
            << "column " << column << " cuts \"" << acpToUtf8(text.c_str()) << "\" at x " << where.left;
      }
    DestroyWindow(p->hwnd());
  }
}

TEST_F(StrategyHistoryPaneTest, PicturesAtBothScales) {
  const struct {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 1000, 160}, "strategy_history_pane"}, {{1400, 100, 2900, 340}, "strategy_history_pane_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingCTPStrategyOrderHistoryWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    p->bindStrategy(nullptr, strategy(11, 3, "螺纹多头"));
    answer(p, {{.batch = 1, .memo = "开仓"}, {.batch = 2, .direction = -1, .action = 1, .status = 4, .type = 1, .quantity = -2}});
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
