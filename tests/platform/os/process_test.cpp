// Child processes: exit codes, a death by signal, clear start errors, arguments passed unchanged
// (no shell in between), environment additions, working folder, output file, time-out and kill.
// The children are this test program itself, running the disabled child test below.
#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "os_test_dir.h"
#include "platform/os/thread.h"

using namespace platform::os;

namespace {

// This variable carries the task to the child. Its absence makes the child test skip itself when
// someone runs the disabled tests by hand.
const char* const kChildVariable = "KESTRUNE_PROCESS_CHILD";
const char* const kChildTest = "ProcessChild.DISABLED_Act";

// The argument vector that runs the child test with `extra` after a "--" marker.
std::vector<std::string> childArguments(const std::vector<std::string>& extra = {}) {
    // The filter picks the one child test, and the second flag is needed because its name marks it
    // as disabled. The marker separates these switches from the arguments under test, so the child
    // knows where to begin its report.
    std::vector<std::string> args{executablePath(), std::string("--gtest_filter=") + kChildTest,
                                  "--gtest_also_run_disabled_tests", "--"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The task travels in the environment and not as an argument, so the argument list stays free for
// what a test wants to check.
ProcessOptions childTask(const std::string& task) {
    ProcessOptions options;
    options.environment.emplace_back(kChildVariable, task);
    return options;
}

// Waits without a time-out and returns how the child ended. A wait that reports Ended also
// detaches the child from the handle, which the second check confirms, so call this once for each
// started child.
ProcessStatus runToEnd(Process& p) {
    ProcessStatus status;
    std::string error;
    EXPECT_EQ(p.wait(-1, &status, &error), WaitResult::Ended) << error;
    EXPECT_FALSE(p.isStarted());
    return status;
}

TEST(Process, ExitCodesAndASignalDeathAreReportedAsValues) {
    const std::pair<const char*, ProcessStatus> cases[] = {
        {"exit:0", {ProcessStatus::Kind::Exited, 0}},
        {"exit:7", {ProcessStatus::Kind::Exited, 7}},
        {"exit:255", {ProcessStatus::Kind::Exited, 255}},
        {"die", {ProcessStatus::Kind::KilledBySignal, kHardKillSignal}},
    };
    // Each round starts a new child through a new handle. The results are compared as text, which
    // covers both the kind of end and the number, and makes a mismatch readable.
    for (const auto& [task, expected] : cases) {
        Process p;
        std::string error;
        ASSERT_TRUE(p.start(childArguments(), childTask(task), &error)) << error;
        EXPECT_GT(p.id(), 0);
        EXPECT_NE(p.id(), currentProcessId());
        const ProcessStatus got = runToEnd(p);
        EXPECT_EQ(got.describe(), expected.describe()) << task;
    }
    EXPECT_EQ((ProcessStatus{ProcessStatus::Kind::Exited, 3}).describe(), "exit code 3");
    EXPECT_EQ((ProcessStatus{ProcessStatus::Kind::KilledBySignal, 9}).describe(), "killed by signal 9");
}

TEST(Process, ArgumentsEnvironmentAndFolderArriveUnchanged) {
    OsTestDir dir;
    // Each entry would be split, expanded, dropped or altered if a shell or a joined command line
    // came in between. The empty string matters too: it must arrive as an argument of its own and
    // not vanish.
    const std::vector<std::string> extra{"two words", "it's", "\"double\"", "$HOME", "a;b|c&&d", "*",
                                         "",          "back\\slash", "`id`", "line\nbreak", "\xe4\xb8\xad"};
    ProcessOptions options = childTask("report");
    options.environment.emplace_back("KESTRUNE_PROCESS_EXTRA", "spaced 'value' $PATH");
    // The child opens report.txt by a relative name, so finding it in this folder also proves that
    // the working folder was applied.
    options.workingDirectory = dir.str();
    options.outputFile = (dir.path() / "child.log").string();
    Process p;
    std::string error;
    ASSERT_TRUE(p.start(childArguments(extra), options, &error)) << error;
    // The child's output went to the log file, so its text is the only clue to a failure inside
    // the child and is printed here.
    EXPECT_TRUE(runToEnd(p).exitedWith(0)) << readFileText(dir.path() / "child.log");

    // The child wrote what it received, NUL-separated, into report.txt of its working folder.
    const std::string report = readFileText(dir.path() / "report.txt");
    // Each field ends with a NUL, the last one included, so text without a terminator is not
    // counted. Two NULs in a row give an empty field, which is how the empty argument survives the
    // trip.
    std::vector<std::string> got;
    std::size_t start = 0;
    for (std::size_t end; (end = report.find('\0', start)) != std::string::npos; start = end + 1)
        got.push_back(report.substr(start, end - start));
    // Eleven arguments and the added variable make 12 fields. This must hold before the slice
    // below, which would otherwise run past the end.
    ASSERT_EQ(got.size(), extra.size() + 1) << report;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(extra.size())), extra);
    EXPECT_EQ(got.back(), "spaced 'value' $PATH");

    // One file receives both streams of the child, so both texts are looked for in it.
    const std::string log = readFileText(dir.path() / "child.log");
    EXPECT_NE(log.find("child standard output"), std::string::npos) << log;
    EXPECT_NE(log.find("child standard error"), std::string::npos) << log;
}

TEST(Process, StartErrorsNameTheProgramAndTheReason) {
    OsTestDir dir;
    struct Case {
        std::vector<std::string> args;
        ProcessOptions options;
        std::vector<std::string> inError;
    };
    ProcessOptions missingFolder;
    missingFolder.workingDirectory = (dir.path() / "absent").string();
    ProcessOptions badOutput;
    badOutput.outputFile = (dir.path() / "absent" / "child.log").string();
    // An equals sign cannot be part of a variable's name, since the first one separates name from
    // value.
    ProcessOptions badVariable;
    badVariable.environment.emplace_back("A=B", "x");
    const std::string missing = (dir.path() / "no-such-program").string();
    const Case cases[] = {
        {{missing, "x"}, {}, {missing, "No such file or directory"}},
        {{"kestrune-no-such-program-on-path"}, {}, {"kestrune-no-such-program-on-path", "No such file"}},
        {{}, {}, {"no program given"}},
        {{executablePath()}, missingFolder, {"working folder", "absent", "does not exist"}},
        {{executablePath()}, badOutput, {"output file", "child.log"}},
        {{executablePath()}, badVariable, {"bad environment variable", "A=B"}},
        {{executablePath(), std::string("a\0b", 3)}, {}, {"argument 1", "NUL"}},
    };
    // These errors must all come back from start itself, not later as the exit status of a child.
    // The handle stays empty afterwards, so there is nothing to wait for.
    for (const auto& c : cases) {
        Process p;
        std::string error;
        EXPECT_FALSE(p.start(c.args, c.options, &error));
        EXPECT_FALSE(p.isStarted());
        // Only fragments are compared, which leaves the wording free but insists on the offending
        // name and the cause.
        for (const auto& part : c.inError) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    Process none;
    std::string error;
    // A handle that never started a child fails at once and does not block; the status pointer may
    // be null.
    EXPECT_EQ(none.wait(0, nullptr, &error), WaitResult::Failed);
    EXPECT_EQ(error, "no child to wait for");
    EXPECT_FALSE(none.kill(&error));
}

TEST(Process, AWaitTimesOutAndAKilledChildReportsTheSignal) {
    Process p;
    std::string error;
    ASSERT_TRUE(p.start(childArguments(), childTask("sleep"), &error)) << error;
    ProcessStatus status;
    // A wait of 0 only polls. The child sleeps for about a minute, so neither this nor the next
    // short wait can see it end.
    EXPECT_EQ(p.wait(0, &status, &error), WaitResult::TimedOut);
    EXPECT_EQ(p.wait(30, &status, &error), WaitResult::TimedOut);
    EXPECT_TRUE(p.isStarted());
    std::string again;
    // The refused start must leave the running child attached, since the kill and the wait below
    // still act on it.
    EXPECT_FALSE(p.start(childArguments(), childTask("exit:0"), &again));  // one child per handle
    EXPECT_NE(again.find("still attached"), std::string::npos) << again;
    ASSERT_TRUE(p.kill(&error)) << error;
    // Killing does not collect the child: the handle keeps it until this wait fetches the status.
    EXPECT_TRUE(runToEnd(p).killedBy(kHardKillSignal));

    // A handle dropped while its child runs kills and reaps it; a moved-from handle has no child.
    Process moved;
    ASSERT_TRUE(moved.start(childArguments(), childTask("sleep"), &error)) << error;
    // Ownership passes to the new handle, so only its destructor ends the sleeping child when the
    // test returns.
    Process owner(std::move(moved));
    EXPECT_FALSE(moved.isStarted());
    EXPECT_TRUE(owner.isStarted());
}

TEST(Process, ThisProcessIdAndProgramPath) {
    EXPECT_GT(currentProcessId(), 0);
    const std::string self = executablePath();
    EXPECT_TRUE(std::filesystem::path(self).is_absolute()) << self;
    EXPECT_EQ(std::filesystem::path(self).filename(), "platform_os_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(self));
}

TEST(Process, ParentAndExistenceAndADetachedChild) {
    EXPECT_GT(parentProcessId(), 0);
    EXPECT_NE(parentProcessId(), currentProcessId());
    EXPECT_TRUE(processExists(currentProcessId()));
    // Zero and negative numbers address process groups in the system's kill call, so they must be
    // refused as ids and not passed on.
    EXPECT_FALSE(processExists(0));
    EXPECT_FALSE(processExists(-5));

    Process ended;
    std::string error;
    ASSERT_TRUE(ended.start(childArguments(), childTask("exit:0"), &error)) << error;
    // The id is taken while the child is attached, for the checks made after it has been
    // collected.
    const long long endedId = ended.id();
    runToEnd(ended);
    EXPECT_FALSE(processExists(endedId));  // reaped

    // A detached child is no longer the handle's: dropping the handle leaves it running.
    long long detached = 0;
    {
        Process p;
        ASSERT_TRUE(p.start(childArguments(), childTask("exit:0"), &error)) << error;
        // Detaching hands the id to the caller and empties the handle, so a second detach has
        // nothing to give and returns 0.
        detached = p.detach();
        EXPECT_FALSE(p.isStarted());
        EXPECT_EQ(p.detach(), 0);
    }
    EXPECT_GT(detached, 0);
    EXPECT_TRUE(processExists(detached));  // ended or not, it was not killed and reaped by the handle
    EXPECT_TRUE(processRunning(currentProcessId()));
    EXPECT_FALSE(processRunning(endedId));

    // An ended child that nobody collected yet exists, but does not run.
    Process zombie;
    ASSERT_TRUE(zombie.start(childArguments(), childTask("exit:0"), &error)) << error;
    // The deadline keeps a child that never ends from hanging the test. The loop watches the id
    // without waiting on the handle, because a wait would collect the child and remove the very
    // state being checked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (processRunning(zombie.id()) && std::chrono::steady_clock::now() < deadline) sleepMs(5);
    EXPECT_FALSE(processRunning(zombie.id()));
    EXPECT_TRUE(processExists(zombie.id()));
    // Collected only now, after both checks on the uncollected child.
    runToEnd(zombie);
}

// Started only by the tests above, with the task in the child variable.
TEST(ProcessChild, DISABLED_Act) {
    const char* task = std::getenv(kChildVariable);
    if (task == nullptr) GTEST_SKIP();
    const std::string t(task);
    // For "exit:7" the text after the five-character prefix is "7". Leaving through _Exit skips
    // the test framework's own ending, so the parent sees exactly this number.
    if (t.rfind("exit:", 0) == 0) std::_Exit(std::atoi(t.c_str() + 5));
    if (t == "die") killCurrentProcessHard();
    if (t == "sleep") {
        for (int i = 0; i < 600; ++i) sleepMs(100);  // ends by itself after a minute if never killed
        return;
    }
    // An unknown task fails the child instead of passing unnoticed.
    ASSERT_EQ(t, "report");
    // The arguments after "--" as the kernel handed them over, then the added variable.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
    std::ofstream out("report.txt", std::ios::binary);
    bool after = false;
    for (const auto& a : args) {
        // The marker is tested after the write, so the first "--" is left out of the report while
        // a later one would be included.
        if (after) out << a << '\0';
        if (a == "--") after = true;
    }
    const char* extra = std::getenv("KESTRUNE_PROCESS_EXTRA");
    // The placeholder makes a variable that did not arrive show up as a wrong value, not as an
    // empty one.
    out << (extra ? extra : "(unset)") << '\0';
    std::cout << "child standard output" << std::endl;
    std::cerr << "child standard error" << std::endl;
}

}  // namespace
