#pragma once
// QKClientProxy: the front end's one facade to the back end. Requests become QKCommands sent through
// the command transport and are awaited (other threads) or called back (the UI thread); pushes arrive
// through the stream transport, are cut into records by the stream decoder and fanned out to the
// listeners registered per slot (TypedSub). One proxy per process, held by the proxy holder from the
// start-up step that builds the transports until the staged shut-down deletes it.
//
// Threads: senders and setters on the UI thread (callback senders) or other threads (blocking
// senders); decoding and fan-outs on the stream transport's I/O thread; completions on the command
// transport's threads, which post their user-visible effect with postToUiThread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "shared/records/wire_records.h"
#include "transport/command_transport.h"
#include "transport/proxy/chunked_sets.h"
#include "transport/proxy/refusal_text.h"
#include "transport/proxy/snapshot_fallback.h"
#include "transport/proxy/tick_subscriptions.h"
#include "transport/proxy/typed_sub.h"
#include "transport/stream_decoder.h"
#include "transport/stream_transport.h"
#include "transport/transport_factory.h"

struct QKTradeData;
struct QKOrderUpdate;
struct QKBalanceUpdate;
struct QKPositionUpdate;

// How far a callback command has come; shared by the sender (which may show it) and the completion.
struct CommandProgress {
  enum State : int32_t { kSending = 0, kAnswered = 1, kFailed = 2 };
  std::atomic<int32_t> state{kSending};
  std::atomic<int32_t> result{0};
};

class QKClientProxy final : public StreamDecodeTarget {
 public:
  using ResultCallback = std::function<void(int32_t result, const char* message, const char* body)>;
  using ResponseCallback = std::function<void(const QKResponse&)>;

  QKClientProxy(std::unique_ptr<ICommandTransport> command, std::unique_ptr<IStreamTransport> stream);
  ~QKClientProxy() override;
  QKClientProxy(const QKClientProxy&) = delete;
  QKClientProxy& operator=(const QKClientProxy&) = delete;

  // Stamps the key on the caller's command and hands a copy to the transport. Without a command
  // transport the future is ready with 2003.
  std::future<QKResponse> submit(QKCommand& command);
  // Waits at most that many seconds; past them a zero-filled response with 2004 and
  // "facade await_response %ds timeout". For threads other than the UI thread.
  static QKResponse await_response(std::future<QKResponse>& future, int seconds);
  static QKResponse await_response_for_code(std::future<QKResponse>& future, uint16_t code);
  // The UI thread's way: stamps, sends, and posts the completion to the UI thread with the response
  // (the transport answers every command, with 2003, 1010 or 2004 when it cannot).
  std::shared_ptr<CommandProgress> sendWithCallback(QKCommand& command, ResponseCallback onUiThread);

  static void stampIdempotencyKey(QKCommand& command) noexcept;
  static RefusalResult buildNotLoggedInRefusal(const ZRContract* contract, const FutureStrategy* strategy,
                                               uint16_t code) {
    return ::buildNotLoggedInRefusal(contract, strategy, code);
  }
  // Posts a call of the callback with -1, "账户信息缺失, 命令未发送" and "" (nothing for an empty callback).
  static void reportCommandNotSent(ResultCallback callback);
  // Runs the function later on the UI thread, in posting order; queued until a window exists.
  static void postToUiThread(std::function<void()> fn);
  static void restoreListenerDispatchFlag(bool value) noexcept { TypedSub::setDispatchFlag(value); }

  uint32_t loggedInAccountCount() const;

  // Listener registry and its typed setters (callbacks run on the stream thread).
  TypedSub& listeners() noexcept { return listeners_; }
  void setTradeListener(TypedSub::Key key, std::function<void(const QKTradeData&)> cb);
  void setOrderListener(TypedSub::Key key, std::function<void(const QKOrderUpdate&)> cb);
  void setBalanceListener(TypedSub::Key key, std::function<void(const QKBalanceUpdate&)> cb);
  void setPositionListener(TypedSub::Key key, std::function<void(const QKPositionUpdate&)> cb);
  // Events 100, 101 and 102: the event code and the raw record.
  void setAccountConnectionListener(TypedSub::Key key, std::function<void(int32_t code, const unsigned char*)> cb);

  // Tick subscriptions and delivery (see tick_subscriptions.h).
  TickSubscriptions& ticks() noexcept { return ticks_; }
  void replayTickSubscriptions() { ticks_.replayTickSubscriptions(); }
  // The snapshot fallback of keys without a tick; the application installs its fetcher.
  SnapshotFallback& snapshots() noexcept { return snapshots_; }
  // Chunked sets of events 410, 411 and 710 and the waiters of their queries (see chunked_sets.h).
  ChunkedSets& chunkedSets() noexcept { return chunks_; }

  ICommandTransport* commandTransport() const noexcept { return command_.get(); }
  IStreamTransport* streamTransport() const noexcept { return stream_.get(); }

  // StreamDecodeTarget (stream thread).
  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) override;
  void onSignal300() override;
  void onAccountListChanged() override;
  void onContractListRecord(const ContractListRecord& record) override;

  // Reports the destructor's stages to the shut-down watchdog (the application installs it).
  static void setStageReporter(void (*reporter)(const char* text)) noexcept;

 private:
  std::unique_ptr<ICommandTransport> command_;
  std::unique_ptr<IStreamTransport> stream_;
  mutable std::mutex accountMutex_;
  std::set<std::string> loggedInAccounts_;
  TypedSub listeners_;
  ChunkedSets chunks_;
  TickSubscriptions ticks_;
  SnapshotFallback snapshots_;  // after ticks_: its worker is joined first
};

// Builds the proxy over the factory's two transports and installs the command channel's open
// handler, which replays the tick subscriptions of the proxy in the holder after every opening.
std::unique_ptr<QKClientProxy> buildClientProxy(TransportClients clients);

// The process-wide proxy holder: null before start-up builds the proxy and after shut-down deletes it.
void installClientProxy(QKClientProxy* proxy) noexcept;
QKClientProxy* clientProxy() noexcept;
