// The mended strategy commands end to end on the simulated CTP: a forced status while a resting
// order of the strategy works keeps the strategy where the order's fill is booked.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "paper_backend.h"
#include "support/poll_for.h"
#include "backend/worker/ctp_account_worker.h"
#include "core/strategy_trigger_line.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

using namespace paper_backend;

// Replays rows of rb2410 (last, bid, ask) and waits for the replay's end.
bool replayRows(paperCTP::QKPaperMdApi& replay, const std::filesystem::path& file, int first,
                const std::vector<std::vector<double>>& rows) {
  {
    std::ofstream out(file);
    int index = first;
    for (const auto& r : rows) {
      char time[16];
      std::snprintf(time, sizeof time, "09:20:%02d", index % 60);
      out << tickRow(index++, "rb2410", time, r[0], r[1], r[2]);
    }
  }
  if (!replay.setSource(file.string().c_str(), nullptr)) return false;
  replay.startReplay();
  return pollFor([&] { return replay.state.load() == paperCTP::QKPaperMdApi::Finished; });
}

TEST(StrategyMendPaperEndToEnd, AForcedStatusKeepsTheStrategyItsRestingOrderFills) {
  Session session;
  ASSERT_TRUE(session.boot("strategy-mend-e2e"));
  CTPAccountWorker* worker = session.worker;
  paperCTP::QKPaperMdApi* replay = session.replay;
  const CTPAccount& account = *worker->account();
  EventDrain drain(worker);

  const std::vector<unsigned char> single = spreadRecord(account, true);
  const QKResponse added = command(*worker, 404, single.data(), static_cast<int>(single.size()));
  ASSERT_EQ(added.result, 0) << added.message;
  const int64_t id = std::atoll(reinterpret_cast<const char*>(added.body));
  ASSERT_TRUE(pollFor([&] { return replay->subscribed("rb2410"); }));
  const std::filesystem::path moves = session.root.path() / "data" / "paperctp" / "mend.csv";
  ASSERT_TRUE(replayRows(*replay, moves, 0, {{3500, 3499, 3500}, {3500, 3499, 3500}}));

  // A resting buy under the market: its order works at the paper counter.
  const std::vector<unsigned char> resting = lineRecord(account, id, 3490, 3);
  const QKResponse lineAdded = command(*worker, 510, resting.data(), static_cast<int>(resting.size()));
  ASSERT_EQ(lineAdded.result, 0) << lineAdded.message;
  const int64_t lineId = std::atoll(reinterpret_cast<const char*>(lineAdded.body));
  ASSERT_NE(lineCopy(*worker, lineId), nullptr);
  ASSERT_TRUE(lineComesTo(*worker, lineId, [](const StrategyTriggerLine& l) { return l.order_sys_id[0] != '\0'; }))
      << "the order is accepted";

  // The status forced while the order works.
  std::vector<unsigned char> force(6904, 0);
  const int32_t code = 437, status = 1;
  put(force, 4, &code, 4);
  put(force, 8, &id, 8);
  put(force, 72, &status, 4);
  putText(force, 96, account.user_id);
  putText(force, 129, account.id);
  putText(force, 162, "rb2410");
  const QKResponse forced = command(*worker, 437, force.data(), static_cast<int>(force.size()));
  ASSERT_EQ(forced.result, 0) << forced.message;
  const FutureStrategy* s = onWorkerThread(*worker, [&] { return worker->strategyPool().find(id); });
  ASSERT_NE(s, nullptr);

  // The market comes down to the order: its fill is the strategy's.
  ASSERT_TRUE(replayRows(*replay, moves, 2, {{3490, 3489, 3490}, {3490, 3489, 3490}}));
  ASSERT_TRUE(pollFor([&] { return !drain.trades().empty(); })) << "the resting buy filled";
  EXPECT_TRUE(strategyComesTo(*worker, id, [](const FutureStrategy& h) { return h.accumulate_quantity == 1; }))
      << "the fill is booked on the strategy in the map";
  EXPECT_TRUE(lineComesTo(*worker, lineId, [](const StrategyTriggerLine& l) { return l.status == 2; }))
      << "its line filled with all its lots";
  EXPECT_EQ(onWorkerThread(*worker, [&] { return worker->strategyPool().find(id); }), s)
      << "the strategy in the map is the one the status was forced on";
  drain.detach();
}

}  // namespace
