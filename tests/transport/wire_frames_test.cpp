// Frames of the loopback channels: wire lengths as senders compute them, and rebuilds that clamp what
// a peer declares to what it actually sent.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transport/command_result_text.h"
#include "transport/command_timeouts.h"
#include "transport/event_catalogue.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"

namespace {

// Hands out a heap record whose bytes are all 0. The memset also clears padding and overrides
// default member values, which matters because the tests copy records out as raw bytes. T has to
// be a plain record, since memset would wreck a member with its own constructor.
template <class T>
std::unique_ptr<T> zeroed() {
  auto p = std::make_unique<T>();
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

// The explicit length keeps embedded NULs, and an n below the record's size gives a message that
// was cut off on the way.
std::string bytesOf(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// The head takes 524 bytes. With payloadLength 0 the payload counts as text plus its NUL, so "abc"
// gives 524 + 3 + 1 = 528. A positive length is added as it is, up to the 8192 bytes of the
// payload: 9000 gives 524 + 8192 = 8716.
TEST(WireFrames, CommandLengthFollowsPayloadLengthOrText) {
  auto c = zeroed<QKCommand>();
  EXPECT_EQ(commandWireLength(*c), 525u);  // the head and the terminating NUL of an empty text
  std::strcpy(reinterpret_cast<char*>(c->payload), "abc");
  EXPECT_EQ(commandWireLength(*c), 528u);
  c->payloadLength = 10;
  EXPECT_EQ(commandWireLength(*c), 534u);
  c->payloadLength = 9000;
  EXPECT_EQ(commandWireLength(*c), 8716u);
  c->payloadLength = 0;
  std::memset(c->payload, 'x', sizeof c->payload);  // no NUL at all: the whole area
  EXPECT_EQ(commandWireLength(*c), 8716u);
}

TEST(WireFrames, CommandRebuildRefusesShortAndClampsWhatArrived) {
  auto c = zeroed<QKCommand>();
  auto out = zeroed<QKCommand>();
  // One byte less than the head is refused; exactly the head is a valid command without payload.
  std::vector<unsigned char> msg(523, 0);
  EXPECT_FALSE(rebuildCommand(msg.data(), msg.size(), *out));
  msg.resize(524);
  ASSERT_TRUE(rebuildCommand(msg.data(), msg.size(), *out));
  EXPECT_EQ(out->payloadLength, 0);

  // A declared length beyond the bytes received is cut to them.
  c->code = 302;
  c->payloadLength = 9000;
  std::memset(c->accountId, 'A', sizeof c->accountId);  // unterminated text fields
  std::memset(c->idempotencyKey, 'K', sizeof c->idempotencyKey);
  c->sessionId = 77;
  // The sender's length already caps at 8716, so the copied head still declares 9000 while 8716 -
  // 524 = 8192 payload bytes follow it. The rebuild has to take the smaller number.
  const std::string wire = bytesOf(c.get(), commandWireLength(*c));
  ASSERT_EQ(wire.size(), 8716u);
  ASSERT_TRUE(rebuildCommand(wire.data(), wire.size(), *out));
  EXPECT_EQ(out->code, 302);
  EXPECT_EQ(out->payloadLength, 8192);
  // The fields were filled to their last byte, so a finite strlen shows that the rebuild put a NUL
  // at the end of each.
  EXPECT_EQ(std::strlen(out->accountId), 32u);
  EXPECT_EQ(std::strlen(out->idempotencyKey), 39u);
  // The sender's 77 does not come across: sessionId is 0 after a rebuild.
  EXPECT_EQ(out->sessionId, 0u);

  // A message longer than the record uses only the first 8752 bytes and never the in-memory tail.
  std::vector<unsigned char> huge(10000, 0xEE);
  ASSERT_TRUE(rebuildCommand(huge.data(), huge.size(), *out));
  EXPECT_EQ(out->sessionId, 0u);
  EXPECT_LT(out->payloadLength, 0);  // 0xEEEEEEEE is negative: a text, terminated in the last byte
  EXPECT_EQ(out->payload[8191], 0);
}

// The head is 140 bytes, so "ok" travels as 140 + 2 + 1 = 143. A length in range is added without
// a NUL: 140 + 100 = 240.
TEST(WireFrames, ResponseLengthAndRebuild) {
  auto r = zeroed<QKResponse>();
  std::strcpy(reinterpret_cast<char*>(r->body), "ok");
  EXPECT_EQ(responseWireLength(*r), 143u);
  r->bodyLength = 8000;  // over the maximum: read as text, not clamped
  EXPECT_EQ(responseWireLength(*r), 143u);
  r->bodyLength = 100;
  EXPECT_EQ(responseWireLength(*r), 240u);

  auto out = zeroed<QKResponse>();
  std::vector<unsigned char> shortMsg(139, 0);
  EXPECT_EQ(rebuildResponse(shortMsg.data(), shortMsg.size(), *out), ResponseRebuild::TooShort);
  // A full head with a negative id gets a result of its own, so a caller can tell it from a
  // message that is too short.
  r->requestId = -5;
  std::string wire = bytesOf(r.get(), 140);
  EXPECT_EQ(rebuildResponse(wire.data(), wire.size(), *out), ResponseRebuild::NoRequestId);
  r->requestId = 9;
  r->bodyLength = 4000;
  std::memset(r->message, 'm', sizeof r->message);
  // 150 bytes hold the head and 10 body bytes, so the declared 4000 shrinks to 10.
  wire = bytesOf(r.get(), 150);
  ASSERT_EQ(rebuildResponse(wire.data(), wire.size(), *out), ResponseRebuild::Ok);
  EXPECT_EQ(out->requestId, 9);
  EXPECT_EQ(out->bodyLength, 10);
  EXPECT_EQ(std::strlen(out->message), 127u);
}

// The head is 84 bytes and the payload area 8192, hence the ceiling of 8276. Unlike commands and
// responses, an event with payloadLength 0 adds no text and no NUL.
TEST(WireFrames, EventLengthAndRebuild) {
  auto e = zeroed<StreamEvent>();
  EXPECT_EQ(eventWireLength(*e), 84u);  // an empty payload travels as the bare head
  e->payloadLength = 320;
  EXPECT_EQ(eventWireLength(*e), 404u);
  e->payloadLength = 100000;
  EXPECT_EQ(eventWireLength(*e), 8276u);

  auto out = zeroed<StreamEvent>();
  e->payloadLength = 500;
  std::memset(e->key, 'k', sizeof e->key);
  // 100 received bytes leave 16 after the head, which replaces the declared 500.
  std::string wire = bytesOf(e.get(), 100);
  ASSERT_TRUE(rebuildEvent(wire.data(), wire.size(), *out));
  EXPECT_EQ(out->payloadLength, 16);
  EXPECT_EQ(std::strlen(out->key), 63u);
  // A negative length becomes 0 rather than marking a text as it does for a command.
  e->payloadLength = -3;
  wire = bytesOf(e.get(), 84);
  ASSERT_TRUE(rebuildEvent(wire.data(), wire.size(), *out));
  EXPECT_EQ(out->payloadLength, 0);
  EXPECT_FALSE(rebuildEvent(wire.data(), 83, *out));
}

TEST(WireFrames, OpFrameCarriesTerminatedKey) {
  const std::string key63(63, 'z');
  // The 71 characters do not fit the 64-byte key; the first 63 stay and the last byte is the NUL.
  StreamOpFrame f = makeOpFrame(kStreamOpSubscribe, 6, (key63 + "overflow").c_str());
  EXPECT_EQ(std::string(f.key), key63);
  EXPECT_EQ(f.key[63], '\0');
  StreamOpFrame g;
  EXPECT_FALSE(rebuildOpFrame(&f, 71, g));
  // A frame from a peer may lack the NUL, so the rebuild has to terminate the key again by itself.
  std::memset(f.key, 'q', sizeof f.key);
  ASSERT_TRUE(rebuildOpFrame(&f, 72, g));
  EXPECT_EQ(std::strlen(g.key), 63u);
}

// A frame is a 76-byte header followed by records of 728 bytes.
TEST(WireFrames, BulkFrameCountsOnlyWholeRecordsOfTheContractSize) {
  std::vector<unsigned char> records(10 * 728, 0x11);
  std::string frame;
  appendBulkFrame(frame, 3, "ACC-1", records.data(), 10, true, true);
  ASSERT_EQ(frame.size(), 76u + 7280u);
  // The header claims 2000 records: only the 10 present count.
  reinterpret_cast<BulkFrameHeader*>(frame.data())->recordCount = 2000;
  BulkFrameView v;
  ASSERT_TRUE(readBulkFrame(frame.data(), frame.size(), v));
  EXPECT_EQ(v.recordCount, 10);
  EXPECT_EQ(v.header.exchangeType, 3);
  EXPECT_STREQ(v.header.sourceKey, "ACC-1");
  // Half a record at the end does not count.
  EXPECT_TRUE(readBulkFrame(frame.data(), frame.size() - 300, v));
  EXPECT_EQ(v.recordCount, 9);
  // A negative count is none.
  reinterpret_cast<BulkFrameHeader*>(frame.data())->recordCount = -7;
  ASSERT_TRUE(readBulkFrame(frame.data(), frame.size(), v));
  EXPECT_EQ(v.recordCount, 0);

  struct Case {
    const char* what;
    std::size_t offset;
    int32_t value;
  };
  // Each row overwrites one 32-bit header field in a fresh copy of a frame that was just accepted,
  // so the refusal can come from that field alone.
  const Case refused[] = {{"version 3", 12, 3}, {"code 211", 16, 211}, {"record size 4", 24, 4},
                          {"record size 0", 24, 0}, {"magic", 0, 0x4B4C5543}};
  for (const Case& c : refused) {
    std::string bad = frame;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    EXPECT_FALSE(readBulkFrame(bad.data(), bad.size(), v)) << c.what;
  }
  // 75 bytes are one short of the header; the magic check needs 4 bytes.
  EXPECT_FALSE(readBulkFrame(frame.data(), 75, v));
  EXPECT_TRUE(startsWithBulkMagic(frame.data(), 4));
  EXPECT_FALSE(startsWithBulkMagic(frame.data(), 3));
}

// The cap is how many whole records fit in 8192 bytes: 8192 / 320 gives 25 and 8192 / 76 gives
// 107. Size 0 is a known event without a record, while -1 marks an unknown one; both have cap 0.
TEST(EventCatalogue, SizesCapsAndSubscriptionTypes) {
  struct Case {
    int32_t type, code, size, cap, sub;
  };
  // For type 4 the code picks the row, and several codes can share a subscription type, as 100,
  // 340, 342 and 900 share 7. Code 320 under type 0 is unknown, so the code alone does not decide.
  const Case cases[] = {
      {1, 0, 320, 25, 1},    {2, 0, 704, 11, 2},    {3, 0, 384, 21, 3},    {4, 100, 192, 42, 7},
      {4, 210, 832, 9, 8},   {4, 230, 128, 64, 11}, {4, 260, 76, 107, 5},  {4, 300, 0, 0, 2},
      {4, 312, 384, 21, 9},  {4, 320, 256, 32, 6},  {4, 330, 512, 16, 10}, {4, 340, 8128, 1, 7},
      {4, 342, 16, 512, 7},  {4, 510, 1216, 6, 4},  {4, 600, 192, 42, 9},  {4, 900, 1024, 8, 7},
      {4, 103, -1, 0, 0},    {4, 105, -1, 0, 0},    {5, 0, -1, 0, 0},      {0, 320, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eventRecordSize(c.type, c.code), c.size) << c.type << "/" << c.code;
    EXPECT_EQ(eventRecordCap(c.type, c.code), c.cap) << c.type << "/" << c.code;
    EXPECT_EQ(subscriptionTypeOf(c.type, c.code), c.sub) << c.type << "/" << c.code;
  }
  EXPECT_TRUE(isDroppableEvent(1, 0));
  EXPECT_FALSE(isDroppableEvent(2, 0));
  EXPECT_FALSE(isDroppableEvent(4, 320));
}

TEST(CommandVocabulary, TimeoutsAndUserTexts) {
  EXPECT_EQ(CommandTimeouts::forCode(120).transportDeadlineMs, 115000);
  EXPECT_EQ(CommandTimeouts::forCode(121).facadeAwaitMs, 120000);
  EXPECT_EQ(CommandTimeouts::forCode(320).routerDeadlineMs, 10000);
  EXPECT_EQ(CommandTimeouts::forCode(325).facadeAwaitMs, 15000);
  EXPECT_EQ(CommandTimeouts::forCode(326).routerDeadlineMs, 6000);
  EXPECT_EQ(CommandTimeouts::forCode(302).facadeAwaitMs, 10000);
  EXPECT_STREQ(commandResultUserText(2003), "尚未连接到服务器");
  // A null pointer means there is no user text for the code, so callers must test for it before
  // printing.
  EXPECT_EQ(commandResultUserText(0), nullptr);
  EXPECT_EQ(commandResultUserText(2011), nullptr);
  EXPECT_FALSE(commandResultUserTextGbk(2008).empty());
  EXPECT_NE(commandResultUserTextGbk(2008), commandResultUserText(2008));  // converted to the UI code page
}

// Attempts count from 0. Attempt 5 waits 1000 * 32 = 32000 ms; attempt 6 would reach 64000 and is
// held at 60000.
TEST(CommandVocabulary, ReconnectionBackoffDoublesUpToTheCap) {
  const TransportTimings defaults;
  const int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
  for (int n = 0; n < 9; ++n)
    EXPECT_EQ(reconnectBackoffMs(n, defaults.backoffBaseMs, defaults.backoffCapMs), expected[n]) << n;
}

}  // namespace
