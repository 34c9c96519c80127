// libFuzzer target: the command server's rebuild of a command message, and the wire length of what it
// rebuilt. Whatever arrives, the record is terminated and its payload length within what arrived.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transport/wire_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QKCommand command;
  if (!rebuildCommand(data, size, command)) return 0;
  const std::size_t received = (size < 8716 ? size : 8716) - 524;
  if (command.payloadLength > static_cast<int32_t>(received)) std::abort();
  if (command.accountId[32] != 0 || command.idempotencyKey[39] != 0 || command.sessionId != 0) std::abort();
  const std::size_t wire = commandWireLength(command);
  if (wire < 525 || wire > 8716) std::abort();
  return 0;
}
