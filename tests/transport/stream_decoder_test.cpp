// The stream decoder: records cut by the catalogue's size, in place or resized, and bulk frames turned
// into contract-list records; nothing reaches a target that does not exist.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "transport/stream_decoder.h"
#include "transport/wire_frames.h"

namespace {

// Keeps what the decoder hands over, without a lock because these tests call the decoder directly
// on their own thread. The bytes are copied; the address is kept only for comparison, to tell a
// record passed in place from one passed through a resized copy.
struct RecordingTarget : StreamDecodeTarget {
  struct Record {
    int32_t type, code;
    std::vector<unsigned char> bytes;
    const unsigned char* address;
  };
  std::vector<Record> records;
  std::vector<ContractListRecord> contracts;
  int signals = 0, accountListChanges = 0;
  bool throwOnSecondContract = false;

  void onEventRecord(int32_t type, int32_t code, const unsigned char* record, int size) override {
    records.push_back({type, code, std::vector<unsigned char>(record, record + size), record});
  }
  void onSignal300() override { ++signals; }
  void onAccountListChanged() override { ++accountListChanges; }
  void onContractListRecord(const ContractListRecord& r) override {
    // Stored before the throw, so the failing record is counted too and a full frame of ten still
    // gives ten entries.
    contracts.push_back(r);
    if (throwOnSecondContract && contracts.size() == 2) throw std::runtime_error("bad contract");
  }
};

class StreamDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { installStreamDecodeTarget(&target); }
  void TearDown() override { installStreamDecodeTarget(nullptr); }
  static std::unique_ptr<StreamEvent> event(int32_t type, int32_t code, int32_t count, int32_t length) {
    auto e = std::make_unique<StreamEvent>();
    std::memset(e.get(), 0, sizeof(StreamEvent));
    e->header = 24;
    e->type = type;
    e->code = code;
    e->recordCount = count;
    e->payloadLength = length;
    // The value changes every 8 bytes, so a record cut at a wrong offset shows up in a comparison.
    // It wraps after 2048 bytes, because it is stored in one byte.
    for (int i = 0; i < 8192; ++i) e->payload[i] = static_cast<unsigned char>(i / 8 + 1);
    return e;
  }
  RecordingTarget target;
};

TEST_F(StreamDecoderTest, CutsRecordsInPlaceOrResized) {
  auto ticks = event(1, 0, 3, 960);
  EXPECT_TRUE(decodeStreamEvent(*ticks));
  ASSERT_EQ(target.records.size(), 3u);
  // 960 bytes over 3 records give a stride of 320, the catalogue's size for this type, so no copy
  // is needed and the third record starts at 640.
  EXPECT_EQ(target.records[2].address, ticks->payload + 640);  // in place

  target.records.clear();
  auto positions = event(4, 310, 2, 300);  // two records of 150 bytes, zero-extended to 192
  EXPECT_TRUE(decodeStreamEvent(*positions));
  ASSERT_EQ(target.records.size(), 2u);
  EXPECT_EQ(target.records[1].bytes.size(), 192u);
  EXPECT_EQ(0, std::memcmp(target.records[1].bytes.data(), positions->payload + 150, 150));
  // A decoder that copied 192 bytes straight from the payload would put payload[300] here, which
  // is 300 / 8 + 1 = 38. The zero shows that the 42 added bytes are padding, not leftovers.
  EXPECT_EQ(target.records[1].bytes[150], 0);
  EXPECT_EQ(target.records[1].bytes[191], 0);

  target.records.clear();
  EXPECT_TRUE(decodeStreamEvent(*event(4, 320, 40, 0)));  // no length: the cap of 32 blocks of 256
  EXPECT_EQ(target.records.size(), 32u);

  target.records.clear();
  EXPECT_TRUE(decodeStreamEvent(*event(4, 900, 0, 1024)));  // a count of 0 is one record
  EXPECT_EQ(target.records.size(), 1u);

  target.records.clear();
  // 8192 / 10000 is 0 in integer division. The decoder still has to end, and it does so after 512
  // records instead of the 10000 claimed.
  EXPECT_TRUE(decodeStreamEvent(*event(4, 342, 10000, 8192)));  // more records than bytes: the stride is 0
  EXPECT_EQ(target.records.size(), 512u);
}

TEST_F(StreamDecoderTest, SignalsUnknownCodesAndAMissingTarget) {
  EXPECT_TRUE(decodeStreamEvent(*event(4, 300, 1, 0)));
  EXPECT_EQ(target.signals, 1);
  EXPECT_TRUE(decodeStreamEvent(*event(4, 120, 3, 192)));
  // The callback comes once per record, not once per event.
  EXPECT_EQ(target.accountListChanges, 3);
  EXPECT_FALSE(decodeStreamEvent(*event(4, 105, 1, 64)));
  EXPECT_FALSE(decodeStreamEvent(*event(7, 0, 1, 64)));
  EXPECT_TRUE(target.records.empty());
  installStreamDecodeTarget(nullptr);
  // The result tells whether the type and code are known, not whether anything was delivered:
  // without a target a known event still gives true and an unknown one false.
  EXPECT_TRUE(decodeStreamEvent(*event(1, 0, 1, 320)));
  EXPECT_FALSE(decodeStreamEvent(*event(4, 105, 1, 64)));
  EXPECT_TRUE(target.records.empty());
}

TEST_F(StreamDecoderTest, BulkFramesBecomeContractListRecords) {
  std::vector<unsigned char> records(10 * 728);
  // Every byte of record n holds n + 1, so the last of the ten records starts with 10.
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = static_cast<unsigned char>(i / 728 + 1);
  std::string frame;
  appendBulkFrame(frame, 2, "ACC-7", records.data(), 10, true, true);
  // The exception must stay inside the decoder: the call below returns normally and records 3 to
  // 10 still arrive.
  target.throwOnSecondContract = true;  // one failing record does not lose the others
  decodeBulkFrame(frame.data(), frame.size());
  ASSERT_EQ(target.contracts.size(), 10u);
  EXPECT_EQ(target.contracts[0].isFirst, 1);
  EXPECT_EQ(target.contracts[0].isLast, 0);
  EXPECT_EQ(target.contracts[9].isLast, 1);
  EXPECT_EQ(target.contracts[9].contract[0], 10);
  EXPECT_EQ(target.contracts[3].exchangeType, 2);
  EXPECT_STREQ(target.contracts[3].sourceKey, "ACC-7");

  target.contracts.clear();
  std::string empty;
  // A frame without contracts still yields one record, so that the target learns of the first and
  // last marks. They are set differently here to show that each is passed on by itself.
  appendBulkFrame(empty, 2, "ACC-7", nullptr, 0, true, false);
  decodeBulkFrame(empty.data(), empty.size());
  ASSERT_EQ(target.contracts.size(), 1u);
  EXPECT_EQ(target.contracts[0].isFirst, 1);
  EXPECT_EQ(target.contracts[0].isLast, 0);

  target.contracts.clear();
  // The same bytes gave ten records above, so the changed version alone makes the decoder reject
  // the whole frame.
  reinterpret_cast<BulkFrameHeader*>(frame.data())->version = 3;
  decodeBulkFrame(frame.data(), frame.size());
  EXPECT_TRUE(target.contracts.empty());
}

}  // namespace
