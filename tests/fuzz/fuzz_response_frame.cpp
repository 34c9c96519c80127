// libFuzzer target: the command transport's rebuild of a response message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/wire_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QKResponse response;
  if (rebuildResponse(data, size, response) != ResponseRebuild::Ok) return 0;
  if (response.message[127] != 0) std::abort();
  const std::size_t wire = responseWireLength(response);
  if (wire < 140 || wire > sizeof(QKResponse)) std::abort();
  return 0;
}
