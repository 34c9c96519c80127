/*
 * Sends query, favourite and indicator commands through the router and checks result codes,
 * message texts and raw reply bytes. Many tests write with one code and read back with another:
 * 141 then 140, 130 then 131, 801 then 800, 812 then 811 or 810. Some call a handler directly with
 * a code it does not own, to see its refusal text. The busy-queue test also works on the shared
 * query thread and account slot table, so it has to undo both itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "backend/account_slot_table.h"
#include "backend/backend_query_db.h"
#include "shared/runtime/account_worker.h"
#include "backend/favorite_commands.h"
#include "backend/query_commands.h"
#include "db/rate_and_maker_data.h"
#include "node_commands_fixture.h"

namespace {

class QueryCommandTest : public NodeCommandTest {
 protected:
  void SetUp() override {
    NodeCommandTest::SetUp();
    // The inherited TearDown clears the group handlers, so both groups are installed again for
    // each test.
    installQueryCommands();
    installFavoriteCommands();
  }
  static std::string bodyText(const QKResponse& r) {
    // Reads at most 64 bytes, so a body without a terminator cannot run the scan further.
    return std::string(reinterpret_cast<const char*>(r.body), strnlen(reinterpret_cast<const char*>(r.body), 64));
  }
};

}  // namespace

TEST_F(QueryCommandTest, PositionImportFlagRoundTrip) {
  EXPECT_STREQ(send(*command(140))->message, "未指定账户");
  // An account whose flag was never set reads as "0", not as an error.
  EXPECT_EQ(bodyText(*send(*command(140, "acc"))), "0");
  auto set = command(141, "acc");
  // Command 141 carries the new flag value in direction.
  set->direction = 1;
  EXPECT_EQ(send(*set)->result, 0);
  EXPECT_EQ(bodyText(*send(*command(140, "acc"))), "1");
  EXPECT_STREQ(handlePositionImportCommand(*command(142)).message, "not a strategy passthrough command");
}

TEST_F(QueryCommandTest, MakerUserKeepsItsSecretsAndCombinationExistsIsAResultCode) {
  EXPECT_STREQ(send(*command(130))->message, "CTPUser payload missing");
  CTPUser user{};
  copyFixedText(user.user_id, "m1");
  copyFixedText(user.email, "a@b.c");
  copyFixedText(user.password, "pw");
  copyFixedText(user.web_token, "tok");
  auto store = command(130);
  setPayload(*store, user);
  ASSERT_EQ(send(*store)->result, 0);
  auto load = command(131);
  EXPECT_STREQ(send(*load)->message, "未指定用户名");
  copyFixedText(load->name, "nobody@x");
  EXPECT_EQ(send(*load)->result, kResultNotLoggedIn);
  // 131 finds the user by the email, sent in name; the user id "m1" is not the key here.
  copyFixedText(load->name, "a@b.c");
  auto r = send(*load);
  ASSERT_EQ(r->bodyLength, 196);
  CTPUser shown;
  std::memcpy(&shown, r->body, sizeof shown);
  EXPECT_STREQ(shown.user_id, "m1");
  // "pw" and "tok" were stored, yet the reply must show both fields blank.
  EXPECT_STREQ(shown.password, "");
  EXPECT_STREQ(shown.web_token, "");
  auto exists = command(601, "acc");
  copyFixedText(exists->name, "m1");
  std::strcpy(reinterpret_cast<char*>(exists->payload), "1234");
  EXPECT_EQ(send(*exists)->result, 0);
}

TEST_F(QueryCommandTest, MakerUserSentWithEmptySecretsKeepsTheStoredOnes) {
  CTPUser user{};
  copyFixedText(user.user_id, "m1");
  copyFixedText(user.email, "a@b.c");
  copyFixedText(user.password, "pw");
  copyFixedText(user.web_token, "tok");
  auto store = command(130);
  setPayload(*store, user);
  ASSERT_EQ(send(*store)->result, 0);
  // The client got both fields blank from 131 and sends the record back with a new user id.
  copyFixedText(user.user_id, "m2");
  copyFixedText(user.password, "");
  copyFixedText(user.web_token, "");
  setPayload(*store, user);
  ASSERT_EQ(send(*store)->result, 0);
  // Reads the table directly, because the reply of 131 blanks the very fields under test.
  auto stored = queryMakerUser(pdb, "a@b.c");
  ASSERT_NE(stored, nullptr);
  // The email is unchanged, so the second store updates the same record: the id becomes m2 while
  // the empty secrets leave pw and tok alone.
  EXPECT_STREQ(stored->user_id, "m2");
  EXPECT_STREQ(stored->password, "pw");
  EXPECT_STREQ(stored->web_token, "tok");
  // A new value still replaces the stored one.
  copyFixedText(user.web_token, "tok2");
  setPayload(*store, user);
  ASSERT_EQ(send(*store)->result, 0);
  stored = queryMakerUser(pdb, "a@b.c");
  // This store sent an empty password with a new token, so each secret is kept or replaced on its
  // own.
  EXPECT_STREQ(stored->password, "pw");
  EXPECT_STREQ(stored->web_token, "tok2");
}

TEST_F(QueryCommandTest, AFullBackgroundQueueAnswersBusy) {
  ensureBackendQueryDB();
  auto worker = std::make_unique<AccountWorker>(0);
  // The commands below need a registered account; without one they would be refused as not logged
  // in before reaching the queue.
  ASSERT_TRUE(accountSlotTable().register_worker("busy-acc", worker.get()));
  // One task holds the thread while 256 more fill the queue.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> running{false};
  ASSERT_TRUE(submitBackendQuery(0, [&] {
    running = true;
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return release; });
  }));
  while (!running) std::this_thread::yield();
  for (std::size_t i = 0; i < BackendQueryDB::kQueueLimit; ++i) ASSERT_TRUE(submitBackendQuery(0, [] {}));
  for (int code : {412, 413, 415, 710}) {
    auto r = send(*command(code, "busy-acc"));
    EXPECT_EQ(r->result, kResultBusy) << code;
    EXPECT_STREQ(r->message, "query thread busy/unavailable") << code;
  }
  {
    std::lock_guard<std::mutex> lk(m);
    // The blocking task refers to m, cv and release on this stack frame, so it must be let go
    // before they disappear.
    release = true;
  }
  cv.notify_all();
  destroyBackendQueryDB();
  // The table was given a raw pointer, so the entry is removed before the unique_ptr frees the
  // worker.
  accountSlotTable().unregister_worker("busy-acc");
}

TEST_F(QueryCommandTest, BackendQueriesNeedALoggedInWorker) {
  auto q = command(413);
  EXPECT_EQ(send(*q)->result, kResultNotLoggedIn);
  EXPECT_STREQ(send(*command(412, "ghost"))->message, "该账户未登录");
  auto r = send(*command(702));  // no auto-trade id: nothing queued
  EXPECT_EQ(r->result, 0);
  EXPECT_STREQ(r->message, "query queued");
  EXPECT_STREQ(handleBackendQueryCommand(*command(999)).message, "not a backend query command");
  // Text that is no number yields 0 instead of an error.
  EXPECT_EQ(parseDecimalId("abc"), 0);
  EXPECT_EQ(parseDecimalId("-12"), -12);
}

TEST_F(QueryCommandTest, FavouritesReplaceNotDuplicate) {
  QKFavoriteContract f{};
  copyFixedText(f.contract, "rb2410");
  // The user goes in the command's account field, while the trading account travels inside the
  // record.
  auto save = command(801, "u1");
  setPayload(*save, f);
  EXPECT_EQ(send(*save)->result, kResultInvalidArgument);  // no account id
  copyFixedText(f.accountId, "acc");
  copyFixedText(f.contractName, "螺纹");
  setPayload(*save, f);
  ASSERT_EQ(send(*save)->result, 0);
  // Sends the same contract a second time, still with an empty favoriteId; the list below must
  // hold one row, not two.
  setPayload(*save, f);
  ASSERT_EQ(send(*save)->result, 0);
  auto r = send(*command(800, "u1"));
  ASSERT_EQ(headerWord(*r, 2), 1);
  QKFavoriteContract listed;
  // The first record starts at byte 24, after six 4-byte header words; word 2 is the row count.
  std::memcpy(&listed, r->body + 24, sizeof listed);
  EXPECT_STREQ(listed.contractName, "螺纹");
  EXPECT_EQ(strlen(listed.favoriteId), 32u);
  auto del = command(802, "u1");
  EXPECT_STREQ(send(*del)->message, "未指定自选组");
  // Five characters follow the 32-character id, and the delete must still find the favourite.
  copyFixedText(del->name, (std::string(listed.favoriteId) + "EXTRA").c_str());
  EXPECT_EQ(send(*del)->result, 0);
  EXPECT_EQ(headerWord(*send(*command(800, "u1")), 2), 0);
}

TEST_F(QueryCommandTest, IndicatorsSaveGetListDeleteAndEnsure) {
  auto w = std::make_unique<QKIndicator>();
  std::memset(w.get(), 0, sizeof *w);
  copyFixedText(w->name, "均线");
  copyFixedText(w->content, sizeof w->content, "MA(C,5)");
  w->indicatorType = 1;
  auto save = command(812);
  copyFixedText(save->userId, "u1");
  EXPECT_STREQ(send(*save)->message, "QKIndicator payload missing");
  setPayload(*save, *w);
  // The message operand runs only when the assertion fails, and it then sends the save again.
  ASSERT_EQ(send(*save)->result, 0) << send(*save)->message;
  copyFixedText(w->name, "B");
  setPayload(*save, *w);
  ASSERT_EQ(send(*save)->result, 0);

  auto get = command(811);
  copyFixedText(get->userId, "u1");
  EXPECT_STREQ(send(*get)->message, "未指定指标名称");
  copyFixedText(get->name, "均线");
  auto r = send(*get);
  ASSERT_EQ(r->bodyLength, 5236);
  auto got = std::make_unique<QKIndicator>();
  std::memcpy(got.get(), r->body, sizeof *got);
  EXPECT_STREQ(got->content, "MA(C,5)");
  copyFixedText(get->name, "none");
  EXPECT_EQ(send(*get)->result, kResultContractNotFound);

  auto list = command(810);
  copyFixedText(list->userId, "u1");
  // volume limits the page to one row: with two indicators saved, word 2 (rows returned) is 1 and
  // word 3 (total) is 2.
  list->volume = 1;
  auto page = send(*list);
  EXPECT_EQ(headerWord(*page, 2), 1);
  EXPECT_EQ(headerWord(*page, 3), 2);

  auto del = command(813);
  copyFixedText(del->userId, "u1");
  copyFixedText(del->name, "B");
  EXPECT_EQ(send(*del)->result, 0);
  copyFixedText(del->name, "missing");
  // Deleting a name that does not exist also succeeds; the total of 1 below shows that only "B"
  // went.
  EXPECT_EQ(send(*del)->result, 0);
  list->volume = 0;
  EXPECT_EQ(headerWord(*send(*list), 3), 1);

  EXPECT_STREQ(send(*command(814))->message, "EnsureSystemIndicators: user_id empty");
  auto ensure = command(814);
  copyFixedText(ensure->userId, "u1");
  EXPECT_EQ(send(*ensure)->result, 0);
  // Repeating the command for the same user must succeed as well.
  EXPECT_EQ(send(*ensure)->result, 0);
  EXPECT_STREQ(handleIndicatorCommand(*command(815)).message, "not an indicator command");
  EXPECT_STREQ(handleFavoriteCommand(*command(803)).message, "not a favorite command");
}

#include "backend/format_string.h"

TEST(FormatString, MeasuresAndFormats) {
  EXPECT_EQ(formatString("%s_%d", "rb2410", -1), "rb2410_-1");
  // A long result must come back whole, not cut to a fixed buffer size.
  EXPECT_EQ(formatString("%s", std::string(10000, 'a').c_str()).size(), 10000u);
  EXPECT_EQ(formatString("%s", ""), "");
}
