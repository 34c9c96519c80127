#pragma once
// The offscreen fixture of the auto-trade list pane: a client proxy whose command transport answers
// 710 by streaming the records the test keeps per account and status as the back end's chunked set
// (or holds the sets until the test lets them go), and 702 by pushing the kept record of that id (an
// empty one for an unknown id); the records are built small.

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "trading_pane_fixture.h"
#include "transport/proxy/chunk_assembly.h"

namespace autotrade_list_test {

using namespace trading_pane_test;
using panes::settings::AutotradeRow;
using panes::settings::CDockingCTPAutotradeWnd;

struct RowSpec {
  int64_t id;
  int32_t sequence;
  const char* account;
  const char* contract;
  int32_t type;
  int32_t enabled, canOpen, archived;
  double profit;
  const char* indicator = "";  // UTF-8
  int32_t period = 8;
};

inline AutotradeRow rowOf(const RowSpec& s) {
  AutotradeRow r;
  std::memset(&r, 0, sizeof r);
  r.id = s.id;
  r.sequence = s.sequence;
  r.type = s.type;
  std::strncpy(r.accountId, s.account, sizeof r.accountId - 1);
  std::strncpy(r.contract, s.contract, sizeof r.contract - 1);
  r.periodType = s.period;
  r.isEnabled = s.enabled;
  r.isCanOpen = s.canOpen;
  r.isArchived = s.archived;
  r.totalFinalGainLoss = s.profit;
  const std::string name = platform::os::utf8ToGbk(s.indicator);
  std::memcpy(r.kindPart + 40, name.data(), std::min<std::size_t>(name.size(), 127));
  return r;
}

inline std::vector<int64_t> idsOf(const std::vector<AutotradeRow>& rows) {
  std::vector<int64_t> ids;
  for (const AutotradeRow& r : rows) ids.push_back(r.id);
  return ids;
}

class AutotradeListTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::settings::registerAutotradeListPaneType();
    command_->responder = [this](const QKCommand& c) { return answer(c); };
  }

  // The records the back end lists for an account under a stored status.
  void keep(const char* account, int32_t status, const std::vector<RowSpec>& specs) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& rows = kept_[{account, status}];
    rows.clear();
    for (const RowSpec& s : specs) {
      rows.push_back(rowOf(s));
      byId_[s.id] = rows.back();
    }
  }
  void hold(bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    holding_ = on;
  }
  // Streams the held sets, oldest first.
  void release() {
    std::vector<std::pair<int64_t, std::vector<AutotradeRow>>> sets;
    {
      std::lock_guard<std::mutex> guard(lock_);
      sets.swap(held_);
    }
    for (const auto& [setId, rows] : sets) stream(setId, rows);
  }
  std::size_t heldCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return held_.size();
  }
  std::vector<std::string> queries() {
    std::lock_guard<std::mutex> guard(lock_);
    return queries_;
  }
  void clearQueries() {
    std::lock_guard<std::mutex> guard(lock_);
    queries_.clear();
  }

  CDockingCTPAutotradeWnd* open(std::size_t answers, RECT r = RECT{0, 0, 520, 220}) {
    auto* p = make<CDockingCTPAutotradeWnd>(panes::settings::kAutotradeListPaneType, r);
    if (p == nullptr) return nullptr;
    EXPECT_TRUE(PumpUntil([&] { return p->answersTaken() >= answers && !p->loadInFlight(); }, 30000));
    return p;
  }
  // A header button pressed and the new load's answers taken.
  void press(CDockingCTPAutotradeWnd* p, int button, std::size_t answers) {
    const uint64_t loads = p->loadsStarted();
    SendMessage(p->hwnd(), ui::docking::kHeaderButtonMessage, 0, button);
    ASSERT_TRUE(PumpUntil([&] { return p->loadsStarted() > loads && p->answersTaken() >= answers; }, 30000));
  }

  std::mutex lock_;
  std::map<std::pair<std::string, int32_t>, std::vector<AutotradeRow>> kept_;
  std::map<int64_t, AutotradeRow> byId_;
  std::vector<std::string> queries_;  // "account/status" of every 710
  bool holding_ = false;
  std::vector<std::pair<int64_t, std::vector<AutotradeRow>>> held_;

 private:
  QKResponse answer(const QKCommand& c) {
    const std::string account(c.accountId, strnlen(c.accountId, sizeof c.accountId));
    if (c.code == 710) {
      std::vector<AutotradeRow> rows;
      const int64_t setId = std::atoll(c.idText2);
      {
        std::lock_guard<std::mutex> guard(lock_);
        queries_.push_back(account + "/" + std::to_string(c.volume));
        rows = kept_[{account, c.volume}];
        if (holding_) {
          held_.emplace_back(setId, rows);
          return proxy_test::AnsweringCommandTransport::response(0);
        }
      }
      stream(setId, rows);
    } else if (c.code == 702) {
      AutotradeRow record;
      std::memset(&record, 0, sizeof record);
      {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = byId_.find(std::atoll(c.idText2));
        if (it != byId_.end()) record = it->second;
      }
      stream(record.id, {record});  // a push: the set id is the record's own, never negative
    }
    return proxy_test::AnsweringCommandTransport::response(0);
  }
  void stream(int64_t setId, const std::vector<AutotradeRow>& rows) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(rows.data());
    const int32_t total = static_cast<int32_t>(rows.size() * sizeof(AutotradeRow));
    const int32_t count = (total + kChunkSliceBytes - 1) / kChunkSliceBytes;
    for (int32_t k = 0; k < std::max(count, 1); ++k) {
      QKDataChunk chunk;
      std::memset(&chunk, 0, sizeof chunk);
      chunk.setId = setId;
      chunk.chunkIndex = k;
      chunk.chunkCount = count;
      chunk.totalBytes = total;
      chunk.isLast = k + 1 >= count ? 1 : 0;
      chunk.elementSize = static_cast<int32_t>(sizeof(AutotradeRow));
      const int32_t slice = std::min(total - k * kChunkSliceBytes, kChunkSliceBytes);
      if (slice > 0) std::memcpy(chunk.data, bytes + static_cast<std::size_t>(k) * kChunkSliceBytes, static_cast<std::size_t>(slice));
      proxy_->chunkedSets().onAutotradeDataChunk(chunk);
    }
  }
};

}  // namespace autotrade_list_test
