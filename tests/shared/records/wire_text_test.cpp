// Fixed text fields of the wire records: a text longer than its field is cut whole characters only.
#include "shared/records/wire_records.h"

#include <gtest/gtest.h>

#include <string>

TEST(WireText, ALongTextIsCutAtACharacterBoundary) {
    char field[6];
    copyFixedText(field, "ab\xE4\xB8\xAD\xE6\x96\x87");  // "ab中文" in UTF-8
    EXPECT_EQ(std::string(field), "ab\xE4\xB8\xAD");
    copyFixedText(field, "abc\xD6\xD0\xCE\xC4");  // "abc中文" in GBK
    EXPECT_EQ(std::string(field), "abc\xD6\xD0");
    copyFixedText(field, "abcd\xD6\xD0");
    EXPECT_EQ(std::string(field), "abcd") << "no lone lead byte";
    copyFixedText(field, "abcde");
    EXPECT_EQ(std::string(field), "abcde");
    copyFixedText(field, nullptr);
    EXPECT_EQ(field[0], '\0');
}
