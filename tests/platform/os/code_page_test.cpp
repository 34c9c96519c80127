#include "platform/os/code_page.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform::os;

namespace {
const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";             // 中文 in GBK
const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";      // 中文 in UTF-8
}  // namespace

TEST(CodePage, RoundTripsChineseBetweenGbkUtf8AndUtf16) {
    EXPECT_EQ(gbkToUtf8("ab" + kGbkChinese), "ab" + kUtf8Chinese);
    EXPECT_EQ(utf8ToGbk("ab" + kUtf8Chinese), "ab" + kGbkChinese);
    EXPECT_EQ(gbkToUtf16(kGbkChinese), u"中文");
    EXPECT_EQ(utf16ToGbk(u"中文"), kGbkChinese);
    EXPECT_EQ(utf8ToUtf16(kUtf8Chinese), u"中文");
    EXPECT_EQ(utf16ToUtf8(u"中文"), kUtf8Chinese);
    EXPECT_EQ(gbkToUtf8(""), "");
}

TEST(CodePage, Gb18030CoversCharactersOutsideGbk) {
    // U+20000 is a four-byte character in GB18030 and has no GBK form.
    const std::string utf8 = "\xF0\xA0\x80\x80";
    std::string gb;
    ASSERT_TRUE(utf8ToGb18030(utf8, gb));
    EXPECT_EQ(gb, "\x95\x32\x82\x36");
    std::string back;
    ASSERT_TRUE(gb18030ToUtf8(gb, back));
    EXPECT_EQ(back, utf8);
    EXPECT_EQ(utf8ToGbk(utf8), "?");
    EXPECT_EQ(utf16ToUtf8(u"\U00020000"), utf8);
}

TEST(CodePage, InvalidInputIsReplacedOrRefused) {
    // A lone GBK lead byte at the end, an invalid UTF-8 byte, an unpaired surrogate.
    EXPECT_EQ(gbkToUtf8("a\xD6"), "a\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToGbk("a\xFF" "b"), "a?b");
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x\xEF\xBF\xBDy");

    std::string out = "old";
    EXPECT_FALSE(gbkToUtf8("a\xD6", out, InvalidInput::Fail));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(utf8ToGbk("\xF0\xA0\x80\x80", out, InvalidInput::Fail));
    EXPECT_TRUE(utf8ToGbk(kUtf8Chinese, out, InvalidInput::Fail));
    EXPECT_EQ(out, kGbkChinese);
}

TEST(CodePage, BoundedConversionStopsOnACharacterBoundary) {
    char out[8];
    // 中文 needs 6 UTF-8 bytes; with room for 5 only the first character (3 bytes) is written.
    ConvertResult r = convertInto(Encoding::Gbk, Encoding::Utf8, kGbkChinese.data(), kGbkChinese.size(), out, 5);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.bytesWritten, 3u);
    EXPECT_EQ(r.bytesConsumed, 2u);
    EXPECT_EQ(std::string(out, 3), "\xE4\xB8\xAD");

    // UTF-8 to GBK with room for 3: one GBK character (2 bytes), never half of the second.
    r = convertInto(Encoding::Utf8, Encoding::Gbk, kUtf8Chinese.data(), kUtf8Chinese.size(), out, 3);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.bytesWritten, 2u);

    r = convertInto(Encoding::Gbk, Encoding::Utf8, kGbkChinese.data(), kGbkChinese.size(), out, 6);
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.bytesWritten, 6u);
}

TEST(CodePage, ThreadsConvertIndependently) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                const std::string gbk = std::to_string(t * 1000 + i) + kGbkChinese;
                if (utf8ToGbk(gbkToUtf8(gbk)) != gbk) ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

namespace {
// A thread's object that converts in its destructor, as a logging destructor does at the end.
struct ConvertsAtThreadEnd {
    std::string* out = nullptr;
    ~ConvertsAtThreadEnd() {
        if (out) *out = utf8ToGbk(gbkToUtf8("ab" + kGbkChinese)) + "|" + utf16ToUtf8(u"中文");
    }
};
thread_local ConvertsAtThreadEnd t_convertsAtEnd;
}  // namespace

// The thread's own converters are destroyed before a thread object made earlier: that object's
// destructor still converts, on descriptors of its own.
TEST(CodePage, ConvertsInADestructorThatRunsAfterTheThreadsConverters) {
    std::string converted;
    std::thread([&converted] {
        t_convertsAtEnd.out = &converted;  // made first, so destroyed last
        EXPECT_EQ(gbkToUtf8(kGbkChinese), kUtf8Chinese);
        EXPECT_EQ(utf16ToUtf8(u"中文"), kUtf8Chinese);
    }).join();
    EXPECT_EQ(converted, "ab" + kGbkChinese + "|" + kUtf8Chinese);
}
