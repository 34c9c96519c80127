/*
 * Exercises handleCsvReplayCommand() with hand-built QKCommand buffers and checks the result code,
 * message and body bytes. Requests and replies are laid out by byte offset, so the tests pin the
 * wire layout as well as the behaviour. The fixture points the data and home folders at temporary
 * directories, which gives the path checks a known tree. The last test plays two day files through
 * QKPaperMdApi and watches the stream publisher for the closing event.
 */
#include "backend/csv_replay_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/node_command_router.h"
#include "backend_test_dirs.h"
#include "backend/transport_hooks.h"
#include "paperctp/csv_profile.h"
#include "paperctp/paper_config.h"
#include "paperctp/qk_paper_md_api.h"

namespace {

std::unique_ptr<QKCommand> command(int code) {
  auto c = std::make_unique<QKCommand>();
  // Tests fill in only what they use, so a command sent as it comes has payloadLength 0 and is
  // reported as lacking its payload where one is needed.
  std::memset(c.get(), 0, sizeof *c);
  c->code = static_cast<uint16_t>(code);
  c->requestId = 5;
  return c;
}

class CsvReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's root is the parent of this folder, which is why top.csv beside it may be
    // opened, also by its bare name.
    setCsvDataFolderForTest(dir.path() / "data");
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "line" + std::to_string(i) + "\r\n";
    // The first line is longer than a 512-byte preview slot, and the 21 lines are more than any
    // preview here returns.
    dir.write("data/ticks.csv", std::string(600, 'x') + "\r\n" + lines);
    dir.write("top.csv", "in the root\n");
    dir.write("home/mine.csv", "in the home\n");
    setTickFileHomeFolderForTest(dir.path() / "home");
    other.write("secret.csv", "outside\n");
    // This link lies under the root but leads outside, so it must be refused. back.csv leads from
    // the home into the root and must be accepted, which shows that the target decides and not the
    // place of the link.
    std::filesystem::create_symlink(other.path() / "secret.csv", dir.path() / "data" / "link.csv");
    std::filesystem::create_symlink(dir.path() / "top.csv", dir.path() / "home" / "back.csv");
    std::filesystem::create_directories(dir.path() / "data" / "folder.csv");
  }
  void TearDown() override {
    // These overrides outlive the fixture, so they are cleared for the tests that follow.
    setCsvDataFolderForTest({});
    setTickFileHomeFolderForTest({});
  }
  std::unique_ptr<QKResponse> previewOf(const std::string& path, int maxLines) {
    auto c = command(154);
    // The path takes the first 512 bytes of the payload and the line count follows at offset 512;
    // the last 4 of the 520 bytes stay zero.
    std::snprintf(reinterpret_cast<char*>(c->payload), 512, "%s", path.c_str());
    std::memcpy(c->payload + 512, &maxLines, 4);
    c->payloadLength = 520;
    return std::make_unique<QKResponse>(handleCsvReplayCommand(*c));
  }
  TestDir dir;
  TestDir other;  // neither the program's root nor the home
};

}  // namespace

TEST_F(CsvReplayTest, PreviewReadsRegularFilesUnderTheRootOrTheHomeOnly) {
  auto r = previewOf((dir.path() / "data" / "ticks.csv").string(), 0);
  ASSERT_EQ(r->result, 0) << r->message;
  // 16 leading bytes and 8 lines of 512 bytes make 4112. Asking for 0 lines therefore gives 8.
  ASSERT_EQ(r->bodyLength, 4112);
  int32_t count = 0, truncated = 0;
  std::memcpy(&count, r->body, 4);
  std::memcpy(&truncated, r->body + 4, 4);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(truncated, 1);
  // The 600 characters are cut to 511 to leave room for the terminating zero.
  EXPECT_EQ(strlen(reinterpret_cast<const char*>(r->body + 16)), 511u);
  EXPECT_STREQ(reinterpret_cast<const char*>(r->body + 16 + 512), "line0");
  std::memcpy(&count, previewOf((dir.path() / "data" / "ticks.csv").string(), 5)->body, 4);
  EXPECT_EQ(count, 5);

  // Under the program's root or the home, links resolved: the file is read.
  for (const std::string& good : {(dir.path() / "top.csv").string(), std::string("top.csv"),
                                  (dir.path() / "data/../top.csv").string(), (dir.path() / "home/mine.csv").string(),
                                  (dir.path() / "home/back.csv").string()}) {
    auto taken = previewOf(good, 5);
    EXPECT_EQ(taken->result, 0) << good << ": " << taken->message;
  }
  // Both test folders sit in the same temporary directory, so climbing two levels from data and
  // entering the other folder reaches the outside file through a path that begins under the root.
  const std::string escape = (dir.path() / "data/../..").string() + "/" + other.path().filename().string() + "/secret.csv";
  for (const std::string& bad : {(other.path() / "secret.csv").string(), escape, (dir.path() / "data/link.csv").string(),
                                 (dir.path() / "data/folder.csv").string()}) {
    auto refused = previewOf(bad, 5);
    EXPECT_EQ(refused->result, kResultInvalidArgument) << bad;
    EXPECT_STREQ(refused->message, "只能打开程序目录或用户主目录下的行情文件(须为普通文件)") << bad;
    EXPECT_EQ(refused->bodyLength, 0);
  }
  // No such file exists, yet the message is about the extension, so that is checked before the
  // file is looked for.
  EXPECT_STREQ(previewOf((dir.path() / "data/ticks.csv.bak").string(), 5)->message, "只支持 .csv/.txt/.hqtxt/.tsv 文件");
  EXPECT_EQ(previewOf((dir.path() / "data/none.csv").string(), 5)->result, kResultExecFailed);
  EXPECT_STREQ(handleCsvReplayCommand(*command(154)).message, "QKCsvPreviewReq payload missing");
}

TEST_F(CsvReplayTest, ExtensionsReplayWithoutAdapterAndSwitchValues) {
  EXPECT_TRUE(hasTickFileExtension("a/B.CSV"));
  EXPECT_TRUE(hasTickFileExtension("x.hqtxt"));
  EXPECT_FALSE(hasTickFileExtension("x.csv.bak"));
  EXPECT_FALSE(hasTickFileExtension("nodot"));
  auto c = command(150);
  c->payloadLength = 0;
  EXPECT_EQ(handleCsvReplayCommand(*c).result, kResultNotConnected);  // no replay adapter, any action
  EXPECT_EQ(handleCsvReplayCommand(*command(151)).result, kResultNotConnected);
  auto sw = command(155);
  // The switch value travels in the volume field; 2 is refused, with an empty message.
  sw->volume = 2;
  auto r = handleCsvReplayCommand(*sw);
  EXPECT_EQ(r.result, kResultInvalidArgument);
  EXPECT_STREQ(r.message, "");
}

TEST_F(CsvReplayTest, ProfileSaveNeedsTheRequiredFieldsAndBuiltInIsNotDeleted) {
  auto c = command(153);
  EXPECT_STREQ(handleCsvReplayCommand(*c).message, "QKCsvProfileSaveWire payload missing");
  paperCTP::CsvProfile p = paperCTP::builtInCsvProfile();
  std::snprintf(p.name, sizeof p.name, "mine");
  p.mapping.columns[3] = -1;  // Volume unmapped
  int32_t action = 0;
  std::memcpy(c->payload, &action, 4);
  // The action is at offset 0 and the profile at offset 8. Action 0 saves, and action 1 further
  // down deletes by the name at that same offset.
  std::memcpy(c->payload + 8, &p, sizeof p);
  c->payloadLength = 236;
  auto r = handleCsvReplayCommand(*c);
  EXPECT_EQ(r.result, kResultInvalidArgument);
  EXPECT_NE(std::string(r.message).find("Volume"), std::string::npos);
  action = 1;
  std::memcpy(c->payload, &action, 4);
  std::snprintf(reinterpret_cast<char*>(c->payload + 8), 64, "%s", paperCTP::kBuiltInProfileName);
  EXPECT_EQ(handleCsvReplayCommand(*c).result, kResultExecFailed);
  // An empty name must fail to delete just as the built-in name does.
  std::memset(c->payload + 8, 0, 64);
  EXPECT_EQ(handleCsvReplayCommand(*c).result, kResultExecFailed);
  auto list = handleCsvReplayCommand(*command(152));
  // 3656 is 8 leading bytes plus 16 times 228, the size left for one profile in the 236-byte save
  // payload.
  EXPECT_EQ(list.bodyLength, 3656);
  // The profiles follow the count and four reserved bytes.
  paperCTP::CsvProfileStore& store = paperCTP::csvProfileStore();
  store.load(dir.path().string().c_str());
  list = handleCsvReplayCommand(*command(152));
  int32_t count = -1;
  std::memcpy(&count, list.body, 4);
  ASSERT_EQ(count, store.count());
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i)
    EXPECT_STREQ(reinterpret_cast<const char*>(list.body + 8 + i * sizeof(paperCTP::CsvProfile)), store.at(i)->name);
}

// A list of days played to its end reaches every front end as one event naming the days and the
// last trading day.
TEST_F(CsvReplayTest, TheEndOfADayListIsPublishedOnce) {
  // The two placeholders take the trading day and the last digit of the second, so the index must
  // stay below 10 for a valid time.
  const std::string line = ",rb2410,0,%d,09:00:0%d,0,3500,1,0,0,0,-1,0,3501,0,0,0,0,5,0,0,0,0,3499,0,0,0,0,5,0,0,0,0,0,0,0,0,0,0,3500";
  std::vector<std::string> days;
  for (int day : {20250610, 20250611}) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
      char buf[256];
      std::snprintf(buf, sizeof buf, ("0" + line).c_str(), day, i);
      text += std::string(buf) + "\n";
    }
    dir.write("data/ticks_" + std::to_string(day) + ".csv", text);
    days.push_back((dir.path() / "data" / ("ticks_" + std::to_string(day) + ".csv")).string());
  }
  paperCTP::setPaperBackendSettingsProvider([days] {
    paperCTP::PaperBackendSettings s;
    s.tick_days = days;
    return s;
  });
  std::mutex m;
  std::vector<std::vector<int32_t>> ended;
  installStreamPublisher([&](const StreamEvent& e) {
    if (e.type != 4 || e.code != kReplayEndedEvent) return;
    std::vector<int32_t> record(3);
    std::memcpy(record.data(), e.payload, 12);
    // The publisher may be called from a thread other than the test's, so the list is guarded here
    // and in endedCount().
    std::lock_guard<std::mutex> g(m);
    ended.push_back(record);
  });
  installCsvReplayCommands();
  {
    paperCTP::QKPaperMdApi md;
    md.Init("");
    md.startReplay();
    // The end is told after the state reads finished: wait for the event itself.
    const auto endedCount = [&] {
      std::lock_guard<std::mutex> g(m);
      return ended.size();
    };
    // At least 12000 x 5 ms, or one minute, is allowed before giving up; the checks after the loop
    // then fail.
    for (int i = 0; i < 12000 && endedCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(md.state.load(), paperCTP::QKPaperMdApi::Finished);
    // The index counts from 0, so 1 is the second of the two days.
    EXPECT_EQ(md.dayIndex.load(), 1);
    EXPECT_EQ(md.dayCount.load(), 2);
    std::lock_guard<std::mutex> g(m);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0][0], 2);
    EXPECT_EQ(ended[0][1], md.replayDay.load());
    EXPECT_EQ(ended[0][2], 20250611);
  }
  // The listener, publisher and settings provider outlive this test, and the publisher refers to
  // the local mutex and list, so they are removed before those locals go.
  paperCTP::QKPaperMdApi::setEndListener(nullptr);
  installStreamPublisher(nullptr);
  paperCTP::setPaperBackendSettingsProvider(nullptr);
}
