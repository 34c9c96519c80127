// The contract selection pane's input: mouse messages handed to the current tab's view, the filter
// row's pickers and menus, the tab buttons, the table and T-quote callbacks, and the commands of the
// pane's menus.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/ui_scale.h"
#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "core/code_page.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/selection_texts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "strategy/option_comb_types.h"
#include "transport/proxy/client_proxy.h"
#include "ui/controls/popups/comb_select_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/controls/popups/product_select_wnd.h"

namespace panes::contracts {

namespace pui = platform::ui;
using ui::controls::CPopupMenuWnd;
using ui::controls::CPopupMenuWndItem;

namespace {

constexpr int32_t kSopt = 3;
// Menu command ids are a base plus a list index, and onCommand recovers the index from the range
// the id falls in. The ranges must stay apart: product ids run from 21130 to 21229, option
// products from 21300 to 21399 and underlyings from 21400 to 21449.
constexpr int kSoptMonthBase = 11000, kFuturesMonthBase = 12000, kProductBase = 21130, kOptionProductBase = 21300,
              kUnderlyingBase = 21400;

pui::POINT screenPoint(pui::HWND window, pui::POINT client) {
  pui::ClientToScreen(window, &client);
  return client;
}

}  // namespace

// The options and combinations tabs draw through views of other types, so they give nullptr, and
// callers test for it.
ui::controls::CTableScrollView2* CDockingContractSelectWnd::tableOfTab() {
  switch (m_currentTab) {
    case kTabFavorites: return &m_favoritesTable;
    case kTabFutures: return &m_futuresTable;
    case kTabArbitrage: return &m_arbitrageTable;
    default: return nullptr;
  }
}

// Hands a mouse message to the view of the current tab. The arbitrage tab is shared by two: left
// of the split the table gets it, right of it the composer.
void CDockingContractSelectWnd::onMouse(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  // Points above the client area are dropped, except for WM_MOUSELEAVE, whose parameters carry no
  // position.
  if (m != pui::WM_MOUSELEAVE && p.y < 0) return;
  // The favourites do not depend on a trading account; the other tabs react inside their views
  // only once one is chosen.
  const bool accountShown = m_currentTab == kTabFavorites || !m_accountId.empty();
  const bool leftOfSplit = p.x < arbitrageSplit();
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      if (accountShown) {
        if (m_currentTab == kTabOptions) {
          m_optionTable.handleLButtonDown(p);
        } else if (m_currentTab == kTabCombinations) {
          // Presses in the filter row are kept from the view, because the buttons tested below lie
          // there.
          if (m_generatorView && p.y >= m_filterRect.bottom) m_generatorView->onLButtonDown(p);
        } else if (ui::controls::CTableScrollView2* t = tableOfTab()) {
          if (m_currentTab != kTabArbitrage || leftOfSplit) t->onLButtonDown(p);
        }
      }
      // The filter buttons work without an account as well, since the product picker is where one
      // can be chosen.
      if (m_currentTab != kTabFavorites) {
        if (pui::PtInRect(m_exchangeButtonRect, p)) {
          showProductPicker();
        } else if (m_currentTab == kTabCombinations && pui::PtInRect(m_monthButtonRect, p)) {
          showMonthMenu();
        } else if (m_currentTab == kTabCombinations && pui::PtInRect(m_combinationButtonRect, p)) {
          bumpStateRevision();
          // The popup's callback can run after the pane is gone, so it keeps a reference that is
          // resolved at that moment instead of this. The tab is tested again because it may have
          // changed while the popup was open.
          const ui::docking::PaneRef ref = getPaneRef();
          ui::controls::CPopupCombSelectWnd::show(
              this, screenPoint(hwnd(), POINT{m_combinationButtonRect.left, m_combinationButtonRect.bottom}),
              m_combinationType, m_exchangeType == kSopt, [ref](int32_t type) {
                auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ref.resolve());
                if (pane == nullptr || pane->currentTab() != kTabCombinations) return;
                pane->onCombinationKindPicked(type);
              });
        }
      }
      break;
    case pui::WM_LBUTTONUP:
      // Releases reach the views without the account test, so a press that began a drag can still
      // be ended.
      if (m_currentTab == kTabOptions) {
        m_optionTable.handleLButtonUp(p);
      } else if (m_currentTab == kTabCombinations) {
        if (m_generatorView) m_generatorView->onLButtonUp(p);
      } else if (ui::controls::CTableScrollView2* t = tableOfTab()) {
        if (m_currentTab != kTabArbitrage || leftOfSplit) t->onLButtonUp(p);
        if (m_currentTab == kTabArbitrage && !leftOfSplit && accountShown) m_composer->onLButtonUp(p);
      }
      // The end of a drag may have changed a table's columns, so the layouts are compared and
      // saved here.
      saveTableViewsIfChanged();
      break;
    case pui::WM_RBUTTONUP:
      if (m_currentTab == kTabFavorites) m_favoritesTable.onRButtonUp();
      if (m_currentTab == kTabFutures) m_futuresTable.onRButtonUp();
      break;
    case pui::WM_LBUTTONDBLCLK:
      if (!accountShown) break;
      // Row 0 is the header, so a double click there is ignored. The row comes from the table's
      // last hit test, not from this message's point.
      if ((m_currentTab == kTabFavorites || m_currentTab == kTabFutures) && tableOfTab()->hitRow > 0) {
        ui::controls::CTableScrollView2* t = tableOfTab();
        onCellDoubleClick(t, t->hitRow, t->hitColumn);
      } else if (m_currentTab == kTabOptions && m_optionTable.hoverRow > 0) {
        onOptionDoubleClick(m_optionTable.hoverRow, m_optionTable.hoverRowSide);
      }
      break;
    case pui::WM_MOUSEMOVE:
      if (!accountShown || p.y <= barHeight() + 2) break;
      if (m_currentTab == kTabOptions) {
        m_optionTable.handleMouseMove(p);
      } else if (m_currentTab == kTabCombinations) {
        if (m_generatorView) m_generatorView->onMouseMove(p, (w & pui::MK_LBUTTON) != 0);
      } else if (ui::controls::CTableScrollView2* t = tableOfTab()) {
        // Right of the split the table gets a point above its top, which lies on no row, so that
        // no row stays highlighted while the pointer is over the composer.
        t->onMouseMove(m_currentTab != kTabArbitrage || leftOfSplit ? p : POINT{0, -1});
        // The composer is told the opposite way: a point at -1, -1 while the pointer is over the
        // list.
        if (m_currentTab == kTabArbitrage) m_composer->pointer = leftOfSplit ? POINT{-1, -1} : p;
      }
      if (m_currentTab != kTabFavorites) pui::InvalidateRect(hwnd(), &m_filterRect, false);
      break;
    case pui::WM_MOUSELEAVE:
      if (m_currentTab == kTabFutures || m_currentTab == kTabArbitrage) pui::InvalidateRect(hwnd(), nullptr, false);
      if (m_currentTab == kTabOptions && m_optionTable.hoverRow >= 0) {
        // The hover row of the option table is cleared by hand, as no further move message would
        // do it, and the window is redrawn at once.
        m_optionTable.hoverRow = -1;
        m_optionTable.hoverRowSide = 0;
        pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW | pui::RDW_ERASE);
      }
      break;
    default:
      break;
  }
}

// The favourites scroll without an account, the other tabs need one, as for mouse messages.
void CDockingContractSelectWnd::onWheel(int delta, POINT screenPoint) {
  if (m_currentTab != kTabFavorites && m_accountId.empty()) return;
  auto scroll = [delta](int32_t& first, int32_t rows, int32_t visible) {
    // One notch moves three rows, whatever the size of delta. With 40 rows and 15 visible the last
    // position is 25, so from 24 a step down stops at 25, and from 2 a step up stops at 0. When
    // all rows fit, the limit is 0.
    first = delta <= 0 ? std::min(first + 3, std::max(rows - visible, 0)) : std::max(first - 3, 0);
  };
  if (m_currentTab == kTabOptions) {
    scroll(m_optionTable.vPosition, m_optionTable.rowCount, m_optionTable.visibleRows);
  } else if (m_currentTab == kTabCombinations) {
    if (m_generatorView) m_generatorView->onMouseWheel(delta, screenPoint);
  } else if (ui::controls::CTableScrollView2* t = tableOfTab()) {
    scroll(t->firstRow, t->rowCount, t->visibleRows);
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
  saveTableViewsIfChanged();
}

// Options and combinations choose from the option products, the other tabs from the futures.
void CDockingContractSelectWnd::showProductPicker() {
  const bool options = m_currentTab == kTabOptions || m_currentTab == kTabCombinations;
  const char* filter = m_forcedExchange.empty() ? nullptr : m_forcedExchange.c_str();
  std::vector<ui::controls::ProductSelectItem> items;
  // Exchanges are offered first when no picker account is set and a proxy exists; the product list
  // serves in the other cases and also when no exchange came back.
  if (m_pickerAccountId.empty() && clientProxy() != nullptr) items = ui::controls::buildExchangeSelectItems(options, filter);
  if (items.empty()) items = ui::controls::buildProductSelectItems(m_exchangeType, options, m_accountId.c_str(), filter);
  if (items.empty()) return;
  const ui::docking::PaneRef ref = getPaneRef();
  // This copy must be made before items is moved into the popup; the callback searches it to turn
  // the chosen exchange code into its display name.
  auto names = std::make_shared<std::vector<ui::controls::ProductSelectItem>>(items);
  ui::controls::CPopupProductSelectWnd::show(
      this, options ? "option" : "future",
      screenPoint(hwnd(), POINT{m_exchangeButtonRect.left, m_exchangeButtonRect.bottom + 1}), std::move(items),
      m_exchangeType, m_accountId.c_str(), m_exchange.c_str(), options ? m_optionProduct.c_str() : m_product.c_str(),
      [ref, names](int32_t kind, const char* product, const char* productName, const char* exchange, const char* account) {
        // The pane may have been closed while the popup was open; the reference then resolves to
        // null and the choice is dropped.
        auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ref.resolve());
        if (pane == nullptr) return;
        // Starts as the code itself, so an exchange missing from the list still gets a name to
        // show.
        std::string exchangeName = exchange != nullptr ? exchange : "";
        for (const auto& item : *names)
          if (exchange != nullptr && item.exchangeCode == exchange) exchangeName = item.exchangeName;
        pane->setAccountContext(account, kind, exchange != nullptr ? exchange : "", exchangeName.c_str(), product,
                                productName, true);
        pui::InvalidateRect(pane->hwnd(), nullptr, true);
      });
}

void CDockingContractSelectWnd::showMonthMenu() {
  // The base tells onCommand which way to treat the choice. A kind outside those listed gives -1,
  // which leaves the items empty and opens no menu. For the third month of a stock option the id
  // is 11000 + 2 = 11002.
  const int base = m_exchangeType == kSopt ? kSoptMonthBase
                   : (m_exchangeType == 0 || m_exchangeType == 1 || m_exchangeType == 2 || m_exchangeType == 4)
                       ? kFuturesMonthBase
                       : -1;
  std::vector<CPopupMenuWndItem> items;
  if (base > 0)
    for (std::size_t i = 0; i < m_underlyingList.size() && i < 100; ++i)
      items.emplace_back(base + static_cast<int>(i), m_underlyingList[i]->contractMonth,
                         m_underlying == m_underlyingList[i]->contractMonth);
  if (items.empty()) return;
  const pui::HWND window = hwnd();
  // The callback captures the window handle and tests it with IsWindow, as the window may be
  // destroyed before a choice is made. The choice comes back through WM_COMMAND.
  CPopupMenuWnd::show(screenPoint(window, POINT{m_monthButtonRect.left, m_monthButtonRect.bottom}), items,
                      [window](int id, char*) {
                        if (pui::IsWindow(window)) pui::SendMessage(window, pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
                      });
}

void CDockingContractSelectWnd::onHeaderButton(int id) {
  if (id == 998) return;  // the account picker: the pane shows its account in the filter row instead
  // The id is a position among the visible tabs, not a tab number, so it is translated through
  // m_visibleTabs; with hidden tabs the two differ.
  if (id < 0 || id >= static_cast<int>(m_visibleTabs.size())) return;
  // Both tables drop their selection before the switch, so no old row stays marked when the user
  // returns.
  m_favoritesTable.selectedRow = m_futuresTable.selectedRow = -1;
  m_currentTab = m_visibleTabs[static_cast<std::size_t>(id)];
  if (headerBar() != nullptr) headerBar()->selected = id;
  if (m_currentTab == kTabFavorites) {
    postFavoritesJob();
  } else {
    // Futures and arbitrage rebuild with 1, the option tabs with 2. The current tab must be set
    // before this.
    rebuildLists(m_currentTab == kTabFutures || m_currentTab == kTabArbitrage ? 1 : 2);
  }
  saveSelectionState();
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void CDockingContractSelectWnd::onCellClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t) {
  if (m_pickCallback) return;  // a picker opens on double clicks
  if (view == &m_arbitrageTable) {
    // A click on an arbitrage row puts that contract into the composer's selected slot and opens
    // no window.
    if (row >= 1 && row <= static_cast<int32_t>(m_arbitrageList.size()))
      m_composer->fillSelectedSlot(*m_arbitrageList[static_cast<std::size_t>(row - 1)]);
    return;
  }
  // The contract is cloned under the lock, and the window is opened after it is released, so a
  // rebuild of the rows cannot pull the contract away and the opening code may take the mutex
  // itself. The clone is freed when this method returns.
  std::unique_ptr<ZRContract> clone;
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    if (view == &m_favoritesTable && row >= 1 && row <= static_cast<int32_t>(m_favoriteRows.size()))
      clone.reset(m_favoriteRows[static_cast<std::size_t>(row - 1)]->contract->clone());
    else if (view == &m_futuresTable && row >= 1 && row <= static_cast<int32_t>(m_futuresList.size()))
      clone.reset(m_futuresList[static_cast<std::size_t>(row - 1)]->clone());
  }
  if (clone) openContractWindow(clone.get());
}

void CDockingContractSelectWnd::onCellRightClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t) {
  if (view != &m_favoritesTable) return;
  // A click on the header stores -1, which the delete command refuses. The index is remembered
  // because the menu's answer arrives later through onCommand.
  m_selectedFavoriteIndex = row - 1;
  POINT at{0, 0};
  pui::GetCursorPos(&at);
  const pui::HWND window = hwnd();
  CPopupMenuWnd::show(at, {CPopupMenuWndItem(kDeleteFavoriteCommand, utf8ToAcpString("删除自选").c_str(), false)},
                      [window](int id, char*) {
                        if (pui::IsWindow(window)) pui::SendMessage(window, pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
                      });
}

void CDockingContractSelectWnd::onCellDoubleClick(ui::controls::CTableScrollView2* view, int32_t row, int32_t) {
  // Double clicks count just when the pane serves as a picker; otherwise the single click has
  // already opened the contract.
  if (!m_pickCallback) return;
  ZRContract* clone = nullptr;
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    if (view == &m_favoritesTable && row >= 1 && row <= static_cast<int32_t>(m_favoriteRows.size()))
      clone = m_favoriteRows[static_cast<std::size_t>(row - 1)]->contract->clone();
    else if (view == &m_futuresTable && row >= 1 && row <= static_cast<int32_t>(m_futuresList.size()))
      clone = m_futuresList[static_cast<std::size_t>(row - 1)]->clone();
  }
  // The callback side receives a clone, made under the lock, and so does not depend on the row
  // that was clicked.
  if (clone != nullptr) deliverPickedContract(clone);
}

void CDockingContractSelectWnd::onStrikeHeaderClick(ui::controls::ZROptionTTableView*, int32_t, int32_t, POINT* anchor) {
  std::vector<CPopupMenuWndItem> items;
  // The limit of 50 matches the width of the id range that onCommand accepts for underlyings.
  for (std::size_t i = 0; i < m_underlyingList.size() && i < 50; ++i)
    items.emplace_back(kUnderlyingBase + static_cast<int>(i), m_underlyingList[i]->contractMonth,
                       static_cast<int32_t>(i) == m_underlyingIndex);
  if (items.empty()) return;
  POINT at = anchor != nullptr ? *anchor : POINT{0, 0};
  at = screenPoint(hwnd(), at);
  // Moves the menu one pixel below the anchor.
  ++at.y;
  const pui::HWND window = hwnd();
  CPopupMenuWnd::show(at, items, [window](int id, char*) {
    if (pui::IsWindow(window)) pui::SendMessage(window, pui::WM_COMMAND, static_cast<pui::WPARAM>(id), 0);
  });
}

void CDockingContractSelectWnd::onQuoteCellClick(ui::controls::ZROptionTTableView*, int32_t row, int32_t side) {
  // Side 1 means the calls and -1 the puts; the header and clicks between the sides are ignored,
  // as are clicks in a picker.
  if (m_pickCallback || row < 1 || (side != 1 && side != -1)) return;
  std::unique_ptr<ZRContract> clone;
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    const auto& list = side == 1 ? m_optionTable.callContracts : m_optionTable.putContracts;
    // The two chains can differ in length and have gaps, so a row may exist on one side and be
    // missing or null on the other.
    if (row > static_cast<int32_t>(list.size()) || list[static_cast<std::size_t>(row - 1)] == nullptr) return;
    clone.reset(list[static_cast<std::size_t>(row - 1)]->clone());
  }
  // Resolving works on the clone and runs after the lock is released, so the table's own contract
  // stays untouched and the rows are not blocked meanwhile.
  clone->resolve(120);
  openContractWindow(clone.get());
}

// The picker's counterpart of onQuoteCellClick, with the same row and side rules; the clone is
// handed on without being resolved here.
void CDockingContractSelectWnd::onOptionDoubleClick(int32_t row, int32_t side) {
  if (!m_pickCallback || row < 1 || (side != 1 && side != -1)) return;
  ZRContract* clone = nullptr;
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    const auto& list = side == 1 ? m_optionTable.callContracts : m_optionTable.putContracts;
    if (row <= static_cast<int32_t>(list.size()) && list[static_cast<std::size_t>(row - 1)] != nullptr)
      clone = list[static_cast<std::size_t>(row - 1)]->clone();
  }
  if (clone != nullptr) deliverPickedContract(clone);
}

// Receives the choices that the pane's menus send as WM_COMMAND and tells them apart by id range.
// The result is 0 whether or not the id was known.
pui::LRESULT CDockingContractSelectWnd::onCommand(int id) {
  if (id == static_cast<int>(ui::controls::kFitColumnsCommand)) {
    ui::controls::CTableScrollView2* t = m_currentTab == kTabFavorites ? &m_favoritesTable
                                         : m_currentTab == kTabFutures ? &m_futuresTable
                                                                       : nullptr;
    if (t != nullptr) {
      t->autoFitColumns = true;
      // Clearing the done flag makes the layout that follows fit the columns once more; the widths
      // are saved after that, when they are final.
      t->autoFitDone = false;
      t->recalcLayout();
      t->saveColumnLayout();
      pui::InvalidateRect(hwnd(), nullptr, false);
    }
  } else if (id == kDeleteFavoriteCommand) {
    std::string favoriteId;
    {
      const std::lock_guard<std::mutex> lock(m_rowsMutex);
      // The rows may have changed while the menu was open, so the remembered index is checked
      // again under the lock.
      if (m_selectedFavoriteIndex < 0 || m_selectedFavoriteIndex >= static_cast<int32_t>(m_favoriteRows.size()))
        return 0;
      // The id is copied out because a row's position may shift before the answer arrives, while
      // the id still names the same favourite.
      favoriteId = m_favoriteRows[static_cast<std::size_t>(m_selectedFavoriteIndex)]->contract->favoriteId;
    }
    // The back end's answer decides; the row goes only once the deletion was done. Favourites are
    // the signed-in user's, not the trading account's.
    const uint64_t instance = instanceId();
    const std::string userId = signedInUserId();
    qk_frontend_tasks::post(this, [instance, userId, favoriteId] {
      QKClientProxy* proxy = clientProxy();
      const int32_t code = proxy != nullptr ? proxy->deleteFavoriteContract(userId.c_str(), favoriteId.c_str()) : 2003;
      // The row is removed in a call posted to the UI thread, where the pane is looked up again by
      // its id; a pane that has gone is skipped. A missing proxy is reported like a failure, with
      // code 2003.
      QKClientProxy::postToUiThread([instance, favoriteId, code] {
        if (code != 0) {
          notifyCommandResult(code, nullptr);
          return;
        }
        if (auto* pane = dynamic_cast<CDockingContractSelectWnd*>(ui::docking::findPaneByInstanceId(instance)))
          pane->removeFavorite(favoriteId);
      });
    });
  } else if (id >= kSoptMonthBase && id < kSoptMonthBase + 100) {
    m_underlyingIndex = id - kSoptMonthBase;
    selectUnderlying();
    pui::InvalidateRect(hwnd(), nullptr, true);
  } else if (id >= kFuturesMonthBase && id < kFuturesMonthBase + 100) {
    const std::size_t n = static_cast<std::size_t>(id - kFuturesMonthBase);
    // The list may have been rebuilt since the menu was opened, so an index past its end changes
    // nothing.
    if (n < m_underlyingList.size()) {
      m_underlying = cutText(m_underlyingList[n]->contractMonth);
      m_underlyingName = cutText(m_underlyingList[n]->contractName);
      m_underlyingIndex = static_cast<int32_t>(n);
      selectUnderlying();
    }
    pui::InvalidateRect(hwnd(), nullptr, true);
  } else if (id >= kProductBase && id < kProductBase + 100) {
    const std::size_t n = static_cast<std::size_t>(id - kProductBase);
    // Entry 0 clears the product filter, so the products are shifted by one: id 21133 gives n = 3
    // and picks m_productList[2].
    if (n == 0) {
      m_product.clear();
      m_productName.clear();
    } else if (n <= m_productList.size()) {
      m_product = cutText(m_productList[n - 1].productCode);
      m_productName = cutText(m_productList[n - 1].productName);
    }
    rebuildLists(2);
    saveSelectionState();
    pui::InvalidateRect(hwnd(), nullptr, true);
  } else if (id >= kOptionProductBase && id < kOptionProductBase + 100) {
    const std::size_t n = static_cast<std::size_t>(id - kOptionProductBase);
    if (n < m_optionProductList.size()) {
      const std::string code = cutText(m_optionProductList[n].productCode);
      // A different option product makes the chosen underlying meaningless, so it is cleared
      // before the rebuild; picking the same product again keeps it.
      if (code != m_optionProduct) {
        m_underlying.clear();
        m_underlyingName.clear();
      }
      m_optionProduct = code;
      m_optionProductName = cutText(m_optionProductList[n].productName);
    }
    rebuildLists(2);
    saveSelectionState();
    pui::InvalidateRect(hwnd(), nullptr, true);
  } else if (id >= kUnderlyingBase && id < kUnderlyingBase + 50) {
    const std::size_t n = static_cast<std::size_t>(id - kUnderlyingBase);
    if (n >= m_underlyingList.size()) return 0;
    const ZRContract& u = *m_underlyingList[n];
    m_underlying = cutText(u.contractMonth);
    m_underlyingName = cutText(u.contractName);
    m_underlyingIndex = static_cast<int32_t>(n);
    if (m_currentTab == kTabOptions) {
      // Ticks are unsubscribed first, because the contracts registered with the proxy are about to
      // be deleted or replaced.
      if (QKClientProxy* proxy = clientProxy()) proxy->ticks().unsubscribeTicksForHandler(this);
      // The table holds its month contracts as raw owning pointers, so they are deleted before the
      // vector is cleared.
      for (ZRContract* c : m_optionTable.monthContracts) delete c;
      m_optionTable.monthContracts.clear();
      ZRContract* month = u.clone();
      stampContractAccount(month, m_accountId);
      m_optionTable.monthContracts.push_back(month);
      // The new month may have fewer strikes, so the scroll position goes back to the top.
      m_optionTable.vPosition = 0;
      {
        // The chains are emptied and refilled under one lock, so the click handlers, which read
        // them under the same mutex, see either the old month or the new one.
        const std::lock_guard<std::mutex> lock(m_rowsMutex);
        clearOptionChains();
        fillOptionChains(u);
      }
      // The row count and the column widths are taken from the new chains, so they come after the
      // refill, and the subscription comes last, when the new contracts are in place.
      m_optionTable.rowCount = static_cast<int32_t>(m_optionTable.callContracts.size());
      m_optionTable.measureColumns();
      subscribeCurrentTab();
    }
    saveSelectionState();
    pui::InvalidateRect(hwnd(), nullptr, true);
  }
  return 0;
}

}  // namespace panes::contracts
