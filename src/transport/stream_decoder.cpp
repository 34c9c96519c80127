/*
 * Cuts stream events and bulk contract frames into records and passes them to the installed
 * target. The catalogue's size for type and code decides whether an event is known; its payload
 * length and record count then give the spacing of the records. The target and the two entry
 * functions are atomics that may be read while another thread installs them.
 */
#include "transport/stream_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "transport/event_catalogue.h"

namespace {
std::atomic<StreamDecodeTarget*> g_target{nullptr};
std::atomic<StreamEventEntry> g_eventEntry{nullptr};
std::atomic<BulkFrameEntry> g_bulkEntry{nullptr};
}  // namespace

void installStreamDecodeTarget(StreamDecodeTarget* target) noexcept { g_target.store(target); }
StreamDecodeTarget* streamDecodeTarget() noexcept { return g_target.load(); }

void installStreamDecoders(StreamEventEntry eventEntry, BulkFrameEntry bulkEntry) noexcept {
  g_eventEntry.store(eventEntry);
  g_bulkEntry.store(bulkEntry);
}
StreamEventEntry streamEventEntry() noexcept { return g_eventEntry.load(); }
BulkFrameEntry bulkFrameEntry() noexcept { return g_bulkEntry.load(); }

bool decodeStreamEvent(const StreamEvent& event) {
  const int size = eventRecordSize(event.type, event.code);
  // Tested before the target, so an unknown event returns false even when no target is installed.
  if (size < 0) return false;
  StreamDecodeTarget* target = g_target.load();
  if (!target) return true;
  if (event.type == 4 && event.code == 300) {
    target->onSignal300();
    return true;
  }
  const int cap = kStreamEventPayloadCapacity / size;
  const int n = std::max(1, event.recordCount);
  const int length = std::min(event.payloadLength, kStreamEventPayloadCapacity);
  auto deliver = [&](const unsigned char* record) {
    if (event.type == 4 && event.code == 120)
      target->onAccountListChanged();
    else
      target->onEventRecord(event.type, event.code, record, size);
  };
  // The length gives no usable spacing here (none stated, or fewer bytes than records), so records
  // are taken at the catalogue size, as many as the payload array holds.
  if (length < 1 || length / n == 0) {
    const int count = std::min(n, cap);
    for (int i = 0; i < count; ++i) deliver(event.payload + static_cast<std::size_t>(i) * size);
    return true;
  }
  // Records may be shorter or longer than the catalogue size. With 100 bytes, 4 records and a size
  // of 32, the stride is 25: each record gets 25 bytes copied and 7 left zero. A longer stride
  // loses its tail instead.
  const int stride = length / n;
  const int count = std::min(n, kStreamEventPayloadCapacity / stride);
  if (stride == size) {
    for (int i = 0; i < count; ++i) deliver(event.payload + static_cast<std::size_t>(i) * size);
    return true;
  }
  unsigned char buffer[kStreamEventPayloadCapacity];
  const int take = std::min(stride, size);
  for (int i = 0; i < count; ++i) {
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, event.payload + static_cast<std::size_t>(i) * stride, static_cast<std::size_t>(take));
    deliver(buffer);
  }
  return true;
}

void decodeBulkFrame(const void* data, std::size_t length) {
  StreamDecodeTarget* target = g_target.load();
  if (!target) return;
  BulkFrameView view;
  if (!readBulkFrame(data, length, view)) return;
  ContractListRecord record;
  auto begin = [&] {
    std::memset(&record, 0, sizeof record);
    record.exchangeType = view.header.exchangeType;
    std::memcpy(record.sourceKey, view.header.sourceKey, sizeof record.sourceKey);
    record.sourceKey[32] = '\0';
  };
  // A frame without records still yields one zeroed record with its flags, so the target learns
  // where the table starts or ends.
  if (view.recordCount == 0) {
    begin();
    record.isFirst = view.header.firstChunk ? 1 : 0;
    record.isLast = view.header.lastChunk ? 1 : 0;
    try {
      target->onContractListRecord(record);
    } catch (...) {
    }
    return;
  }
  for (int64_t i = 0; i < view.recordCount; ++i) {
    begin();
    std::memcpy(record.contract, view.records + i * kBulkContractRecordSize, kBulkContractRecordSize);
    // The flags mark the table, not the chunk: a middle chunk sets neither, and a single-chunk
    // table of one record sets both.
    record.isFirst = (view.header.firstChunk && i == 0) ? 1 : 0;
    record.isLast = (view.header.lastChunk && i == view.recordCount - 1) ? 1 : 0;
    try {
      target->onContractListRecord(record);
    } catch (...) {
      // One bad record must not lose the rest of the table.
    }
  }
}
