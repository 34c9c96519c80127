// The order commands of the worker's command handler: 302 inserts an order through the send gate,
// 301 queues the cancel of an order this session placed.

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "db/id_manager.h"
#include "paperctp/paper_process_state.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/exchange_type.h"
#include "shared/records/wire_records.h"

namespace {

// No result text of its own: the pane shows the refusal's message, which names the closable lots.
constexpr int32_t kResultCloseBeyondClosable = -11;

}  // namespace

void CTPAccountWorker::handleCancelOrder(const QKCommand& c, QKResponse& r) {
  if (trader() == nullptr) {
    setResponse(r, c.requestId, kResultNotConnected, "trader_api not ready");
    return;
  }
  const auto [front, session] = ownSession();
  OrderSlot* slot = orderSlots_->findOrderSlot(c.orderRef, front, session);
  if (slot == nullptr || slot->orderSysId[0] == '\0') {
    char msg[128];
    std::snprintf(msg, sizeof msg, "撤单失败: 无 OrderSysID(交易所未受理或已终态) ref=%.24s", c.orderRef);
    setResponse(r, c.requestId, kResultInvalidArgument, msg);
    return;
  }
  const char* exchange = c.exchange[0] ? c.exchange : slot->exchangeId;
  const int rc = enqueueCancelRequest(slot->orderSysId, c.contract, exchange);
  // The counter's refusal of it is said to the trader (onOrderActionError).
  if (rc == 0) traderCancels_.remember(slot->orderSysId, exchange, c.contract, c.orderRef);
  char msg[64];
  std::snprintf(msg, sizeof msg, "ReqOrderAction rt=%d", rc);
  setResponse(r, c.requestId, rc == 0 ? kResultOk : kResultSendFailed, msg);
}

void CTPAccountWorker::handleInsertOrder(const QKCommand& c, QKResponse& r) {
  if (trader() == nullptr) {
    setResponse(r, c.requestId, kResultNotConnected, "trader_api not ready");
    return;
  }
  if (account_ == nullptr) {
    setResponse(r, c.requestId, kResultNotLoggedIn, "");
    return;
  }
  ContractTradeInfo* info = findContractTradeInfo(c.contract);
  char text[256];
  char msg[128];
  if (info == nullptr) {
    lastErrorText_ = "订单取消 找不到合约信息";
    // The simulated account's contract list says why it lacks the contract (a refused row, no list).
    const std::string why = exchangeType() == static_cast<uint8_t>(ExchangeType::PaperCTP)
                                ? paperCTP::whyNoContract(c.contract)
                                : "合约表中没有 " + std::string(c.contract, strnlen(c.contract, sizeof c.contract));
    char said[256];
    std::snprintf(said, sizeof said, "contract=%.32s: %s", c.contract, why.c_str());
    setResponse(r, c.requestId, kResultContractNotFound, said);
    return;
  }
  if (c.price == 0) {
    std::snprintf(text, sizeof text, "%s 订单取消 价格为0", c.contract);
    lastErrorText_ = text;
    setResponse(r, c.requestId, kResultInvalidArgument, "price=0");
    return;
  }
  if (c.volume == 0) {
    std::snprintf(text, sizeof text, "%s 订单取消 头寸为0", c.contract);
    lastErrorText_ = text;
    setResponse(r, c.requestId, kResultInvalidArgument, "volume=0");
    return;
  }
  const int side = c.direction == 0 ? 1 : -1;
  if (orderSlots_->hasOppositeInFlight(c.contract, side)) {
    std::snprintf(text, sizeof text, "%s 反向订单在飞, 防自成交拦截", c.contract);
    lastErrorText_ = text;
    setResponse(r, c.requestId, kResultStrategyBusy, "reverse inflight");
    return;
  }
  if (c.offsetFlag != 0) {
    // The counter refuses a close beyond its closable lots; none is sent: the lots the account holds
    // on the closed side less what its working closes hold back (SHFE and INE by record). Working
    // closes are named only where they hold back lots the account has.
    const FreeToClose free = accountFreeToClose(*info, side);
    const bool byRecord = std::strcmp(info->exchange, "SHFE") == 0 || std::strcmp(info->exchange, "INE") == 0;
    const int closable = !byRecord ? free.total() : c.offsetFlag == 2 ? free.today : free.earlier;
    const int today = side > 0 ? info->tdShortLots : info->tdLongLots, earlier = side > 0 ? info->ydShortLots : info->ydLongLots;
    const int held = !byRecord ? today + earlier : c.offsetFlag == 2 ? today : earlier;
    if (c.volume > closable) {
      // Why no more can be closed, as it stands: lots held back by working closes, or on an exchange
      // that closes by record, lots of the other record than the close flag names.
      char why[64] = "";
      if (held > closable)
        std::snprintf(why, sizeof why, "(在途平仓单占%d手)", held - closable);
      else if (byRecord && c.offsetFlag != 2 && today > 0)
        std::snprintf(why, sizeof why, "(今仓%d手须平今)", today);
      else if (byRecord && c.offsetFlag == 2 && earlier > 0)
        std::snprintf(why, sizeof why, "(昨仓%d手须平仓)", earlier);
      std::snprintf(text, sizeof text, "%s %s可平持仓不足, 当前可平%d手%s, 请求%d手, 订单未发送", info->contract,
                    c.offsetFlag == 2 ? "平今" : "平仓", closable, why, c.volume);
      lastErrorText_ = text;
      setResponse(r, c.requestId, kResultCloseBeyondClosable, text);
      return;
    }
  }
  QKOrderRequest request;
  std::memset(&request, 0, sizeof request);
  copyFixedText(request.instrumentId, c.contract);
  copyFixedText(request.exchangeId, c.exchange[0] ? c.exchange : info->exchange);
  request.direction = c.direction == 0 ? 0 : 1;
  request.offsetFlag = c.offsetFlag;
  request.orderKind = c.orderKind;
  request.price = c.price;
  request.volume = c.volume;
  const uint32_t orderRef = IDManager::instance().nextOrderRef();
  if (orderRef == 0) {
    // The day's references are used up; the next one would run into the next day's numbers.
    lastErrorText_ = IDManager::kOrderRefsUsedUpText;
    setResponse(r, c.requestId, kResultSendFailed, IDManager::kOrderRefsUsedUpText);
    return;
  }
  std::snprintf(request.orderRef, sizeof request.orderRef, "%u", orderRef);
  warnOverMessageLimit(info->contract);
  int rc = gateOrderSend(request, 0, side, true, info, nullptr);
  if (rc == kSendQueued) rc = 0;
  if (rc != 0) releaseOrderRef(info, request.orderRef);
  std::snprintf(msg, sizeof msg, "ReqOrderInsert rt=%d ref=%s", rc, request.orderRef);
  setResponse(r, c.requestId, rc == 0 ? kResultOk : kResultSendFailed, msg);
}
