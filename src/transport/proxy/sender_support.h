#pragma once
// Small helpers shared by the client proxy's sender files (not part of the proxy's interface).

#include <cstring>
#include <string>

#include "shared/records/wire_records.h"

namespace proxy_detail {

// What the account connection slots (23, 24, 25) receive: the event code and the raw record.
struct ConnectionRecord {
  int32_t code;
  const unsigned char* bytes;
};

inline QKCommand blankCommand(uint16_t code) {
  QKCommand c;
  std::memset(&c, 0, sizeof c);
  c.header = 24;
  c.code = code;
  return c;
}

inline QKResponse localResponse(int32_t result, const char* message) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  setResponse(r, 0, result, message);
  return r;
}

// A text payload: NUL-terminated, declared length 0 (the transport sends up to the NUL).
inline void setTextPayload(QKCommand& c, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), sizeof c.payload - 1);
  text.copy(reinterpret_cast<char*>(c.payload), n);
  c.payload[n] = 0;
  c.payloadLength = 0;
}

template <class T>
inline void setBinaryPayload(QKCommand& c, const T& record) {
  static_assert(sizeof(T) <= sizeof(QKCommand::payload));
  std::memcpy(c.payload, &record, sizeof(T));
  c.payloadLength = static_cast<int32_t>(sizeof(T));
}

// Overwrites bytes in a way the compiler keeps.
inline void wipe(void* p, std::size_t n) noexcept {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
}

}  // namespace proxy_detail
