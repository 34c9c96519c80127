#pragma once
// The stream's trigger-line pushes on a thread of their own, as the proxy's stream thread takes them:
// from construction to destruction a thread hands the proxy a snapshot record of each registered line
// named, again and again with a rising revision, and the proxy rewrites the registered line in place
// under the registry's lock. The record carries what the line held when the pushes began, so the lines
// keep their values; only their writes meet the reads of the test's own thread, which stands for the UI.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "backend/worker/front_end_records.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"

namespace proxy_test {

class TriggerLinePushes {
 public:
  TriggerLinePushes(QKClientProxy& proxy, const std::vector<int64_t>& ids) : proxy_(proxy) {
    for (int64_t id : ids)
      if (const std::shared_ptr<TriggerOrder> line = snapshotOfClientTriggerLine(id)) records_.push_back(recordOf(*line));
    thread_ = std::thread([this] { run(); });
  }
  ~TriggerLinePushes() {
    stop_.store(true);
    thread_.join();
  }
  TriggerLinePushes(const TriggerLinePushes&) = delete;
  TriggerLinePushes& operator=(const TriggerLinePushes&) = delete;

  // Runs read over and over until it has run `times` times and every line has been pushed as often.
  template <class Read>
  void whileReading(Read&& read, int times = 100) {
    for (int reads = 0; reads < times || rounds_.load() < times; ++reads) read();
  }

 private:
  static TriggerLineSummary recordOf(const TriggerOrder& line) {
    TriggerLineSummary s{};
    s.id = line.id;
    s.strategy_id = line.strategy_id;
    std::snprintf(s.account_id, sizeof s.account_id, "%.32s", line.account_id);
    std::snprintf(s.contract, sizeof s.contract, "%.31s", line.contract);
    std::snprintf(s.trigged_desc, sizeof s.trigged_desc, "%.127s", line.trigged_desc);
    s.x1 = line.x1;
    s.y1 = line.y1;
    s.x2 = line.x2;
    s.y2 = line.y2;
    s.trade_price = line.tradePrice;
    s.trigged_action = line.trigged_action;
    s.status = line.status;
    s.revision = line.revision;
    return s;
  }
  void run() {
    while (!stop_.load()) {
      for (TriggerLineSummary& s : records_) {
        ++s.revision;
        proxy_.onTriggerLineSnapshot(s);
      }
      rounds_.fetch_add(1);
    }
  }

  QKClientProxy& proxy_;
  std::vector<TriggerLineSummary> records_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

}  // namespace proxy_test
