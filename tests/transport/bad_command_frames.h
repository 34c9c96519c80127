#pragma once
// An admitted client's bad command frames, as every command server must take them: a message of 523
// bytes (one short of a command's fixed part) gets no answer; one of 524 is answered; one that
// declares more payload than it sends, and sends more than a command holds, is answered with its
// payload clamped to what arrived.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raw_ws_peer.h"
#include "transport/wire_frames.h"
#include "transport_test_support.h"

namespace transport_test {

// peer: open on a command server whose handler answers every command; payloadLengths: the payload
// lengths of the commands that handler got, in order.
inline void expectShortFramesDroppedAndLongOnesCut(RawWsPeer& peer,
                                                   const std::function<std::vector<int32_t>()>& payloadLengths) {
  auto c = command(150, 5);
  EXPECT_TRUE(peer.send(std::string(reinterpret_cast<const char*>(c.get()), 523)));
  EXPECT_TRUE(peer.send(std::string(reinterpret_cast<const char*>(c.get()), 524)));
  c->requestId = 6;
  c->payloadLength = 100000;  // declares more than it sends
  std::string longMessage(reinterpret_cast<const char*>(c.get()), sizeof(QKCommand));
  longMessage.append(5000, 'x');
  EXPECT_TRUE(peer.send(longMessage));
  const std::vector<std::string> answers = peer.waitMessages(2);
  ASSERT_EQ(answers.size(), 2u);  // the 523-byte message got no answer
  QKResponse r;
  ASSERT_EQ(rebuildResponse(answers[0].data(), answers[0].size(), r), ResponseRebuild::Ok);
  EXPECT_EQ(r.requestId, 5);
  ASSERT_EQ(rebuildResponse(answers[1].data(), answers[1].size(), r), ResponseRebuild::Ok);
  EXPECT_EQ(r.requestId, 6);
  const std::vector<int32_t> lengths = payloadLengths();
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_EQ(lengths[1], 8192);  // clamped to what arrived
}

}  // namespace transport_test
