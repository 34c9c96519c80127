/*
 * Joins the front end to the back end: commands go out through one transport, and pushed records
 * come back through another and are spread to caches and listeners. Outgoing commands pass through
 * submit, which yields a future, or sendWithCallback, which posts the completion to the UI thread;
 * both stamp a key first and answer locally when there is no transport or no named account.
 * Incoming records enter at onEventRecord, are checked for size, and go to a handler, a table or a
 * listener slot. The constructor ties the tick, snapshot, chunk and contract members together with
 * callbacks into this object, so construction and teardown order matter. Code that may run after
 * the proxy is gone looks it up through the process-wide holder instead of keeping a pointer.
 */
#include "transport/proxy/client_proxy.h"
#include "transport/command_codes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "backend/account_ledger.h"
#include "contract/contract_quotes.h"
#include "contract/frontend_account_list.h"
#include "core/trace_print_utf8.h"
#include "backend/worker/account_query_records.h"
#include "backend/worker/message_volume.h"
#include "backend/worker/worker_events.h"
#include "shared/records/qk_trade_records.h"
#include "transport/command_timeouts.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/idempotency_stamp.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/ui_thread_poster.h"

namespace {

// The holder does not own the proxy: installing stores a bare pointer and frees nothing. It is
// atomic because the UI thread and transport callbacks read it.
std::atomic<QKClientProxy*> g_proxy{nullptr};
std::atomic<void (*)(const char*)> g_stageReporter{nullptr};

void reportStage(const char* text) {
  // The pointer is loaded once, so the one tested is the one called even if another thread swaps
  // the reporter in between.
  if (auto* report = g_stageReporter.load()) report(text);
}

// Builds an answer that never came from the back end, in the same shape as a real one, so callers
// need no separate error path. The zero fill keeps fields that are not set from holding stack
// garbage.
QKResponse localResponse(int32_t requestId, int32_t result, const char* message) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  setResponse(r, requestId, result, message);
  return r;
}

// A state-changing command goes to the account it names and to no other: one that names none is
// answered here and never sent.
bool namesNoAccount(const QKCommand& c) noexcept { return !c.accountId[0] && requiresNamedAccount(c.code); }

QKResponse noAccountResponse(const QKCommand& c) {
  return localResponse(c.requestId, kResultNotLoggedIn, "no account named: not sent");
}

// Records arrive at any byte offset of the payload: copied out before typed use.
template <class T, class F>
void withRecord(const unsigned char* record, int size, F&& f) {
  // A record whose size differs from the struct is dropped silently; a longer one is not cut to
  // fit. T has to be trivially copyable, since its bytes are filled by memcpy.
  if (size != static_cast<int>(sizeof(T))) return;
  T copy;
  std::memcpy(static_cast<void*>(&copy), record, sizeof(T));
  f(copy);  // may be changed by the callee (the tick map writes the tick's deltas)
}

// Adapts a typed callback to the untyped pointer the slots carry. The cast is unchecked, so T has
// to be the type fanned out on that slot, for instance QKOrderUpdate for kSlotOrders. An empty
// callback stays empty: a wrapper around it would look callable and throw when called.
template <class T>
TypedSub::Callback typed(std::function<void(const T&)> cb) {
  if (!cb) return {};
  return [cb = std::move(cb)](const void* record) { cb(*static_cast<const T*>(record)); };
}

}  // namespace

void installClientProxy(QKClientProxy* proxy) noexcept { g_proxy.store(proxy); }
QKClientProxy* clientProxy() noexcept { return g_proxy.load(); }
void QKClientProxy::setStageReporter(void (*reporter)(const char*)) noexcept { g_stageReporter.store(reporter); }

// Members are initialised in the order the class declares them, so command_, stream_ and
// listeners_ exist before the members that take them. The lambdas capture this and are meant to
// run later, when the members they name have been built.
QKClientProxy::QKClientProxy(std::unique_ptr<ICommandTransport> command, std::unique_ptr<IStreamTransport> stream)
    : command_(std::move(command)),
      stream_(std::move(stream)),
      listeners_(stream_.get()),
      chunks_(listeners_),
      ticks_(stream_.get(), [this](uint16_t code, int32_t kind, const char* contract) {
        if (!command_) return;
        QKCommand c;
        std::memset(&c, 0, sizeof c);
        c.header = 24;
        c.code = code;
        copyFixedText(c.contract, contract);
        // The exchange kind travels in the volume field of this command.
        c.volume = kind;
        submit(c);  // not awaited: the transport still sends
      }),
      snapshots_([this](int32_t kind, const char* code, const QKTick& tick) { ticks_.deliverTickToKey(kind, code, tick); }),
      contracts_([this](const std::string& account) { requestContractSnapshot(account.c_str()); }) {
  // These hooks are set in the body because ticks_ is built before snapshots_, which they call
  // into. The two members refer to each other: ticks_ asks for snapshots, and snapshots_ delivers
  // what it fetched through ticks_.
  ticks_.setSnapshotHooks([this](int32_t kind, const char* code) { snapshots_.requestSnapshot(kind, code); },
                          [this](int32_t kind, const char* code, QKTick& out) {
                            return snapshots_.cachedTick(kind, code, out);
                          });
  ticks_.setReplayInactiveCheck([this](int32_t kind) { return isLocalReplayInactive(kind); });
  ticks_.setForwardScheduler([](const char* code, int32_t kind) { tillerbay::scheduleSyntheticForward(code, kind); });
  ticks_.setBeforeDelivery([this] { markStrategiesAtLatestTicks(); });
  // Runs on the stream thread for a strategy first seen in a full broadcast. Without a handler, a
  // poster or an existing window the strategy is not subscribed here, and this hook does not try
  // again.
  chunks_.setNewStrategyHook([this](const FutureStrategy& s) {
    ITickMarketDataHandler* handler = strategyMdHandler_.load();
    UiThreadPoster* poster = uiThreadPoster();
    if (handler && poster && poster->windowExists()) subscribeStrategyMd(&s, handler);
  });
  // A proxy without a stream is allowed: it can send commands, and the stream set-up below is
  // skipped.
  if (!stream_) return;
  // Frames go to the process-wide stream decoder; the transport's own handler takes nothing.
  stream_->setHandler([](int32_t, const char*, const unsigned char*) {});
  // The work is posted to the UI thread and finds the proxy through the holder only when it runs.
  // Capturing this would leave a dangling pointer if the proxy were deleted while the function was
  // queued.
  stream_->setReconnectHandler([] {
    postToUiThread([] {
      if (QKClientProxy* proxy = clientProxy()) proxy->reconcileAfterStreamReconnect();
    });
  });
  for (int32_t type : {kSubAccounts, kSubContracts, kSubStrategies, kSubCombinations}) {
    stream_->subscribe(type, "");
    listeners_.holdType(type);
  }
}

// The transports are reset by hand because automatic destruction runs in reverse declaration order
// and would destroy listeners_, chunks_ and ticks_ while the transports could still call into
// them. The stream goes first, since handling a push may submit a command through command_.
QKClientProxy::~QKClientProxy() {
  reportStage("proxy.dtor: stream.reset (join WS run_thread)");
  stream_.reset();
  reportStage("proxy.dtor: command.reset");
  command_.reset();
  // The front end's copies of the strategies and their trigger lines were the ended session's books:
  // a proxy made after this one (a log-in in the same process) starts from its own login's lists.
  clearClientStrategies();
  resetClientTriggerLines();
  reportStage("proxy.dtor: done (listeners 等成员随后逆序析构)");
}

// The leading :: picks the free function; without it the method would call itself without end.
void QKClientProxy::stampIdempotencyKey(QKCommand& command) noexcept { ::stampIdempotencyKey(command); }

// The missing transport is tested before the missing account, so a command with both problems is
// answered with kResultNotConnected. Either refusal comes back as a future that is already ready,
// so callers wait on it as on any other.
std::future<QKResponse> QKClientProxy::submit(QKCommand& command) {
  stampIdempotencyKey(command);
  if (!command_) {
    std::promise<QKResponse> none;
    none.set_value(localResponse(command.requestId, kResultNotConnected, "no command transport"));
    return none.get_future();
  }
  if (namesNoAccount(command)) {
    std::promise<QKResponse> refused;
    refused.set_value(noAccountResponse(command));
    return refused.get_future();
  }
  auto copy = std::make_unique<QKCommand>(command);
  auto future = command_->sendCommand(*copy);
  // The payloads of 122 and 123 carry passwords, so this heap copy is wiped before it is freed.
  // The caller's own command is left as it is.
  if (copy->code == 122 || copy->code == 123) proxy_detail::wipe(copy->payload, sizeof copy->payload);
  return future;
}

// An invalid future gets the timed-out answer at once, without waiting. After a real time-out the
// future is still valid and can be awaited again, but once an answer was taken get() has made it
// invalid, so a second call reports a time-out. The local answer carries request id 0 because the
// id is not known here.
QKResponse QKClientProxy::await_response(std::future<QKResponse>& future, int seconds) {
  if (future.valid() && future.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
    return future.get();
  char text[64];
  std::snprintf(text, sizeof text, "facade await_response %ds timeout", seconds);
  return localResponse(0, kResultTimedOut, text);
}

QKResponse QKClientProxy::await_response_for_code(std::future<QKResponse>& future, uint16_t code) {
  // The division drops the fraction: 2500 ms waits 2 s, and anything under 1000 ms becomes 0,
  // which merely checks whether the answer is already there.
  return await_response(future, CommandTimeouts::forCode(code).facadeAwaitMs / 1000);
}

std::shared_ptr<CommandProgress> QKClientProxy::sendWithCallback(QKCommand& command, ResponseCallback onUiThread) {
  auto progress = std::make_shared<CommandProgress>();
  stampIdempotencyKey(command);
  // The one completion for all outcomes, local refusals included. Progress is updated on the
  // thread that completes the command, even without a callback, while the callback itself is
  // always posted and so does not run inside this call.
  auto complete = [progress, cb = std::move(onUiThread)](const QKResponse& response) {
    // The result is stored before the state, so a reader that sees kAnswered or kFailed also finds
    // the result that belongs to it.
    progress->result.store(response.result);
    progress->state.store(response.result == kResultOk ? CommandProgress::kAnswered : CommandProgress::kFailed);
    if (!cb) return;
    // The response is a reference that need not outlive this call, while the posted function runs
    // later, so it takes a shared copy along.
    auto copy = std::make_shared<QKResponse>(response);
    postToUiThread([cb, copy] { cb(*copy); });
  };
  if (!command_) {
    complete(localResponse(command.requestId, kResultNotConnected, "no command transport"));
    return progress;
  }
  if (namesNoAccount(command)) {
    complete(noAccountResponse(command));
    return progress;
  }
  auto copy = std::make_unique<QKCommand>(command);
  command_->sendCommand(*copy, std::move(complete));
  return progress;
}

void QKClientProxy::reportCommandNotSent(ResultCallback callback) {
  if (!callback) return;
  postToUiThread([cb = std::move(callback)] { cb(-1, commandNotSentText(), ""); });
}

void QKClientProxy::postToUiThread(std::function<void()> fn) { postUiFunction(std::move(fn)); }

uint32_t QKClientProxy::loggedInAccountCount() const {
  std::lock_guard<std::mutex> lock(accountMutex_);
  return static_cast<uint32_t>(loggedInAccounts_.size());
}

void QKClientProxy::setTradeListener(TypedSub::Key key, std::function<void(const QKTradeData&)> cb) {
  listeners_.setSlot(key, kSlotTrades, typed(std::move(cb)));
}
void QKClientProxy::setOrderListener(TypedSub::Key key, std::function<void(const QKOrderUpdate&)> cb) {
  listeners_.setSlot(key, kSlotOrders, typed(std::move(cb)));
}
void QKClientProxy::setBalanceListener(TypedSub::Key key, std::function<void(const QKBalanceUpdate&)> cb) {
  listeners_.setSlot(key, kSlotFunds, typed(std::move(cb)));
}
void QKClientProxy::setPositionListener(TypedSub::Key key, std::function<void(const QKPositionSnapshotRecord&)> cb) {
  listeners_.setSlot(key, kSlotPositions, typed(std::move(cb)));
}
void QKClientProxy::setSettlementChunkListener(TypedSub::Key key, std::function<void(const QKSettlementChunk&)> cb) {
  listeners_.setSlot(key, kSlotSettlementChunk, typed(std::move(cb)));
}
void QKClientProxy::setNoticeChunkListener(TypedSub::Key key, std::function<void(const QKNoticeChunk&)> cb) {
  listeners_.setSlot(key, kSlotNoticeChunk, typed(std::move(cb)));
}


// Slot callbacks receive a single pointer, so the event code and the raw bytes arrive packed in a
// ConnectionRecord and are taken apart here. An empty callback is handed on empty.
void QKClientProxy::setAccountConnectionListener(TypedSub::Key key,
                                                 std::function<void(int32_t, const unsigned char*)> cb) {
  TypedSub::Callback wrapped;
  if (cb)
    wrapped = [cb = std::move(cb)](const void* record) {
      const auto* r = static_cast<const proxy_detail::ConnectionRecord*>(record);
      cb(r->code, r->bytes);
    };
  listeners_.setAccountConnection(key, std::move(wrapped));
}

// Entry point for decoded records, on the stream thread. Types without a case are ignored. The
// record pointer may be unaligned, so typed handlers get a copy; handlers that take raw bytes get
// the pointer after a size check.
void QKClientProxy::onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) {
  switch (type) {
    case kEventTick:
      withRecord<QKTick>(record, size, [&](QKTick& t) { ticks_.onTickPush(t); });
      return;
    case kEventOrder:
      withRecord<QKOrderUpdate>(record, size, [&](const QKOrderUpdate& r) { listeners_.fanOut(kSlotOrders, &r); });
      return;
    case kEventTrade:
      if (size == static_cast<int>(sizeof(QKTradeData))) onTradePush(record);
      return;
    case kEventCoded:
      onCodedEvent(code, record, size);
      return;
    default:
      return;
  }
}

void QKClientProxy::onCodedEvent(int32_t code, const unsigned char* record, int size) {
  // Counted fan-out of a record passed on whole, copied out first.
  auto passOn = [&](int slot) {
    // The copy lives until the fan-out returns, so a listener that needs the record later has to
    // copy it.
    std::vector<unsigned char> copy(record, record + size);
    listeners_.fanOut(slot, copy.data());
  };
  switch (code) {
    case 100:
    case 101:
    case 102:
      // The three codes share one record layout, so the code is passed along for the handler to
      // tell them apart.
      if (size == 192) onAccountConnection(code, record);
      return;
    case 110:
      withRecord<QKAccountListUpdate>(record, size, [&](const QKAccountListUpdate& r) { onAccountListUpdate(r); });
      return;
    case 121:
      withRecord<QKAccountLinkState>(record, size, [&](const QKAccountLinkState& r) { onAccountLinkState(r); });
      return;
    case 200: return passOn(kSlotEvent200);
    case 220:
      withRecord<CommissionRateRecord>(record, size, [&](const CommissionRateRecord& r) { contracts_.onCommissionRates(r); });
      return;
    case 230:
      withRecord<QKContractMessageVolumeUpdate>(record, size, [&](const QKContractMessageVolumeUpdate& r) { listeners_.fanOut(kSlotMessageVolume, &r); });
      return;
    case 240:
      withRecord<ProductNameRecord>(record, size, [&](const ProductNameRecord& r) { contracts_.onProductNames(r); });
      return;
    case 250:
      withRecord<ProductRecord>(record, size, [&](const ProductRecord& r) { contracts_.onProducts(r); });
      return;
    case 260: return passOn(kSlotReconcileSummary);
    case 270:
      withRecord<QKSettlementDownloadProgress>(record, size, [&](const QKSettlementDownloadProgress& r) {
        listeners_.fanOut(kSlotSettlementDownload, &r);
      });
      return;
    case 310:
      withRecord<QKPositionSnapshotRecord>(record, size, [&](const QKPositionSnapshotRecord& r) { listeners_.fanOut(kSlotPositions, &r); });
      return;
    case 311:
      withRecord<QKCombPositionUpdate>(record, size, [&](const QKCombPositionUpdate& r) { listeners_.fanOut(kSlotCombPositions, &r); });
      return;
    case 312:
      withRecord<QKCombActionUpdate>(record, size, [&](const QKCombActionUpdate& r) { listeners_.fanOut(kSlotCombActions, &r); });
      return;
    case kEventCodeFunds:
      if (size == static_cast<int>(sizeof(QKBalanceUpdate))) onBalancePush(record);
      return;
    case 330:
      if (size == static_cast<int>(sizeof(LegOrderHistoryRecord))) onLegOrderHistoryRecord(record);
      return;
    case 340:
      withRecord<QKSettlementChunk>(record, size, [&](const QKSettlementChunk& r) { listeners_.fanOut(kSlotSettlementChunk, &r); });
      return;
    case 341:
      withRecord<QKNoticeChunk>(record, size, [&](const QKNoticeChunk& r) { listeners_.fanOut(kSlotNoticeChunk, &r); });
      return;
    case 342: return passOn(kSlotAccountGroupChange);
    case 400:
      withRecord<StrategySummary>(record, size, [&](const StrategySummary& r) { onStrategyUpdate(r); });
      return;
    case 401:
      withRecord<StrategySummary>(record, size, [&](const StrategySummary& r) { onStrategyRemoved(r); });
      return;
    case 402:
      withRecord<StrategyLite>(record, size, [&](const StrategyLite& r) { onStrategyExtra(r); });
      return;
    case 410:
      withRecord<QKDataChunk>(record, size, [&](const QKDataChunk& c) { chunks_.onStrategyChunk(c); });
      return;
    case 411:
      withRecord<QKDataChunk>(record, size, [&](const QKDataChunk& c) { chunks_.onContractStrategyTradeChunk(c); });
      return;
    case 420: return passOn(kSlotEvent420);
    case 430:
      if (size == 64) {
        int64_t id;
        // The id is the first eight bytes of the record and is copied out because the address may
        // not be aligned for an int64_t.
        std::memcpy(&id, record, 8);
        onStrategyNotice(id);
      }
      return;
    case 500:
      withRecord<TriggerLineSummary>(record, size, [&](const TriggerLineSummary& r) { onTriggerLineSnapshot(r); });
      return;
    case 501:
      withRecord<TriggerLineSummary>(record, size, [&](const TriggerLineSummary& r) { onTriggerLineRemoved(r); });
      return;
    case 510:
      withRecord<TriggerLineWire>(record, size, [&](const TriggerLineWire& r) { onTriggerLineFull(r); });
      return;
    case 600:
      withRecord<MultilegContractSummary>(record, size,
                                          [&](const MultilegContractSummary& r) { onMultilegContractPush(r); });
      return;
    case 700:
      withRecord<QKAutotradeStatus>(record, size, [&](const QKAutotradeStatus& r) { onAutotradeStatus(r); });
      return;
    case 710:
      withRecord<QKDataChunk>(record, size, [&](const QKDataChunk& c) { chunks_.onAutotradeDataChunk(c); });
      return;
    case 900:
      if (size == 1024) onLogLine(record);
      return;
    case 901:
      if (size == 64) onEvent901(record);
      return;
    case kReplayEndedEvent:
      if (size == 64) onReplayEnded(record);
      return;
    default:
      return;
  }
}

// This signal has no record, so its listeners get a null pointer and must not dereference it; a
// callback wrapped by typed() would.
void QKClientProxy::onSignal300() { listeners_.fanOut(kSlotSignal300, nullptr); }
void QKClientProxy::onAccountListChanged() {}
void QKClientProxy::onContractListRecord(const ContractListRecord& record) { contracts_.onContractListRecord(record); }

std::unique_ptr<QKClientProxy> buildClientProxy(TransportClients clients) {
  // The handler is installed before the proxy exists and looks it up at each opening. A channel
  // that opens before installClientProxy was called therefore replays nothing at that moment.
  if (clients.command)
    clients.command->setOpenHandler([] {
      if (QKClientProxy* proxy = clientProxy()) proxy->replayTickSubscriptions();
    });
  return std::make_unique<QKClientProxy>(std::move(clients.command), std::move(clients.stream));
}

int QKClientProxy::markStrategiesAtLatestTicks(int64_t strategyId) {
  // Finds the latest tick for one leg. The leg's own account decides the exchange kind, and the
  // strategy's account serves only when the leg names none. False means no tick could be given:
  // unknown account, kind outside 0 to 7, empty contract, or nothing held for that key.
  const auto tickOf = [this](const FutureStrategy& s, const FutureStrategyLeg& leg, QKTick& out) {
    const char* accountId = leg.account_id[0] ? leg.account_id : s.account_id;
    const CTPAccount* account = accountId[0] ? tillerbay::findAccountById(accountId) : nullptr;
    if (!account || account->exchange_type < 0 || account->exchange_type > 7 || !leg.contract[0]) return false;
    return ticks_.getLatestTick(account->exchange_type, leg.contract, out);
  };
  return markClientStrategies(tickOf, profitIncludesHistoryFee_.load(), strategyId);
}

// Every check comes before the first subscription, so a return of -1 means nothing was subscribed.
// A return of 0 means the checks passed; the outcome of the single subscriptions is not reported.
int32_t QKClientProxy::subscribeStrategyMd(const FutureStrategy* s, ITickMarketDataHandler* handler) {
  if (!s || !handler) return -1;
  CTPAccount* account = s->account_id[0] ? tillerbay::findAccountById(s->account_id) : nullptr;
  if (!account || account->exchange_type < 0 || account->exchange_type > 7) {
    TracePrintUtf8("[ACCT-INVARIANT] subscribeStrategyMd 策略账户解析不到交易所, strategyId=%lld accountId='%s', 不订阅\n",
                   static_cast<long long>(s->id), s->account_id);
    return -1;
  }
  const uintptr_t window = handler->tickWindowHandle();
  if (!window) return -1;
  const int32_t kind = account->exchange_type;
  const char* main = s->underlying;
  // A strategy without a main contract skips this block, synthetic forward included, and still
  // gets its legs subscribed.
  if (main[0]) {
    ticks_.subscribeContractCode(kind, main, handler, window, kTickModeQueued);
    tillerbay::scheduleSyntheticForward(main, kind);
  }
  // The count comes with the record, so it is capped at the size of the leg array; zero or a
  // negative count runs no pass. Legs without a contract are skipped, not taken as the end of the
  // list.
  for (int i = 0; i < std::min(s->leg_count, kStrategyMaxLegs); ++i)
    if (s->legs[i].contract[0]) ticks_.subscribeContractCode(kind, s->legs[i].contract, handler, window, kTickModeQueued);
  return 0;
}
