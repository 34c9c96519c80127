/*
 * Builds the exchange and product rows for an account and publishes them in frames, choosing the
 * content by the account's exchange type. The row builders fill fixed-size records and flag the
 * ends of the whole list; a shared sender then cuts the list into events. The installer hooks both
 * publishers, and the step that applies display names to a contract table, into the account worker
 * services, so it has to run before those services are used for a login.
 */
#include "strategy/exchange_product_lists.h"

#include <algorithm>
#include <cstring>

#include "backend/account_worker_services.h"
#include "backend/transport_hooks.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/code_page.h"
#include "shared/records/ctp_account.h"
#include "shared/records/display_names.h"
#include "shared/records/exchange_type.h"
#include "shared/records/wire_records.h"
#include "strategy/contract_display_names.h"
#include "strategy/gbk_text.h"

namespace {

// The four kinds that share the built-in futures exchanges and the product dictionary.
bool futuresKind(int kind) {
  return kind == static_cast<int>(ExchangeType::CTP) || kind == static_cast<int>(ExchangeType::OpenCTP) ||
         kind == static_cast<int>(ExchangeType::SimNow) || kind == static_cast<int>(ExchangeType::PaperCTP);
}

constexpr const char* kSse = "SSE";
constexpr const char* kSzse = "SZSE";
constexpr const char* kSseNameUtf8 = "上交所";
constexpr const char* kSzseNameUtf8 = "深交所";

struct EtfUnderlying {
  const char* code;  // with the suffix of its exchange
  const char* name;  // UTF-8
};
// The suffix decides the exchange in productListRows and is cut off before the code is sent, so a
// new entry needs .sz or .ss.
constexpr EtfUnderlying kEtfUnderlyings[] = {
    {"159901.sz", "深证100ETF"}, {"159915.sz", "创业板ETF"}, {"159919.sz", "沪深300ETF"},
    {"159922.sz", "中证500ETF"}, {"510050.ss", "上证50ETF"},  {"510300.ss", "沪深300ETF"},
    {"510500.ss", "中证500ETF"}, {"588000.ss", "科创50ETF"},  {"588080.ss", "科创50ETF易方达"},
};

bool endsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The name must already be in the system code page, as it is copied without conversion; callers
// with UTF-8 literals convert them first.
ExchangeListRow exchangeRow(const char* accountId, const std::string& id, const std::string& name) {
  ExchangeListRow row{};
  copyGbkText(row.accountId, sizeof row.accountId, accountId);
  copyGbkText(row.exchangeId, sizeof row.exchangeId, id);
  copyGbkText(row.exchangeName, sizeof row.exchangeName, name);
  return row;
}

// Marks where the list starts and ends for the receiver; a single row carries both flags. Call it
// after the last row is added.
template <class Row>
void flagEnds(std::vector<Row>& rows) {
  if (rows.empty()) return;
  rows.front().first = 1;
  rows.back().last = 1;
}

// Splits the rows into events of at most perFrame rows: 130 exchange rows at 64 per frame go out
// as 64, 64 and 2. The first and last flags belong to the whole list, so a middle frame has
// neither.
template <class Row>
void sendRows(const std::vector<Row>& rows, int32_t code, const char* accountId, int perFrame) {
  if (rows.empty() || !hasStreamPublisher()) return;
  for (std::size_t at = 0; at < rows.size(); at += static_cast<std::size_t>(perFrame)) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(perFrame), rows.size() - at);
    StreamEvent event{};
    event.header = 24;
    event.type = 4;
    event.code = code;
    copyGbkText(event.key, sizeof event.key, accountId ? accountId : "");
    event.recordCount = static_cast<int32_t>(n);
    event.payloadLength = static_cast<int32_t>(n * sizeof(Row));
    // A raw byte copy, which is why the row types are packed and their sizes asserted. Full frames
    // take 64 x 128 = 8192 bytes of exchanges or 42 x 192 = 8064 bytes of products, so raising a
    // row count or row size needs the payload's capacity checked.
    std::memcpy(event.payload, rows.data() + at, n * sizeof(Row));
    publishEvent(event);
  }
}

}  // namespace

std::vector<ExchangeListRow> exchangeListRows(const CTPAccount* account,
                                              const std::vector<std::pair<std::string, std::string>>& exchanges) {
  std::vector<ExchangeListRow> rows;
  if (account == nullptr) return rows;
  const int kind = account->exchange_type;
  // The broker's answer replaces the built-in list entirely; the two are not merged.
  if (!exchanges.empty()) {
    for (const auto& [id, name] : exchanges) rows.push_back(exchangeRow(account->id, id, name));
  } else if (futuresKind(kind)) {
    for (const char* id : {"SHFE", "DCE", "CZCE", "CFFEX", "INE", "GFEX"})
      rows.push_back(exchangeRow(account->id, id, exchangeChineseName(id)));
  } else if (kind == static_cast<int>(ExchangeType::SOPT)) {
    rows.push_back(exchangeRow(account->id, kSse, utf8ToAcpString(kSseNameUtf8)));
    rows.push_back(exchangeRow(account->id, kSzse, utf8ToAcpString(kSzseNameUtf8)));
  }
  // A kind without a built-in list still yields one row with the account id and blank exchange, so
  // a list with both end flags is sent.
  if (rows.empty()) rows.push_back(exchangeRow(account->id, "", ""));
  flagEnds(rows);
  return rows;
}

// Unlike the exchange list, this one has no placeholder: an account of another kind gives no rows,
// and sendRows then publishes nothing.
std::vector<ProductListRow> productListRows(const CTPAccount& account) {
  std::vector<ProductListRow> rows;
  const int kind = account.exchange_type;
  if (futuresKind(kind)) {
    std::vector<ProductDictionaryEntry> entries;
    buildProductDictionary(entries);
    for (const ProductDictionaryEntry& e : entries) {
      ProductListRow row{};
      row.exchangeType = kind;
      copyGbkText(row.productId, sizeof row.productId, e.code);
      copyGbkText(row.productName, sizeof row.productName, e.name);
      copyGbkText(row.exchangeId, sizeof row.exchangeId, e.exchange);
      copyGbkText(row.exchangeName, sizeof row.exchangeName, e.exchangeName);
      row.multiplier = e.multiplier;
      row.tick = e.tick;
      row.marginRatio = e.ratio;
      row.dayOpen = e.dayOpen;
      row.dayClose = e.dayClose;
      row.nightOpen = e.nightOpen;
      row.nightClose = e.nightClose;
      rows.push_back(row);
    }
  } else if (kind == static_cast<int>(ExchangeType::SOPT)) {
    for (const EtfUnderlying& u : kEtfUnderlyings) {
      std::string code = u.code;
      // Read before the suffix is cut, because the exchange id and name below depend on it.
      // "159901.sz" becomes "159901" under SZSE, and "510050.ss" becomes "510050" under SSE.
      const bool shenzhen = endsWith(code, ".sz");
      if (shenzhen || endsWith(code, ".ss")) code.resize(6);
      ProductListRow row{};
      row.exchangeType = kind;
      copyGbkText(row.productId, sizeof row.productId, code);
      copyGbkText(row.productName, sizeof row.productName, utf8ToAcpString(u.name));
      copyGbkText(row.exchangeId, sizeof row.exchangeId, shenzhen ? kSzse : kSse);
      copyGbkText(row.exchangeName, sizeof row.exchangeName, utf8ToAcpString(shenzhen ? kSzseNameUtf8 : kSseNameUtf8));
      row.multiplier = 10000;
      row.tick = 0.001;
      row.marginRatio = 0;
      row.dayOpen = 930;
      row.dayClose = 1500;
      row.nightOpen = 0;
      row.nightClose = 0;
      rows.push_back(row);
    }
  }
  flagEnds(rows);
  return rows;
}

void publishExchangeList(const CTPAccount& account, const std::vector<std::pair<std::string, std::string>>& exchanges) {
  sendRows(exchangeListRows(&account, exchanges), kExchangeListEvent, account.id, kExchangeRowsPerFrame);
}

void publishProductList(const CTPAccount& account) {
  sendRows(productListRows(account), kProductListEvent, account.id, kProductRowsPerFrame);
}

// Starts from the services already installed and replaces three entries, so the others survive the
// reinstall.
void installLoginContractLists() {
  AccountWorkerServices services = accountWorkerServices();
  services.publishExchangeList = &publishExchangeList;
  services.publishProductList = &publishProductList;
  services.prepareContractTable = [](FIX_STRING_OBJECT_POOL_MAP& table, int exchangeType) {
    // A negative used count is raised to 0 before the cast, which would otherwise turn it into a
    // huge record count.
    applyContractDisplayNames(table.records(), static_cast<std::size_t>(std::max(table.used(), 0)), exchangeType);
  };
  installAccountWorkerServices(std::move(services));
}
