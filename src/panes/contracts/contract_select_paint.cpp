// Painting of the contract selection pane: the current tab's view, the hint without an account and
// the filter row with its exchange-product, month and combination buttons (their rectangles are
// recorded here for the click handlers).

#include <cmath>
#include <string>

#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/contracts/contract_select_pane.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

namespace panes::contracts {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ce = chart::engine;

namespace {

constexpr gfx::COLORREF kBackground = 0x000000, kHover = 0x502822, kText = 0xFFFFFF, kHint = 0x808080,
                        kArbitrageLine = 0x808080, kSeparator = 0xD3D3D3;
constexpr int32_t kSopt = 3;

// The previous pen goes back into the DC so that the cached pen, which other painters share, does
// not stay selected.
void line(gfx::DC& dc, gfx::COLORREF colour, int x0, int y0, int x1, int y1) {
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
  dc.MoveToEx(x0, y0, nullptr);
  dc.LineTo(x1, y1);
  if (old) dc.SelectObject(old);
}

// Measures with the given font but draws with whatever font the DC has selected, so select `font`
// before calling draw or widths and text disagree. It holds references only and must not outlive
// the DC or the font.
struct TextPen {
  gfx::DC& dc;
  const gfx::HFONT& font;
  gfx::SIZE extent(const std::string& gbk) const { return ce::getCachedTextExtent(&dc, gbk.c_str(), font); }
  void draw(int x, int y, const std::string& gbk) const {
    dc.TextOutA(x, y, gbk.c_str(), static_cast<int>(gbk.size()));
  }
};

}  // namespace

// Saved scroll positions are restored here because they can only be applied once a table has rows,
// and rows may arrive long after the pane is created. Each call does nothing when no saved
// position is waiting or the table is still empty.
void CDockingContractSelectWnd::paintGdi(gfx::DC& dc, const RECT& paint) {
  restoreTableView(m_favoritesTable, "favorites");
  restoreTableView(m_futuresTable, "futures");
  restoreTableView(m_arbitrageTable, "arbitrage");
  const int bar = barHeight();
  // Normally the table starts below the tab bar and the filter row. The futures tab of exchange
  // type 3 has no filter row, so the table moves up by one bar: with a bar of 24 pixels the inset
  // is 24 instead of 48.
  const int inset = m_exchangeType == kSopt && m_currentTab == kTabFutures ? bar : 2 * bar;
  // The layout is redone only when the inset changes. The member starts at -1, so the first paint
  // applies it in any case.
  if (inset != m_futuresInset) {
    m_futuresInset = inset;
    m_futuresTable.insets = RECT{0, inset, 0, 0};
    m_futuresTable.recalcLayout();
  }
  ce::fillRectAlpha(&dc, paint, ce::getCachedPen(1, kBackground), ce::getCachedSolidBrush(kBackground), 1.0);
  // Favourites are painted even without an account; the other tabs need one and show a hint
  // instead.
  if (m_currentTab == kTabFavorites) {
    m_favoritesTable.paint(&dc);
  } else if (!m_accountId.empty()) {
    switch (m_currentTab) {
      case kTabFutures:
        m_futuresTable.paint(&dc);
        break;
      case kTabOptions:
        m_optionTable.paint(&dc);
        m_optionTable.paintHScrollBar(&dc, 0);
        m_optionTable.paintHScrollBar(&dc, 1);
        m_optionTable.paintVScrollBar(&dc);
        break;
      case kTabCombinations:
        // Without a view, with a view not yet bound to a window, or with a hidden one, the tab
        // shows a hint rather than staying blank.
        if (m_generatorView && m_generatorView->host != nullptr && !m_generatorView->hidden) {
          RECT client{};
          pui::GetClientRect(hwnd(), &client);
          const RECT& in = m_generatorView->insets;
          m_generatorView->paint(dc, RECT{client.left + in.left, client.top + in.top, client.right - in.right,
                                          client.bottom - in.bottom});
        } else {
          paintHint(dc, paint, "期权组合生成尚未提供");
        }
        break;
      case kTabArbitrage: {
        if (!m_arbitrageTable.columns.empty()) layoutArbitrage(paint.right - paint.left, paint.bottom - paint.top);
        m_arbitrageTable.paint(&dc);
        const int x = arbitrageSplit();
        line(dc, kArbitrageLine, x, m_filterRect.bottom, x, paint.bottom);
        RECT client{};
        pui::GetClientRect(hwnd(), &client);
        // The composer starts one pixel right of the split so that it does not paint over the
        // dividing line. Its rectangle is set on each paint, as the split can move.
        m_composer->rect = RECT{x + 1, m_filterRect.bottom, client.right, client.bottom};
        m_composer->paint(dc);
        break;
      }
      default:
        break;
    }
  } else if (paint.bottom > m_filterRect.bottom) {
    QKClientProxy* proxy = clientProxy();
    // resolveAccount adopts a sole logged-in account by itself, so having log-ins but no account
    // normally means there are several to choose from.
    paintHint(dc, paint, proxy != nullptr && proxy->loggedInAccountCount() >= 1
                             ? "已登录多个账户, 请点击上方产品, 在面板中选择账户"
                             : "没有已登录的账户");
  }
  if (m_currentTab != kTabFavorites) paintFilterRow(dc, m_filterRect);
}

void CDockingContractSelectWnd::paintHint(gfx::DC& dc, const RECT& paint, const char* utf8) {
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const TextPen pen{dc, set->fonts[ce::Normal]};
  const std::string text = utf8ToAcpString(utf8);
  const gfx::HGDIOBJ old = dc.SelectObject(pen.font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kHint);
  const int width = pen.extent(text).cx;
  // The text stands a third of the way down the free area: with the filter row ending at 48 and
  // the area at 648, its top is 248.
  const int top = m_filterRect.bottom + (paint.bottom - m_filterRect.bottom) / 3;
  pen.draw(paint.left + (paint.right - paint.left - width) / 2, top, text);
  if (old) dc.SelectObject(old);
}

// Lays the row out from left to right, each button's position depending on the rectangle stored
// for the one before, so the order of the calls matters. Hover is worked out from the cursor at
// paint time, which means a highlight changes only when the pane is repainted.
void CDockingContractSelectWnd::paintFilterRow(gfx::DC& dc, const RECT& r) {
  POINT cursor{-1, -1};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  const ce::UiScaleFontSet* set = ce::getUIScaleFontSet();
  const int textHeight = set->metrics[ce::TextHeight];
  const int y = r.top + (r.bottom - r.top - textHeight) / 2;
  if (m_currentTab == kTabFavorites) return;
  if (m_exchangeType == kSopt && m_currentTab == kTabFutures) {
    // An empty rectangle contains no point, so a click cannot hit a button left over from another
    // tab.
    m_exchangeButtonRect = RECT{};
    return;
  }
  const TextPen pen{dc, set->fonts[ce::Normal]};
  const gfx::HGDIOBJ old = dc.SelectObject(pen.font);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(kText);
  // Sizes the rectangle to the text and stores it through the reference, then fills it before the
  // text is drawn on top.
  auto button = [&](RECT& rect, int x, const std::string& text) {
    rect = RECT{x, y, x + pen.extent(text).cx, y + textHeight};
    const gfx::COLORREF fill = pui::PtInRect(rect, cursor) ? kHover : kBackground;
    ce::fillRectAlpha(&dc, rect, ce::getCachedPen(1, fill), ce::getCachedSolidBrush(fill), 1.0);
    dc.SetTextColor(kText);
    pen.draw(x, y, text);
  };
  const std::string label = utf8ToAcpString("交易所-产品:");
  pen.draw(r.left + 20, y, label);
  const std::string all = utf8ToAcpString("全部");
  const std::string exchange = m_exchange.empty() ? all : m_exchangeName;
  const bool optionKind = m_currentTab == kTabOptions || m_currentTab == kTabCombinations;
  // The two option tabs share one product filter and the others use a second, so switching between
  // the groups does not lose either choice.
  const std::string& product = optionKind ? m_optionProduct : m_product;
  const std::string& productName = optionKind ? m_optionProductName : m_productName;
  // Exchange "SHFE" with product "cu" named "Copper" reads "SHFE-Copper(cu)"; without a product
  // the second part is the word for all.
  const std::string text = product.empty() ? exchange + "-" + all : exchange + "-" + productName + "(" + product + ")";
  button(m_exchangeButtonRect, r.left + pen.extent(label).cx + 30, text);
  m_accountLabelRect = RECT{};
  QKClientProxy* proxy = clientProxy();
  // The name is shown only when it tells something: with a single log-in, or in a picker bound to
  // one account, there is nothing to distinguish.
  if (proxy != nullptr && proxy->loggedInAccountCount() > 1 && m_pickerAccountId.empty()) {
    std::string name = utf8ToAcpString("账户");
    if (!m_accountId.empty()) {
      const CTPAccount* a = tillerbay::frontendAccountList ? tillerbay::findAccountById(m_accountId.c_str()) : nullptr;
      // An account that is not found, or has an empty name, is shown by its id.
      name = a != nullptr && a->account_name[0] ? a->account_name : m_accountId;
    }
    pen.draw(r.right - 6 - pen.extent(name).cx, y, name);
  }
  if (m_currentTab == kTabCombinations) {
    const std::string month = utf8ToAcpString("月份:"), comb = utf8ToAcpString("组合:");
    pen.draw(m_exchangeButtonRect.right + 40, y, month);
    button(m_monthButtonRect, m_exchangeButtonRect.right + pen.extent(month).cx + 50,
           m_underlying.empty() ? all : m_underlying);
    pen.draw(m_monthButtonRect.right + 40, y, comb);
    button(m_combinationButtonRect, m_monthButtonRect.right + pen.extent(comb).cx + 50,
           m_combinationName.empty() ? utf8ToAcpString("请选择") : m_combinationName);
  }
  if (old) dc.SelectObject(old);
}

}  // namespace panes::contracts
