/*
 * Rebuilds byte strings from numbered slices and cuts finished strings into records of a fixed
 * width. Each set id has one assembly, created by its first accepted chunk and erased by an empty
 * marker, an oversized total, the last chunk or age. Slices may come in any order before the one
 * flagged last, which decides between complete and torn. cutRecords is a separate second step on
 * the bytes of a complete set.
 */
#include "transport/proxy/chunk_assembly.h"

#include <algorithm>
#include <cstring>

ChunkAssemblies::Result ChunkAssemblies::add(const QKDataChunk& c, int64_t maxBytes, int64_t nowMs) {
  Result r;
  if (c.chunkCount == 0) {
    sets_.erase(c.setId);
    r.outcome = Outcome::kEmpty;
    return r;
  }
  if (c.totalBytes < 0 || c.totalBytes > maxBytes) {
    // A total beyond the family's maximum is never allocated; its last chunk ends the set as torn.
    sets_.erase(c.setId);
    r.oversized = true;
    if (c.isLast != 0) r.outcome = Outcome::kTorn;
    return r;
  }
  Assembly& a = sets_[c.setId];
  // Rounds up to whole slices: 31,784 bytes need (31,784 + 991) / 992 = 33. A total of 0 needs
  // none, so its last chunk completes the set with an empty string.
  const int32_t expected = (c.totalBytes + kChunkSliceBytes - 1) / kChunkSliceBytes;
  if (a.buffer.size() != static_cast<std::size_t>(c.totalBytes) || a.received.size() != static_cast<std::size_t>(std::max(expected, 0))) {
    a.buffer.assign(static_cast<std::size_t>(c.totalBytes), 0);  // a different total restarts the set
    a.received.assign(static_cast<std::size_t>(std::max(expected, 0)), 0);
    a.receivedCount = 0;
  }
  a.touchedMs = nowMs;
  // Computed in 64 bits so that a large index cannot wrap. With a total of 31,784, index 32 gives
  // offset 31,744 and a final slice of 40 bytes; index 33 gives a negative slice and is not
  // copied.
  const int64_t offset = static_cast<int64_t>(c.chunkIndex) * kChunkSliceBytes;
  const int64_t slice = std::min<int64_t>(static_cast<int64_t>(c.totalBytes) - offset, kChunkSliceBytes);
  if (offset >= 0 && slice > 0 && offset + slice <= static_cast<int64_t>(a.buffer.size()))
    std::memcpy(a.buffer.data() + offset, c.data, static_cast<std::size_t>(slice));
  // A repeated chunk is copied again but counted once, so duplicates cannot stand in for a missing
  // slice.
  if (c.chunkIndex >= 0 && c.chunkIndex < static_cast<int32_t>(a.received.size()) && a.received[c.chunkIndex] == 0) {
    a.received[c.chunkIndex] = 1;
    ++a.receivedCount;
  }
  if (c.isLast == 0) return r;
  r.received = a.receivedCount;
  r.expected = expected;
  if (a.receivedCount == expected) {
    r.outcome = Outcome::kComplete;
    r.bytes = std::move(a.buffer);
  } else {
    r.outcome = Outcome::kTorn;
  }
  sets_.erase(c.setId);
  return r;
}

int ChunkAssemblies::expire(int64_t nowMs) {
  int n = 0;
  for (auto it = sets_.begin(); it != sets_.end();) {
    // Strictly more: a set idle for exactly 30,000 ms stays, one idle for 30,001 ms goes.
    if (nowMs - it->second.touchedMs > kAssemblyMaxAgeMs) {
      it = sets_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

// Lets the sender's record size differ from the local one. With 100 bytes, elementSize 40 and
// defaultSize 32 there are two rows, from offsets 0 and 40, each missing its last 8 bytes, and the
// 20 bytes left over are ignored. With elementSize 24 each row ends in 8 zero bytes.
RecordRows cutRecords(const std::vector<unsigned char>& bytes, int32_t elementSize, int32_t defaultSize) {
  RecordRows rows;
  rows.rowSize = defaultSize;
  const int64_t stride = elementSize > 0 ? elementSize : defaultSize;
  const int64_t length = static_cast<int64_t>(bytes.size());
  const int64_t count = stride > 0 ? length / stride : 0;
  const int64_t take = std::min<int64_t>(stride, defaultSize);
  rows.data.reserve(static_cast<std::size_t>(std::min<int64_t>(count, kRowReserveCap)) * static_cast<std::size_t>(defaultSize));
  for (int64_t k = 0; k < count; ++k) {
    const int64_t from = k * stride;
    if (from + take > length) break;  // checked in 64 bits against the body
    const std::size_t at = rows.data.size();
    rows.data.resize(at + static_cast<std::size_t>(defaultSize), 0);
    std::memcpy(rows.data.data() + at, bytes.data() + from, static_cast<std::size_t>(take));
  }
  return rows;
}
