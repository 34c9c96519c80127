/*
 * Sends the account, option and group commands by number through the fixture's command() and
 * send(), then checks the answer together with what it left in the database, the cached account or
 * the published node options. List answers share one layout: header word 2 holds the records on
 * this page, word 3 the total, and the records start 24 bytes into the body. Node options, the
 * account registry and its loader, the backend configuration and the database writers live outside
 * the fixture, so tests that touch them put them back before they end. Two tests run a second
 * thread against the command under test, and one holds the database writer busy to see when the
 * answer comes.
 */
#include "backend/account_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/acct_registry.h"
#include "shared/records/ctp_account.h"
#include "backend/node_option_state.h"
#include "db/account_group_data.h"
#include "db/async_db_writer.h"
#include "db/node_option.h"
#include "db/option_data.h"
#include "db/trade_account_data.h"
#include "node_commands_fixture.h"

namespace {

class AccountCommandTest : public NodeCommandTest {
 protected:
  // The base set-up has to run first; the account commands are then installed on top of it, so a
  // test can send them straight away.
  void SetUp() override {
    NodeCommandTest::SetUp();
    installAccountCommands();
  }
  // Writes the row directly, without a command. User "u1" and kind 0 are fixed, so two accounts
  // stored with the same investor differ just in their id, which the delete test relies on; the
  // code "AUTH" is what the save test expects to survive.
  void storeAccount(const char* id, const char* investor, const char* password = "secret") {
    CTPAccount a;
    copyFixedText(a.id, id);
    copyFixedText(a.user_id, "u1");
    copyFixedText(a.investor_id, investor);
    copyFixedText(a.password, password);
    copyFixedText(a.auth_code, "AUTH");
    a.exchange_type = 0;
    saveTradeAccount(pdb, a);
  }
  // What a client would send to save an account. Password and auth code stay empty through the
  // value-initialisation, which a save takes as "keep the stored ones".
  QKAccountConfig config(const char* id) {
    QKAccountConfig c{};
    copyFixedText(c.accountId, id);
    copyFixedText(c.userId, "u1");
    copyFixedText(c.investorId, "inv");
    copyFixedText(c.accountName, "主账户");
    // A library path chosen by the client; the save test checks that no trace of it reaches the
    // stored account.
    copyFixedText(c.tradeInterface, "/tmp/evil/libthosttraderapi.so");
    return c;
  }
  // An option of the account of user "u1" as the front end saves it (command 111).
  static QKAccountOption accountOption(const char* accountId, const char* key, const char* value) {
    QKAccountOption option{};
    copyFixedText(option.userId, "u1");
    copyFixedText(option.accountId, accountId);
    copyFixedText(option.optionKey, key);
    copyFixedText(option.optionValue, value);
    return option;
  }
};

// 系统参数 applied while the account workers trade: a worker reading the options meets one whole
// set, the one before the push or the one after it, never fields of both.
TEST_F(AccountCommandTest, SharedDataNodeOptionsPushedWhileWorkersReadThemArriveWhole) {
  // The two sets differ in each of the eleven fields, so a read that mixes them matches neither.
  // Their values must also pass the push's clamping unchanged, or a whole set would be counted as
  // mixed.
  const int32_t first[11] = {10, 1, 20, 1000, 3, 1, 5, 300, 5, 2, 0};
  const int32_t second[11] = {40, 0, 8, 2000, 7, 0, 15, 600, 2, 9, 1};
  NodeOption start;
  std::memcpy(&start, first, 44);
  // Published before the pushing thread starts, so that even the earliest read finds one of the
  // two known sets.
  publishNodeOption(start);
  std::atomic<bool> pushing{true};
  std::atomic<int> pushes{0};
  std::thread query([&] {
    auto c = command(114);
    c->payloadLength = 44;
    for (int i = 0; pushing.load(); ++i) {
      std::memcpy(c->payload, i % 2 == 0 ? second : first, 44);
      EXPECT_EQ(send(*c)->result, 0);
      pushes.fetch_add(1);
    }
  });
  int mixed = 0;
  // At least 2000 reads, and on until 20 pushes have been answered: a reader quicker than the
  // pushing thread would otherwise finish before the two had overlapped.
  for (int i = 0; i < 2000 || pushes.load() < 20; ++i) {
    // The copy is taken once and compared twice; comparing the shared options directly could see a
    // different push in each memcmp.
    const NodeOption read = nodeOption();  // as a worker takes the fields it uses
    if (std::memcmp(&read, first, 44) != 0 && std::memcmp(&read, second, 44) != 0) ++mixed;
  }
  // The flag has to fall before the join, since the pushing loop ends on nothing else.
  pushing.store(false);
  query.join();
  EXPECT_EQ(mixed, 0) << "sets of two pushes' fields";
  // A push also sets g_profit_use_last_price from its last field, which is 1 in the second set, so
  // the flag is put back along with the options.
  publishNodeOption(NodeOption{});
  g_profit_use_last_price.store(false);
}

// An account's option saved from the front end while its worker applies the option command to the
// same cached account: both write the fields under the account's record lock.
TEST_F(AccountCommandTest, SharedDataAnAccountOptionSavedWhileItsWorkerAppliesOneTakesTheAccountsLock) {
  storeAccount("a4", "x");
  // The registry builds its cached account with this loader instead of from the stored row; the
  // test needs just an object with a lock and fields to write.
  AcctRegistry::setLoader([](const char* id) {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    return a;
  });
  CTPAccount* cached = AcctRegistry::acquire("a4");
  ASSERT_NE(cached, nullptr);
  std::atomic<bool> saving{true};
  std::atomic<int> applied{0};
  std::thread worker([&] {  // as the worker's option command writes the fields
    for (int32_t i = 0; saving.load(); ++i) {
      {
        std::lock_guard<std::mutex> lock(cached->record_lock);
        cached->m_single_strategy_hold_position_upper_limit = 100 + i % 2;
        cached->m_n_max_loss_per_day_to_open_position = 5000;
      }
      applied.fetch_add(1);
    }
  });
  while (applied.load() == 0) std::this_thread::yield();
  // The worker has written at least once by now, so the saves below run against a loop that is
  // already active.
  QKAccountOption option = accountOption("a4", "m_n_max_loss_per_day_to_open_position", "7000");
  auto c = command(111);
  setPayload(*c, option);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(send(*c)->result, 0);
  saving.store(false);
  worker.join();
  {
    // The stored value is checked, not the cached field: the worker keeps writing 5000 there, so
    // what the field holds at the end depends on who wrote last.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    EXPECT_EQ(readAccountOption(pdb, "u1", "a4", "m_n_max_loss_per_day_to_open_position"), 7000.0);
  }
  // Must come after the join, because the worker writes through the cached pointer until it ends.
  AcctRegistry::destroyAll();
  AcctRegistry::setLoader(nullptr);
}

}  // namespace

// A command whose write goes through the engine's database writer is answered once the writer has
// written it: what the front end reads right after the answer holds the change, also while the
// writer is still busy with earlier work when the command comes.
TEST_F(AccountCommandTest, AWriteCommandIsAnsweredOnceTheWriterHasWrittenIt) {
  // One write command and the proof that it was stored. The command is built by a function, so it
  // is made when its turn comes, after the writer has been blocked.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QKCommand>()> make;
    std::function<bool(ProgramDatabase&)> stored;
  };
  // The option and login cases work on this account, stored before the writers start. "w2" is left
  // out, so finding it later proves that the save command wrote it.
  storeAccount("w1", "x");
  const std::vector<Case> cases = {
      {"an account saved",
       [this] {
         auto c = command(101);
         setPayload(*c, config("w2"));
         return c;
       },
       [](ProgramDatabase& db) { return loadTradeAccount(db, "w2") != nullptr; }},
      {"an account option saved",
       [] {
         auto c = command(111);
         setPayload(*c, accountOption("w1", "m_n_max_loss_per_day_to_open_position", "7000"));
         return c;
       },
       [](ProgramDatabase& db) {
         std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
         return readAccountOption(db, "u1", "w1", "m_n_max_loss_per_day_to_open_position") == 7000.0;
       }},
      {"a login mark set",
       [] {
         auto c = command(104, "w1");
         c->direction = 1;
         return c;
       },
       [](ProgramDatabase& db) {
         auto a = loadTradeAccount(db, "w1");
         return a != nullptr && a->is_login != 0;
       }},
  };
  startAsyncDbWriters();
  AsyncDBWriter* writer = g_async_db_writer.load();
  ASSERT_NE(writer, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // "held" reports that the writer has entered the blocking task, "release" lets it leave. Both
    // are new for each case, as a promise can be fulfilled once.
    std::promise<void> held, release;
    writer->postTask([&held, gate = release.get_future().share()] {
      held.set_value();
      gate.wait();
    });
    // Without this wait the blocking task could itself still be in the queue, and the pending()
    // loop below would take it for the command's write.
    held.get_future().wait();
    const auto c = k.make();
    // The async policy matters: a deferred call would not run before get(), so nothing would be
    // queued and the pending() loop would never end. The lambda refers to c, which outlives the
    // answer.
    auto answer = std::async(std::launch::async, [&c] { return send(*c)->result; });
    while (writer->pending() == 0) std::this_thread::yield();  // the command's write waits behind
    // Half a second in which an answer given without its write comes.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "answered before its write";
    release.set_value();
    EXPECT_EQ(answer.get(), 0);
    // Checked right after the answer with no further wait, since the answer itself is the promise
    // that the write is done.
    EXPECT_TRUE(k.stored(pdb)) << "not stored when answered";
  }
  stopBackendDbWriter();
  stopUiDbWriter();
}

// Six accounts against a page of four: the first answer holds 4 of 6, and the same command with
// offset 4 in the volume holds the remaining 2, with the total still 6. The stored rows have a
// password and an auth code, so the empty strings show that the list blanks them.
TEST_F(AccountCommandTest, ListPagesAccountsWithoutCredentials) {
  for (int i = 0; i < 6; ++i) storeAccount(("A" + std::to_string(i)).c_str(), ("I" + std::to_string(i)).c_str());
  auto c = command(100, "u1");
  auto r = send(*c);
  ASSERT_EQ(r->result, 0);
  EXPECT_EQ(headerWord(*r, 2), 4);
  EXPECT_EQ(headerWord(*r, 3), 6);
  QKAccountConfig first;
  std::memcpy(&first, r->body + 24, sizeof first);
  EXPECT_STREQ(first.password, "");
  EXPECT_STREQ(first.authCode, "");
  c->volume = 4;
  r = send(*c);
  EXPECT_EQ(headerWord(*r, 2), 2);
  EXPECT_EQ(headerWord(*r, 3), 6);
}

// With paper trading enabled, a user without stored accounts still gets one record, made out to
// the user who asked and with no password.
TEST_F(AccountCommandTest, PaperPseudoAccountForAUserWithoutAccounts) {
  backendConfig().paperEnable = 1;
  auto r = send(*command(100, "nobody"));
  ASSERT_EQ(headerWord(*r, 2), 1);
  QKAccountConfig paper;
  std::memcpy(&paper, r->body + 24, sizeof paper);
  EXPECT_STREQ(paper.accountId, "PAPERCTP");
  EXPECT_STREQ(paper.userId, "nobody");
  EXPECT_EQ(paper.exchangeType, 4);
  EXPECT_STREQ(paper.password, "");
  EXPECT_STREQ(paper.tradeInterface, "paperctp");
}

TEST_F(AccountCommandTest, FurtherSimulatedAccountsAreListedBesidePaperctpAndCannotBeEdited) {
  backendConfig().paperEnable = 1;
  // The name and the count are set together; the count tells how many entries of the array are in
  // use.
  copyFixedText(backendConfig().morePaperAccounts[0], "PAPERCTP2");
  backendConfig().morePaperAccountCount = 1;
  // Sends a list command and returns its records as raw bytes. The caller gives the record size,
  // which must be the one the command answers with, as it is also the step between records. The
  // bytes are copied because the answer goes away with the lambda.
  auto records = [&](uint16_t code, std::size_t size) {
    const auto r = send(*command(code, "nobody"));
    EXPECT_EQ(r->result, 0);
    std::vector<std::vector<char>> rows(static_cast<std::size_t>(headerWord(*r, 2)), std::vector<char>(size));
    for (std::size_t i = 0; i < rows.size(); ++i) std::memcpy(rows[i].data(), r->body + 24 + i * size, size);
    return rows;
  };
  // The remembered tick of one simulated account is its own.
  EXPECT_EQ(send(*command(104, "PAPERCTP2"))->result, 0);
  auto listed = records(100, sizeof(QKAccountConfig));
  ASSERT_EQ(listed.size(), 2u);
  QKAccountConfig a[2];
  for (int i = 0; i < 2; ++i) std::memcpy(&a[i], listed[static_cast<std::size_t>(i)].data(), sizeof a[i]);
  EXPECT_STREQ(a[0].accountId, "PAPERCTP");
  EXPECT_STREQ(a[0].accountName, "模拟回测");
  EXPECT_STREQ(a[1].accountId, "PAPERCTP2");
  EXPECT_STREQ(a[1].accountName, "模拟回测2");
  EXPECT_STREQ(a[1].investorId, "PAPERCTP2");
  EXPECT_STREQ(a[1].brokerId, "9999");
  EXPECT_EQ(a[1].exchangeType, 4);
  EXPECT_STREQ(a[1].userId, "nobody");
  EXPECT_EQ(a[0].isLogin, 0);
  EXPECT_EQ(a[1].isLogin, 0) << "a 104 without a tick clears it";
  // Direction 1 sets the tick. It is set for the second account alone, so the first one staying at
  // 0 shows that the two are remembered separately.
  auto ticked = command(104, "PAPERCTP2");
  ticked->direction = 1;
  EXPECT_EQ(send(*ticked)->result, 0);
  listed = records(100, sizeof(QKAccountConfig));
  ASSERT_EQ(listed.size(), 2u);
  for (int i = 0; i < 2; ++i) std::memcpy(&a[i], listed[static_cast<std::size_t>(i)].data(), sizeof a[i]);
  EXPECT_EQ(a[0].isLogin, 0);
  EXPECT_EQ(a[1].isLogin, 1);

  const auto states = records(105, sizeof(AccountRunStateRecord));
  ASSERT_EQ(states.size(), 2u);
  AccountRunStateRecord second;
  std::memcpy(&second, states[1].data(), sizeof second);
  EXPECT_STREQ(second.accountId, "PAPERCTP2");
  EXPECT_EQ(second.exchangeType, 4);

  // An additional simulated account is refused like PAPERCTP itself, and the refusal comes before
  // anything is written: no row of that name exists afterwards.
  auto c = command(102);
  setPayload(*c, config("PAPERCTP2"));
  const auto refused = send(*c);
  EXPECT_EQ(refused->result, kResultInvalidArgument);
  EXPECT_STREQ(refused->message, "模拟回测账户由 conf/backend.json 配置, 不可编辑");
  EXPECT_EQ(loadTradeAccount(pdb, "PAPERCTP2"), nullptr);
  // The configuration outlives the test; left as it is, later tests would list the simulated
  // accounts too.
  resetBackendConfigForTest();
}

TEST_F(AccountCommandTest, SaveRefusalsAndCredentialsAndPaths) {
  // Sent without a payload at first; the same command object is then filled again for each further
  // case.
  auto c = command(102);
  auto r = send(*c);
  EXPECT_EQ(r->result, kResultInvalidArgument);
  EXPECT_STREQ(r->message, "QKAccountConfig payload missing");
  setPayload(*c, config("PAPERCTP"));
  r = send(*c);
  EXPECT_EQ(r->result, kResultInvalidArgument);
  EXPECT_STREQ(r->message, "模拟回测账户由 conf/backend.json 配置, 不可编辑");
  EXPECT_EQ(loadTradeAccount(pdb, "PAPERCTP"), nullptr);

  // A password other than the helper's default, so that the check below can tell that this very
  // value was kept.
  storeAccount("acc", "inv", "stored-secret");
  setPayload(*c, config("acc"));  // empty password and auth code: the stored ones stay
  r = send(*c);
  ASSERT_EQ(r->result, 0);
  auto saved = loadTradeAccount(pdb, "acc");
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->password, "stored-secret");
  EXPECT_STREQ(saved->auth_code, "AUTH");
  EXPECT_EQ(std::string(saved->trade_interface).find("evil"), std::string::npos);
  setPayload(*c, config("paperctp"));  // lower case is an ordinary account
  EXPECT_EQ(send(*c)->result, 0);
  EXPECT_NE(loadTradeAccount(pdb, "paperctp"), nullptr);
}

TEST_F(AccountCommandTest, DeleteLoginFlagAndOptions) {
  // Deleting an account that does not exist is answered with kResultNotLoggedIn.
  EXPECT_EQ(send(*command(103, "none"))->result, kResultNotLoggedIn);
  storeAccount("a1", "same");
  storeAccount("a2", "same");
  EXPECT_EQ(send(*command(103, "a1"))->result, 0);
  EXPECT_EQ(loadTradeAccount(pdb, "a2"), nullptr);  // same user, kind and investor
  EXPECT_STREQ(send(*command(104))->message, "未指定账户");

  storeAccount("a3", "x");
  // Nothing is stored for this account, so the three options come back with their defaults, in a
  // fixed order: 100, 0 and 0.
  auto r = send(*command(110, "a3"));
  ASSERT_EQ(headerWord(*r, 2), 3);
  QKAccountOption options[3];
  std::memcpy(options, r->body + 24, sizeof options);
  EXPECT_STREQ(options[0].optionValue, "100");
  EXPECT_STREQ(options[1].optionValue, "0");
  // The take-over of other terminals' orders: off until the account's switch is stored.
  EXPECT_STREQ(options[2].optionKey, kOptionTakeOverExternalOrders);
  EXPECT_STREQ(options[2].optionValue, "0");

  // The cached account starts with a loss limit of 9, so the 0 expected later can come from the
  // command alone.
  AcctRegistry::setLoader([](const char* id) {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    a->m_n_max_loss_per_day_to_open_position = 9;
    return a;
  });
  CTPAccount* cached = AcctRegistry::acquire("a3");
  // Text that is no number is accepted and counts as 0, both in the cached account and in the
  // database.
  QKAccountOption option = accountOption("a3", "m_n_max_loss_per_day_to_open_position", "abc");
  auto c = command(111);
  setPayload(*c, option);
  EXPECT_EQ(send(*c)->result, 0);
  EXPECT_EQ(cached->m_n_max_loss_per_day_to_open_position, 0);
  {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    EXPECT_EQ(readAccountOption(pdb, "u1", "a3", "m_n_max_loss_per_day_to_open_position"), 0.0);
  }
  AcctRegistry::destroyAll();
  AcctRegistry::setLoader(nullptr);
  EXPECT_STREQ(send(*command(111))->message, "QKAccountOption payload missing");
}

// Node options travel as eleven 32-bit integers, 44 bytes, at the very start of the body without
// the 24-byte list header.
TEST_F(AccountCommandTest, NodeOptionsFetchDefaultsAndPushClamps) {
  auto r = send(*command(113));
  ASSERT_EQ(r->bodyLength, 44);
  NodeOption fetched;
  std::memcpy(&fetched, r->body, 44);
  const int32_t defaults[11] = {50, 1, 20, 1000, 10, 1, 0, 300, 5, 0, 0};
  EXPECT_EQ(std::memcmp(&fetched, defaults, 44), 0);

  EXPECT_STREQ(send(*command(114))->message, "节点交易参数载荷缺失");
  // Values outside the permitted ranges are corrected, not refused. Switches become 0 or 1 (5, 2
  // and 7 give 1), negative numbers become 0, a zero in the third, fourth, eighth and ninth field
  // gives the default 20, 1000, 300 and 5, and 11 in the fifth comes back as 10.
  const int32_t pushed[11] = {-1, 5, 0, 0, 11, 2, -3, 0, 0, -1, 7};
  auto c = command(114);
  std::memcpy(c->payload, pushed, 44);
  c->payloadLength = 44;
  ASSERT_EQ(send(*c)->result, 0);
  const int32_t expected[11] = {0, 1, 20, 1000, 10, 1, 0, 300, 5, 0, 1};
  EXPECT_EQ(std::memcmp(&nodeOption(), expected, 44), 0);
  EXPECT_TRUE(g_profit_use_last_price.load());
  // The corrected set is what gets stored, not the one that was sent.
  NodeOption stored;
  loadGlobalOptions(pdb, stored);
  EXPECT_EQ(std::memcmp(&stored, expected, 44), 0);

  // A short payload counts as zero beyond its length and does not keep the current values: the
  // second field falls from 1 to 0. The buffer still holds the earlier push, so this also shows
  // that payloadLength decides what is read.
  const int32_t one = 30;
  std::memcpy(c->payload, &one, 4);
  c->payloadLength = 4;
  ASSERT_EQ(send(*c)->result, 0);
  const int32_t expectedShort[11] = {30, 0, 20, 1000, 10, 0, 0, 300, 5, 0, 0};
  EXPECT_EQ(std::memcmp(&nodeOption(), expectedShort, 44), 0);
  publishNodeOption(NodeOption{});
  g_profit_use_last_price.store(false);
}

// Covers the member limits, the check of the members, paging and deletion. The first save and the
// eleven repeats make 12 groups, of which one is deleted at the end.
TEST_F(AccountCommandTest, GroupsSaveListDeleteAndRefusals) {
  AccountGroup g{};
  copyFixedText(g.group_name, "g");
  g.member_count = 17;
  auto c = command(116);
  setPayload(*c, g);
  EXPECT_STREQ(send(*c)->message, "组成员数量非法(上限16)");
  g.member_count = -1;
  setPayload(*c, g);
  EXPECT_STREQ(send(*c)->message, "组成员数量非法(上限16)");
  // Sixteen is the largest count allowed, so this save gets past the count check and fails on the
  // first member that is not stored.
  g.member_count = 16;
  for (int i = 0; i < 16; ++i) copyFixedText(g.members[i].account_id, ("m" + std::to_string(i)).c_str());
  setPayload(*c, g);
  EXPECT_STREQ(send(*c)->message, "组成员账号不存在: m0") << "members must be accounts the back end holds";
  for (int i = 0; i < 16; ++i) storeAccount(("m" + std::to_string(i)).c_str(), "inv");
  // The same payload as before; storing the sixteen accounts is all that has changed.
  auto r = send(*c);
  ASSERT_EQ(r->result, 0);
  ASSERT_EQ(r->bodyLength, 8);
  int64_t id = 0;
  std::memcpy(&id, r->body, 8);
  EXPECT_GT(id, 0);
  for (int i = 0; i < 11; ++i) {
    // Id 0 asks for a new group, and an equal name is no obstacle, so each round adds one.
    g.id = 0;
    setPayload(*c, g);
    send(*c);
  }
  // A page holds nine groups here: 9 of 12 on the first, then 3 from offset 9.
  auto list = send(*command(115));
  EXPECT_EQ(headerWord(*list, 2), 9);
  EXPECT_EQ(headerWord(*list, 3), 12);
  AccountGroup firstListed;
  std::memcpy(&firstListed, list->body + 24, sizeof firstListed);
  EXPECT_EQ(firstListed.member_count, 16);
  // Later pages from the offset in the volume; past the end, an empty page.
  for (auto [offset, count] : {std::pair{9, 3}, std::pair{12, 0}, std::pair{40, 0}}) {
    auto page = command(115);
    page->volume = offset;
    auto rest = send(*page);
    EXPECT_EQ(headerWord(*rest, 2), count) << offset;
    EXPECT_EQ(headerWord(*rest, 3), 12);
  }

  auto del = command(117);
  EXPECT_STREQ(send(*del)->message, "未指定组 id");
  // Works because a new database gives small ids, which lose nothing when cut to 32 bits.
  const int32_t low = static_cast<int32_t>(id);
  std::memcpy(del->payload, &low, 4);  // a 4-byte id: upper bytes zero
  del->payloadLength = 4;
  EXPECT_EQ(send(*del)->result, 0);
  std::vector<AccountGroup> groups;
  EXPECT_EQ(queryAccountGroups(pdb, groups), 11);
  EXPECT_STREQ(send(*command(112))->message, "not a loopback_db command");
}

// A save the database refuses is refused to the caller and leaves the stored group as it was.
TEST_F(AccountCommandTest, AGroupSaveTheDatabaseRefusesIsRefusedAndKeepsTheStoredGroup) {
  storeAccount("acc", "inv");
  AccountGroup g{};
  copyFixedText(g.group_name, "kept");
  g.member_count = 1;
  copyFixedText(g.members[0].account_id, "acc");
  auto save = command(116);
  setPayload(*save, g);
  auto saved = send(*save);
  ASSERT_EQ(saved->result, 0);
  // With the id from the answer, the next save changes the stored group instead of adding another.
  std::memcpy(&g.id, saved->body, 8);
  {
    // Members can no longer be written: the group row goes in, the members' insert fails.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // In SQLite, RAISE(ABORT) undoes the failing statement but not the earlier ones of the
    // transaction. The old name and member therefore come back only if the save rolls back as a
    // whole.
    pdb.db.execDML("CREATE TRIGGER refuse_members BEFORE INSERT ON account_group_member BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  copyFixedText(g.group_name, "renamed");
  setPayload(*save, g);
  auto refused = send(*save);
  EXPECT_EQ(refused->result, kResultExecFailed);
  EXPECT_STREQ(refused->message, "账号组保存失败(写库出错, 详见日志)");
  std::vector<AccountGroup> groups;
  ASSERT_EQ(queryAccountGroups(pdb, groups), 1);
  EXPECT_STREQ(groups[0].group_name, "kept");
  EXPECT_EQ(groups[0].member_count, 1) << "the old members stay";
}

// A strategy that follows a group protects it: saving and plain deletion are refused, and a forced
// deletion removes the group and the binding together. The group has no members, which a save
// accepts.
TEST_F(AccountCommandTest, DeletingABoundGroupNeedsForceAndThenUnbindsIdleAccounts) {
  storeAccount("acc", "inv");
  AccountGroup g{};
  copyFixedText(g.group_name, "bound");
  auto save = command(116);
  setPayload(*save, g);
  auto saved = send(*save);
  int64_t id = 0;
  std::memcpy(&id, saved->body, 8);
  {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // The binding is written straight into the strategy table: follow_group_id points to the group
    // and the row is not marked deleted.
    const std::string sql = "INSERT INTO future_strategy (id, user_id, account_id, sequence, strategy_name, "
                            "follow_group_id, is_deleted) VALUES (501, 'u1', 'acc', 3, 'spread', " +
                            std::to_string(id) + ", 0)";
    pdb.db.execDML(sql.c_str());
  }
  // A bound group is not changed by a save.
  g.id = id;
  // The group is sent with its content unchanged and is still refused; the message names the
  // strategy that holds it.
  setPayload(*save, g);
  auto changed = send(*save);
  EXPECT_EQ(changed->result, kResultInvalidArgument);
  EXPECT_NE(std::string(changed->message).find("spread"), std::string::npos) << changed->message;

  auto del = command(117);
  std::memcpy(del->payload, &id, 8);
  del->payloadLength = 8;
  auto refused = send(*del);
  EXPECT_EQ(refused->result, kResultInvalidArgument);
  EXPECT_STREQ(refused->message, "组正被 1 条策略跟单绑定");
  // The refusal lists the bindings in its body, one line with account, sequence number and
  // strategy name. The text is taken by bodyLength, so no terminator is needed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(refused->body), refused->bodyLength), "acc  策略3  spread\n");
  std::vector<AccountGroup> groups;
  EXPECT_EQ(queryAccountGroups(pdb, groups), 1);

  del->volume = 1;  // forced: the account has no running worker, so the binding is cleared directly
  EXPECT_EQ(send(*del)->result, 0);
  EXPECT_EQ(queryAccountGroups(pdb, groups), 0);
  // The strategy row itself was not deleted by the test, so finding none bound shows that its
  // reference to the group was cleared.
  BoundStrategyItem items[64];
  EXPECT_EQ(queryStrategiesBoundToGroup(pdb, id, items), 0);
}
