#pragma once
// The intraday tick core of one contract (or one combination): it takes every tick of the contract,
// drops those outside the product's trading session once the product's bounds are known, classifies
// each trade and appends an immutable record to the contract's intraday tick queue, which the chart's
// depth column reads. One core per contract code is shared by every chart of that contract
// (dom_core_registry.h).
//
// Ticks arrive on one thread (the proxy's delivery); lastTick, tickCounter and session are touched
// only there. A tick of the simulated exchange earlier than the one before means that its replay began
// again: the queue then starts afresh with it. The queue is the one shared structure, guarded by its
// own reader/writer lock.

#include <cstdint>
#include <memory>

#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/model/dom/session_descriptor.h"
#include "shared/records/qk_tick.h"
#include "transport/proxy/tick_subscriptions.h"

namespace tillerbay {
class ZRContract;
}

namespace chart::model {

// A zero-filled record with NaN averages, allocated with its reference count.
std::shared_ptr<chart::engine::DomTickRecord> makeDomTick();

class alignas(64) CTPDomCore : public ITickMarketDataHandler {
 public:
  // Copies the contract (null: none) and its minimum tick (1.0 without a contract).
  explicit CTPDomCore(const tillerbay::ZRContract* contract);
  // Drops the core's tick subscriptions through the client proxy and empties the queue.
  ~CTPDomCore() override;
  CTPDomCore(const CTPDomCore&) = delete;
  CTPDomCore& operator=(const CTPDomCore&) = delete;

  // Subscribes the contract's ticks (a combination's legs) through the client proxy, queued so that
  // none is lost; false without a proxy or contract.
  bool subscribeTicks();

  void onTick(const QKTick& tick) override { onDepthMarketData(tick); }
  void onDepthMarketData(const QKTick& tick);

  const tillerbay::ZRContract* contract() const { return contract_.get(); }
  double minTick() const { return minTick_; }
  const std::shared_ptr<chart::engine::DomTickQueue>& tickRing() const { return tickRing_; }
  bool sessionKnown() const { return sessionKnown_; }

  // How the session bounds are read (readSessionDescriptor unless replaced, e.g. by a test).
  using SessionReader = SessionDescriptor (*)(const tillerbay::ZRContract*);
  void setSessionReader(SessionReader reader) { readSession_ = reader; }

 private:
  void readSessionEvery64thTick();
  bool outsideSession(const QKTick& tick) const;
  std::shared_ptr<chart::engine::DomTickRecord> combinationRecord(const QKTick& tick) const;
  void logGap(const QKTick& tick) const;
  // A tick of the simulated exchange earlier than the last one: its replay began again.
  bool replayBeganAgain(const QKTick& tick) const;
  void emptyQueue();

  static constexpr uint8_t kSimulatedExchange = 4;

  std::unique_ptr<tillerbay::ZRContract> contract_;
  QKTick lastTick_{};
  double minTick_ = 1.0;
  std::shared_ptr<chart::engine::DomTickQueue> tickRing_;
  bool sessionKnown_ = false;
  int32_t tickCounter_ = 0;
  SessionDescriptor session_;
  SessionReader readSession_ = &readSessionDescriptor;
};

}  // namespace chart::model
