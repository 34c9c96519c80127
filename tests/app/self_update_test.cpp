// The update check and the self-update agent on a temporary install served by the local HTTPS
// server: a good manifest replaces the files (backups kept, permissions carried over), a bad digest, a
// failed download or a failed replacement changes nothing, unsafe names are skipped, and the agent
// refuses a parent that is not its own and a target that is not the installed program.
#include "app/self_update_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <json/json.h>

#include "app/http_test_fixture.h"
#include "app/self_update_log.h"
#include "app/update_check.h"
#include "app/update_manifest.h"
#include "app/update_ui.h"
#include "core/md5.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace fs = std::filesystem;
using test_http::Reply;
using test_http::Request;

namespace {

class HeadlessProgress : public UpgradeProgress {
public:
    explicit HeadlessProgress(bool cancelOnDownload) : cancelOnDownload_(cancelOnDownload) {}
    void setHeading(const std::string& text) override { heading = text; }
    void setStatus(const std::string& text) override {
        if (!cancelled_) statuses.push_back(text);
    }
    void setProgress(long long done, long long total) override {
        if (total > 0) permille = static_cast<int>(std::min(1000LL, std::max(0LL, done * 1000 / total)));
        if (cancelOnDownload_) cancelled_ = true;
    }
    bool cancelRequested() const override { return cancelled_; }
    void pump() override {}

    std::string heading;
    std::vector<std::string> statuses;
    int permille = 0;

private:
    bool cancelOnDownload_;
    bool cancelled_ = false;
};

class HeadlessUi : public UpdateUi {
public:
    bool showUpgradePrompt(double current, double version, const std::string& note, bool forced) override {
        prompts.push_back({current, version, note, forced});
        return answer;
    }
    void showFailure(const std::string& title, const std::string& text) override { failures.push_back(title + "|" + text); }
    std::unique_ptr<UpgradeProgress> createUpgradeProgress() override {
        return std::make_unique<HeadlessProgress>(cancelOnDownload);
    }
    void runResponsive(const std::function<void()>& work) override {
        std::thread job(work);
        job.join();
    }

    struct Prompt {
        double current, version;
        std::string note;
        bool forced;
    };
    std::vector<Prompt> prompts;
    std::vector<std::string> failures;
    bool answer = false;
    bool cancelOnDownload = false;
};

std::string systemProgram(const char* name) {
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
        const std::string p = std::string(folder) + name;
        if (fs::exists(p)) return p;
    }
    return {};
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A process id that no longer exists: a child that has ended and been reaped.
long long goneProcessId() {
    platform::os::Process p;
    EXPECT_TRUE(p.start({systemProgram("true")}));
    const long long id = p.id();
    platform::os::ProcessStatus status;
    p.wait(-1, &status);
    return id;
}

class SelfUpdateTest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        trueProgram = systemProgram("true");
        falseProgram = systemProgram("false");
        if (trueProgram.empty() || falseProgram.empty()) GTEST_SKIP() << "no true/false programs";
        install = dir.str() + "/install";
        fs::create_directories(install);
        target = install + "/tamsilk";
        fs::copy_file(trueProgram, target);
        agentCopy = dir.str() + "/agent_copy";
        fs::copy_file(trueProgram, agentCopy);
        writeText(install + "/a.so", "old a");
        writeText(install + "/b.so", "same b");
        setUpdateEndpoint(server->base());
        server->route("/autoupdate/autoupdate.json", [this](const Request&) { return Reply::text(200, manifest.toStyledString()); });
        server->route("/files/tamsilk", [this](const Request&) { return Reply::text(200, readFileText(falseProgram)); });
        server->route("/files/a.so", [](const Request&) { return Reply::text(200, "new a"); });
        server->route("/files/b.so", [](const Request&) { return Reply::text(200, "same b"); });
        server->route("/files/plugins", [](const Request&) { return Reply::text(200, "a file now"); });
        manifest["version"] = 1.9;
        manifest["note"] = "fixes";
    }
    void TearDown() override {
        setUpdateEndpoint({});
        setSelfUpdateLogProgram({});
        HttpTest::TearDown();
    }

    void addFile(const std::string& urlPath, const std::string& md5) {
        Json::Value e;
        e["file"] = server->base() + urlPath;
        e["md5"] = md5;
        manifest["list"].append(e);
    }
    UpdateAgentOutcome runAgent(long long parent = 0) {
        UpdateAgentOptions options;
        options.ownProgramPath = agentCopy;
        options.parentWaitLimitMs = 2000;
        return runUpdateAgent(parent != 0 ? parent : goneProcessId(), target, ui, options);
    }
    std::string log() const { return readFileText(install + "/logs/self_update.log"); }
    bool installUnchanged() const {
        return readFileText(install + "/a.so") == "old a" && readFileText(target) == readFileText(trueProgram) &&
               readFileText(install + "/b.so") == "same b";
    }
    std::size_t leftovers(const char* prefix) const {
        return platform::os::listDirectory(install, std::string(prefix) + "*").size();
    }
    std::size_t fileRequests() const {
        std::size_t n = 0;
        for (const Request& r : server->requests()) n += r.target.rfind("/files/", 0) == 0;
        return n;
    }

    std::string trueProgram, falseProgram, install, target, agentCopy;
    Json::Value manifest;
    HeadlessUi ui;
};

TEST_F(SelfUpdateTest, AGoodManifestReplacesTheChangedFilesKeepsBackupsAndRelaunches) {
    addFile("/files/tamsilk?sig=1", md5Hex(readFileText(falseProgram)));
    std::string upper = md5Hex("new a");  // digests compare without regard to case
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    addFile("/files/a.so", upper);
    addFile("/files/b.so", md5Hex("same b"));
    addFile("/files/..", "00");
    addFile("/files/a:b", "00");
    addFile("/files/x\\y", "00");

    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Relaunched);
    EXPECT_EQ(readFileText(target), readFileText(falseProgram));
    EXPECT_EQ(readFileText(install + "/a.so"), "new a");
    EXPECT_EQ(fs::status(target).permissions(), fs::status(trueProgram).permissions());  // still a program
    EXPECT_EQ(fileRequests(), 2u);  // b.so was up to date
    EXPECT_TRUE(ui.failures.empty());
    EXPECT_EQ(leftovers(".update-staging-"), 0u);
    const auto backups = platform::os::listDirectory(install, ".update-backup-*");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFileText(install + "/" + backups[0] + "/a.so"), "old a");
    const std::string text = log();
    for (const char* line : {"agent: start, parentPid=", "treated as already exited", "manifest: version=1.900 files=6",
                             "file: skip unsafe name '..'", "file: skip unsafe name 'a:b'", "file: skip unsafe name 'x\\y'",
                             "file: b.so local_md5=", "download: url=", "agent: done, relaunch target ok=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\r\n"), text.find("\n") - 1);
}

TEST_F(SelfUpdateTest, ABadDigestOrAFailedDownloadChangesNothing) {
    addFile("/files/a.so", md5Hex("new a"));
    addFile("/files/tamsilk", md5Hex("something else"));
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::DigestMismatch);
    EXPECT_TRUE(installUnchanged());  // a.so was good and staged, but nothing is replaced
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_EQ(ui.failures[0], "升级失败|校验失败：tamsilk\n本次未做任何修改，请稍后重新启动程序再试。");
    EXPECT_NE(log().find("agent: FAIL md5 mismatch tamsilk got="), std::string::npos);
    EXPECT_EQ(leftovers(".update-staging-"), 0u);

    manifest["list"][1]["file"] = server->base() + "/files/missing.so";
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::DownloadFailed);
    EXPECT_TRUE(installUnchanged());
    EXPECT_EQ(ui.failures.back(), "升级失败|下载失败：missing.so\n本次未做任何修改，请稍后重新启动程序再试。");
    EXPECT_FALSE(fs::exists(install + "/missing.so"));
    EXPECT_EQ(leftovers(".update-staging-"), 0u);
    EXPECT_NE(log().find("http=404"), std::string::npos);
}

TEST_F(SelfUpdateTest, AFailedReplacementRollsEveryFileBack) {
    addFile("/files/a.so", md5Hex("new a"));
    addFile("/files/plugins", md5Hex("a file now"));
    fs::create_directories(install + "/plugins/inner");  // a folder is never replaced by a file
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::ReplaceFailed);
    EXPECT_TRUE(installUnchanged());
    EXPECT_TRUE(fs::is_directory(install + "/plugins/inner"));
    EXPECT_NE(log().find("agent: FAIL replace plugins"), std::string::npos);
    EXPECT_NE(log().find("agent: rolled back 2 files"), std::string::npos);
    EXPECT_EQ(ui.failures.back(), "升级失败|替换失败：plugins\n请确认程序已完全关闭、目录可写后重新启动程序再试。");
}

TEST_F(SelfUpdateTest, NothingToDoOrNoManifestStartsTheTargetAgainUntouched) {
    addFile("/files/a.so", md5Hex("new a"));
    manifest["version"] = 1.8;
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Relaunched);
    manifest = Json::Value(Json::objectValue);
    manifest["list"] = Json::Value(Json::arrayValue);
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Relaunched);
    setUpdateEndpoint("http://127.0.0.1:1");  // never from a plain http endpoint
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Relaunched);
    EXPECT_TRUE(installUnchanged());
    EXPECT_EQ(fileRequests(), 0u);
    const std::string text = log();
    EXPECT_NE(text.find("agent: nothing to do (valid=1 version=1.800 current=1.800), relaunch target"), std::string::npos);
    EXPECT_NE(text.find("manifest: no 'version' key"), std::string::npos);
    EXPECT_NE(text.find("manifest: GetBigJson failed curl=1 url=http://127.0.0.1:1/autoupdate/autoupdate.json"),
              std::string::npos);
}

TEST_F(SelfUpdateTest, TheAgentRefusesAForeignParentAndAForeignTargetAndStopsOnCancel) {
    addFile("/files/a.so", md5Hex("new a"));
    // An existing process that is not this agent's parent is neither waited for nor touched.
    EXPECT_EQ(runAgent(platform::os::currentProcessId()), UpdateAgentOutcome::Refused);
    EXPECT_NE(log().find("is not this agent's parent"), std::string::npos);
    writeText(agentCopy, "another program");
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Refused);
    EXPECT_NE(log().find("is not the installed program"), std::string::npos);
    fs::copy_file(trueProgram, agentCopy, fs::copy_options::overwrite_existing);
    ui.cancelOnDownload = true;
    EXPECT_EQ(runAgent(), UpdateAgentOutcome::Cancelled);
    EXPECT_NE(log().find("agent: cancelled by user"), std::string::npos);
    EXPECT_TRUE(installUnchanged());
    EXPECT_EQ(ui.failures.size(), 2u);  // a cancel shows nothing
}

// The agent as a child of this test: its parent (this process) never ends, and is left running.
TEST_F(SelfUpdateTest, AParentThatDoesNotShutDownIsLeftRunningAndNothingChanges) {
    platform::os::Process child;
    platform::os::ProcessOptions options;
    options.environment = {{"KS_UPDATE_AGENT_CHILD", target + "|" + agentCopy}};
    std::string error;
    ASSERT_TRUE(child.start({platform::os::executablePath(), "--gtest_filter=SelfUpdateChild.DISABLED_Agent",
                             "--gtest_also_run_disabled_tests"},
                            options, &error))
        << error;
    platform::os::ProcessStatus status;
    ASSERT_EQ(child.wait(60'000, &status), platform::os::WaitResult::Ended);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    EXPECT_NE(log().find("agent: FAIL parent still running after"), std::string::npos) << log();
    EXPECT_TRUE(installUnchanged());
}

// End to end across processes: a launcher child (standing in for the program) starts the agent with
// "--update <its id> <target>" and ends at once; the agent, adopted by another process, sees its parent
// gone, updates the install from the test server and starts the target again.
TEST_F(SelfUpdateTest, AnAgentWhoseParentEndsUpdatesTheInstallAndStartsItAgain) {
    addFile("/files/a.so", md5Hex("new a"));
    platform::os::Process launcher;
    platform::os::ProcessOptions options;
    options.environment = {{"KS_UPDATE_LAUNCHER", target + "|" + agentCopy},
                           {"KS_UPDATE_SERVER", server->base() + "|" + server->caFile()}};
    std::string error;
    ASSERT_TRUE(launcher.start({platform::os::executablePath(), "--gtest_filter=SelfUpdateChild.DISABLED_Launcher",
                                "--gtest_also_run_disabled_tests"},
                               options, &error))
        << error;
    platform::os::ProcessStatus status;
    ASSERT_EQ(launcher.wait(60'000, &status), platform::os::WaitResult::Ended);
    ASSERT_TRUE(status.exitedWith(0)) << status.describe();
    // The agent is nobody's child here: wait for its last log line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (log().find("agent: done") == std::string::npos && log().find("agent: FAIL") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string text = log();
    // Depending on when the agent looked, it waited for its parent or found it already ended.
    EXPECT_TRUE(text.find("agent: parent exited") != std::string::npos ||
                text.find("treated as already exited") != std::string::npos)
        << text;
    EXPECT_NE(text.find("agent: done, relaunch target ok=1"), std::string::npos) << text;
    EXPECT_EQ(readFileText(install + "/a.so"), "new a");
}

// The launcher: starts the agent (this test program in its agent mode) detached, and ends.
TEST(SelfUpdateChild, DISABLED_Launcher) {
    const char* spec = std::getenv("KS_UPDATE_LAUNCHER");
    if (spec == nullptr) GTEST_SKIP();
    const std::string s(spec);
    platform::os::Process agent;
    std::string error;
    ASSERT_TRUE(agent.start({platform::os::executablePath(), "--gtest_filter=SelfUpdateChild.DISABLED_FullAgent",
                             "--gtest_also_run_disabled_tests", "--update",
                             std::to_string(platform::os::currentProcessId()), s.substr(0, s.find('|'))},
                            {}, &error))
        << error;
    agent.detach();
}

TEST(SelfUpdateChild, DISABLED_FullAgent) {
    const char* server = std::getenv("KS_UPDATE_SERVER");
    const char* spec = std::getenv("KS_UPDATE_LAUNCHER");
    if (server == nullptr || spec == nullptr) GTEST_SKIP();
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
    long long parent = 0;
    std::string target;
    ASSERT_TRUE(parseUpdateSwitch(args, &parent, &target));
    const std::string s(server), launcher(spec);
    setUpdateEndpoint(s.substr(0, s.find('|')));
    setHttpCaFile(s.substr(s.find('|') + 1));
    HeadlessUi ui;
    UpdateAgentOptions options;
    options.ownProgramPath = launcher.substr(launcher.find('|') + 1);
    options.parentWaitLimitMs = 20'000;
    EXPECT_EQ(runUpdateAgent(parent, target, ui, options), UpdateAgentOutcome::Relaunched);
}

TEST(SelfUpdateChild, DISABLED_Agent) {
    const char* spec = std::getenv("KS_UPDATE_AGENT_CHILD");
    if (spec == nullptr) GTEST_SKIP();
    const std::string s(spec);
    HeadlessUi ui;
    UpdateAgentOptions options;
    options.ownProgramPath = s.substr(s.find('|') + 1);
    options.parentWaitLimitMs = 300;
    const auto outcome = runUpdateAgent(platform::os::parentProcessId(), s.substr(0, s.find('|')), ui, options);
    EXPECT_EQ(outcome, UpdateAgentOutcome::ParentRunning);
    EXPECT_EQ(ui.failures, (std::vector<std::string>{"升级失败|无法关闭正在运行的程序，请手动关闭后重新启动。"}));
}

TEST(UpdateSwitch, NeedsTheSwitchAParentIdAndATarget) {
    long long pid = 0;
    std::string target;
    EXPECT_TRUE(parseUpdateSwitch({"prog", "--update", "123", "/opt/k/tamsilk"}, &pid, &target));
    EXPECT_EQ(pid, 123);
    EXPECT_EQ(target, "/opt/k/tamsilk");
    EXPECT_TRUE(parseUpdateSwitch({"prog", "-x", "--update", "9", "t", "more"}, &pid, &target));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--update", "1", "t"}, {"prog", "--update", "1"}, {"prog", "--Update", "1", "t"},
             {"prog", "--update", "1x", "t"}, {"prog", "--update", "-1", "t"}, {"prog", "--update", "0", "t"}})
        EXPECT_FALSE(parseUpdateSwitch(args, &pid, &target)) << args.size();
}

TEST(UpdateManifestHelpers, NamesDigestsAndNotes) {
    EXPECT_EQ(fileNameOfUrl("https://h/a/b/tamsilk.exe?sig=1/2"), "tamsilk.exe");
    EXPECT_EQ(fileNameOfUrl("plain"), "plain");
    EXPECT_EQ(withCacheBuster("https://h/x").rfind("https://h/x?t=", 0), 0u);
    EXPECT_EQ(withCacheBuster("https://h/x?a=1").rfind("https://h/x?a=1&t=", 0), 0u);
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:d"}) EXPECT_FALSE(isSafeUpdateFileName(bad)) << bad;
    EXPECT_TRUE(isSafeUpdateFileName("libthosttraderapi.so"));
    EXPECT_TRUE(isSafeUpdateFileName("..x"));
    EXPECT_EQ(noteLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_TRUE(isForcedUpgrade(2.0, 1.8));
    EXPECT_FALSE(isForcedUpgrade(1.9, 1.8));
    EXPECT_FALSE(isForcedUpgrade(1.85, 1.8));
    EXPECT_EQ(md5OfFile("/definitely/missing"), "");
    Json::Value doc;
    doc["version"] = "not a number";
    doc["list"].append(Json::Value(Json::objectValue));
    const UpdateManifest m = parseUpdateManifest(doc);
    EXPECT_TRUE(m.valid);
    EXPECT_EQ(m.version, 0);
    EXPECT_TRUE(m.entries.empty());
}

class UpdateCheckTest : public SelfUpdateTest {
protected:
    bool check() {
        UpdateCheckPaths paths;
        paths.programPath = target;
        paths.tempFolder = dir.str();
        return checkAutoUpdate(ui, {"tamsilk", "--x"}, paths);
    }
};

TEST_F(UpdateCheckTest, OnlyANewerManifestPromptsAndAForcedOneHasNoLater) {
    setSelfUpdateLogProgram(target);
    manifest["version"] = 1.8;
    EXPECT_FALSE(check());
    EXPECT_TRUE(ui.prompts.empty());
    manifest["version"] = 1.85;
    EXPECT_FALSE(check());  // "later"
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_FALSE(ui.prompts[0].forced);
    EXPECT_EQ(ui.prompts[0].note, "fixes");
    manifest["version"] = 2.0;
    EXPECT_FALSE(check());
    EXPECT_TRUE(ui.prompts.back().forced);
    // A release published without a new version number (its file is this very program) never prompts.
    addFile("/files/TAMSILK", md5Hex(readFileText(target)));
    EXPECT_FALSE(check());
    EXPECT_EQ(ui.prompts.size(), 2u);
    const std::string text = log();
    EXPECT_NE(text.find("main: checkAutoUpdate start, currentVersion=1.800 cmdline=tamsilk --x"), std::string::npos);
    EXPECT_NE(text.find("main: manifest curl=0 version=1.800"), std::string::npos);
    EXPECT_NE(text.find("main: user choice=later forced=1"), std::string::npos);
    EXPECT_NE(text.find("main: WARNING self exe md5 == manifest md5"), std::string::npos);
}

TEST_F(UpdateCheckTest, AnAcceptedUpgradeStartsThePrivateAgentCopy) {
    setSelfUpdateLogProgram(target);
    ui.answer = true;
    ASSERT_TRUE(check());
    auto agents = platform::os::listDirectory(dir.str(), std::string(kUpdateAgentPrefix) + "*");
    ASSERT_EQ(agents.size(), 1u);
    const fs::path folder = fs::path(dir.str()) / agents[0];
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string copy = (folder / (std::string(kUpdateAgentPrefix) + std::to_string(platform::os::currentProcessId()))).string();
    EXPECT_EQ(md5OfFile(copy), md5OfFile(target));
    EXPECT_NE(log().find("main: agent started pid="), std::string::npos);
    EXPECT_NE(log().find(" --update " + std::to_string(platform::os::currentProcessId()) + " " + target), std::string::npos);
    // The next start cleans the copy away.
    ui.answer = false;
    EXPECT_FALSE(check());
    EXPECT_TRUE(platform::os::listDirectory(dir.str(), std::string(kUpdateAgentPrefix) + "*").empty());
}

TEST_F(UpdateCheckTest, AnAgentThatCannotStartIsReported) {
    setSelfUpdateLogProgram(target);
    ui.answer = true;
    UpdateCheckPaths paths;
    paths.programPath = dir.str() + "/no-such-program";
    paths.tempFolder = dir.str();
    EXPECT_FALSE(checkAutoUpdate(ui, {}, paths));
    EXPECT_EQ(ui.failures, (std::vector<std::string>{"升级失败|没能启动升级程序，本次继续使用当前版本。"}));
    EXPECT_NE(log().find("main: FAIL CopyFile"), std::string::npos);
    EXPECT_TRUE(platform::os::listDirectory(dir.str(), std::string(kUpdateAgentPrefix) + "*").empty());
}

}  // namespace
