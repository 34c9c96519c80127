#pragma once
// The market-data adapter interface. One adapter per exchange kind carries that kind's market data
// (the kind's link); the CTP, openctp and stock-option adapters and the local replay adapter all
// implement it and write what they receive as QKTick records into the hub of their kind.
//
// Threading: the operations are called by the link builder (login thread, switch thread, shut-down)
// and, for subscribe/unsubscribe, by the dispatcher thread through the link functions. The message
// callback is called on the broker API's own callback thread; it is installed and replaced under a
// lock of its own, so no thread ever calls it while another replaces it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Adapters report failures (login refused, error responses) with ok = false and success notices with
// ok = true. May be empty; then nothing is called.
using QKMdMessageCallback = std::function<void(bool ok, const char* text)>;

class QKMdApi {
 public:
  QKMdApi() = default;
  QKMdApi(const QKMdApi&) = delete;
  QKMdApi& operator=(const QKMdApi&) = delete;
  virtual ~QKMdApi() = default;

  // Creates the broker API instance with its flow folder; false when it exists already or cannot
  // be created.
  virtual bool Init(const char* flowPath) = 0;
  // Detaches from and releases the broker API instance; once per adapter. No callback runs in the
  // adapter after it returns.
  virtual void Release() = 0;
  // Registers the front and starts the connection.
  virtual void RegisterFront(const char* frontAddress) = 0;
  // Stores the credentials (kept for re-login after a reconnect) and sends the login when connected.
  virtual int32_t Login(const char* brokerId, const char* investorId, const char* password) = 0;
  virtual int32_t SubscribeMarketData(char* ids[], int count) = 0;
  virtual int32_t UnSubscribeMarketData(char* ids[], int count) = 0;
  // Blocks up to timeoutMs (steady clock) for the login; true when logged in.
  virtual bool WaitForLogin(int timeoutMs) = 0;
  // Tuning of the broker API's callback thread (cpu -1 and priority 0 leave it unchanged).
  virtual void SetCallbackThread(int cpu, int priority) = 0;

  // Any thread, also while the broker API's thread delivers messages: a message in flight runs the
  // callback it found; later ones run the new one.
  void setMessageCallback(QKMdMessageCallback cb) {
    std::lock_guard<std::mutex> lock(messageMutex_);
    messageCallback_ = std::move(cb);
  }

 protected:
  void notifyMessage(bool ok, const char* text) const {
    QKMdMessageCallback cb;
    {
      std::lock_guard<std::mutex> lock(messageMutex_);
      cb = messageCallback_;
    }
    if (cb) cb(ok, text);  // outside the lock: the callback may install another
  }

 private:
  mutable std::mutex messageMutex_;
  QKMdMessageCallback messageCallback_;  // guarded by messageMutex_
};

// One byte per exchange kind, 1 while the kind's market-data front is disconnected. Set by the
// adapters (1 on disconnect, 0 with a release store on every successful login), read by the workers.
inline constexpr int kMdExchangeKinds = 8;
extern std::atomic<uint8_t> mdLinkDown[kMdExchangeKinds];
