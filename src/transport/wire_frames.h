#pragma once
// The frames of the two loopback channels: how a command, a response, an event, a subscription op and
// a bulk contract-table frame go onto the wire and how a receiver rebuilds them. The command, response
// and event records themselves are declared with the back end's records; this header adds the frames
// only the channels use and the length and rebuild rules every sender and receiver shares.
//
// Rebuilding is defensive: whatever a peer sends, the rebuilt record has every text field terminated,
// its declared payload or body length clamped to the bytes that actually arrived, and bulk frames are
// accepted only with the contract record size and counted in 64 bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "shared/records/wire_records.h"

// One subscription request from a stream client; 72 bytes, all of them on the wire.
struct StreamOpFrame {
  int32_t op;       // 0: 1 subscribe, 2 unsubscribe one key, 3 unsubscribe the type
  int32_t subType;  // 4: SubscriptionType
  char key[64];     // 8: empty means every key of the type
};
static_assert(sizeof(StreamOpFrame) == 72);
static_assert(std::is_trivially_copyable<StreamOpFrame>::value);

enum StreamOp : int32_t { kStreamOpSubscribe = 1, kStreamOpUnsubscribe = 2, kStreamOpUnsubscribeAll = 3 };

// Header of a bulk contract-table frame; the contract records follow it packed.
struct BulkFrameHeader {
  char magic[4];         // 0: "BULK"
  int32_t header;        // 4: 24
  int32_t subType;       // 8: 8
  int32_t version;       // 12: 4
  int32_t code;          // 16: 210
  int32_t exchangeType;  // 20
  int32_t recordSize;    // 24: 728
  int32_t recordCount;   // 28: at most 1440
  int32_t firstChunk;    // 32
  int32_t lastChunk;     // 36
  char sourceKey[36];    // 40
};
static_assert(sizeof(BulkFrameHeader) == 76);
static_assert(std::is_trivially_copyable<BulkFrameHeader>::value);

inline constexpr int kBulkFrameHeaderSize = 76;
inline constexpr int kBulkFrameVersion = 4;
inline constexpr int kBulkContractRecordSize = 728;
inline constexpr int kBulkFrameMaxRecords = 1440;
inline constexpr int32_t kBulkFrameMagic = 0x4B4C5542;  // "BULK" read as a little-endian int32

// One contract of a table as the client receives it (code-210 events carry it as is).
struct ContractListRecord {
  int32_t exchangeType;                        // 0
  char sourceKey[36];                          // 4
  unsigned char contract[kBulkContractRecordSize];  // 40
  uint8_t isFirst;                             // 768
  uint8_t isLast;                              // 769
  char pad[62];                                // 770
};
static_assert(sizeof(ContractListRecord) == 832);

inline constexpr int kResponseWireHeaderSize = 140;
inline constexpr int kStreamOpFrameSize = 72;
inline constexpr int32_t kRecordHeaderWord = 24;

// Wire length of a command: the 524-byte head and the payload in use (525 to 8716 bytes).
std::size_t commandWireLength(const QKCommand& command) noexcept;
// Wire length of a response: the 140-byte head and the body in use.
std::size_t responseWireLength(const QKResponse& response) noexcept;
// Wire length of an event: the 84-byte head and the payload in use; an empty payload travels as the
// bare head.
std::size_t eventWireLength(const StreamEvent& event) noexcept;

// Rebuilds a command from a message; false (nothing written) when fewer than 524 bytes arrived. The
// in-memory tail after the payload is cleared; the caller stamps the session.
bool rebuildCommand(const void* data, std::size_t length, QKCommand& out) noexcept;

enum class ResponseRebuild { Ok, TooShort, NoRequestId };
ResponseRebuild rebuildResponse(const void* data, std::size_t length, QKResponse& out) noexcept;

// Rebuilds an event; false when fewer than 84 bytes arrived.
bool rebuildEvent(const void* data, std::size_t length, StreamEvent& out) noexcept;

// Rebuilds an op frame; false when fewer than 72 bytes arrived.
bool rebuildOpFrame(const void* data, std::size_t length, StreamOpFrame& out) noexcept;
StreamOpFrame makeOpFrame(int32_t op, int32_t subType, const char* key) noexcept;

// True when the message starts with the bulk magic (at least 4 bytes).
bool startsWithBulkMagic(const void* data, std::size_t length) noexcept;

// A bulk frame as a receiver accepts it: the header (source key terminated) and the whole records
// present, min(recordCount, bytes after the header / 728).
struct BulkFrameView {
  BulkFrameHeader header;
  const unsigned char* records;
  int64_t recordCount;
};
// False when the frame is to be ignored: shorter than its header, another magic, version, code or
// record size.
bool readBulkFrame(const void* data, std::size_t length, BulkFrameView& out) noexcept;

// Appends one bulk frame of count contract records (728 bytes each) to out.
void appendBulkFrame(std::string& out, int32_t exchangeType, const char* sourceKey, const void* records, int count,
                     bool firstChunk, bool lastChunk);
