#pragma once
// The caption of a contract chart pane: "行情" (the order ladder: "交易"), then "-" and the account (only while more than one
// account is logged in; its alias when it has one), then "-策略" and the strategy's number or "-" and
// the contract's name, then "-腿" and the leg counted from 1 for a leg chart. GBK text.

#include <cstdint>
#include <functional>
#include <string>

struct FutureStrategy;
namespace tillerbay {
class ZRContract;
}

namespace panes::chart {

struct ChartCaptionInput {
  const tillerbay::ZRContract* contract = nullptr;
  const FutureStrategy* strategy = nullptr;  // the bound strategy, when the map holds it
  int32_t legIndex = -1;
  bool multipleAccounts = false;
  // The caption's first word (UTF-8): the order ladder's is "交易".
  const char* prefix = "行情";
  // The shown name of a known account (alias or id); empty for an unknown one.
  std::function<std::string(const std::string& accountId)> accountName;
};

std::string chartCaption(const ChartCaptionInput& in);

}  // namespace panes::chart
