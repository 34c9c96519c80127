#include "transport/proxy/contract_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/trace_print_utf8.h"
#include "shared/records/wire_records.h"
#include "transport/proxy/ui_thread_poster.h"

namespace {

bool isKind(int32_t kind) { return kind >= 0 && kind < 8; }

template <std::size_t N, std::size_t M>
void copyCut(char (&to)[N], const char (&from)[M], std::size_t keep) {
  const std::size_t n = std::min({keep, N - 1, strnlen(from, M)});
  std::memset(to, 0, N);
  std::memcpy(to, from, n);
}

void fillRecord(ContractTradeInfo& info, const ContractListFields& f) {
  info.kind = f.kind;
  info.exchangeCode = f.exchangeCode;
  copyCut(info.contract, f.contract, 30);
  copyCut(info.name, f.name, 63);
  copyCut(info.product, f.product, 63);
  copyCut(info.productName, f.productName, 63);
  copyCut(info.exchange, f.exchange, 8);
  copyCut(info.exchangeName, f.exchangeName, 63);
  info.multiplier = f.multiplier;
  info.minTick = f.minTick;
  info.longMarginRatio = f.longMarginRatio;
  info.shortMarginRatio = f.shortMarginRatio;
  info.dayOpen = f.dayOpen;
  info.dayClose = f.dayClose;
  info.nightOpen = f.nightOpen;
  info.nightClose = f.nightClose;
  info.isOption = f.isOption != 0;
  copyCut(info.underlying, f.underlying, 63);
  copyCut(info.underlyingName, f.underlyingName, 127);
  info.deliveryMonth = f.deliveryMonth;
  info.callOrPut = f.callOrPut;
  info.strike = f.strike;
  info.underlyingMultiple = f.underlyingMultiple;
  info.openDate = static_cast<int32_t>(f.openDate);
  info.expireDate = static_cast<int32_t>(f.expireDate);
  info.isPlaceholder = f.isPlaceholder != 0;
  info.openRatioByMoney = f.commission[0];
  info.openRatioByVolume = f.commission[1];
  info.closeRatioByMoney = f.commission[2];
  info.closeRatioByVolume = f.commission[3];
  info.closeTodayRatioByMoney = f.commission[4];
  info.closeTodayRatioByVolume = f.commission[5];
  copyCut(info.frontendText, f.frontendText, 63);
  info.frontendValue = f.frontendValue;
  info.maxLimitOrderVolume = f.maxLimitOrderVolume;
  copyCut(info.optionSeries, f.optionSeries, 7);
}

double ratioForCsv(double v) { return v < 1e300 ? v : 0.0; }  // unset values and NaN read as 0

}  // namespace

ContractTables::ContractTables(std::function<void(const std::string&)> requestSnapshot)
    : requestSnapshot_(std::move(requestSnapshot)) {}

ContractTables::~ContractTables() = default;

int ContractTables::capacityOf(int32_t kind) const {
  if (capacityOverride_[kind] > 0) return capacityOverride_[kind];
  return kind == 7 ? 5000 : 50000;
}

void ContractTables::onContractListRecord(const ContractListRecord& record) {
  const int32_t kind = record.exchangeType;
  if (!isKind(kind)) return;
  std::lock_guard<std::mutex> lock(assemblyMutex_);
  if (record.isFirst) {
    staging_[kind] = std::make_shared<FIX_STRING_OBJECT_POOL_MAP>(capacityOf(kind));
    dropped_[kind] = 0;
  } else if (!staging_[kind]) {
    staging_[kind] = std::make_shared<FIX_STRING_OBJECT_POOL_MAP>(capacityOf(kind));  // the first record was lost
  }
  ContractListFields f;
  std::memcpy(&f, record.contract, sizeof f);
  if (f.contract[0] != '\0') {
    char code[31];
    copyCut(code, f.contract, 30);
    if (ContractTradeInfo* info = staging_[kind]->acquire(code)) fillRecord(*info, f);
    else ++dropped_[kind];
  }
  if (!record.isLast) return;

  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> table = std::move(staging_[kind]);
  if (dropped_[kind] != 0) {
    TracePrintUtf8("[合约快照] [!!] 前端重组表已满 exchange_type=%d 已装=%zu 丢弃=%zu —— 前端按 product/underlying "
                   "的反推查询会出空, 需调大容量(与后端同口径)\n",
                   kind, table->size(), dropped_[kind]);
    dropped_[kind] = 0;
  }
  tillerbay::replaceFrontendContractTable(kind, table);  // the old table lives on while referred to
  ready_[kind].store(1);
  AccountList released;
  {
    std::lock_guard<std::mutex> list(listMutex_);
    auto it = waiting_.find(kind);
    if (it != waiting_.end()) {
      released = std::move(it->second);
      waiting_.erase(it);
    }
    snapshotRequested_[kind] = 0;
  }
  TracePrintUtf8("[登录后] 合约池就绪 ex=%d 条数=%zu 放行等待账户=%zu\n", kind, table->size(), released.size());
  if (!released.empty()) releaseAccounts(std::move(released));
  writeCsv(kind, *table);
}

void ContractTables::writeCsv(int32_t kind, const FIX_STRING_OBJECT_POOL_MAP& table) const {
  char path[512];
  std::snprintf(path, sizeof path, "%s/instrument_list_%d.csv", dumpFolder_.c_str(), kind);
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fputs("contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,longMarginRatio,"
             "shortMarginRatio\n",
             f);
  const ContractTradeInfo* r = table.records();
  for (int i = 0; i < table.used(); ++i) {
    const ContractTradeInfo& c = r[i];
    if (c.isPlaceholder || c.contract[0] == '\0') continue;
    std::fprintf(f, "%s,%s,%s,%d,%.4f,%ld,%.2f,%s,%g,%g,%g\n", c.contract, c.product, c.underlying, c.callOrPut,
                 c.strike, static_cast<long>(c.expireDate), c.multiplier, c.exchange, c.minTick,
                 ratioForCsv(c.longMarginRatio), ratioForCsv(c.shortMarginRatio));
  }
  std::fclose(f);
}

void ContractTables::onCommissionRates(const CommissionRateRecord& record) {
  if (!isKind(record.exchangeType) || record.contract[0] == '\0' || record.accountId[0] == '\0') return;
  // The rates belong to the account alone: the shared table of the kind keeps its own.
  char account[33], contract[35];
  copyCut(account, record.accountId, 32);
  copyCut(contract, record.contract, 34);
  std::lock_guard<std::mutex> lock(commissionMutex_);
  commissions_[account][contract] = record;
}

std::optional<CommissionRateRecord> ContractTables::commissionRates(const char* accountId, const char* contract) const {
  if (!accountId || !contract) return std::nullopt;
  std::lock_guard<std::mutex> lock(commissionMutex_);
  auto a = commissions_.find(accountId);
  if (a == commissions_.end()) return std::nullopt;
  auto c = a->second.find(contract);
  if (c == a->second.end()) return std::nullopt;
  return c->second;
}

void ContractTables::dropAccount(const char* accountId) {
  if (!accountId || !accountId[0]) return;
  std::lock_guard<std::mutex> lock(commissionMutex_);
  commissions_.erase(accountId);
}

void ContractTables::onProductNames(const ProductNameRecord& record) {
  char key[33];
  copyCut(key, record.key, 32);
  std::lock_guard<std::mutex> lock(tableMutex_);
  if (record.first || stagingNamesKey_ != key) {
    stagingNames_.clear();
    stagingNamesKey_ = key;
  }
  if (record.code[0] != '\0') {
    ProductNameEntry e;
    copyCut(e.code, record.code, 15);
    copyCut(e.name, record.name, 32);
    stagingNames_.push_back(e);
  }
  if (!record.last) return;
  productNames_[stagingNamesKey_] = std::make_shared<const ProductNames>(std::move(stagingNames_));
  stagingNames_.clear();
  stagingNamesKey_.clear();
}

std::shared_ptr<const ContractTables::ProductNames> ContractTables::findProductNames(const char* key) const {
  if (!key || !key[0]) return nullptr;
  std::lock_guard<std::mutex> lock(tableMutex_);
  auto it = productNames_.find(key);
  return it == productNames_.end() ? nullptr : it->second;
}

void ContractTables::removeProductNames(const char* key) {
  if (!key || !key[0]) return;
  std::lock_guard<std::mutex> lock(tableMutex_);
  productNames_.erase(key);
}

void ContractTables::onProducts(const ProductRecord& record) {
  const int32_t kind = record.exchangeType;
  if (!isKind(kind)) return;
  std::lock_guard<std::mutex> lock(tableMutex_);
  if (record.first || kind != stagingProductKind_) {
    stagingProducts_.clear();
    stagingProductKind_ = kind;
  }
  if (record.productId[0] != '\0') {
    auto p = std::make_shared<FrontendProductData>();
    std::memset(p.get(), 0, sizeof *p);
    copyCut(p->productId, record.productId, 32);
    copyCut(p->text37, record.text37, 32);
    copyCut(p->text70, record.text70, 15);
    copyCut(p->text86, record.text86, 32);
    std::memcpy(p->values, record.values, sizeof p->values);
    std::memcpy(p->ints, record.ints, sizeof p->ints);
    stagingProducts_.push_back(std::move(p));
  }
  if (!record.last) return;
  products_[kind] = std::move(stagingProducts_);  // a complete list replaces the old one
  stagingProducts_.clear();
  stagingProductKind_ = -1;
}

std::vector<std::shared_ptr<const FrontendProductData>> ContractTables::getProductsByExchange(int32_t kind) const {
  if (!isKind(kind)) return {};
  std::lock_guard<std::mutex> lock(tableMutex_);
  return products_[kind];
}

void ContractTables::onAccountLoggedIn(const char* accountId, int32_t kind) {
  if (!accountId || !accountId[0]) return;
  if (!isKind(kind)) {
    TracePrintUtf8("[登录后] [!] acct=%s exchange_type=%d 越界, 跳过登录后处理\n", accountId, kind);
    return;
  }
  if (ready_[kind].load()) {
    releaseAccounts({accountId});
    return;
  }
  bool wasClear;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    AccountList& list = waiting_[kind];
    if (std::find(list.begin(), list.end(), accountId) == list.end()) list.push_back(accountId);
    wasClear = snapshotRequested_[kind] == 0;
    snapshotRequested_[kind] = 1;
  }
  TracePrintUtf8("[登录后] acct=%s ex=%d 合约池未就绪 → %s, 排队等池\n", accountId, kind,
                 wasClear ? "请求合约快照" : "快照已在途");
  if (wasClear && requestSnapshot_) requestSnapshot_(accountId);
}

void ContractTables::releaseAccounts(AccountList accounts) {
  PostLoginHandler handler;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    if (!postLogin_) {
      pending_.insert(pending_.end(), accounts.begin(), accounts.end());
      return;
    }
    handler = postLogin_;
  }
  postUiFunction([handler, accounts = std::move(accounts)] { handler(accounts); });
}

void ContractTables::setPostLoginHandler(PostLoginHandler handler) {
  AccountList pending;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    postLogin_ = handler;
    if (handler) pending.swap(pending_);  // an empty handler keeps them for the next one
  }
  if (handler && !pending.empty()) postUiFunction([handler, pending = std::move(pending)] { handler(pending); });
}

bool ContractTables::isAccountAwaitingContracts(const char* accountId) const {
  if (!accountId || !accountId[0]) return false;
  std::lock_guard<std::mutex> lock(listMutex_);
  for (const auto& [kind, list] : waiting_)
    if (std::find(list.begin(), list.end(), accountId) != list.end()) return true;
  return std::find(pending_.begin(), pending_.end(), accountId) != pending_.end();
}

bool ContractTables::contractReady(int32_t kind) const { return isKind(kind) && ready_[kind].load() != 0; }
