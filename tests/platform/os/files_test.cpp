/*
 * Runs the file helpers against real files and checks both the returned value and what is left on
 * disk. Tests that write make their own scratch folder, whose destructor removes it, so they share
 * no state. Failures are mostly provoked by naming a parent folder that does not exist, which
 * needs no special permissions.
 */
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "os_test_dir.h"

using namespace platform::os;
namespace fs = std::filesystem;

TEST(Files, CreateDirectoryReportsCreatedExistingAndFailed) {
    OsTestDir dir;
    const std::string sub = dir.str() + "/a";
    EXPECT_EQ(createDirectory(sub), CreateDirResult::Created);
    EXPECT_EQ(createDirectory(sub), CreateDirResult::AlreadyExists);
    std::string error;
    // Only the last path component is created: with the parent "missing" absent the call fails,
    // and the error names the path.
    EXPECT_EQ(createDirectory(dir.str() + "/missing/b", &error), CreateDirResult::Failed);
    EXPECT_NE(error.find("missing/b"), std::string::npos);
}

TEST(Files, WildcardMatchesLikeTheFileSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true},       {"*.csv", "ticks.csv", true}, {"*.csv", "TICKS.CSV", true},
        {"*.csv", "ticks.csv.bak", false}, {"a?c", "abc", true},     {"a?c", "ac", false},
        {"*a*b", "xxaxxb", true},      {"*a*b", "xxaxxbc", false},   {"", "", true},
        {"", "a", false},              {"**", "", true},             {"data_*_2024.txt", "data_x_2024.txt", true},
    };
    // Matching ignores case and covers the whole name: "*.csv" accepts "TICKS.CSV", while "*a*b"
    // refuses "xxaxxbc" because of the final "c".
    for (const auto& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Files, ListDirectoryGivesMatchingEntriesWithoutDotEntries) {
    OsTestDir dir;
    std::ofstream(dir.path() / "one.csv") << "1";
    std::ofstream(dir.path() / "two.CSV") << "2";
    std::ofstream(dir.path() / "three.txt") << "3";
    fs::create_directory(dir.path() / "sub.csv");

    auto names = listDirectory(dir.str(), "*.csv");
    // Directory order is unspecified, so the names are sorted before comparing; in byte order
    // "two.CSV" still comes last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.csv", "sub.csv", "two.CSV"}));
    // Three files and one folder make 4; "." and ".." would raise it to 6.
    EXPECT_EQ(listDirectory(dir.str(), "*").size(), 4u);
    EXPECT_TRUE(listDirectory(dir.str() + "/nowhere", "*").empty());
}

TEST(Files, ReplaceFileContentsReplacesWholeAndCleansUpOnFailure) {
    OsTestDir dir;
    const fs::path target = dir.path() / "conf.json";
    ASSERT_TRUE(replaceFileContents(target.string(), "first"));
    // The second text is written over an existing file, which must be replaced, not appended to or
    // refused.
    ASSERT_TRUE(replaceFileContents(target.string(), "second, longer"));
    EXPECT_EQ(readFileText(target), "second, longer");

    ASSERT_TRUE(replaceFileContents((dir.path() / "secret").string(), "k", FileAccess::OwnerOnly));
    const auto perms = fs::status(dir.path() / "secret").permissions();
    // Masking with perms::all leaves the nine permission bits, so exactly 0600 is expected.
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::string error;
    EXPECT_FALSE(replaceFileContents((dir.path() / "no" / "file").string(), "x", FileAccess::Normal, &error));
    EXPECT_FALSE(error.empty());
    // Only the files written above remain: no temporary is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(Files, PrivateDirectoriesAreNewAndOwnerOnly) {
    OsTestDir dir;
    const std::string prefix = dir.str() + "/upd_";
    std::string error;
    const std::string a = makePrivateDirectory(prefix, &error);
    // The same prefix is used twice on purpose: the second call must find a new name, not reuse
    // the first folder.
    const std::string b = makePrivateDirectory(prefix, &error);
    ASSERT_FALSE(a.empty()) << error;
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(prefix, 0), 0u);
    // The name is the prefix plus a suffix of six characters.
    EXPECT_EQ(a.size(), prefix.size() + 6);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(makePrivateDirectory(dir.str() + "/missing/upd_", &error).empty());
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(Files, WorkingAndRuntimeDirectoriesAreKnown) {
    EXPECT_EQ(currentWorkingDirectory(), fs::current_path().string());
    EXPECT_TRUE(fs::is_directory(runtimeDirectory()));
}
