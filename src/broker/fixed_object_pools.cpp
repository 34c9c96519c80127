/*
 * Creates and frees the process-wide pools by walking one constant table that ties each global
 * pool pointer to its capacity, record size and name. Creation first collects the new pools in a
 * local array and writes the globals only after the last allocation has succeeded, so a failure
 * leaves the globals as they were. Freeing walks the same table and nulls each pointer.
 */
#include "broker/fixed_object_pools.h"
#include "core/trace_print_utf8.h"

#include <new>

#include "shared/runtime/fixed_object_pool.h"
#include "broker/md_diag.h"

namespace {

struct PoolSpec {
  FixedObjectPool** pointer;
  uint32_t capacity;
  uint32_t recordSize;
  const char* name;
};

// Creation and freeing order.
const PoolSpec kPools[] = {
    {&g_trade_pool, kTradePoolCapacity, kTradeRecordSize, "g_trade_pool"},
    {&g_order_pool, kOrderPoolCapacity, kOrderRecordSize, "g_order_pool"},
    {&g_command_pool, kCommandPoolCapacity, kCommandRecordSize, "g_command_pool"},
    {&g_response_pool, kResponsePoolCapacity, kResponseRecordSize, "g_response_pool"},
    {&g_event_pool, kEventPoolCapacity, kEventRecordSize, "g_event_pool"},
    {&g_comb_action_pool, kCombActionPoolCapacity, kCombActionRecordSize, "g_comb_action_pool"},
};

}  // namespace

bool createFixedObjectPools() {
  FixedObjectPool* created[std::size(kPools)] = {};
  for (std::size_t i = 0; i < std::size(kPools); ++i) {
    if (*kPools[i].pointer) continue;
    try {
      created[i] = new FixedObjectPool(kPools[i].capacity, kPools[i].recordSize);
    } catch (const std::bad_alloc&) {
      TracePrintUtf8("[POOL] [X] %s 分配失败(%u x %u 字节), 对象池全部不建\n", kPools[i].name, kPools[i].capacity,
                 kPools[i].recordSize);
      // Only pools made by this call are deleted; entries still null are no-ops for delete.
      for (auto* p : created) delete p;
      return false;
    }
  }
  for (std::size_t i = 0; i < std::size(kPools); ++i)
    if (created[i]) *kPools[i].pointer = created[i];
  return true;
}

void freeFixedObjectPools() {
  for (const auto& spec : kPools) {
    delete *spec.pointer;
    *spec.pointer = nullptr;
  }
}
