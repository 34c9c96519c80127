#pragma once
// Per command code, the three waits of one request: the client's await, the command transport's
// deadline and the back-end router's deadline, in milliseconds.

#include <cstdint>

struct CommandTimeouts {
  int32_t facadeAwaitMs;
  int32_t transportDeadlineMs;
  int32_t routerDeadlineMs;

  static CommandTimeouts forCode(uint16_t code) noexcept;
};
