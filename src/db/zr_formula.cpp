/*
 * Keeps the record half of a formula: its two texts, the revision stamp, and the parameter table's
 * way in from JSON and back out. Both setters go through one helper, so a changed text gets a new
 * stamp and loses its compiled program in the same step. Neither setter touches the parameter
 * table; here only loadParameters fills it, which the constructor calls once.
 */
#include "db/zr_formula.h"

#include <json/json.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

}  // namespace

ZRFormula::ZRFormula(const char* n, const char* c, const char* p)
    : name(n ? n : ""), content_(c ? c : ""), paramContent_(p ? p : ""), revision_(nextRevision()) {
    // The result is not looked at: a parameter text that cannot be read still gives a usable
    // formula, with an empty table.
    loadParameters(paramContent_.c_str());
}

uint64_t ZRFormula::nextRevision() {
    static std::atomic<uint64_t> last{0};
    // fetch_add returns the value before the addition, so the first stamp is 1 and 0 is never
    // handed out. Relaxed order is enough because only distinct numbers matter, not the order of
    // other memory.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ZRFormula::replaceSourceText(std::string& into, std::string text) {
    // Setting an equal text keeps the revision and the program, so nothing is compiled again.
    if (text == into) return;
    into = std::move(text);
    revision_ = nextRevision();
    program = nullptr;
    lastCount = -1;
}

void ZRFormula::setContent(std::string text) { replaceSourceText(content_, std::move(text)); }

void ZRFormula::setParamContent(std::string text) { replaceSourceText(paramContent_, std::move(text)); }

ZRFormula::~ZRFormula() = default;

bool ZRFormula::loadParameters(const char* text) {
    if (!text || !*text) return true;
    const std::size_t length = std::strlen(text);
    // Tested before the table is cleared, which is what keeps the old rows when a text is too
    // long.
    if (length > kFormulaParamsMax) return false;
    if (std::strcmp(text, "[]") == 0) {
        parameters.clear();
        return true;
    }
    // From here a text that is no table of the right shape leaves the table empty, and never throws:
    // the indicator auto-trade loads tables on its worker thread.
    parameters.clear();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text, text + length, &root, &errors) || !root.isArray()) return false;
    // A missing key takes the fallback and succeeds; a key that is present with a non-number, null
    // included, fails the whole load.
    const auto number = [](const Json::Value& item, const char* key, double fallback, double& out) {
        if (!item.isMember(key)) {
            out = fallback;
            return true;
        }
        const Json::Value& v = item[key];
        if (!v.isNumeric() || v.isBool()) return false;
        out = v.asDouble();
        return true;
    };
    // Rows are gathered apart and moved in at the end, so a bad third row does not leave the first
    // two behind.
    std::vector<ZRFormulaParam> rows;
    for (const Json::Value& item : root) {
        if (!item.isObject()) return false;
        ZRFormulaParam row;
        const Json::Value& sequence = item.get("sequence", 0);
        const Json::Value& rowName = item.get("name", "");
        if (!sequence.isInt() || sequence.isBool() || !rowName.isString()) return false;
        row.sequence = sequence.asInt();
        const std::string nameText = rowName.asString();
        // At most 64 bytes fit; the array starts zeroed, so its last byte stays the terminator.
        if (nameText.size() > sizeof row.name - 1) return false;
        std::memcpy(row.name, nameText.data(), nameText.size());
        // The value must be read first because it is the fallback for defaultValue: a row with
        // only "value": 5 gets a default of 5 and the widest limits.
        if (!number(item, "value", 0.0, row.value) || !number(item, "defaultValue", row.value, row.defaultValue) ||
            !number(item, "maxValue", kLargest, row.maxValue) || !number(item, "minValue", -kLargest, row.minValue))
            return false;
        rows.push_back(row);
    }
    parameters = std::move(rows);
    return true;
}

std::string ZRFormula::saveParameters() const {
    if (parameters.empty()) return "[]";
    Json::Value root(Json::arrayValue);
    for (const ZRFormulaParam& row : parameters) {
        Json::Value item(Json::objectValue);
        item["sequence"] = row.sequence;
        item["name"] = std::string(row.name, ::strnlen(row.name, sizeof row.name));
        item["value"] = row.value;
        item["defaultValue"] = row.defaultValue;
        // A limit left out here comes back as the same number, since loadParameters falls back to
        // it.
        if (row.maxValue != kLargest) item["maxValue"] = row.maxValue;
        if (row.minValue != -kLargest) item["minValue"] = row.minValue;
        root.append(item);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string text = Json::writeString(writer, root);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}
