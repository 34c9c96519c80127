// The auto-trade commands: the tokenised switches and hand orders through the auto-trade manager, the
// option records applied to the auto-trade they name (loaded and registered when only the database
// has it), the spread-tier options and the spread quick create. Run-loop thread of the worker.

#include "strategy/auto_trade_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/backend_total_log.h"
#include "core/byte_fields.h"
#include "db/db_write_request.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

using tillerbay::ZRAutoTrade;

namespace {

// Code 736: the basic options.
std::string basicOptions(CTPAccountWorker& w, const QKCommand& command) {
  if (command.payloadLength < static_cast<int>(tillerbay::kAutoTradeBasicOptionsMinBytes))
    return "bad autotrade basic option payload";
  std::vector<unsigned char> record(tillerbay::kAutoTradeBasicOptionsBytes, 0);
  std::memcpy(record.data(), command.payload,
              std::min<std::size_t>(static_cast<std::size_t>(command.payloadLength), record.size()));
  ZRAutoTrade* a = w.autoTrades().findOrLoad(numberAt<int64_t>(record.data(), 16), textAt(record.data(), 120, 33).c_str());
  if (a == nullptr) return "can't find autotrade";
  // Adding to a position needs a trailing stop: such a record changes nothing.
  if (numberAt<int32_t>(record.data(), 96) != 0 && numberAt<int32_t>(record.data(), 84) == 0) return "自动加仓未设置移动止损";
  const std::string refused = a->applyBasicOptions(record.data());
  w.persist(makeAutoTradeWrite(kDbAutoTradeSettings, *a));
  return refused.empty() ? std::string("ok") : refused;
}

// Code 737: the type-specific options.
std::string kindOptions(CTPAccountWorker& w, const QKCommand& command) {
  const std::size_t minimum = tillerbay::kAutoTradeKindOptionsMinBytes;
  if (command.payloadLength < static_cast<int>(minimum)) return "bad autotrade special option payload";
  std::vector<unsigned char> record(tillerbay::kAutoTradeKindOptionsBytes, 0);
  const std::size_t received = std::min<std::size_t>(static_cast<std::size_t>(command.payloadLength), record.size());
  std::memcpy(record.data(), command.payload, received);
  int32_t textLength = numberAt<int32_t>(record.data(), 1252);
  const int32_t available = static_cast<int32_t>(received - minimum);
  if (textLength > available) textLength = available;
  if (textLength < 0) textLength = 0;
  putNumberAt(record.data(), 1252, textLength);
  ZRAutoTrade* a = w.autoTrades().findOrLoad(numberAt<int64_t>(record.data(), 8), textAt(record.data(), 16, 33).c_str());
  if (a == nullptr) return "can't find autotrade";
  a->saveParams(record.data(), static_cast<std::size_t>(textLength));
  return "ok";
}

}  // namespace

bool runAutoTradeCommand(StrategyCommandContext& c, std::string& result) {
  const std::string& name = c.tokens[0];
  if (name.rfind("autotrade_", 0) != 0) return false;
  CTPAccountWorker& w = c.tools.worker();
  tillerbay::ZRAutoTradeTools& manager = w.autoTrades().manager();
  const bool hand = name == "autotrade_open_position" || name == "autotrade_close_position";
  const bool idOnly = name == "autotrade_delete" || name == "autotrade_clear_all" || name == "autotrade_unload";
  if ((hand && c.tokens.size() < 9) || (idOnly && c.tokens.size() < 8) || (!hand && !idOnly && c.tokens.size() < 9)) {
    result = "error command size";
    return true;
  }
  const int64_t id = std::atoll(c.tokens[7].c_str());
  const int value = c.tokens.size() > 8 ? std::atoi(c.tokens[8].c_str()) : 0;
  const char* contract = c.contract.c_str();
  const char* user = c.userId.c_str();
  const char* account = c.accountId.c_str();
  std::string error;
  auto refusal = [&](int code) {
    if (code == 0) return std::string("ok");
    w.setLastErrorText(error);
    return error.empty() ? std::string("操作失败(无错误描述)") : error;
  };
  if (name == "autotrade_update_status") result = refusal(manager.switchAutotradeStatus(contract, user, account, id, value, error));
  else if (name == "autotrade_set_can_open") result = refusal(manager.updateAutotradeSwitch(user, account, id, value != 0 ? 1 : 0, error));
  else if (name == "autotrade_update_is_debug") result = refusal(manager.updateAutotradeDebug(contract, user, account, id, value, error));
  else if (name == "autotrade_delete") result = manager.handleAutotradeDelete(contract, user, account, id);
  else if (name == "autotrade_open_position") result = manager.handleAutotradeOpenPosition(id, value, c.info);
  else if (name == "autotrade_close_position") result = manager.handleAutotradeClosePosition(id, value, c.info);
  else if (name == "autotrade_clear_all") result = manager.clearAutotradeStrategies(contract, user, account, id);
  else if (name == "autotrade_unload") result = manager.handleAutotradeUnload(contract, id);
  else if (name == "autotrade_update_default_strategy_setting")
    result = manager.updateDefaultStrategySetting(user, account, id, c.tokens[8]);
  else return false;
  return true;
}

bool handleAutoTradeRecordCommand(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                  std::string& body) {
  CTPAccountWorker& w = tools.worker();
  const int code = command.code;
  if (code == 736 || code == 737) {
    result = code == 736 ? basicOptions(w, command) : kindOptions(w, command);
    const bool payloadRefusal = result.rfind("bad autotrade", 0) == 0;
    if (result != "ok" && !result.empty() && !payloadRefusal) {
      char text[512];
      std::snprintf(text, sizeof text, "命令失败 [autotrade_option:%d]: %s", code, result.c_str());
      writeBackendTotalLog(w.account() ? w.account()->id : "-", 0, 0, 0, total_log_level::Error, text);
    }
    return true;
  }
  if (code == 738) {
    if (command.payloadLength < static_cast<int>(tillerbay::kSpreadTierOptionsBytes)) {
      result = "bad spread option payload";
      return true;
    }
    unsigned char record[tillerbay::kSpreadTierOptionsBytes];
    std::memcpy(record, command.payload, sizeof record);
    const int32_t version = numberAt<int32_t>(record, 0);
    result = version != 1 ? std::string("bad spread option version") : w.autoTrades().manager().applySpreadTierOptions(record);
    return true;
  }
  if (code == 739) {
    if (command.payloadLength <= 0) {
      result = "bad spread quick create payload";
      return true;
    }
    auto record = std::make_unique<unsigned char[]>(6912);
    std::memset(record.get(), 0, 6912);
    std::memcpy(record.get(), command.payload, std::min<std::size_t>(static_cast<std::size_t>(command.payloadLength), 6912));
    result = tools.createSpreadMarketMaker(record.get(), &body);
    return true;
  }
  return false;
}
