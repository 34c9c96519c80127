#include "transport/proxy/idempotency_stamp.h"

#include <cstdio>
#include <string>

#include "shared/records/wire_records.h"
#include "transport/random_token.h"

bool commandNeedsIdempotencyKey(uint16_t code) noexcept {
  switch (code) {
    case 300: case 301: case 302: case 310: case 311:
    case 431: case 432: case 433: case 434: case 435: case 436:
    case 453: case 454: case 731: case 732:
      return true;
    default:
      return false;
  }
}

void stampIdempotencyKey(QKCommand& command) noexcept {
  if (command.idempotencyKey[0] != '\0' || !commandNeedsIdempotencyKey(command.code)) return;
  // Random, so that no other run or client can come up with the same key (a start time and a
  // counter repeat across clients started in the same tick). Without a random source the command
  // travels unkeyed.
  const std::string key = makeIdempotencyKey();
  std::snprintf(command.idempotencyKey, sizeof command.idempotencyKey, "%.39s", key.c_str());
}
