// The quotes of the contract selection pane's tables: what each tab subscribes, the favourite rows'
// copied quotes, the cell texts and colours (live tick, else snapshot), the column widths the tables
// ask for, and the arbitrage tab's geometry.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ui_scale.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_services.h"
#include "core/number_format.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/snapshot_record_tick.h"
#include "platform/gfx/dc.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

namespace panes::contracts {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

namespace {

// Colours are packed as 0xBBGGRR, the low byte being red: kRise has red 255 with green and blue
// 50, so it shows red, and kFall has green 172 over 53 and 53, so it shows green.
constexpr gfx::COLORREF kWhite = 0xFFFFFF, kRise = 0x3232FF, kFall = 0x35AC35;
constexpr const char* kWidthSample = "00000.0000";

// Zero falls through to white, and so does NaN, because both comparisons with it are false.
gfx::COLORREF changeColour(double v) { return v > 0 ? kRise : v < 0 ? kFall : kWhite; }

// The price tick a contract's prices are shown with: for a combination the smallest of its own and
// its legs' ticks.
double displayTick(const ZRContract& c) {
  // A leg's tick replaces the current one when it is smaller or when no positive tick is known
  // yet. With an own tick of 1 and legs of 0.5 and 0.2 the result is 0.2; with an own tick of 0
  // the first leg with a positive tick sets the start. Legs without loaded contract info are
  // passed over, so the result can still be 0.
  double tick = c.minTick;
  if (c.isMultiLeg)
    for (const auto& leg : c.legList)
      if (leg && leg->contractInfo && leg->contractInfo->minTick > 0 && (tick <= 0 || leg->contractInfo->minTick < tick))
        tick = leg->contractInfo->minTick;
  return tick;
}

// The text is copied into the returned string before the stack buffer goes out of scope.
std::string byTick(double price, double tick) {
  char buf[64];
  return formatPriceByTick(price, tick, buf);
}

std::string orDash(double v, double tick) { return std::isnan(v) ? "-" : byTick(v, tick); }

// The list is tested before findAccountById is called. An unknown or empty account gives a dash,
// and an account without a name falls back to its id.
std::string accountCellText(const ZRContract& c) {
  if (!tillerbay::frontendAccountList || c.accountId[0] == '\0') return "-";
  const CTPAccount* a = tillerbay::findAccountById(c.accountId);
  if (a == nullptr) return "-";
  return a->account_name[0] ? a->account_name : a->id;
}

// The contract's latest tick in the client proxy's tick maps (the maps the proxy writes; the
// descriptor's own hasTick reads maps the front end does not fill).
bool latestTick(const ZRContract& c, QKTick& out) {
  // Without a proxy this returns false and leaves out as the caller set it, so callers must test
  // the result before they read the tick.
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  return proxy != nullptr && proxy->findContract(c.exchange_type, c.contract, out);
}

bool hasLiveTick(ZRContract& c) {
  // The answer is kept in the contract once it is true, so later calls for the same contract skip
  // both lookups. A false answer is not kept, and the next call asks again.
  if (!c.tickSeen) {
    QKTick t{};
    c.tickSeen = c.hasTick() || latestTick(c, t);
  }
  return c.tickSeen;
}

// A combination without a long name falls back to the contract name, like a single contract.
const char* nameOf(const ZRContract& c) {
  return c.isMultiLeg && c.longName[0] ? c.longName : c.contractName;
}

}  // namespace

void CDockingContractSelectWnd::onTick(const QKTick& tick) {
  if (destroyed() || closing()) return;
  // The proxy delivers on the UI thread; the generator calls back into the pane, outside the rows lock.
  if (m_currentTab == kTabCombinations && m_generatorView) m_generatorView->onTick();
  // The lock is held to the end of the method, so the cell texts, which take the same mutex,
  // cannot see a row with half of its fields updated. The favourite rows are brought up to date
  // whichever tab is showing.
  std::lock_guard<std::mutex> lock(m_rowsMutex);
  for (auto& row : m_favoriteRows) {
    ZRContract* c = row->contract.get();
    bool matches = std::strcmp(c->contract, tick.instrumentId) == 0 && c->legList.empty();
    for (const auto& leg : c->legList)
      if (leg && std::strcmp(leg->contract, tick.instrumentId) == 0) {
        matches = true;
        break;
      }
    // Combination rows are passed over even when a leg matched, so the prices of one leg are not
    // written into a row that stands for several contracts.
    if (!matches || c->isMultiLeg || !hasLiveTick(*c)) continue;
    // A live tick carries no open, high and low: the contract's snapshot's (else what the row had),
    // stretched to the live price.
    TickDayPrices day = tickDayPrices(tick);
    // An open of zero or less is taken as missing. The row's own earlier values serve as the last
    // resort, so a missing snapshot does not wipe out what the table already showed.
    if (day.open <= 0) {
      QKTick snapshot{};
      day = m_snapshotCache->lookup(c->contract, &snapshot)
                ? tickDayPrices(snapshot)
                : TickDayPrices{row->openPrice, row->highPrice, row->lowPrice, row->previousSettlement};
      // This applies to either source. With a stored high of 105 and a live price of 107 the day's
      // high becomes 107.
      day = withLivePrice(day, tick.lastPrice);
    }
    row->receivedSeconds = static_cast<int32_t>(tick.receiveTimeSec);
    row->lastPrice = tick.lastPrice;
    row->previousClose = tick.preClosePrice;
    row->bidPrice = tick.bidPrice1;
    row->askPrice = tick.askPrice1;
    row->bidVolume = tick.bidVolume1;
    row->askVolume = tick.askVolume1;
    row->volume = tick.volume;
    row->openInterest = tick.openInterest;
    row->upperLimit = tick.upperLimitPrice;
    row->lowerLimit = tick.lowerLimitPrice;
    row->openPrice = day.open;
    row->highPrice = day.high;
    row->lowPrice = day.low;
    row->previousSettlement = day.preSettlement;
    // favoriteCellText leaves the columns from 3 on empty until this is set, so it comes after the
    // prices above are filled in.
    row->quoteValid = true;
    // The change is measured from the previous close, not from the previous settlement.
    row->change = tick.lastPrice - tick.preClosePrice;
    // A last price of 102 over a close of 100 gives 2. A zero close would divide by zero, so it
    // gives 0 here, and the percent cell stays empty for such a row.
    row->changePercent = tick.preClosePrice == 0 ? 0 : row->change * 100 / tick.preClosePrice;
  }
  setDirty();
}

// Subscribes the contracts of the tab that is showing, with this pane as the handler of their
// ticks. It relies on the lists being filled already, so it has to run after they are rebuilt. The
// futures and options tabs also request snapshots by contract code, which supply what live ticks
// lack; the other two kinds of page hand over to their own methods.
void CDockingContractSelectWnd::subscribeCurrentTab() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  // Null entries are skipped here, so the loops below can pass list elements on unchecked.
  auto sub = [&](ZRContract* c) {
    if (c != nullptr) proxy->ticks().subscribeTickForWindow(c, this, kTickModeLatest, true);
  };
  std::vector<std::string> codes;
  auto append = [&codes](const ZRContract* c) {
    if (c != nullptr && c->contract[0] != '\0') codes.emplace_back(c->contract);
  };
  switch (m_currentTab) {
    case kTabFavorites: {
      // The rows are subscribed under the lock because their contracts must stay in place while
      // the proxy is handed the pointers.
      const std::lock_guard<std::mutex> lock(m_rowsMutex);
      for (auto& row : m_favoriteRows) sub(row->contract.get());
      return;
    }
    case kTabFutures:
      for (auto& c : m_futuresList) sub(c.get());
      for (const ZRContract* u : m_underlyingList) sub(const_cast<ZRContract*>(u));
      // The underlyings' codes go first into the request, ahead of the listed futures.
      for (const ZRContract* u : m_underlyingList) append(u);
      for (auto& c : m_futuresList) append(c.get());
      // The codes are moved into the request, so the vector must not be read after this call. An
      // empty list sends no request.
      if (!codes.empty()) m_snapshotCache->request(std::move(codes), hwnd(), "选择合约窗-期货页");
      return;
    case kTabOptions:
      for (const ZRContract* u : m_underlyingList) sub(const_cast<ZRContract*>(u));
      for (ZRContract* c : m_optionTable.callContracts) sub(c);
      for (ZRContract* c : m_optionTable.putContracts) sub(c);
      for (const ZRContract* u : m_underlyingList) append(u);
      for (ZRContract* c : m_optionTable.callContracts) append(c);
      for (ZRContract* c : m_optionTable.putContracts) append(c);
      if (!codes.empty()) m_snapshotCache->request(std::move(codes), hwnd(), "选择合约窗-期权页");
      return;
    case kTabCombinations:
      subscribeGeneratorPage();
      return;
    case kTabArbitrage:
      subscribeComposerLegs();
      return;
    default:
      return;
  }
}

// The address of the view tells which table is asking, and so where the text comes from. An align
// of 0 centres, a negative one sets the text to the right and a positive one to the left. A view
// that is none of the three tables draws nothing.
void CDockingContractSelectWnd::drawCellGdi(gfx::DC* dc, ui::controls::CTableScrollView2* view, int32_t row,
                                            int32_t column, const gfx::RECT& cell, int32_t align) {
  if (dc == nullptr) return;
  gfx::COLORREF colour = kWhite;
  std::string text;
  if (view == &m_favoritesTable) {
    text = favoriteCellText(row, column, &colour);
  } else if (view == &m_futuresTable) {
    text = futuresCellText(row, column, &colour);
  } else if (view == &m_arbitrageTable) {
    // Row 0 is not a data row, so list entry n is shown in row n + 1; this table has text in
    // column 0 alone.
    if (column != 0 || row < 1 || row > static_cast<int32_t>(m_arbitrageList.size())) return;
    text = m_arbitrageList[static_cast<std::size_t>(row - 1)]->contract;
    align = 1;
  } else {
    return;
  }
  if (text.empty()) return;
  const chart::engine::UiScaleFontSet* set = chart::engine::getUIScaleFontSet();
  const gfx::HGDIOBJ old = dc->SelectObject(set->fonts[chart::engine::Normal]);
  gfx::SIZE ext{0, 0};
  dc->GetTextExtentPoint32A(text.c_str(), static_cast<int>(text.size()), &ext);
  // The padding grows with the interface scale: 4 at a scale of 1.5 gives an inset of 6 pixels.
  const int inset = static_cast<int>(std::lround(view->cellPadding * currentUiScale()));
  int x = cell.left + inset;
  gfx::UINT ta = gfx::TA_LEFT;
  if (align == 0) {
    // With TA_CENTER or TA_RIGHT the x passed to TextOutA is the middle or the right edge of the
    // text, so x and the alignment flag have to be chosen together.
    x = cell.left + (cell.right - cell.left) / 2;
    ta = gfx::TA_CENTER;
  } else if (align < 0) {
    x = cell.right - inset;
    ta = gfx::TA_RIGHT;
  }
  dc->SetBkMode(gfx::TRANSPARENT);
  dc->SetTextColor(colour);
  const gfx::UINT oldAlign = dc->SetTextAlign(ta);
  // The text is centred vertically: in a cell from 10 to 30 a text 14 high starts at 10 + (20 -
  // 14) / 2 = 13.
  dc->TextOutA(x, cell.top + (cell.bottom - cell.top - ext.cy) / 2, text.c_str(), static_cast<int>(text.size()));
  // The alignment and the font are put back because the device context belongs to the caller and
  // goes on to draw other cells.
  dc->SetTextAlign(oldAlign);
  if (old) dc->SelectObject(old);
}

// Takes the rows mutex itself, and std::mutex is not recursive, so a caller must not hold it. Rows
// count from 1, and a row outside the list gives an empty text. A null colour pointer is allowed
// when just the text is wanted.
std::string CDockingContractSelectWnd::favoriteCellText(int32_t row, int32_t column, gfx::COLORREF* colour) {
  const std::lock_guard<std::mutex> lock(m_rowsMutex);
  if (row < 1 || row > static_cast<int32_t>(m_favoriteRows.size())) return {};
  FavoriteRow& r = *m_favoriteRows[static_cast<std::size_t>(row - 1)];
  ZRContract& c = *r.contract;
  if (colour != nullptr) *colour = kWhite;
  if (column == 0) return accountCellText(c);
  if (column == 1) return c.contract;
  if (column == 2) return nameOf(c);
  // Account, code and name need no quote and are answered above; the remaining columns stay blank
  // until a tick has been seen and onTick has filled the row or another step has marked it valid.
  if (!hasLiveTick(c) || !r.quoteValid) return {};
  const double tick = displayTick(c);
  if (column == 3) {
    QKTick latest{};
    // The proxy's latest tick wins over the price stored in the row, which serves when the maps
    // hold none.
    const double last = latestTick(c, latest) ? latest.lastPrice : r.lastPrice;
    return std::isnan(last) ? "-" : byTick(last, tick);
  }
  // A combination has no texts beyond the last price, so its remaining columns are left empty.
  if (c.isMultiLeg) return {};
  char buf[64];
  switch (column) {
    case 4:
      if (colour != nullptr) *colour = changeColour(r.change);
      return orDash(r.change, tick);
    case 5:
      // onTick stores a percentage of 0 when the close is 0; the blank keeps that from reading as
      // an unchanged price.
      if (r.previousClose == 0) return {};
      if (colour != nullptr) *colour = changeColour(r.changePercent);
      if (std::isnan(r.changePercent)) return "-";
      std::snprintf(buf, sizeof buf, "%.2f%%", r.changePercent);
      return buf;
    case 6: std::snprintf(buf, sizeof buf, "%d", r.bidVolume); return buf;
    case 9: std::snprintf(buf, sizeof buf, "%d", r.askVolume); return buf;
    case 7: return byTick(r.bidPrice, tick);
    case 8: return byTick(r.askPrice, tick);
    case 10: return byTick(r.openPrice, tick);
    case 11: return byTick(r.highPrice, tick);
    case 12: return byTick(r.lowPrice, tick);
    case 17: return byTick(r.previousClose, tick);
    case 13:
      if (r.volume == 0) return "-";
      std::snprintf(buf, sizeof buf, "%.0f", r.volume);
      return buf;
    case 14:
      if (std::isnan(r.openInterest)) return "-";
      std::snprintf(buf, sizeof buf, "%.0f", r.openInterest);
      return buf;
    case 15: return orDash(r.upperLimit, tick);
    case 16: return orDash(r.lowerLimit, tick);
    case 18: return orDash(r.previousSettlement, tick);
    default: return {};
  }
}

// Unlike a favourite row, a future has no stored quote: the text is worked out from the tick maps
// and the snapshot cache at each call.
std::string CDockingContractSelectWnd::futuresCellText(int32_t row, int32_t column, gfx::COLORREF* colour) {
  const ZRContract* c = nullptr;
  {
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    if (row < 1 || row > static_cast<int32_t>(m_futuresList.size())) return {};
    c = m_futuresList[static_cast<std::size_t>(row - 1)].get();
  }
  if (colour != nullptr) *colour = kWhite;
  if (column == 0) return c->contract;
  // The name is cut to at most 127 bytes.
  if (column == 1) return std::string(nameOf(*c)).substr(0, 127);
  QKTick t{};
  QKTick snapshot{};
  const bool live = latestTick(*c, t);
  const bool snapped = m_snapshotCache->lookup(c->contract, &snapshot);
  // With neither source the quote columns are blank. With a snapshot alone it stands in for the
  // whole tick, and the day prices are then taken from it as they are.
  if (!live && !snapped) return {};
  if (!live) t = snapshot;
  const double tick = displayTick(*c);
  const double change = t.lastPrice - t.preClosePrice;
  // A live tick carries no open, high and low: the snapshot's, stretched to the live price.
  const TickDayPrices day = live && snapped ? withLivePrice(tickDayPrices(snapshot), t.lastPrice) : tickDayPrices(t);
  char buf[64];
  switch (column) {
    case 2: return byTick(t.lastPrice, tick);
    case 3:
      if (colour != nullptr) *colour = changeColour(change);
      return byTick(change, tick);
    case 4: {
      if (t.preClosePrice == 0) return {};
      const double percent = change * 100 / t.preClosePrice;
      // Infinite, NaN and absurdly large percentages are left blank. A change of 5 over a close of
      // 100 passes and prints as 5.00%.
      if (!std::isfinite(percent) || std::fabs(percent) >= 1000000) return {};
      if (colour != nullptr) *colour = changeColour(percent);
      std::snprintf(buf, sizeof buf, "%.2f%%", percent);
      return buf;
    }
    case 5: std::snprintf(buf, sizeof buf, "%d", t.bidVolume1); return buf;
    case 8: std::snprintf(buf, sizeof buf, "%d", t.askVolume1); return buf;
    // DBL_MAX marks a side without a price; printed as a number it would fill the cell with
    // hundreds of digits.
    case 6: return t.bidPrice1 == DBL_MAX ? std::string() : byTick(t.bidPrice1, tick);
    case 7: return t.askPrice1 == DBL_MAX ? std::string() : byTick(t.askPrice1, tick);
    case 9: return byTick(day.open, tick);
    case 10: return byTick(day.high, tick);
    case 11: return byTick(day.low, tick);
    case 12:
      if (t.volume == 0) return "-";
      std::snprintf(buf, sizeof buf, "%d", t.volume);
      return buf;
    case 13:
      if (t.openInterest == 0) return "-";
      std::snprintf(buf, sizeof buf, "%d", t.openInterest);
      return buf;
    case 14: return orDash(t.upperLimitPrice, tick);
    case 15: return orDash(t.lowerLimitPrice, tick);
    case 16: return byTick(t.preClosePrice, tick);
    case 17: return orDash(day.preSettlement, tick);
    default: return {};
  }
}

namespace {

// Measures with the same font that drawCellGdi selects, so that the widths fit the drawn text. The
// device context must be released on the way out, and a width of 0 is returned when there is none.
int textWidth(pui::HWND window, const char* text) {
  pui::HDC dc = pui::GetDC(window);
  if (dc == nullptr) return 0;
  const gfx::SIZE s = chart::engine::getCachedTextExtent(dc, text, chart::engine::getUIScaleFontSet()->fonts[chart::engine::Normal]);
  pui::ReleaseDC(window, dc);
  return s.cx;
}

}  // namespace

int32_t CDockingContractSelectWnd::favoriteColumnWidth(int32_t column) {
  const int sample = textWidth(hwnd(), kWidthSample);
  if (column == 0) {
    int widest = 0;
    bool any = false;
    if (QKClientProxy* proxy = clientProxy())
      for (const std::string& id : proxy->loggedInAccounts()) {
        // The flag tells an empty account list from one whose names measure 0; without any account
        // a fixed sample text sets the width.
        any = true;
        const CTPAccount* a = tillerbay::frontendAccountList ? tillerbay::findAccountById(id.c_str()) : nullptr;
        widest = std::max(widest, textWidth(hwnd(), a != nullptr && a->account_name[0] ? a->account_name : id.c_str()));
      }
    return (any ? widest : textWidth(hwnd(), "OpenCTP")) + 20;
  }
  if (column == 1 || column == 2) {
    // The sample width is the lower limit, so short codes or an empty list do not shrink the
    // column below that of a price.
    int widest = sample;
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    for (const auto& r : m_favoriteRows)
      widest = std::max(widest, textWidth(hwnd(), column == 1 ? r->contract->contract : nameOf(*r->contract)));
    return widest;
  }
  return sample;
}

int32_t CDockingContractSelectWnd::futuresColumnWidth(int32_t column) {
  const int sample = textWidth(hwnd(), kWidthSample);
  if (column != 0 && column != 1) return sample;
  int widest = sample;
  const std::lock_guard<std::mutex> lock(m_rowsMutex);
  for (const auto& c : m_futuresList) widest = std::max(widest, textWidth(hwnd(), column == 0 ? c->contract : nameOf(*c)));
  return widest;
}

// The arbitrage column asks for just 1 because layoutArbitrage marks it as stretching over the
// list's width.
int32_t CDockingContractSelectWnd::preferredColumnWidth(ui::controls::CTableScrollView2*, int32_t column) {
  switch (m_currentTab) {
    case kTabFavorites: return favoriteColumnWidth(column);
    case kTabFutures: return futuresColumnWidth(column);
    case kTabArbitrage: return 1;
    default: return 120;
  }
}

// The width of the list at the left, which onMouse also uses to tell list from composer: 140 at a
// scale of 1.5 gives 210 pixels.
int CDockingContractSelectWnd::arbitrageSplit() const { return static_cast<int>(std::lround(140 * currentUiScale())); }

void CDockingContractSelectWnd::layoutArbitrage(int width, int /*height*/) {
  // Capping at the pane's width keeps the right inset below from going negative. A pane 800 wide
  // with a split at 210 gets an inset of 590, which leaves the right part to the composer.
  const int listWidth = std::min(width, arbitrageSplit());
  if (!m_arbitrageTable.columns.empty()) m_arbitrageTable.columns.front()->stretch = true;
  m_arbitrageTable.insets = RECT{0, 2 * barHeight(), width - listWidth, 0};
  // The insets and the stretch flag must be set before this call, which lays the table out from
  // them.
  m_arbitrageTable.recalcLayout();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

}  // namespace panes::contracts
