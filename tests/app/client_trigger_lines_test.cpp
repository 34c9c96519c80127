// The client registry of trigger lines: the purge keeps deleted lines for 60 seconds and keeps the
// strategy index in step.

#include <gtest/gtest.h>

#include "app/client_trigger_lines.h"

namespace {

std::shared_ptr<TriggerOrder> line(int64_t id, int64_t strategy) {
  auto l = std::make_shared<TriggerOrder>();
  l->id = id;
  l->strategy_id = strategy;
  return l;
}

class ClientTriggerLines : public ::testing::Test {
 protected:
  void TearDown() override {
    auto& r = clientTriggerLines();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.lines.clear();
    r.byStrategy.clear();
  }
};

TEST_F(ClientTriggerLines, DeletedLinesArePurgedAfterSixtySeconds) {
  registerTriggerLine(line(1, 10));
  registerTriggerLine(line(2, 10));
  registerTriggerLine(line(3, 0));
  ASSERT_TRUE(markTriggerLineDeleted(1, 1000));
  ASSERT_TRUE(markTriggerLineDeleted(3, 1000));
  EXPECT_FALSE(markTriggerLineDeleted(99, 1000));
  EXPECT_EQ(purgeDeletedTriggerLines(1059), 0);  // 59 s: kept, the record still alive
  EXPECT_NE(findTriggerLine(1), nullptr);
  EXPECT_EQ(purgeDeletedTriggerLines(1060), 2);
  EXPECT_EQ(findTriggerLine(1), nullptr);
  EXPECT_NE(findTriggerLine(2), nullptr);
  {
    auto& r = clientTriggerLines();
    std::lock_guard<std::mutex> lock(r.mutex);
    ASSERT_EQ(r.byStrategy.count(10), 1u);
    EXPECT_EQ(r.byStrategy[10].size(), 1u);
    unregisterTriggerLine(12345);  // unknown: nothing changes
    EXPECT_EQ(r.lines.size(), 1u);
  }
  ASSERT_TRUE(markTriggerLineDeleted(2, 2000));
  EXPECT_EQ(purgeDeletedTriggerLines(2100), 1);
  auto& r = clientTriggerLines();
  std::lock_guard<std::mutex> lock(r.mutex);
  EXPECT_TRUE(r.byStrategy.empty());  // the strategy's last line took its entry with it
  EXPECT_EQ(threadLockDepth(), 0);
}

}  // namespace
