/*
 * Tracks sent orders in an open-addressed table keyed by the number in the order reference, with a
 * second index from the exchange's order id to the slot. registerOrderSlot claims a slot, freezes
 * the lots of a closing order and counts the order in flight; indexOrderSysId adds the exchange's
 * id once it is known. The lots go back through releaseFrozenVolume, and freeOrderSlot returns
 * whatever is left. The per-contract buckets are running totals of what the slots hold, so slot
 * and bucket must change together; auditFrozenBuckets recomputes the totals from the slots and
 * reports differences.
 */
#include "backend/worker/order_slot_table.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "shared/records/wire_records.h"

namespace {

// Masking replaces a modulo here, which works only while both table sizes are powers of two.
constexpr uint32_t kSlotMask = kOrderSlotCount - 1;
constexpr uint32_t kSysIdMask = kSysIdIndexCells - 1;
// First byte of a removed index cell. It differs from the zero of an unused cell, so a probe goes
// on past it.
constexpr char kDeletedCell = 127;

bool sameText(const char* a, const char* b, std::size_t n) noexcept {
  return std::strncmp(a ? a : "", b ? b : "", n) == 0;
}

}  // namespace

uint64_t hashBytes(const void* data, std::size_t length) noexcept {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0xcbf29ce484222325ull ^ (length * 0x9e3779b97f4a7c15ull);
  for (std::size_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
    h ^= h >> 29;
  }
  // Callers take the low bits as the index, so the high bits are folded down into them.
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return h;
}

// Spaces around the digits are ignored, so "  12" and "12" give the same key. Zero means no usable
// number: null, empty text, "12a", an overflowing number and a plain "0" all return it, and such
// an order cannot be registered or found.
uint64_t orderRefNumber(const char* orderRef) noexcept {
  if (orderRef == nullptr) return 0;
  const char* p = orderRef;
  while (*p == ' ') ++p;
  uint64_t v = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Stops before v * 10 + 9 could exceed 64 bits.
    if (v > (UINT64_MAX - 9) / 10) return 0;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    digits = true;
  }
  while (*p == ' ') ++p;
  return digits && *p == '\0' ? v : 0;
}

OrderSlotTable::OrderSlotTable()
    : slots_(new OrderSlot[kOrderSlotCount]()), sysIds_(new SysIdCell[kSysIdIndexCells]()),
      buckets_(kFrozenBucketCapacity) {}

FrozenBucket* OrderSlotTable::findFrozenBucket(const char* code) noexcept { return buckets_.findOrCreate(code); }

// Freezing and releasing both choose the counter here, from the slot's side and offset, so lots
// return to where they were taken. auditFrozenBuckets and its recomputation repeat this choice;
// change them together.
int32_t* OrderSlotTable::counterFor(FrozenBucket& b, int side, int offset) noexcept {
  if (offset == 3) return side < 0 ? &b.yL : &b.yS;
  return side < 0 ? &b.tL : &b.tS;
}

// The -1 for a foreign pointer becomes a huge value when passed on as unsigned, which
// indexOrderSysId rejects by its range check.
int32_t OrderSlotTable::slotNumber(const OrderSlot* slot) const noexcept {
  if (slot < slots_.get() || slot >= slots_.get() + kOrderSlotCount) return -1;
  return static_cast<int32_t>(slot - slots_.get());
}

OrderSlot* OrderSlotTable::findOrderSlot(const char* orderRef, int32_t frontId, int32_t sessionId) noexcept {
  const uint64_t key = orderRefNumber(orderRef);
  if (key == 0) return nullptr;
  uint32_t i = static_cast<uint32_t>(key) & kSlotMask;
  // maxProbe_ is the farthest any registration had to go from its home slot, so no live order lies
  // beyond it. A slot of state 0 ends the search early, while a freed one (state 2) is stepped
  // over.
  for (uint32_t n = 0; n <= maxProbe_; ++n, i = (i + 1) & kSlotMask) {
    OrderSlot& s = slots_[i];
    if (s.state == 0) return nullptr;
    if (s.state == 1 && s.key == key && s.frontId == frontId && s.sessionId == sessionId) return &s;
  }
  return nullptr;
}

// Dropping the flag first makes a second call do nothing, so an order leaves the count only once.
void OrderSlotTable::endInFlight(OrderSlot& slot) noexcept {
  if (!slot.inFlight) return;
  slot.inFlight = 0;
  if (FrozenBucket* b = buckets_.find(slot.contractCode)) {
    int32_t& c = slot.side > 0 ? b->buysInFlight : b->sellsInFlight;
    if (c > 0) --c;
  }
}

// Returns null when the reference has no number or every slot is live. Registering a live order
// again reuses its slot. Offset 0 freezes nothing; any other offset freezes the whole volume at
// once.
OrderSlot* OrderSlotTable::registerOrderSlot(const char* orderRef, int32_t frontId, int32_t sessionId,
                                             int64_t legOrderId, StrategyTriggerLine* triggerLine,
                                             ContractTradeInfo* contract, const char* contractCode, int side,
                                             int32_t volume, bool inFlight, int offset) {
  const uint64_t key = orderRefNumber(orderRef);
  if (key == 0) return nullptr;
  OrderSlot* slot = findOrderSlot(orderRef, frontId, sessionId);
  if (slot != nullptr) {
    // The same order registered again: what the old registration holds goes back first.
    endInFlight(*slot);
    // Has to run before the fields below are overwritten: the old contract code, side and offset
    // select the counter that gets the lots back.
    if (slot->frozen > 0) releaseFrozenVolume(*slot, slot->frozen);
    if (slot->orderSysId[0]) removeSysIdCell(slot->orderSysId, slot->exchangeId);
    // indexOrderSysId fills the slot's id only when it is empty, so it is emptied here for the new
    // registration.
    slot->orderSysId[0] = '\0';
    slot->exchangeId[0] = '\0';
    slot->ended = 0;
    slot->tradedExpected = slot->tradedSeen = 0;
    std::memset(slot->counted, 0, sizeof slot->counted);
  } else {
    uint32_t i = static_cast<uint32_t>(key) & kSlotMask;
    for (uint32_t n = 0; n < kOrderSlotCount; ++n, i = (i + 1) & kSlotMask) {
      // Takes the first slot that is not live, freed ones included. This cannot duplicate an
      // order, since findOrderSlot has just shown that it is not in the table.
      if (slots_[i].state != 1) {
        slot = &slots_[i];
        // Without this a later lookup would stop short of the slot just taken.
        if (n > maxProbe_) maxProbe_ = n;
        break;
      }
    }
    if (slot == nullptr) {
      ++tableFull_;
      return nullptr;
    }
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    ++live_;
  }
  slot->state = 1;
  slot->key = key;
  slot->frontId = frontId;
  slot->sessionId = sessionId;
  slot->legOrderId = legOrderId;
  slot->triggerLine = triggerLine;
  slot->contract = contract;
  copyFixedText(slot->contractCode, contractCode ? contractCode : "");
  slot->volume = volume;
  slot->side = side < 0 ? -1 : 1;
  slot->inFlight = inFlight ? 1 : 0;
  slot->offset = static_cast<uint8_t>(offset);
  slot->frozen = 0;

  if (offset != 0 && volume > 0) {
    // releaseFrozenVolume does nothing for a slot without a contract, so lots frozen for one could
    // not be returned.
    if (contract != nullptr && slot->contractCode[0]) {
      freezeClosingVolume(*slot, volume);
    } else {
      char line[256];
      std::snprintf(line, sizeof line, "[FROZEN] [!!] 平仓单无合约信息, 可平量预扣跳过 ref=%s offset=%d vol=%d",
                    orderRef, offset, volume);
      log(line);
    }
  }
  // The flag stays set only if a bucket counted the order; endInFlight then takes away nothing
  // that was not added.
  if (slot->inFlight) {
    if (contract != nullptr) {
      if (FrozenBucket* b = findFrozenBucket(slot->contractCode)) {
        ++(slot->side > 0 ? b->buysInFlight : b->sellsInFlight);
      } else {
        slot->inFlight = 0;
      }
    } else {
      slot->inFlight = 0;
    }
  }
  return slot;
}

bool OrderSlotTable::hasOppositeInFlight(const char* contractCode, int side) const noexcept {
  const FrozenBucket* b = buckets_.find(contractCode);
  if (b == nullptr) return false;
  return side < 0 ? b->buysInFlight > 0 : b->sellsInFlight > 0;
}

void OrderSlotTable::indexOrderSysId(const char* orderSysId, const char* exchangeId, uint32_t slotNumber) noexcept {
  if (slotNumber >= kOrderSlotCount || orderSysId == nullptr || *orderSysId == '\0') return;
  const char* ex = exchangeId ? exchangeId : "";
  const std::size_t len = ::strnlen(orderSysId, 20);
  uint32_t i = static_cast<uint32_t>(hashBytes(orderSysId, len)) & kSysIdMask;
  SysIdCell* deleted = nullptr;
  SysIdCell* target = nullptr;
  for (int n = 0; n < kSysIdProbeLimit; ++n, i = (i + 1) & kSysIdMask) {
    SysIdCell& c = sysIds_[i];
    if (c.orderSysId[0] == '\0') {
      // A removed cell seen earlier is reused, but only once an empty cell proves that the id is
      // not stored farther along; otherwise it could end up in two cells.
      target = deleted ? deleted : &c;
      break;
    }
    if (c.orderSysId[0] == kDeletedCell) {
      if (!deleted) deleted = &c;
      continue;
    }
    // The hash covers the id alone, so equal ids of two exchanges share a probe path and are told
    // apart by the exchange text.
    if (sameText(c.orderSysId, orderSysId, 20) && sameText(c.exchangeId, ex, 8)) {
      c.slot = static_cast<uint16_t>(slotNumber);
      target = nullptr;
      deleted = nullptr;
      goto stored;
    }
  }
  if (!target) target = deleted;
  if (!target) {
    // No unused or removed cell within the probe limit: the id is not stored, and
    // findSlotByOrderSysId will not find the order by it.
    ++sysIdOverflow_;
    return;
  }
  std::memset(target, 0, sizeof *target);
  std::memcpy(target->orderSysId, orderSysId, len);
  copyFixedText(target->exchangeId, ex);
  // The cell keeps 16 bits, so the slot count must not exceed 65536.
  target->slot = static_cast<uint16_t>(slotNumber);
stored:
  OrderSlot& s = slots_[slotNumber];
  if (s.state == 1 && s.orderSysId[0] == '\0') {
    copyFixedText(s.orderSysId, orderSysId);
    copyFixedText(s.exchangeId, ex);
  }
}

OrderSlot* OrderSlotTable::findSlotByOrderSysId(const char* orderSysId, const char* exchangeId) noexcept {
  if (orderSysId == nullptr || *orderSysId == '\0') return nullptr;
  const char* ex = exchangeId ? exchangeId : "";
  const std::size_t len = ::strnlen(orderSysId, 20);
  uint32_t i = static_cast<uint32_t>(hashBytes(orderSysId, len)) & kSysIdMask;
  for (int n = 0; n < kSysIdProbeLimit; ++n, i = (i + 1) & kSysIdMask) {
    const SysIdCell& c = sysIds_[i];
    if (c.orderSysId[0] == '\0') return nullptr;
    if (c.orderSysId[0] == kDeletedCell) continue;
    if (sameText(c.orderSysId, orderSysId, 20) && sameText(c.exchangeId, ex, 8)) {
      if (c.slot >= kOrderSlotCount) return nullptr;
      OrderSlot& s = slots_[c.slot];
      // The cell is believed only if the slot is live and carries the same id, which rules out a
      // slot that has since passed to another order.
      return s.state == 1 && sameText(s.orderSysId, orderSysId, 20) ? &s : nullptr;
    }
  }
  return nullptr;
}

void OrderSlotTable::removeSysIdCell(const char* orderSysId, const char* exchangeId) noexcept {
  const std::size_t len = ::strnlen(orderSysId, 20);
  uint32_t i = static_cast<uint32_t>(hashBytes(orderSysId, len)) & kSysIdMask;
  for (int n = 0; n < kSysIdProbeLimit; ++n, i = (i + 1) & kSysIdMask) {
    SysIdCell& c = sysIds_[i];
    if (c.orderSysId[0] == '\0') return;
    if (c.orderSysId[0] == kDeletedCell) continue;
    if (sameText(c.orderSysId, orderSysId, 20) && sameText(c.exchangeId, exchangeId, 8)) {
      std::memset(&c, 0, sizeof c);
      // Zeroing the cell completely would cut the probe path: if two ids hash to cell 5 and the
      // second sits in 6, clearing 5 would make the second unfindable.
      c.orderSysId[0] = kDeletedCell;
      return;
    }
  }
}

void OrderSlotTable::freezeClosingVolume(OrderSlot& slot, int32_t volume) {
  FrozenBucket* b = findFrozenBucket(slot.contractCode);
  if (b == nullptr || volume <= 0) return;
  int32_t* c = counterFor(*b, slot.side, slot.offset);
  const int32_t before = *c;
  *c += volume;
  // The slot remembers its own share, which later caps what it may give back.
  slot.frozen += volume;
  char line[256];
  std::snprintf(line, sizeof line, "[FROZEN+] %s dir=%d off=%d 预扣=%d 桶 %d→%d ref=%llu", slot.contractCode,
                slot.side, slot.offset, volume, before, *c, static_cast<unsigned long long>(slot.key));
  log(line);
}

// May be called in parts: of 5 frozen lots a release of 2 leaves 3, and a following request for 4
// is cut to 3. Requests below 1 are ignored.
void OrderSlotTable::releaseFrozenVolume(OrderSlot& slot, int32_t volume) {
  if (volume < 1 || slot.frozen <= 0 || slot.contract == nullptr) return;
  if (volume > slot.frozen) volume = slot.frozen;
  // Stays -1 in the log line when the contract has no bucket; the slot's own share is reduced all
  // the same.
  int before = -1, after = -1;
  if (FrozenBucket* b = buckets_.find(slot.contractCode)) {
    int32_t* c = counterFor(*b, slot.side, slot.offset);
    before = *c;
    *c -= volume;
    if (*c < 0) *c = 0;
    after = *c;
  }
  slot.frozen -= volume;
  char line[256];
  std::snprintf(line, sizeof line, "[FROZEN-] %s dir=%d off=%d 归还=%d 桶 %d→%d 残余=%d ref=%llu", slot.contractCode,
                slot.side, slot.offset, volume, before, after, slot.frozen, static_cast<unsigned long long>(slot.key));
  log(line);
}

// Ends only the in-flight count; the slot stays live and keeps its frozen lots.
void OrderSlotTable::clearInFlight(OrderSlot& slot) noexcept {
  if (slot.state == 1) endInFlight(slot);
}

void OrderSlotTable::freeOrderSlot(OrderSlot& slot) {
  if (slot.state != 1) return;
  // All holdings go back before the slot is wiped, because these calls read its contract code,
  // side, offset and exchange id.
  if (slot.frozen > 0) releaseFrozenVolume(slot, slot.frozen);
  if (slot.orderSysId[0]) removeSysIdCell(slot.orderSysId, slot.exchangeId);
  endInFlight(slot);
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  // State 2, not 0, since findOrderSlot stops at 0 and would miss orders that had probed past this
  // slot.
  slot.state = 2;
  if (live_ > 0) --live_;
}

// Scans the slots because a bucket cannot answer this: its counters combine all offsets other than
// 3, while only offset 1 is wanted here.
int32_t OrderSlotTable::plainCloseFrozen(const char* code, int side) const noexcept {
  int32_t lots = 0;
  if (code == nullptr || *code == '\0' || live_ == 0) return lots;
  const int8_t orderSide = side > 0 ? 1 : -1;  // a buy closes short lots, a sell long ones
  for (uint32_t i = 0; i < kOrderSlotCount; ++i) {
    const OrderSlot& s = slots_[i];
    if (s.state == 1 && s.frozen > 0 && s.offset == 1 && s.side == orderSide && std::strcmp(s.contractCode, code) == 0)
      lots += s.frozen;
  }
  return lots;
}

// Rebuilds the four counters of each contract from the live slots and returns how many buckets
// disagree, appending one line for each to the report. It corrects nothing. A bucket whose
// contract has no frozen slot is expected to hold four zeros.
int OrderSlotTable::auditFrozenBuckets(const char* sourceTag, std::string* report) {
  struct Four {
    int32_t tL = 0, tS = 0, yL = 0, yS = 0;
  };
  std::map<std::string, Four> recomputed;
  for (uint32_t i = 0; i < kOrderSlotCount; ++i) {
    const OrderSlot& s = slots_[i];
    if (s.state != 1 || s.frozen <= 0 || s.contract == nullptr) continue;
    Four& f = recomputed[s.contractCode];
    if (s.offset == 3)
      (s.side < 0 ? f.yL : f.yS) += s.frozen;
    else
      (s.side < 0 ? f.tL : f.tS) += s.frozen;
  }
  int differences = 0;
  for (uint32_t i = 0; i < buckets_.size(); ++i) {
    const FrozenBucket& b = buckets_.recordAt(i);
    const auto it = recomputed.find(buckets_.codeAt(i));
    const Four f = it == recomputed.end() ? Four{} : it->second;
    if (b.tL == f.tL && b.tS == f.tS && b.yL == f.yL && b.yS == f.yS) continue;
    ++differences;
    char line[512];
    std::snprintf(line, sizeof line,
                  "[FROZEN-AUDIT] [!!] %s 合约=%s 池(tL=%d tS=%d yL=%d yS=%d) ≠ 路由重算(tL=%d tS=%d yL=%d yS=%d) —— "
                  "有归还点漏了\n",
                  sourceTag ? sourceTag : "", buckets_.codeAt(i), b.tL, b.tS, b.yL, b.yS, f.tL, f.tS, f.yL, f.yS);
    if (report) *report += line;
  }
  return differences;
}

void OrderSlotTable::clear() noexcept {
  std::memset(static_cast<void*>(slots_.get()), 0, sizeof(OrderSlot) * kOrderSlotCount);
  std::memset(static_cast<void*>(sysIds_.get()), 0, sizeof(SysIdCell) * kSysIdIndexCells);
  sysIdOverflow_ = 0;
  live_ = 0;
  // Starting from 0 again is valid only because every slot has just returned to state 0.
  maxProbe_ = 0;
}
