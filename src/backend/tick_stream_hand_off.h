#pragma once
// The hand-off of dispatched ticks to the event stream: the dispatcher threads (one producer per
// exchange kind) store each tick as the latest of its contract in the kind's fixed table and queue
// the contract once while it waits; one stream thread takes the queued contracts, reads their latest
// ticks and sends them. The producer's path takes no lock, makes no allocation and never waits on the
// stream thread: a contract ticked again before the stream thread came to it is sent once, with its
// latest tick (ticks of one contract go out in the order they came, and the last one always goes
// out). The stream thread sleeps on an event count; a producer wakes it once per batch.
//
// Each kind holds at most kTickHandOffContracts contracts (the dispatcher's own bound); offer refuses
// a tick of a further contract or one without a code, and the caller sends that tick itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

#include "shared/records/qk_tick.h"
#include "shared/runtime/event_count.h"

inline constexpr std::size_t kTickHandOffContracts = 4096;
inline constexpr int kTickHandOffKinds = 8;

class TickStreamHandOff {
 public:
  using Sender = std::function<void(int kind, const QKTick& tick)>;

  explicit TickStreamHandOff(Sender sender);
  ~TickStreamHandOff();
  TickStreamHandOff(const TickStreamHandOff&) = delete;
  TickStreamHandOff& operator=(const TickStreamHandOff&) = delete;

  // Starts the stream thread once. Throws std::system_error when it cannot be started.
  void start();
  // Sends what is queued and ends the thread; offers after it are refused.
  void stop();

  // Producer side: one thread per kind at a time. False when the tick was not taken.
  bool offer(int kind, const QKTick& tick) noexcept;

  uint64_t ticksOffered() const noexcept;
  uint64_t ticksSent() const noexcept { return sent_.load(std::memory_order_relaxed); }

  struct Kind;

 private:
  void threadMain();
  bool drain();
  bool hasQueued() const noexcept;

  Sender sender_;
  Kind* kinds_;  // zeroed on allocation, so the pages of unused kinds cost nothing
  EventCount wake_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};
