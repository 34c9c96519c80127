// Closes that meet a strategy's working close, end to end on the simulated CTP: a one-leg strategy
// holds one rb2410 lot beside a lot bought by a direct order, and rests its close above the market.
// A second close of the strategy (a ladder sell of its own close flag) and direct closes beyond the
// lots free to close are refused before they reach the counter and say how many lots can close; a
// direct close within them goes; when the strategy's resting close fills it makes the strategy flat.
// After every step the counter's positions equal the strategy's lots plus the direct lots, and no
// short lot appears anywhere.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paper_backend.h"
#include "support/poll_for.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker_command_route.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

using namespace paper_backend;

// The counter's lots per side of rb2410 (0 long, 1 short), sides without lots left out.
std::map<int, int> counterLots() {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcInvestorPositionField';", rows);
  std::map<int, int> out;
  for (const paperCTP::SqlRow& r : rows) {
    const auto code = r.find("InstrumentID"), side = r.find("PosiDirection"), lots = r.find("Position");
    if (code == r.end() || code->second != "rb2410" || lots == r.end() || std::atoi(lots->second.c_str()) == 0) continue;
    out[side != r.end() && side->second == "3" ? 1 : 0] += std::atoi(lots->second.c_str());
  }
  return out;
}

// The counter's working rb2410 orders: (side, price) for each.
std::vector<std::pair<int, double>> counterWorking() {
  std::vector<paperCTP::SqlRow> rows;
  paperCTP::paperStore().Select("SELECT * FROM 'CThostFtdcOrderField' WHERE OrderStatus IN ('1', '3');", rows);
  std::vector<std::pair<int, double>> out;
  for (const paperCTP::SqlRow& r : rows)
    if (r.at("InstrumentID") == "rb2410") out.emplace_back(r.at("Direction") == "0" ? 0 : 1, std::atof(r.at("LimitPrice").c_str()));
  return out;
}

// A direct order of the account (302): side 0 buy, 1 sell; offset 0 open, 2 close today.
QKResponse directOrder(CTPAccountWorker& worker, int direction, int offset, double price, int lots) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = 302;
  cmd->requestId = 3020 + direction * 10 + offset;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  std::snprintf(cmd->contract, sizeof cmd->contract, "rb2410");
  std::snprintf(cmd->exchange, sizeof cmd->exchange, "SHFE");
  cmd->direction = direction;
  cmd->offsetFlag = offset;
  cmd->price = price;
  cmd->volume = lots;
  return routeCommandToWorker(worker, *cmd, 10);
}

// A resting line of the strategy (action 3 buy, 4 sell) of one lot, with the ladder's close flag
// (0 automatic, 3 close today).
QKResponse restingLine(CTPAccountWorker& worker, int64_t strategyId, double price, int32_t action, int32_t offset) {
  std::vector<unsigned char> record = lineRecord(*worker.account(), strategyId, price, action);
  put(record, 712 + offsetof(TriggerLineWire, trigged_offset), &offset, sizeof offset);
  return command(worker, 510, record.data(), static_cast<int>(record.size()));
}

int strategyLots(CTPAccountWorker& worker, int64_t id) {
  const std::unique_ptr<FutureStrategy> s = strategyCopy(worker, id);
  return s ? s->legs[0].accumulate_quantity : -999;
}

TEST(TraderWeekCloses, AStrategysRestingCloseKeepsItsLotFromEveryOtherClose) {
  Session session;
  ASSERT_TRUE(session.boot("closes-e2e"));
  CTPAccountWorker& worker = *session.worker;
  EventDrain drain(&worker);
  const std::vector<unsigned char> single = spreadRecord(*worker.account(), true);
  const QKResponse added = command(worker, 404, single.data(), static_cast<int>(single.size()));
  ASSERT_EQ(added.result, 0) << added.message;
  const int64_t id = std::atoll(reinterpret_cast<const char*>(added.body));
  ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("rb2410"); }));
  ASSERT_TRUE(session.replayRows(tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) +
                                 tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500)));

  // The books: one lot of a direct order, one of the strategy.
  int direct = 0;
  const auto booksAgree = [&](const char* step) {
    const std::map<int, int> held = counterLots();
    const int own = strategyLots(worker, id);
    EXPECT_EQ(held.count(1), 0u) << step << ": no short lot at the counter";
    EXPECT_GE(own, 0) << step << ": the strategy never turns short";
    EXPECT_EQ(held.count(0) ? held.at(0) : 0, own + direct) << step << ": the counter against the strategy and direct lots";
  };
  const QKResponse bought = directOrder(worker, 0, 0, 3500, 1);
  ASSERT_EQ(bought.result, 0) << bought.message;
  ASSERT_TRUE(pollFor([&] { return drain.trades().size() == 1; }));
  direct = 1;
  const QKResponse opened = restingLine(worker, id, 3500, 3, 0);
  ASSERT_EQ(opened.result, 0) << opened.message;
  ASSERT_TRUE(strategyComesTo(worker, id, [](const FutureStrategy& s) { return s.legs[0].accumulate_quantity == 1; }));
  booksAgree("the strategy bought");

  // Its close rests above the market.
  const QKResponse resting = restingLine(worker, id, 3510, 4, 0);
  ASSERT_EQ(resting.result, 0) << resting.message;
  ASSERT_TRUE(pollFor([] { return counterWorking().size() == 1; }));
  booksAgree("its close rests");

  // The ladder's sell with its close-today flag, for the same strategy: its only lot is promised
  // already (the account's other lot is the direct order's).
  const QKResponse ladderClose = restingLine(worker, id, 3499, 4, 3);
  EXPECT_NE(ladderClose.result, 0) << "a second close of the strategy's one lot was placed";
  EXPECT_NE(std::string(ladderClose.message).find("仓位不足"), std::string::npos) << ladderClose.message;
  EXPECT_EQ(drain.trades().size(), 2u) << "nothing more traded";
  EXPECT_EQ(counterWorking().size(), 1u) << "no order reached the counter";
  booksAgree("a ladder close of the strategy");

  // Direct closes: two lots would take the strategy's; the account has one free to close.
  const QKResponse tooMany = directOrder(worker, 1, 2, 3499, 2);
  EXPECT_NE(tooMany.result, 0) << "a close beyond the free lots went to the counter";
  EXPECT_NE(std::string(tooMany.message).find("当前可平1手(在途平仓单占1手)"), std::string::npos) << tooMany.message;
  EXPECT_EQ(counterWorking().size(), 1u);
  booksAgree("a direct close of two lots");
  const QKResponse one = directOrder(worker, 1, 2, 3499, 1);
  ASSERT_EQ(one.result, 0) << one.message;
  ASSERT_TRUE(pollFor([&] { return drain.trades().size() == 3; }));
  direct = 0;
  booksAgree("a direct close of the direct lot");

  // The market rises through the strategy's resting close: it fills on the strategy's own lot.
  ASSERT_TRUE(session.replayRows(tickRow(2, "rb2410", "09:10:02", 3511, 3511, 3512) +
                                 tickRow(3, "rb2410", "09:10:03", 3511, 3511, 3512)));
  ASSERT_TRUE(pollFor([&] { return drain.trades().size() == 4; }));
  ASSERT_TRUE(strategyComesTo(worker, id, [](const FutureStrategy& s) { return s.legs[0].accumulate_quantity == 0; }));
  EXPECT_TRUE(counterWorking().empty());
  booksAgree("the resting close filled");
  EXPECT_TRUE(counterLots().empty());
}

}  // namespace
