// Command 700: a new auto-trade. The record names the type and the contract it is listed under; the
// object of a known type gets a new id and its row is inserted through the worker's database before
// the answer (without one it goes to the database writer, which owns it from then on). A type without
// a class is refused.
// Run-loop thread.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_account_queries.h"
#include "db/autotrade_data.h"
#include "db/cppsqlite3.h"
#include "db/db_write_request.h"
#include "db/id_manager.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

constexpr std::size_t kAddAutoTradeBytes = 144;
constexpr std::size_t kTypeAt = 0;
// The front end's record: user id at 4, account id at 37, contract at 70, contract name at 103 (33
// bytes each), then a zero int32 and the period type at 140.
constexpr std::size_t kContractAt = 70;
constexpr std::size_t kContractNameAt = 103;
constexpr std::size_t kPeriodTypeAt = 140;

}  // namespace

void CTPAccountWorker::handleAddAutoTrade(const QKCommand& c, QKResponse& r) {
  if (commandPayloadBytes(c) < kAddAutoTradeBytes) {
    setResponse(r, c.requestId, kResultInvalidArgument, "算法交易的数据包不完整, 请重试");
    return;
  }
  int32_t type = 0;
  std::memcpy(&type, c.payload + kTypeAt, sizeof type);
  tillerbay::ZRAutoTrade* autoTrade = tillerbay::createAutoTradeByType(type);
  if (autoTrade == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "未知的算法交易类型 %d, 未新建", type);
    setResponse(r, c.requestId, kResultInvalidArgument, text);
    return;
  }
  const int64_t id = IDManager::instance().nextAutotradeId();
  autoTrade->id = id;
  autoTrade->autotradeType = type;
  autoTrade->sequence = static_cast<int32_t>(id & 0xffffffff);
  if (account_ != nullptr) {
    copyFixedText(autoTrade->userId, account_->user_id);
    copyFixedText(autoTrade->accountId, account_->id);
  }
  char contract[33] = {};
  std::memcpy(contract, c.payload + kContractAt, sizeof contract - 1);
  copyFixedText(autoTrade->contract, contract);
  // The name is the front end's GBK text, as the object keeps it.
  char name[33] = {};
  std::memcpy(name, c.payload + kContractNameAt, sizeof name - 1);
  copyFixedText(autoTrade->contractName, name);
  std::memcpy(&autoTrade->periodType, c.payload + kPeriodTypeAt, sizeof autoTrade->periodType);
  if (database_ != nullptr) {
    // Stored before the answer, so that the options the front end sends next with the new id (736,
    // 737) find the row; the object goes once it is written.
    const std::unique_ptr<tillerbay::ZRAutoTrade> owned(autoTrade);
    try {
      addAutotrade(*database_, *owned);
    } catch (const CppSQLite3Exception& e) {
      char text[320];
      std::snprintf(text, sizeof text, "新建算法交易未能保存: %.200s", e.errorMessage());
      setResponse(r, c.requestId, kResultInvalidArgument, text);
      return;
    }
  } else {
    persist(makeAutoTradeAdd(autoTrade));  // the request owns the object now
  }
  setResponse(r, c.requestId, kResultOk, "autotrade queued for async DB insert");
  const std::string body = std::to_string(id);
  std::memcpy(r.body, body.data(), body.size());
  r.bodyLength = static_cast<int32_t>(body.size());
}
