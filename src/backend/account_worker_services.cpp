/*
 * Holds the process-wide set of worker services and turns account changes into type 4 stream
 * events. Installing and reading the set go through one mutex, and readers get a copy, so they
 * call the services without holding it. The two emitters fill a zeroed fixed-size record and pass
 * it to publishCoded, which wraps it in an event keyed by the account id.
 */
#include "backend/account_worker_services.h"
#include "core/trace_print_utf8.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "backend/transport_hooks.h"
#include "broker/md_dispatcher.h"
#include "broker/md_diag.h"

namespace {

std::mutex g_servicesMutex;
AccountWorkerServices g_services;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Record is copied byte for byte, so it must be trivially copyable and fit the payload; the
// callers pass records of 192 and 64 bytes.
template <class Record>
void publishCoded(int32_t code, const char* key, const Record& record) {
  StreamEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.header = 24;
  ev.type = 4;
  ev.code = code;
  copyFixedText(ev.key, key ? key : "");
  ev.recordCount = 1;
  ev.payloadLength = sizeof(Record);
  std::memcpy(ev.payload, &record, sizeof(Record));
  publishEvent(ev);
}

}  // namespace

// Replaces the whole set: a service left empty in the argument is empty afterwards, even if it was
// installed before.
void installAccountWorkerServices(AccountWorkerServices services) {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  g_services = std::move(services);
}

AccountWorkerServices accountWorkerServices() {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  return g_services;
}

void detachWorkerFromMarketData(AccountWorker* worker) {
  if (!worker || worker->exchangeType() >= kMdDispatcherCount) return;
  if (!mdDispatcher(worker->exchangeType()).removeSubscriberAndWait(worker))
    TracePrintUtf8("[MD] [!] worker 摘除超时(dispatcher 未响应) kind=%d\n", worker->exchangeType());
}

void emitAccountConnEvent(const char* accountId, int exchangeType, int code, int stage, int result, const char* text) {
  AccountConnEventRecord r;
  // Clears the padding too, since the whole record is sent as raw bytes.
  std::memset(&r, 0, sizeof r);
  r.timeMs = nowMs();
  copyFixedText(r.accountId, accountId ? accountId : "");
  r.exchangeType = exchangeType;
  // Code 100 gives 1 and 101 gives 2; 102 and every other code give 3.
  r.linkState = code == 100 ? 1 : code == 101 ? 2 : 3;
  r.stage = stage;
  r.result = result;
  // At most 127 bytes, cut before a character that would not fit whole.
  copyUtf8Text(r.text, text ? text : "");
  TracePrintUtf8("[emitAccountConnEvent] cmd=%d acct=%s kind=%d msg=%s\n", code, r.accountId, exchangeType,
             r.text);
  publishCoded(code, r.accountId, r);
}

void publishAccountStateEvent(const char* accountId, int exchangeType, int state) {
  AccountStateEventRecord r;
  std::memset(&r, 0, sizeof r);
  r.timeMs = nowMs();
  copyFixedText(r.accountId, accountId ? accountId : "");
  r.exchangeType = exchangeType;
  r.state = state;
  publishCoded(110, r.accountId, r);
}
