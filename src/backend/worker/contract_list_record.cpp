/*
 * Flattens the live entries of a contract table into one contiguous byte vector.
 * contractListRecords walks the table's slots, skips the empty and superseded ones, and has
 * fillContractListRecord lay out each remaining one through small helpers that copy between raw
 * byte offsets.
 */
#include "backend/worker/contract_list_record.h"

#include <cstdint>
#include <cstring>

#include "broker/fix_string_object_pool_map.h"
#include "shared/records/contract_trade_info.h"

namespace {

void copyBytes(unsigned char* out, std::size_t to, const unsigned char* in, std::size_t from, std::size_t n) {
  std::memcpy(out + to, in + from, n);
}

// A text of `width` bytes: at most width - 1 of them, the rest zero.
void copyText(unsigned char* out, std::size_t to, const unsigned char* in, std::size_t from, std::size_t width) {
  // The last byte of the field is never written, so the text ends in a zero only because the
  // caller cleared the output first: a width of 64 copies at most 63 bytes.
  const std::size_t n = strnlen(reinterpret_cast<const char*>(in + from), width - 1);
  std::memcpy(out + to, in + from, n);
}

void widenFlag(unsigned char* out, std::size_t to, const unsigned char* in, std::size_t from) {
  const int32_t v = in[from] != 0 ? 1 : 0;
  std::memcpy(out + to, &v, sizeof v);
}

void widenDate(unsigned char* out, std::size_t to, const unsigned char* in, std::size_t from) {
  int32_t v32 = 0;
  std::memcpy(&v32, in + from, sizeof v32);
  const int64_t v = v32;
  std::memcpy(out + to, &v, sizeof v);
}

}  // namespace

void fillContractListRecord(const ContractTradeInfo& info, unsigned char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(&info);
  std::memset(out, 0, kContractListRecordSize);
  copyBytes(out, 0, in, 0, 4);
  copyBytes(out, 4, in, 4, 1);
  copyText(out, 5, in, 5, 31);
  copyText(out, 36, in, 36, 64);
  copyText(out, 100, in, 100, 64);
  copyText(out, 164, in, 164, 64);
  copyText(out, 228, in, 228, 9);
  copyText(out, 237, in, 237, 64);
  copyBytes(out, 304, in, 304, 16);
  // Source bytes 320 to 327 are skipped here, so offsets from 328 on move down by 8; the first
  // four of them come back at 716. A widened flag narrows that shift for a while: 361 goes to 356.
  copyBytes(out, 320, in, 328, 16);
  copyBytes(out, 336, in, 344, 16);
  widenFlag(out, 352, in, 360);
  copyText(out, 356, in, 361, 64);
  copyText(out, 420, in, 425, 128);
  copyBytes(out, 548, in, 556, 8);
  copyBytes(out, 560, in, 568, 16);
  widenDate(out, 576, in, 584);
  widenDate(out, 584, in, 588);
  widenFlag(out, 592, in, 600);
  copyBytes(out, 600, in, 608, 48);
  copyText(out, 648, in, 656, 64);
  copyBytes(out, 712, in, 720, 4);
  copyBytes(out, 716, in, 320, 4);
  copyText(out, 720, in, 592, 8);
}

std::vector<unsigned char> contractListRecords(const FIX_STRING_OBJECT_POOL_MAP* table) {
  std::vector<unsigned char> out;
  if (table == nullptr) return out;
  const ContractTradeInfo* records = table->records();
  out.reserve(static_cast<std::size_t>(table->used()) * kContractListRecordSize);
  for (int i = 0; i < table->used(); ++i) {
    const ContractTradeInfo& info = records[i];
    // For a code mapped again, find returns the newer entry, so the older one fails this address
    // comparison.
    if (info.contract[0] == '\0' || table->find(info.contract) != &info) continue;
    out.resize(out.size() + kContractListRecordSize);
    fillContractListRecord(info, out.data() + out.size() - kContractListRecordSize);
  }
  return out;
}
