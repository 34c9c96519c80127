#pragma once
// ZRFormula: a user's indicator or trading formula. The database stores and loads the record part
// (owner, name, text, parameter JSON, kind); the same object is the formula instance that the formula
// language (src/formula) compiles and runs over a bar series. The record part and the parameter
// table are defined here; the members marked "formula language" are defined in src/formula and
// only code that links that library calls them.
//
// Texts are in the system code page (GBK). A text over 8,192 bytes, a name over 64 bytes or a
// parameter text over 1,023 bytes is refused by compile (with a message), never cut.
//
// One instance is used by one thread at a time; it takes no lock of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZRFormulaParser;
struct ZRFormulaNode;
struct ZRFormulaOutput;
namespace tillerbay {
class ZROHLCDataSerial;
class ZRXYDataSeries;
}  // namespace tillerbay
namespace zrformula {
class FuncState;
struct FormulaRunContext;
}  // namespace zrformula

inline constexpr std::size_t kFormulaContentMax = 8192;
inline constexpr std::size_t kFormulaNameBytesMax = 64;
inline constexpr std::size_t kFormulaParamsMax = 1023;

// One row of the parameter table, as the parameter grids of the formula panes edit it.
struct ZRFormulaParam {
    int32_t sequence = 0;
    char name[65] = {};
    double value = 0.0;
    double defaultValue = 0.0;
    double maxValue = 1.7976931348623157e308;
    double minValue = -1.7976931348623157e308;
};
static_assert(sizeof(ZRFormulaParam) == 104);

class ZRFormula {
public:
    // Copies the three texts (system code page; a null text counts as empty) and loads the
    // parameter table from paramContent.
    ZRFormula(const char* name, const char* content, const char* paramContent);
    virtual ~ZRFormula();
    ZRFormula(const ZRFormula&) = delete;
    ZRFormula& operator=(const ZRFormula&) = delete;

    std::string user_id;        // at most 32 characters
    std::string name;           // at most 64 bytes
    int32_t indicator_type = 0; // 1 indicator, 2 trading signal; a formula that runs takes it by setType
    int32_t is_primary = 0;
    int32_t is_system = 0;
    bool saved = false;

    // The formula text (at most 8,192 bytes) and the parameter list as JSON (at most 1,023 bytes).
    // They change only through the setters, each of which takes a new revision when the text differs
    // and drops the compiled program, so that the next run compiles the new text.
    const std::string& content() const { return content_; }
    const std::string& paramContent() const { return paramContent_; }
    void setContent(std::string text);
    void setParamContent(std::string text);

    // A stamp of the source a copy of this formula is built from (its two texts and, through setType,
    // its kind): taken by the constructor and again by every change of them, and never given twice in
    // the process, so a copy that kept the revision of its original knows it is still the same.
    uint64_t revision() const { return revision_; }

    // The parameter table. loadParameters replaces it from JSON (an array of objects with
    // "sequence", "name", "value", "defaultValue", "maxValue", "minValue"): "[]" empties it; an
    // empty text leaves it; text that is not such JSON (a value of the wrong type too) empties it
    // (false, and nothing thrown); text longer than 1,023 bytes is refused (false) and the table
    // stays as it was. saveParameters writes compact JSON ("[]" when empty;
    // "maxValue"/"minValue" only when not the largest double and its negative).
    std::vector<ZRFormulaParam> parameters;
    bool loadParameters(const char* text);
    std::string saveParameters() const;

    // --- formula language ---------------------------------------------------------------------
    // Drops the parser and program, stores the kind and takes a new revision; kinds 1 and 2 get a new
    // parser on the text (other kinds compile and run nothing). Call it after the kind changed.
    void setType(int32_t type);
    // Declares the parameters and parses content; throws zrformula::ZRFormulaException.
    void compile();
    // Runs the program over `bars`, recomputing only the changed bars when it may; false after an
    // error (logged once per content and kind for a formula that does not compile). Never throws.
    bool run();

    void executeProgram(ZRFormulaNode* first);
    void executeStatement(ZRFormulaNode* statement, int32_t index);
    // The node's values, as its result holds them (null for no node), until the node is evaluated again.
    const std::shared_ptr<tillerbay::ZRXYDataSeries>& evaluate(ZRFormulaNode* node);
    std::shared_ptr<tillerbay::ZRXYDataSeries> callBuiltin(ZRFormulaNode* call);
    std::shared_ptr<tillerbay::ZRXYDataSeries> priceSeries(ZRFormulaNode* call, int32_t field);
    // A drawing statement: checks its arguments, evaluates them and files its drawing record (kind
    // 3) under its output name; the record. Throws zrformula::ZRFormulaException on a bad argument.
    ZRFormulaOutput* executeDrawStatement(ZRFormulaNode* statement);
    // The argument checks alone, which the run makes for every drawing before any statement runs.
    static void checkDrawStatement(const ZRFormulaNode& statement);

    ZRFormulaParser* parser() const { return parser_.get(); }

    ZRFormulaNode* program = nullptr;            // the parser's, not owned
    tillerbay::ZROHLCDataSerial* bars = nullptr;  // bound by the caller before each run, not owned
    int32_t start = -1;                           // first bar the current run recomputes; -1 all
    int32_t lastCount = -1;
    int32_t lastTime = 0;
    const tillerbay::ZROHLCDataSerial* lastBars = nullptr;
    // The instance's one state slot (the CHANLUN state); freed with the instance.
    std::unique_ptr<zrformula::FuncState, void (*)(zrformula::FuncState*)> state{nullptr, nullptr};

private:
    static uint64_t nextRevision();
    // One of the texts set; a different text takes a new revision and drops the compiled program.
    void replaceSourceText(std::string& into, std::string text);

    std::string content_;
    std::string paramContent_;
    uint64_t revision_;

    template <class T>
    using Owned = std::unique_ptr<T, void (*)(T*)>;
    Owned<ZRFormulaParser> parser_{nullptr, nullptr};
    bool languageKind_ = true;  // a new instance has a parser whatever its kind
    // The content and kind whose compile error was logged last, so it is logged once.
    std::string loggedContent_;
    int32_t loggedType_ = -1;
    bool errorLogged_ = false;
};
