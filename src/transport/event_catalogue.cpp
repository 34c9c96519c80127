/*
 * Answers questions about an event from its type and code: record size, records per payload,
 * subscription type and whether it may be dropped. Ticks, orders and trades have fixed answers;
 * coded events are looked up in one table, which serves both size and subscription type.
 */
#include "transport/event_catalogue.h"

namespace {

struct CodedEntry {
  int32_t code;
  int16_t size;
  int8_t sub;
};

// Each row is code, record size, subscription type: {210, 832, 8} means 832-byte records filed
// under kSubContracts. A new code needs a row here, or its size is -1 and its type kSubUnknown.
constexpr CodedEntry kCoded[] = {
    {100, 192, 7},  {101, 192, 7},  {102, 192, 7},  {110, 64, 7},   {120, 64, 7},    {121, 64, 7},
    {160, 64, 7},
    {200, 64, 7},   {210, 832, 8},  {220, 128, 8},  {230, 128, 11}, {240, 128, 8},   {250, 192, 8},
    {260, 76, 5},   {270, 64, 5},   {300, 0, 2},    {310, 192, 5},  {311, 256, 5},   {312, 384, 9},
    {320, 256, 6},  {330, 512, 10}, {340, 8128, 7}, {341, 8120, 7}, {342, 16, 7},    {400, 704, 4},
    {401, 704, 4},  {402, 128, 4},  {410, 1024, 4}, {411, 1024, 4}, {420, 128, 4},   {430, 64, 4},
    {500, 320, 4},  {501, 320, 4},  {510, 1216, 4}, {600, 192, 9},  {700, 128, 4},   {710, 1024, 4},
    {900, 1024, 7}, {901, 64, 7},
};

const CodedEntry* findCoded(int32_t code) noexcept {
  for (const CodedEntry& e : kCoded)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

int eventRecordSize(int32_t type, int32_t code) noexcept {
  switch (type) {
    case kEventTick: return 320;
    case kEventOrder: return 704;
    case kEventTrade: return 384;
    case kEventCoded: {
      const CodedEntry* e = findCoded(code);
      return e ? e->size : -1;
    }
    default: return -1;
  }
}

int eventRecordCap(int32_t type, int32_t code) noexcept {
  const int size = eventRecordSize(type, code);
  // Whole records only: 704 bytes gives 11 and 8128 gives 1. The test also keeps code 300, whose
  // size is 0, from dividing by zero.
  return size > 0 ? 8192 / size : 0;
}

int32_t subscriptionTypeOf(int32_t type, int32_t code) noexcept {
  switch (type) {
    case kEventTick: return kSubTicks;
    case kEventOrder: return kSubOrders;
    case kEventTrade: return kSubTrades;
    case kEventCoded: {
      const CodedEntry* e = findCoded(code);
      return e ? static_cast<int32_t>(e->sub) : static_cast<int32_t>(kSubUnknown);
    }
    default: return kSubUnknown;
  }
}

bool isDroppableEvent(int32_t type, int32_t code) noexcept {
  return type == kEventTick || (type == kEventCoded && code == 230);
}
