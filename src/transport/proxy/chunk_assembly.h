#pragma once
// Chunked sets of events 410, 411 and 710: the back end cuts a byte string of fixed records into
// 992-byte slices, each in a 1024-byte QKDataChunk; ChunkAssemblies puts the slices of every set in
// progress together again, keyed by set id.
//
// A set is accepted only when its total fits the family's maximum; every chunk is copied only inside
// the buffer; a set whose last chunk arrives with a slice missing is torn (all three events) and its
// bytes are not used. Assemblies untouched for kAssemblyMaxAgeMs are dropped by expire().
// Not thread-safe: the owner guards it.

#include <cstdint>
#include <map>
#include <vector>

struct QKDataChunk {
  int64_t setId;
  int32_t chunkIndex;
  int32_t chunkCount;  // 0 marks an empty set
  int32_t totalBytes;
  uint8_t isLast;
  uint8_t skip;
  uint8_t isBroadcast;
  uint8_t zero;
  int32_t elementSize;  // 0 or negative: the event's default record size
  unsigned char data[992];
  unsigned char tail[4];
};
static_assert(sizeof(QKDataChunk) == 1024);

inline constexpr int32_t kChunkSliceBytes = 992;
inline constexpr int64_t kAssemblyMaxAgeMs = 30'000;

class ChunkAssemblies {
 public:
  enum class Outcome { kPending, kEmpty, kComplete, kTorn };
  struct Result {
    Outcome outcome = Outcome::kPending;
    std::vector<unsigned char> bytes;  // the whole string when complete
    int32_t received = 0;
    int32_t expected = 0;
    bool oversized = false;
  };

  // Takes one chunk of a set whose byte string may hold at most maxBytes. An empty marker erases the
  // set's assembly; the last chunk ends it (complete or torn).
  Result add(const QKDataChunk& chunk, int64_t maxBytes, int64_t nowMs);
  // Drops the assemblies last touched more than kAssemblyMaxAgeMs before now; returns how many.
  int expire(int64_t nowMs);
  std::size_t size() const noexcept { return sets_.size(); }

 private:
  struct Assembly {
    std::vector<unsigned char> buffer;
    std::vector<uint8_t> received;
    int32_t receivedCount = 0;
    int64_t touchedMs = 0;
  };
  std::map<int64_t, Assembly> sets_;
};

// Records cut from a complete string: record k is rowSize bytes (the event's default size), of which
// min(stride, rowSize) come from offset k × stride; the rest is zero.
struct RecordRows {
  int32_t rowSize = 0;
  std::vector<unsigned char> data;
  std::size_t count() const noexcept { return rowSize > 0 ? data.size() / static_cast<std::size_t>(rowSize) : 0; }
  const unsigned char* row(std::size_t k) const noexcept { return data.data() + k * static_cast<std::size_t>(rowSize); }
};
inline constexpr std::size_t kRowReserveCap = 256;
RecordRows cutRecords(const std::vector<unsigned char>& bytes, int32_t elementSize, int32_t defaultSize);
