/*
 * Fills the contract records in place with Chinese names, trading hours and underlyings. The entry
 * point chooses the path by the kind of exchange. For futures kinds it builds a dictionary from
 * the fixed product table, names the futures and then the options, which copy the names of their
 * underlying futures and so must come second. Stock options take the names of their underlyings
 * from the contract table itself. A last pass over all records adds the exchange name wherever it
 * is still empty.
 */
#include "strategy/contract_display_names.h"

#include <cstring>
#include <ctime>
#include <string_view>

#include "core/china_time.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/display_names.h"
#include "shared/records/exchange_type.h"
#include "strategy/gbk_text.h"

namespace {

// The hours are numbers in the form HHMM, so 1500 is 15:00. A nightClose below nightOpen, such as
// 230 after 2100, lies past midnight, and -1 in both night fields means that there is no night
// session.
struct DictionaryRow {
    const char* code;
    const char* name;  // UTF-8
    const char* exchange;
    double multiplier, tick, ratio;
    int dayOpen, dayClose, nightOpen, nightClose;
};

// The codes are matched with their case, so "AP" is found and "ap" is not. The order of the rows
// does not matter for the lookup, but a code must appear only once, since the index keeps the
// first row of a code.
constexpr DictionaryRow kRows[] = {
    {"a", "豆一", "DCE", 10, 1, 0.06, 900, 1500, 2100, 2300},
    {"ad", "铝合金", "SHFE", 30, 5, 0.07, 900, 1500, -1, -1},
    {"ag", "白银", "SHFE", 15, 1, 0.12, 900, 1500, 2100, 230},
    {"al", "铝", "SHFE", 5, 5, 0.1, 900, 1500, 2100, 100},
    {"ao", "氧化铝", "SHFE", 20, 1, 0.11, 900, 1500, 2100, 100},
    {"AP", "苹果", "CZCE", 10, 1, 0.07, 900, 1500, -1, -1},
    {"au", "黄金", "SHFE", 1000, 0.02, 0.04, 900, 1500, 2100, 230},
    {"b", "豆二", "DCE", 10, 1, 0.06, 900, 1500, 2100, 2300},
    {"bb", "胶板", "DCE", 500, 0.05, 0.2, 900, 1500, -1, -1},
    {"bc", "国际铜", "INE", 5, 10, 0.09, 900, 1500, 2100, 100},
    {"br", "顺丁橡胶", "SHFE", 5, 5, 0.1, 900, 1500, 2100, 2300},
    {"bu", "沥青", "SHFE", 10, 2, 0.1, 900, 1500, 2100, 2300},
    {"bz", "纯苯", "DCE", 30, 1, 0.08, 900, 1500, 2100, 2300},
    {"c", "玉米", "DCE", 10, 1, 0.06, 900, 1500, 2100, 2300},
    {"CF", "棉花", "CZCE", 5, 5, 0.07, 900, 1500, 2100, 2300},
    {"CJ", "红枣", "CZCE", 5, 5, 0.07, 900, 1500, -1, -1},
    {"cs", "淀粉", "DCE", 10, 1, 0.06, 900, 1500, 2100, 2300},
    {"cu", "铜", "SHFE", 5, 10, 0.1, 900, 1500, 2100, 100},
    {"CY", "棉纱", "CZCE", 5, 5, 0.07, 900, 1500, 2100, 2300},
    {"eb", "苯乙烯", "DCE", 5, 1, 0.11, 900, 1500, 2100, 2300},
    {"ec", "欧线运价", "INE", 50, 0.1, 0.15, 900, 1500, -1, -1},
    {"eg", "乙二醇", "DCE", 10, 1, 0.11, 900, 1500, 2100, 2300},
    {"fb", "纤板", "DCE", 10, 0.05, 0.05, 900, 1500, -1, -1},
    {"FG", "玻璃", "CZCE", 20, 1, 0.05, 900, 1500, 2100, 2300},
    {"fu", "燃油", "SHFE", 10, 1, 0.12, 900, 1500, 2100, 2300},
    {"hc", "热卷", "SHFE", 10, 1, 0.04, 900, 1500, 2100, 2300},
    {"HO", "上证50", "CFFEX", 100, 0.2, 0, 930, 1500, -1, -1},
    {"i", "铁矿", "DCE", 100, 0.5, 0.05, 900, 1500, 2100, 2300},
    {"IC", "中证", "CFFEX", 200, 0.2, 0.12, 930, 1500, -1, -1},
    {"IF", "沪深", "CFFEX", 300, 0.2, 0.15, 930, 1500, -1, -1},
    {"IH", "上证", "CFFEX", 300, 0.2, 0.15, 930, 1500, -1, -1},
    {"IM", "中千", "CFFEX", 200, 0.2, 0.15, 930, 1500, -1, -1},
    {"IO", "沪深300", "CFFEX", 100, 0.2, 0, 930, 1500, -1, -1},
    {"j", "焦炭", "DCE", 100, 0.5, 0.08, 900, 1500, 2100, 2300},
    {"jd", "鸡蛋", "DCE", 5, 1, 0.07, 900, 1500, -1, -1},
    {"jm", "焦煤", "DCE", 60, 0.5, 0.08, 900, 1500, 2100, 2300},
    {"JR", "粳稻", "CZCE", 20, 1, 0.05, 900, 1500, -1, -1},
    {"l", "乙烯", "DCE", 5, 5, 0.07, 900, 1500, 2100, 2300},
    {"lc", "碳酸锂", "GFEX", 1, 50, 0.11, 900, 1500, -1, -1},
    {"lg", "原木", "DCE", 90, 0.5, 0.05, 900, 1500, -1, -1},
    {"lh", "生猪", "DCE", 16, 5, 0.08, 900, 1500, -1, -1},
    {"LR", "晚稻", "CZCE", 20, 1, 0.05, 900, 1500, -1, -1},
    {"lu", "低硫油", "INE", 10, 1, 0.1, 900, 1500, 2100, 2300},
    {"m", "豆粕", "DCE", 10, 1, 0.06, 900, 1500, 2100, 2300},
    {"MA", "甲醇", "CZCE", 10, 1, 0.05, 900, 1500, 2100, 2300},
    {"MO", "中千", "CFFEX", 100, 0.2, 0, 930, 1500, -1, -1},
    {"ni", "镍", "SHFE", 1, 10, 0.05, 900, 1500, 2100, 100},
    {"nr", "20号胶", "INE", 10, 5, 0.08, 900, 1500, 2100, 2300},
    {"OI", "菜油", "CZCE", 10, 1, 0.05, 900, 1500, 2100, 2300},
    {"op", "胶版纸", "SHFE", 40, 2, 0.12, 900, 1500, 2100, 2300},
    {"p", "棕榈", "DCE", 10, 2, 0.08, 900, 1500, 2100, 2300},
    {"pb", "铅", "SHFE", 5, 5, 0.1, 900, 1500, 2100, 100},
    {"pd", "钯金", "GFEX", 1000, 0.05, 0.12, 900, 1500, -1, -1},
    {"PF", "短纤", "CZCE", 5, 2, 0.07, 900, 1500, 2100, 2300},
    {"pg", "液化气", "DCE", 20, 1, 0.05, 900, 1500, 2100, 2300},
    {"PK", "花生", "CZCE", 5, 2, 0.07, 900, 1500, -1, -1},
    {"PL", "丙烯", "CZCE", 20, 1, 0.12, 900, 1500, 2100, 2300},
    {"PM", "普麦", "CZCE", 50, 1, 0.05, 900, 1500, -1, -1},
    {"pp", "丙烯", "DCE", 5, 1, 0.09, 900, 1500, 2100, 2300},
    {"PR", "瓶片", "CZCE", 15, 2, 0.05, 900, 1500, 2100, 2300},
    {"ps", "多晶硅", "GFEX", 3, 5, 0.08, 900, 1500, -1, -1},
    {"pt", "铂金", "GFEX", 1000, 0.05, 0.12, 900, 1500, -1, -1},
    {"PX", "对二甲苯", "CZCE", 5, 2, 0.12, 900, 1500, 2100, 2300},
    {"rb", "螺纹", "SHFE", 10, 1, 0.05, 900, 1500, 2100, 2300},
    {"RI", "早稻", "CZCE", 20, 1, 0.05, 900, 1500, -1, -1},
    {"RM", "菜粕", "CZCE", 10, 1, 0.05, 900, 1500, 2100, 2300},
    {"rr", "梗米", "DCE", 10, 1, 0.05, 900, 1500, 2100, 2300},
    {"RS", "菜籽", "CZCE", 10, 1, 0.05, 900, 1500, -1, -1},
    {"ru", "橡胶", "SHFE", 10, 5, 0.08, 900, 1500, 2100, 2300},
    {"SA", "纯碱", "CZCE", 20, 1, 0.05, 900, 1500, 2100, 2300},
    {"sc", "原油", "INE", 1000, 0.1, 0.12, 900, 1500, 2100, 230},
    {"SF", "硅铁", "CZCE", 5, 2, 0.05, 900, 1500, -1, -1},
    {"SH", "烧碱", "CZCE", 30, 1, 0.12, 900, 1500, 2100, 2300},
    {"si", "工业硅", "GFEX", 5, 5, 0.2, 900, 1500, -1, -1},
    {"SM", "锰硅", "CZCE", 5, 2, 0.05, 900, 1500, -1, -1},
    {"sn", "锡", "SHFE", 1, 10, 0.1, 900, 1500, 2100, 100},
    {"sp", "纸浆", "SHFE", 10, 2, 0.07, 900, 1500, 2100, 2300},
    {"SR", "白糖", "CZCE", 10, 1, 0.07, 900, 1500, 2100, 2300},
    {"ss", "不锈钢", "SHFE", 5, 5, 0.05, 900, 1500, 2100, 100},
    {"T", "十债", "CFFEX", 10000, 0.005, 0.01, 930, 1515, -1, -1},
    {"TA", "化纤", "CZCE", 5, 2, 0.06, 900, 1500, 2100, 2300},
    {"TF", "五债", "CFFEX", 10000, 0.005, 0.01, 930, 1515, -1, -1},
    {"TL", "30债", "CFFEX", 10000, 0.01, 0.05, 930, 1515, -1, -1},
    {"TS", "二债", "CFFEX", 20000, 0.005, 0.01, 930, 1515, -1, -1},
    {"UR", "尿素", "CZCE", 20, 1, 0.05, 900, 1500, -1, -1},
    {"v", "PVC", "DCE", 5, 5, 0.06, 900, 1500, 2100, 2300},
    {"WH", "强麦", "CZCE", 20, 1, 0.05, 900, 1500, -1, -1},
    {"wr", "线材", "SHFE", 10, 1, 0.07, 900, 1500, -1, -1},
    {"y", "豆油", "DCE", 10, 2, 0.06, 900, 1500, 2100, 2300},
    {"ZC", "动煤", "CZCE", 100, 0.2, 0.05, 900, 1500, 2100, 2300},
    {"zn", "锌", "SHFE", 5, 5, 0.1, 900, 1500, 2100, 100},
};
// A row added or removed above needs the same change in kProductDictionarySize, or the build stops
// here.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kProductDictionarySize);

// Limits in bytes, not characters, applied through gbkPrefix before a text goes into its field.
constexpr std::size_t kNameLimit = 63;
constexpr std::size_t kUnderlyingNameLimit = 127;
// Building the index and searching it must cut the product code to the same length, or a longer
// code would never be found.
constexpr std::size_t kProductCodeCompare = 33;

// The view points into the record and owns nothing, so it is good only as long as that field is
// not rewritten.
std::string_view textOf(const char* field, std::size_t capacity) {
    return std::string_view(field, ::strnlen(field, capacity));
}

// The year of a China-time instant.
int yearOf(std::int32_t instant) {
    ZoneTime z{};
    // A failed conversion gives year 0, from which czceDecade makes the digit '0'.
    return breakDownAtZone(instant, kChinaZoneOffset, &z) ? z.year : 0;
}

// How many ASCII letters a contract code begins with (its product part).
std::size_t leadingLetters(std::string_view code) {
    std::size_t letters = 0;
    while (letters < code.size() &&
           ((code[letters] >= 'A' && code[letters] <= 'Z') || (code[letters] >= 'a' && code[letters] <= 'z')))
        ++letters;
    return letters;
}

// The decade digit of a CZCE month, whose code carries only the last digit of the year: the year
// ending in that digit nearest to the contract's expiry (an option expires in the month before its
// underlying, so SR001C expiring in December 2029 is still 2030), or to today when the expiry is not
// known. Without a year digit in the code, the expiry's own decade.
std::string czceDecade(const ContractTradeInfo& c, std::string_view code) {
    // The expiry is preferred to today because it keeps the result of a record the same whenever
    // the names are built.
    const int reference = yearOf(c.expireDate > 0 ? c.expireDate : static_cast<std::int32_t>(std::time(nullptr)));
    const std::size_t letters = leadingLetters(code);
    int year = reference;
    if (letters < code.size() && code[letters] >= '0' && code[letters] <= '9') {
        const int digit = code[letters] - '0';
        // First finds the latest year not after the reference that ends in the digit. For a
        // reference of 2029 and the digit 0, 2029 % 10 is 9, which gives 2020. The added 10 keeps
        // the remainder from going negative when the reference is below the digit, as with year 0.
        year = reference - ((reference - digit) % 10 + 10) % 10;
        // More than five years back means that the next decade is nearer: 2020 is nine years
        // before 2029, so the year becomes 2030. At exactly five years the earlier year stays, so
        // 2025 with the digit 0 gives 2020.
        if (reference - year > 5) year += 10;
    }
    // Keeps only the tens digit of the year: 2030 / 10 is 203, and 203 % 10 gives '3'.
    return std::string(1, static_cast<char>('0' + (year / 10) % 10));
}

// Every occurrence of `pattern` in `text` replaced by `replacement`.
std::string replaceEvery(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string out;
    std::size_t from = 0;
    // An empty pattern leaves the text as it is; find would otherwise match it at the same place
    // forever. The search goes on behind each match in the source text, so an inserted replacement
    // is never searched again.
    for (std::size_t at; !pattern.empty() && (at = text.find(pattern, from)) != std::string_view::npos;
         from = at + pattern.size()) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
}

// The result points into entries, so the index must have been built from this same vector and the
// vector must not change while the pointer is in use. Null means that the product is unknown.
const ProductDictionaryEntry* findEntry(const std::vector<ProductDictionaryEntry>& entries,
                                        const ProductDictionaryIndex& index, std::string_view product) {
    const auto it = index.find(std::string(product.substr(0, kProductCodeCompare)));
    return it == index.end() ? nullptr : &entries[it->second];
}

// Contract code -> position in the table.
std::unordered_map<std::string, std::size_t> indexByCode(const ContractTradeInfo* table, std::size_t count) {
    // The keys are copies and the values are positions, so the map stays right while the naming
    // rewrites other fields of the records. If a code occurs twice, emplace keeps the first
    // record; records without a code are left out.
    std::unordered_map<std::string, std::size_t> byCode;
    byCode.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].contract[0] != '\0')
            byCode.emplace(std::string(textOf(table[i].contract, sizeof table[i].contract)), i);
    return byCode;
}

// Takes over only the texts and the trading hours. The multiplier, tick and ratio of the
// dictionary are not copied into the record.
void applyEntry(ContractTradeInfo& c, const ProductDictionaryEntry& e) {
    copyGbkText(c.productName, sizeof c.productName, e.name);
    copyGbkText(c.exchangeName, sizeof c.exchangeName, e.exchangeName);
    c.dayOpen = e.dayOpen;
    c.dayClose = e.dayClose;
    c.nightOpen = e.nightOpen;
    c.nightClose = e.nightClose;
}

// A value outside the listed kinds, including SOPT, gives false; the caller tests for SOPT on its
// own.
bool isFuturesKind(int exchangeKind) {
    switch (static_cast<ExchangeType>(exchangeKind)) {
        case ExchangeType::CTP:
        case ExchangeType::OpenCTP:
        case ExchangeType::SimNow:
        case ExchangeType::PaperCTP: return true;
        default: return false;
    }
}

void nameStockOptions(ContractTradeInfo* table, std::size_t count) {
    const auto byCode = indexByCode(table, count);
    for (std::size_t i = 0; i < count; ++i) {
        ContractTradeInfo& c = table[i];
        // Only records of kind 1 with a code are touched; the rest of the table serves as the
        // source of the underlying names.
        if (c.kind != 1 || c.contract[0] == '\0') continue;
        c.dayOpen = 930;
        c.dayClose = 1500;
        c.nightOpen = -1;
        c.nightClose = -1;
        // The hours are set before this test, so they are also written to records that already
        // have an underlying name, and that name is kept.
        if (c.underlying[0] == '\0' || c.underlyingName[0] != '\0') continue;
        const std::string_view underlying = textOf(c.underlying, sizeof c.underlying);
        // The name of the underlying's own record is used if the table holds one. Otherwise the
        // code stands in, so an underlying "510050" that is not in the table is shown as "510050".
        const auto it = byCode.find(std::string(underlying));
        if (it != byCode.end() && table[it->second].name[0] != '\0')
            copyGbkText(c.underlyingName, sizeof c.underlyingName, textOf(table[it->second].name, sizeof c.name));
        else
            copyGbkText(c.underlyingName, sizeof c.underlyingName, underlying);
    }
}

}  // namespace

// Multiplies by 33 and adds the next byte, starting from 5381: "a" gives 5381 * 33 + 97 = 177670.
// Only the first 32 bytes count, so longer codes with the same beginning share a hash value. The
// cast to unsigned char gives the same value whether char is signed or not, and overflow simply
// wraps.
std::size_t ProductCodeHash::operator()(const std::string& code) const noexcept {
    std::uint64_t h = 5381;
    const std::size_t n = code.size() < 32 ? code.size() : 32;
    for (std::size_t i = 0; i < n; ++i) h = h * 33 + static_cast<unsigned char>(code[i]);
    return static_cast<std::size_t>(h);
}

// Replaces whatever the vector held, so it can be called again on the same one. An index built
// from the earlier content must then be built anew.
void buildProductDictionary(std::vector<ProductDictionaryEntry>& entries) {
    entries.clear();
    entries.reserve(kProductDictionarySize);
    for (const DictionaryRow& row : kRows) {
        ProductDictionaryEntry e;
        e.code = row.code;
        // The table is written in UTF-8, while the records hold text in the system code page, so
        // the name is converted here once per product.
        e.name = utf8ToAcpString(row.name);
        e.exchange = row.exchange;
        e.exchangeName = exchangeChineseName(row.exchange);
        e.multiplier = row.multiplier;
        e.tick = row.tick;
        e.ratio = row.ratio;
        e.dayOpen = row.dayOpen;
        e.dayClose = row.dayClose;
        e.nightOpen = row.nightOpen;
        e.nightClose = row.nightClose;
        entries.push_back(std::move(e));
    }
}

// Stores positions, not pointers, so the vector may move in memory but must not be reordered. For
// two entries with the same code the first one wins.
ProductDictionaryIndex indexProductDictionary(const std::vector<ProductDictionaryEntry>& entries) {
    ProductDictionaryIndex index;
    index.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].code.substr(0, kProductCodeCompare), i);
    return index;
}

// Puts the product name in place of the product code: "rb2510" becomes "螺纹2510". A CZCE code has
// one year digit, so the decade goes in as well, and "SR601" expiring in January 2026 becomes
// "白糖2601".
void nameFuturesContracts(ContractTradeInfo* table, std::size_t count, const std::vector<ProductDictionaryEntry>& entries) {
    const ProductDictionaryIndex index = indexProductDictionary(entries);
    for (std::size_t i = 0; i < count; ++i) {
        ContractTradeInfo& c = table[i];
        if (c.kind != 2 || c.contract[0] == '\0' || c.isOption) continue;
        const std::string_view product = textOf(c.product, sizeof c.product);
        const ProductDictionaryEntry* e = findEntry(entries, index, product);
        // A product missing from the dictionary leaves the record exactly as it came.
        if (e == nullptr || product.empty()) continue;
        const bool czce = std::strcmp(c.exchange, "CZCE") == 0;
        const std::string_view code = textOf(c.contract, sizeof c.contract);
        const std::string name = replaceEvery(code, product, czce ? e->name + czceDecade(c, code) : e->name);
        copyGbkText(c.name, sizeof c.name, gbkPrefix(name, kNameLimit));
        applyEntry(c, *e);
        // A future is recorded as its own underlying. An option on it that carries the same code
        // in its underlying field can then be matched with it by a plain comparison.
        copyGbkText(c.underlying, sizeof c.underlying, textOf(c.contract, sizeof c.contract));
        // Reads the name written just above, so this must come after the name has been set.
        copyGbkText(c.underlyingName, sizeof c.underlyingName, gbkPrefix(textOf(c.name, sizeof c.name), kUnderlyingNameLimit));
    }
}

// Expects the futures of the table to be named already, since the underlying names are copied from
// their records. Each option gets its dictionary entry, then its month, its underlying code, its
// own name and last the name of its underlying, and each step uses results of those before it.
void nameOptionContracts(ContractTradeInfo* table, std::size_t count, const std::vector<ProductDictionaryEntry>& entries) {
    const ProductDictionaryIndex index = indexProductDictionary(entries);
    const auto byCode = indexByCode(table, count);
    for (std::size_t i = 0; i < count; ++i) {
        ContractTradeInfo& c = table[i];
        if (c.kind != 3 || c.contract[0] == '\0' || !c.isOption) continue;
        std::string productText(textOf(c.product, sizeof c.product));
        // Cuts the option mark off the product, so "m_o" is looked up as "m".
        if (const std::size_t cut = productText.find("_o"); cut != std::string::npos) productText.resize(cut);
        const bool cffex = std::strcmp(c.exchange, "CFFEX") == 0;
        const bool czce = std::strcmp(c.exchange, "CZCE") == 0;
        const char* mapped = nullptr;
        // These CFFEX options have product codes that differ from those of the matching futures,
        // so the code of the underlying cannot be formed from the option's own product.
        if (cffex) {
            if (productText == "MO") mapped = "IM";
            else if (productText == "IO") mapped = "IF";
            else if (productText == "HO") mapped = "IH";
        }
        const std::string ownCode(textOf(c.contract, sizeof c.contract));
        const std::string underlyingCode(textOf(c.underlying, sizeof c.underlying));
        const ContractTradeInfo* underlyingRecord = nullptr;
        // Runs only if the option's own product is not in the dictionary. The underlying code may
        // be empty or absent from the table, and both give null.
        auto findUnderlying = [&]() -> const ContractTradeInfo* {
            if (underlyingCode.empty()) return nullptr;
            const auto it = byCode.find(underlyingCode);
            return it == byCode.end() ? nullptr : &table[it->second];
        };
        const ProductDictionaryEntry* e = findEntry(entries, index, productText);
        // An option product such as "SRC" has no row of its own; the product of the underlying's
        // record, "SR", then leads to the entry.
        if (e == nullptr && (underlyingRecord = findUnderlying()) != nullptr)
            e = findEntry(entries, index, textOf(underlyingRecord->product, sizeof underlyingRecord->product));
        if (e == nullptr) continue;

        const std::size_t letters = leadingLetters(ownCode);
        // For CZCE, "SR601C5000" gives "601" after the two letters, and the decade in front makes
        // "2601" for an expiry in 2025. Elsewhere "m2501-C-3000" gives "2501" directly. A code
        // that is too short simply gives fewer digits.
        const std::string month = czce ? czceDecade(c, ownCode) + ownCode.substr(letters, 3) : ownCode.substr(letters, 4);

        // The mapped products always get a new underlying, so "MO2501-C-6000" points to "IM2501".
        // Others are filled in only if the field is empty or repeats the option's own code. CZCE
        // is left alone because month carries the added decade digit there, which its contract
        // codes do not have: "SR2601" would not match "SR601".
        if (mapped != nullptr)
            copyGbkText(c.underlying, sizeof c.underlying, std::string(mapped) + month);
        else if (!czce && (underlyingCode.empty() || underlyingCode == ownCode))
            copyGbkText(c.underlying, sizeof c.underlying, productText + month);

        // With an empty series, a call on "m2501" at 3000 becomes "豆粕2501-购-3000". The text before
        // the first dash is the same for all strikes of a month and series, and prefixOf in
        // combination_auto_name.cpp relies on that to find the common head of the legs.
        std::string name = e->name + month + std::string(textOf(c.optionSeries, sizeof c.optionSeries)) + "-" +
                           (c.callOrPut == 1 ? utf8ToAcpString("购") : utf8ToAcpString("沽")) + "-" +
                           std::to_string(static_cast<long long>(c.strike));
        copyGbkText(c.name, sizeof c.name, gbkPrefix(name, kNameLimit));
        applyEntry(c, *e);

        // Looks the underlying up again from the record, because the code may have just been
        // rewritten and underlyingCode still holds the earlier one. If the table has no named
        // record for it, the product name and the month are used.
        if (c.underlying[0] != '\0') {
            const std::string code(textOf(c.underlying, sizeof c.underlying));
            const auto it = byCode.find(code);
            if (it != byCode.end() && table[it->second].name[0] != '\0')
                copyGbkText(c.underlyingName, sizeof c.underlyingName, textOf(table[it->second].name, sizeof c.name));
            else
                copyGbkText(c.underlyingName, sizeof c.underlyingName, e->name + month);
        }
    }
}

// A null table is ignored. For a kind that is neither a futures kind nor SOPT only the exchange
// names are filled in.
void applyContractDisplayNames(ContractTradeInfo* table, std::size_t count, int exchangeKind) {
    if (table == nullptr) return;
    if (isFuturesKind(exchangeKind)) {
        // The dictionary lives only for this call; the records receive copies of its texts, so
        // nothing points into it afterwards.
        std::vector<ProductDictionaryEntry> entries;
        buildProductDictionary(entries);
        // Futures come before options, because the options read the names that this call writes.
        nameFuturesContracts(table, count, entries);
        nameOptionContracts(table, count, entries);
    } else if (exchangeKind == static_cast<int>(ExchangeType::SOPT)) {
        nameStockOptions(table, count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        ContractTradeInfo& c = table[i];
        // A name that is already there, such as one set from the dictionary, is kept.
        if (c.contract[0] == '\0' || c.exchangeName[0] != '\0') continue;
        // An empty result means that the exchange has no name there; the two fallbacks below cover
        // SSE and SZSE, and any other exchange keeps an empty name.
        const char* name = exchangeChineseName(c.exchange);
        if (*name == '\0' && std::strcmp(c.exchange, "SSE") == 0) name = "\xC9\xCF\xBD\xBB\xCB\xF9";   // 上交所
        if (*name == '\0' && std::strcmp(c.exchange, "SZSE") == 0) name = "\xC9\xEE\xBD\xBB\xCB\xF9";  // 深交所
        copyGbkText(c.exchangeName, sizeof c.exchangeName, name);
    }
}
