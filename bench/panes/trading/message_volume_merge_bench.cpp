// The message volume pane's merge of one frame's pushes against a plain loop doing the same, timed in
// the same iteration ("ratio", at most 1.5): 1,000 pushes over 300 contracts of two accounts merged
// into the rows the pane shows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "panes/trading/volumes/message_volume_rows.h"

namespace {

using Clock = std::chrono::steady_clock;
using panes::trading::MessageVolumeRow;

// Each iteration gives the pane's merge and a linear search-and-replace loop their own copy of the
// same sorted rows, then applies the same pushes to both. Elapsed time is summed per side over the
// whole run, and the ratio is the quotient of the two sums.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The account follows from the contract number's parity, so equal numbers give the same account
// and contract pair and therefore name the same row.
MessageVolumeRow rowOf(int contract, int volume) {
  MessageVolumeRow r;
  r.accountId = contract % 2 == 0 ? "8001" : "7001";
  char code[16];
  std::snprintf(code, sizeof code, "c%04d", contract);
  r.contract = code;
  r.orderCount = volume;
  r.messageVolume = volume;
  return r;
}

void BM_MessageVolumeMergeAgainstPlainLoop(benchmark::State& state) {
  std::vector<MessageVolumeRow> shown;
  for (int c = 0; c < 300; ++c) shown.push_back(rowOf(c, 1));
  panes::trading::sortMessageVolumeRows(shown);
  std::vector<MessageVolumeRow> pushes;
  // 7 and 300 share no factor, so the pushes reach all 300 contracts, three or four times each,
  // and add no new row. Pushes 0 and 300 both hit c0000, with volumes 2 and 302, and the later one
  // must win.
  for (int i = 0; i < 1000; ++i) pushes.push_back(rowOf(i * 7 % 300, 2 + i));
  double mergeSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    // Merging changes the rows, so both copies are renewed each time, before the clock starts.
    std::vector<MessageVolumeRow> merged = shown;
    std::vector<MessageVolumeRow> plain = shown;
    bool added = false;
    const Clock::time_point t0 = Clock::now();
    benchmark::DoNotOptimize(panes::trading::mergePushedRows(merged, pushes, &added));
    benchmark::DoNotOptimize(merged.data());
    mergeSeconds += seconds(t0);

    const Clock::time_point t1 = Clock::now();
    bool reorder = false;
    for (const MessageVolumeRow& p : pushes) {
      std::size_t i = 0;
      while (i < plain.size() && (plain[i].accountId != p.accountId || plain[i].contract != p.contract)) ++i;
      if (i == plain.size()) {
        plain.push_back(p);
        reorder = true;
        continue;
      }
      // The old volume has to be compared before the next line overwrites it.
      reorder = reorder || plain[i].messageVolume != p.messageVolume;
      plain[i] = p;
    }
    benchmark::DoNotOptimize(reorder);
    benchmark::DoNotOptimize(plain.data());
    plainSeconds += seconds(t1);
  }
  state.counters["ratio"] = mergeSeconds / plainSeconds;
}
BENCHMARK(BM_MessageVolumeMergeAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
