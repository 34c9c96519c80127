/*
 * Runs the body of a test in a second process that dies by a hard kill, so that the parent can
 * examine what was left on disk. The parent starts its own executable, filtered to the current
 * test, and passes the test name and folder through the environment. The child runs that test
 * until it reaches runInChildKilledAfter, takes the child branch there and never returns from it.
 */
#include "killed_child.h"

#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Set in the child only: the full name of the test it runs and the folder it works in.
const char* const kChildTestVariable = "KESTRUNE_DB_CRASH_CHILD";
const char* const kChildFolderVariable = "KESTRUNE_DB_CRASH_FOLDER";

std::string runningTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// The name must match as well, so the variables affect only the test they were set for.
bool isCrashChild() {
    const char* test = std::getenv(kChildTestVariable);
    return test != nullptr && std::getenv(kChildFolderVariable) != nullptr && !runningTestName().empty() &&
           runningTestName() == test;
}

}  // namespace

void killThisProcess() { platform::os::killCurrentProcessHard(); }

std::optional<std::filesystem::path> crashChildFolder() {
    if (!isCrashChild()) return std::nullopt;
    return std::filesystem::path(std::getenv(kChildFolderVariable));
}

bool runInChildKilledAfter(const std::filesystem::path& folder, const std::function<void()>& body) {
    if (isCrashChild()) {
        try {
            body();
        } catch (...) {
            // Leaves at once, so the exception can't reach the test framework and let the child go
            // on into the parent's part. An exit with code 3 isn't a kill, so the parent returns
            // false.
            std::_Exit(3);
        }
        // Reached when the body returns without having killed the process itself.
        killThisProcess();
    }
    const std::string test = runningTestName();
    const std::string log = (folder / "crash_child.log").string();
    platform::os::ProcessOptions options;
    options.environment.emplace_back(kChildTestVariable, test);
    options.environment.emplace_back(kChildFolderVariable, folder.string());
    options.outputFile = log;
    platform::os::Process child;
    std::string error;
    if (!child.start({platform::os::executablePath(), "--gtest_filter=" + test}, options, &error)) {
        std::cerr << error << "\n";
        return false;
    }
    platform::os::ProcessStatus status;
    if (child.wait(120000, &status, &error) != platform::os::WaitResult::Ended) {
        std::cerr << "crash child of " << test << " did not end: " << error << "\n";
        return false;  // the handle kills and reaps it
    }
    // Only death by the hard kill signal counts as success; any other end prints the child's log.
    if (status.killedBy(platform::os::kHardKillSignal)) return true;
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::cerr << "crash child of " << test << " ended with " << status.describe() << ":\n" << text.str() << "\n";
    return false;
}
