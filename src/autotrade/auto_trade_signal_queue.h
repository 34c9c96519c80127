#pragma once
// The order wishes of an immediate-order auto-trade waiting for its market-data step: a ring of 1,024
// cells (1,023 signals) with an overflow list behind it. A push first moves waiting overflow entries
// into the ring, oldest first, then stores the new signal in the ring or, when it is full, in the
// overflow list; the step drains the overflow list the same way before it takes a signal.
//
// Pushes and takes run on the owning worker's thread; the overflow list has its own mutex.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

struct FutureStrategy;

namespace tillerbay {

struct AutoTradeSignal {
    int32_t side = 0;       // 1 buy, 2 sell
    int32_t closeFlag = 0;  // 0 open, 1 close
    int32_t volume = 0;
    char strategyKey[33] = {};   // the strategy id in decimal; empty for an open until it exists
    FutureStrategy* strategy = nullptr;  // not owned
    char reason[131] = {};
};

class AutoTradeSignalQueue {
public:
    static constexpr uint32_t kCells = 1024;  // the positions fit 16 bits

    AutoTradeSignalQueue() = default;
    AutoTradeSignalQueue(const AutoTradeSignalQueue&) = delete;
    AutoTradeSignalQueue& operator=(const AutoTradeSignalQueue&) = delete;

    void push(std::unique_ptr<AutoTradeSignal> signal);
    // Moves waiting overflow entries into the ring while it has room.
    void drainOverflow();
    // The signal at the read position, or null when the ring is empty.
    std::unique_ptr<AutoTradeSignal> take();
    // Frees every signal of the ring (the overflow list stays).
    void dropRing();
    bool ringEmpty() const noexcept { return read_.load() == write_.load(); }
    // Nothing in the ring nor waiting in the overflow list (the list's size read without its lock).
    bool empty() const noexcept { return ringEmpty() && overflowSize_.load() == 0; }
    uint32_t ringCount() const noexcept { return (uint32_t{write_.load()} + kCells - read_.load()) % kCells; }
    std::size_t overflowCount();
    // The waiting signals of the ring, read position first.
    template <class F>
    void forEachInRing(F&& f) {
        for (uint32_t i = read_.load(); i != write_.load(); i = (i + 1) % kCells)
            if (cells_[i]) f(*cells_[i]);
    }

private:
    bool storeInRing(std::unique_ptr<AutoTradeSignal>& signal);
    // Under the list's lock.
    void storeOverflowSize();

    // The positions and the list's size first, in 8 bytes: an empty queue is told by the cache line
    // its owner's other per-tick fields share.
    std::atomic<uint16_t> read_{0};
    std::atomic<uint16_t> write_{0};
    std::atomic<uint32_t> overflowSize_{0};  // the list's size (at most 2^32 - 1), so an empty one costs no lock
    std::unique_ptr<AutoTradeSignal> cells_[kCells];
    std::mutex overflowMutex_;
    std::deque<std::unique_ptr<AutoTradeSignal>> overflow_;
};

}  // namespace tillerbay
