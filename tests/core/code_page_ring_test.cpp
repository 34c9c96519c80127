#include "core/code_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {
const char kGbk[] = "\xD6\xD0\xCE\xC4";          // 中文
const char kUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
}  // namespace

TEST(CodePageRing, ConvertsAndGivesNullForNull) {
    EXPECT_STREQ(acpToUtf8(kGbk), kUtf8);
    EXPECT_STREQ(utf8ToAcp(kUtf8), kGbk);
    EXPECT_STREQ(wideToUtf8(u"中文"), kUtf8);
    EXPECT_EQ(acpToUtf8(nullptr), nullptr);
    EXPECT_EQ(utf8ToAcp(nullptr), nullptr);
    EXPECT_EQ(wideToUtf8(nullptr), nullptr);
    EXPECT_STREQ(acpToUtf8(""), "");
    EXPECT_EQ(utf8ToCString(kUtf8), u"中文");
    EXPECT_EQ(utf8ToAcpString(kUtf8), kGbk);
}

TEST(CodePageRing, SeventeenthCallReusesTheFirstBufferOfTheThreadOnly) {
    const char* first = acpToUtf8("first");
    for (int i = 0; i < 15; ++i) acpToUtf8("filler");
    EXPECT_STREQ(first, "first");  // sixteen results live at once
    // Another thread's calls and the other functions' rings leave it alone.
    std::thread([] {
        for (int i = 0; i < 40; ++i) acpToUtf8("other thread");
    }).join();
    utf8ToAcp("other ring");
    EXPECT_STREQ(first, "first");
    const char* seventeenth = acpToUtf8("seventeenth");
    EXPECT_EQ(seventeenth, first);
    EXPECT_STREQ(first, "seventeenth");
}

TEST(CodePageRing, LongTextsAreCutOnACharacterBoundaryAndTerminated) {
    std::string gbk;
    for (int i = 0; i < 3000; ++i) gbk += "\xD6\xD0";  // 9,000 bytes in UTF-8
    const char* utf8 = acpToUtf8(gbk.c_str());
    EXPECT_EQ(std::strlen(utf8), 8190u);  // 2,730 whole characters fit in 8,191 bytes
    EXPECT_EQ(std::string(utf8, 3), "\xE4\xB8\xAD");

    std::string ascii(10000, 'a');
    EXPECT_EQ(std::strlen(utf8ToAcp(ascii.c_str())), 8191u);
}
