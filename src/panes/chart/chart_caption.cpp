/*
 * Builds the caption from left to right out of optional parts, each bringing its own leading "-",
 * so a part left out leaves no stray separator.
 */
#include "panes/chart/chart_caption.h"

#include <cstdio>
#include <cstring>

#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::chart {

namespace {

// Reads at most size characters, so a field filled to its last byte without a terminator is not
// overrun.
std::string fixed(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

std::string chartCaption(const ChartCaptionInput& in) {
  std::string caption = utf8ToAcp(in.prefix != nullptr ? in.prefix : "");
  if (in.multipleAccounts) {
    std::string account;
    if (in.strategy != nullptr)
      account = fixed(in.strategy->account_id, sizeof in.strategy->account_id);
    else if (in.contract != nullptr)
      account = fixed(in.contract->accountId, sizeof in.contract->accountId);
    // An empty account skips the lookup, and an account without a shown name adds nothing to the
    // caption.
    const std::string shown = account.empty() || !in.accountName ? std::string() : in.accountName(account);
    if (!shown.empty()) caption += "-" + shown;
  }
  if (in.strategy != nullptr) {
    caption += utf8ToAcp("-策略") + std::to_string(in.strategy->sequence);
  } else if (in.contract != nullptr) {
    std::string name = in.contract->isMultiLeg ? fixed(in.contract->longName, sizeof in.contract->longName)
                                               : fixed(in.contract->contractName, sizeof in.contract->contractName);
    // An empty display name falls back to the contract code. A strategy caption does not reach
    // this branch: sequence 3 with legIndex 0 ends in "-策略3-腿1".
    if (name.empty()) name = fixed(in.contract->contract, sizeof in.contract->contract);
    caption += "-" + name;
  }
  if (in.legIndex >= 0) caption += utf8ToAcp("-腿") + std::to_string(in.legIndex + 1);
  return caption;
}

}  // namespace panes::chart
