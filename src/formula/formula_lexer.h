#pragma once
// The formula lexer: the character scanner (`scan`) splits a formula text into raw lexemes and
// counts lines; the token reader (`nextToken`) classifies them, joins the two-character operators and
// looks names up in the vocabulary of app/formula_keyword_tables.
//
// Texts are byte texts in the system code page (GBK): a lead byte 0x81..0xFE followed by a trail
// byte 0x40..0xFE (not 0x7F) is one character, so no trail byte is ever read as an operator. Names
// are upper-cased (ASCII letters only), so they are case-insensitive.
//
// A number keeps its full value: the token text is the shortest fixed-notation text that reads back
// to exactly that value (12345.67 stays "12345.67"; there is no exponent syntax). "&" and "&&" read
// as AND, "|" and "||" as OR; any other character outside the language is a syntax error naming it
// and its line. Errors are thrown as zrformula::ZRFormulaException.

#include <cstdint>
#include <string>
#include <string_view>

// Raw lexemes of ZRFormulaLexer::scan; any other value is that single character.
enum : int32_t {
    kRawEnd = -1,
    kRawInteger = -2,
    kRawFraction = -3,
    kRawIdentifier = -4,
    kRawLineEnd = 13,
    kRawDoubleQuoted = 34,
    kRawSingleQuoted = 39,
    kRawComment = 147,
};

// Token kinds; stored in expression nodes and read by the evaluator, so the numbers are fixed.
enum FormulaTokenKind : int32_t {
    kTokAnd = 0,
    kTokOr = 1,
    kTokColon = 2,
    kTokPlus = 3,
    kTokMinus = 4,
    kTokStar = 5,
    kTokSlash = 6,
    kTokPercent = 7,
    kTokLess = 8,
    kTokGreater = 9,
    kTokEqual = 10,
    kTokOpen = 11,
    kTokClose = 12,
    kTokComma = 13,
    kTokDot = 14,
    kTokSemicolon = 15,
    kTokAssign = 16,
    kTokNotEqual = 17,
    kTokLessEqual = 18,
    kTokGreaterEqual = 19,
    kTokLineEnd = 20,
    kTokEnd = 21,
    kTokIdentifier = 22,
    kTokBuiltin = 23,
    kTokDrawFunction = 24,
    kTokNumber = 25,
    kTokDoubleQuoted = 26,
    kTokSingleQuoted = 27,
    kTokComment = 29,
    kTokReading = 30,
};

struct ZRFormulaToken {
    std::string text;           // upper case for names
    int32_t kind = kTokIdentifier;
    int32_t argumentCount = 0;  // built-in and drawing-function names
    int32_t drawArgumentCount = -1;
    int32_t functionId = -1;    // built-in names
    // Byte range of the lexeme in the source (strings include their quotes).
    int32_t sourceBegin = 0;
    int32_t sourceEnd = 0;
};

class ZRFormulaLexer {
public:
    // `source` is NUL-terminated and must outlive the lexer.
    explicit ZRFormulaLexer(const char* source);

    int32_t scan();
    ZRFormulaToken& nextToken();
    uint32_t line() const { return line_; }
    // The next nextToken returns the current token again (one token of look-ahead).
    void pushBackToken() { tokenPushback_ = true; }

    const std::string& text() const { return text_; }
    double number() const { return number_; }

    // True when the first 32 bytes of `name` (any case) name a built-in function.
    static bool isBuiltinName(std::string_view name);

    // The shortest fixed-notation text that reads back to `value` exactly.
    static std::string numberText(double value);

    bool lineComments = true;
    bool blockComments = true;
    bool newlineTokens = true;

private:
    int32_t scanOnce();
    int32_t scanNumber(bool negative);
    int32_t scanIdentifier();
    int32_t scanDoubleQuoted();
    int32_t scanSingleQuoted();
    int32_t scanLineComment();
    int32_t scanBlockComment();
    int charAt(int32_t at) const { return static_cast<unsigned char>(source_[at]); }
    void appendCharacter();
    [[noreturn]] void fail(const char* utf8Message) const;

    const char* source_;
    int32_t position_ = 0;
    uint32_t line_ = 1;
    int32_t rawKind_ = 0;
    bool rawPushback_ = false;
    std::string text_;
    double number_ = 0.0;
    int32_t lexemeBegin_ = 0;
    ZRFormulaToken token_;
    bool tokenPushback_ = false;
};
