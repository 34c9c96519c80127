/*
 * Checks how command codes are mapped to handler groups and how a command is run, either directly
 * or through the background queue. Handlers and the query database are shared by the whole
 * process, so the fixture clears both after each test. The queued tests depend on this, since one
 * creates the database and the next needs it to be absent.
 */
#include "backend/node_command_router.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>

#include "backend/backend_query_db.h"

namespace {

std::unique_ptr<QKCommand> command(int code, int requestId) {
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->code = static_cast<uint16_t>(code);
  c->requestId = requestId;
  return c;
}

class RouterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clearNodeCommandGroupHandlers();
    destroyBackendQueryDB();
  }
};

// These codes include gaps between handled ones, such as 106 to 109 between 105 and 113. The
// request id must still come back in the refusal, and adding 1000 makes it differ from the code.
TEST_F(RouterTest, CodesOutsideEveryGroupAnswer2005WithTheRequestId) {
  for (int code : {0, 999, 106, 107, 108, 109, 112, 120, 302}) {
    auto c = command(code, 1000 + code);
    const QKResponse r = handleLoopbackDbCommand(*c);
    EXPECT_EQ(r.result, 2005) << code;
    EXPECT_EQ(r.requestId, 1000 + code);
    EXPECT_STREQ(r.message, "not a loopback_db command") << code;
    EXPECT_EQ(r.bodyLength, 0);
  }
}

TEST_F(RouterTest, EachCodeReachesItsGroup) {
  struct Row { int code; NodeCommandGroup group; };
  const Row rows[] = {{100, NodeCommandGroup::Account},     {105, NodeCommandGroup::Account},
                      {113, NodeCommandGroup::Account},     {117, NodeCommandGroup::Account},
                      {131, NodeCommandGroup::LoginDb},     {601, NodeCommandGroup::LoginDb},
                      {140, NodeCommandGroup::PositionImport}, {155, NodeCommandGroup::CsvReplay},
                      {221, NodeCommandGroup::BackendQuery}, {414, NodeCommandGroup::BackendQuery},
                      {711, NodeCommandGroup::BackendQuery}, {232, NodeCommandGroup::MdAccount},
                      {802, NodeCommandGroup::Favorite},    {814, NodeCommandGroup::Indicator}};
  for (const Row& row : rows) {
    EXPECT_EQ(nodeCommandGroupOf(row.code), row.group) << row.code;
    // Each handler answers with 7000 plus its own group number. Handlers from earlier rows stay
    // installed, so a command sent to one of those groups by mistake would return a different
    // number. The group is captured by value, so the handler does not depend on the loop variable.
    setNodeCommandGroupHandler(row.group, [g = static_cast<int>(row.group)](const QKCommand& c) {
      QKResponse r = makeNodeResponse(c);
      r.result = 7000 + g;
      return r;
    });
    auto c = command(row.code, row.code);
    const QKResponse r = handleLoopbackDbCommand(*c);
    EXPECT_EQ(r.result, 7000 + static_cast<int>(row.group)) << row.code;
    EXPECT_EQ(r.requestId, row.code);
  }
  EXPECT_TRUE(isQueuedNodeCommand(114));
  EXPECT_FALSE(isQueuedNodeCommand(150));
  EXPECT_FALSE(isQueuedNodeCommand(221));
}

TEST_F(RouterTest, QueuedRoadRunsOnTheBackgroundThread) {
  // Without the database there is no queue, and the submit would be answered with 2008 as in the
  // next test.
  ensureBackendQueryDB();
  setNodeCommandGroupHandler(NodeCommandGroup::Account, [](const QKCommand& c) {
    QKResponse r = makeNodeResponse(c);
    setResponse(r, c.requestId, 0, "ok");
    return r;
  });
  std::promise<int> got;
  auto c = command(113, 55);
  EXPECT_TRUE(submitNodeCommandAsync(*c, [&](const QKResponse& r) { got.set_value(r.requestId * 10 + r.result); }));
  // Blocks until the callback has delivered the reply: 55 * 10 + 0 = 550.
  EXPECT_EQ(got.get_future().get(), 550);
}

TEST_F(RouterTest, FullOrMissingQueueAnswers2008AtOnce) {
  std::unique_ptr<QKResponse> answer = std::make_unique<QKResponse>();
  auto c = command(100, 9);
  // No database was created, so the callback runs before the submit returns and the answer can be
  // read without waiting. The submit still returns true although the command was not queued, so
  // the caller has to look at the result for 2008.
  EXPECT_TRUE(submitNodeCommandAsync(*c, [&](const QKResponse& r) { *answer = r; }));
  EXPECT_EQ(answer->result, 2008);
  EXPECT_EQ(answer->requestId, 9);
  EXPECT_STREQ(answer->message, "查询队列已满，请稍后重试");
}

}  // namespace
