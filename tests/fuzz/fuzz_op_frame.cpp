// libFuzzer target: the stream server's rebuild of a subscription op frame.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transport/wire_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StreamOpFrame op;
  if (!rebuildOpFrame(data, size, op)) return 0;
  if (std::strlen(op.key) > 63) std::abort();
  return 0;
}
