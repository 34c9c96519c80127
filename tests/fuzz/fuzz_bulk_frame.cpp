// libFuzzer target: the bulk contract-table frame as a receiver reads it. The records it accepts must
// lie inside the message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/wire_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BulkFrameView view;
  if (!readBulkFrame(data, size, view)) return 0;
  if (view.recordCount < 0) std::abort();
  const uint64_t end = 76 + static_cast<uint64_t>(view.recordCount) * 728;
  if (end > size) std::abort();
  unsigned sum = 0;
  if (view.recordCount > 0) sum += view.records[(view.recordCount - 1) * 728 + 727];
  return static_cast<int>(sum & 0);
}
