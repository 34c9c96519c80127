/*
 * Feeds short formula texts to ZRFormulaLexer and checks the tokens, line numbers, function ids
 * and error messages that come back. Most cases run through tokensOf, which pulls tokens until
 * kTokEnd, and describe, which flattens them into one "kind:text " string to compare with a table
 * row. errorOf takes the same path but keeps the exception's message. Where a test needs number(),
 * line() or a function id, it drives a lexer directly and reads the value right after nextToken().
 */
#include "formula/formula_exception.h"
#include "formula/formula_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zrformula::gbk;

namespace {

// Holds its own copy of the text, so the list stays valid after the lexer local to tokensOf is
// gone.
struct Lexed {
    int32_t kind;
    std::string text;
};

std::vector<Lexed> tokensOf(const std::string& source) {
    ZRFormulaLexer lexer(source.c_str());
    std::vector<Lexed> out;
    for (;;) {
        const ZRFormulaToken& t = lexer.nextToken();
        if (t.kind == kTokEnd) return out;
        out.push_back({t.kind, t.text});
    }
}

std::string describe(const std::vector<Lexed>& tokens) {
    std::string s;
    // A space follows each token, the last one too, which is why the expected strings end in a
    // space.
    for (const Lexed& t : tokens) s += std::to_string(t.kind) + ":" + t.text + " ";
    return s;
}

std::string errorOf(const std::string& source) {
    try {
        tokensOf(source);
    } catch (const zrformula::ZRFormulaException& e) {
        return e.what();
    }
    return "(no error)";
}

// A minus joins the number after := or *, but stays a token of its own after a name: A:=-1 ends in
// 25:-1, while A-1 gives 4:- and 25:1.
TEST(FormulaLexerTokens, TableOfTexts) {
    const struct {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"A:=-1", "22:A 16::= 25:-1 "},
        {"A-1", "22:A 4:- 25:1 "},
        {"(-1)", "11:( 4:- 25:1 12:) "},
        {"3*-2", "25:3 5:* 25:-2 "},
        {"(-.5)", "11:( 25:-0.5 12:) "},
        {"5.", "25:5 14:. "},
        {".", "14:. "},
        {"0.1234567", "25:0.1234567 "},
        {"12345.67", "25:12345.67 "},
        {"1000000", "25:1000000 "},
        {"ma(c,5)", "23:MA 11:( 23:C 13:, 25:5 12:) "},
        {"A & B", "22:A 0:& 22:B "},
        {"A && B and X", "22:A 0:&& 22:B 0:AND 22:X "},
        {"A | B || X or D", "22:A 1:| 22:B 1:|| 22:X 1:OR 22:D "},
        {"A : = 1", "22:A 16::= 25:1 "},
        {"A<>B<=X>=D<E>F=G", "22:A 17:<> 22:B 18:<= 22:X 19:>= 22:D 8:< 22:E 9:> 22:F 10:= 22:G "},
        {"DRAWTEXT PLOYLINE", "24:DRAWTEXT 24:PLOYLINE "},
        {"'up bar'", "27:bar "},
        {"'IF2406'", "27:IF2406 "},
        {"'a \\n'", "27:a "},
        {"'\\101'", "27:A "},
        {"\"x y\"", "26:x y "},
        {"/*/A", "29:/*/ 22:A "},
        {"/* a */B", "29:/* a */ 22:B "},
        {"/* open", ""},
        {"A//x\nB", "22:A 29://x\n 20: 22:B "},
        {"A\r\nB", "22:A 20: 22:B "},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(tokensOf(c.source)), c.tokens) << c.source;
}

TEST(FormulaLexerTokens, NumbersKeepTheirFullValue) {
    // Six significant digits, the default stream precision, would turn 12345.67 into 12345.7, so
    // the text itself is compared as well as its value.
    for (const char* text : {"12345.67", "0.1234567", "3.14159265358979", "0.000001", "123456789012"}) {
        ZRFormulaLexer lexer(text);
        const ZRFormulaToken& t = lexer.nextToken();
        EXPECT_EQ(t.text, text);
        EXPECT_EQ(std::stod(t.text), std::stod(text));
    }
    ZRFormulaLexer lexer("0.1");
    lexer.nextToken();
    EXPECT_EQ(lexer.number(), 0.1);  // read as the decimal it denotes, not accumulated digit by digit
}

TEST(FormulaLexerLines, LineEndsAndComments) {
    ZRFormulaLexer lexer("A\r\nB\nX//c\r\n/*\n\n*/D");
    std::vector<uint32_t> lines;
    for (;;) {
        const ZRFormulaToken& t = lexer.nextToken();
        if (t.kind == kTokEnd) break;
        if (t.kind == kTokIdentifier) lines.push_back(lexer.line());
    }
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 3, 6}));
}

TEST(FormulaLexerGbk, LeadAndTrailByteAreOneCharacter) {
    // 趋势线 in GBK; the second character's trail byte 0x5C would read as a backslash on its own.
    const std::string name = gbk("趋势线");
    EXPECT_EQ(describe(tokensOf(name + ":1")), "22:" + name + " 2:: 25:1 ");
    const std::string withBackslashTrail = "\xD5\x5C";  // a GBK character whose trail byte is "\"
    EXPECT_EQ(describe(tokensOf("'" + withBackslashTrail + "'")), "27:" + withBackslashTrail + " ");
    // A lead byte with no trail byte after it does not swallow the "(" that follows.
    EXPECT_EQ(describe(tokensOf("\xB0(")), "22:\xB0 11:( ");
}

// Messages are compared whole, including trailing spaces and newlines. An escape cut off by the
// end of the text is reported with an empty character.
TEST(FormulaLexerErrors, ExactMessages) {
    const struct {
        const char* source;
        std::string message;
    } cases[] = {
        {"A:\"abc", gbk("行 1: 语法错误 缺少 '\"'  ")},
        {"\n\n'abc", gbk("行 3: 语法错误 缺少 '\"'  ")},
        {"'ab \ncd'", gbk("行 1: 语法错误 字符串中有回车'  ")},
        {"\"ab\ncd\"", gbk("行 1: 语法错误 引用控制语句中有回车'  ")},
        {"'x \\q'", "warning in line 1: 'q': unrecognized character escape sequence\n"},
        {"'x \\", "warning in line 1: '': unrecognized character escape sequence\n"},
        {"A\n!B", gbk("行:2 ! 语法错误")},
        {"A ~ B", gbk("行:1 ~ 语法错误")},
        {"[1]", gbk("行:1 [ 语法错误")},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.source), c.message) << c.source;
}

TEST(FormulaLexerNames, BuiltinLookupUsesTheLaterIdAndIgnoresCase) {
    ZRFormulaLexer lexer("std indexc Close");
    ZRFormulaToken t = lexer.nextToken();
    EXPECT_EQ(t.functionId, 134);
    EXPECT_EQ(t.argumentCount, 2);
    t = lexer.nextToken();
    EXPECT_EQ(t.functionId, 190);
    t = lexer.nextToken();
    EXPECT_EQ(t.kind, kTokBuiltin);
    EXPECT_EQ(t.functionId, 24);
    EXPECT_TRUE(ZRFormulaLexer::isBuiltinName("phismooth"));
    EXPECT_FALSE(ZRFormulaLexer::isBuiltinName("DRAWTEXT"));
    // The whole name has to match: MA is a builtin, MA5 is not.
    EXPECT_FALSE(ZRFormulaLexer::isBuiltinName("MA5"));
}

}  // namespace
