/*
 * Measures the records the channels send and rebuilds the ones they receive. Senders put only the
 * fixed head and the used part of the payload on the wire; a command, response or event is rebuilt
 * by zeroing the whole record, copying what arrived over it, and then repairing its text
 * terminators and lengths. Records travel as their memory image, so both ends must agree on layout
 * and byte order. No state is kept between calls.
 */
#include "transport/wire_frames.h"

#include <algorithm>
#include <cstring>

namespace {

// Length of the NUL-terminated text at the start of an area, plus its terminator, or the whole area
// when it holds no NUL.
std::size_t textLengthWithNul(const unsigned char* area, std::size_t capacity) noexcept {
  const void* nul = std::memchr(area, 0, capacity);
  if (!nul) return capacity;
  return static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - area) + 1;
}

template <std::size_t N>
void terminate(char (&field)[N]) noexcept {
  field[N - 1] = '\0';
}

}  // namespace

// A positive payloadLength decides, cut to the capacity; otherwise the payload counts as text with
// its NUL. The text abc with length 0 gives 524 + 4 = 528 bytes, an empty one 525.
std::size_t commandWireLength(const QKCommand& command) noexcept {
  std::size_t n;
  if (command.payloadLength > 0)
    n = std::min<std::size_t>(static_cast<std::size_t>(command.payloadLength), kCommandPayloadCapacity);
  else
    n = textLengthWithNul(command.payload, kCommandPayloadCapacity);
  return kCommandWireHeaderSize + n;
}

// A bodyLength outside 1 to the capacity makes the body count as text, so an empty body still
// sends its NUL: 140 + 1 = 141 bytes.
std::size_t responseWireLength(const QKResponse& response) noexcept {
  std::size_t n;
  if (response.bodyLength >= 1 && response.bodyLength <= kResponseBodyCapacity)
    n = static_cast<std::size_t>(response.bodyLength);
  else
    n = textLengthWithNul(response.body, kResponseBodyCapacity);
  return kResponseWireHeaderSize + n;
}

std::size_t eventWireLength(const StreamEvent& event) noexcept {
  // Unlike a command, an event has no fallback to text: a payload without its length set is not
  // sent.
  if (event.payloadLength <= 0) return kStreamEventHeaderSize;
  return kStreamEventHeaderSize +
         std::min<std::size_t>(static_cast<std::size_t>(event.payloadLength), kStreamEventPayloadCapacity);
}

bool rebuildCommand(const void* data, std::size_t length, QKCommand& out) noexcept {
  if (!data || length < static_cast<std::size_t>(kCommandWireHeaderSize)) return false;
  // The sender leaves off the unused tail, so it must be zeroed here or it would keep the contents
  // of an earlier record.
  std::memset(&out, 0, sizeof out);
  const std::size_t wireMax = kCommandWireHeaderSize + kCommandPayloadCapacity;
  const std::size_t n = std::min(length, wireMax);
  std::memcpy(&out, data, n);
  terminate(out.accountId);
  terminate(out.contract);
  terminate(out.exchange);
  terminate(out.idText);
  terminate(out.idText2);
  terminate(out.orderRef);
  terminate(out.name);
  terminate(out.idempotencyKey);
  terminate(out.userId);
  const int32_t received = static_cast<int32_t>(n - kCommandWireHeaderSize);
  // With 530 bytes received, 6 follow the head, so a declared length of 100 becomes 6.
  if (out.payloadLength > received) out.payloadLength = received;
  // Without a positive length the payload is read as text up to a NUL, so the last byte has to be
  // one.
  if (out.payloadLength <= 0) out.payload[kCommandPayloadCapacity - 1] = 0;
  return true;
}

ResponseRebuild rebuildResponse(const void* data, std::size_t length, QKResponse& out) noexcept {
  if (!data || length < static_cast<std::size_t>(kResponseWireHeaderSize)) return ResponseRebuild::TooShort;
  std::memset(&out, 0, sizeof out);
  const std::size_t n = std::min(length, sizeof(QKResponse));
  std::memcpy(&out, data, n);
  // The record is already overwritten at this point; only TooShort leaves it as it was.
  if (out.requestId < 0) return ResponseRebuild::NoRequestId;
  terminate(out.message);
  const int32_t received = static_cast<int32_t>(n - kResponseWireHeaderSize);
  if (out.bodyLength > received && out.bodyLength <= kResponseBodyCapacity) out.bodyLength = received;
  if (out.bodyLength <= 0 || out.bodyLength > kResponseBodyCapacity) out.body[kResponseBodyCapacity - 1] = 0;
  return ResponseRebuild::Ok;
}

bool rebuildEvent(const void* data, std::size_t length, StreamEvent& out) noexcept {
  if (!data || length < static_cast<std::size_t>(kStreamEventHeaderSize)) return false;
  std::memset(&out, 0, sizeof out);
  const std::size_t n = std::min(length, sizeof(StreamEvent));
  std::memcpy(&out, data, n);
  terminate(out.key);
  const int32_t received = static_cast<int32_t>(n - kStreamEventHeaderSize);
  // A negative length becomes the count that arrived: 100 bytes give 100 - 84 = 16.
  if (out.payloadLength < 0 || out.payloadLength > received) out.payloadLength = received;
  return true;
}

bool rebuildOpFrame(const void* data, std::size_t length, StreamOpFrame& out) noexcept {
  if (!data || length < static_cast<std::size_t>(kStreamOpFrameSize)) return false;
  std::memcpy(&out, data, sizeof out);
  terminate(out.key);
  return true;
}

StreamOpFrame makeOpFrame(int32_t op, int32_t subType, const char* key) noexcept {
  StreamOpFrame f;
  // All 72 bytes go onto the wire, so the key's unused tail must not carry leftover stack
  // contents.
  std::memset(&f, 0, sizeof f);
  f.op = op;
  f.subType = subType;
  copyFixedText(f.key, key ? key : "");
  return f;
}

bool startsWithBulkMagic(const void* data, std::size_t length) noexcept {
  return data && length >= 4 && std::memcmp(data, "BULK", 4) == 0;
}

// The header is copied out, but records points into the message, so the view is good only while
// that buffer lives.
bool readBulkFrame(const void* data, std::size_t length, BulkFrameView& out) noexcept {
  if (!data || length < static_cast<std::size_t>(kBulkFrameHeaderSize)) return false;
  std::memcpy(&out.header, data, sizeof out.header);
  if (std::memcmp(out.header.magic, "BULK", 4) != 0 || out.header.version != kBulkFrameVersion ||
      out.header.code != 210 || out.header.recordSize != kBulkContractRecordSize)
    return false;
  terminate(out.header.sourceKey);
  // Only whole records count: 1632 bytes leave 1556 after the header, which is 2 records and a
  // remainder, so a declared 3 becomes 2.
  const int64_t present = static_cast<int64_t>((length - kBulkFrameHeaderSize) / kBulkContractRecordSize);
  const int64_t declared = std::max<int64_t>(0, out.header.recordCount);
  out.recordCount = std::min(declared, present);
  out.records = static_cast<const unsigned char*>(data) + kBulkFrameHeaderSize;
  return true;
}

void appendBulkFrame(std::string& out, int32_t exchangeType, const char* sourceKey, const void* records, int count,
                     bool firstChunk, bool lastChunk) {
  BulkFrameHeader h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.magic, "BULK", 4);
  h.header = kRecordHeaderWord;
  h.subType = 8;
  h.version = kBulkFrameVersion;
  h.code = 210;
  h.exchangeType = exchangeType;
  h.recordSize = kBulkContractRecordSize;
  h.recordCount = std::max(0, count);
  h.firstChunk = firstChunk ? 1 : 0;
  h.lastChunk = lastChunk ? 1 : 0;
  // Copies at most 32 of the field's 36 bytes; strncpy adds no NUL to a key that long, so the
  // zeroed rest terminates it.
  if (sourceKey && *sourceKey) std::strncpy(h.sourceKey, sourceKey, 32);
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  if (records && count > 0)
    out.append(static_cast<const char*>(records), static_cast<std::size_t>(count) * kBulkContractRecordSize);
}
