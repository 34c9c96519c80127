/*
 * Keeps signals in arrival order across the ring and the overflow list by letting a new signal
 * into the ring only once no older one waits in the list.
 */
#include "autotrade/auto_trade_signal_queue.h"

#include <cstdint>

namespace tillerbay {

bool AutoTradeSignalQueue::storeInRing(std::unique_ptr<AutoTradeSignal>& signal) {
    const uint32_t w = write_.load();
    const uint32_t next = (w + 1) % kCells;
    // One cell stays unused so that equal positions can only mean empty: with read at 0 and write
    // at 1023, next is 0 and the store is refused. The signal then stays with the caller.
    if (next == read_.load()) return false;
    cells_[w] = std::move(signal);
    // The position moves after the cell is filled, so whoever sees it finds the signal there.
    write_.exchange(static_cast<uint16_t>(next));
    return true;
}

void AutoTradeSignalQueue::storeOverflowSize() {
    const std::size_t size = overflow_.size();
    overflowSize_.store(size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
}

void AutoTradeSignalQueue::drainOverflow() {
    if (overflowSize_.load() == 0) return;
    std::lock_guard<std::mutex> lock(overflowMutex_);
    while (!overflow_.empty() && storeInRing(overflow_.front())) overflow_.pop_front();
    storeOverflowSize();
}

void AutoTradeSignalQueue::push(std::unique_ptr<AutoTradeSignal> signal) {
    if (!signal) return;
    std::lock_guard<std::mutex> lock(overflowMutex_);
    while (!overflow_.empty() && storeInRing(overflow_.front())) overflow_.pop_front();
    if (!overflow_.empty() || !storeInRing(signal)) overflow_.push_back(std::move(signal));
    storeOverflowSize();
}

std::unique_ptr<AutoTradeSignal> AutoTradeSignalQueue::take() {
    const uint32_t r = read_.load();
    if (r == write_.load()) return nullptr;
    std::unique_ptr<AutoTradeSignal> signal = std::move(cells_[r]);
    read_.exchange(static_cast<uint16_t>((r + 1) % kCells));
    return signal;
}

void AutoTradeSignalQueue::dropRing() {
    while (take()) {
    }
}

std::size_t AutoTradeSignalQueue::overflowCount() {
    std::lock_guard<std::mutex> lock(overflowMutex_);
    return overflow_.size();
}

}  // namespace tillerbay
