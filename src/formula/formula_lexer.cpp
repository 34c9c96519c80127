/*
 * Turns the bytes of a formula into classified tokens in two layers that share position_, line_
 * and text_. nextToken calls scan, which calls scanOnce, which hands numbers, names, quoted texts
 * and comments to a helper that advances position_ and fills text_ or number_. Each layer can hold
 * back one item: rawPushback_ repeats the last lexeme and tokenPushback_ the last token. Names are
 * resolved through a table built on first use. The source is not copied, and its terminating zero
 * byte marks the end of the input.
 */
#include "formula/formula_lexer.h"

#include "app/formula_keyword_tables.h"
#include "formula/formula_exception.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr std::size_t kNameKeyBytes = 32;

// The string hash h = h * 33 + byte from 5381, over the (at most 32) key bytes.
struct NameHash {
    std::size_t operator()(std::string_view key) const noexcept {
        std::size_t h = 5381;
        for (unsigned char c : key) h = h * 33 + c;
        return h;
    }
};

struct NameEntry {
    int32_t kind;       // kTokBuiltin or kTokDrawFunction
    int32_t id;         // function id; -1 for drawing functions
    int32_t arguments;
};

// The vocabulary keyed by the upper-case name cut to 32 bytes; built once per process from the app's
// tables. A repeated built-in name keeps its later id; a drawing name hides a built-in of that name.
const std::unordered_map<std::string_view, NameEntry, NameHash>& nameTable() {
    // Keys are views of the names in the app's tables, so those names must stay in place as long
    // as this table is used. A lookup may pass a view of a temporary string, since find stores
    // nothing.
    static const std::unordered_map<std::string_view, NameEntry, NameHash> table = [] {
        std::unordered_map<std::string_view, NameEntry, NameHash> t;
        t.reserve(kFormulaFunctionCount + kFormulaDrawFunctionCount + 8);
        for (const FormulaFunction& f : FORMULA_FUNCTIONS)
            t[std::string_view(f.name).substr(0, kNameKeyBytes)] = {kTokBuiltin, f.id, f.arity};
        for (const FormulaDrawFunction& d : FORMULA_DRAW_FUNCTIONS)
            t[std::string_view(d.name).substr(0, kNameKeyBytes)] = {kTokDrawFunction, -1, d.arguments};
        return t;
    }();
    return table;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isWordByte(int c) { return isLetter(c) || isDigit(c) || c == '_' || c >= 0x80; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// The single characters of the language with their token kinds (the operator words' positions).
int32_t characterKind(int c) {
    switch (c) {
    case ':': return kTokColon;
    case '+': return kTokPlus;
    case '-': return kTokMinus;
    case '*': return kTokStar;
    case '/': return kTokSlash;
    case '%': return kTokPercent;
    case '<': return kTokLess;
    case '>': return kTokGreater;
    case '=': return kTokEqual;
    case '(': return kTokOpen;
    case ')': return kTokClose;
    case ',': return kTokComma;
    case '.': return kTokDot;
    case ';': return kTokSemicolon;
    default: return -1;
    }
}

}  // namespace

// A null source reads as an empty formula. The token starts as an identifier because nextToken
// treats a token of kind kTokEnd as final.
ZRFormulaLexer::ZRFormulaLexer(const char* source) : source_(source ? source : "") {
    token_.text.clear();
    token_.kind = kTokIdentifier;
}

// False for a drawing function, even when a built-in has the same name, because the drawing entry
// replaced it in the table.
bool ZRFormulaLexer::isBuiltinName(std::string_view name) {
    const std::string key = upperCopy(name.substr(0, kNameKeyBytes));
    auto it = nameTable().find(key);
    return it != nameTable().end() && it->second.kind == kTokBuiltin;
}

std::string ZRFormulaLexer::numberText(double value) {
    // The longest fixed text of a finite double stays under 330 characters, reached by values near
    // 1e-308, so 400 bytes are enough.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

void ZRFormulaLexer::fail(const char* utf8Message) const {
    throw zrformula::ZRFormulaException(zrformula::gbk("行 ") + std::to_string(line_) + zrformula::gbk(utf8Message));
}

int32_t ZRFormulaLexer::scan() {
    // text_, number_, lexemeBegin_ and position_ still describe the held lexeme, so nothing has to
    // be read again.
    if (rawPushback_) {
        rawPushback_ = false;
        return rawKind_;
    }
    rawKind_ = scanOnce();
    return rawKind_;
}

// Takes a whole GBK pair, so a trail byte such as 0x5C or 0x7C is not mistaken for a backslash or
// a bar. The terminator is below 0x40, so a lead byte at the very end is taken alone and position_
// does not pass the end.
void ZRFormulaLexer::appendCharacter() {
    const int c = charAt(position_);
    if (c >= 0x81 && c <= 0xFE) {
        const int trail = charAt(position_ + 1);
        if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
            text_.append(source_ + position_, 2);
            position_ += 2;
            return;
        }
    }
    text_.push_back(static_cast<char>(c));
    ++position_;
}

int32_t ZRFormulaLexer::scanOnce() {
    text_.clear();
    for (;;) {
        lexemeBegin_ = position_;
        const int c = charAt(position_);
        switch (c) {
        case 0:
            return kRawEnd;
        case ' ':
        case '\t':
        case 12:
            ++position_;
            continue;
        case '\n':
            ++line_;
            ++position_;
            if (newlineTokens) return kRawLineEnd;
            continue;
        case '\r':
            ++line_;
            ++position_;
            // Swallowing the '\n' makes a CR LF pair one line end, counted once.
            if (charAt(position_) == '\n') ++position_;
            if (newlineTokens) return kRawLineEnd;
            continue;
        case '-': {
            const int next = charAt(position_ + 1);
            if (next == '.' && isDigit(charAt(position_ + 2))) {
                ++position_;
                return scanNumber(true);
            }
            if (isDigit(next)) {
                // rawKind_ is still the lexeme before this one. After one of these characters the
                // minus belongs to the number, so A*-3 gives A, * and -3. In A-3 the lexeme before
                // is a name, so the minus stays an operator, as it does at the start of the text
                // or after an opening parenthesis.
                switch (rawKind_) {
                case '+': case '*': case '-': case '/': case ':': case '=':
                    ++position_;
                    return scanNumber(true);
                default:
                    break;
                }
            }
            ++position_;
            return '-';
        }
        case '\'':
            return scanSingleQuoted();
        case '"':
            return scanDoubleQuoted();
        case '/':
            if (blockComments && charAt(position_ + 1) == '*') return scanBlockComment();
            if (lineComments && charAt(position_ + 1) == '/') return scanLineComment();
            ++position_;
            return '/';
        default:
            break;
        }
        if (isDigit(c) || (c == '.' && isDigit(charAt(position_ + 1)))) return scanNumber(false);
        if (isLetter(c) || c == '_' || c >= 0x80) return scanIdentifier();
        // What is left is a byte below 0x80, returned as itself. The named lexemes are negative or
        // use values that cannot reach this point, so the two do not mix.
        ++position_;
        return c;
    }
}

// Entered with position_ on the first digit or the point, the sign already consumed. A second
// point ends the number, so 1.2.3 reads as 1.2 and then .3.
int32_t ZRFormulaLexer::scanNumber(bool negative) {
    const int32_t start = position_;
    bool dot = false;
    int fraction = 0;
    for (;;) {
        const int c = charAt(position_);
        if (isDigit(c)) {
            if (dot) ++fraction;
            ++position_;
        } else if (c == '.' && !dot) {
            dot = true;
            ++position_;
        } else {
            break;
        }
    }
    if (dot && fraction == 0) --position_;  // "5." is the number 5 followed by the token "."
    double value = 0.0;
    std::from_chars(source_ + start, source_ + position_, value, std::chars_format::fixed);
    number_ = negative ? -value : value;
    return fraction > 0 ? kRawFraction : kRawInteger;
}

int32_t ZRFormulaLexer::scanIdentifier() {
    text_.clear();
    for (;;) {
        const int c = charAt(position_);
        if (c >= 0x80) {
            appendCharacter();
        } else if (isLetter(c) || isDigit(c) || c == '_') {
            text_.push_back(static_cast<char>(c));
            ++position_;
        } else {
            return kRawIdentifier;
        }
    }
}

// text_ receives the content without the quotes. There are no escapes: a backslash is an ordinary
// character, and the next quote ends the text. A line end or the end of the source is an error.
int32_t ZRFormulaLexer::scanDoubleQuoted() {
    ++position_;
    text_.clear();
    for (;;) {
        const int c = charAt(position_);
        if (c == 0) fail(": 语法错误 缺少 '\"'  ");
        if (c == '\n' || c == '\r') fail(": 语法错误 引用控制语句中有回车'  ");
        if (c == '"') {
            ++position_;
            return kRawDoubleQuoted;
        }
        if (c >= 0x80) {
            appendCharacter();
        } else {
            text_.push_back(static_cast<char>(c));
            ++position_;
        }
    }
}

// Works in two states. Inside a word, bytes are appended up to the first one that is not a word
// byte, '-' or '@'; outside, a new word clears text_ first. So 'MA5' yields MA5, and 'a b' yields
// b.
int32_t ZRFormulaLexer::scanSingleQuoted() {
    ++position_;
    text_.clear();
    bool inWord = false;
    for (;;) {
        const int c = charAt(position_);
        if (c == 0) fail(": 语法错误 缺少 '\"'  ");
        const bool wordChar = isWordByte(c) || c == '-' || c == '@';
        if (inWord) {
            if (wordChar) {
                if (c >= 0x80) appendCharacter();
                else text_.push_back(static_cast<char>(c)), ++position_;
                continue;
            }
            ++position_;
            if (c == '\'') return kRawSingleQuoted;
            inWord = false;  // the character is skipped
            continue;
        }
        if (c == '\'') {
            ++position_;
            return kRawSingleQuoted;
        }
        if (c == '\n' || c == '\r') fail(": 语法错误 字符串中有回车'  ");
        // Reached outside a word only. The listed letter escapes are consumed and add nothing to
        // the text.
        if (c == '\\') {
            ++position_;
            const int e = charAt(position_);
            if (e != 0 && std::string_view("abfnrtv").find(static_cast<char>(e)) != std::string_view::npos) {
                ++position_;
                continue;
            }
            if (e >= '0' && e <= '7') {
                // Up to three octal digits give one byte: \101 is 1*64 + 0*8 + 1 = 65, the letter
                // A. The mask keeps the low eight bits, so \777 (511) gives 0xFF.
                int value = 0;
                for (int digits = 0; digits < 3 && charAt(position_) >= '0' && charAt(position_) <= '7'; ++digits)
                    value = value * 8 + (charAt(position_++) - '0');
                text_.push_back(static_cast<char>(value & 0xFF));
                continue;
            }
            std::string message = "warning in line " + std::to_string(line_) + ": '";
            if (e != 0) message.push_back(static_cast<char>(e));
            message += "': unrecognized character escape sequence\n";
            throw zrformula::ZRFormulaException(message);
        }
        if (wordChar) {
            text_.clear();
            inWord = true;
            continue;  // appended by the in-word branch
        }
        ++position_;
    }
}

int32_t ZRFormulaLexer::scanLineComment() {
    text_ = "//";
    position_ += 2;
    for (;;) {
        const int c = charAt(position_);
        if (c == 0) return kRawComment;
        text_.push_back(static_cast<char>(c));
        if (c == '\n' || c == '\r') return kRawComment;  // the line end is still read as a token
        ++position_;
    }
}

// A comment still open at the end of the source is reported as the end of the text, not as an
// error. Just '\n' is counted, so a CR LF pair adds one line.
int32_t ZRFormulaLexer::scanBlockComment() {
    text_ = "/*";
    position_ += 2;
    int previous = '*';
    for (;;) {
        const int c = charAt(position_);
        if (c == 0) return kRawEnd;
        text_.push_back(static_cast<char>(c));
        ++position_;
        if (c == '\n') ++line_;
        if (c == '/' && previous == '*') return kRawComment;
        previous = c;
    }
}

// Returns a reference to the one token_ member, which the next call that reads on overwrites, so
// copy what must be kept. Once the end is reached, later calls return the end token again.
ZRFormulaToken& ZRFormulaLexer::nextToken() {
    if (tokenPushback_) {
        tokenPushback_ = false;
        return token_;
    }
    if (token_.kind == kTokEnd) return token_;
    const int32_t raw = scan();
    ZRFormulaToken& t = token_;
    t.kind = kTokReading;
    t.argumentCount = 0;
    t.drawArgumentCount = -1;
    t.functionId = -1;
    t.sourceBegin = lexemeBegin_;
    t.sourceEnd = position_;
    switch (raw) {
    case kRawEnd:
        t.kind = kTokEnd;
        t.text = "EOF";
        return t;
    case kRawIdentifier: {
        t.text.assign(text_);
        for (char& c : t.text) c = upper(c);
        // The table is searched before AND and OR are tested, so an entry of either name would
        // win. Only the key is cut: t.text keeps the full name.
        auto it = nameTable().find(std::string_view(t.text).substr(0, kNameKeyBytes));
        if (it != nameTable().end()) {
            t.kind = it->second.kind;
            t.argumentCount = it->second.arguments;
            if (t.kind == kTokDrawFunction) t.drawArgumentCount = it->second.arguments;
            else t.functionId = it->second.id;
        } else if (t.text == "AND") {
            t.kind = kTokAnd;
        } else if (t.text == "OR") {
            t.kind = kTokOr;
        } else {
            t.kind = kTokIdentifier;
        }
        return t;
    }
    case kRawInteger:
    case kRawFraction:
        t.kind = kTokNumber;
        // The text is rebuilt from the value, so 1.50 becomes 1.5 and a minus sign taken into the
        // number is part of it.
        t.text = numberText(number_);
        return t;
    case kRawDoubleQuoted:
        t.kind = kTokDoubleQuoted;
        t.text = text_;
        return t;
    case kRawSingleQuoted:
        t.kind = kTokSingleQuoted;
        t.text = text_;
        return t;
    case kRawLineEnd:
        t.kind = kTokLineEnd;
        t.text.clear();
        return t;
    case kRawComment:
        t.kind = kTokComment;
        t.text = text_;
        return t;
    default:
        break;
    }
    // A single character, possibly the first of a two-character operator.
    t.text.assign(1, static_cast<char>(raw));
    // Reads one lexeme ahead. scan skips blanks, so ': =' joins just as ':=' does. A lexeme that
    // does not match is held back and starts the next token.
    auto joinWith = [&](int second, int32_t joinedKind) {
        if (scan() == second) {
            t.text.push_back(static_cast<char>(second));
            t.kind = joinedKind;
            t.sourceEnd = position_;
            return true;
        }
        rawPushback_ = true;
        return false;
    };
    switch (raw) {
    case '&':
        // A single '&' already means AND, so the kind is set first and a second '&' merely extends
        // the text and the source range.
        t.kind = kTokAnd;
        joinWith('&', kTokAnd);
        return t;
    case '|':
        t.kind = kTokOr;
        joinWith('|', kTokOr);
        return t;
    case ':':
        t.kind = kTokColon;
        joinWith('=', kTokAssign);
        return t;
    case '<':
        t.kind = kTokLess;
        if (scan() == '>') {
            t.text = "<>";
            t.kind = kTokNotEqual;
            t.sourceEnd = position_;
        } else if (rawKind_ == '=') {
            t.text = "<=";
            t.kind = kTokLessEqual;
            t.sourceEnd = position_;
        } else {
            rawPushback_ = true;
        }
        return t;
    case '>':
        t.kind = kTokGreater;
        joinWith('=', kTokGreaterEqual);
        return t;
    default:
        break;
    }
    const int32_t kind = characterKind(raw);
    // A character without a kind is shown as it is when printable and in hex otherwise, so byte 1
    // appears as \x01.
    if (kind < 0) {
        char shown[8];
        if (raw >= 32 && raw < 127) std::snprintf(shown, sizeof shown, "%c", raw);
        else std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned>(raw) & 0xFFu);
        throw zrformula::ZRFormulaException(zrformula::gbk("行:") + std::to_string(line_) + " " + shown +
                                            zrformula::gbk(" 语法错误"));
    }
    t.kind = kind;
    return t;
}
