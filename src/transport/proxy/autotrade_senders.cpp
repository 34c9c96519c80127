// Auto-trade command senders of the client proxy: create (700), basic options (736), type options with
// the formula (737) and spread-tier options (738), each with a payload cut from the detail record.

#include <cstring>

#include "transport/proxy/autotrade_payloads.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_support.h"

using namespace proxy_detail;

// Common end of the four senders. The payload is copied into the command before the send, so
// callers may pass a local struct or vector; length must not exceed the command's payload field.
// The callers have already checked that cb is set.
void QKClientProxy::sendAutotradePayload(uint16_t code, const char* accountId, const void* payload, int32_t length,
                                         ResultCallback cb) {
  QKCommand c = blankCommand(code);
  copyFixedText(c.accountId, accountId);
  std::memcpy(c.payload, payload, static_cast<std::size_t>(length));
  c.payloadLength = length;
  // Reduces the response to 0 with an empty message, or -1 with the response's message. The body
  // text is passed in both cases and lives only as long as the callback runs, so a receiver must
  // copy what it keeps.
  sendWithCallback(c, [cb = std::move(cb)](const QKResponse& r) {
    const std::string body = responseBodyText(r);
    cb(r.result == kResultOk ? 0 : -1, r.result == kResultOk ? "" : r.message, body.c_str());
  });
}

// Without a callback nothing is sent at all. This sender asks only whether the command channel
// exists, while the three option senders ask canSend for the account.
void QKClientProxy::addAutotrade(const tillerbay::ZRAutoTradeData& detail, ResultCallback cb) {
  if (!cb) return;
  if (!command_) return reportCommandNotSent(std::move(cb));
  AutoTradeCreatePayload p;
  fillAutoTradeCreatePayload(detail, p);
  sendAutotradePayload(700, detail.accountId, &p, sizeof p, std::move(cb));
}

void QKClientProxy::sendAutotradeBasicOption(const tillerbay::ZRAutoTradeData& detail, ResultCallback cb) {
  if (!cb) return;
  if (!canSend(detail.accountId)) return reportCommandNotSent(std::move(cb));
  AutoTradeBasicOptions p;
  fillAutoTradeBasicOptions(detail, p);
  sendAutotradePayload(736, detail.accountId, &p, sizeof p, std::move(cb));
}

void QKClientProxy::sendAutotradeSpecialOption(const tillerbay::ZRAutoTradeData& detail,
                                               const AutoTradeSpecialInput& input, ResultCallback cb) {
  if (!cb) return;
  if (!canSend(detail.accountId)) return reportCommandNotSent(std::move(cb));
  std::vector<unsigned char> payload;
  if (!buildAutoTradeSpecialOptions(detail, input, payload)) {
    // A formula that is too long is reported through the callback with -1, as a refused command
    // would be, but no command leaves the client. The report goes through postToUiThread and is
    // not called from here.
    postToUiThread([cb = std::move(cb)] { cb(-1, "指标公式过长, 无法保存", ""); });
    return;
  }
  sendAutotradePayload(737, detail.accountId, payload.data(), static_cast<int32_t>(payload.size()), std::move(cb));
}

void QKClientProxy::sendSpreadTierOption(const char* accountId, const SpreadTierOptions& options, ResultCallback cb) {
  if (!cb) return;
  if (!canSend(accountId)) return reportCommandNotSent(std::move(cb));
  // The caller's record is const, so the version is set in a copy; whatever version the caller put
  // in is replaced by 1.
  SpreadTierOptions p = options;
  p.version = 1;
  sendAutotradePayload(738, accountId, &p, sizeof p, std::move(cb));
}
