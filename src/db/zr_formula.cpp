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
    loadParameters(paramContent_.c_str());
}

uint64_t ZRFormula::nextRevision() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ZRFormula::replaceSourceText(std::string& into, std::string text) {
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
    if (length > kFormulaParamsMax) return false;
    if (std::strcmp(text, "[]") == 0) {
        parameters.clear();
        return true;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text, text + length, &root, &errors) || !root.isArray()) return false;
    std::vector<ZRFormulaParam> rows;
    for (const Json::Value& item : root) {
        if (!item.isObject()) return false;
        ZRFormulaParam row;
        row.sequence = item.get("sequence", 0).asInt();
        const std::string rowName = item.get("name", "").asString();
        if (rowName.size() > sizeof row.name - 1) return false;
        std::memcpy(row.name, rowName.data(), rowName.size());
        row.value = item.get("value", 0.0).asDouble();
        row.defaultValue = item.isMember("defaultValue") ? item["defaultValue"].asDouble() : row.value;
        row.maxValue = item.isMember("maxValue") ? item["maxValue"].asDouble() : kLargest;
        row.minValue = item.isMember("minValue") ? item["minValue"].asDouble() : -kLargest;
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
