/*
 * Builds both exit questions with one shared routine that filters the strategies, lists the first
 * eight, counts the rest and puts the text together. The two public functions only supply the
 * filter, the line format and the wording. An empty result means that nothing qualified and there
 * is nothing to ask.
 */
#include "mainframe/exit_questions.h"

#include <cstring>
#include <functional>

#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

constexpr std::size_t kListedLines = 8;

std::u16string decimal(long long n) {
  std::u16string out;
  // The digits and the sign are ASCII, so each char widens directly.
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::u16string underlyingOf(const FutureStrategy& s) {
  std::u16string out;
  // The field may fill its array without a terminating zero, so its length is bounded by the
  // array.
  platform::os::gbkToUtf16(std::string(s.underlying, strnlen(s.underlying, sizeof s.underlying)), out);
  return out;
}

bool closed(const FutureStrategy& s) { return s.status == 3 || s.status == 4; }

std::optional<std::u16string> question(const ClientStrategyList& strategies,
                                       const std::function<bool(const FutureStrategy&)>& qualifies,
                                       const std::function<std::u16string(const FutureStrategy&)>& line,
                                       const std::u16string& head, const std::u16string& middle,
                                       const std::u16string& tail) {
  std::size_t count = 0;
  std::u16string lines;
  for (const auto& s : strategies) {
    if (!s || !qualifies(*s)) continue;
    // count runs on after lines stops growing: with 10 qualifying strategies the text says 10,
    // lists 8 and reports 2 more; with exactly 8 the extra line is absent. Null entries are
    // skipped uncounted.
    if (count++ < kListedLines) lines += line(*s);
  }
  if (count == 0) return std::nullopt;
  std::u16string text = head + decimal(static_cast<long long>(count)) + middle + lines;
  if (count > kListedLines) text += u"... 另有 " + decimal(static_cast<long long>(count - kListedLines)) + u" 条未列出\n";
  return text + tail;
}

}  // namespace

std::optional<std::u16string> autoTradeExitQuestion(const ClientStrategyList& strategies) {
  return question(
      strategies,
      [](const FutureStrategy& s) { return s.autotrade_id != 0 && s.accumulate_quantity != 0 && !closed(s); },
      [](const FutureStrategy& s) {
        return underlyingOf(s) + u" [" + decimal(s.sequence) + u"] : " + decimal(s.accumulate_quantity) + u"\n";
      },
      u"算法交易存在活跃持仓 ", u" 条:\n", u"退出后算法停止运行, 持仓需人工处置。确定退出吗?");
}

std::optional<std::u16string> copyTradingExitQuestion(const ClientStrategyList& strategies) {
  return question(
      strategies, [](const FutureStrategy& s) { return s.follow_group_id != 0 && !closed(s); },
      [](const FutureStrategy& s) { return underlyingOf(s) + u" [" + decimal(s.sequence) + u"]\n"; }, u"有 ",
      u" 条跟单正在执行:\n", u"退出后跟单停止驱动, 重启只跟新增量(停机偏离需人工处置)。确定退出吗?");
}
