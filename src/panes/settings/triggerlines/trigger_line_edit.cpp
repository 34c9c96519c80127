/*
 * Turns what the user picks or types in the configuration pane into field values of a trigger
 * line, and builds the texts shown for those choices. The functions keep no state between calls
 * and work only on their arguments. The proxy setters depend on each other: setting a strategy
 * goes through setProxyLeg, so a leg chosen from the previous strategy never stays on the line.
 */
#include "panes/settings/triggerlines/trigger_line_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace panes::settings {

namespace {

template <std::size_t N>
void copyText(char (&to)[N], const std::string& from) {
  std::snprintf(to, N, "%s", from.c_str());
}

// The fixed fields need not hold a terminator, so strnlen stops at the array size.
template <std::size_t N>
std::string fixed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

bool triggerLineShowsBuy(int32_t action) { return action == 1 || action == 3; }
bool triggerLineShowsSell(int32_t action) { return action == 2 || action == 4; }

bool chooseTriggerLineSide(StrategyTriggerLine& line, bool buy) {
  if (buy ? triggerLineShowsBuy(line.trigged_action) : triggerLineShowsSell(line.trigged_action)) return false;
  const bool resting = line.trigged_action == 3 || line.trigged_action == 4;
  // Action 0 counts as a touch line here, so choosing buy turns 0 into 1, while choosing buy on 4
  // gives 3.
  line.trigged_action = resting ? (buy ? 3 : 4) : (buy ? 1 : 2);
  return true;
}

std::optional<int32_t> parseTriggerTime(const char* text) {
  if (text == nullptr) return std::nullopt;
  int hours = 0, minutes = 0;
  if (std::sscanf(text, "%d:%d", &hours, &minutes) != 2) {
    // Text without a colon yields one value above and lands here: "930" splits into 9 and 30 and
    // returns 930 again, just as "9:30" does.
    int number = 0;
    if (std::sscanf(text, "%d", &number) != 1 || number < 0) return std::nullopt;
    hours = number / 100;
    minutes = number % 100;
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  return hours * 100 + minutes;
}

std::string cutMenuText(const std::string& gbk) {
  if (gbk.size() < 128) return gbk;
  std::size_t end = 0;
  while (end < gbk.size()) {
    const std::size_t step = (static_cast<unsigned char>(gbk[end]) & 0x80) != 0 ? 2 : 1;
    // A two-byte character starting at offset 126 would end at 128, so the cut stays at 126.
    if (end + step > 127) break;
    end += step;
  }
  return gbk.substr(0, end);
}

std::string triggerTimeNote(int32_t exchangeKind) {
  if (exchangeKind == 7) return "定时按交易所时区: UTC+0, 与电脑时区无关";
  return "定时按交易所时区: 北京时间 (UTC+8), 与电脑时区无关";
}

std::vector<std::shared_ptr<FutureStrategy>> proxyStrategyChoices(const std::vector<FutureStrategy>& strategies,
                                                                  int64_t ownId) {
  std::vector<std::shared_ptr<FutureStrategy>> out;
  for (const FutureStrategy& s : strategies) {
    // Skipped before the limit is tested, so the own strategy takes none of the 50 places.
    if (s.id == ownId) continue;
    if (out.size() == 50) break;
    out.push_back(std::make_shared<FutureStrategy>(s));
  }
  return out;
}

std::string proxyStrategyText(const FutureStrategy& s) {
  return cutMenuText(std::to_string(s.sequence) + "-" + fixed(s.strategy_name));
}

std::string proxyLegText(const FutureStrategyLeg& leg) {
  return cutMenuText(std::to_string(leg.sequence) + "-" + fixed(leg.contract_name) + "-" + fixed(leg.contract));
}

int proxyLegCount(const FutureStrategy& s) {
  // A negative count becomes 0, and the array size caps a count larger than the legs stored.
  return std::clamp<int>(s.leg_count, 0, std::min<int>(50, static_cast<int>(std::size(s.legs))));
}

void setProxyStrategy(StrategyTriggerLine& line, const FutureStrategy* strategy) {
  line.action_strategy_id = strategy != nullptr ? strategy->id : 0;
  copyText(line.action_strategy_name, strategy != nullptr ? proxyStrategyText(*strategy) : "0");
  setProxyLeg(line, nullptr);
}

void setProxyLeg(StrategyTriggerLine& line, const FutureStrategyLeg* leg) {
  line.action_strategy_leg_id = leg != nullptr ? leg->id : 0;
  copyText(line.action_strategy_leg_name, leg != nullptr ? cutMenuText(fixed(leg->contract_name)) : "0");
}

}  // namespace panes::settings
