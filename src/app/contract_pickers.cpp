/*
 * Builds the lists of exchanges, products, series and contracts that the pickers offer from the
 * per-kind contract tables. Each query walks a table under the tables' mutex, collects plain
 * values, and resolves contract descriptors only after the lock is released. The futures kinds
 * answer from an index of option products that is rebuilt when their table is replaced; stock
 * options answer from a series list made from a fixed set of ETFs. Some queries also intersect the
 * table with a product list that an installed provider supplies. Pointers to series handed out
 * belong to these caches and last only until the next rebuild or reset.
 */
#include "app/contract_pickers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "shared/records/contract_trade_info.h"
#include "shared/records/exchange_type.h"
#include "core/code_page.h"
#include "contract/frontend_contract_tables.h"
#include "core/trace_print.h"

using tillerbay::ContractTable;

namespace {

constexpr int kSoptKind = 3;
constexpr std::size_t kProductKeyChars = 32;
constexpr std::size_t kLoggedKeys = 8;

std::mutex g_providerMutex;
std::function<std::vector<ProductEntry>(int)> g_productList;  // guarded by g_providerMutex

struct SeriesKey {
  std::string underlying;
  std::string marker;
};

// `source` is the table the lists were built from; it is only compared with the current one, never
// dereferenced. The series objects are owned here, while callers receive plain pointers to them.
struct OptionProductIndex {
  const ContractTable* source = nullptr;
  std::map<std::string, std::vector<ProductEntry>> productsByExchange;  // lists in first-appearance order
  std::map<std::string, std::vector<std::unique_ptr<ZRContract>>> seriesByProduct;
};

// One index per exchange kind, used as the array subscript, so the kind must be checked before it
// gets here. The index has no mutex of its own, and queries read it after the tables' lock is
// released; building and reading must therefore not overlap between threads.
OptionProductIndex g_indexes[kExchangeKindCount];
std::vector<std::unique_ptr<ZRContract>> g_soptSeries;

struct EtfEntry {
  const char* code;
  const char* name;  // UTF-8
  const char* exchange;
};
// The suffixed code is kept as the stock code of a series, but the tables are searched with the
// six digits alone. The names are UTF-8 and are converted when a series is made.
constexpr EtfEntry kEtfs[] = {
    {"159901.sz", "深证100ETF", "SZSE"},   {"159915.sz", "创业板ETF", "SZSE"},   {"159919.sz", "沪深300ETF", "SZSE"},
    {"159922.sz", "中证500ETF", "SZSE"},   {"510050.ss", "上证50ETF", "SSE"},    {"510300.ss", "沪深300ETF", "SSE"},
    {"510500.ss", "中证500ETF", "SSE"},    {"588000.ss", "科创50ETF", "SSE"},    {"588080.ss", "科创50ETF易方达", "SSE"},
};

// A placeholder, or a record without a contract code, is no contract to offer.
bool filled(const ContractTradeInfo& r) { return !r.isPlaceholder && r.contract[0] != '\0'; }
bool isOptionRecord(const ContractTradeInfo& r) { return r.callOrPut != 0; }
bool eq(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

template <std::size_t N>
void setText(char (&dest)[N], const std::string& text) {
  // Text that does not fit is cut to N - 1 bytes and still terminated. The "%s" keeps a percent
  // sign in a name from being read as a format.
  std::snprintf(dest, N, "%s", text.c_str());
}

// Visits the filled records of one kind's table under the tables' lock (the table is taken first: its
// lookup locks too). The visitor must not look up.
// With `match`, a record is tested by it before its filled marks are read, so a walk that rejects
// most records on a few fields reads no further part of them.
template <class F, class M>
void forEachFilled(int kind, F&& visit, M&& match) {
  const std::shared_ptr<ContractTable> table = tillerbay::frontendContractTable(kind);
  std::lock_guard<std::mutex> lock(tillerbay::frontendContractTablesMutex());
  if (!table) return;
  const ContractTradeInfo* records = table->records();
  for (int i = 0; i < table->used(); ++i)
    if (match(records[i]) && filled(records[i])) visit(records[i]);
}

template <class F>
void forEachFilled(int kind, F&& visit) {
  forEachFilled(kind, std::forward<F>(visit), [](const ContractTradeInfo&) { return true; });
}

// Whether `prefix` (at most `size` characters, ended by a zero) is non-empty and starts `text`.
bool isNonEmptyPrefixOf(const char* prefix, std::size_t size, std::string_view text) {
  // An empty prefix would match every text, so it is refused. "ab" starts "abc", but "abc" does
  // not start "ab": the size test stops the comparison at k = 2.
  if (size == 0 || prefix[0] == '\0') return false;
  for (std::size_t k = 0; k < size && prefix[k] != '\0'; ++k)
    if (k >= text.size() || prefix[k] != text[k]) return false;
  return true;
}

std::vector<ProductEntry> productList(int kind) {
  std::function<std::vector<ProductEntry>(int)> provider;
  {
    // The provider is copied out and called after the mutex is released, so a slow provider, or
    // one that sets a new provider, does not block on it.
    std::lock_guard<std::mutex> lock(g_providerMutex);
    provider = g_productList;
  }
  return provider ? provider(kind) : std::vector<ProductEntry>{};
}

// The product key of an option record: at most 32 characters, cut at "_o"; a call or put product listed
// as the underlying's leading letters plus "C"/"P" folds into those letters.
std::string productKey(const ContractTradeInfo& r) {
  // The field may fill its array without a terminator, so the length is bounded by the array size.
  std::string key(r.product, strnlen(r.product, sizeof r.product));
  key = key.substr(0, kProductKeyChars);
  if (const auto cut = key.find("_o"); cut != std::string::npos) key.resize(cut);
  const std::string underlying = r.underlying;
  // A one-letter product such as "C" is never shortened, as nothing would be left of it.
  if (key.size() > 1 && !underlying.empty()) {
    const char last = key.back();
    if ((last == 'C' && r.callOrPut == 1) || (last == 'P' && r.callOrPut == -1)) {
      std::size_t letters = 0;
      while (letters < underlying.size() && std::isalpha(static_cast<unsigned char>(underlying[letters]))) ++letters;
      // Folds only when the key is exactly the underlying's letters plus one. A call with product
      // "mC" on "m2409" has one letter, and 2 == 1 + 1, so it becomes "m". A call with product
      // "IC" on "IC2409" has two letters, and 2 != 3, so its own C stays.
      if (key.size() == letters + 1 && key.compare(0, letters, underlying, 0, letters) == 0) key.pop_back();
    }
  }
  return key;
}

// Applies the same length cut and "_o" cut as productKey, so the result can be looked up among the
// index's keys: "m_o" finds "m". There is no record here to tell a call from a put, so "mC" is not
// folded; callers pass keys that already are.
std::string cutProductCode(const char* product) {
  std::string key(product ? product : "");
  key = key.substr(0, kProductKeyChars);
  if (const auto cut = key.find("_o"); cut != std::string::npos) key.resize(cut);
  return key;
}

std::string joinKeys(const std::vector<std::string>& keys) {
  std::string out;
  // Only the first eight keys are written, to keep the trace line short; an ellipsis marks the
  // rest.
  for (std::size_t i = 0; i < keys.size() && i < kLoggedKeys; ++i) {
    if (i) out += ",";
    out += keys[i];
  }
  if (keys.size() > kLoggedKeys) out += ",…";
  return out;
}

void traceUtf8(const char* line) { TracePrint("%s", utf8ToAcp(line)); }

std::unique_ptr<ZRContract> resolvedContract(const char* code, uint32_t kind, int exchangeType) {
  auto c = std::make_unique<ZRContract>(code, kind);
  // The exchange kind is set before resolving, so that the lookup has it. Resolving uses the
  // tables, so this must not be called with their mutex held.
  c->exchange_type = static_cast<uint32_t>(exchangeType);
  c->resolve(0);
  return c;
}

// Holds its own copy of the code, because the record it came from may be read only while the
// tables are locked.
struct Pending {
  std::string code;
  uint32_t kind;
};

// Descriptors are resolved after the walk: resolving looks the tables up, which the walk must not do.
void appendResolved(const std::vector<Pending>& pending, int exchangeType, std::vector<std::unique_ptr<ZRContract>>& out) {
  for (const Pending& p : pending) out.push_back(resolvedContract(p.code.c_str(), p.kind, exchangeType));
}

// The futures kinds list their option underlyings from the index; the simulated CTP (4) is one of them.
bool isIndexedKind(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5; }

}  // namespace

void setProductListProvider(std::function<std::vector<ProductEntry>(int)> provider) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  // An empty function is allowed: the product list is then empty, and so are the queries that
  // intersect with it.
  g_productList = std::move(provider);
}

std::vector<std::pair<std::string, std::string>> queryExchangeNamesByKind(int kind) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!isExchangeKind(kind)) return out;
  std::set<std::string> seen;
  forEachFilled(kind, [&](const ContractTradeInfo& r) {
    // The first record of an exchange decides both its place in the list and its name; later ones
    // are dropped by the failed insert. Without a name the id is shown.
    if (r.exchange[0] == '\0' || !seen.insert(r.exchange).second) return;
    out.emplace_back(r.exchange, r.exchangeName[0] ? r.exchangeName : r.exchange);
  });
  return out;
}

// Brings the kind's index up to the current table. A rebuild destroys the old series, so pointers
// that queryContractsByProduct returned earlier become invalid.
void buildOptionProductIndex(int kind) {
  if (!isExchangeKind(kind)) return;
  OptionProductIndex& index = g_indexes[kind];
  std::vector<std::string> checks;
  {
    const std::shared_ptr<ContractTable> table = tillerbay::frontendContractTable(kind);
    std::lock_guard<std::mutex> lock(tillerbay::frontendContractTablesMutex());
    // The same table object means the index stands, which makes repeated calls cheap. Records
    // added in place to that table therefore appear only after the table is replaced or
    // resetContractPickers has run.
    if (table.get() == index.source) return;
    index.productsByExchange.clear();
    index.seriesByProduct.clear();
    // Recorded even when there is no table: the lists are then empty, and the next call returns at
    // the test above.
    index.source = table.get();
    if (!table) return;
    std::set<std::string> productSeen;
    std::map<std::string, int32_t> seriesExpiry;  // key|underlying|marker -> expiry of the series
    const ContractTradeInfo* records = table->records();
    for (int i = 0; i < table->used(); ++i) {
      const ContractTradeInfo& r = records[i];
      if (!filled(r) || !isOptionRecord(r) || r.product[0] == '\0') continue;
      const std::string key = productKey(r);
      // The insert comes last in the condition, so a record without an exchange does not use up
      // the product's one entry. The same product on two exchanges gets an entry under each.
      if (!key.empty() && r.exchange[0] != '\0' && productSeen.insert(std::string(r.exchange) + "|" + key).second) {
        ProductEntry e;
        setText(e.productCode, key);
        setText(e.productName, r.productName[0] ? r.productName : key);
        setText(e.exchangeId, r.exchange);
        setText(e.exchangeName, r.exchangeName);
        index.productsByExchange[r.exchange].push_back(e);
      }
      // Such a record has still contributed its product above, but it has no series to belong to.
      if (r.underlying[0] == '\0') continue;
      const std::string marker(r.optionSeries, strnlen(r.optionSeries, sizeof r.optionSeries));
      const std::string seriesId = key + "|" + r.underlying + "|" + marker;
      auto& list = index.seriesByProduct[key];
      // The first record of a key, underlying and marker creates the series and gives it its
      // expiry; the many strikes that follow go on to the check below.
      if (seriesExpiry.emplace(seriesId, r.expireDate).second) {
        // The table is asked directly, since the front end's own lookup would take the mutex
        // already held here.
        const ContractTradeInfo* own = table->find(r.underlying);
        // The underlying's own listed name is preferred, then the name the option carries, then
        // the bare code.
        std::string name = (own && filled(*own) && own->name[0]) ? own->name
                           : r.underlyingName[0]                 ? r.underlyingName
                                                                 : r.underlying;
        auto s = std::make_unique<ZRContract>(r.underlying, tillerbay::kContractFuture);
        s->exchange_type = static_cast<uint32_t>(kind);
        std::snprintf(s->contractName, sizeof s->contractName, "%s%s", name.c_str(), marker.c_str());
        // Underlying plus marker identifies the series within its product: the expiry check
        // compares it, and the sort uses it to break ties.
        setText(s->contractMonth, std::string(r.underlying) + marker);
        setText(s->product, key);
        s->expireDate = r.expireDate;
        list.push_back(std::move(s));
        continue;
      }
      for (const auto& s : list) {
        if (std::strcmp(s->contract, r.underlying) != 0) continue;
        if (std::string(s->contractMonth) != std::string(r.underlying) + marker) continue;
        // A record that agrees on underlying and marker but not on expiry is reported; it does not
        // open a second series.
        if (s->expireDate == r.expireDate) continue;
        char line[512];
        std::snprintf(line, sizeof line,
                      "[SERIES-CHECK] 同标的同标记多到期! underlying=%s marker='%s' expire=%lld vs %ld contract=%s —— "
                      "中缀判据未识别的新格式, 档位链将混链\n",
                      r.underlying, marker.c_str(), static_cast<long long>(s->expireDate),
                      static_cast<long>(r.expireDate), r.contract);
        checks.push_back(line);
      }
    }
    // Sorted after the walk, nearest expiry first, once each list is complete.
    for (auto& [key, list] : index.seriesByProduct)
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->expireDate != b->expireDate) return a->expireDate < b->expireDate;
        return std::strcmp(a->contractMonth, b->contractMonth) < 0;
      });
  }
  // The messages were collected during the walk and are traced here, after the tables' mutex is
  // released.
  for (const std::string& line : checks) traceUtf8(line.c_str());
}

// Returns the provider's products that also have contracts on the exchange. A null exchange
// matches nothing and gives an empty list.
std::vector<ProductEntry> queryProductByExchange(int kind, const char* exchangeId) {
  std::vector<ProductEntry> out;
  if (!isExchangeKind(kind)) return out;
  std::vector<std::string> poolKeys;
  std::set<std::string> pool;
  if (exchangeId != nullptr) {
    forEachFilled(kind, [&](const ContractTradeInfo& r) {
      if (!eq(r.exchange, exchangeId)) return;
      // Stock options are listed by what they are written on, so their key is an option's
      // underlying; for the other kinds it is the product of a record that is not an option.
      const char* key = nullptr;
      if (kind == kSoptKind)
        key = isOptionRecord(r) ? r.underlying : nullptr;
      else
        key = isOptionRecord(r) ? nullptr : r.product;
      // The set removes duplicates and answers the membership test below; the vector keeps
      // first-appearance order for the trace line.
      if (key && *key && pool.insert(key).second) poolKeys.push_back(key);
    });
  }
  std::vector<std::string> listKeys;
  for (const ProductEntry& e : productList(kind)) {
    if (!eq(e.exchangeId, exchangeId)) continue;
    listKeys.push_back(e.productCode);
    if (pool.count(e.productCode)) out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ProductEntry& a, const ProductEntry& b) { return std::strcmp(a.productCode, b.productCode) < 0; });
  char line[1024];
  std::snprintf(line, sizeof line, "[queryProductByExchange] exType=%d exchange=%s 池侧键=%zu(%s) 品种表侧=%zu(%s) 交集=%zu%s\n",
                kind, exchangeId ? exchangeId : "(null)", poolKeys.size(), joinKeys(poolKeys).c_str(), listKeys.size(),
                joinKeys(listKeys).c_str(), out.size(), out.empty() ? "  [!!] 品种下拉将为空" : "");
  traceUtf8(line);
  return out;
}

// Like queryProductByExchange for option underlyings, but without an exchange filter and in the
// provider's own order.
std::vector<ProductEntry> querySoptUnderlyingProductsAllExchanges(int kind) {
  std::vector<ProductEntry> out;
  if (!isExchangeKind(kind)) return out;
  std::set<std::string> pool;
  forEachFilled(kind, [&](const ContractTradeInfo& r) {
    if (isOptionRecord(r) && r.underlying[0]) pool.insert(r.underlying);
  });
  const std::vector<ProductEntry> list = productList(kind);
  for (const ProductEntry& e : list)
    if (pool.count(e.productCode)) out.push_back(e);
  char line[256];
  std::snprintf(line, sizeof line, "[querySoptUnderlyingProductsAllExchanges] exType=%d 池侧标的=%zu 品种表=%zu 结果=%zu\n",
                kind, pool.size(), list.size(), out.size());
  traceUtf8(line);
  return out;
}

std::vector<ProductEntry> queryTradableProductsByExchange(int kind, const char* exchangeId) {
  if (!isExchangeKind(kind) || exchangeId == nullptr) return {};
  // Indexed kinds get a copy of the stored list, which a later rebuild does not disturb. The other
  // kinds keep just those products for which a series exists.
  if (isIndexedKind(kind)) {
    buildOptionProductIndex(kind);
    const auto& products = g_indexes[kind].productsByExchange;
    const auto it = products.find(exchangeId);
    return it == products.end() ? std::vector<ProductEntry>{} : it->second;
  }
  std::vector<ProductEntry> out;
  for (const ProductEntry& e : queryProductByExchange(kind, exchangeId))
    if (!queryContractsByProduct(kind, e.productCode).empty()) out.push_back(e);
  return out;
}

// The pointers returned are owned by the index or by the stock-option list; a caller must not keep
// them across a rebuild or a reset.
std::vector<const ZRContract*> queryContractsByProduct(int kind, const char* productCode) {
  std::vector<const ZRContract*> out;
  if (!isExchangeKind(kind) || productCode == nullptr) return out;
  if (isIndexedKind(kind)) {
    buildOptionProductIndex(kind);
    const auto& series = g_indexes[kind].seriesByProduct;
    const auto it = series.find(cutProductCode(productCode));
    if (it != series.end())
      for (const auto& s : it->second) out.push_back(s.get());
    return out;
  }
  // Built on first use only. Delivery months that arrive in the table later show up after
  // buildSoptUnderlyingSeries is called again or the pickers are reset.
  if (kind == kSoptKind && g_soptSeries.empty()) buildSoptUnderlyingSeries();
  bool isUnderlying = false;
  forEachFilled(kind, [&](const ContractTradeInfo& r) {
    if (isOptionRecord(r) && eq(r.underlying, productCode)) isUnderlying = true;
  });
  // A listed ETF counts only while at least one filled option record names it as underlying, even
  // if its series are still cached.
  if (!isUnderlying) return out;
  for (const auto& s : g_soptSeries)
    if (eq(s->product, productCode) && eq(s->contract, productCode)) out.push_back(s.get());
  return out;
}

void buildSoptUnderlyingSeries() {
  // Ends the life of all series handed out before, so the callers' pointers must be dropped first.
  g_soptSeries.clear();
  for (const EtfEntry& etf : kEtfs) {
    std::string code6 = etf.code;
    // "510050.ss" becomes "510050", the form in which option records name their underlying.
    if (code6.size() > 3 && (code6.ends_with(".ss") || code6.ends_with(".sz"))) code6 = code6.substr(0, 6);
    std::vector<int32_t> months;
    collectDeliveryMonths(kSoptKind, code6.c_str(), months);
    // The months come in table order and are sorted so that each ETF's series run from the nearest
    // month. An ETF without months adds no series.
    std::sort(months.begin(), months.end());
    for (int32_t month : months) {
      auto s = std::make_unique<ZRContract>(code6.c_str(), tillerbay::kContractStockOption);
      s->exchange_type = kSoptKind;
      setText(s->product, code6);
      setText(s->contractName, utf8ToAcpString(etf.name));
      setText(s->stockCode, etf.code);
      setText(s->exchange, etf.exchange);
      std::snprintf(s->contractMonth, sizeof s->contractMonth, "%d", month);
      g_soptSeries.push_back(std::move(s));
    }
  }
}

const std::vector<std::unique_ptr<ZRContract>>& soptUnderlyingSeries() { return g_soptSeries; }

namespace {

// Shared by the two queries below; `byExchange` picks the record field to compare and the name in
// the trace line. Both option marks are tested, so a record carrying either one is left out.
std::vector<std::unique_ptr<ZRContract>> plainContracts(int kind, const char* value, bool byExchange) {
  std::vector<std::unique_ptr<ZRContract>> out;
  std::vector<Pending> pending;
  std::size_t looked = 0;
  forEachFilled(kind, [&](const ContractTradeInfo& r) {
    // Counts every filled record, before any filter, so the trace shows whether an empty result
    // came from an empty table or from no match.
    ++looked;
    if (isOptionRecord(r) || r.isOption) return;
    if (!eq(byExchange ? r.exchange : r.product, value)) return;
    pending.push_back({r.contract, static_cast<uint32_t>(r.kind)});
  });
  appendResolved(pending, kind, out);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    // The comparison is bounded by the size of the contract field.
    return std::strncmp(a->contract, b->contract, sizeof a->contract) < 0;
  });
  char line[256];
  std::snprintf(line, sizeof line, "[%s] exType=%d %s=%s cp=%d map_size=%zu hit=%zu\n",
                byExchange ? "queryContractByExchangeFromMemory" : "queryContractByProductFromMemory", kind,
                byExchange ? "exchange" : "product", value ? value : "(null)", 0, looked, out.size());
  traceUtf8(line);
  return out;
}

}  // namespace

std::vector<std::unique_ptr<ZRContract>> queryContractByExchangeFromMemory(int kind, const char* exchangeId) {
  if (kind < 0 || kind >= kExchangeKindCount) {
    TracePrint("[queryContractByExchangeFromMemory] invalid exType=%d, return empty\n", kind);
    return {};
  }
  // Tested here so that the trace tells a missing table from one without matches.
  if (!tillerbay::frontendContractTable(kind)) {
    TracePrint("[queryContractByExchangeFromMemory] exType=%d slot=null, return empty\n", kind);
    return {};
  }
  return plainContracts(kind, exchangeId, true);
}

std::vector<std::unique_ptr<ZRContract>> queryContractByProductFromMemory(int kind, const char* productCode) {
  if (!isExchangeKind(kind)) return {};
  return plainContracts(kind, productCode, false);
}

// Adds to `months` without clearing it; a month already there, also from an earlier call, is not
// added twice. The order is that of the table.
void collectDeliveryMonths(int kind, const char* underlying, std::vector<int32_t>& months) {
  if (!isExchangeKind(kind) || underlying == nullptr) return;
  const std::shared_ptr<ContractTable> table = tillerbay::frontendContractTable(kind);
  std::lock_guard<std::mutex> lock(tillerbay::frontendContractTablesMutex());
  if (!table) return;
  const ContractTradeInfo* records = table->records();
  for (int i = 0; i < table->used(); ++i) {
    const ContractTradeInfo& r = records[i];
    if (!r.isOption || !eq(r.underlying, underlying)) continue;
    if (std::find(months.begin(), months.end(), r.deliveryMonth) == months.end()) months.push_back(r.deliveryMonth);
  }
}

void collectOptionsOfMonth(int kind, const char* underlying, int32_t month, int32_t callOrPut,
                           std::vector<std::unique_ptr<ZRContract>>& out) {
  if (!isExchangeKind(kind) || underlying == nullptr) return;
  std::vector<Pending> pending;
  {
    const std::shared_ptr<ContractTable> table = tillerbay::frontendContractTable(kind);
    std::lock_guard<std::mutex> lock(tillerbay::frontendContractTablesMutex());
    if (!table) return;
    const ContractTradeInfo* records = table->records();
    for (int i = 0; i < table->used(); ++i) {
      const ContractTradeInfo& r = records[i];
      if (r.contract[0] && eq(r.underlying, underlying) && r.deliveryMonth == month && r.callOrPut == callOrPut)
        pending.push_back({r.contract, static_cast<uint32_t>(r.kind)});
    }
  }
  appendResolved(pending, kind, out);
}

void collectOptionsOfSeries(int kind, int32_t callOrPut, const char* seriesCode, const char* defaultMarker,
                            std::vector<std::unique_ptr<ZRContract>>& out) {
  if (!isExchangeKind(kind) || seriesCode == nullptr) return;
  const std::string_view series = seriesCode;
  std::vector<Pending> pending;
  // Compared in place: the walk visits every record of the table, the side and the underlying first.
  forEachFilled(
      kind, [&](const ContractTradeInfo& r) { pending.push_back({r.contract, static_cast<uint32_t>(r.kind)}); },
      [&](const ContractTradeInfo& r) {
        if (r.callOrPut != callOrPut || !isNonEmptyPrefixOf(r.underlying, sizeof r.underlying, series)) return false;
        const std::size_t length = strnlen(r.underlying, sizeof r.underlying);
        const std::string_view marker(r.optionSeries, strnlen(r.optionSeries, sizeof r.optionSeries));
        // For series "m2409MS" and underlying "m2409", the rest "MS" must equal the record's
        // marker. A shorter underlying such as "m240" also starts the series, but its rest "9MS"
        // would have to be the marker, so it normally drops out.
        if (series.size() > length) return marker == series.substr(length);
        // The code is the bare underlying: a null default accepts each marker, while "" accepts
        // only records without one.
        return defaultMarker == nullptr || marker == defaultMarker;
      });
  appendResolved(pending, kind, out);
}

void resetContractPickers() {
  for (OptionProductIndex& index : g_indexes) {
    // Clearing the source as well forces the next query to rebuild, even for the same table. The
    // product-list provider stays installed.
    index.source = nullptr;
    index.productsByExchange.clear();
    index.seriesByProduct.clear();
  }
  g_soptSeries.clear();
}
