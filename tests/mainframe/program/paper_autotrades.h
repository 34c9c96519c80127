#pragma once
// Auto-trades of the paper account made and switched on as the program's tests give them: the record
// of a new one on rb2410, its making (700) and its switches (733 on, 734 allowed to open).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/signed_in_user.h"
#include "program_fixture.h"
#include "proxy_answers.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/strategy_command_record.h"

namespace program_wiring_test {

// A one-minute auto-trade of the kind on the paper account's rb2410, of one lot each way, not made yet.
inline tillerbay::ZRAutoTradeData paperRbAutoTrade(int32_t type) {
  tillerbay::ZRAutoTradeData record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  record.type = type;
  record.periodType = 6;
  record.longInitPosition = 1;
  record.shortInitPosition = 1;
  std::snprintf(record.userId, sizeof record.userId, "%s", signedInUser().userId.c_str());
  std::strcpy(record.accountId, kPaperAccountId);
  std::strcpy(record.contract, "rb2410");
  return record;
}

// Makes the auto-trade (700); its id goes into the record.
inline ::testing::AssertionResult makeAutoTrade(QKClientProxy& proxy, tillerbay::ZRAutoTradeData& record) {
  const auto added = answerOf([&](QKClientProxy::ResultCallback cb) { proxy.addAutotrade(record, std::move(cb)); });
  if (!added) return ::testing::AssertionFailure() << "no answer to the making";
  record.id = std::atoll(added->body.c_str());
  if (record.id <= 0) return ::testing::AssertionFailure() << added->message;
  return ::testing::AssertionSuccess();
}

// Switches the made auto-trade on and allows it to open, as the chart pane's commands send it.
inline ::testing::AssertionResult switchOnToOpen(QKClientProxy& proxy, const tillerbay::ZRAutoTradeData& record) {
  for (const auto& [code, value] : {std::pair<uint16_t, int32_t>{733, 1}, {734, 1}}) {
    const auto answer = answerOf([&](QKClientProxy::ResultCallback cb) {
      StrategyCommandRecord r = makeStrategyCommandRecord(code);
      std::snprintf(r.userId, sizeof r.userId, "%s", record.userId);
      std::strcpy(r.accountId, record.accountId);
      std::strcpy(r.contract, record.contract);
      r.idArg1 = record.id;
      r.intArg1 = value;
      proxy.sendStrategyCommand(r, std::move(cb));
    });
    if (!answer) return ::testing::AssertionFailure() << "no answer to " << code;
    if (answer->result != 0) return ::testing::AssertionFailure() << code << ": " << answer->message;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace program_wiring_test
