// libFuzzer target: the stream transport's rebuild of an event message and the decoder's cutting of
// it into records, with a target that touches every byte of every record it is handed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/event_catalogue.h"
#include "transport/stream_decoder.h"
#include "transport/wire_frames.h"

namespace {
struct Touching : StreamDecodeTarget {
  unsigned sum = 0;
  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) override {
    if (size != eventRecordSize(type, code)) std::abort();
    for (int i = 0; i < size; ++i) sum += record[i];
  }
  void onSignal300() override { ++sum; }
  void onAccountListChanged() override { ++sum; }
  void onContractListRecord(const ContractListRecord& r) override { sum += r.contract[727]; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Touching target;
  static StreamEvent event;
  installStreamDecodeTarget(&target);
  if (startsWithBulkMagic(data, size)) {
    decodeBulkFrame(data, size);
    return 0;
  }
  if (!rebuildEvent(data, size, event)) return 0;
  if (event.payloadLength < 0 || event.payloadLength > 8192 || event.key[63] != 0) std::abort();
  decodeStreamEvent(event);
  return 0;
}
