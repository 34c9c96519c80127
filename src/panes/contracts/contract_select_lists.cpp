// What each tab of the contract selection pane lists: the favourites (the back end's, loaded by a
// front-end job), the exchange, product and futures of tabs 1 and 4, and the option product,
// underlying and option chain of tabs 2 and 3.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "backend/favorite_commands.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/selection_texts.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "transport/proxy/client_proxy.h"

namespace panes::contracts {

namespace pui = platform::ui;

namespace {

// Exchange kind 3 is handled apart from the futures kinds in this file: its options are looked up
// by underlying contract and month, and its futures tab lists stock underlyings.
constexpr int32_t kSopt = 3;
constexpr int kResolveWaitSeconds = 120;

bool isFuturesKind(int32_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }

// Builds the front end's contract from one favourite record. The name arrives in UTF-8 and is
// converted to the ANSI code page before it is stored, so any text shown in UTF-8 must convert it
// back, as onFavoriteRows does for its notice. For a combination the same name also goes into
// longName. The result has no legs yet and is not resolved; the job in postFavoritesJob does both.
std::unique_ptr<ZRContract> contractOfFavorite(const QKFavoriteContract& f) {
  char code[34] = {};
  copyFixedText(code, sizeof code, f.contract);
  auto c = std::make_unique<ZRContract>(code, static_cast<uint32_t>(f.contractType));
  copyFixedText(c->favoriteId, sizeof c->favoriteId, f.favoriteId);
  copyFixedText(c->userId, sizeof c->userId, f.userId);
  copyFixedText(c->accountId, sizeof c->accountId, f.accountId);
  char name[129] = {};
  copyFixedText(name, sizeof name, f.contractName);
  const std::string gbk = utf8ToAcpString(name);
  copyFixedText(c->contractName, sizeof c->contractName, gbk.c_str());
  if (f.isMultiLeg != 0) copyFixedText(c->longName, sizeof c->longName, gbk.c_str());
  copyFixedText(c->GUID, sizeof c->GUID, f.guid);
  c->isMultiLeg = f.isMultiLeg != 0;
  if (c->isMultiLeg) c->clearLegs();  // the combination's legs come from the back end
  c->minTick = f.minTick;
  c->exchange_type = static_cast<uint32_t>(f.exchangeType);
  return c;
}

}  // namespace

// One finished load on its way from the job thread to the UI thread. contracts and legsGone run in
// parallel: entry i of one describes entry i of the other, so both must be pushed for each record.
struct CDockingContractSelectWnd::FavoriteLoad {
  uint64_t generation = 0;
  std::vector<std::unique_ptr<ZRContract>> contracts;
  std::vector<bool> legsGone;
};

// Takes the load as an LPARAM because that is how it travels in the window message. It must not be
// used on a load already given to onFavoriteRows, which deletes it itself.
void releaseFavoriteLoad(pui::LPARAM load) { delete reinterpret_cast<CDockingContractSelectWnd::FavoriteLoad*>(load); }

void CDockingContractSelectWnd::loadFavorites() { postFavoritesJob(); }

void CDockingContractSelectWnd::postFavoritesJob() {
  if (hwnd() == nullptr) return;
  // Each request outdates the ones before it. If the counter stands at 5, two quick reloads
  // produce loads 6 and 7; when load 6 arrives the counter reads 7 and onFavoriteRows drops it,
  // whichever load finishes first.
  const uint64_t generation = ++favoritesGeneration_;
  // The window handle is copied here so that the job works from its captured values and never
  // touches the pane, which may be gone by the time the back end answers.
  const pui::HWND window = hwnd();
  qk_frontend_tasks::post(this, [window, generation] {
    auto load = std::make_unique<FavoriteLoad>();
    load->generation = generation;
    // Without a proxy the load stays empty but is still posted, so the favourites table ends up
    // empty instead of keeping its old rows.
    if (QKClientProxy* proxy = clientProxy()) {
      std::vector<QKFavoriteContract> records;
      proxy->queryFavoriteContracts(signedInUserId().c_str(), records);
      for (const QKFavoriteContract& f : records) {
        std::unique_ptr<ZRContract> c = contractOfFavorite(f);
        // Legs must be loaded before the next test, because contractOfFavorite cleared them and an
        // empty leg list is what marks the combination as gone.
        if (c->isMultiLeg) c->loadLegs(kResolveWaitSeconds);
        // A combination deleted with its strategy comes back without legs.
        load->legsGone.push_back(c->isMultiLeg && c->legList.empty());
        c->resolve(kResolveWaitSeconds);
        load->contracts.push_back(std::move(c));
      }
    }
    // Ownership passes to the message only when posting succeeds. If the window no longer exists,
    // the unique_ptr still holds the load and frees it when the job ends.
    if (pui::PostMessage(window, kFavoriteRowsMessage, 0, reinterpret_cast<pui::LPARAM>(load.get()))) load.release();
  });
}

void CDockingContractSelectWnd::onFavoriteRows(FavoriteLoad* raw) {
  // Ownership is taken before the checks, so a stale load or one that arrives while the pane is
  // closing is freed by the early return.
  const std::unique_ptr<FavoriteLoad> load(raw);
  if (load == nullptr || load->generation != favoritesGeneration_ || closing()) return;
  QKClientProxy* proxy = clientProxy();
  // The pane's tick subscriptions are dropped while the old rows still exist; subscribeCurrentTab
  // at the end subscribes again for the new ones.
  if (proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
  std::vector<std::unique_ptr<FavoriteRow>> rows;
  for (std::size_t i = 0; i < load->contracts.size(); ++i) {
    std::unique_ptr<ZRContract>& c = load->contracts[i];
    // While the pane serves as a picker, combinations are left out. This comes before the
    // missing-legs test, so a picker does not raise that notice either.
    if (c->isMultiLeg && m_pickCallback) continue;
    if (load->legsGone[i]) {
      const std::string name = acpToUtf8(c->contractName[0] ? c->contractName : c->contract);
      notifyCommandResult(2, ("自选[" + name + "]引用的多腿组合已不存在(组合随策略删除), 本行跳过").c_str());
      continue;
    }
    // With a proxy, a favourite appears only if it carries an account that is logged in. Without
    // one this filter is skipped, and only the picker's account filter below applies.
    if (proxy != nullptr && (c->accountId[0] == '\0' || !proxy->isAccountLoggedIn(c->accountId))) continue;
    if (!m_pickerAccountId.empty() && m_pickerAccountId != c->accountId) continue;
    auto row = std::make_unique<FavoriteRow>();
    // The index is the position in the back end's list, not in the table. If the second of three
    // favourites is skipped, the two rows carry 0 and 2.
    row->index = static_cast<int32_t>(i);
    row->contract = std::move(c);
    rows.push_back(std::move(row));
  }
  {
    // The swap keeps the locked section short: the old rows move into the local vector and are
    // destroyed when the method returns, after the lock is released.
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    m_favoriteRows.swap(rows);
    m_favoritesTable.rowCount = static_cast<int32_t>(m_favoriteRows.size());
  }
  // Laid out unlocked: the table asks the rows for its column widths.
  m_favoritesTable.autoFitDone = false;
  m_favoritesTable.recalcLayout();
  ++favoriteLoads_;
  subscribeCurrentTab();
  pui::InvalidateRect(hwnd(), nullptr, true);
}

// Removes the row from the table only; nothing is sent to the back end here. An id with no row
// returns early, without a new layout or a change to the removal count.
void CDockingContractSelectWnd::removeFavorite(const std::string& favoriteId) {
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    auto it = std::find_if(m_favoriteRows.begin(), m_favoriteRows.end(),
                           [&](const auto& r) { return favoriteId == r->contract->favoriteId; });
    if (it == m_favoriteRows.end()) return;
    m_favoriteRows.erase(it);
    m_favoritesTable.rowCount = static_cast<int32_t>(m_favoriteRows.size());
  }
  m_favoritesTable.autoFitDone = false;
  m_favoritesTable.recalcLayout();
  ++favoriteRemovals_;
  pui::InvalidateRect(hwnd(), nullptr, true);
}

std::size_t CDockingContractSelectWnd::favoriteCount() {
  const std::lock_guard<std::mutex> lock(m_rowsMutex);
  return m_favoriteRows.size();
}

// Destroys the contracts that m_arbitrageList points to, so rebuildLists follows each call with
// rebuildArbitrageList before the arbitrage rows are used again.
void CDockingContractSelectWnd::clearFuturesList() {
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    m_futuresList.clear();
  }
  m_futuresTable.rowCount = 0;
  m_futuresTable.autoFitDone = false;
}

// The two chain vectors own their raw pointers, so each contract is deleted before the vectors are
// emptied. No lock is taken here, because rebuildLists calls this with the non-recursive
// m_rowsMutex already held when it refills the option table.
void CDockingContractSelectWnd::clearOptionChains() {
  for (ZRContract* c : m_optionTable.callContracts) delete c;
  for (ZRContract* c : m_optionTable.putContracts) delete c;
  m_optionTable.callContracts.clear();
  m_optionTable.putContracts.clear();
}

// Collects one side of the chain for an underlying, with cp 1 for calls and -1 for puts, as
// fillOptionChains uses them. Futures kinds search by the series text in contractMonth, and an
// empty month gives an empty chain. Kind 3 searches by the underlying's contract code and the
// month as a number, so "2503" becomes 2503. Other kinds give an empty chain.
std::vector<std::unique_ptr<ZRContract>> CDockingContractSelectWnd::optionChainOf(const ZRContract& u, int32_t cp) const {
  std::vector<std::unique_ptr<ZRContract>> chain;
  if (isFuturesKind(m_exchangeType)) {
    if (u.contractMonth[0] != '\0') collectOptionsOfSeries(m_exchangeType, cp, u.contractMonth, "", chain);
  } else if (m_exchangeType == kSopt) {
    collectOptionsOfMonth(kSopt, u.contract, std::atoi(u.contractMonth), cp, chain);
  }
  // Strikes run upwards, and the stable sort keeps options with equal strikes in the order they
  // were collected.
  std::stable_sort(chain.begin(), chain.end(), [](const auto& a, const auto& b) { return a->strikePrice < b->strikePrice; });
  for (auto& c : chain) {
    c->exchange_type = static_cast<uint32_t>(m_exchangeType);
    stampContractAccount(c.get(), m_accountId);
  }
  return chain;
}

// Appends to both sides and hands ownership to the raw vectors, so clearOptionChains has to run
// first or the old strikes would remain in front of the new ones.
void CDockingContractSelectWnd::fillOptionChains(const ZRContract& u) {
  for (int32_t cp : {1, -1}) {
    auto& side = cp == 1 ? m_optionTable.callContracts : m_optionTable.putContracts;
    for (auto& c : optionChainOf(u, cp)) side.push_back(c.release());
  }
}

// Settles the choices from the top down: exchange, then product or option product, then
// underlying, and finally the rows of the open tab. Each step relies on the one above being valid.
// Level 1 also reloads the product lists, or the favourites on their tab; other levels keep the
// lists already loaded.
void CDockingContractSelectWnd::rebuildLists(int level) {
  QKClientProxy* proxy = clientProxy();
  if (proxy != nullptr) proxy->ticks().unsubscribeTicksForHandler(this);
  // Forgets the choices that depend on the exchange. With false the option product survives, so
  // that the level 1 lookup on an option tab can keep it if the new exchange lists it too.
  auto clearBelowExchange = [this](bool optionProductToo) {
    m_product.clear();
    m_productName.clear();
    m_underlying.clear();
    m_underlyingName.clear();
    if (optionProductToo) {
      m_optionProduct.clear();
      m_optionProductName.clear();
      m_underlyingIndex = -1;
    }
  };
  // A forced exchange overrides the current one. Its name is left empty here because the lookup by
  // exchange code below fills it in.
  if (!m_forcedExchange.empty() && m_forcedExchange != m_exchange) {
    m_exchange = m_forcedExchange;
    m_exchangeName.clear();
    clearBelowExchange(false);
  }
  const auto exchanges = queryExchangeNamesByKind(m_exchangeType);
  if (m_exchange.empty()) {
    if (!exchanges.empty()) {
      m_exchange = cutText(exchanges.front().first.c_str());
      m_exchangeName = cutText(exchanges.front().second.c_str());
      clearBelowExchange(false);
    } else if (proxy != nullptr) {
      // A kind whose contract table is empty takes the exchanges the back end listed for the account
      // (event 240, kept by the proxy's contract tables under the account id).
      const auto listed = proxy->contractTables().findProductNames(m_accountId.c_str());
      if (listed != nullptr && !listed->empty()) {
        m_exchange = cutText(listed->front().code);
        m_exchangeName = cutText(listed->front().name);
        clearBelowExchange(false);
      }
    }
  } else if (!exchanges.empty()) {
    // A chosen exchange is checked against those of the current kind. If it is listed, only its
    // name is refreshed; if not, the first listed exchange replaces it and the option product goes
    // as well. When the kind lists no exchanges, the choice is left as it stands.
    auto it = std::find_if(exchanges.begin(), exchanges.end(), [this](const auto& e) { return e.first == m_exchange; });
    if (it != exchanges.end()) {
      m_exchangeName = cutText(it->second.c_str());
    } else {
      m_exchange = cutText(exchanges.front().first.c_str());
      m_exchangeName = cutText(exchanges.front().second.c_str());
      clearBelowExchange(true);
    }
  }
  if (level == 1) {
    if (m_currentTab == kTabFavorites) {
      postFavoritesJob();
    } else if (m_currentTab == kTabFutures || m_currentTab == kTabArbitrage) {
      m_productList = queryProductByExchange(m_exchangeType, m_exchange.c_str());
      // The remembered product is kept if the exchange still lists it. Otherwise it is cleared and
      // not replaced by the first entry, because for futures kinds an empty product means that the
      // whole exchange is listed further down.
      auto it = std::find_if(m_productList.begin(), m_productList.end(),
                             [this](const ProductEntry& e) { return m_product == e.productCode; });
      if (it == m_productList.end()) {
        m_product.clear();
        m_productName.clear();
      } else {
        m_productName = cutText(it->productName);
      }
    } else {
      m_optionProductList = queryTradableProductsByExchange(m_exchangeType, m_exchange.c_str());
      auto it = std::find_if(m_optionProductList.begin(), m_optionProductList.end(),
                             [this](const ProductEntry& e) { return m_optionProduct == e.productCode; });
      if (it != m_optionProductList.end()) {
        m_optionProductName = cutText(it->productName);
      } else {
        // An underlying chosen under the lost option product is dropped with it. If no option
        // product was set, the underlying is kept and gets its chance in the month lookup below.
        if (!m_optionProduct.empty()) {
          m_underlying.clear();
          m_underlyingName.clear();
          m_underlyingIndex = -1;
        }
        m_optionProduct.clear();
        m_optionProductName.clear();
        if (!m_optionProductList.empty()) {
          m_optionProduct = cutText(m_optionProductList.front().productCode);
          m_optionProductName = cutText(m_optionProductList.front().productName);
        }
      }
    }
  }
  const bool optionTab = m_currentTab == kTabOptions || m_currentTab == kTabCombinations;
  if (optionTab && !m_optionProduct.empty()) {
    m_underlyingList = queryContractsByProduct(m_exchangeType, m_optionProduct.c_str());
    // The index is worked out afresh from the remembered month, since positions change with the
    // list. With months 2503, 2506 and 2509 and "2506" remembered, it becomes 1. If "2506" is no
    // longer listed, the choice is cleared and the fallback below takes index 0, which is 2503.
    m_underlyingIndex = -1;
    if (m_underlyingList.empty()) {
      m_underlying.clear();
      m_underlyingName.clear();
    } else if (!m_underlying.empty()) {
      for (std::size_t i = 0; i < m_underlyingList.size(); ++i)
        if (m_underlying == m_underlyingList[i]->contractMonth) {
          m_underlyingIndex = static_cast<int32_t>(i);
          break;
        }
      if (m_underlyingIndex < 0) {
        m_underlying.clear();
        m_underlyingName.clear();
      }
    }
    if (!m_underlyingList.empty() && m_underlying.empty()) {
      m_underlyingIndex = 0;
      m_underlying = cutText(m_underlyingList.front()->contractMonth);
      m_underlyingName = cutText(m_underlyingList.front()->contractName);
    }
  }
  // Null when no underlying is chosen. The pointer is borrowed from m_underlyingList, which is why
  // the combinations tab clones the contract before keeping it.
  const ZRContract* u = m_underlyingIndex >= 0 && m_underlyingIndex < static_cast<int32_t>(m_underlyingList.size())
                            ? m_underlyingList[static_cast<std::size_t>(m_underlyingIndex)]
                            : nullptr;
  // Without an account the futures, arbitrage and option tables are all emptied, whichever tab is
  // open.
  if (m_accountId.empty()) {
    clearFuturesList();
    rebuildArbitrageList();
    for (ZRContract* c : m_optionTable.monthContracts) delete c;
    m_optionTable.monthContracts.clear();
    clearOptionChains();
    m_optionTable.rowCount = 0;
    m_optionTable.vPosition = 0;
    m_optionTable.measureColumns();
  } else if (m_currentTab == kTabFutures || m_currentTab == kTabArbitrage) {
    clearFuturesList();
    std::vector<std::unique_ptr<ZRContract>> list;
    // Kind 3 ignores the chosen exchange and product here: it lists the option underlyings of all
    // exchanges, each as a stock contract resolved on its own.
    if (m_exchangeType == kSopt) {
      for (const ProductEntry& p : querySoptUnderlyingProductsAllExchanges(kSopt)) {
        auto c = std::make_unique<ZRContract>(p.productCode, tillerbay::kContractStock);
        c->exchange_type = kSopt;
        copyFixedText(c->underlying, sizeof c->underlying, p.productCode);
        copyFixedText(c->underlyingName, sizeof c->underlyingName, p.productName);
        c->resolve(kResolveWaitSeconds);
        list.push_back(std::move(c));
      }
    } else if (!m_product.empty()) {
      list = queryContractByProductFromMemory(m_exchangeType, m_product.c_str());
    } else if (isFuturesKind(m_exchangeType)) {
      list = queryContractByExchangeFromMemory(m_exchangeType, m_exchange.c_str());
    }
    // Contracts are stamped before they move into m_futuresList, so whoever reads the rows under
    // the lock finds the account already filled in.
    std::vector<ZRContract*> raw;
    for (auto& c : list) raw.push_back(c.get());
    stampContractsAccount(raw, m_accountId);
    {
      const std::lock_guard<std::mutex> lock(m_rowsMutex);
      m_futuresList = std::move(list);
      m_futuresTable.rowCount = static_cast<int32_t>(m_futuresList.size());
    }
    m_futuresTable.autoFitDone = false;
    m_futuresTable.recalcLayout();
    // Has to follow the replacement of m_futuresList, because the arbitrage rows are pointers into
    // it.
    rebuildArbitrageList();
  } else if (m_currentTab == kTabOptions && u != nullptr) {
    for (ZRContract* c : m_optionTable.monthContracts) delete c;
    m_optionTable.monthContracts.clear();
    if (isFuturesKind(m_exchangeType) || m_exchangeType == kSopt) {
      auto* month = new ZRContract(u->contract, m_exchangeType == kSopt ? tillerbay::kContractStockOption
                                                                       : tillerbay::kContractFuture);
      month->exchange_type = static_cast<uint32_t>(m_exchangeType);
      copyFixedText(month->contractMonth, sizeof month->contractMonth, u->contractMonth);
      stampContractAccount(month, m_accountId);
      m_optionTable.monthContracts.push_back(month);
    }
    m_optionTable.selectedMonth = 0;
    {
      // One lock spans both clearing and refilling, so a reader holding m_rowsMutex never meets
      // deleted contracts or a half-filled chain.
      const std::lock_guard<std::mutex> lock(m_rowsMutex);
      clearOptionChains();
      fillOptionChains(*u);
    }
    m_optionTable.rowCount = static_cast<int32_t>(m_optionTable.callContracts.size());
    m_optionTable.vPosition = 0;
    for (auto& side : m_optionTable.sides) side.position = -1;
    m_optionTable.measureColumns();
  } else if (m_currentTab == kTabCombinations) {
    bumpStateRevision();
    if (m_generatorView) m_generatorView->clear();
    m_selectedUnderlying.reset();
    if (u != nullptr) {
      // The clone is owned by the pane and stays valid when m_underlyingList is next replaced.
      m_selectedUnderlying.reset(u->clone());
      stampContractAccount(m_selectedUnderlying.get(), m_accountId);
      deliverGeneratorChains();
    }
  }
  // Product and option product kept in step (index options and their futures).
  static const std::pair<const char*, const char*> kIndexOptions[] = {{"IM", "MO"}, {"IF", "IO"}, {"IH", "HO"}};
  // Carries the product over to the option tabs. "IF" gives "IO", so the first tradable product
  // coded IF or IO becomes the option product. A product without a pair matches only its own code,
  // and without a match the option product stays as it was. Only the remembered choice changes
  // here; no list is rebuilt.
  if ((m_currentTab == kTabFutures || m_currentTab == kTabArbitrage) && !m_product.empty()) {
    std::string option = m_product;
    for (const auto& [future, opt] : kIndexOptions)
      if (m_product == future) option = opt;
    for (const ProductEntry& e : queryTradableProductsByExchange(m_exchangeType, m_exchange.c_str()))
      if (m_product == e.productCode || option == e.productCode) {
        m_optionProduct = cutText(e.productCode);
        m_optionProductName = cutText(e.productName);
        break;
      }
  } else if (optionTab && !m_optionProduct.empty()) {
    std::string future = m_optionProduct;
    for (const auto& [fut, opt] : kIndexOptions)
      if (m_optionProduct == opt) future = fut;
    for (const ProductEntry& e : queryProductByExchange(m_exchangeType, m_exchange.c_str()))
      if (m_optionProduct == e.productCode || future == e.productCode) {
        m_product = cutText(e.productCode);
        m_productName = cutText(e.productName);
        break;
      }
  }
  subscribeCurrentTab();
}

// Applies m_underlyingIndex, which must be set beforehand, to the combination generator. An index
// outside the list leaves the generator cleared and no underlying selected.
void CDockingContractSelectWnd::selectUnderlying() {
  bumpStateRevision();
  if (!m_generatorView) return;
  m_generatorView->clear();
  m_selectedUnderlying.reset();
  if (m_underlyingIndex < 0 || m_underlyingIndex >= static_cast<int32_t>(m_underlyingList.size())) return;
  const ZRContract* u = m_underlyingList[static_cast<std::size_t>(m_underlyingIndex)];
  m_underlying = cutText(u->contractMonth);
  m_underlyingName = cutText(u->contractName);
  m_selectedUnderlying.reset(u->clone());
  stampContractAccount(m_selectedUnderlying.get(), m_accountId);
  deliverGeneratorChains();
  subscribeCurrentTab();
}

// Lists the futures tab's contracts again, sorted by code. The entries are borrowed from
// m_futuresList, so this must run after each change to that list. The comparison is by bytes:
// "IF2503" comes before "IF2506" because 3 is less than 6.
void CDockingContractSelectWnd::rebuildArbitrageList() {
  m_arbitrageList.clear();
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    for (const auto& c : m_futuresList) m_arbitrageList.push_back(c.get());
  }
  std::stable_sort(m_arbitrageList.begin(), m_arbitrageList.end(),
                   [](const ZRContract* a, const ZRContract* b) { return std::strcmp(a->contract, b->contract) < 0; });
  m_arbitrageTable.rowCount = static_cast<int32_t>(m_arbitrageList.size());
  m_arbitrageTable.autoFitDone = false;
  m_arbitrageTable.recalcLayout();
}

// Writes user and account together, and only when the account is known and logged in. Otherwise
// the contract keeps what it had; one whose account is still empty is later refused by
// openContractWindow.
void stampContractAccount(ZRContract* contract, const std::string& accountId) {
  if (contract == nullptr || accountId.empty() || !tillerbay::frontendAccountList) return;
  const CTPAccount* account = tillerbay::findAccountById(accountId.c_str());
  QKClientProxy* proxy = clientProxy();
  if (account == nullptr || proxy == nullptr || !proxy->isAccountLoggedIn(accountId.c_str())) return;
  copyFixedText(contract->userId, sizeof contract->userId, account->user_id);
  copyFixedText(contract->accountId, sizeof contract->accountId, accountId.c_str());
}

void stampContractsAccount(const std::vector<ZRContract*>& contracts, const std::string& accountId) {
  if (accountId.empty()) return;
  for (ZRContract* c : contracts) stampContractAccount(c, accountId);
}

}  // namespace panes::contracts
