// The contract selection pane's frame: its child tables, tabs, the account it shows and follows, its
// size and its saved state.

#include "panes/contracts/contract_select_pane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/contracts/selection_texts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/ctp_account.h"
#include "strategy/option_comb_types.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/tables/table_column.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::contracts {

namespace pui = platform::ui;

namespace {

struct ColumnSpec {
  const char* key;
  const char* title;  // UTF-8
  int32_t align;
};

// The quote columns the favourites and futures tables share, in order.
constexpr ColumnSpec kQuoteColumns[] = {
    {"contractCode", "合约代码", 0},         {"contractName", "合约名称  ", 1},
    {"lastPrice", "   最新", -1},            {"change", "   涨跌", -1},
    {"changePercent", "   涨跌%", -1},       {"bidVolume", "   买量", -1},
    {"bidPrice", "   买价", -1},             {"askPrice", "   卖价", -1},
    {"askVolume", "   卖量", -1},            {"openPrice", "   今开", -1},
    {"highPrice", "   最高", -1},            {"lowPrice", "   最低", -1},
    {"volume", "   成交量", -1},             {"openInterest", "   持仓量", -1},
    {"upperLimit", "   涨停", -1},           {"lowerLimit", "   跌停", -1},
    {"previousClose", "   昨收", -1},        {"previousSettlement", "   昨结", -1},
};

// Titles are converted from UTF-8 to the ANSI code page the table texts use. The caller owns the
// new column until a table takes it over.
ui::controls::TableColumn* makeColumn(const char* titleUtf8, const char* key, int32_t align) {
  return ui::controls::makeTableColumn(utf8ToAcpString(titleUtf8).c_str(), key, 0, align);
}

// The 96-DPI scroll position, rounded half up.
int unscaledPosition(int pixels, float scale) {
  // A scale of zero or less counts as 1, which avoids a division by zero. 100 pixels at scale 1.5
  // are 66.67, plus 0.5 is 67.17, giving 67.
  return static_cast<int>(std::floor(pixels / (scale > 0 ? scale : 1.0f) + 0.5));
}

}  // namespace

CDockingContractSelectWnd::CDockingContractSelectWnd()
    : m_combinationName(utf8ToAcpString("认购价差")),
      m_snapshotCache(std::make_unique<SnapshotTickCache>()),
      m_generatorView(std::make_unique<CMultilegStrategyGenerateView>()),
      m_composer(std::make_unique<FuturesSpreadComposer>(this)) {
  setPaneType(kContractSelectPaneType);
  // A closed pane's address may come back: its jobs are accepted again.
  qk_frontend_tasks::resumeOwner(this);
  buildColumns();
}

// Jobs are stopped and joined and the tick subscription is dropped first, because both work on the
// rows and lists released below. Freeing the data earlier would let a running job or a late tick
// read destroyed objects.
CDockingContractSelectWnd::~CDockingContractSelectWnd() {
  qk_frontend_tasks::stopOwner(this, false);
  qk_frontend_tasks::joinJobsOf(this, false);
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
  m_selectedUnderlying.reset();
  clearFuturesList();
  {
    // The tick handler and the row painters take the same lock, so the rows are not cleared while
    // one of them is reading.
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    m_favoriteRows.clear();
  }
  clearOptionChains();
  m_generatorView.reset();
  m_composer->clear();
  // Columns not yet handed to a table (a pane never created) are still the pane's.
  if (!created_) {
    for (auto* c : m_favoriteColumns) delete c;
    for (auto* c : m_futuresColumns) delete c;
  }
}

// Each table gets column objects of its own, since it takes them over. The favourites have the
// account column in front, so the shared columns sit one index higher there: the contract code is
// column 0 in the futures table and column 1 in the favourites table.
void CDockingContractSelectWnd::buildColumns() {
  for (const ColumnSpec& c : kQuoteColumns) m_futuresColumns.push_back(makeColumn(c.title, c.key, c.align));
  m_favoriteColumns.push_back(makeColumn("账户", "account", 0));
  for (const ColumnSpec& c : kQuoteColumns) m_favoriteColumns.push_back(makeColumn(c.title, c.key, c.align));
}

int CDockingContractSelectWnd::barHeight() const {
  return chart::engine::getUIScaleFontSet()->metrics[chart::engine::RowHeight];
}

int CDockingContractSelectWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // When the base class fails, created_ stays false and no table has taken its columns, so the
  // destructor still frees them.
  if (OnCreate(w, l) == -1) return -1;
  const int bar = barHeight();
  // The vector is taken by value, so the move empties only this copy. The members keep their
  // pointers, but after created_ is set they no longer own the columns.
  auto setUp = [&](ui::controls::CTableScrollView2& table, const char* name, std::vector<ui::controls::TableColumn*> columns,
                   int top) {
    table.host = hwnd();
    table.callback = this;
    table.insets = RECT{0, top, 0, 0};
    table.initColumns(makeColumnLayoutBinding(name, "default", "columns-v1"), std::move(columns));
  };
  // Favourites have no filter row and start one bar down; the other tables leave room for two
  // bars.
  setUp(m_favoritesTable, "favorites", m_favoriteColumns, bar);
  setUp(m_futuresTable, "futures", m_futuresColumns, 2 * bar);
  m_optionTable.host = hwnd();
  m_optionTable.callback = this;
  m_optionTable.margins = RECT{0, 2 * bar, 0, 0};
  m_optionTable.measureColumns();
  m_optionTable.measureColumns();
  // The table keeps a plain pointer to a cache the pane owns, so whoever replaces the cache must
  // update this pointer too.
  m_optionTable.snapshotCache = m_snapshotCache.get();
  if (m_generatorView) {
    m_generatorView->host = hwnd();
    m_generatorView->callback = this;
    m_generatorView->insets = RECT{0, 2 * bar, 0, 0};
  }
  setUp(m_arbitrageTable, "arbitrage", {makeColumn("合约", "contract", 1)}, 2 * bar);
  // Set last, once the tables have their columns: from here on the destructor leaves the columns
  // to them.
  created_ = true;
  return 0;
}

// A null cache is refused because snapshotCache() dereferences the pointer unchecked. The move
// destroys the old cache, so the table's pointer dangles until the next statement; nothing that
// paints may come between the two.
void CDockingContractSelectWnd::replaceSnapshotCache(std::unique_ptr<SnapshotTickCache> cache) {
  if (!cache) return;
  m_snapshotCache = std::move(cache);
  m_optionTable.snapshotCache = m_snapshotCache.get();
}

// Null is allowed and removes the view, which is why its users test for it. Before the window
// exists the view is only stored, and onCreate binds it later with the same settings.
void CDockingContractSelectWnd::setGeneratorView(std::unique_ptr<CMultilegStrategyGenerateView> view) {
  m_generatorView = std::move(view);
  if (m_generatorView && hwnd() != nullptr) {
    m_generatorView->host = hwnd();
    m_generatorView->callback = this;
    m_generatorView->insets = RECT{0, 2 * barHeight(), 0, 0};
  }
}

pui::LRESULT CDockingContractSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_SIZE: {
      // The base class handles the new size first; the pane then lays out its own tables from the
      // client size carried in the message.
      const pui::LRESULT r = CDockingWndZRBase::windowProc(m, w, l);
      onSize(pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l));
      return r;
    }
    case pui::WM_COMMAND:
      onCommand(static_cast<int>(pui::LOWORD(w)));
      return CDockingWndZRBase::windowProc(m, w, l);
    case kInvalidatePaneMessage:
      pui::InvalidateRect(hwnd(), nullptr, true);
      return 0;
    case kFavoritesChangedMessage:
      // Rows are reloaded only while they are on show; on another tab the message just repaints.
      if (m_currentTab == kTabFavorites) postFavoritesJob();
      pui::InvalidateRect(hwnd(), nullptr, true);
      return 0;
    case kSnapshotsArrivedMessage:
      // New quotes may bring the underlying price that was lacking when the combinations were
      // generated. They are then generated again, unless the user has changed the strikes, whose
      // choice would be overwritten.
      if (m_currentTab == kTabCombinations && m_generatorView) {
        m_generatorView->refreshFromSnapshots();
        bool regenerated = false;
        {
          const std::lock_guard<std::recursive_mutex> lock(m_generatorView->mutex());
          if (m_generatorView->noUnderlyingPrice() && !m_generatorView->strikeChangedByUser() &&
              m_generatorView->underlyingPrice() > 0) {
            // Clearing the mark first makes this happen once, not on each later batch of
            // snapshots.
            m_generatorView->clearNoUnderlyingPrice();
            regenerated = m_generatorView->regenerate();
          }
        }
        // Asked for after the inner block has released the view's mutex, so the request does not
        // run under that lock.
        if (regenerated) m_generatorView->requestSnapshots();
      }
      setDirty();
      return 0;
    case kFavoriteRowsMessage:
      // The message carries a pointer to the job's rows. If the window closes before it arrives,
      // the releaser set in registerContractSelectPaneType frees them.
      onFavoriteRows(reinterpret_cast<FavoriteLoad*>(l));
      return 0;
    case pui::WM_LBUTTONDOWN:
    case pui::WM_LBUTTONUP:
    case pui::WM_LBUTTONDBLCLK:
    case pui::WM_RBUTTONDOWN:
    case pui::WM_RBUTTONUP:
    case pui::WM_MOUSEMOVE:
    case pui::WM_MOUSELEAVE:
      onMouse(m, w, l);
      return CDockingWndZRBase::windowProc(m, w, l);
    case pui::WM_MOUSEWHEEL:
      // The wheel distance is signed, hence the cast: a high word of 0xFF88 is -120, not 65416.
      // Unlike the other mouse messages, this one carries screen coordinates.
      onWheel(static_cast<int16_t>(pui::HIWORD(w)), POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
      return CDockingWndZRBase::windowProc(m, w, l);
    default:
      return CDockingWndZRBase::windowProc(m, w, l);
  }
}

// The saved state is read first because resolveAccount prefers the saved account. If that account
// is not logged in, it stays in m_pendingAccountId even when another one is shown, and
// onDataChanged switches back once it logs in. Tabs depend on the exchange type and lists on the
// tab, which fixes the rest of the order.
void CDockingContractSelectWnd::subscribe() {
  loadSelectionState();
  if (const CTPAccount* account = resolveAccount()) {
    m_accountId = account->id;
    m_exchangeType = account->exchange_type;
    if (m_pendingAccountId == m_accountId) m_pendingAccountId.clear();
  } else {
    m_accountId.clear();
  }
  rebuildTabs();
  rebuildLists(1);
}

void CDockingContractSelectWnd::unsubscribe() {
  qk_frontend_tasks::stopOwner(this, false);
  if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
}

std::vector<std::string> CDockingContractSelectWnd::tabTitles() const {
  std::vector<std::string> out;
  for (int32_t id : m_visibleTabs) out.push_back(tabTitle(id, m_exchangeType));
  return out;
}

// Chooses the tabs for the exchange type and filters them by the mask, in which bit n stands for
// tab id n and 0 lets all through. A mask of 6 (binary 110) keeps tabs 1 and 2.
void CDockingContractSelectWnd::rebuildTabs() {
  std::vector<int32_t> candidates = tabsOfKind(m_exchangeType, static_cast<bool>(m_pickCallback));
  m_visibleTabs.clear();
  for (int32_t id : candidates)
    if (m_tabMask == 0 || (m_tabMask & (1u << (id % 32))) != 0) m_visibleTabs.push_back(id);
  // A mask that matches none of the candidates is ignored, since front() below needs an element.
  if (m_visibleTabs.empty()) m_visibleTabs = candidates;
  auto at = std::find(m_visibleTabs.begin(), m_visibleTabs.end(), m_currentTab);
  // The header bar takes a position, not a tab id: with tabs 0, 2 and 4 visible and tab 4 current,
  // the position is 2.
  int selected = 0;
  if (at == m_visibleTabs.end()) {
    m_currentTab = m_visibleTabs.front();
  } else {
    selected = static_cast<int>(at - m_visibleTabs.begin());
  }
  buildHeaderBar(tabTitles(), selected, m_showLinkGroup, 0);
}

// Tries the picker's fixed account, then the pane's current one while it is logged in, then a sole
// logged-in account. With several log-ins and no current account it returns null and leaves the
// choice to the user.
CTPAccount* CDockingContractSelectWnd::resolveAccount() const {
  if (!tillerbay::frontendAccountList) return nullptr;
  QKClientProxy* proxy = clientProxy();
  if (!m_pickerAccountId.empty()) {
    CTPAccount* a = tillerbay::findAccountById(m_pickerAccountId.c_str());
    // A picker opened for one account does not fall back to another: if its account is not logged
    // in, the answer is null.
    return a != nullptr && proxy != nullptr && proxy->isAccountLoggedIn(m_pickerAccountId.c_str()) ? a : nullptr;
  }
  if (!m_accountId.empty() && proxy != nullptr && proxy->isAccountLoggedIn(m_accountId.c_str()))
    if (CTPAccount* a = tillerbay::findAccountById(m_accountId.c_str())) return a;
  if (proxy == nullptr) return nullptr;
  const std::vector<std::string> loggedIn = proxy->loggedInAccounts();
  return loggedIn.size() == 1 ? tillerbay::findAccountById(loggedIn.front().c_str()) : nullptr;
}

// Works in two ways. A new exchange type or a non-null exchange resets all filters and rebuilds
// the lists; an empty exchange string thus means no filter. With a null exchange and an unchanged
// type only the account changes and the filters stay. resetPending marks a deliberate choice: it
// gives up waiting for an earlier account and saves the selection.
void CDockingContractSelectWnd::setAccountContext(const char* accountId, int32_t exchangeType, const char* exchange,
                                                  const char* exchangeName, const char* product,
                                                  const char* productName, bool resetPending) {
  // Checked before anything is changed, so a bad type leaves the pane as it was. The bounds match
  // those loadSelectionState accepts.
  if (exchangeType < 0 || exchangeType > 7) return;
  if (resetPending) m_pendingAccountId.clear();
  const bool accountChanged = accountId != nullptr && accountId[0] != '\0' && m_accountId != accountId;
  if (accountChanged) m_accountId = accountId;
  const bool typeChanged = exchangeType != m_exchangeType;
  // The composer's contents belong to the previous account or type, so they are dropped; a mere
  // filter change keeps them.
  if (typeChanged || accountChanged) m_composer->clear();
  if (typeChanged || exchange != nullptr) {
    m_exchangeType = exchangeType;
    m_exchange.clear();
    m_exchangeName.clear();
    m_product.clear();
    m_productName.clear();
    m_optionProduct.clear();
    m_optionProductName.clear();
    m_underlying.clear();
    m_underlyingName.clear();
    m_underlyingIndex = -1;
    m_selectedUnderlying.reset();
    if (m_generatorView) {
      bumpStateRevision();
      m_generatorView->clear();
      m_generatorView->callbackBusy = false;
      m_generatorView->payoffRefreshGuard = false;
    }
    if (exchange != nullptr && exchange[0] != '\0') {
      m_exchange = cutText(exchange);
      m_exchangeName = cutText(exchangeName != nullptr && exchangeName[0] ? exchangeName : exchange);
    }
    if (product != nullptr && product[0] != '\0') {
      const char* name = productName != nullptr && productName[0] ? productName : product;
      // Follows the same split as paintFilterRow: the option tabs have their own product filter.
      if (m_currentTab == kTabOptions || m_currentTab == kTabCombinations) {
        m_optionProduct = cutText(product);
        m_optionProductName = cutText(name);
      } else {
        m_product = cutText(product);
        m_productName = cutText(name);
      }
    }
    // rebuildTabs may change m_currentTab when the new type lacks that tab, so it runs before the
    // lists are built.
    if (typeChanged) rebuildTabs();
    rebuildLists(1);
    if (resetPending) saveSelectionState();
    return;
  }
  if (!accountChanged) return;
  if (resetPending) saveSelectionState();
  if (m_currentTab == kTabFavorites) {
    postFavoritesJob();
  } else {
    rebuildLists(m_currentTab == kTabFutures || m_currentTab == kTabArbitrage ? 1 : 2);
  }
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

// Follows log-ins and log-outs. Say the pane shows A and A logs out: A is remembered as pending
// and, if B is the only log-in left, the pane moves to B. When A logs in again, the pending check
// brings it back.
void CDockingContractSelectWnd::onDataChanged() {
  QKClientProxy* proxy = clientProxy();
  auto loggedIn = [proxy](const std::string& id) { return proxy != nullptr && proxy->isAccountLoggedIn(id.c_str()); };
  if (m_pendingAccountId.empty() && !m_accountId.empty() && !loggedIn(m_accountId)) m_pendingAccountId = m_accountId;
  if (!m_pendingAccountId.empty() && tillerbay::frontendAccountList && loggedIn(m_pendingAccountId)) {
    if (const CTPAccount* back = tillerbay::findAccountById(m_pendingAccountId.c_str())) {
      // A copy is needed because the member is cleared before the id is used.
      const std::string id = m_pendingAccountId;
      m_pendingAccountId.clear();
      setAccountContext(id.c_str(), back->exchange_type, nullptr, nullptr, nullptr, nullptr, false);
    }
  }
  if (m_accountId.empty() || !loggedIn(m_accountId)) {
    const CTPAccount* account = resolveAccount();
    if (account != nullptr && m_accountId != account->id) {
      // Passing false keeps the pending id and the saved selection, as this switch is not the
      // user's choice.
      setAccountContext(account->id, account->exchange_type, nullptr, nullptr, nullptr, nullptr, false);
    } else if (account == nullptr && !m_accountId.empty()) {
      // No account can take over, so the lists are rebuilt without one and the pane paints its
      // hint. The pending id remains.
      m_accountId.clear();
      m_composer->clear();
      rebuildLists(1);
    }
  }
  rebuildTabs();
  setDirty();
}

void CDockingContractSelectWnd::onSize(int cx, int cy) {
  // A zero size, as when minimised, skips the layout and keeps the last rectangles.
  if (cx > 0 && cy > 0) {
    const int bar = barHeight();
    m_filterRect = RECT{0, bar, cx, 2 * bar};
    m_favoritesTable.recalcLayout();
    m_futuresTable.recalcLayout();
    m_optionTable.measureColumns();
    layoutArbitrage(cx, cy);
  }
  pui::InvalidateRect(hwnd(), nullptr, true);
}

// --- saved state ---

void CDockingContractSelectWnd::loadSelectionState() {
  const Json::Value saved = readStateSection("state", "contractSelect");
  if (saved.isObject()) {
    const Json::Value& tab = saved["toolbar_select"];
    // Values of the wrong type or out of range leave the member as it is. A tab that is in range
    // but not offered for the exchange type is corrected by rebuildTabs.
    if (tab.isInt() && tab.asInt() >= 0 && tab.asInt() <= 4) m_currentTab = tab.asInt();
    const Json::Value& kind = saved["m_exchangeType"];
    if (kind.isInt() && kind.asInt() >= 0 && kind.asInt() <= 7) m_exchangeType = kind.asInt();
    if (saved["accountId"].isString()) m_accountId = saved["accountId"].asString();
    // The saved account counts as pending until subscribe finds it logged in.
    m_pendingAccountId = m_accountId;
    const std::pair<const char*, std::string*> texts[] = {
        {"m_exchange", &m_exchange},         {"m_exchangeName", &m_exchangeName},
        {"m_product", &m_product},           {"m_productName", &m_productName},
        {"m_optionProduct", &m_optionProduct}, {"m_optionProductName", &m_optionProductName},
        {"m_underlying", &m_underlying},     {"m_underlyingName", &m_underlyingName}};
    // Saved texts are UTF-8 while the members hold ANSI code page text. A field missing from the
    // saved state ends up empty rather than keeping its old value.
    for (const auto& [key, field] : texts) {
      field->clear();
      if (saved[key].isString()) *field = cutText(utf8ToAcpString(saved[key].asString()).c_str());
    }
    m_underlyingIndex = -1;
    const Json::Value& type = saved["combinationType"];
    if (type.isInt()) {
      for (const OptionCombType& t : optionCombTypes()) {
        // A code is accepted only if the table of kinds has it as a matched kind, and the name
        // comes from that table. Otherwise the current kind and name stay.
        if (t.code != type.asInt() || !t.matched) continue;
        m_combinationType = t.code;
        m_combinationName = utf8ToAcpString(t.name);
        break;
      }
    }
  }
  // Comes after the loading so that a picker's fixed account and exchange win over the saved ones.
  if (!m_pickerAccountId.empty()) m_accountId = m_pendingAccountId = m_pickerAccountId;
  if (!m_forcedExchange.empty()) m_exchange = m_forcedExchange;
  const Json::Value views = readStateSection("state", "tableViews");
  // Positions wait here until restoreTableView finds rows in the table concerned.
  m_pendingTableViews = views.isObject() ? views : Json::Value(Json::objectValue);
}

void CDockingContractSelectWnd::saveSelectionState() {
  // Saving records the current account as the chosen one, so the pane stops waiting for an earlier
  // account.
  m_pendingAccountId.clear();
  Json::Value v(Json::objectValue);
  v["toolbar_select"] = m_currentTab;
  v["m_exchangeType"] = m_exchangeType;
  v["accountId"] = m_accountId;
  v["combinationType"] = m_combinationType;
  const std::pair<const char*, const std::string*> texts[] = {
      {"m_exchange", &m_exchange},           {"m_exchangeName", &m_exchangeName},
      {"m_product", &m_product},             {"m_productName", &m_productName},
      {"m_optionProduct", &m_optionProduct}, {"m_optionProductName", &m_optionProductName},
      {"m_underlying", &m_underlying},       {"m_underlyingName", &m_underlyingName}};
  for (const auto& [key, field] : texts) v[key] = acpToUtf8(field->c_str());
  writeStateSection("state", v, "contractSelect");
}

void CDockingContractSelectWnd::saveState(Json::Value& document) {
  CDockingWndZRBase::saveState(document);
  document["accountFilter"] = accountFilter();
  if (!document["tableViews"].isObject()) document["tableViews"] = Json::Value(Json::objectValue);
  const std::pair<const char*, ui::controls::CTableScrollView2*> tables[] = {
      {"favorites", &m_favoritesTable}, {"futures", &m_futuresTable}, {"arbitrage", &m_arbitrageTable}};
  for (const auto& [name, table] : tables) {
    // An empty table, or one whose saved position has not been restored yet, has no meaningful
    // position of its own; writing it would overwrite the saved one.
    if (table->rowCount <= 0 || m_pendingTableViews.isMember(name)) continue;
    Json::Value& view = document["tableViews"][name];
    if (!view.isObject()) view = Json::Value(Json::objectValue);
    // Stored independent of the scale: 300 pixels at scale 1.5 are saved as 200 and come back as
    // 400 at scale 2.
    view["x"] = unscaledPosition(table->hScroll, table->storedScale);
    view["row"] = table->firstRow;
  }
}

// Fills a copy of the stored state through saveState and writes back only the table views, and
// only if they differ, so calling it without a scroll change costs no write.
void CDockingContractSelectWnd::saveTableViewsIfChanged() {
  Json::Value state = readStateSection("state");
  if (!state.isObject()) state = Json::Value(Json::objectValue);
  const Json::Value before = state["tableViews"];
  saveState(state);
  if (state["tableViews"] != before) writeStateSection("state", state["tableViews"], "tableViews");
}

void CDockingContractSelectWnd::restoreTableView(ui::controls::CTableScrollView2& table, const char* name) {
  if (table.rowCount <= 0 || !m_pendingTableViews.isMember(name)) return;
  const Json::Value view = m_pendingTableViews[name];
  // Removed before the checks, so each position is applied at most once and an unusable entry is
  // dropped too. From then on saveState records the table's live position.
  m_pendingTableViews.removeMember(name);
  if (!view.isObject()) return;
  const Json::Value& x = view["x"];
  if (x.isInt() && x.asInt() >= 0 && x.asInt() <= 99999)
    table.hScroll = static_cast<int32_t>(static_cast<float>(x.asInt()) * table.storedScale);
  const Json::Value& row = view["row"];
  // The list may be shorter than when it was saved: row 50 in a table of 30 rows becomes row 29.
  if (row.isInt() && row.asInt() >= 0) table.firstRow = std::min(row.asInt(), table.rowCount - 1);
  table.autoFitDone = false;
  table.recalcLayout();
}

}  // namespace panes::contracts
