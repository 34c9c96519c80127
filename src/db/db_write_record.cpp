/*
 * Dates a request by the pool slot of its object: the address gives the slot, and the slot gives
 * the generation that the executor compares later.
 */
#include "db/db_write_record.h"

// ---- pools and generations ---------------------------------------------------------------------

int32_t DbPoolView::slotOf(const void* object) const noexcept {
    if (slots == nullptr || object == nullptr || slotSize == 0) return -1;
    const auto* start = static_cast<const unsigned char*>(slots);
    const auto* p = static_cast<const unsigned char*>(object);
    if (p < start) return -1;
    // The division rounds down, so an address inside an object also finds its slot: offset 130
    // with 64-byte slots gives 2.
    const std::size_t index = static_cast<std::size_t>(p - start) / slotSize;
    return index < static_cast<std::size_t>(slotCount) ? static_cast<int32_t>(index) : -1;
}

int32_t stampGeneration(const DbWorkerPools* pools, const DbPoolView DbWorkerPools::*pool,
                        const void* object) noexcept {
    if (pools == nullptr || object == nullptr) return 0;
    const DbPoolView& view = pools->*pool;
    const int32_t slot = view.slotOf(object);
    if (slot < 0) return 0;
    // The free flag outranks the generation, so a request posted for a freed slot is already
    // marked expired.
    if (view.freeFlags != nullptr && view.freeFlags[slot].load(std::memory_order_acquire) != 0) return -1;
    return view.generations != nullptr ? view.generations[slot].load(std::memory_order_acquire) : 0;
}

void DbWriteRequest::releasePayload() noexcept {
    if (payload != nullptr && payloadDeleter != nullptr) payloadDeleter(payload);
    // Clearing both makes a second call harmless.
    payload = nullptr;
    payloadDeleter = nullptr;
}
