/*
 * Once the ring is full the oldest tick at head is overwritten: with cap 3 and head 2, head then
 * wraps to 0.
 */
#include "chart/engine/plot/dom_tick_queue.h"

#include <mutex>

namespace chart::engine {

void DomTickQueue::push(std::shared_ptr<const DomTickRecord> tick) {
  std::unique_lock<std::shared_mutex> guard(lock);
  const int32_t cap = capacity();
  if (count < cap) {
    ring[static_cast<size_t>((head + count) % cap)] = std::move(tick);
    ++count;
  } else {
    ring[static_cast<size_t>(head)] = std::move(tick);
    head = (head + 1) % cap;
  }
}

}  // namespace chart::engine
