// Session senders of the client proxy: strategy add and status, and the local mirrors the senders keep.

#include <cstdlib>
#include <cstring>

#include "core/trace_print_utf8.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/strategy_add_payload.h"

using namespace proxy_detail;

int32_t QKClientProxy::addStrategy(const FutureStrategy* strategy, int64_t* outId, std::string* outReason) {
  if (outReason) outReason->clear();
  if (!command_) {
    if (outReason) *outReason = "command transport not connected";
    return kResultNotConnected;
  }
  if (!strategy) {
    if (outReason) *outReason = "strategy is null";
    return kResultInvalidArgument;
  }
  QKCommand c = blankCommand(404);
  copyFixedText(c.accountId, strategy->account_id);
  StrategyAddPayload p;
  fillStrategyAddPayload(p, *strategy);
  setBinaryPayload(c, p);
  const QKResponse r = sendAndWait(c);
  if (r.result == kResultOk) {
    const std::string body = responseBodyText(r);
    if (outId && !body.empty()) *outId = std::strtoll(body.c_str(), nullptr, 10);
    return kResultOk;
  }
  if (outReason) *outReason = std::string(r.message).substr(0, 191);
  return r.result;
}

void QKClientProxy::upsertClientStrategy(int64_t, std::shared_ptr<FutureStrategy> strategy) {
  if (strategy) storeClientStrategy(strategy->id, std::move(strategy));
}

void QKClientProxy::registerLocalTriggerLine(std::shared_ptr<StrategyTriggerLine> line) {
  if (!line) return;
  const int64_t id = line->id;
  if (!insertClientTriggerLineIfAbsent(std::move(line)))
    TracePrintUtf8("[TL-REG] 触发线 id=%lld 事件已先到, 跳过本地副本注册(status 以后端为准)\n",
                   static_cast<long long>(id));
}
