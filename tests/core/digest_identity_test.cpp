// Digests, identifiers, processor probes and folder helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cpu_features.h"
#include "core/file_system.h"
#include "core/guid.h"
#include "core/md5.h"
#include "core_test_dir.h"

// The digest must not depend on how the text is cut up, so each text goes through md5Hex in one
// call and then through Md5Context in pieces.
TEST(Md5, Rfc1321TestValuesInAnyPieces) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5Hex(c.text), c.digest) << c.text;
        // MD5 works on 64-byte blocks, so these sizes end just before, on and just after a block
        // edge. With 63, the 80-digit text arrives as 63 and 17 bytes, and the second update has
        // to complete one block and begin the next.
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Md5Context context;
            const std::size_t n = std::strlen(c.text);
            // The last piece is shortened to what is left. The empty text makes no update call, so
            // final must also work on a fresh context.
            for (std::size_t i = 0; i < n; i += piece) context.update(c.text + i, std::min(piece, n - i));
            std::uint8_t digest[16];
            context.final(digest);
            char hex[33];
            // Each call writes two digits and a terminator that the next call overwrites; the last
            // terminator lands in hex[32].
            for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
            EXPECT_STREQ(hex, c.digest) << c.text << " in pieces of " << piece;
        }
    }
}

TEST(Guid, ThirtyTwoLowerHexDigitsAndFresh) {
    char a[33], b[33];
    newGuidHex(a);
    newGuidHex(b);
    EXPECT_EQ(std::strlen(a), 32u);
    // The cast matters because isxdigit and isupper are undefined for negative char values.
    EXPECT_TRUE(std::all_of(a, a + 32, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)); }));
    EXPECT_STRNE(a, b);
}

TEST(CpuFeatures, AnsweredOnceAndStable) {
    // The answer depends on the machine, so only its repeatability can be asserted.
    EXPECT_EQ(cpuHasAvx(), cpuHasAvx());
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline.
    EXPECT_TRUE(cpuHasSse2());
#endif
}

TEST(FileSystem, MakeDirectoriesCreatesEveryLevelAndStopsAtABlocker) {
    CoreTestDir dir;
    makeDirectories(dir.str() + "/a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
    makeDirectories(dir.str() + "/a/b/c/");  // all exist: nothing changes
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
    makeDirectories("");

    // The temporary stream closes at the end of the statement, so the file exists before the next
    // call meets it.
    std::ofstream(dir.path() / "file") << "x";
    makeDirectories(dir.str() + "/file/x/y");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "file" / "x"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "file"));
}

TEST(FileSystem, CurrentDirectoryAndListing) {
    const std::string cwd = currentDirectory();
    EXPECT_FALSE(cwd.empty());
    EXPECT_EQ(cwd.find('\\'), std::string::npos);
    EXPECT_EQ(cwd, std::filesystem::current_path().string());

    CoreTestDir dir;
    std::ofstream(dir.path() / "x.log") << "1";
    std::ofstream(dir.path() / "y.txt") << "2";
    EXPECT_EQ(listFiles(dir.str(), "*.log"), std::vector<std::string>{"x.log"});
    EXPECT_TRUE(listFiles(dir.str() + "/missing", "*").empty());
}
