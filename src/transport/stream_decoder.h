#pragma once
// The client's decoder of the event stream: a StreamEvent is cut into the fixed records of its type
// and code and each record handed to the decode target (the client proxy); a bulk contract-table
// frame becomes contract-list records. Without a target the decoders take frames and drop them. The
// two entries are process-wide slots the stream transport calls; start-up installs these decoders.
//
// Runs on the stream transport's I/O thread only; the decoders keep no state of their own.

#include <cstddef>
#include <cstdint>

#include "shared/records/wire_records.h"
#include "transport/wire_frames.h"

class StreamDecodeTarget {
 public:
  virtual ~StreamDecodeTarget() = default;
  // One record of a known event; size is the catalogue's record size of (type, code).
  virtual void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) = 0;
  // Code 300: a signal without records, once per event.
  virtual void onSignal300() = 0;
  // Code 120: the account list changed, once per record (the records are not read).
  virtual void onAccountListChanged() = 0;
  // One contract of a bulk frame (or the bare flags of an empty table or chunk).
  virtual void onContractListRecord(const ContractListRecord& record) = 0;
};

// The target the decoders feed; null when none exists. The caller keeps it alive while installed.
void installStreamDecodeTarget(StreamDecodeTarget* target) noexcept;
StreamDecodeTarget* streamDecodeTarget() noexcept;

// True when the event was taken (handled, or dropped for want of a target); false for an event of no
// known type or code, which the transport then gives its own handler.
bool decodeStreamEvent(const StreamEvent& event);
void decodeBulkFrame(const void* data, std::size_t length);

using StreamEventEntry = bool (*)(const StreamEvent&);
using BulkFrameEntry = void (*)(const void*, std::size_t);
void installStreamDecoders(StreamEventEntry eventEntry, BulkFrameEntry bulkEntry) noexcept;
StreamEventEntry streamEventEntry() noexcept;
BulkFrameEntry bulkFrameEntry() noexcept;
