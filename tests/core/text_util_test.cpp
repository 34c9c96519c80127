/*
 * Checks the string helpers at their edges: blanks, empty fields, size limits, broken escapes and
 * double-byte characters. Those that return text answer null for null input and, where they have a
 * limit, for input that would exceed it, instead of a shortened result. Only the array from
 * splitString is handed back for release, through freeSplitString; the other results are used
 * without being freed.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextUtil, TrimInPlaceAndTrimCopy) {
    char text[] = " \t a b \r\n";
    // The returned pointer is the argument itself, so the text is moved to the front of the array.
    // That is why an array is passed and not a literal.
    EXPECT_EQ(trimInPlace(text), text);
    EXPECT_STREQ(text, "a b");
    // Vertical tab and form feed count as blanks here, unlike in trimCopy below.
    char blanks[] = "\v\f \n";
    EXPECT_STREQ(trimInPlace(blanks), "");
    EXPECT_EQ(trimInPlace(nullptr), nullptr);

    EXPECT_STREQ(trimCopy(" \t x y \r\n"), "x y");
    EXPECT_STREQ(trimCopy(" \t \t"), "");
    EXPECT_STREQ(trimCopy("\vx\v"), "\vx\v");  // only space, tab, line feed and carriage return
    EXPECT_EQ(trimCopy(nullptr), nullptr);
}

TEST(TextUtil, SplitSkipsEmptyFields) {
    // Starting at -1 shows that splitString sets the count itself.
    int count = -1;
    char** fields = splitString(",,a,bc;;d,", ",;", &count);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "bc");
    EXPECT_STREQ(fields[2], "d");
    freeSplitString(fields);

    // With only delimiters there is no field, so the result is null and the count 0.
    EXPECT_EQ(splitString(",;,", ",;", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(splitString("", ",", &count), nullptr);
    EXPECT_EQ(splitString(nullptr, ",", &count), nullptr);
    fields = splitString("whole", ",", &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(fields[0], "whole");
    freeSplitString(fields);
    freeSplitString(nullptr);
}

TEST(TextUtil, ReplaceAllWithinItsBuffer) {
    EXPECT_STREQ(replaceAll("a-b-c", "-", "--"), "a--b--c");
    // Matches are taken from the left without overlap: the first two letters become b and the
    // third stays.
    EXPECT_STREQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_STREQ(replaceAll("none", "x", "y"), "none");
    EXPECT_EQ(replaceAll(nullptr, "x", "y"), nullptr);
    EXPECT_EQ(replaceAll("x", "", "y"), nullptr);
    // The length alone causes the refusal, as the pattern does not occur in the text.
    EXPECT_EQ(replaceAll(std::string(4096, 'a').c_str(), "b", "c"), nullptr);
    // 2,000 bytes of pattern that could each become three bytes: refused before it overflows.
    EXPECT_EQ(replaceAll(std::string(2000, 'a').c_str(), "a", "xyz"), nullptr);
    EXPECT_NE(replaceAll(std::string(1000, 'a').c_str(), "a", "xyz"), nullptr);
}

TEST(TextUtil, UrlEncodingRoundTrips) {
    EXPECT_STREQ(urlEncode("a b/c-._~"), "a+b%2Fc-._~");
    EXPECT_STREQ(urlEncode("\xD6\xD0"), "%D6%D0");
    EXPECT_STREQ(urlDecode("a+b%2Fc%2f"), "a b/c/");
    // The encoder's result is passed on directly, so it must stay readable while urlDecode works.
    EXPECT_STREQ(urlDecode(urlEncode("x=1&y=\xD6\xD0 z")), "x=1&y=\xD6\xD0 z");
    EXPECT_EQ(urlDecode("bad%2"), nullptr);
    EXPECT_EQ(urlDecode("bad%"), nullptr);
    EXPECT_EQ(urlDecode("bad%zz"), nullptr);
    EXPECT_EQ(urlEncode(nullptr), nullptr);
    EXPECT_EQ(urlDecode(nullptr), nullptr);
    EXPECT_EQ(urlEncode(std::string(2731, '/').c_str()), nullptr);  // 8,193 characters
    // 2730 slashes become 8190 characters, which still fit.
    EXPECT_NE(urlEncode(std::string(2730, '/').c_str()), nullptr);
    // The decoder limits the input length even when there is nothing to decode; 4095 is the
    // longest accepted.
    EXPECT_EQ(urlDecode(std::string(4096, 'a').c_str()), nullptr);
    EXPECT_NE(urlDecode(std::string(4095, 'a').c_str()), nullptr);
}

TEST(TextUtil, GbkNameOrder) {
    // Null sorts before any text, and texts that differ only in case are not less than each other,
    // as a strict order for sorting needs.
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"abc", "abc", false},
        {"ABC", "abd", true},
        {"abd", "ABC", false},
        {"Abc", "aBC", false},
        {nullptr, "a", true},
        {"a", nullptr, false},
        {nullptr, nullptr, false},
        {"\xB0\xA1", "\xB0\xA2", true},  // 啊 before 阿 by GBK code
        {"z", "\xB0\xA1", true},        // ASCII before double-byte characters
        {"\xB0\xA1", "z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lessGbkNoCase(c.a, c.b), c.less) << (c.a ? c.a : "null") << " < " << (c.b ? c.b : "null");
}

TEST(TextUtil, CutsFallOnCharacterBoundaries) {
    // "中文" in UTF-8 (3 bytes each) and in GBK (2 bytes each), after one ASCII letter.
    const std::string utf8 = "a\xE4\xB8\xAD\xE6\x96\x87";
    const std::string gbk = "a\xD6\xD0\xCE\xC4";
    struct Case {
        // Pointing at the shared strings lets the failure message tell which encoding a row used.
        const std::string* text;
        std::size_t limit;
        std::size_t cut;
    } cases[] = {
        {&utf8, 7, 7}, {&utf8, 6, 4}, {&utf8, 5, 4}, {&utf8, 4, 4}, {&utf8, 3, 1}, {&utf8, 1, 1}, {&utf8, 0, 0},
        {&gbk, 5, 5},  {&gbk, 4, 3},  {&gbk, 3, 3},  {&gbk, 2, 1},  {&gbk, 1, 1},
    };
    // A limit inside a character moves back to its start: in the UTF-8 text 6 falls inside the
    // second character, which begins at byte 4, so the cut is 4.
    for (const Case& c : cases)
        EXPECT_EQ(characterCutLength(c.text->data(), c.text->size(), c.limit), c.cut)
            << (c.text == &utf8 ? "utf8 " : "gbk ") << c.limit;
    // A window that ends inside a UTF-8 sequence is still read as UTF-8.
    EXPECT_EQ(characterCutLength(utf8.data(), 5, 4), 4u);
    EXPECT_EQ(characterCutLength(nullptr, 0, 4), 0u);
}
