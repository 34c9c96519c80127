/*
 * Compares positions in two separate ways, both grouping lots by a contract-and-side key in an
 * ordered map. The first adds today's signed trade volumes to the day-start lots and sets the sum
 * against the queried position. The second hands the live lots out to the strategy legs in order,
 * builds a row per leg plus one per side that no leg claimed, and then reports the rows that
 * disagree. The steps of the second depend on their order: surplus lots can be placed only after
 * every leg has taken its share.
 */
#include "backend/position_reconcile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/code_page.h"
#include "shared/records/wire_records.h"
#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

// A field filled to its last byte has no NUL, so the length is bounded by the capacity.
std::string boundedText(const char* field, std::size_t capacity) {
  return std::string(field, strnlen(field, capacity));
}

bool isCombination(const std::string& code) { return code.find('&') != std::string::npos; }

// The suffix keeps long and short lots of one contract in separate entries, so they are not netted
// against each other.
std::string sideKey(const std::string& code, bool isLong) { return code + (isLong ? "|L" : "|S"); }

void appendLine(std::string* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A null report makes this do nothing, so callers can count without wanting text. Formatting stops
// at 511 bytes plus the NUL; a longer line is cut.
void appendLine(std::string* report, const char* format, ...) {
  if (report == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  report->append(line);
}

struct PositionSide {
  std::string code;
  bool isLong = false;
  int dayStart = 0;
  int netToday = 0;
  // -1 until a position record arrives; a side known only from trades is later compared as zero
  // lots.
  int queried = -1;
};

struct LiveSide {
  std::string code;
  int side = 0;
  int live = 0;
  // Starts equal to live and falls as legs take their lots.
  int unclaimedLots = 0;
  bool claimed = false;
  std::size_t lastRow = 0;  // the last leg row that claimed this side
};

}  // namespace

int reconcilePositionsWithTrades(const std::vector<QKPositionUpdate>& positions,
                                 const std::vector<QKTradeData>& trades, std::string* report) {
  std::map<std::string, PositionSide> sides;
  for (const QKPositionUpdate& p : positions) {
    const std::string code = boundedText(p.contract, sizeof p.contract);
    if (code.empty() || isCombination(code)) continue;
    const bool isLong = p.direction == 0;
    PositionSide& e = sides[sideKey(code, isLong)];
    e.code = code;
    e.isLong = isLong;
    e.dayStart += p.dayStartYdPosition;
    // The max lifts the -1 marker to 0 before the first addition: a record of 5 lots gives 5, not
    // 4. Further records of the same side add up.
    e.queried = std::max(e.queried, 0) + p.position;
  }
  for (const QKTradeData& t : trades) {
    const std::string code = boundedText(t.InstrumentID, sizeof t.InstrumentID);
    if (code.empty() || t.Volume <= 0 || isCombination(code)) continue;
    const bool open = t.offsetFlag == 0;
    const bool buy = t.direction == 0;
    // A closing trade acts on the opposite side: a closing sell reduces the long side, a closing
    // buy the short side.
    const bool isLong = open ? buy : !buy;
    PositionSide& e = sides[sideKey(code, isLong)];
    e.code = code;
    e.isLong = isLong;
    e.netToday += open ? t.Volume : -t.Volume;
  }
  int differing = 0;
  for (const auto& [key, e] : sides) {
    // Day start 5 with 3 opened and 2 closed today gives 5 + 1 = 6; a queried 4 is then reported
    // with a difference of 4 - 6 = -2.
    const int expected = e.dayStart + e.netToday;
    const int queried = std::max(e.queried, 0);
    if (expected == queried) continue;
    appendLine(report, "[POS-RECONCILE] %s %s 期望=%d(日初昨%d%+d) 查询=%d 差=%d\n", e.code.c_str(),
               e.isLong ? "多" : "空", expected, e.dayStart, e.netToday, queried, queried - expected);
    ++differing;
  }
  return differing;
}

int reconcileStrategyPositions(const std::vector<QKPositionUpdate>& positions,
                               const std::vector<const FutureStrategy*>& strategies,
                               std::vector<StrategyPosReconcileEntry>* rows, std::string* report) {
  std::vector<StrategyPosReconcileEntry> local;
  std::vector<StrategyPosReconcileEntry>& out = rows != nullptr ? *rows : local;
  // Rows of an earlier call are dropped. From here on rows are only appended, so the indexes kept
  // in lastRow stay valid.
  out.clear();
  std::map<std::string, LiveSide> live;
  for (const QKPositionUpdate& p : positions) {
    const std::string code = boundedText(p.contract, sizeof p.contract);
    if (code.empty() || isCombination(code) || p.position == 0) continue;
    const bool isLong = p.direction == 0;
    LiveSide& e = live[sideKey(code, isLong)];
    if (e.code.empty()) {
      e.code = code;
      e.side = isLong ? 1 : -1;
    }
    e.live += p.position;
    e.unclaimedLots += p.position;
  }
  for (const FutureStrategy* s : strategies) {
    if (s == nullptr) continue;
    // The clamp keeps the loops inside the leg array whatever the stored count is.
    const int k = std::clamp(s->leg_count, 0, kStrategyMaxLegs);
    int groups = 0, groupLegs = 0;
    if (k >= 2) {
      for (int i = 0; i < k; ++i) {
        const FutureStrategyLeg& leg = s->legs[i];
        if (leg.contract[0] == '\0' || s->direction * leg.direction == 0) continue;
        // Whole groups this leg can form; a num of zero or less counts as 1, which avoids a
        // division by zero. The strategy's group count is the smallest over its usable legs, and
        // the first usable leg seeds it.
        const int g = std::abs(leg.accumulate_quantity) / std::max(leg.num, 1);
        groups = groupLegs == 0 ? g : std::min(groups, g);
        ++groupLegs;
      }
    }
    // With fewer than two usable legs there is nothing to be out of step with, so no lots count as
    // dangling.
    const bool groupsCount = groupLegs >= 2;
    for (int i = 0; i < k; ++i) {
      const FutureStrategyLeg& leg = s->legs[i];
      // The product turns a long leg short when the strategy's direction is negative; zero in
      // either factor drops the leg.
      const int side = s->direction * leg.direction;
      if (leg.contract[0] == '\0' || side == 0) continue;
      StrategyPosReconcileEntry row;
      row.strategyId = s->id;
      copyFixedText(row.strategyName, boundedText(s->strategy_name, sizeof s->strategy_name).c_str());
      const std::string code = boundedText(leg.contract, sizeof leg.contract);
      copyFixedText(row.contract, code.c_str());
      row.side = side;
      row.legLots = std::abs(leg.accumulate_quantity);
      // Legs of 6 and 4 lots with num 2 and 1 form 3 and 4 groups, so 3 are complete: the first
      // leg has 6 - 3 * 2 = 0 dangling lots, the second 4 - 3 * 1 = 1.
      if (groupsCount) row.danglingLots = std::max(0, row.legLots - groups * std::max(leg.num, 1));
      // Each leg takes at most its own lots of what the earlier legs left, so legs whose lots add up
      // to the live position all agree, whatever their order.
      auto found = live.find(sideKey(code, side > 0));
      if (found != live.end()) {
        LiveSide& e = found->second;
        e.claimed = true;
        e.lastRow = out.size();
        row.liveRemaining = std::min(row.legLots, e.unclaimedLots);
        e.unclaimedLots -= row.liveRemaining;
      }
      row.difference = row.legLots - row.liveRemaining;
      out.push_back(row);
    }
  }
  // Live lots beyond what the legs hold go to the last leg that claimed their side.
  for (auto& [key, e] : live) {
    // Two legs of 3 and 2 lots on a live 7 leave 2 over. The second leg's row then shows 4 live
    // lots and a difference of 2 - 4 = -2.
    if (!e.claimed || e.unclaimedLots <= 0) continue;
    StrategyPosReconcileEntry& row = out[e.lastRow];
    row.liveRemaining += e.unclaimedLots;
    row.difference = row.legLots - row.liveRemaining;
    e.unclaimedLots = 0;
  }
  for (const auto& [key, e] : live) {
    // Sides without a claiming leg get a row of their own, with strategy id 0 and the whole live
    // amount as a negative difference.
    if (e.claimed || e.live <= 0) continue;
    StrategyPosReconcileEntry row;
    copyFixedText(row.contract, e.code.c_str());
    row.side = e.side;
    row.liveRemaining = e.live;
    row.difference = -e.live;
    row.unclaimed = true;
    out.push_back(row);
  }
  int reported = 0;
  for (const StrategyPosReconcileEntry& row : out) {
    // A row whose lots agree with the live position is still reported when its strategy's legs are
    // uneven.
    if (row.difference == 0 && row.danglingLots == 0) continue;
    ++reported;
    const char* sideText = row.side > 0 ? "多" : "空";
    if (row.unclaimed) {
      appendLine(report, "  %s %s 实盘 %d 手无策略认领\n", row.contract, sideText, row.liveRemaining);
      continue;
    }
    appendLine(report, "  [%lld %s] %s %s 腿持仓=%d 实盘余=%d 差额=%d%s\n", static_cast<long long>(row.strategyId),
               acpToUtf8(row.strategyName), row.contract, sideText, row.legLots, row.liveRemaining, row.difference,
               row.danglingLots > 0 ? " [撇腿]" : "");
    if (row.danglingLots > 0) {
      appendLine(report, "    ↑ 策略撇腿 %d 手(各腿组数不齐, 需手工处置)\n", row.danglingLots);
    }
  }
  return reported;
}
