/*
 * Reads a formula by recursive descent. parseProgram takes one token at a time and hands it to
 * parseStatement, whose expressions go down a ladder of methods from parseOr to parsePrimary, one
 * per precedence level, and come back as owned subtrees. Tokens pass through the pushed_ stack by
 * way of peek, take and pushBack, so the order of pushing back matters. The symbol table is filled
 * during the same pass, which is why a name has to be declared before an expression can use it.
 * Errors leave through fail as exceptions, and the half-built nodes are freed by their unique_ptr
 * owners.
 */
#include "formula/formula_parser.h"

#include "app/formula_keyword_tables.h"
#include "formula/builtins/builtin_catalogue.h"
#include "formula/formula_exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

using zrformula::gbk;

namespace {

std::string lineText(uint32_t line) { return std::to_string(line); }

// The operators that parseComparison accepts between two sums. They share one precedence level,
// equality included.
bool isComparison(int32_t kind) {
    switch (kind) {
    case kTokLess: case kTokGreater: case kTokEqual: case kTokNotEqual: case kTokLessEqual: case kTokGreaterEqual:
        return true;
    default:
        return false;
    }
}

// Guards the strtoul calls below, which would otherwise skip leading blanks and accept a sign.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// COLOR followed by a colour name or by BBGGRR in hexadecimal: the value 0xRRGGBB; white when the
// rest is not a hexadecimal number in range.
long colourValue(const std::string& rest) {
    // Names are tried first, because a name whose first letter is A to F would otherwise be read
    // as a hexadecimal number.
    if (auto named = findFormulaColor(rest)) return *named;
    if (rest.empty() || !isHexDigit(rest[0])) return 0xFFFFFF;
    // strtoul sets errno on overflow but does not reset it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const unsigned long v = std::strtoul(rest.c_str(), nullptr, 16);
    if (errno == ERANGE) return 0xFFFFFF;
    // The text has blue in its high byte and the result has red there, so the outer bytes change
    // places: FF0000 gives rr = 0, gg = 0, bb = 0xFF and returns 0x0000FF. Bits above the low 24
    // are dropped.
    const unsigned long rr = v & 0xFF, gg = (v >> 8) & 0xFF, bb = (v >> 16) & 0xFF;
    return static_cast<long>((rr << 16) | (gg << 8) | bb);
}

// LINETHICK and FONTSIZE: the rest as an unsigned hexadecimal number, 1 when it is not one or above 9.
double thicknessValue(const std::string& rest) {
    if (rest.empty() || !isHexDigit(rest[0])) return 1.0;
    errno = 0;
    const unsigned long v = std::strtoul(rest.c_str(), nullptr, 16);
    // The digits are hexadecimal, so 10 means 16 and A means 10, and both fall back to 1. A 0 is
    // in range and stays 0.
    if (errno == ERANGE || v > 9) return 1.0;
    return static_cast<double>(v);
}

// Words matched whole. parseStyles tests them before the COLOR prefix; otherwise COLORAREA would
// be taken for COLOR followed by the hexadecimal digit A, and COLORSTICK for an unreadable colour,
// which is white.
constexpr const char* kPlainStyles[] = {"DRAWABOVE", "NOFRAME",   "STICK",    "COLORSTICK", "VOLSTICK",
                                        "LINESTICK", "CIRCLEDOT", "POINTDOT", "DOTLINE",    "NODRAW",
                                        "AREA",      "COLORAREA", "LINEDASH"};

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// The text is copied, so the caller's buffer need not outlive the parser. A null pointer counts as
// an empty formula.
ZRFormulaParser::ZRFormulaParser(const char* text) : source_(text ? text : "") {}

ZRFormulaParser::~ZRFormulaParser() = default;

// The new generation number invalidates symbol pointers that nodes have kept from earlier runs,
// and dropping the plan does the same for those held in it. The index holds raw pointers into
// symbols_, so the two have to be emptied together.
void ZRFormulaParser::clearSymbols() {
    ++symbolGeneration_;
    planned = false;
    symbolIndex_.clear();
    symbols_.clear();
}

// The source text stays, so parseProgram can be called again afterwards. Node and symbol pointers
// obtained earlier dangle from here on.
void ZRFormulaParser::clear() {
    lexer_.reset();
    pushed_.clear();
    program_.reset();
    clearSymbols();
}

ZRFormulaSymbol* ZRFormulaParser::find(std::string_view name) const {
    auto it = symbolIndex_.find(std::string(name));
    return it == symbolIndex_.end() ? nullptr : it->second;
}

void ZRFormulaParser::fail(const std::string& message) const { throw zrformula::ZRFormulaException(message); }

// Before the first parse there is no lexer, yet declare can already be called and may need a line
// for its message. During a parse this is the lexer's position, which a look-ahead token may
// already have moved on.
uint32_t ZRFormulaParser::line() const { return lexer_ ? lexer_->line() : 1; }

// The first declaration wins: a later one with another kind or source text changes nothing. A name
// first set as a variable therefore stays kSymVariable even if an output statement uses it
// afterwards.
ZRFormulaSymbol* ZRFormulaParser::declare(const std::string& name, int32_t kind, const std::string& sourceText) {
    if (ZRFormulaSymbol* existing = find(name)) return existing;
    if (name.size() > kFormulaNameMax)
        fail(gbk("行:") + lineText(line()) + gbk(" 标识符长度不能大于64  ") + name + " ");
    auto symbol = std::make_unique<ZRFormulaSymbol>();
    symbol->name = name;
    symbol->sourceText = sourceText;
    symbol->kind = kind;
    ZRFormulaSymbol* raw = symbol.get();
    // Each symbol has its own heap block, so the raw pointers in the index and those handed out
    // stay good when the vector grows.
    symbols_.push_back(std::move(symbol));
    symbolIndex_.emplace(name, raw);
    return raw;
}

// The back of pushed_ is the next token; the lexer is asked only when the stack is empty. The
// reference returned is good until the next take or pushBack.
const ZRFormulaToken& ZRFormulaParser::peek() {
    if (pushed_.empty()) {
        for (;;) {
            ZRFormulaToken& t = lexer_->nextToken();
            if (t.kind != kTokLineEnd && t.kind != kTokComment) {
                // The lexer refills every field of its record on the next read: take it over.
                pushed_.emplace_back();
                std::swap(pushed_.back(), t);
                break;
            }
        }
    }
    return pushed_.back();
}

// Going through peek first means that line ends and comments are skipped here too.
ZRFormulaToken ZRFormulaParser::take() {
    peek();
    ZRFormulaToken t = std::move(pushed_.back());
    pushed_.pop_back();
    return t;
}

std::unique_ptr<ZRFormulaNode> ZRFormulaParser::makeNode(int32_t category, int32_t kind, int32_t tokenKind,
                                                         std::string text) const {
    std::unique_ptr<ZRFormulaNode> node(new ZRFormulaNode);  // default-initialised: no zeroing pass
    node->category = category;
    node->kind = kind;
    node->tokenKind = tokenKind;
    node->text = std::move(text);
    node->line = line();
    return node;
}

// Parentheses, calls and drawings share this counter. Level 200 passes and level 201 throws. Each
// caller lowers it again after its closing parenthesis; a throw skips that, and parseProgram
// starts over from 0.
void ZRFormulaParser::enterNesting() {
    if (++nesting_ > kFormulaNestingMax) fail(gbk("行:") + lineText(line()) + gbk(" 嵌套超过200层"));
}

// Symbols are left as they are, so parameters declared beforehand resolve as identifiers. Before
// parsing the same text again, call clearSymbols: otherwise a drawing finds its own earlier name
// taken and becomes DRAWTEXT-3-2 instead of DRAWTEXT-3. If a statement throws, program_ keeps the
// statements before it.
ZRFormulaNode* ZRFormulaParser::parseProgram() {
    lexer_ = std::make_unique<ZRFormulaLexer>(source_.c_str());
    pushed_.clear();
    program_.reset();
    planned = false;
    nesting_ = 0;
    ZRFormulaNode* tail = nullptr;
    for (;;) {
        ZRFormulaToken first = take();
        if (first.kind == kTokEnd) break;
        std::unique_ptr<ZRFormulaNode> statement = parseStatement(first);
        // A lone semicolon yields no node, so empty statements leave no gap in the chain.
        if (!statement) continue;
        ZRFormulaNode* raw = statement.get();
        if (tail) tail->next = std::move(statement);
        else program_ = std::move(statement);
        tail = raw;
    }
    return program_.get();
}

// The first token decides the form, and for an identifier the second one does. A statement cannot
// begin with a minus or a double-quoted string; both end in the default error.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseStatement(const ZRFormulaToken& first) {
    switch (first.kind) {
    case kTokSemicolon:
        return nullptr;
    case kTokDrawFunction:
        return parseDrawing(first);
    case kTokOpen:
    case kTokBuiltin:
    case kTokNumber:
    case kTokSingleQuoted: {
        // The token is part of the expression, so it goes back for parseOr to read. The statement
        // is then the expression's own root node, with category kNodeExpression and the style
        // chain hung on it.
        pushBack(first);
        auto expression = parseOr();
        expression->style = parseStyles();
        expectSemicolon(false);
        return expression;
    }
    case kTokIdentifier:
        break;
    default:
        fail(gbk("行:") + lineText(line()) + " " + first.text + gbk(" 未定义标识符"));
    }

    const ZRFormulaToken saved = first;
    const ZRFormulaToken after = take();
    if (after.kind == kTokColon || after.kind == kTokAssign) {
        const bool output = after.kind == kTokColon;
        // Declared before the right side is parsed, so the right side may name the variable
        // itself, as in A:=A+1. A name that first appears further down the text is still an error.
        declare(saved.text, output ? kSymOutput : kSymVariable, saved.text);
        auto statement = makeNode(kNodeStatement, output ? kStmtOutput : kStmtAssign, kStatementTokenKind, after.text);
        auto variable = makeNode(kNodeExpression, kExprVariable, kTokIdentifier, saved.text);
        variable->parent = statement.get();
        statement->children[0] = std::move(variable);
        statement->children[1] = parseOr();
        statement->children[1]->parent = statement.get();
        statement->style = parseStyles();
        expectSemicolon(false);
        return statement;
    }
    // Known functions arrive as tokens of their own kinds, so an identifier before a parenthesis
    // is an unknown function.
    if (after.kind == kTokOpen) fail(gbk("行: ") + lineText(line()) + gbk(" 未定义标识符: ") + saved.text);
    // pushed_ is a stack: the later token goes in first, so that the identifier is read again
    // before it.
    pushBack(after);
    pushBack(saved);
    auto expression = parseOr();
    expression->style = parseStyles();
    expectSemicolon(false);
    return expression;
}

std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseDrawing(ZRFormulaToken first) {
    const std::string function = first.text;
    // The line is taken before any argument is read, so a drawing spread over several lines is
    // named after the line of its function word.
    const std::string lineName = function + "-" + lineText(line());
    // A further drawing of the same function on the same line is DRAWTEXT-3-2, DRAWTEXT-3-3, ...
    int32_t ordinal = 1;
    while (isDeclared(drawingOutputName(lineName, ordinal))) ++ordinal;
    const std::string outputName = drawingOutputName(lineName, ordinal);
    // Declaring before the arguments are parsed reserves the name, so the next drawing of this
    // function on this line moves on to the next ordinal. The 64-byte limit on names covers the
    // composed name as well.
    declare(outputName, kSymDrawing, outputName);
    auto statement = makeNode(kNodeStatement, kStmtDraw, kStatementTokenKind, function);
    statement->drawOrdinal = ordinal;
    take();  // the opening parenthesis, taken as written
    enterNesting();
    ZRFormulaToken t = take();
    if (t.kind != kTokClose) {
        pushBack(t);
        for (;;) {
            auto argument = parseOr();
            argument->parent = statement.get();
            // Each argument is put in front of the earlier ones, which leaves the last one in
            // children[0] and the first at the end of the chain.
            argument->next = std::move(statement->children[0]);
            statement->children[0] = std::move(argument);
            t = take();
            if (t.kind != kTokComma) break;
        }
        if (t.kind != kTokClose) fail(gbk("行:") + lineText(line()) + gbk("括号不配对"));
    }
    --nesting_;
    statement->style = parseStyles();
    expectSemicolon(true);
    return statement;
}

// The last statement needs its semicolon too, since the end of the text is not accepted in its
// place. The flag only chooses the wording of the message.
void ZRFormulaParser::expectSemicolon(bool drawing) {
    const ZRFormulaToken t = take();
    if (t.kind == kTokSemicolon) return;
    fail(gbk("行:") + lineText(line()) + gbk(drawing ? "没找到 ;" : "  没找到 ;"));
}

// Reads pairs of a comma and a word, and returns null when no comma follows. The token that ends
// the list is only peeked at, so expectSemicolon still finds it.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseStyles() {
    std::unique_ptr<ZRFormulaNode> head;
    ZRFormulaNode* tail = nullptr;
    for (;;) {
        if (peek().kind != kTokComma) return head;
        take();
        const ZRFormulaToken word = take();
        std::string text = word.text;
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        std::unique_ptr<ZRFormulaNode> node;
        bool plain = false;
        for (const char* p : kPlainStyles) plain = plain || text == p;
        if (plain) {
            node = makeNode(kNodeExpression, kExprCall, kTokDrawFunction, text);
        } else if (startsWith(text, "COLOR")) {
            node = makeNode(kNodeExpression, kExprCall, kTokDrawFunction, "COLOR");
            // The colour is stored as decimal text in a constant child: COLORFF0000 becomes a
            // COLOR node whose child reads 255.
            node->children[0] = makeNode(kNodeExpression, kExprConstant, kTokNumber,
                                         std::to_string(colourValue(text.substr(5))));
        } else if (startsWith(text, "LINETHICK") || startsWith(text, "FONTSIZE")) {
            // The node keeps the bare key and the number moves into a constant child, so
            // LINETHICK3 becomes LINETHICK with the child 3.000000.
            const std::string key = startsWith(text, "LINETHICK") ? "LINETHICK" : "FONTSIZE";
            char value[64];
            std::snprintf(value, sizeof value, "%f", thicknessValue(text.substr(key.size())));
            node = makeNode(kNodeExpression, kExprCall, kTokDrawFunction, key);
            node->children[0] = makeNode(kNodeExpression, kExprConstant, kTokNumber, value);
        }
        if (!node) continue;  // an unknown word adds nothing
        if (node->children[0]) node->children[0]->parent = node.get();
        ZRFormulaNode* raw = node.get();
        if (tail) tail->style = std::move(node);
        else head = std::move(node);
        tail = raw;
    }
}

// The loosest level. Operands come from the next tighter level, so A OR B AND C becomes OR(A,
// AND(B, C)). Each pass of the loop makes the tree so far the left operand of a new node, which
// groups equal operators from the left.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseOr() {
    auto left = parseAnd();
    for (;;) {
        const ZRFormulaToken& next = peek();
        if (next.kind != kTokOr) return left;
        ZRFormulaToken t = take();
        auto node = makeNode(kNodeExpression, kExprBinary, kTokOr, std::move(t.text));
        node->children[0] = std::move(left);
        node->children[1] = parseAnd();
        node->children[0]->parent = node.get();
        node->children[1]->parent = node.get();
        left = std::move(node);
    }
}

std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseAnd() {
    auto left = parseComparison();
    for (;;) {
        const ZRFormulaToken& next = peek();
        if (next.kind != kTokAnd) return left;
        ZRFormulaToken t = take();
        auto node = makeNode(kNodeExpression, kExprBinary, kTokAnd, std::move(t.text));
        node->children[0] = std::move(left);
        node->children[1] = parseComparison();
        node->children[0]->parent = node.get();
        node->children[1]->parent = node.get();
        left = std::move(node);
    }
}

// There is no loop here, so comparisons do not chain: in A<B<C the second operator is left unread
// and the caller reports an error. A<B AND B<C is accepted.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseComparison() {
    auto left = parseSum();
    if (!isComparison(peek().kind)) return left;
    ZRFormulaToken t = take();
    auto node = makeNode(kNodeExpression, kExprBinary, t.kind, std::move(t.text));
    node->children[0] = std::move(left);
    node->children[1] = parseSum();
    node->children[0]->parent = node.get();
    node->children[1]->parent = node.get();
    return node;
}

// Grouping from the left matters for minus: 10-3-2 is (10-3)-2 = 5, not 10-(3-2) = 9.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseSum() {
    auto left = parseProduct();
    for (;;) {
        const ZRFormulaToken& next = peek();
        if (next.kind != kTokPlus && next.kind != kTokMinus) return left;
        ZRFormulaToken t = take();
        auto node = makeNode(kNodeExpression, kExprBinary, t.kind, std::move(t.text));
        node->children[0] = std::move(left);
        node->children[1] = parseProduct();
        node->children[0]->parent = node.get();
        node->children[1]->parent = node.get();
        left = std::move(node);
    }
}

// The tightest binary level, also grouped from the left: 8/4/2 is (8/4)/2 = 1.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseProduct() {
    auto left = parsePrimary();
    for (;;) {
        const ZRFormulaToken& next = peek();
        if (next.kind != kTokStar && next.kind != kTokSlash && next.kind != kTokPercent) return left;
        ZRFormulaToken t = take();
        auto node = makeNode(kNodeExpression, kExprBinary, t.kind, std::move(t.text));
        node->children[0] = std::move(left);
        node->children[1] = parsePrimary();
        node->children[0]->parent = node.get();
        node->children[1]->parent = node.get();
        left = std::move(node);
    }
}

std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parsePrimary() {
    ZRFormulaToken t = take();
    switch (t.kind) {
    case kTokMinus: {
        const ZRFormulaToken number = take();
        if (number.kind != kTokNumber) fail(gbk("行:") + lineText(line()) + gbk(" -后需要跟着数字"));
        // The sign is folded into the constant's text, so no negation node exists: 3 becomes -3,
        // and a number that already carries a minus loses it. A minus before anything but a number
        // is an error; such a value has to be written as a subtraction, as in 0-(A+B).
        std::string text = number.text[0] == '-' ? number.text.substr(1) : "-" + number.text;
        return makeNode(kNodeExpression, kExprConstant, kTokNumber, std::move(text));
    }
    case kTokOpen: {
        enterNesting();
        auto inner = parseOr();
        if (take().kind != kTokClose) fail(gbk("行:") + lineText(line()) + gbk(" 括号不配对"));
        --nesting_;
        // Parentheses get no node of their own; they show only in the shape of the tree.
        return inner;
    }
    case kTokIdentifier: {
        // Parameters, outputs and variables declared so far all pass this test, whatever their
        // kind.
        if (!isDeclared(t.text)) fail(gbk("行:") + lineText(line()) + " " + t.text + gbk(" 未定义标识符"));
        if (peek().kind == kTokOpen) fail(gbk("行:") + lineText(line()) + " " + t.text + gbk(" 未定义标识符"));
        return makeNode(kNodeExpression, kExprVariable, kTokIdentifier, std::move(t.text));
    }
    case kTokBuiltin:
        return parseCall(t);
    case kTokNumber:
    case kTokSingleQuoted:
        // A single-quoted token becomes a constant just as a number does; the token kind kept in
        // the node tells them apart.
        return makeNode(kNodeExpression, kExprConstant, t.kind, std::move(t.text));
    case kTokDoubleQuoted:
        return makeNode(kNodeExpression, kExprString, kTokDoubleQuoted, std::move(t.text));
    default:
        fail(gbk("行:") + lineText(line()) + " " + t.text + gbk(" 语法错误"));
    }
}

// The parentheses may be left out, so a function without arguments can be written C or C(), and
// both give a count of 0. Arguments are chained last first: for REF(C,1), children[0] is the 1 and
// its next is C.
std::unique_ptr<ZRFormulaNode> ZRFormulaParser::parseCall(const ZRFormulaToken& name) {
    auto call = makeNode(kNodeExpression, kExprCall, kTokBuiltin, name.text);
    call->functionId = name.functionId;
    int32_t given = 0;
    if (peek().kind == kTokOpen) {
        take();
        enterNesting();
        ZRFormulaToken t;
        if (peek().kind == kTokClose) {
            t = take();
        } else {
            for (;;) {
                auto argument = parseOr();
                argument->parent = call.get();
                argument->next = std::move(call->children[0]);
                call->children[0] = std::move(argument);
                ++given;
                t = take();
                if (t.kind != kTokComma) break;
            }
            if (t.kind != kTokClose) fail(gbk("行：") + lineText(line()) + gbk(" 括号不配对"));
        }
        --nesting_;
    }
    if (given != name.argumentCount)
        fail(gbk("行：") + lineText(line()) + "  " + name.text + gbk(" 参数数目不对"));
    // Reached only with the right number of arguments, so a wrong count is reported ahead of a
    // function that is not accepted.
    if (!zrformula::builtinEntry(name.functionId).accepted)
        fail(gbk("行:") + lineText(line()) + " " + name.text + gbk(" 函数未实现"));
    return call;
}

// Works on tokens alone, so a text that lexes but would not parse is formatted too. It uses a
// lexer of its own and leaves a parse's lexer and look-ahead untouched. Line ends are dropped and
// a break follows each semicolon, while comments take the default case and are written as their
// text.
std::string ZRFormulaParser::formatSource() const {
    std::string out;
    out.reserve(source_.size() + source_.size() / 4);
    try {
        ZRFormulaLexer lexer(source_.c_str());
        for (;;) {
            const ZRFormulaToken& t = lexer.nextToken();
            switch (t.kind) {
            case kTokEnd:
                return out;
            case kTokAnd:
            case kTokOr:
            case kTokColon:
            case kTokAssign:
                out += ' ';
                out += t.text;
                out += ' ';
                break;
            case kTokComma:
                out += ", ";
                break;
            case kTokSemicolon:
                out += ";\r\n";
                break;
            case kTokDoubleQuoted:
            case kTokSingleQuoted:
                // Strings as written, quotes and all: storing never changes what a string holds.
                out.append(source_, static_cast<std::size_t>(t.sourceBegin),
                           static_cast<std::size_t>(t.sourceEnd - t.sourceBegin));
                break;
            case kTokLineEnd:
                break;
            default:
                out += t.text;
                break;
            }
        }
    } catch (const zrformula::ZRFormulaException& e) {
        return e.what();
    }
}

// Looks only at the symbol table, so the formula has to be parsed first. The kind counts as well
// as the name: a signal first declared by an assignment does not pass.
std::string ZRFormulaParser::checkTradingSignals() const {
    static const char* const kSignals[] = {"ENTERLONG", "EXITLONG", "ENTERSHORT", "EXITSHORT"};
    bool all = !symbols_.empty();
    for (const char* name : kSignals) {
        const ZRFormulaSymbol* s = find(name);
        all = all && s && s->kind == kSymOutput;
    }
    if (all) return {};
    return gbk("缺少四个输出之一: ENTERLONG, EXITLONG, ENTERSHORT, EXITSHORT");
}

// An ordinal of 1 or less adds no suffix.
std::string drawingOutputName(const std::string& lineName, int32_t ordinal) {
    return ordinal <= 1 ? lineName : lineName + "-" + std::to_string(ordinal);
}
