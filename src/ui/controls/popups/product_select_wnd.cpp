#include "ui/controls/popups/product_select_wnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <json/value.h>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/pane_refs.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kProductPickerClass = "CPopupProductSelectWnd";
constexpr pui::COLORREF kSeparator = 0x808080, kHover = 0x808080,
                        kCell = 0x502822, kSelected = 0xFF9966, kText = 0xFFFFFF, kCode = 0xD3D3D3;
// Behind a tab under the pointer: dark enough that the selected tab's blue and the others' white read.
constexpr pui::COLORREF kTabHover = 0x404040;

const gfx::HFONT& font() { return uiFont(ce::Normal); }
int textWidth(const std::string& s) { return gbkTextWidth(s.c_str(), font()); }
const std::string& labelOf(const ProductSelectItem& it) { return it.exchangeName.empty() ? it.exchangeCode : it.exchangeName; }

// Half of 1.15 times the width of the longest exchange name: the width a product column is sized by.
double productColumnBase() {
  static const std::string widest = platform::os::utf8ToGbk("上海期货交易所(CFFEX)");
  return static_cast<double>(textWidth(widest)) * 1.15 * 0.5;
}

std::string stringMember(const Json::Value& v, const char* key) {
  return v.isObject() && v[key].isString() ? v[key].asString() : std::string();
}

bool hit(const pui::RECT& r, pui::POINT p) { return r.right > r.left && pui::PtInRect(r, p); }
}  // namespace

int productCellHeight() { return 2 * (scaled96(9) + uiLineHeight()); }

std::vector<pui::RECT> layoutWrappedTabs(const std::vector<int>& widths, int left, int right, int top, int height,
                                         int* rows) {
  std::vector<pui::RECT> out;
  int x = left, y = top, used = widths.empty() ? 0 : 1;
  for (const int w : widths) {
    if (x > left && x + w > right) {
      x = left;
      y += height;
      ++used;
    }
    out.push_back(pui::RECT{x, y, x + w, y + height});
    x += w;
  }
  if (rows != nullptr) *rows = used;
  return out;
}

CPopupProductSelectWnd* CPopupProductSelectWnd::show(ui::docking::CDockingWndZRBase* owner, const std::string& variant,
                                                     pui::POINT anchor, std::vector<ProductSelectItem> items,
                                                     int32_t kind, const char* account, const char* exchange,
                                                     const char* product, PickCallback pick) {
  if (owner == nullptr || owner->hwnd() == nullptr) return nullptr;
  const ui::docking::PaneRef ref = owner->getPaneRef();
  ui::docking::PopupStateAccess access;
  ui::docking::makeLinkedStateAccessor(owner, access, "productSelect", variant);
  if (!pui::IsClassRegistered(kProductPickerClass))
    pui::RegisterClass(pui::WNDCLASS{kProductPickerClass, 0, nullptr, nullptr});
  auto* p = new CPopupProductSelectWnd;
  pui::HWND parent = pui::GetActiveWindow();
  if (parent == nullptr) parent = applicationMainWindow();
  if (!p->create(kProductPickerClass, u"选择交易所", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                 pui::RECT{100, 100, 300, 250}, parent)) {
    delete p;
    return nullptr;
  }
  p->stateAccess = std::move(access);
  p->onPick = [ref, pick = std::move(pick)](int32_t k, const char* code, const char* name, const char* ex,
                                            const char* acc) {
    if (pick && ref.resolve() != nullptr) pick(k, code, name, ex, acc);
  };
  p->items = std::move(items);
  p->exchangeKind = kind;
  p->currentAccount = account != nullptr ? account : "";
  p->initialExchange = exchange != nullptr ? exchange : "";
  p->currentProduct = product != nullptr ? product : "";
  for (const ProductSelectItem& it : p->items) {
    if (std::find(p->accountIds.begin(), p->accountIds.end(), it.accountId) != p->accountIds.end()) continue;
    p->accountIds.push_back(it.accountId);
    p->accountNames.push_back(it.accountName.empty() ? it.accountId : it.accountName);
  }

  // The saved choice fills what the caller left empty, as far as it belongs to the same account.
  const Json::Value saved = ui::docking::PopupStateAccess::loadObject(p->stateAccess);
  const std::string savedAccount = stringMember(saved, "accountId"), savedExchange = stringMember(saved, "exchange"),
                    savedProduct = stringMember(saved, "product");
  const bool matching = p->currentAccount.empty() || p->currentAccount == savedAccount;
  if (p->currentAccount.empty()) p->currentAccount = savedAccount;
  if (p->initialExchange.empty() && matching) p->initialExchange = savedExchange;
  if (p->currentProduct.empty() && matching && p->initialExchange == savedExchange) p->currentProduct = savedProduct;

  const auto at = std::find(p->accountIds.begin(), p->accountIds.end(), p->currentAccount);
  p->selectedAccount = at != p->accountIds.end() ? static_cast<int32_t>(at - p->accountIds.begin()) : 0;
  p->selectedExchange = -1;
  if (!p->initialExchange.empty() && !p->accountIds.empty())
    for (size_t i = 0; i < p->items.size(); ++i)
      if (p->items[i].accountId == p->accountIds[static_cast<size_t>(p->selectedAccount)] &&
          p->items[i].exchangeCode == p->initialExchange) {
        p->selectedExchange = static_cast<int32_t>(i);
        break;
      }
  p->selectAccount();

  // Size: wide enough for three product columns and the tabs, within the work area; tall enough for the
  // longest product list, or else the grid scrolls.
  p->digitsExtent = pui::SIZE{textWidth("000"), uiLineHeight()};
  if (pui::HDC dc = pui::GetDC(p->hwnd()); dc != nullptr) {
    gfx::HGDIOBJ old = dc->SelectObject(font());
    dc->GetTextExtentPoint32A("000", 3, &p->digitsExtent);
    if (old) dc->SelectObject(old);
    pui::ReleaseDC(p->hwnd(), dc);
  }
  const int m = scaled96(10), cy = p->digitsExtent.cy;
  const double q = std::max(productColumnBase(), 75.0);
  std::vector<int> tabWidths;
  int tabsWidth = m;
  for (const int32_t i : p->accountExchanges) {
    tabWidths.push_back(textWidth(labelOf(p->items[static_cast<size_t>(i)])) + 2 * m);
    tabsWidth += tabWidths.back();
  }
  const pui::RECT work = ce::getMonitorWorkArea(anchor);
  const int width = std::min(std::max({520, m + static_cast<int>(3 * q), tabsWidth}),
                             std::max(520, static_cast<int>(work.right - work.left)));
  const int columns = std::max(1, static_cast<int>(std::floor(width / q)));
  size_t rows = 1;
  for (const ProductSelectItem& it : p->items)
    rows = std::max(rows, (it.products.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
  int tabRows = 1;
  layoutWrappedTabs(tabWidths, m, width - 5, 0, cy, &tabRows);
  const int top = p->accountIds.size() >= 2 ? cy + 8 : 2;
  const int tallest = std::max(120, static_cast<int>(work.bottom - work.top) - 50);
  const int height = std::clamp(
      top + tabRows * cy + 7 + static_cast<int>(std::min<size_t>(rows, 10000)) * productCellHeight(), 120, tallest);
  const pui::POINT pos = placePicker(anchor, width, height, work, 80, 50);
  pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, pos.x, pos.y, width, height, pui::SWP_SHOWWINDOW);
  pui::SetCapture(p->hwnd());
  return p;
}

void CPopupProductSelectWnd::selectAccount() {
  exchangeTabRects.clear();
  accountExchanges.clear();
  if (selectedAccount < 0 || static_cast<size_t>(selectedAccount) >= accountIds.size()) return;
  const std::string& id = accountIds[static_cast<size_t>(selectedAccount)];
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].accountId == id) accountExchanges.push_back(static_cast<int32_t>(i));
  if (std::find(accountExchanges.begin(), accountExchanges.end(), selectedExchange) != accountExchanges.end()) return;
  const std::string code = selectedExchange >= 0 && static_cast<size_t>(selectedExchange) < items.size()
                               ? items[static_cast<size_t>(selectedExchange)].exchangeCode
                               : initialExchange;
  selectedExchange = accountExchanges.empty() ? 0 : accountExchanges.front();
  for (const int32_t i : accountExchanges)
    if (items[static_cast<size_t>(i)].exchangeCode == code) {
      selectedExchange = i;
      break;
    }
  gridScrollRow = 0;
}

int32_t CPopupProductSelectWnd::visibleGridRows() const {
  pui::RECT c{0, 0, 0, 0};
  pui::GetClientRect(hwnd(), &c);
  return std::max(1, (c.bottom - gridTop) / std::max(1, productCellHeight()));
}

void CPopupProductSelectWnd::layout() {
  pui::RECT c{0, 0, 0, 0};
  pui::GetClientRect(hwnd(), &c);
  const int m = scaled96(10), cy = digitsExtent.cy;
  int y = 2;
  accountTabRects.clear();
  accountSeparatorY_ = exchangeSeparatorY_ = -1;
  accountRowBottom = 0;
  if (accountIds.size() >= 2) {
    int x = m - accountScrollX;
    for (const std::string& name : accountNames) {
      const int w = textWidth(name) + 2 * m;
      accountTabRects.push_back(pui::RECT{x, 2, x + w, cy + 4});
      x += w;
    }
    accountRowWidth = x + accountScrollX + m;
    accountRowBottom = cy + 6;
    accountSeparatorY_ = cy + 4;
    y = cy + 5;
  }
  std::vector<int> widths;
  for (const int32_t i : accountExchanges) widths.push_back(textWidth(labelOf(items[static_cast<size_t>(i)])) + 2 * m);
  int rows = 0;
  exchangeTabRects = layoutWrappedTabs(widths, m, c.right - 5, y, cy, &rows);
  if (!exchangeTabRects.empty()) {
    y += rows * cy + 1;
    exchangeSeparatorY_ = y;
  }
  gridTop = y + 1;
  productRects.clear();
  gridRows = 0;
  if (selectedExchange < 0 || static_cast<size_t>(selectedExchange) >= items.size()) return;
  const size_t n = items[static_cast<size_t>(selectedExchange)].products.size();
  const int gridWidth = c.right - 1;
  const int columns = std::max(1, static_cast<int>(gridWidth / std::max(static_cast<int>(productColumnBase()), 75)));
  const double cellWidth = static_cast<double>(gridWidth) / columns;
  const int cellHeight = productCellHeight();
  gridRows = static_cast<int32_t>((n + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
  gridScrollRow = std::clamp(gridScrollRow, 0, std::max(0, gridRows - visibleGridRows()));
  productRects.assign(n, pui::RECT{0, 0, 0, 0});
  for (size_t j = 0; j < n; ++j) {
    const int col = static_cast<int>(j % static_cast<size_t>(columns));
    const int row = static_cast<int>(j / static_cast<size_t>(columns)) - gridScrollRow;
    const int top = gridTop + row * cellHeight;
    if (row < 0 || top >= c.bottom) continue;
    productRects[j] = pui::RECT{static_cast<int>(std::lround(col * cellWidth)), top,
                                static_cast<int>(std::lround((col + 1) * cellWidth)), top + cellHeight};
  }
}

bool CPopupProductSelectWnd::isCurrentChoice(const ProductSelectItem& item, const std::string& code) const {
  return item.exchangeKind == exchangeKind && code == currentProduct &&
         (currentAccount.empty() || currentAccount == item.accountId);
}

void CPopupProductSelectWnd::paint() {
  layout();
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  const auto shift = [&](pui::RECT a) { return pui::RECT{a.left + dx, a.top + dy, a.right + dx, a.bottom + dy}; };
  paintPickerBackground(dc, client, dx, dy);
  gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, kSeparator));
  const auto separator = [&](int y) {
    if (y < 0) return;
    const pui::POINT line[2] = {{dx, y + dy}, {client.right + dx, y + dy}};
    dc.Polyline(line, 2);
  };
  separator(accountSeparatorY_);
  separator(exchangeSeparatorY_);
  gfx::HGDIOBJ oldFont = dc.SelectObject(font());
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_TOP);
  const auto text = [&](int x, int y, const std::string& s, pui::COLORREF colour) {
    dc.SetTextColor(colour);
    dc.TextOutA(x + dx, y + dy, s.c_str(), static_cast<int>(s.size()));
  };
  for (size_t i = 0; i < accountTabRects.size(); ++i) {
    const pui::RECT& t = accountTabRects[i];
    if (pui::PtInRect(t, mousePoint)) dc.FillRect(shift(t), ce::getCachedSolidBrush(kTabHover));
    text((t.left + t.right) / 2, 3, accountNames[i], static_cast<int32_t>(i) == selectedAccount ? kSelected : kText);
  }
  for (size_t k = 0; k < exchangeTabRects.size(); ++k) {
    const pui::RECT& t = exchangeTabRects[k];
    if (pui::PtInRect(t, mousePoint)) dc.FillRect(shift(t), ce::getCachedSolidBrush(kTabHover));
    const int32_t i = accountExchanges[k];
    text((t.left + t.right) / 2, t.top, labelOf(items[static_cast<size_t>(i)]), i == selectedExchange ? kSelected : kText);
  }
  if (!productRects.empty()) {
    const ProductSelectItem& item = items[static_cast<size_t>(selectedExchange)];
    const int inset = scaled96(2), nameTop = scaled96(9), lineH = uiLineHeight();
    for (size_t j = 0; j < productRects.size(); ++j) {
      const pui::RECT& cell = productRects[j];
      if (cell.right <= cell.left) continue;
      const auto& [code, name] = item.products[j];
      const pui::RECT inner{cell.left + inset, cell.top + inset, cell.right - inset, cell.bottom - inset};
      dc.FillRect(shift(inner), ce::getCachedSolidBrush(pui::PtInRect(cell, mousePoint) ? kHover : kCell));
      const int cx = (cell.left + cell.right) / 2;
      text(cx, cell.top + nameTop, name.empty() ? code : name, isCurrentChoice(item, code) ? kSelected : kText);
      text(cx, cell.top + nameTop + lineH, code, kCode);
    }
  }
  if (oldFont) dc.SelectObject(oldFont);
  if (oldPen) dc.SelectObject(oldPen);
}

void CPopupProductSelectWnd::onLButtonDown(pui::LPARAM l) {
  if (outsideWindow(l)) {
    destroyWindow();
    return;
  }
  layout();
  const pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  for (size_t i = 0; i < accountTabRects.size(); ++i)
    if (hit(accountTabRects[i], pt)) {
      if (static_cast<int32_t>(i) != selectedAccount) {
        selectedAccount = static_cast<int32_t>(i);
        selectAccount();
      }
      pui::InvalidateRect(hwnd(), nullptr, false);
      return;
    }
  for (size_t k = 0; k < exchangeTabRects.size(); ++k)
    if (hit(exchangeTabRects[k], pt)) {
      if (selectedExchange != accountExchanges[k]) gridScrollRow = 0;
      selectedExchange = accountExchanges[k];
      pui::InvalidateRect(hwnd(), nullptr, false);
      return;
    }
  for (size_t j = 0; j < productRects.size(); ++j) {
    if (!hit(productRects[j], pt)) continue;
    const ProductSelectItem& item = items[static_cast<size_t>(selectedExchange)];
    const auto [code, name] = item.products[j];
    Json::Value choice(Json::objectValue);
    choice["accountId"] = item.accountId;
    choice["exchange"] = item.exchangeCode;
    choice["product"] = code;
    if (stateAccess.save) stateAccess.save(choice);
    finishWith([pick = std::move(onPick), kind = item.exchangeKind, code, name, ex = item.exchangeCode,
                acc = item.accountId] {
      if (pick) pick(kind, code.c_str(), name.c_str(), ex.c_str(), acc.c_str());
    });
    return;
  }
}

void CPopupProductSelectWnd::onWheel(pui::WPARAM w, pui::LPARAM l) {
  pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  pui::ScreenToClient(hwnd(), &pt);
  const int delta = pui::GET_WHEEL_DELTA_WPARAM(w);
  pui::RECT c{0, 0, 0, 0};
  pui::GetClientRect(hwnd(), &c);
  if (accountIds.size() >= 2 && pt.y < accountRowBottom) {
    if (accountRowWidth > c.right) {
      accountScrollX = std::clamp(accountScrollX + (-delta / 120) * 60, 0, accountRowWidth - c.right);
      pui::InvalidateRect(hwnd(), nullptr, false);
    }
    return;
  }
  layout();
  if (gridRows <= visibleGridRows()) return;
  wheelRest_ += delta;
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  gridScrollRow = std::clamp(gridScrollRow - notches, 0, gridRows - visibleGridRows());
  pui::InvalidateRect(hwnd(), nullptr, false);
}

pui::LRESULT CPopupProductSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_MOUSEMOVE:
      mousePoint = pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    case pui::WM_MOUSEWHEEL:
      onWheel(w, l);
      return 1;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
